/*
 * Tests the text conversions between UTF-8, UTF-16, Latin-1 and wide strings, plus the
 * fixed-field, four-character code and byte-swapping helpers. Two families of UTF-8 decoding are
 * kept apart: the functions with NSString in their name return nothing for malformed input, while
 * utf8ToWide keeps the part before the error. The low-level converters move the caller's source
 * and target pointers, so the tests look at where these stop as well as at the result code.
 * Besides the tables, random byte strings are compared with the system's iconv. The comparisons
 * rely on wide characters being four bytes long.
 */
#include "engine/foundation/util/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

namespace
{

// Taking ints lets the tables write values such as 0xC3 directly, which a braced list of signed
// chars would reject as narrowing.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// A failing case still has a decoded part: whatever came before the bad or incomplete sequence
// must have been delivered.
struct Utf8Case {
    const char* label;
    std::string utf8;
    ConversionResult result;
    std::wstring decoded; // what is decoded before the conversion stops
};

// A sequence cut off by the end of the input is reported as exhausted, not illegal. Overlong forms
// are illegal: C0 AF would be a two-byte spelling of "/". So are ED A0 80, which is the surrogate
// U+D800, and F4 90 80 80, which is 0x110000, one past the last code point.
const Utf8Case utf8Cases[] = {
    {"ascii", "abc", conversionOK, L"abc"},
    {"two bytes", bytes({0xC3, 0xA9}), conversionOK, L"\u00E9"},
    {"three bytes", bytes({0xE3, 0x81, 0x82}), conversionOK, L"\u3042"},
    {"four bytes", bytes({0xF0, 0x9F, 0x8E, 0xB5}), conversionOK, L"\U0001F3B5"},
    {"max code point", bytes({0xF4, 0x8F, 0xBF, 0xBF}), conversionOK, L"\U0010FFFF"},
    {"truncated at end", bytes({'a', 0xE3, 0x81}), sourceExhausted, L"a"},
    {"lone continuation", bytes({'a', 0x80, 'b'}), sourceIllegal, L"a"},
    {"overlong two", bytes({0xC0, 0xAF}), sourceIllegal, L""},
    {"overlong three", bytes({0xE0, 0x80, 0xAF}), sourceIllegal, L""},
    {"surrogate", bytes({0xED, 0xA0, 0x80}), sourceIllegal, L""},
    {"above max", bytes({0xF4, 0x90, 0x80, 0x80}), sourceIllegal, L""},
    {"five bytes", bytes({0xF8, 0x88, 0x80, 0x80, 0x80, 'x'}), sourceIllegal, L""},
    {"bad trail", bytes({'x', 0xC3, 0x28}), sourceIllegal, L"x"},
};

} // namespace

TEST(TextHelpers, ConvertUtf8ToUtf32Table)
{
    for (const auto& c : utf8Cases) {
        // Both flags must give the same outcome: for this direction leniency does not let
        // surrogates or overlong forms through.
        for (auto flags : {strictConversion, lenientConversion}) {
            SCOPED_TRACE(c.label);
            wchar_t out[16] = {};
            const char* src = c.utf8.data();
            wchar_t* dst = out;
            EXPECT_EQ(convertUtf8ToUtf32(&src, c.utf8.data() + c.utf8.size(), &dst, out + 16, flags), c.result);
            EXPECT_EQ(std::wstring(out, static_cast<size_t>(dst - out)), c.decoded);
            if (c.result == conversionOK) {
                EXPECT_EQ(src, c.utf8.data() + c.utf8.size());
            }
        }
    }
}

TEST(TextHelpers, ConvertUtf8ToUtf32TargetExhaustedStopsBeforeTheCharacter)
{
    const std::string s = "ab\xC3\xA9";
    // The two letters fill the buffer. The source pointer must stay on the first byte of the third
    // character, so that a caller can go on from there with a new buffer.
    wchar_t out[2];
    const char* src = s.data();
    wchar_t* dst = out;
    EXPECT_EQ(convertUtf8ToUtf32(&src, s.data() + s.size(), &dst, out + 2, lenientConversion), targetExhausted);
    EXPECT_EQ(dst, out + 2);
    EXPECT_EQ(src, s.data() + 2);
}

TEST(TextHelpers, ConvertUtf32ToUtf8Table)
{
    struct Case {
        const char* label;
        std::wstring in;
        ConversionFlags flags;
        ConversionResult result;
        std::string out;
    };
    // A value outside the code range is written as U+FFFD (EF BF BD) and the conversion goes on,
    // yet the result still reports the illegal source. A surrogate behaves differently: strict
    // mode stops in front of it, and lenient mode encodes it in three bytes like any other
    // character.
    const Case cases[] = {
        {"ascii", L"hi", strictConversion, conversionOK, "hi"},
        {"mixed", L"\u00E9\u3042\U0001F3B5", strictConversion, conversionOK,
         bytes({0xC3, 0xA9, 0xE3, 0x81, 0x82, 0xF0, 0x9F, 0x8E, 0xB5})},
        {"above max", std::wstring(1, static_cast<wchar_t>(0x110000)) + L"a", lenientConversion, sourceIllegal,
         bytes({0xEF, 0xBF, 0xBD, 'a'})},
        {"negative", std::wstring(1, static_cast<wchar_t>(-5)), strictConversion, sourceIllegal,
         bytes({0xEF, 0xBF, 0xBD})},
        {"surrogate strict", L"a" + std::wstring(1, static_cast<wchar_t>(0xD800)) + L"b", strictConversion,
         sourceIllegal, "a"},
        {"surrogate lenient", L"a" + std::wstring(1, static_cast<wchar_t>(0xD800)) + L"b", lenientConversion,
         conversionOK, bytes({'a', 0xED, 0xA0, 0x80, 'b'})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        char out[32] = {};
        const wchar_t* src = c.in.data();
        char* dst = out;
        EXPECT_EQ(convertUtf32ToUtf8(&src, c.in.data() + c.in.size(), &dst, out + 32, c.flags), c.result);
        EXPECT_EQ(std::string(out, static_cast<size_t>(dst - out)), c.out);
    }
}

TEST(TextHelpers, ConvertUtf32ToUtf8TargetExhausted)
{
    const std::wstring in = L"a\u3042";
    // After "a" two bytes are free, but U+3042 needs three. None of them may be written, and both
    // pointers stay behind the "a".
    char out[3];
    const wchar_t* src = in.data();
    char* dst = out;
    EXPECT_EQ(convertUtf32ToUtf8(&src, in.data() + in.size(), &dst, out + 3, lenientConversion), targetExhausted);
    EXPECT_EQ(dst, out + 1);
    EXPECT_EQ(src, in.data() + 1);
}

TEST(TextHelpers, StrictDecoderAgreesWithIconvOnRandomBytes)
{
    // glibc's iconv is an independent strict UTF-8 decoder.
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::mt19937 rng(12345);
    // These are lead and trail bytes at the edges of the valid ranges. Half of the bytes are drawn
    // from here, since evenly random bytes would rarely form the borderline sequences.
    const uint8_t interesting[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED,
                                   0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFF, 0x9F, 0xA0, 0x8F, 0x90};
    int valid = 0;
    for (int iter = 0; iter < 20000; ++iter) {
        std::string s;
        const int len = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < len; ++i) {
            uint8_t b = (rng() % 2) ? interesting[rng() % sizeof(interesting)] : static_cast<uint8_t>(rng());
            // A zero byte would end the text for our function, while iconv converts it like any
            // other character, so the two would disagree for no good reason.
            if (b == 0)
                b = 'z';
            s.push_back(static_cast<char>(b));
        }
        // A call without buffers puts the descriptor back into its initial state, so one input
        // cannot affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = s.data();
        size_t inLeft = s.size();
        char outBuf[64];
        char* out = outBuf;
        size_t outLeft = sizeof(outBuf);
        const bool iconvOk = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);

        wchar_t wide[16];
        const size_t n = utf8ToWideViaNSString(s.c_str(), s.size(), wide, 16);
        // The input has at least one byte and no zeros, so valid text yields at least one
        // character. A result of 0 can therefore only mean that the input was rejected.
        const bool oursOk = n > 0;
        EXPECT_EQ(oursOk, iconvOk) << ::testing::PrintToString(std::vector<uint8_t>(s.begin(), s.end()));
        if (iconvOk && oursOk) {
            ++valid;
            // The lengths are checked first, because the byte comparison only makes sense over an
            // equal number of characters.
            ASSERT_EQ(static_cast<size_t>(out - outBuf), n * 4);
            EXPECT_EQ(std::memcmp(outBuf, wide, n * 4), 0);
        }
    }
    iconv_close(cd);
    // Without this the test could pass on rejected strings alone and never compare any decoded
    // text.
    EXPECT_GT(valid, 1000);
}

TEST(TextHelpers, Utf8ToWideViaNSString)
{
    wchar_t buf[8];
    std::fill(buf, buf + 8, L'#');
    // The given length of 99 is far more than the text has. Reading must end at the zero byte
    // after three bytes, which hold two characters.
    EXPECT_EQ(utf8ToWideViaNSString("h\xC3\xA9", 99, buf, 8), 2u);
    EXPECT_EQ(std::wstring(buf), L"h\u00E9");
    EXPECT_EQ(buf[7], 0); // the buffer is cleared first

    // One bad byte at the end empties the whole result; the "ok" in front of it is not kept.
    EXPECT_EQ(utf8ToWideViaNSString("ok\xFF", 3, buf, 8), 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(utf8ToWideViaNSString(nullptr, 0, buf, 8), 0u);
    EXPECT_EQ(buf[0], 0);

    // At most size - 1 characters, so the result stays terminated.
    wchar_t small[4];
    std::fill(small, small + 4, L'#');
    EXPECT_EQ(utf8ToWideViaNSString("abcdef", 6, small, 4), 3u);
    EXPECT_EQ(std::wstring(small), L"abc");
    EXPECT_EQ(utf8ToWideViaNSString("abc", 3, small, 0), 0u);
}

TEST(TextHelpers, Utf16ToWideViaNSString)
{
    struct Case {
        const char* label;
        std::vector<uint16_t> units;
        std::wstring expected;
    };
    // The pair D83C DFB5 is 0x10000 + (0x3C << 10) + 0x3B5 = 0x1F3B5. A surrogate without its
    // partner empties the whole result, even after valid text, while a zero unit just ends the
    // text.
    const Case cases[] = {
        {"ascii", {'a', 'b'}, L"ab"},
        {"bmp", {0x3042, 0x00E9}, L"\u3042\u00E9"},
        {"pair", {0xD83C, 0xDFB5, 'x'}, L"\U0001F3B5x"},
        {"lone high", {'a', 0xD83C}, L""},
        {"lone low", {0xDFB5, 'a'}, L""},
        {"reversed pair", {0xDFB5, 0xD83C}, L""},
        {"embedded zero", {'a', 0, 'b'}, L"a"},
        {"empty", {}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        wchar_t buf[8];
        std::fill(buf, buf + 8, L'#');
        EXPECT_EQ(utf16ToWideViaNSString(c.units.data(), c.units.size(), buf, 8), c.expected.size());
        EXPECT_EQ(std::wstring(buf), c.expected);
    }
    const uint16_t longText[] = {'1', '2', '3', '4', '5'};
    wchar_t small[3];
    EXPECT_EQ(utf16ToWideViaNSString(longText, 5, small, 3), 2u);
    EXPECT_EQ(std::wstring(small), L"12");
}

TEST(TextHelpers, WideToUtf8AndBack)
{
    // The four characters take 1, 2, 3 and 4 bytes in UTF-8, so whole characters end after 1, 3, 6
    // and 10 bytes.
    const std::wstring text = L"A\u00E9\u3042\U0001F3B5";
    const std::string utf8 = wideToUtf8String(text);
    EXPECT_EQ(utf8, bytes({'A', 0xC3, 0xA9, 0xE3, 0x81, 0x82, 0xF0, 0x9F, 0x8E, 0xB5}));
    EXPECT_EQ(wideToUtf8String(L""), "");

    // Whole characters only, at most size - 1 bytes.
    struct Case {
        size_t size;
        size_t length;
    };
    // Example: size 6 leaves 5 bytes beside the terminator. The third character would end at byte
    // 6, so the text stops at 3.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 3}, {6, 3}, {7, 6}, {10, 6}, {11, 10}, {64, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<char> buf(c.size + 1, '#');
        EXPECT_EQ(wideToUtf8(text.c_str(), buf.data(), c.size), c.length);
        // With size 0 not even a terminator is written, so the buffer must not be read as a
        // string.
        if (c.size > 0) {
            EXPECT_EQ(std::string(buf.data()), utf8.substr(0, c.length));
        }
        EXPECT_EQ(buf[c.size], '#'); // nothing written past the buffer
    }

    std::vector<wchar_t> wide(3, L'#');
    EXPECT_EQ(utf8ToWide(utf8.c_str(), wide.data(), 3), 2u);
    EXPECT_EQ(std::wstring(wide.data()), L"A\u00E9");
    wchar_t full[16];
    EXPECT_EQ(utf8ToWide(utf8.c_str(), full, 16), 4u);
    EXPECT_EQ(std::wstring(full), text);
    // Lenient decoding keeps what came before a malformed byte.
    EXPECT_EQ(utf8ToWide("ab\xFF"
                         "cd",
                         full, 16),
              2u);
    // The literal above is written in two pieces because c and d are hex digits and would
    // otherwise become part of the \xFF escape.
    EXPECT_EQ(std::wstring(full), L"ab");
}

TEST(TextHelpers, CopyFixedString)
{
    struct Case {
        const char* label;
        std::string src;
        size_t srcLength, dstSize;
        int trim, terminate;
        char fill;
        std::string expectedText;
        size_t expectedLength;
    };
    // A 30-byte field: three letters, two blanks, then zeros up to the end.
    const std::string field30 = std::string("ABC  ") + std::string(25, '\0');
    // Trimming starts at the end of the source and removes blanks only. In the zero-padded field
    // it meets a zero at once, so the two blanks before the zeros survive and the length is 5.
    // Without trimming, the text still ends at the first zero.
    const Case cases[] = {
        {"trimmed blanks", "ABC   ", 6, 30, 1, 1, 0, "ABC", 3},
        {"zeros after blanks stop trim", field30, 30, 30, 1, 1, 0, "ABC  ", 5},
        {"no trim", "AB  ", 4, 10, 0, 1, 0, "AB  ", 4},
        {"cut to size - 1", "ABCDEFG", 7, 4, 0, 1, 0, "ABC", 3},
        {"stop at zero", std::string("AB\0CD", 5), 5, 10, 0, 1, 'x', "AB", 2},
        {"all blanks", "    ", 4, 10, 1, 1, 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The extra byte behind the stated size must keep its marker.
        std::vector<char> dst(c.dstSize + 1, '#');
        EXPECT_EQ(copyFixedString(dst.data(), c.dstSize, c.src.data(), c.srcLength, c.trim, c.terminate, c.fill),
                  c.expectedLength);
        EXPECT_EQ(std::string(dst.data(), c.expectedLength), c.expectedText);
        EXPECT_EQ(dst[c.expectedLength], '\0');
        EXPECT_EQ(dst[c.dstSize], '#');
    }
}

TEST(TextHelpers, CopyFixedStringWithoutTerminatorNeverReadsPastTheBuffer)
{
    char dst[5];
    // Without a terminator the full size is available for text, so all four bytes are used and the
    // result must not be treated as a C string.
    EXPECT_EQ(copyFixedString(dst, 4, "ABCDEFG", 7, 0, 0, 0), 4u);
    EXPECT_EQ(std::memcmp(dst, "ABCD", 4), 0);
    // The fill byte beyond a short source.
    EXPECT_EQ(copyFixedString(dst, 4, "AB", 2, 0, 0, 'z'), 4u);
    EXPECT_EQ(std::memcmp(dst, "ABzz", 4), 0);
    EXPECT_EQ(copyFixedString(dst, 0, "AB", 2, 0, 1, 0), 0u);
}

TEST(TextHelpers, FourCC)
{
    char dst[5] = "xxxx";
    // The array already has a zero in its fifth byte, so the comparison does not prove that the
    // function writes a terminator itself.
    copyFourCC(dst, "data");
    EXPECT_STREQ(dst, "data");
    char dst2[5] = "xxxx";
    // A short code is copied with its zero and no further: the last x stays, where strncpy would
    // have padded with zeros.
    copyFourCC(dst2, "ab");
    EXPECT_EQ(dst2[0], 'a');
    EXPECT_EQ(dst2[2], '\0');
    EXPECT_EQ(dst2[3], 'x');

    EXPECT_TRUE(isFourCC("data", "data"));
    EXPECT_TRUE(isFourCC("dataXYZ", "data"));
    EXPECT_FALSE(isFourCC("dat ", "data"));
    EXPECT_FALSE(isFourCC("DATA", "data"));
    // The comparison covers at most four characters and ends at a zero common to both, so the
    // differing bytes after it do not matter.
    EXPECT_TRUE(isFourCC("ab\0x", "ab\0y"));
    EXPECT_FALSE(isFourCC("ab", "abc"));
}

TEST(TextHelpers, HasNonPrintableChars)
{
    EXPECT_FALSE(hasNonPrintableChars(""));
    // Blank and tilde are the two ends of the printable ASCII range, 0x20 to 0x7E. Anything
    // outside counts as non-printable, including the bytes of a valid UTF-8 letter.
    EXPECT_FALSE(hasNonPrintableChars(" ~Hello"));
    EXPECT_TRUE(hasNonPrintableChars("a\tb"));
    EXPECT_TRUE(hasNonPrintableChars("\x7F"));
    EXPECT_TRUE(hasNonPrintableChars("caf\xC3\xA9"));
}

TEST(TextHelpers, Latin1ToWide)
{
    wchar_t buf[8];
    // Control characters, both below 0x20 and from 0x7F to 0x9F, turn into an underscore. From
    // 0xA0 on, the byte value is also the code point.
    EXPECT_EQ(latin1ToWide("\x41\x09\xE9", buf, 8), 3u);
    EXPECT_EQ(std::wstring(buf), L"A_\u00E9");
    EXPECT_EQ(latin1ToWide("\x7F\x9F\xA0\xFF\x1F", buf, 8), 5u);
    EXPECT_EQ(std::wstring(buf), L"__\u00A0\u00FF_");
    EXPECT_EQ(latin1ToWide("abcdef", buf, 3), 2u);
    EXPECT_EQ(std::wstring(buf), L"ab");
    buf[0] = L'#';
    // With size 0 the buffer is left completely alone, without even a terminator.
    EXPECT_EQ(latin1ToWide("abc", buf, 0), 0u);
    EXPECT_EQ(buf[0], L'#');
}

TEST(TextHelpers, WideToLowerChangesAsciiLetters)
{
    wchar_t buf[16];
    // No buffer size is passed, so the caller has to provide room for the text and its terminator,
    // here 10 + 1 of 16.
    EXPECT_EQ(wideToLower(L"FLAC.Wav-1", buf), 10u);
    EXPECT_EQ(std::wstring(buf), L"flac.wav-1");
}

TEST(TextHelpers, NormalizeFullWidth)
{
    struct Case {
        const char* label;
        std::wstring in;
        bool keep;
        std::wstring out;
    };
    // A full-width form lies 0xFEE0 above its ASCII character: U+FF21 becomes 0x41, "A". A single
    // character such as U+3042 or U+00E9 leaves the whole text unchanged. With the flag set, 13
    // symbols stay full-width, but the exclamation mark and the tilde are still converted.
    const Case cases[] = {
        {"letters and digits", L"\uFF21\uFF22\uFF23\uFF11\uFF12\uFF13", false, L"ABC123"},
        {"keep colon", L"\uFF21\uFF22\uFF1A", true, L"AB\uFF1A"},
        {"map colon", L"\uFF21\uFF22\uFF1A", false, L"AB:"},
        {"kana keeps all", L"\uFF21\u3042", false, L"\uFF21\u3042"},
        {"specials", L"It\u2019s\u3000a\u301C", false, L"It's a~"},
        {"ascii", L"plain", true, L"plain"},
        {"empty", L"", false, L""},
        {"all kept symbols",
         L"\uFF02\uFF03\uFF0A\uFF0C\uFF0F\uFF1A\uFF1B\uFF1C\uFF1E\uFF1F\uFF20\uFF3E\uFF5C\uFF01\uFF5E", true,
         L"\uFF02\uFF03\uFF0A\uFF0C\uFF0F\uFF1A\uFF1B\uFF1C\uFF1E\uFF1F\uFF20\uFF3E\uFF5C!~"},
        {"accented keeps", L"\uFF21\u00E9", false, L"\uFF21\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case maps one character to one character, so a buffer as long as the input plus a
        // terminator is enough.
        wchar_t buf[32];
        EXPECT_EQ(normalizeFullWidth(c.in.c_str(), buf, c.keep), c.out.size());
        EXPECT_EQ(std::wstring(buf), c.out);
    }
}

TEST(TextHelpers, SwapBytes16)
{
    uint16_t a[3] = {0x1234, 0xFF00, 0x0001};
    uint16_t b[3] = {};
    EXPECT_EQ(swapBytes16(a, b, 3), 3u);
    EXPECT_EQ(b[0], 0x3412);
    EXPECT_EQ(b[1], 0x00FF);
    EXPECT_EQ(b[2], 0x0100);
    // Source and destination may be the same array. The count is 2, so the third element keeps its
    // value.
    swapBytes16(a, a, 2);
    EXPECT_EQ(a[0], 0x3412);
    EXPECT_EQ(a[2], 0x0001);
}
