// JSON string literals: the escapes, table by table, and every byte read back by a JSON parser.
#include "platform/foundation/JsonString.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <string>

using platform::JsonSolidus;

namespace
{

// Checks the JSON string literals that appendJsonString writes, in two ways. A table compares the
// exact output for chosen inputs, with the solidus left alone or escaped. A round trip then feeds
// ASCII bytes and multi-byte characters through the function and has picojson read them back, so a
// mistake shared by the function and the table would still show.
struct EscapeCase {
    const char* name;
    std::string text;
    JsonSolidus solidus;
    // The whole expected output, with its enclosing quotes.
    std::string literal;
};

class JsonStringEscapes : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(JsonStringEscapes, WritesTheLiteral)
{
    // Starts with text in it, to show that the function appends and does not overwrite.
    std::string out = "prefix:";
    platform::appendJsonString(out, GetParam().text, GetParam().solidus);
    EXPECT_EQ(out, "prefix:" + GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonStringEscapes,
    ::testing::Values(EscapeCase{"Empty", "", JsonSolidus::AsIs, R"("")"},
                      EscapeCase{"Plain", "Back in Black", JsonSolidus::AsIs, R"("Back in Black")"},
                      EscapeCase{"QuoteAndBackslash", R"(say "a\b")", JsonSolidus::AsIs, R"("say \"a\\b\"")"},
                      EscapeCase{"ShortForms", "\b\f\n\r\t", JsonSolidus::AsIs, R"("\b\f\n\r\t")"},
                      EscapeCase{"OtherControlsAndDelete", std::string("\x01\x1f\x7f", 3), JsonSolidus::AsIs,
                                 R"("\u0001\u001f\u007f")"},
                      EscapeCase{"NulInside", std::string("a\0b", 3), JsonSolidus::AsIs, R"("a\u0000b")"},
                      EscapeCase{"Utf8AsItIs", "Caf\xc3\xa9 \xe6\x97\xa5", JsonSolidus::AsIs,
                                 "\"Caf\xc3\xa9 \xe6\x97\xa5\""},
                      EscapeCase{"SolidusAsItIs", "AC/DC/x.flac", JsonSolidus::AsIs, R"("AC/DC/x.flac")"},
                      EscapeCase{"SolidusEscaped", "AC/DC/x.flac", JsonSolidus::Escaped, R"("AC\/DC\/x.flac")"},
                      EscapeCase{"EscapesSideBySide", "/\"\n/", JsonSolidus::Escaped, R"("\/\"\n\/")"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

class JsonStringRoundTrip : public ::testing::TestWithParam<JsonSolidus>
{
};

TEST_P(JsonStringRoundTrip, EveryByteReadsBackAsItWas)
{
    // Every ASCII byte (NUL included) and multi-byte UTF-8, parsed back by an independent JSON reader.
    std::string text;
    // Stops at 0x7f, because a byte from 0x80 up is not valid UTF-8 on its own; the text added
    // next covers those in whole characters.
    for (int c = 0; c < 0x80; ++c)
        text.push_back(static_cast<char>(c));
    text += "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5";
    std::string literal;
    platform::appendJsonString(literal, text, GetParam());
    // Where char is signed, 0xc3 reads as -61 and would fail the comparison, hence the cast to
    // unsigned char.
    for (char c : literal)
        ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "no raw control character in the literal";

    picojson::value parsed;
    const std::string error = picojson::parse(parsed, literal);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_TRUE(parsed.is<std::string>());
    EXPECT_EQ(parsed.get<std::string>(), text);
}

INSTANTIATE_TEST_SUITE_P(Modes, JsonStringRoundTrip, ::testing::Values(JsonSolidus::AsIs, JsonSolidus::Escaped),
                         [](const ::testing::TestParamInfo<JsonSolidus>& info) {
                             return std::string(info.param == JsonSolidus::AsIs ? "SolidusAsItIs" : "SolidusEscaped");
                         });

} // namespace
