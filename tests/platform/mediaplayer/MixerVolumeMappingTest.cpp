/*
 * Checks the arithmetic and name parsing behind a volume control, using literal inputs, so no
 * sound card is opened. Three groups follow the path of a volume setting: the output device name
 * gives a mixer device, a list of elements gives the index of the one to control, and that
 * element's range turns a level from 0 to 1 into decibels or raw steps and back. Decibel values
 * are whole hundredths, so -6000 is -60 dB. The cases share no state and can run in any order.
 */
#include "platform/mediaplayer/MixerVolumeMapping.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using mediaplayer::MixerElementInfo;
using mediaplayer::MixerVolumeRange;

namespace
{

// The expected value is an index into the elements, or -1 when none of them has a playback volume,
// which the bool of each element tells.
struct ChoiceCase {
    std::string label;
    std::vector<MixerElementInfo> elements;
    int expected;
};

class VolumeElementChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(VolumeElementChoice, PicksMasterThenPcmThenFirstPlaybackVolume)
{
    EXPECT_EQ(mediaplayer::chooseVolumeElement(GetParam().elements), GetParam().expected);
}

// List order decides only when neither name fits: Master wins from index 2 although PCM stands
// before it. In NamesAreExact, a prefix or case-blind match would give 0 or 1 instead of 2.
INSTANTIATE_TEST_SUITE_P(
    Mixers, VolumeElementChoice,
    ::testing::Values(
        ChoiceCase{"MasterBeforePcm", {{"Headphone", 0, true}, {"PCM", 0, true}, {"Master", 0, true}}, 2},
        ChoiceCase{"PcmWithoutMaster", {{"Headphone", 0, true}, {"PCM", 0, true}, {"Speaker", 0, true}}, 1},
        ChoiceCase{"FirstPlaybackVolume", {{"Mic", 0, false}, {"Digital", 0, true}, {"Speaker", 0, true}}, 1},
        ChoiceCase{"MasterSwitchOnlyIsSkipped", {{"Master", 0, false}, {"PCM", 0, true}}, 1},
        ChoiceCase{"NamesAreExact", {{"Master Mono", 0, true}, {"master", 0, true}, {"PCM", 0, true}}, 2},
        ChoiceCase{"OnlySwitches", {{"Master", 0, false}, {"IEC958", 0, false}}, -1}, ChoiceCase{"NoElements", {}, -1}),
    testsupport::byLabel);

// -60..0 dB: the cube-root scale puts -20 dB at 10^(-1/3) of the way above 10^(-1), rescaled.
TEST(MixerVolumeMapping, WideDbRangeFollowsTheCubeRootOfTheAmplitude)
{
    const MixerVolumeRange range{0, 255, true, -6000, 0};
    ASSERT_TRUE(mediaplayer::levelFollowsDb(range));
    const double bottom = 0.1; // 10^(-60/60)
    // Rescaling makes the bottom of the range exactly 0: (0.4642 - 0.1) / 0.9 is about 0.405.
    const double expected = (std::pow(10.0, -20.0 / 60.0) - bottom) / (1.0 - bottom);
    EXPECT_NEAR(mediaplayer::levelForDb(range, -2000), expected, 1e-12);
    EXPECT_DOUBLE_EQ(mediaplayer::levelForDb(range, 0), 1.0);
    EXPECT_DOUBLE_EQ(mediaplayer::levelForDb(range, -6000), 0.0);
    // Below the range the formula alone would go negative, about -0.035 here, so the level is held
    // at 0.
    EXPECT_DOUBLE_EQ(mediaplayer::levelForDb(range, -7000), 0.0);
}

TEST(MixerVolumeMapping, SilentBottomPutsHalfLevelAtAnEighthOfTheAmplitude)
{
    // A bottom step that is silence leaves the pure cube root: level 0.5 is amplitude 1/8, -18.06 dB.
    const MixerVolumeRange range{0, 100, true, -9999999, 0};
    EXPECT_EQ(mediaplayer::dbForLevel(range, 0.5), std::lround(2000.0 * std::log10(0.125)));
    // The -60 dB that gave 0 in the range above gives 0.1 here, because nothing is subtracted for
    // a silent bottom.
    EXPECT_NEAR(mediaplayer::levelForDb(range, -6000), 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(mediaplayer::levelForDb(range, -9999999), 0.0);
    EXPECT_EQ(mediaplayer::dbForLevel(range, 0.0), -9999999);
}

TEST(MixerVolumeMapping, DbAndLevelRoundTripAndRiseTogether)
{
    const MixerVolumeRange range{0, 87, true, -6525, 0};
    // Starts below any level, so that the first one, 0 at the bottom, also counts as a rise.
    double previous = -1.0;
    for (long dB = -6525; dB <= 0; dB += 75) {
        const double level = mediaplayer::levelForDb(range, dB);
        EXPECT_GT(level, previous) << dB;
        previous = level;
        // Decibels come back as whole hundredths, so a round trip may be off by one.
        EXPECT_NEAR(static_cast<double>(mediaplayer::dbForLevel(range, level)), static_cast<double>(dB), 1.0) << dB;
    }
    EXPECT_EQ(mediaplayer::dbForLevel(range, 1.0), 0);
    EXPECT_EQ(mediaplayer::dbForLevel(range, 2.0), 0);
    EXPECT_EQ(mediaplayer::dbForLevel(range, -1.0), -6525);
    // NaN fails every ordered comparison, so clamping has to catch it; it ends at the quiet end,
    // not the loud one.
    EXPECT_EQ(mediaplayer::dbForLevel(range, std::nan("")), -6525);
}

TEST(MixerVolumeMapping, NarrowOrMissingDbRangeFollowsRawSteps)
{
    // Decibel data alone is not enough: a span of 24 dB still goes by raw steps, while the 60 dB
    // span above does not.
    const MixerVolumeRange narrow{0, 31, true, -2400, 0};
    EXPECT_FALSE(mediaplayer::levelFollowsDb(narrow));
    const MixerVolumeRange noDb{-10, 30, false, 0, 0};
    EXPECT_FALSE(mediaplayer::levelFollowsDb(noDb));
    EXPECT_DOUBLE_EQ(mediaplayer::levelForRaw(noDb, -10), 0.0);
    // The minimum is negative, so steps count from it: 10 is 20 of 40 steps up.
    EXPECT_DOUBLE_EQ(mediaplayer::levelForRaw(noDb, 10), 0.5);
    EXPECT_DOUBLE_EQ(mediaplayer::levelForRaw(noDb, 30), 1.0);
    EXPECT_EQ(mediaplayer::rawForLevel(noDb, 0.5), 10);
    EXPECT_EQ(mediaplayer::rawForLevel(noDb, 0.26), 0); // 10.4 steps rounds to 10 above the minimum
    EXPECT_EQ(mediaplayer::rawForLevel(noDb, 1.5), 30);
    EXPECT_EQ(mediaplayer::rawForLevel(noDb, -0.5), -10);
    // With minimum equal to maximum there is no span to divide by; the level is 0 and each level
    // maps to the one raw value.
    const MixerVolumeRange empty{5, 5, false, 0, 0};
    EXPECT_DOUBLE_EQ(mediaplayer::levelForRaw(empty, 5), 0.0);
    EXPECT_EQ(mediaplayer::rawForLevel(empty, 0.7), 5);
}

struct DeviceCase {
    std::string label;
    std::string outputDevice;
    std::string expected; // "" when the name does not tell
};

class MixerDeviceForOutputName : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(MixerDeviceForOutputName, FindsTheCardTheNameTells)
{
    const auto device = mediaplayer::mixerDeviceForOutputName(GetParam().outputDevice);
    // No device at all is compared as an empty string.
    EXPECT_EQ(device.value_or(""), GetParam().expected);
}

// Only the card survives: device numbers are dropped and the plugin becomes hw. CARD= is found
// behind other arguments too, and a card holding dots or slashes is refused, while an underscore
// is accepted.
INSTANTIATE_TEST_SUITE_P(
    Names, MixerDeviceForOutputName,
    ::testing::Values(DeviceCase{"CardIndex", "2", "hw:2"}, DeviceCase{"HwIndexDevice", "hw:1,0", "hw:1"},
                      DeviceCase{"HwCardKeyword", "hw:CARD=DAC,DEV=0", "hw:DAC"},
                      DeviceCase{"PlugHwKeyword", "plughw:CARD=PCH,DEV=3", "hw:PCH"},
                      DeviceCase{"HwCardId", "hw:Audio_2", "hw:Audio_2"},
                      DeviceCase{"SysDefault", "sysdefault:CARD=Intel", "hw:Intel"},
                      DeviceCase{"KeywordNotFirst", "iec958:AES0=0x6,CARD=1", "hw:1"},
                      DeviceCase{"NullSink", "virelo_null", ""}, DeviceCase{"DefaultPcm", "default", ""},
                      DeviceCase{"FilePlugin", "file:'/tmp/out.raw',raw", ""}, DeviceCase{"Empty", "", ""},
                      DeviceCase{"NoPluginName", ":1", ""}, DeviceCase{"HwWithoutCard", "hw:", ""},
                      DeviceCase{"CardWithPathCharacters", "hw:CARD=../x", ""}),
    testsupport::byLabel);

} // namespace
