/*
 * Checks the record of a ten-band equaliser setting: its flat start, the limits its setters put on
 * gains, how it treats band numbers outside 0 to 9, and its trip into a dictionary and back. The
 * clamp cases feed one value to both the master gain and band 9, and the decoding test then shows
 * the same limits at work on values read from a dictionary.
 */
#include "app/services/VRL10BandEQParameter.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(VRL10BandEQParameter, ANewRecordIsFlatAndUnnamed)
{
    VRL10BandEQParameter parameter;
    EXPECT_EQ(parameter.name(), "");
    EXPECT_EQ(parameter.masterGain(), 0.0f);
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        EXPECT_EQ(parameter.retrieveEQGain(band), 0.0f);
}

struct ClampCase {
    const char* label;
    float given;
    float stored;
};

class VRL10BandEQParameterClamp : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(VRL10BandEQParameterClamp, MasterAndBandGainsStayWithinTwelveDecibels)
{
    VRL10BandEQParameter parameter;
    parameter.setMasterGain(GetParam().given);
    // Band 9 is the last valid index, so each case also exercises the upper end of the band range.
    parameter.setEQGain(GetParam().given, 9);
    EXPECT_EQ(parameter.masterGain(), GetParam().stored);
    EXPECT_EQ(parameter.retrieveEQGain(9), GetParam().stored);
}

// Infinity ends at the limit like 15, but NaN becomes 0. A stored NaN would fail here in any case,
// as it is unequal even to itself.
INSTANTIATE_TEST_SUITE_P(Gains, VRL10BandEQParameterClamp,
                         ::testing::Values(ClampCase{"Inside", 3.5f, 3.5f}, ClampCase{"AtTop", 12.0f, 12.0f},
                                           ClampCase{"Above", 15.0f, 12.0f}, ClampCase{"Below", -30.0f, -12.0f},
                                           ClampCase{"PlusInfinity", std::numeric_limits<float>::infinity(), 12.0f},
                                           ClampCase{"NotANumber", std::nanf(""), 0.0f}),
                         testsupport::byLabel);

TEST(VRL10BandEQParameter, BandsOutsideZeroToNineAreIgnoredAndReadAsZero)
{
    VRL10BandEQParameter parameter;
    parameter.setEQGain(6.0f, 10);
    parameter.setEQGain(6.0f, -1);
    EXPECT_EQ(parameter, VRL10BandEQParameter());
    EXPECT_EQ(parameter.retrieveEQGain(10), 0.0f);
    EXPECT_EQ(parameter.retrieveEQGain(-1), 0.0f);
}

TEST(VRL10BandEQParameter, EncodesUnderTheDesignedKeysAndReadsBack)
{
    VRL10BandEQParameter parameter;
    parameter.setName("Late Night");
    parameter.setMasterGain(-2.5f);
    // The bands get -4.5, -3.5 and so on up to 4.5. All differ, so two swapped bands would show,
    // and halves are exact in binary, so the comparisons with doubles below need no tolerance.
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        parameter.setEQGain(static_cast<float>(band) - 4.5f, band);
    const auto record = parameter.encode();
    // Twelve entries: the name, the master gain and ten band gains.
    ASSERT_EQ(record.size(), 12u);
    EXPECT_EQ(*record.at("name").stringIf(), "Late Night");
    EXPECT_EQ(record.at("masterGain").toDouble(), -2.5);
    EXPECT_EQ(record.at("gain0").toDouble(), -4.5);
    EXPECT_EQ(record.at("gain9").toDouble(), 4.5);
    EXPECT_EQ(VRL10BandEQParameter::decode(record), parameter);
}

TEST(VRL10BandEQParameter, DecodingGoesThroughTheSetters)
{
    platform::PropertyValue::Dictionary record;
    record["gain0"] = 15.0;           // clamped
    record["gain1"] = "not a number"; // reads as 0
    record["gain2"] = int64_t{-4};    // integers are numbers too
    record["masterGain"] = 1.0e300;   // far outside float's range
    const auto parameter = VRL10BandEQParameter::decode(record);
    EXPECT_EQ(parameter.name(), "");
    EXPECT_EQ(parameter.retrieveEQGain(0), 12.0f);
    EXPECT_EQ(parameter.retrieveEQGain(1), 0.0f);
    EXPECT_EQ(parameter.retrieveEQGain(2), -4.0f);
    EXPECT_EQ(parameter.retrieveEQGain(3), 0.0f);
    EXPECT_EQ(parameter.masterGain(), 12.0f);
}
