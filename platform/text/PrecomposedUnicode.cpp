/*
 * Composes narrow and wide texts through one shared ICU step. Both versions return ASCII early,
 * convert the rest to UTF-16, call composeInPlace and convert back. When a checked step fails, the
 * caller gets its own text again.
 */
#include "platform/text/PrecomposedUnicode.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace platformtext
{

namespace
{

// Normalises an ICU string to NFC; false (text untouched) when ICU reports an error.
bool composeInPlace(icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr)
        return false;
    // Text that is already composed is kept without building a copy. If the check itself fails,
    // the full normalisation is still tried.
    if (nfc->isNormalized(text, status) && U_SUCCESS(status))
        return true;
    // ICU functions do nothing when entered with an error status, so it is cleared first.
    status = U_ZERO_ERROR;
    icu::UnicodeString composed = nfc->normalize(text, status);
    if (U_FAILURE(status))
        return false;
    text = std::move(composed);
    return true;
}

bool isAscii(const std::wstring& text)
{
    // The unsigned cast makes a negative wchar_t a large value, which then does not pass as ASCII.
    for (const wchar_t c : text)
        if (static_cast<uint32_t>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

juce::String convertToPrecomposedUnicode(const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    // ASCII is already composed.
    bool ascii = true;
    for (const char* p = utf8; *p != 0 && ascii; ++p)
        ascii = static_cast<unsigned char>(*p) < 0x80;
    if (ascii)
        return text;
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8));
    if (!composeInPlace(unicode))
        return text;
    std::string composed;
    unicode.toUTF8String(composed);
    return juce::String::fromUTF8(composed.data(), static_cast<int>(composed.size()));
}

std::wstring convertToPrecomposedUnicode(const std::wstring& text)
{
    static_assert(sizeof(wchar_t) == 4, "wide texts are UTF-32");
    // ICU takes lengths as int32_t, so a longer text is returned as it came.
    if (isAscii(text) || text.size() > static_cast<size_t>(INT32_MAX))
        return text;
    for (const wchar_t c : text) {
        const uint32_t u = static_cast<uint32_t>(c);
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            return text;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    if (!composeInPlace(unicode))
        return text;
    // Sized from the composed text, which can be shorter: "e" + U+0301 is two wide characters
    // before and one after.
    std::wstring composed(static_cast<size_t>(unicode.countChar32()), L'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        unicode.toUTF32(reinterpret_cast<UChar32*>(composed.data()), static_cast<int32_t>(composed.size()), status);
    // The exact size leaves no room for a terminating zero. ICU reports that as a warning, and the
    // length it returns is still right.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return text;
    composed.resize(static_cast<size_t>(length));
    return composed;
}

} // namespace platformtext
