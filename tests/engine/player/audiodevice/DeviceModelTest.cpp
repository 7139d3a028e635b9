/*
 * Pins how a hardware identifier such as iPad5,1 maps to a device generation, and where that
 * identifier is kept. The table drives the mapping alone, with 0 for identifiers it does not know.
 * The second test stores an identifier in the user defaults and reads both the identifier and its
 * generation back.
 */
#include "engine/player/audiodevice/DeviceModel.h"

#include "platform/device/HardwareModel.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

namespace
{

// name ends up in the test's name, where googletest does not allow a comma, hence iPhone7_2 beside
// the identifier iPhone7,2.
struct ModelCase {
    const char* name;
    const char* identifier;
    int generation;
};

class DeviceGenerationTest : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(DeviceGenerationTest, FromIdentifier)
{
    EXPECT_EQ(deviceGenerationOf(GetParam().identifier), GetParam().generation);
}

// The minor number can decide the result: iPad3,3 gives 3, iPad3,4 and iPad3,6 give 4, and iPad3,7
// is unknown and gives 0. A bare iPhone7 without a minor number still gives 6.
INSTANTIATE_TEST_SUITE_P(
    Models, DeviceGenerationTest,
    ::testing::Values(ModelCase{"iPhone7_2", "iPhone7,2", 6}, ModelCase{"iPhone6_1", "iPhone6,1", 5},
                      ModelCase{"iPhone8_4", "iPhone8,4", 6}, ModelCase{"iPhone5_3", "iPhone5,3", 4},
                      ModelCase{"iPhone4_1", "iPhone4,1", 2}, ModelCase{"iPhone3_1", "iPhone3,1", 1},
                      ModelCase{"iPhone1_2", "iPhone1,2", 1}, ModelCase{"iPad1_1", "iPad1,1", 1},
                      ModelCase{"iPad2_5", "iPad2,5", 2}, ModelCase{"iPad3_3", "iPad3,3", 3},
                      ModelCase{"iPad3_4", "iPad3,4", 4}, ModelCase{"iPad3_6", "iPad3,6", 4},
                      ModelCase{"iPad3_7Unknown", "iPad3,7", 0}, ModelCase{"iPad4_2", "iPad4,2", 5},
                      ModelCase{"iPad5_2", "iPad5,2", 5}, ModelCase{"iPad5_3", "iPad5,3", 6},
                      ModelCase{"iPad5_4", "iPad5,4", 6}, ModelCase{"iPad5_5Unknown", "iPad5,5", 0},
                      ModelCase{"iPod5_1", "iPod5,1", 2}, ModelCase{"iPod7_1", "iPod7,1", 5},
                      // Newer models whose major number starts with an old one are unknown, not generation 1.
                      ModelCase{"iPhone10_3Unknown", "iPhone10,3", 0}, ModelCase{"iPad11_6Unknown", "iPad11,6", 0},
                      ModelCase{"iPhone14_2Unknown", "iPhone14,2", 0}, ModelCase{"Empty", "", 0},
                      ModelCase{"LinuxBox", "x86_64", 0}, ModelCase{"BarePrefix", "iPhone7", 6}),
    testsupport::byName);

TEST(DeviceModelTest, IdentifierIsTheSettingAndUnsetMeansGenerationZero)
{
    testsupport::XdgSandbox sandbox;
    EXPECT_EQ(deviceModelIdentifier(), "");
    EXPECT_EQ(deviceGeneration(), 0);
    platformdevice::setHardwareModel("iPad5,1");
    EXPECT_EQ(deviceModelIdentifier(), "iPad5,1");
    EXPECT_EQ(deviceGeneration(), 5);
    // Kept in the user defaults: a new process reads it back.
    platform::UserDefaults::resetStandardForTesting();
    EXPECT_EQ(deviceGeneration(), 5);
    // The number must not be converted to the text "7".
    platform::UserDefaults::standard().setObject(7, platformdevice::kHardwareModelKey);
    EXPECT_EQ(deviceModelIdentifier(), "") << "a value that is no text counts as unset";
    // An empty model removes the key instead of storing empty text, so the setting is truly unset
    // again.
    platformdevice::setHardwareModel("");
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey(platformdevice::kHardwareModelKey));
}

} // namespace
