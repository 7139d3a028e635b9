// Typed values and their JSON form: every type reads back exactly.
#include "platform/foundation/PropertyValue.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::PropertyValue;

namespace
{

// Pins down how a typed value turns into JSON and comes back. Each round-trip case is written in
// compact and in pretty form, parsed again and compared by type as well as by value, so that an
// integer 3 and a real 3.0 stay apart. Separate tests cover values that equality cannot judge,
// plain JSON without tags, text the parser must refuse, conversions between types, and the Base64
// helpers.
struct RoundTripCase {
    const char* name;
    PropertyValue value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; without it a failing case would be printed as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class PropertyValueRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(PropertyValueRoundTrip, JsonReadsBackTheSameTypeAndValue)
{
    const PropertyValue& v = GetParam().value;
    for (bool pretty : {false, true}) {
        const auto text = v.toJson(pretty);
        std::string error;
        const auto back = PropertyValue::fromJson(text, &error);
        ASSERT_TRUE(back.has_value()) << text << ": " << error;
        // The type is checked on its own, so a real 44100.0 that came back as the integer 44100
        // fails here whatever operator== makes of the two.
        EXPECT_EQ(back->type(), v.type()) << text;
        EXPECT_EQ(*back, v) << text;
    }
}

PropertyValue::Dictionary nested()
{
    PropertyValue::Dictionary d;
    d["int"] = 3;
    d["real"] = 3.0;
    d["list"] = PropertyValue::Array{1, 2.5, "x", PropertyValue::Data{0, 255}, PropertyValue(), true};
    // A dictionary whose only key is spelled like the tag of a real has to come back as a
    // dictionary, not be taken for the tag.
    d["inner"] = PropertyValue::Dictionary{{"$real", "looks like a tag"}};
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    AllTypes, PropertyValueRoundTrip,
    ::testing::Values(RoundTripCase{"Null", PropertyValue()}, RoundTripCase{"True", true},
                      RoundTripCase{"False", false}, RoundTripCase{"Zero", 0},
                      RoundTripCase{"IntegerMax", std::numeric_limits<int64_t>::max()},
                      RoundTripCase{"IntegerMin", std::numeric_limits<int64_t>::min()},
                      RoundTripCase{"RealWithFraction", 0.1}, RoundTripCase{"RealWhole", 44100.0},
                      RoundTripCase{"RealNegativeWhole", -3.0}, RoundTripCase{"RealHuge", 1.0e300},
                      RoundTripCase{"RealTiny", 4.9e-324}, RoundTripCase{"RealBeyondExactIntegers", 9007199254740993.0},
                      RoundTripCase{"RealNegativeZero", -0.0},
                      RoundTripCase{"RealInfinity", std::numeric_limits<double>::infinity()},
                      RoundTripCase{"Float", PropertyValue(0.1f)}, RoundTripCase{"StringEmpty", ""},
                      RoundTripCase{"StringUnicode", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \"q\" \\ \n"},
                      RoundTripCase{"DataEmpty", PropertyValue::Data{}},
                      RoundTripCase{"DataBytes", PropertyValue::Data{0, 1, 2, 0xfe, 0xff}},
                      RoundTripCase{"ArrayEmpty", PropertyValue::Array{}},
                      RoundTripCase{"DictionaryEmpty", PropertyValue::Dictionary{}},
                      RoundTripCase{"DictionaryOneDollarKey", PropertyValue::Dictionary{{"$data", 1}}},
                      RoundTripCase{"Nested", nested()}),
    testsupport::byName);

// For doubles -0.0 == 0.0 holds and NaN equals nothing, itself included, so comparing values would
// miss a lost sign and reject a correct NaN; signbit and isnan tell them apart.
TEST(PropertyValue, NegativeZeroKeepsItsSignAndNanStaysNan)
{
    const auto z = PropertyValue::fromJson(PropertyValue(-0.0).toJson());
    ASSERT_TRUE(z && z->realIf());
    EXPECT_TRUE(std::signbit(*z->realIf()));
    const auto n = PropertyValue::fromJson(PropertyValue(std::nan("")).toJson());
    ASSERT_TRUE(n && n->realIf());
    EXPECT_TRUE(std::isnan(*n->realIf()));
}

TEST(PropertyValue, PlainJsonReadsWithNaturalTypes)
{
    const auto v = PropertyValue::fromJson(R"({"a": 1, "b": 1.5, "c": 1e3, "d": [true, null], "e": "s"})");
    ASSERT_TRUE(v);
    EXPECT_NE(v->find("a")->integerIf(), nullptr);
    EXPECT_DOUBLE_EQ(*v->find("b")->realIf(), 1.5);
    // An exponent makes a number real even when its value is whole: 1e3 reads as 1000.0, whereas
    // the bare 1 above reads as an integer.
    EXPECT_DOUBLE_EQ(*v->find("c")->realIf(), 1000.0);
    EXPECT_EQ(v->find("d")->arrayIf()->size(), 2u);
    EXPECT_EQ(*v->find("e")->stringIf(), "s");
    EXPECT_EQ(v->find("missing"), nullptr);
}

struct BadJsonCase {
    const char* name;
    const char* text;
};

void PrintTo(const BadJsonCase& c, std::ostream* os)
{
    *os << c.name;
}

class PropertyValueBadJson : public ::testing::TestWithParam<BadJsonCase>
{
};

TEST_P(PropertyValueBadJson, IsRefused)
{
    std::string error;
    EXPECT_FALSE(PropertyValue::fromJson(GetParam().text, &error).has_value());
    EXPECT_FALSE(error.empty());
}

// "{} x" starts with a complete value, so the parser must also look at what follows it. "@@@@" has
// a valid Base64 length and fails only by its characters.
INSTANTIATE_TEST_SUITE_P(Cases, PropertyValueBadJson,
                         ::testing::Values(BadJsonCase{"Empty", ""}, BadJsonCase{"Truncated", "{\"a\": [1, 2"},
                                           BadJsonCase{"NotJson", "hello"}, BadJsonCase{"TrailingText", "{} x"},
                                           BadJsonCase{"BadBase64", "{\"$data\": \"@@@@\"}"},
                                           BadJsonCase{"BadRealTag", "{\"$real\": true}"}),
                         testsupport::byName);

TEST(PropertyValue, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // The brackets balance, so the depth alone is the reason to refuse this text; the 100 levels
    // below must still be read.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(PropertyValue::fromJson(deep).has_value());
    const std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(PropertyValue::fromJson(fine).has_value());
}

TEST(PropertyValue, NumberConversionsFollowNumberObjects)
{
    EXPECT_EQ(PropertyValue(true).toInteger(), 1);
    // Reals are cut toward zero, not rounded, so 2.9 gives 2.
    EXPECT_EQ(PropertyValue(2.9).toInteger(), 2);
    EXPECT_EQ(PropertyValue(7).toDouble(), 7.0);
    EXPECT_EQ(PropertyValue(0.0).toBool(), false);
    EXPECT_EQ(PropertyValue("YES").toBool(), true);
    EXPECT_EQ(PropertyValue("no").toBool(), false);
    EXPECT_EQ(PropertyValue(" 42abc").toInteger(), 42);
    EXPECT_EQ(PropertyValue("-1.5").toDouble(), -1.5);
    EXPECT_EQ(PropertyValue(12).toString(), "12");
    EXPECT_EQ(PropertyValue(0.1).toString(), "0.1");
    // What has no conversion gives an empty optional, so callers can tell it from a real 0 or an
    // empty string.
    EXPECT_FALSE(PropertyValue(PropertyValue::Array{}).toInteger().has_value());
    EXPECT_FALSE(PropertyValue().toString().has_value());
}

TEST(PropertyValue, Base64MatchesTheStandardAlphabet)
{
    EXPECT_EQ(platform::encodeBase64({'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(platform::encodeBase64({'M', 'a'}), "TWE=");
    // One byte fills two characters: M is 01001101, split into 010011 (T) and 01 padded with zeros
    // to 010000 (Q), and two = complete the group of four.
    EXPECT_EQ(platform::encodeBase64({'M'}), "TQ==");
    EXPECT_EQ(platform::decodeBase64("TQ=="), (PropertyValue::Data{'M'}));
    // Refused for its length of three; the next text has four characters but a = before the last
    // data character.
    EXPECT_FALSE(platform::decodeBase64("TQ=").has_value());
    EXPECT_FALSE(platform::decodeBase64("T=Q=").has_value());
}

} // namespace
