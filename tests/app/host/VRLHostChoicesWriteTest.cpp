// The user's choices made through the host (the player screen, the settings screen, the watch, the desktop, the
// command line) reach the user defaults file a moment later, without a clean save: nothing is written at the change
// itself (nor in the watch's reply), and the file holds the choice soon after.
#include "tests/app/host/HostTestSupport.h"

#include "app/host/VRLAppleWatchController.h"
#include "platform/foundation/PropertyValue.h"

#include "tests/support/ParamName.h"

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

using namespace hosttest;

namespace
{

using platform::PropertyValue;

/// The settings record in the user defaults file now (empty when there is none).
PropertyValue::Dictionary storedRecord(const std::filesystem::path& configHome)
{
    std::ifstream in(configHome / "virelo" / "defaults.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto parsed = PropertyValue::fromJson(text.str());
    const PropertyValue* record = parsed ? parsed->find("Virelo Settings") : nullptr;
    return record != nullptr && record->dictionaryIf() != nullptr ? *record->dictionaryIf()
                                                                  : PropertyValue::Dictionary();
}

bool storedIs(const PropertyValue::Dictionary& record, const std::string& key, double value)
{
    auto found = record.find(key);
    return found != record.end() && found->second.toDouble() == value;
}

struct ChoiceCase {
    std::string name;
    std::function<void(VRLHost&)> change;
    std::function<bool(const PropertyValue::Dictionary&)> stored; ///< the choice is in the stored record
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

/// A request of the watch, answered before the function returns.
void watchRequest(PropertyValue::Dictionary request)
{
    VRLAppleWatchController controller;
    bool answered = false;
    controller.handleWatchKitExtensionRequest(
        request, [&answered](const std::optional<PropertyValue::Dictionary>&) { answered = true; });
    EXPECT_TRUE(answered);
}

class VRLHostChoicesWrite : public HostSuite<VRLHostChoicesWrite>, public ::testing::WithParamInterface<ChoiceCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / "Choices/1.wav", 16, 44100.0, 2.0, 440.0);
    }
};

} // namespace

TEST_P(VRLHostChoicesWrite, AChoiceReachesTheFileSoonWithoutACleanSave)
{
    const ChoiceCase& c = GetParam();
    VRLHost& host = rig.up();
    ASSERT_TRUE(host.playSong(songEntry("Choices/1.wav"), false));
    pump(); // the launch's own changes (restoring, the first song's rate) are written first
    ASSERT_FALSE(c.stored(storedRecord(sandbox->configHome()))) << "the case must change something";

    c.change(host);
    EXPECT_FALSE(c.stored(storedRecord(sandbox->configHome()))) << "nothing is written at the change itself";
    EXPECT_TRUE(pumpUntil([&] { return c.stored(storedRecord(sandbox->configHome())); }, 10.0))
        << "the choice never reached the file";
}

INSTANTIATE_TEST_SUITE_P(
    Choices, VRLHostChoicesWrite,
    ::testing::Values(
        ChoiceCase{"Repeat", [](VRLHost& h) { h.setRepeat(true); },
                   [](const auto& r) { return storedIs(r, "Repeat", 1); }},
        ChoiceCase{"Shuffle", [](VRLHost& h) { h.setPlayerMode(VRLPlayerMode::Shuffle); },
                   [](const auto& r) { return storedIs(r, "Player Mode", 2); }},
        ChoiceCase{"VolumeControl", [](VRLHost& h) { h.setMasterVolumeEnabled(true); },
                   [](const auto& r) { return storedIs(r, "Master Volume Enabled", 1); }},
        ChoiceCase{"Volume",
                   [](VRLHost& h) {
                       h.setMasterVolumeEnabled(true);
                       pump();
                       for (float dB = -1.0f; dB >= -20.0f; dB -= 1.0f) // a dragged slider
                           h.setMasterVolume(dB);
                   },
                   [](const auto& r) { return storedIs(r, "Master Volume", -20.0); }},
        ChoiceCase{
            "VolumeFromTheWatch",
            [](VRLHost& h) {
                h.setMasterVolumeEnabled(true);
                pump();
                watchRequest({{"command", PropertyValue("setMasterVolume")}, {"masterVolume", PropertyValue(0.25)}});
            },
            [](const auto& r) {
                return storedIs(r, "Master Volume", VRLAppleWatchController::convertWALevelToHostLevel(0.25f));
            }},
        ChoiceCase{"SampleRateFollowsTheSong", [](VRLHost& h) { h.setSynchronizeSampleRate(true); },
                   [](const auto& r) { return storedIs(r, "Synchronize SampleRate", 1); }},
        ChoiceCase{"ConversionQuality", [](VRLHost& h) { h.setHighQualityConversion(true); },
                   [](const auto& r) { return storedIs(r, "Real-Time Conversion", 1); }},
        ChoiceCase{"FixedSampleRate", [](VRLHost& h) { h.applyOutputSampleRate(96000.0); },
                   [](const auto& r) {
                       auto found = r.find("SampleRate");
                       if (found == r.end() || found->second.dictionaryIf() == nullptr)
                           return false;
                       for (const auto& [port, rate] : *found->second.dictionaryIf())
                           if (rate.toDouble() == 96000.0)
                               return true;
                       return false;
                   }}),
    testsupport::byName);
