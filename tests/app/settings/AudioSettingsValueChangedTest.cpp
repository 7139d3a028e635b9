// Applying chosen values through the audio settings screen with the real host: each parameter reaches the host,
// the device manager or the settings controller; sample rates of DSD over PCM (and "Auto") first ask once per run
// through the warning; texts that match nothing change nothing.
#include "tests/app/settings/SettingsTestSupport.h"

#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIButton.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

using namespace settingstest;

namespace
{

/// Counts the device openings the manager announces.
class OpenCounter : public VRLAudioDeviceManagerListener
{
public:
    void deviceAboutToStart(juce::AudioIODevice*) override { ++opens; }
    void deviceStopped() override {}
    int opens = 0;
};

class AudioSettingsValueChanged : public SettingsSuite
{
protected:
    void start(DeviceKind kind = DeviceKind::DsdDac)
    {
        startHost(kind);
        showScreen();
        manager = VRLAudioDeviceManager::getInstance();
    }
    double deviceRate() const
    {
        juce::iOSAudioDSDIODevice* device = manager->getCurrentDevice();
        return device != nullptr ? device->getCurrentSampleRate() : 0.0;
    }
    /// The warning presented over the screen, once it has appeared.
    std::shared_ptr<UIAlertController> presentedAlert()
    {
        auto alert = screen->dsdAlert();
        if (alert == nullptr)
            return nullptr;
        EXPECT_TRUE(pumpUntil([&] {
            window->layoutIfNeeded();
            return alert->appearance() == UIViewController::Appearance::Appeared;
        }));
        return alert;
    }
    /// Taps an action of the alert and waits until it has gone and its handler ran.
    void answer(std::shared_ptr<UIAlertController>& alert, size_t action)
    {
        alert->performAction(action);
        ASSERT_TRUE(pumpUntil([&] {
            window->layoutIfNeeded();
            return alert->appearance() == UIViewController::Appearance::Disappeared &&
                   navigation->presentedViewController() == nullptr;
        }));
        pump(0.02);
        alert.reset();
        EXPECT_EQ(screen->dsdAlert(), nullptr) << "the alert is gone";
    }
    std::string storedDefaults() const
    {
        std::ifstream in(sandbox->configHome() / "virelo" / "defaults.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    VRLAudioDeviceManager* manager = nullptr;
};

TEST_F(AudioSettingsValueChanged, ADopRateAsksFirstAndAcceptingAppliesItAtOnce)
{
    start();
    ASSERT_FALSE(screen->isAlreadyDsdAlertDisplayed());
    screen->valueChanged(1, "2.8 MHz");
    auto alert = presentedAlert();
    ASSERT_NE(alert, nullptr) << "the warning comes first";
    EXPECT_EQ(alert->title(), "DSD over PCM");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Use DSD over PCM");
    EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
    EXPECT_EQ(deviceRate(), 44100.0) << "nothing is applied while the warning shows";
    // "Use DSD over PCM" is too wide for half the alert: the buttons are stacked, each title shown whole.
    for (size_t i = 0; i < 2; ++i) {
        UIButton& button = *alert->buttonForAction(i);
        button.layoutIfNeeded();
        EXPECT_EQ(button.frame().size.width, UIAlertController::width);
        EXPECT_EQ(button.titleLabel()->fittedLines(),
                  std::vector<juce::String>{juce::String::fromUTF8(alert->actions()[i]->title().c_str())});
    }
    EXPECT_LT(alert->buttonForAction(0)->frame().origin.y, alert->buttonForAction(1)->frame().origin.y);

    answer(alert, 0);
    EXPECT_TRUE(screen->isAlreadyDsdAlertDisplayed());
    EXPECT_NE(storedDefaults().find("\"DSD Alert already displayed\": true"), std::string::npos) << storedDefaults();
    EXPECT_EQ(deviceRate(), 2822400.0);
    EXPECT_FALSE(host->isSynchronizeSampleRate());
    EXPECT_TRUE(host->isDsdOutput());
    EXPECT_EQ(screen->retrieveValueName(1), "2.8 MHz");
    EXPECT_EQ(screen->retrieveValueName(3), "DSD Output");

    // Accepted once, later choices apply without asking.
    screen->valueChanged(1, "Auto");
    EXPECT_EQ(screen->dsdAlert(), nullptr);
    EXPECT_TRUE(host->isSynchronizeSampleRate());
    EXPECT_EQ(screen->retrieveValueName(1), "Auto");
}

TEST_F(AudioSettingsValueChanged, CancellingTheWarningAppliesNothing)
{
    start();
    screen->valueChanged(1, "Auto");
    auto alert = presentedAlert();
    ASSERT_NE(alert, nullptr) << "Auto asks too";
    answer(alert, 1);
    EXPECT_FALSE(screen->isAlreadyDsdAlertDisplayed());
    EXPECT_FALSE(host->isSynchronizeSampleRate());
    EXPECT_EQ(deviceRate(), 44100.0);
    EXPECT_EQ(screen->retrieveValueName(1), "44.1 kHz");

    // A PCM rate never asks.
    screen->valueChanged(1, "88.2 kHz");
    EXPECT_EQ(screen->dsdAlert(), nullptr);
    EXPECT_EQ(deviceRate(), 88200.0);
}

TEST_F(AudioSettingsValueChanged, TheWarningFlagIsStoredAtOnce)
{
    start(DeviceKind::NullSink);
    screen->setDsdAlertUserDefault(true);
    EXPECT_TRUE(screen->isAlreadyDsdAlertDisplayed());
    EXPECT_NE(storedDefaults().find("\"DSD Alert already displayed\": true"), std::string::npos) << storedDefaults();
    screen->setDsdAlertUserDefault(false);
    EXPECT_FALSE(screen->isAlreadyDsdAlertDisplayed());
    EXPECT_NE(storedDefaults().find("\"DSD Alert already displayed\": false"), std::string::npos);
}

TEST_F(AudioSettingsValueChanged, TextsThatMatchNothingChangeNothing)
{
    start();
    screen->setDsdAlertUserDefault(true);
    host->setSynchronizeSampleRate(false);
    screen->valueChanged(1, "12.3 kHz");
    EXPECT_EQ(deviceRate(), 44100.0);
    EXPECT_FALSE(host->isSynchronizeSampleRate());
    EXPECT_EQ(screen->dsdAlert(), nullptr);
    screen->valueChanged(2, "300 Samples");
    EXPECT_EQ(manager->getCurrentDevice()->getCurrentBufferSizeSamples(), 256);
    screen->valueChanged(0, "Rear/Centre");
    EXPECT_EQ(manager->getOutputPair(), 0);
    screen->valueChanged(8, "Auto");
    EXPECT_FALSE(host->isSynchronizeSampleRate());
}

TEST_F(AudioSettingsValueChanged, BufferSizeAndChannelPairReachTheDevice)
{
    start();
    OpenCounter counter;
    manager->addListener(&counter);
    screen->valueChanged(2, "1024 Samples");
    EXPECT_EQ(manager->getCurrentDevice()->getCurrentBufferSizeSamples(), 1024);
    EXPECT_EQ(screen->retrieveValueName(2), "1024 Samples");
    EXPECT_GE(counter.opens, 1) << "the device reopened with the new size";
    screen->valueChanged(0, "Left/Right");
    EXPECT_EQ(manager->getOutputPair(), 0);
    manager->removeListener(&counter);
}

class AudioSettingsBufferSizeAcrossDsd : public AudioSettingsValueChanged, public ::testing::WithParamInterface<int>
{
};

// DSD over PCM runs with its one fixed size, which the row shows (and offers nothing else) while it lasts; "Auto"
// with a PCM song current brings the device back to a PCM rate with the size the user chose, shown again.
TEST_P(AudioSettingsBufferSizeAcrossDsd, AutoAfterADsdRateShowsTheUsersSizeAgain)
{
    const std::string chosen = std::to_string(GetParam()) + " Samples";
    start();
    ASSERT_TRUE(host->playSong(hosttest::songEntry("Settings/1.wav"), false));
    screen->setDsdAlertUserDefault(true);
    screen->valueChanged(2, chosen);
    ASSERT_EQ(screen->retrieveValueName(2), chosen);

    screen->valueChanged(1, "2.8 MHz");
    ASSERT_EQ(deviceRate(), 2822400.0);
    EXPECT_EQ(screen->retrieveValueName(2), "65536 Samples");
    EXPECT_EQ(screen->collectValueStrings(2), std::vector<std::string>{"65536 Samples"});
    EXPECT_FALSE(screen->isParamEnabled(2));

    screen->valueChanged(1, "Auto");
    ASSERT_EQ(deviceRate(), 44100.0) << "the device follows the PCM song";
    EXPECT_EQ(screen->retrieveValueName(2), chosen);
    EXPECT_TRUE(screen->isParamEnabled(2));
    manager->saveToSettings();
    EXPECT_EQ(VRLSettingController::getInstance()->getBufferSize(), static_cast<unsigned>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, AudioSettingsBufferSizeAcrossDsd, ::testing::Values(256, 1024),
                         [](const ::testing::TestParamInfo<int>& info) { return "Size" + std::to_string(info.param); });

struct ChosenValueCase {
    std::string name;
    NSInteger param;
    std::string value;
    std::string key; ///< the settings record's key that holds the choice
    double stored;   ///< its stored number
};

void PrintTo(const ChosenValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class AudioSettingsChosenValueWritten : public AudioSettingsValueChanged,
                                        public ::testing::WithParamInterface<ChosenValueCase>
{
};

// A value chosen on the screen reaches the user defaults file a moment later, without a clean save (a killed
// program keeps it); nothing is written while the screen applies it.
TEST_P(AudioSettingsChosenValueWritten, AChosenValueReachesTheFileSoon)
{
    const ChosenValueCase& c = GetParam();
    start();
    screen->setDsdAlertUserDefault(true);
    pump(); // the launch's own writes come first
    const auto storedNumber = [&]() -> std::optional<double> {
        const auto parsed = platform::PropertyValue::fromJson(storedDefaults());
        const platform::PropertyValue* record = parsed ? parsed->find("Virelo Settings") : nullptr;
        const platform::PropertyValue* value = record != nullptr ? record->find(c.key) : nullptr;
        return value != nullptr ? value->toDouble() : std::nullopt;
    };
    ASSERT_NE(storedNumber(), std::optional<double>(c.stored)) << "the case must change something";
    screen->valueChanged(c.param, c.value);
    EXPECT_NE(storedNumber(), std::optional<double>(c.stored)) << "nothing is written while the screen applies it";
    EXPECT_TRUE(pumpUntil([&] { return storedNumber() == std::optional<double>(c.stored); }, 10.0)) << storedDefaults();
}

INSTANTIATE_TEST_SUITE_P(
    Values, AudioSettingsChosenValueWritten,
    ::testing::Values(ChosenValueCase{"BufferSize", 2, "2048 Samples", "BufferSize", 2048},
                      ChosenValueCase{"Auto", 1, "Auto", "Synchronize SampleRate", 1},
                      ChosenValueCase{"ConversionQuality", 3, "High Quality", "Real-Time Conversion", 1},
                      ChosenValueCase{"VolumeControl", 4, "Internal", "Master Volume Enabled", 1},
                      ChosenValueCase{"ResumeOff", 5, "Resume Playback Off", "Resume Playback", 0}),
    testsupport::byName);

TEST_F(AudioSettingsValueChanged, QualityChangeRestartsTheDeviceAndTheSameQualityDoesNot)
{
    start();
    OpenCounter counter;
    manager->addListener(&counter);
    ASSERT_FALSE(host->isHighQualityConversion());
    screen->valueChanged(3, "Light Load");
    EXPECT_EQ(counter.opens, 0) << "the quality in force restarts nothing";
    screen->valueChanged(3, "High Quality");
    EXPECT_TRUE(host->isHighQualityConversion());
    EXPECT_EQ(counter.opens, 1) << "reopened once";
    EXPECT_EQ(deviceRate(), 44100.0) << "at the rate it ran at";
    EXPECT_EQ(screen->retrieveValueName(3), "High Quality");
    screen->valueChanged(3, "anything else");
    EXPECT_FALSE(host->isHighQualityConversion()) << "any other text is Light Load";
    manager->removeListener(&counter);
}

TEST_F(AudioSettingsValueChanged, VolumeControlSwitchesTheInternalVolume)
{
    start(DeviceKind::NullSink);
    screen->valueChanged(4, "Internal");
    EXPECT_TRUE(host->isMasterVolumeEnabled());
    EXPECT_EQ(screen->retrieveValueName(4), "Internal");
    screen->valueChanged(4, "System");
    EXPECT_FALSE(host->isMasterVolumeEnabled());
    EXPECT_EQ(screen->retrieveValueName(4), "System");
}

TEST_F(AudioSettingsValueChanged, ResumeOffStoresOneRecordOrdersAndTheDefaultSongResumeOnOnlyTheFlag)
{
    start(DeviceKind::NullSink);
    VRLSettingController* settings = VRLSettingController::getInstance();
    const auto list = hosttest::songEntries({"Settings/1.wav", "Settings/1.wav"});
    settings->setSongOrder(list);
    settings->setShuffledSongOrder(list);
    settings->setCurrentSongInfo(list[0]);
    settings->setCurrentTimeBarPosition(0.5f);
    ASSERT_TRUE(settings->getResumePlayback());

    screen->valueChanged(5, "Resume Playback Off");
    EXPECT_FALSE(settings->getResumePlayback());
    EXPECT_EQ(settings->getCurrentTimeBarPosition(), 0.0f);
    const VRLSongIdentifier none = settings->getCurrentSongInfo();
    EXPECT_EQ(none.songID, 0u);
    EXPECT_FALSE(none.isiPodLibrary);
    EXPECT_TRUE(none.playlistInfo.isEmpty);
    for (const auto& order : {settings->getSongOrder(), settings->getShuffledSongOrder()}) {
        ASSERT_EQ(order.size(), 1u) << "one default record";
        EXPECT_EQ(order[0].songID, 0u);
        EXPECT_TRUE(order[0].playlistInfo.isEmpty);
        EXPECT_EQ(order[0].playlistInfo.songListType, 0);
    }
    EXPECT_EQ(screen->retrieveValueName(5), "Resume Playback Off");

    settings->setSongOrder(list);
    settings->setCurrentTimeBarPosition(0.25f);
    screen->valueChanged(5, "Resume Playback On");
    EXPECT_TRUE(settings->getResumePlayback());
    EXPECT_EQ(settings->getSongOrder().size(), 2u) << "switching on stores nothing else";
    EXPECT_EQ(settings->getCurrentTimeBarPosition(), 0.25f);
}

TEST_F(AudioSettingsValueChanged, TheOpenValueListFollowsTheAppliedValue)
{
    start();
    screen->setDsdAlertUserDefault(true);
    auto list = openList(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), "Sample Rate");
    EXPECT_EQ(list->paramIndex(), 1);
    EXPECT_EQ(list->currentValue(), "44.1 kHz");
    EXPECT_FALSE(navigation->isNavigationBarHidden()) << "the list shows the bar with its title";
    EXPECT_EQ(navigation->navigationBar()->topItem()->title(), "Sample Rate");

    // A tap on a row goes through the handler to the screen, which refreshes the list.
    UITableView* table = list->tableView();
    const NSIndexPath row = NSIndexPath::indexPathForRow(1, 0);
    ASSERT_EQ(table->cellForRowAtIndexPath(row)->textLabel()->text(), "88.2 kHz");
    tap(rowCentre(*table, row));
    EXPECT_EQ(deviceRate(), 88200.0);
    EXPECT_EQ(list->currentValue(), "88.2 kHz");
    EXPECT_EQ(table->cellForRowAtIndexPath(row)->accessoryType(), UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))->accessoryType(),
              UITableViewCellAccessoryNone);
    EXPECT_EQ(navigation->topViewController(), list.get()) << "the list stays open";
}

} // namespace
