// The launch sequence with the real host on a paced capture route, the life cycle (background, foreground,
// termination) and the file hand-over.
#include "tests/app/main/LaunchedApp.h"

#include "tests/app/host/MusicEnds.h"
#include "tests/support/ParamName.h"

#include "app/host/VRLHost.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "app/services/VRLCloudReporter.h"
#include "app/services/VRLEQManager.h"
#include "app/services/VRLOutboxWriter.h"
#include "app/services/VRLSettingController.h"
#include "app/shell/VRLRemoteControlReceiveViewController.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "engine/player/players/CAudioFilePlayerBase.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/mediaplayer/RemoteCommandCenter.h"
#include "platform/services/Reachability.h"
#include "platform/services/ServiceOutbox.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

std::string readFileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<platform::PropertyValue> savedDefaults(testsupport::XdgSandbox& sandbox)
{
    return platform::PropertyValue::fromJson(readFileText(sandbox.configHome() / "virelo" / "defaults.json"));
}

/// The settings file holds Repeat set to 1 (the value the tests change before the program saves).
void expectRepeatSaved(testsupport::XdgSandbox& sandbox)
{
    const auto saved = savedDefaults(sandbox);
    ASSERT_TRUE(saved.has_value());
    const platform::PropertyValue* settings = saved->find("Virelo Settings");
    ASSERT_NE(settings, nullptr);
    const platform::PropertyValue* repeat = settings->find("Repeat");
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->toJson(), "1");
}

/// Stores the user's answer to the reports question, as the settings screen leaves it for the next launch.
void allowReports(bool allowed)
{
    platform::UserDefaults::resetStandardForTesting();
    platform::UserDefaults::standard().setBool(allowed, VRLCloudReporter::enableAnalyticsKey);
    platform::UserDefaults::standard().synchronize();
}

/// Leaves the marker of a run that did not end cleanly, as a crash or a kill does.
fs::path leaveMarkerOfAKilledRun()
{
    const fs::path marker = VRLAppDelegate::crashMarkerPath();
    EXPECT_FALSE(marker.empty());
    fs::create_directories(marker.parent_path());
    std::ofstream(marker) << "pid 1 started 0\n";
    return marker;
}

/// The internal-error records of the application's outbox (none when there is no outbox).
std::vector<OutboxRecord> storedErrors()
{
    const fs::path outbox = VRLOutboxWriter::defaultOutboxPath();
    if (!fs::exists(outbox))
        return {};
    return ServiceOutbox(outbox).records("Error");
}

class AppDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hosttest::writeToneWav(sandbox.documents() / "Album" / "song48.wav", 24, 48000, 3.0, 1000);
    }

    /// The library scanned and a 48 kHz song loaded into the host (paused).
    VRLHost& loadSong(launchtest::LaunchedApp& app)
    {
        app.library->scan();
        VRLHost* host = VRLHost::getInstance();
        const auto list = hosttest::songEntries({"Album/song48.wav"});
        host->setSongList(list);
        EXPECT_TRUE(host->playSong(list.front(), false));
        return *host;
    }

    testsupport::XdgSandbox sandbox;
};

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrderWithTheEngineUpAndTheDeviceOpen)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    const std::vector<std::string> expected = {
        "crash reporter",  "application version", "backend client",     "push notifications",  "usage session",
        "DSD alert reset", "message manager",     "application object", "settings controller", "host",
        "equaliser model", "settings load",       "root view",          "library setup",       "rating prompt"};
    EXPECT_EQ(app.delegate->launchSteps(), expected);
    ASSERT_NE(VRLSettingController::getInstance(), nullptr);
    ASSERT_NE(VRLHost::getInstance(), nullptr);
    ASSERT_NE(VRLEQManager::sharedInstance(), nullptr);
    // The load step restored the device at 44100 Hz, the rate used when none is stored for the port.
    juce::iOSAudioDSDIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_DOUBLE_EQ(device->getCurrentSampleRate(), 44100.0);
    // The key window holds the root view in the browser theme's background.
    ASSERT_NE(app.application().keyWindow(), nullptr);
    auto root = app.application().keyWindow()->rootView();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->backgroundColor().has_value());
    EXPECT_NEAR(root->backgroundColor()->red(), 31.0 / 255.0, 1e-6);
    EXPECT_NEAR(root->backgroundColor()->blue(), 36.0 / 255.0, 1e-6);
    // Its controller is a receiving screen: on top, it takes the remote-control events.
    auto controller = app.application().keyWindow()->rootViewController();
    ASSERT_NE(dynamic_cast<VRLRemoteControlReceiveViewController*>(controller.get()), nullptr);
    EXPECT_EQ(controller->viewIfLoaded(), root);
    EXPECT_TRUE(controller->isFirstResponder());
    EXPECT_TRUE(app.application().isReceivingRemoteControlEvents());
}

TEST_F(AppDelegateTest, TheStoredHostStateIsRestoredAtTheNextLaunch)
{
    {
        launchtest::LaunchedApp first(sandbox);
        ASSERT_TRUE(first.launch());
        ASSERT_FALSE(VRLHost::getInstance()->isRepeat());
        VRLHost::getInstance()->setRepeat(true);
    }
    launchtest::LaunchedApp second(sandbox);
    ASSERT_TRUE(second.launch());
    EXPECT_TRUE(VRLHost::getInstance()->isRepeat());
}

TEST_F(AppDelegateTest, LaunchResetsTheDsdAlertAndWritesTheApplicationVersion)
{
    platform::UserDefaults::resetStandardForTesting();
    platform::UserDefaults::standard().setBool(true, VRLAppDelegate::dsdAlertDisplayedKey);
    platform::UserDefaults::standard().synchronize();
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(VRLAppDelegate::dsdAlertDisplayedKey));
    // The versions as the resource file states them, read here on their own.
    const std::string info = readFileText(fs::path(VIRELO_SOURCE_DIR) / "resources" / "Info.json");
    std::smatch shortVersion, build;
    ASSERT_TRUE(
        std::regex_search(info, shortVersion, std::regex("\"CFBundleShortVersionString\"\\s*:\\s*\"([^\"]+)\"")));
    ASSERT_TRUE(std::regex_search(info, build, std::regex("\"CFBundleVersion\"\\s*:\\s*\"([^\"]+)\"")));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(VRLAppDelegate::applicationVersionKey),
              shortVersion[1].str() + " (" + build[1].str() + ")");
}

TEST_F(AppDelegateTest, BackgroundWhilePlayingKeepsTheOutputRunning)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost& host = loadSong(app);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(hosttest::pumpUntil([] { return VRLAudioDeviceManager::getInstance()->isDeviceStarted(); }));
    app.application().windowMinimisedChanged(true);
    EXPECT_EQ(app.application().applicationState(), UIApplication::State::background);
    ASSERT_NE(VRLAudioDeviceManager::getInstance()->getCurrentDevice(), nullptr);
    EXPECT_TRUE(VRLAudioDeviceManager::getInstance()->getCurrentDevice()->isOutputUnitRunning());
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Play);
    host.setPlayerStatus(VRLPlayerStatus::Pause);
}

TEST_F(AppDelegateTest, BackgroundWhilePausedStopsTheOutputAndSavesTheSettings)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost& host = loadSong(app);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(hosttest::pumpUntil([] { return VRLAudioDeviceManager::getInstance()->isDeviceStarted(); }));
    host.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(hosttest::pumpUntil([&] { return !host.getCurrentPlayer()->isActive(); }));
    host.setRepeat(true);
    juce::iOSAudioDSDIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
    ASSERT_NE(device, nullptr);
    // The host stops the unit once the pause has faded out; a unit still running then (started again from
    // elsewhere) is what entering the background must stop.
    device->startOutputUnit();
    ASSERT_TRUE(device->isOutputUnitRunning());
    app.application().windowMinimisedChanged(true);
    EXPECT_FALSE(device->isOutputUnitRunning());
    ASSERT_NO_FATAL_FAILURE(expectRepeatSaved(sandbox));
}

// A long song (10 s at 48 kHz) for the tests that pause and play it again in the background, the device following
// its rate (so the PCM path is bit-exact), played at 8 times real time into ALSA's file plugin, which records
// every configuration the card is given and keeps what was played under each.
class BackgroundPlaybackTest : public AppDelegateTest
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr double kSeconds = 10.0;

    VRLHost& loadLongSong(launchtest::LaunchedApp& app)
    {
        hosttest::writeToneWav(sandbox.documents() / "Long" / "long48.wav", 24, kRate, kSeconds, 1000);
        app.library->scan();
        VRLHost* host = VRLHost::getInstance();
        const auto list = hosttest::songEntries({"Long/long48.wav"});
        host->setSongList(list);
        EXPECT_TRUE(host->playSong(list.front(), false));
        host->setSynchronizeSampleRate(true);
        return *host;
    }
    bool launch(launchtest::LaunchedApp& app)
    {
        app.route.recordingCapture();
        session::AudioSession::sharedInstance().setPacingSpeed(8.0);
        return app.launch();
    }
    /// Waits until the card's last configuration holds this many seconds of the song. The silence the card is
    /// given before the song's first sample (more of it on a loaded machine) does not count.
    static bool waitForCaptured(launchtest::LaunchedApp& app, double seconds)
    {
        const auto frames = static_cast<size_t>(seconds * kRate);
        return hosttest::pumpUntil([&] {
            const std::vector<testsupport::PcmConfiguration> configurations = app.route.configurations();
            if (configurations.empty())
                return false;
            const std::vector<uint8_t> bytes = app.route.captured();
            const std::vector<double> left = hosttest::pcmLeft(bytes, configurations.back().offset, bytes.size());
            const auto first = std::find_if(left.begin(), left.end(), [](double x) { return std::fabs(x) >= 1e-6; });
            return static_cast<size_t>(left.end() - first) >= frames;
        });
    }
    /// The song as the WAV holds it, as left-justified 32-bit samples (the writer's own formula).
    static std::vector<int32_t> songSamples()
    {
        const size_t frames = static_cast<size_t>(kRate * kSeconds);
        std::vector<int32_t> samples(frames * 2);
        const double full = std::ldexp(1.0, 23) - 1.0;
        for (size_t i = 0; i < frames; ++i) {
            const double v = 0.5 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / kRate);
            samples[2 * i] = static_cast<int32_t>(std::lround(v * full)) * 256;
            samples[2 * i + 1] = static_cast<int32_t>(std::lround(0.5 * v * full)) * 256;
        }
        return samples;
    }
};

// Paused, the player sent to the background lets the card go: no process holds the capture any more. Play (a
// media key) takes the card again with the same configuration, and the song goes on from where it was paused to
// its end, bit for bit after the fade-in.
TEST_F(BackgroundPlaybackTest, BackgroundWhilePausedLetsTheCardGoAndPlayTakesItAgainBitExact)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(launch(app));
    VRLHost& host = loadLongSong(app);
    const uint64_t listEnds = host.getListEndCount();
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitForCaptured(app, 1.0));
    host.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(hosttest::pumpUntil([&] { return !host.getCurrentPlayer()->isActive(); }));
    const double pausedAt = host.getPlayPosition();
    ASSERT_TRUE(testsupport::isFileOpenAnywhere(app.route.captureFile()));

    app.application().windowMinimisedChanged(true);
    EXPECT_FALSE(testsupport::isFileOpenAnywhere(app.route.captureFile())) << "the card is let go";
    juce::iOSAudioDSDIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getCurrentSampleRate(), kRate) << "the device keeps its configuration";
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Pause);

    host.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Play);
    // (The capture PCM opens its file in a command of its own, started as the card is configured.)
    EXPECT_TRUE(hosttest::pumpUntil([&] { return testsupport::isFileOpenAnywhere(app.route.captureFile()); }))
        << "play takes the card again";
    ASSERT_TRUE(hosttest::pumpUntil([&] { return host.getListEndCount() != listEnds; }, 30.0))
        << "the song plays to its end";
    app.terminate(); // the card's PCM closes: everything played is in the capture

    const std::vector<testsupport::PcmConfiguration> configurations = app.route.configurations();
    ASSERT_EQ(configurations.size(), 2u) << "configured to play, and again to play on";
    EXPECT_EQ(configurations[0].rate, 48000u);
    EXPECT_EQ(configurations[1].rate, 48000u);
    const std::vector<uint8_t> bytes = app.route.captured();
    ASSERT_GT(bytes.size(), configurations[1].offset);
    std::vector<int32_t> resumed((bytes.size() - configurations[1].offset) / 4);
    for (size_t i = 0; i < resumed.size(); ++i)
        resumed[i] = testsupport::wordAt(bytes, configurations[1].offset + 4 * i);
    // Aligned on the song's last sample, the resumed stretch is the song from the paused position on.
    const std::vector<int32_t> song = songSamples();
    size_t resumedEnd = resumed.size();
    while (resumedEnd > 0 && resumed[resumedEnd - 1] == 0)
        --resumedEnd;
    size_t songEnd = song.size();
    while (songEnd > 0 && song[songEnd - 1] == 0)
        --songEnd;
    ASSERT_GT(resumedEnd, 0u);
    ASSERT_LE(resumedEnd, songEnd) << "no more than the song comes after the pause";
    const size_t offset = songEnd - resumedEnd; // where the resumed stretch starts in the song
    size_t resumedStart = 0;
    while (resumedStart < resumedEnd && resumed[resumedStart] == 0)
        ++resumedStart;
    const double startSeconds = static_cast<double>((offset + resumedStart) / 2) / kRate;
    EXPECT_NEAR(startSeconds, pausedAt, 0.1) << "the song goes on where it was paused";
    const size_t fade = static_cast<size_t>(0.06 * kRate) * 2; // the fade-in after a pause
    ASSERT_LT(resumedStart + fade, resumedEnd);
    for (size_t i = resumedStart + fade; i < resumedEnd; ++i)
        ASSERT_EQ(resumed[i], song[offset + i]) << "sample " << i << " after the card was taken again";
}

// Sent to the background while playing, then paused from the desktop's media keys: the card goes once the player
// rests, as it does when the pause came first. Play from the watch takes it again, and a pause there lets it go
// again; back in the foreground, a pause keeps the card.
TEST_F(BackgroundPlaybackTest, PausedInTheBackgroundLetsTheCardGoAndPlayTakesItAgain)
{
    launchtest::LaunchedApp app(sandbox, /*serve=*/true);
    ASSERT_TRUE(launch(app));
    VRLHost& host = loadLongSong(app);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitForCaptured(app, 0.5));
    app.application().windowMinimisedChanged(true);
    ASSERT_TRUE(testsupport::isFileOpenAnywhere(app.route.captureFile())) << "playing, it keeps the card";

    platform::RemoteControlEvent pause;
    pause.subtype = platform::RemoteControlSubtype::Pause;
    platform::RemoteCommandCenter::shared().post(pause);
    EXPECT_TRUE(hosttest::pumpUntil([&] { return host.getPlayerStatus() == VRLPlayerStatus::Pause; }));
    EXPECT_TRUE(hosttest::pumpUntil([&] { return !testsupport::isFileOpenAnywhere(app.route.captureFile()); }))
        << "paused in the background, it lets the card go";

    auto watchPlayButton = [&app] {
        app.delegate->handleWatchKitExtensionRequest({{"command", platform::PropertyValue("play")}},
                                                     [](std::optional<VRLAppleWatchController::Dictionary>) {});
    };
    watchPlayButton();
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(hosttest::pumpUntil([&] { return testsupport::isFileOpenAnywhere(app.route.captureFile()); }))
        << "play takes the card again";
    ASSERT_TRUE(hosttest::pumpUntil([&] { return host.isPlaying(); }));
    watchPlayButton();
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_TRUE(hosttest::pumpUntil([&] { return !testsupport::isFileOpenAnywhere(app.route.captureFile()); }))
        << "a pause from the watch lets it go as well";

    app.application().windowMinimisedChanged(false);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(hosttest::pumpUntil([&] { return testsupport::isFileOpenAnywhere(app.route.captureFile()); }));
    ASSERT_TRUE(hosttest::pumpUntil([&] { return host.isPlaying(); }));
    host.setPlayerStatus(VRLPlayerStatus::Pause);
    hosttest::pump(0.3);
    EXPECT_TRUE(testsupport::isFileOpenAnywhere(app.route.captureFile())) << "in the foreground a pause keeps it";
}

// Playing, the player sent to the background keeps the card and plays on.
TEST_F(BackgroundPlaybackTest, BackgroundWhilePlayingKeepsTheCardAndPlaysOn)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(launch(app));
    VRLHost& host = loadLongSong(app);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitForCaptured(app, 0.5));
    app.application().windowMinimisedChanged(true);
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(testsupport::isFileOpenAnywhere(app.route.captureFile()));
    EXPECT_TRUE(waitForCaptured(app, 2.0)) << "the song plays on in the background";
    EXPECT_EQ(app.route.configurations().size(), 1u) << "on the same configuration";
    host.setPlayerStatus(VRLPlayerStatus::Pause);
}

// Quitting while the song plays (the window closed, Ctrl-C or SIGTERM all end in the application's termination):
// the music fades out as a pause does before the engine goes, instead of stopping mid-wave.
TEST_F(BackgroundPlaybackTest, TerminateWhilePlayingEndsTheMusicInAFade)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(launch(app));
    VRLHost& host = loadLongSong(app);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitForCaptured(app, 0.5));
    ASSERT_TRUE(host.isPlaying());
    app.terminate();

    const std::vector<testsupport::PcmConfiguration> configurations = app.route.configurations();
    ASSERT_FALSE(configurations.empty());
    const std::vector<uint8_t> bytes = app.route.captured();
    const std::vector<double> left = hosttest::pcmLeft(bytes, configurations.back().offset, bytes.size());
    constexpr double kFadeSeconds = 0.005; // the PCM player's fade at a stop
    const hosttest::PcmMusicEnd end = hosttest::measurePcmMusicEnd(left, kRate, kFadeSeconds);
    EXPECT_GT(end.end - end.start, static_cast<size_t>(0.4 * kRate)) << "the song played up to the end";
    EXPECT_LT(end.lastPeak, 0.1) << "the music is cut mid-wave";
    EXPECT_LE(end.outStep, hosttest::allowedFadeStep(0.5, 1000.0, kFadeSeconds, kRate))
        << "the music steps before it ends";
}

TEST_F(AppDelegateTest, ForegroundReopensAClosedDeviceAt44100WithoutASong)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    manager->closeDevice();
    ASSERT_EQ(manager->getCurrentDevice(), nullptr);
    app.application().windowMinimisedChanged(true);
    app.application().windowMinimisedChanged(false);
    EXPECT_EQ(app.application().applicationState(), UIApplication::State::inactive);
    ASSERT_NE(manager->getCurrentDevice(), nullptr);
    EXPECT_DOUBLE_EQ(manager->getCurrentDevice()->getCurrentSampleRate(), 44100.0);
}

TEST_F(AppDelegateTest, ForegroundWithSynchronisedRateReopensAtTheCurrentSongsRate)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost& host = loadSong(app);
    host.setSynchronizeSampleRate(true);
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    manager->closeDevice();
    ASSERT_EQ(manager->getCurrentDevice(), nullptr);
    app.delegate->willEnterForeground(app.application());
    ASSERT_NE(manager->getCurrentDevice(), nullptr);
    EXPECT_DOUBLE_EQ(manager->getCurrentDevice()->getCurrentSampleRate(), 48000.0);
}

TEST_F(AppDelegateTest, ForegroundLeavesAnOpenStartedDeviceAlone)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost& host = loadSong(app);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    ASSERT_TRUE(hosttest::pumpUntil([&] { return manager->isDeviceStarted(); }));
    juce::iOSAudioDSDIODevice* before = manager->getCurrentDevice();
    app.delegate->willEnterForeground(app.application());
    EXPECT_EQ(manager->getCurrentDevice(), before);
    EXPECT_TRUE(manager->isDeviceStarted());
    host.setPlayerStatus(VRLPlayerStatus::Pause);
}

TEST_F(AppDelegateTest, TerminateSavesTheSettingsWhileTheHostStillExistsThenTakesTheEngineDown)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost::getInstance()->setRepeat(true); // host state: written only while the host exists
    app.terminate();
    EXPECT_EQ(VRLHost::getInstance(), nullptr);
    EXPECT_EQ(VRLSettingController::getInstance(), nullptr);
    EXPECT_EQ(juce::JUCEApplicationBase::getInstance(), nullptr);
    ASSERT_NO_FATAL_FAILURE(expectRepeatSaved(sandbox));
    // A clean end leaves no marker of an unclean exit behind.
    EXPECT_FALSE(fs::exists(VRLAppDelegate::crashMarkerPath()));
}

// The application is to terminate before the launch is through (a signal came): the launch leaves out the rest,
// the window above all, and the termination still ends the run cleanly: the marker of a running player goes, and the
// stored settings are as they were (saved again only once they were loaded). Asked before the launch, nothing of the
// engine is made; asked while the root view is made, the library and what follows it are left out.
struct CutLaunchCase {
    const char* name;
    bool whileTheRootViewIsMade; ///< else before the launch
    std::vector<std::string> steps;
};

void PrintTo(const CutLaunchCase& c, std::ostream* os)
{
    *os << c.name;
}

class AppDelegateCutLaunchTest : public AppDelegateTest, public ::testing::WithParamInterface<CutLaunchCase>
{
};

TEST_P(AppDelegateCutLaunchTest, TheRestOfTheLaunchIsLeftOutAndTheRunEndsCleanly)
{
    const CutLaunchCase& c = GetParam();
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    std::ofstream(defaults) << R"({"Virelo Settings": {"Repeat": 1}})";
    const bool during = c.whileTheRootViewIsMade;
    launchtest::LaunchedApp app(sandbox, false, [during]() -> std::shared_ptr<UIViewController> {
        if (during)
            UIApplication::sharedApplication().terminate();
        return nullptr; // the delegate's stand-in
    });
    if (!during) {
        app.application().terminate();
        ASSERT_TRUE(app.application().terminationPending());
    }
    app.launch();
    EXPECT_EQ(app.delegate->launchSteps(), c.steps);
    EXPECT_TRUE(fs::exists(VRLAppDelegate::crashMarkerPath())) << "this run's own marker";
    EXPECT_EQ(app.application().keyWindow() != nullptr, during) << "the window is made only when the launch got to it";
    EXPECT_EQ(VRLHost::getInstance() != nullptr, during);
    app.terminate();
    EXPECT_EQ(VRLHost::getInstance(), nullptr);
    EXPECT_FALSE(fs::exists(VRLAppDelegate::crashMarkerPath()));
    ASSERT_NO_FATAL_FAILURE(expectRepeatSaved(sandbox));
}

INSTANTIATE_TEST_SUITE_P(
    Moments, AppDelegateCutLaunchTest,
    ::testing::Values(CutLaunchCase{"BeforeTheLaunch",
                                    false,
                                    {"crash reporter", "application version", "backend client", "push notifications",
                                     "usage session", "DSD alert reset", "message manager"}},
                      CutLaunchCase{"WhileTheRootViewIsMade",
                                    true,
                                    {"crash reporter", "application version", "backend client", "push notifications",
                                     "usage session", "DSD alert reset", "message manager", "application object",
                                     "settings controller", "host", "equaliser model", "settings load", "root view"}}),
    testsupport::byName);

TEST_F(AppDelegateTest, LaunchAndForegroundCountAsUsesOfTheRatingPrompt)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    const auto uses = [] {
        const auto value = platform::UserDefaults::standard().objectForKey("RatingPrompt:Uses");
        return value ? value->toJson() : std::string("absent");
    };
    EXPECT_EQ(uses(), "1");
    app.application().windowMinimisedChanged(true);
    app.application().windowMinimisedChanged(false);
    EXPECT_EQ(uses(), "2");
}

TEST_F(AppDelegateTest, ARatingPromptDueAtLaunchIsAskedWithAnAlertOverTheRootScreen)
{
    const std::string deployment = R"({"reviewAddress": "https://example.org/review"})";
    fs::create_directories(sandbox.configHome() / "virelo");
    std::ofstream(sandbox.configHome() / "virelo" / "deployment.json") << deployment;
    launchtest::LaunchedApp app(sandbox);
    // In use for six days and nine times before: this launch is the tenth use.
    auto& defaults = platform::UserDefaults::standard();
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    defaults.setDouble(now - 6 * 86400.0, "RatingPrompt:FirstUse");
    defaults.setInteger(9, "RatingPrompt:Uses");
    ASSERT_TRUE(app.launch());
    auto root = app.application().keyWindow()->rootViewController();
    ASSERT_NE(root, nullptr);
    auto* alert = dynamic_cast<UIAlertController*>(root->presentedViewController());
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->actions()[0]->title(), "Write a Review");
    EXPECT_EQ(alert->actions()[2]->style(), UIAlertActionStyleCancel);
    ASSERT_TRUE(
        hosttest::pumpUntil([&] { return alert->appearance() == UIViewController::Appearance::Appeared; }, 10.0));
    // "Remind Me Later": the reminder is stored and the alert goes.
    alert->performAction(1);
    EXPECT_TRUE(hosttest::pumpUntil([&] { return root->presentedViewController() == nullptr; }, 10.0));
    EXPECT_TRUE(defaults.objectForKey("RatingPrompt:ReminderRequested").has_value());
    EXPECT_FALSE(defaults.boolForKey("RatingPrompt:Rated"));
}

TEST_F(AppDelegateTest, AnUncleanEndOfTheLastRunIsRecordedAtTheNextLaunch)
{
    // The user allowed reports; the network cannot be reached, as the installed monitor always says.
    allowReports(true);
    ASSERT_EQ(Reachability::reachabilityForInternetConnection()->currentReachabilityStatus(),
              NetworkStatus::NotReachable);
    const fs::path marker = leaveMarkerOfAKilledRun();
    {
        launchtest::LaunchedApp app(sandbox);
        ASSERT_TRUE(app.launch());
        EXPECT_TRUE(fs::exists(marker)); // this run's own marker
        // One internal-error record, kept in the local outbox as the backend's records are shaped.
        const std::vector<OutboxRecord> errors = storedErrors();
        ASSERT_EQ(errors.size(), 1u);
        const std::vector<OutboxField>& fields = errors[0].fields;
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_EQ(fields[0].key, "name");
        EXPECT_EQ(fields[0].value, OutboxValue(std::string(VRLAppDelegate::uncleanExitErrorName)));
        EXPECT_EQ(fields[1].key, "code");
        EXPECT_EQ(fields[1].value, OutboxValue(int64_t{0}));
        EXPECT_EQ(fields[2].key, "version");
        EXPECT_EQ(fields[2].value, OutboxValue(VRLCloudReporter::versionString()));
        EXPECT_EQ(fields[3].key, "installationId");
        const std::string installation = ServiceOutbox(VRLOutboxWriter::defaultOutboxPath()).installationId();
        EXPECT_FALSE(installation.empty());
        EXPECT_EQ(fields[3].value, OutboxValue(installation));
    }
    EXPECT_FALSE(fs::exists(marker));
    // The killed run is recorded once: a launch after this run's clean end adds nothing.
    {
        launchtest::LaunchedApp app(sandbox);
        ASSERT_TRUE(app.launch());
    }
    EXPECT_EQ(storedErrors().size(), 1u);
}

TEST_F(AppDelegateTest, AnUncleanEndIsRecordedOnlyWithTheUsersConsent)
{
    // Never asked, then refused: the killed runs leave no record.
    for (const std::optional<bool> consent : {std::optional<bool>(), std::optional<bool>(false)}) {
        if (consent)
            allowReports(*consent);
        leaveMarkerOfAKilledRun();
        launchtest::LaunchedApp app(sandbox);
        ASSERT_TRUE(app.launch());
        EXPECT_TRUE(storedErrors().empty()) << (consent ? "refused" : "never asked");
    }
    // Allowed later: the run killed before is not recorded afterwards (its marker was seen), the next one is.
    allowReports(true);
    {
        launchtest::LaunchedApp app(sandbox);
        ASSERT_TRUE(app.launch());
        EXPECT_TRUE(storedErrors().empty());
    }
    leaveMarkerOfAKilledRun();
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    EXPECT_EQ(storedErrors().size(), 1u);
}

TEST_F(AppDelegateTest, LaunchEmptiesThePickersInboxOfWhatAKilledRunLeftAndNothingElse)
{
    // A killed run's import copies in their numbered folders, and links from the inbox to the user's files.
    const fs::path inbox = UIDocumentPickerViewController::inboxFolder();
    testsupport::TempDir outside;
    fs::create_directories(outside.path() / "Album");
    std::ofstream(outside.path() / "Album" / "song.flac") << "the user's song";
    std::ofstream(outside.path() / "chosen.flac") << "the user's file";
    for (const char* folder : {"100-0", "100-1", "100-2/Sub", "100-4"})
        fs::create_directories(inbox / folder);
    std::ofstream(inbox / "100-0" / "broken.flac") << "text, not FLAC";
    std::ofstream(inbox / "100-2" / "Sub" / "deep.wav") << "deep";
    fs::create_directory_symlink(outside.path() / "Album", inbox / "100-3");
    fs::create_symlink(outside.path() / "chosen.flac", inbox / "100-4" / "chosen.flac");
    {
        launchtest::LaunchedApp app(sandbox);
        ASSERT_TRUE(app.launch());
        ASSERT_TRUE(app.waitForBackgroundWork());
        EXPECT_TRUE(fs::is_directory(inbox));
        EXPECT_TRUE(fs::is_empty(inbox)) << "no numbered folder is left";
    }
    EXPECT_EQ(readFileText(outside.path() / "Album" / "song.flac"), "the user's song");
    EXPECT_EQ(readFileText(outside.path() / "chosen.flac"), "the user's file");
}

TEST_F(AppDelegateTest, WatchRequestsReachTheWatchBridge)
{
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    std::optional<VRLAppleWatchController::Dictionary> answer;
    bool replied = false;
    VRLAppleWatchController::Dictionary request;
    request["command"] = platform::PropertyValue("retrieveVolume");
    app.delegate->handleWatchKitExtensionRequest(request, [&](std::optional<VRLAppleWatchController::Dictionary> r) {
        answer = std::move(r);
        replied = true;
    });
    ASSERT_TRUE(hosttest::pumpUntil([&] { return replied; }));
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find("masterVolume"), answer->end());
}

} // namespace
