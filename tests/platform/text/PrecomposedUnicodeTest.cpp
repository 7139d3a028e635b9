// Canonical composition (NFC) of texts through ICU.
#include "platform/text/PrecomposedUnicode.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using platformtext::convertToPrecomposedUnicode;

juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

TEST(PrecomposedUnicode, ComposesDecomposedWideTexts)
{
    struct Case {
        std::wstring in, out;
    };
    const Case cases[] = {
        {L"e\u0301", L"\u00E9"},                       // e + acute
        {L"Bjo\u0308rk", L"Bj\u00F6rk"},               // o + diaeresis
        {L"\u304B\u3099", L"\u304C"},                  // ka + voiced mark = ga
        {L"\u1100\u1161", L"\uAC00"},                  // Hangul jamo compose
        {L"\u212B", L"\u00C5"},                        // Angstrom sign is a singleton
        {L"a\u0323\u0302", L"\u1EAD"},                 // canonical reordering then composition
        {L"\U0001F3B5 e\u0301", L"\U0001F3B5 \u00E9"}, // characters beyond the BMP keep
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertToPrecomposedUnicode(c.in), c.out);
}

TEST(PrecomposedUnicode, LeavesComposedAndAsciiTextsAlone)
{
    for (const std::wstring text : {L"", L"plain ascii 123", L"\u00E9t\u00E9", L"\u304C\u304E", L"\uFF21\uFF22"})
        EXPECT_EQ(convertToPrecomposedUnicode(text), text);
}

TEST(PrecomposedUnicode, InvalidWideCharactersLeaveTextUnchanged)
{
    const std::wstring surrogate = std::wstring(L"e\u0301") + static_cast<wchar_t>(0xD800);
    EXPECT_EQ(convertToPrecomposedUnicode(surrogate), surrogate);
    const std::wstring tooLarge = std::wstring(L"e\u0301") + static_cast<wchar_t>(0x110000);
    EXPECT_EQ(convertToPrecomposedUnicode(tooLarge), tooLarge);
}

TEST(PrecomposedUnicode, ComposesJuceStrings)
{
    EXPECT_EQ(convertToPrecomposedUnicode(utf8("Cafe\xCC\x81")), utf8("Caf\xC3\xA9"));
    EXPECT_EQ(convertToPrecomposedUnicode(utf8("\xE3\x81\x8B\xE3\x82\x99")), utf8("\xE3\x81\x8C"));
    EXPECT_EQ(convertToPrecomposedUnicode(juce::String("ascii")), "ascii");
    EXPECT_EQ(convertToPrecomposedUnicode(juce::String()), "");
    const juce::String composed = utf8("Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(convertToPrecomposedUnicode(composed), composed);
}

} // namespace
