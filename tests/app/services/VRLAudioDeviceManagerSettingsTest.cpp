// The device manager with the settings controller as its store: a launch restores what the previous run saved,
// the device opening before the host restores its own state.
#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"

#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/session/AudioSession.h"

#include "tests/engine/player/audiodevice/DeviceTestSupport.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace
{

constexpr const char* kPort = "Test DAC";

class VRLAudioDeviceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRLSettingDataManager::resetSharedManagerForTesting();
        settings = VRLSettingController::createInstance();
    }
    void TearDown() override
    {
        VRLAudioDeviceManager::deleteInstance();
        VRLSettingController::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
    }

    /// The route is an in-process PCM named kPort.
    void useTestRoute()
    {
        state = route.testPcm(kPort);
        session::AudioSession::sharedInstance().currentRoute(); // resolved now, before any failure is asked
    }
    double deviceRate(VRLAudioDeviceManager* m) const
    {
        return m->getCurrentDevice() != nullptr ? m->getCurrentDevice()->getCurrentSampleRate() : 0.0;
    }

    testsupport::XdgSandbox sandbox;
    devicetest::SessionRoute route;
    std::shared_ptr<testsupport::TestPcmState> state;
    VRLSettingController* settings = nullptr;
};

// The host's state as the settings controller drives it: a fake that keeps a few values of its own.
class FakeHostState : public VRLSettingHostState
{
public:
    void saveState() override
    {
        ++saves;
        store();
    }
    void store() const
    {
        VRLSettingController::getInstance()->setPlayerMode(playerMode);
        VRLSettingController::getInstance()->setMasterVolume(volume);
        VRLSettingController::getInstance()->setCurrentTimeBarPosition(position);
    }
    bool restoreState() override
    {
        ++restores;
        deviceOpenAtRestore = VRLAudioDeviceManager::getInstance()->getCurrentDevice() != nullptr;
        playerMode = VRLSettingController::getInstance()->getPlayerMode();
        volume = VRLSettingController::getInstance()->getMasterVolume();
        return false;
    }
    int saves = 0;
    int restores = 0;
    bool deviceOpenAtRestore = false;
    unsigned playerMode = 0;
    float volume = 0.0f;
    float position = 0.0f; ///< where playback stands
};

/// The settings record as the user defaults file holds it now (empty when there is none).
platform::PropertyValue::Dictionary storedRecord(const testsupport::XdgSandbox& sandbox)
{
    std::ifstream in(sandbox.configHome() / "virelo" / "defaults.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto parsed = platform::PropertyValue::fromJson(text.str());
    const platform::PropertyValue* record = parsed ? parsed->find("Virelo Settings") : nullptr;
    return record != nullptr && record->dictionaryIf() != nullptr ? *record->dictionaryIf()
                                                                  : platform::PropertyValue::Dictionary();
}

/// A stored number as a double (nothing stored: NaN).
double storedNumber(const platform::PropertyValue::Dictionary& record, const std::string& key)
{
    auto found = record.find(key);
    return found != record.end() ? found->second.toDouble().value_or(NAN) : NAN;
}

TEST_F(VRLAudioDeviceManagerTest, ALaunchRestoresWhatThePreviousRunSaved)
{
    useTestRoute();
    FakeHostState first;
    VRLSettingController::setHostState(&first);
    settings->load();
    EXPECT_EQ(first.restores, 1);
    EXPECT_TRUE(first.deviceOpenAtRestore) << "the device opens before the host restores";
    VRLAudioDeviceManager* m = VRLAudioDeviceManager::getInstance();
    EXPECT_EQ(deviceRate(m), 44100.0);
    m->setSampleRate(192000.0, false);
    m->setBufferSize(2048);
    first.playerMode = 2;
    first.volume = -6.0f;
    settings->save();
    EXPECT_EQ(first.saves, 1);

    // A new process: everything comes back from the user defaults file.
    VRLSettingController::setHostState(nullptr);
    VRLAudioDeviceManager::deleteInstance();
    VRLSettingController::deleteInstance();
    VRLSettingDataManager::resetSharedManagerForTesting();
    platform::UserDefaults::resetStandardForTesting();
    settings = VRLSettingController::createInstance();
    FakeHostState second;
    VRLSettingController::setHostState(&second);
    settings->load();
    m = VRLAudioDeviceManager::getInstance();
    EXPECT_EQ(deviceRate(m), 192000.0);
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 2048);
    EXPECT_EQ(second.playerMode, 2u);
    EXPECT_EQ(second.volume, -6.0f);
    EXPECT_EQ(settings->getSampleRates(), (std::map<std::string, unsigned>{{kPort, 192000u}}));
    VRLSettingController::setHostState(nullptr);
}

// A choice the user made reaches the user defaults file a moment later, without a clean save: the same values a
// clean save writes, where playback stands (the position) included; the next launch reads them back. A port's rate
// set on the manager is no choice it tells of (whoever sets it knows whether the user chose it).
TEST_F(VRLAudioDeviceManagerTest, AChangedSettingIsWrittenSoonWithoutACleanSave)
{
    useTestRoute();
    FakeHostState first;
    VRLSettingController::setHostState(&first);
    settings->load();
    first.position = 0.25f;
    settings->save();
    ASSERT_EQ(storedNumber(storedRecord(sandbox), "Current TimeBar Position"), 0.25);

    VRLAudioDeviceManager* m = VRLAudioDeviceManager::getInstance();
    m->setBufferSize(2048); // through the device manager, as the settings screen sets it
    first.playerMode = 3;   // through the host, which tells the controller
    first.volume = -12.5f;
    first.position = 0.75f;
    settings->settingsDidChange();
    EXPECT_EQ(storedNumber(storedRecord(sandbox), "BufferSize"), 0.0) << "nothing is written at the change";
    EXPECT_EQ(first.saves, 1) << "the host's state is not taken at the change";

    ASSERT_TRUE(dispatch::runMainQueueUntil(
        [&] {
            const auto record = storedRecord(sandbox);
            return storedNumber(record, "BufferSize") == 2048.0 && storedNumber(record, "Player Mode") == 3.0;
        },
        10.0))
        << "the change never reached the file";
    EXPECT_EQ(first.saves, 2) << "one save for the burst";
    const auto deferred = storedRecord(sandbox);
    EXPECT_EQ(storedNumber(deferred, "Master Volume"), -12.5);
    EXPECT_EQ(storedNumber(deferred, "Current TimeBar Position"), 0.75) << "where playback stands, as it is now";
    // The file was replaced whole: nothing but it and the lock file its writes take turns on is left in its folder.
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.configHome() / "virelo"))
        EXPECT_TRUE(entry.path().filename() == "defaults.json" || entry.path().filename() == "defaults.json.lock")
            << entry.path();

    // A clean save writes the same.
    settings->save();
    EXPECT_EQ(platform::PropertyValue(storedRecord(sandbox)).toJson(), platform::PropertyValue(deferred).toJson());

    // The manager keeps a rate set for the port, for the next save, without asking for one.
    m->setSampleRate(96000.0, false);
    EXPECT_FALSE(settings->deferredSaveForTesting().isPending());
    EXPECT_EQ(settings->getSampleRates(), (std::map<std::string, unsigned>{{kPort, 96000u}}));

    // A new process reads the choices back.
    VRLSettingController::setHostState(nullptr);
    VRLAudioDeviceManager::deleteInstance();
    VRLSettingController::deleteInstance();
    VRLSettingDataManager::resetSharedManagerForTesting();
    platform::UserDefaults::resetStandardForTesting();
    settings = VRLSettingController::createInstance();
    FakeHostState second;
    VRLSettingController::setHostState(&second);
    settings->load();
    EXPECT_EQ(VRLAudioDeviceManager::getInstance()->getCurrentDevice()->getCurrentBufferSizeSamples(), 2048);
    EXPECT_EQ(second.playerMode, 3u);
    EXPECT_EQ(second.volume, -12.5f);
    VRLSettingController::setHostState(nullptr);
}

// The clean save (background, termination) writes a change still waiting for its deferred save at once, and the
// deferred save then has nothing left to do.
TEST_F(VRLAudioDeviceManagerTest, ACleanSaveTakesAWaitingChangeAlong)
{
    useTestRoute();
    FakeHostState host;
    VRLSettingController::setHostState(&host);
    settings->load();
    host.playerMode = 2;
    settings->settingsDidChange();
    EXPECT_TRUE(settings->deferredSaveForTesting().isPending());
    settings->save();
    EXPECT_FALSE(settings->deferredSaveForTesting().isPending());
    EXPECT_EQ(storedNumber(storedRecord(sandbox), "Player Mode"), 2.0);
    VRLSettingController::setHostState(nullptr);
}

// A DSD rate runs the device with its own fixed size for as long as it lasts; the size the user chose stays the one
// stored, and back at a PCM rate, in this run and the next, the device runs with it.
TEST_F(VRLAudioDeviceManagerTest, ADsdRateLeavesTheStoredBufferSizeAlone)
{
    useTestRoute();
    settings->load();
    VRLAudioDeviceManager* m = VRLAudioDeviceManager::getInstance();
    m->setBufferSize(256); // the user's choice
    ASSERT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 256);
    m->setSampleRate(2822400.0, false);
    ASSERT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 65536);
    settings->save();
    EXPECT_EQ(settings->getBufferSize(), 256u) << "saved while DSD runs";
    m->setSampleRate(44100.0, false);
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 256);
    settings->save();
    EXPECT_EQ(settings->getBufferSize(), 256u);

    VRLAudioDeviceManager::deleteInstance();
    VRLSettingController::deleteInstance();
    VRLSettingDataManager::resetSharedManagerForTesting();
    platform::UserDefaults::resetStandardForTesting();
    settings = VRLSettingController::createInstance();
    settings->load();
    m = VRLAudioDeviceManager::getInstance();
    EXPECT_EQ(deviceRate(m), 44100.0);
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 256);
}

} // namespace
