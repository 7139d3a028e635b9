/*
 * Compares UTF-8 texts in two ways: canonical equality, by composing both sides to NFC, and a
 * locale-aware order, by an ICU collator. Comparison and sort keys use the same collator of the
 * calling thread, so as long as ICU succeeds, the byte order of two keys agrees with comparing
 * their texts. Without a collator both fall back to the raw bytes.
 */
#include "platform/text/StringCompare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace platformtext
{

namespace
{

bool isAsciiText(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

icu::UnicodeString fromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// If ICU cannot normalise, the converted text comes back uncomposed, so callers still have
// something to compare.
icu::UnicodeString composed(std::string_view text)
{
    icu::UnicodeString unicode = fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr)
        return unicode;
    icu::UnicodeString result = nfc->normalize(unicode, status);
    return U_SUCCESS(status) ? result : unicode;
}

// One collator per thread: ICU collators are cheap to use but not meant to be shared while in use.
icu::Collator* standardCollator()
{
    // Built at the thread's first use and then kept, so a later change of the default locale does
    // not reach it.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The C/POSIX locale's tailoring is plain code-point order; names are then ordered by the root rules.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getName()) == "c")
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || c == nullptr) {
            // The failed status is cleared because ICU would refuse to create the root collator
            // with it.
            status = U_ZERO_ERROR;
            c.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (c != nullptr) {
            status = U_ZERO_ERROR;
            // Secondary strength ignores case but keeps accents: "abc" equals "ABC", while "e" and
            // "é" differ.
            c->setStrength(icu::Collator::SECONDARY);
            // Runs of digits compare by value, so "Track 2" comes before "Track 10".
            c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        }
        return c;
    }();
    return collator.get();
}

} // namespace

bool isCanonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    // Different ASCII texts are never canonically equivalent; this keeps the common case free of ICU.
    if (isAsciiText(a) && isAsciiText(b))
        return false;
    // Reached when at least one side has a non-ASCII byte; the composed and decomposed spellings
    // of "é" become the same units here.
    return composed(a) == composed(b);
}

std::string composedForm(std::string_view text)
{
    // ASCII is unchanged by composition, so it is copied without ICU.
    if (isAsciiText(text))
        return std::string(text);
    std::string result;
    composed(text).toUTF8String(result);
    return result;
}

int localizedStandardCompare(std::string_view a, std::string_view b)
{
    icu::Collator* collator = standardCollator();
    // The byte fallback promises just a sign, not exactly -1 or 1, so callers should test against
    // zero.
    if (collator == nullptr)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status))
        return a.compare(b);
    // Zero means equal at the collator's strength, not identical: "Track" and "track" give 0. An
    // order that must be total needs a further tie-break.
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

std::string localizedStandardSortKey(std::string_view text)
{
    icu::Collator* collator = standardCollator();
    if (collator == nullptr)
        return std::string(text);
    const icu::UnicodeString unicode = fromUtf8(text);
    // A first guess that often saves a second call: a text of 10 units gets 64 + 10 * 4 = 104
    // bytes.
    std::vector<uint8_t> key(64 + static_cast<size_t>(unicode.length()) * 4);
    int32_t length = collator->getSortKey(unicode, key.data(), static_cast<int32_t>(key.size()));
    // getSortKey returns the length it needs even when the buffer is too small, so one retry at
    // that size is enough.
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(length));
        length = collator->getSortKey(unicode, key.data(), length);
    }
    // ICU returns 0 when it cannot make a key; the empty result then sorts before other keys.
    if (length <= 0)
        return {};
    // The key ends with a zero byte, which std::string need not keep.
    return std::string(reinterpret_cast<const char*>(key.data()), static_cast<size_t>(length - 1));
}

} // namespace platformtext
