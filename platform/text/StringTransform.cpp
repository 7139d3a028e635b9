/*
 * Both public functions decode UTF-8 into an ICU UTF-16 string, change that string in place and
 * encode it back. The kana path also borrows a transliterator that each thread builds on first use
 * and keeps.
 */
#include "platform/text/StringTransform.h"

#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace platformtext
{

namespace
{

icu::UnicodeString wideFromUtf8(std::string_view text)
{
    // The length is passed because a string_view need not end in NUL; malformed bytes decode to
    // U+FFFD.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string result;
    // ICU appends to its target, so the result has to start empty.
    text.toUTF8String(result);
    return result;
}

// One transliterator per thread: building one is costly, and ICU does not promise that one instance may be
// used by several threads at once.
icu::Transliterator* kanaTransliterator()
{
    thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
            icu::UnicodeString("Fullwidth-Halfwidth; Katakana-Hiragana", -1, US_INV), UTRANS_FORWARD, status));
        // A failed build is kept as null for the thread's life: it is not retried, and callers
        // must check for null.
        if (U_FAILURE(status))
            t.reset();
        return t;
    }();
    return transliterator.get();
}

} // namespace

std::string uppercaseString(std::string_view text)
{
    icu::UnicodeString unicode = wideFromUtf8(text);
    // With a Turkish locale "i" would become "İ"; the root locale gives "I" everywhere.
    unicode.toUpper(icu::Locale::getRoot());
    return toUtf8(unicode);
}

std::string fullwidthToHalfwidthThenKatakanaToHiragana(std::string_view text)
{
    icu::Transliterator* transliterator = kanaTransliterator();
    if (transliterator == nullptr)
        return std::string(text);
    icu::UnicodeString unicode = wideFromUtf8(text);
    transliterator->transliterate(unicode);
    return toUtf8(unicode);
}

} // namespace platformtext
