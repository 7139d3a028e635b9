// The kana and width folding behind the index heads, compared with ICU's own command-line transliteration
// (uconv), which runs the same transforms independently of our code.
#include "app/library/StringArticle.h"

#include "platform/text/StringTransform.h"

#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

std::string utf8Of(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (c >> 6)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (c >> 12)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return s;
}

// Every katakana (full-width and half-width), hiragana, full-width Latin letter and digit, one per line.
std::vector<std::string> samples()
{
    std::vector<std::string> lines;
    for (char32_t c = 0x30A1; c <= 0x30FA; ++c)
        lines.push_back(utf8Of(c));
    for (char32_t c = 0x3041; c <= 0x3096; ++c)
        lines.push_back(utf8Of(c));
    for (char32_t c = 0xFF66; c <= 0xFF9D; ++c)
        lines.push_back(utf8Of(c));
    for (char32_t c = 0xFF10; c <= 0xFF5A; ++c)
        lines.push_back(utf8Of(c));
    for (char32_t c = 0x31F0; c <= 0x31FF; ++c)
        lines.push_back(utf8Of(c));
    lines.push_back("\xEF\xBD\xBB\xEF\xBD\xB8\xEF\xBE\x97");             // ｻｸﾗ
    lines.push_back("\xEF\xBC\xA2\xEF\xBC\xAC\xEF\xBC\xB5\xEF\xBC\xA5"); // ＢＬＵＥ
    return lines;
}

TEST(StringArticleCrosscheck, FoldingMatchesUconvTransliteration)
{
    if (!testsupport::haveProgram("uconv"))
        GTEST_SKIP() << "uconv missing";
    testsupport::TempDir dir;
    const std::vector<std::string> lines = samples();
    {
        std::ofstream out(dir.file("in.txt"), std::ios::binary);
        for (const auto& line : lines)
            out << line << "\n";
    }
    ASSERT_EQ(testsupport::runCommand("uconv -f utf-8 -t utf-8 -x 'Fullwidth-Halfwidth; Katakana-Hiragana' " +
                                      testsupport::shellQuoted(dir.file("in.txt")) + " > " +
                                      testsupport::shellQuoted(dir.file("out.txt"))),
              0);
    std::ifstream in(dir.file("out.txt"), std::ios::binary);
    std::string expected;
    size_t compared = 0;
    for (const auto& line : lines) {
        ASSERT_TRUE(std::getline(in, expected));
        EXPECT_EQ(platformtext::fullwidthToHalfwidthThenKatakanaToHiragana(line), expected) << line;
        ++compared;
    }
    EXPECT_EQ(compared, lines.size());
}

TEST(StringArticleCrosscheck, KatakanaHeadsEqualTheHeadsOfUconvsHiragana)
{
    if (!testsupport::haveProgram("uconv"))
        GTEST_SKIP() << "uconv missing";
    testsupport::TempDir dir;
    std::vector<std::string> katakana;
    for (char32_t c = 0x30A1; c <= 0x30F4; ++c)
        katakana.push_back(utf8Of(c));
    for (char32_t c = 0xFF71; c <= 0xFF9D; ++c)
        katakana.push_back(utf8Of(c));
    {
        std::ofstream out(dir.file("in.txt"), std::ios::binary);
        for (const auto& k : katakana)
            out << k << "\n";
    }
    ASSERT_EQ(testsupport::runCommand("uconv -f utf-8 -t utf-8 -x 'Fullwidth-Halfwidth; Katakana-Hiragana' " +
                                      testsupport::shellQuoted(dir.file("in.txt")) + " > " +
                                      testsupport::shellQuoted(dir.file("out.txt"))),
              0);
    std::ifstream in(dir.file("out.txt"), std::ios::binary);
    std::string hiragana;
    for (const auto& k : katakana) {
        ASSERT_TRUE(std::getline(in, hiragana));
        // uconv's hiragana is independent of our folding; its head must be the katakana's head.
        EXPECT_EQ(getJapaneseLine(k), getJapaneseLine(hiragana)) << k << " " << hiragana;
    }
}

} // namespace
