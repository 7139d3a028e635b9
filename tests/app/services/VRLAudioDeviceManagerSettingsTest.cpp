// The device manager with the settings controller as its store: a launch restores what the previous run saved,
// the device opening before the host restores its own state.
#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"

#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/session/AudioSession.h"

#include "tests/engine/player/audiodevice/DeviceTestSupport.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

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
        VRLSettingController::getInstance()->setPlayerMode(playerMode);
        VRLSettingController::getInstance()->setMasterVolume(volume);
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
};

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
