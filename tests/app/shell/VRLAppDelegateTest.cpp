// The launch sequence with the real host on a paced capture route, the life cycle (background, foreground,
// termination) and the file hand-over.
#include "tests/app/shell/ShellTestSupport.h"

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
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// Returns the file's bytes unchanged; a file that cannot be opened gives an empty string, not an
// error.
std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the defaults from the file on disk instead of asking UserDefaults, so a value counts as
// saved only once it has really been written out.
std::optional<platform::PropertyValue> savedDefaults(testsupport::XdgSandbox& sandbox)
{
    return platform::PropertyValue::fromJson(slurp(sandbox.configHome() / "virelo" / "defaults.json"));
}

// Each test launches its own app inside a sandbox of its own. Tests reach the engine through its
// singletons, which exist between launch and termination, and change the application state through
// the window's minimised flag or by calling the delegate directly.
class AppDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be on disk before loadSong() scans the library. Its rate of 48000 differs from the
        // 44100 that the device falls back to, so a test can tell which of the two was chosen.
        hosttest::writeToneWav(sandbox.documents() / "Album" / "song48.wav", 24, 48000, 3.0, 1000);
    }

    /// The library scanned and a 48 kHz song loaded into the host (paused).
    VRLHost& loadSong(shelltest::LaunchedApp& app)
    {
        app.library->scan();
        VRLHost* host = VRLHost::getInstance();
        const auto list = hosttest::songEntries({"Album/song48.wav"});
        host->setSongList(list);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(host->playSong(list.front(), false));
        return *host;
    }

    // A member of the fixture, so it outlives the LaunchedApp objects that are local to the test
    // bodies: an app still finds its folders while it is taken down.
    testsupport::XdgSandbox sandbox;
};

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrderWithTheEngineUpAndTheDeviceOpen)
{
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    // Compared as a whole list, so a step that is added, dropped or moved at launch needs the same
    // change here.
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
    // Colour parts are fractions of 255 held as floating point, hence the tolerance instead of an
    // exact comparison.
    EXPECT_NEAR(root->backgroundColor()->red(), 31.0 / 255.0, 1e-6);
    EXPECT_NEAR(root->backgroundColor()->blue(), 36.0 / 255.0, 1e-6);
    // Its controller is a receiving screen: on top, it takes the remote-control events.
    auto controller = app.application().keyWindow()->rootViewController();
    ASSERT_NE(dynamic_cast<VRLRemoteControlReceiveViewController*>(controller.get()), nullptr);
    EXPECT_EQ(controller->viewIfLoaded(), root);
    EXPECT_TRUE(controller->isFirstResponder());
    EXPECT_TRUE(app.application().isReceivingRemoteControlEvents());
}

// Two launches share one sandbox. The inner block takes the first app down completely before the
// second is built, so the flag can only come back through what was stored.
TEST_F(AppDelegateTest, TheStoredHostStateIsRestoredAtTheNextLaunch)
{
    {
        shelltest::LaunchedApp first(sandbox);
        ASSERT_TRUE(first.launch());
        // Makes sure that repeat is off by default; otherwise finding it on after the second
        // launch would prove nothing.
        ASSERT_FALSE(VRLHost::getInstance()->isRepeat());
        VRLHost::getInstance()->setRepeat(true);
    }
    shelltest::LaunchedApp second(sandbox);
    ASSERT_TRUE(second.launch());
    EXPECT_TRUE(VRLHost::getInstance()->isRepeat());
}

TEST_F(AppDelegateTest, LaunchResetsTheDsdAlertAndWritesTheApplicationVersion)
{
    // Starts from fresh shared defaults, plants the flag as an earlier run would have left it, and
    // writes it out before the launch, which has to clear it again.
    platform::UserDefaults::resetStandardForTesting();
    platform::UserDefaults::standard().setBool(true, VRLAppDelegate::dsdAlertDisplayedKey);
    platform::UserDefaults::standard().synchronize();
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(VRLAppDelegate::dsdAlertDisplayedKey));
    // The versions as the resource file states them, read here on their own.
    const std::string info = slurp(fs::path(VIRELO_SOURCE_DIR) / "resources" / "Info.json");
    // The matches hold iterators into info and not copies, so info has to stay alive and unchanged
    // until the comparison at the end.
    std::smatch shortVersion, build;
    ASSERT_TRUE(
        std::regex_search(info, shortVersion, std::regex("\"CFBundleShortVersionString\"\\s*:\\s*\"([^\"]+)\"")));
    ASSERT_TRUE(std::regex_search(info, build, std::regex("\"CFBundleVersion\"\\s*:\\s*\"([^\"]+)\"")));
    // Group 1 of each match is the text between the quotes; a version "1.2" with build "34" would
    // give "1.2 (34)".
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(VRLAppDelegate::applicationVersionKey),
              shortVersion[1].str() + " (" + build[1].str() + ")");
}

TEST_F(AppDelegateTest, BackgroundWhilePlayingKeepsTheOutputRunning)
{
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost& host = loadSong(app);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    // The device starts some time after the status is set, so the main loop is run until it has.
    // Going to the background earlier would test an output that is not running yet.
    ASSERT_TRUE(hosttest::pumpUntil([] { return VRLAudioDeviceManager::getInstance()->isDeviceStarted(); }));
    // Minimising the window is what puts the application in the background; the state check on the
    // next line confirms it.
    app.application().windowMinimisedChanged(true);
    EXPECT_EQ(app.application().applicationState(), UIApplication::State::background);
    ASSERT_NE(VRLAudioDeviceManager::getInstance()->getCurrentDevice(), nullptr);
    EXPECT_TRUE(VRLAudioDeviceManager::getInstance()->getCurrentDevice()->isOutputUnitRunning());
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Play);
    host.setPlayerStatus(VRLPlayerStatus::Pause);
}

TEST_F(AppDelegateTest, BackgroundWhilePausedStopsTheOutputAndSavesTheSettings)
{
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost& host = loadSong(app);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(hosttest::pumpUntil([] { return VRLAudioDeviceManager::getInstance()->isDeviceStarted(); }));
    host.setPlayerStatus(VRLPlayerStatus::Pause);
    // Waits for the player to fall silent, so that the background step meets a host that is really
    // paused and not one still fading.
    ASSERT_TRUE(hosttest::pumpUntil([&] { return !host.getCurrentPlayer()->isActive(); }));
    // Changes a setting from its default, so that the file read below can show that this very
    // state was saved.
    host.setRepeat(true);
    juce::iOSAudioDSDIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
    ASSERT_NE(device, nullptr);
    // The host stops the unit once the pause has faded out; a unit still running then (started again from
    // elsewhere) is what entering the background must stop.
    device->startOutputUnit();
    ASSERT_TRUE(device->isOutputUnitRunning());
    app.application().windowMinimisedChanged(true);
    EXPECT_FALSE(device->isOutputUnitRunning());
    // Read while the app is still up: the file was written on entering the background and not by
    // the termination that follows.
    const auto saved = savedDefaults(sandbox);
    ASSERT_TRUE(saved.has_value());
    const platform::PropertyValue* settings = saved->find("Virelo Settings");
    ASSERT_NE(settings, nullptr);
    const platform::PropertyValue* repeat = settings->find("Repeat");
    ASSERT_NE(repeat, nullptr);
    // The flag is stored as a number, so its JSON text is 1 and not true.
    EXPECT_EQ(repeat->toJson(), "1");
}

// With no song loaded there is no song rate to follow, so the reopened device must come up at
// 44100.
TEST_F(AppDelegateTest, ForegroundReopensAClosedDeviceAt44100WithoutASong)
{
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    manager->closeDevice();
    // Closing leaves no current device, so a device found later can only be one that was opened
    // again.
    ASSERT_EQ(manager->getCurrentDevice(), nullptr);
    app.application().windowMinimisedChanged(true);
    app.application().windowMinimisedChanged(false);
    // Restoring the window leads out of the background to inactive, not straight to active.
    EXPECT_EQ(app.application().applicationState(), UIApplication::State::inactive);
    ASSERT_NE(manager->getCurrentDevice(), nullptr);
    EXPECT_DOUBLE_EQ(manager->getCurrentDevice()->getCurrentSampleRate(), 44100.0);
}

TEST_F(AppDelegateTest, ForegroundWithSynchronisedRateReopensAtTheCurrentSongsRate)
{
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost& host = loadSong(app);
    // Needed for the song's rate to count: with it on, the device must reopen at the loaded file's
    // 48000 instead of 44100.
    host.setSynchronizeSampleRate(true);
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    manager->closeDevice();
    ASSERT_EQ(manager->getCurrentDevice(), nullptr);
    // Calls the delegate directly, without a trip through the background, so only the foreground
    // step can have reopened the device.
    app.delegate->willEnterForeground(app.application());
    ASSERT_NE(manager->getCurrentDevice(), nullptr);
    EXPECT_DOUBLE_EQ(manager->getCurrentDevice()->getCurrentSampleRate(), 48000.0);
}

TEST_F(AppDelegateTest, ForegroundLeavesAnOpenStartedDeviceAlone)
{
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost& host = loadSong(app);
    host.setPlayerStatus(VRLPlayerStatus::Play);
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    ASSERT_TRUE(hosttest::pumpUntil([&] { return manager->isDeviceStarted(); }));
    // Kept to compare afterwards: the same pointer together with a device that is still started
    // shows that the foreground step did not reopen it.
    juce::iOSAudioDSDIODevice* before = manager->getCurrentDevice();
    app.delegate->willEnterForeground(app.application());
    EXPECT_EQ(manager->getCurrentDevice(), before);
    EXPECT_TRUE(manager->isDeviceStarted());
    host.setPlayerStatus(VRLPlayerStatus::Pause);
}

// The order matters because the repeat flag lives in the host. Finding it in the file after the
// host is gone shows that saving came before the teardown.
TEST_F(AppDelegateTest, TerminateSavesTheSettingsWhileTheHostStillExistsThenTakesTheEngineDown)
{
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    VRLHost::getInstance()->setRepeat(true); // host state: written only while the host exists
    // Terminates explicitly instead of leaving it to the end of the scope, so that the singletons
    // and the files can be checked afterwards.
    app.terminate();
    EXPECT_EQ(VRLHost::getInstance(), nullptr);
    EXPECT_EQ(VRLSettingController::getInstance(), nullptr);
    EXPECT_EQ(juce::JUCEApplicationBase::getInstance(), nullptr);
    const auto saved = savedDefaults(sandbox);
    ASSERT_TRUE(saved.has_value());
    const platform::PropertyValue* settings = saved->find("Virelo Settings");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->find("Repeat"), nullptr);
    EXPECT_EQ(settings->find("Repeat")->toJson(), "1");
    // A clean end leaves no marker of an unclean exit behind.
    EXPECT_FALSE(fs::exists(VRLAppDelegate::crashMarkerPath()));
}

TEST_F(AppDelegateTest, LaunchAndForegroundCountAsUsesOfTheRatingPrompt)
{
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    // Reads the counter anew at each call, and gives a missing key a word of its own so that it
    // cannot be mistaken for a count.
    const auto uses = [] {
        const auto value = platform::UserDefaults::standard().objectForKey("RatingPrompt:Uses");
        return value ? value->toJson() : std::string("absent");
    };
    EXPECT_EQ(uses(), "1");
    // Launch has counted one use. The round trip adds exactly one more, so going to the background
    // does not count.
    app.application().windowMinimisedChanged(true);
    app.application().windowMinimisedChanged(false);
    EXPECT_EQ(uses(), "2");
}

TEST_F(AppDelegateTest, ARatingPromptDueAtLaunchIsAskedWithAnAlertOverTheRootScreen)
{
    const std::string deployment = R"({"reviewAddress": "https://example.org/review"})";
    fs::create_directories(sandbox.configHome() / "virelo");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the launch.
    std::ofstream(sandbox.configHome() / "virelo" / "deployment.json") << deployment;
    shelltest::LaunchedApp app(sandbox);
    // In use for six days and nine times before: this launch is the tenth use.
    auto& defaults = platform::UserDefaults::standard();
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Stored as seconds since the epoch; six days are 6 * 86400 = 518400 seconds back.
    defaults.setDouble(now - 6 * 86400.0, "RatingPrompt:FirstUse");
    // The launch adds its own use to these nine, so the prompt sees ten.
    defaults.setInteger(9, "RatingPrompt:Uses");
    ASSERT_TRUE(app.launch());
    auto root = app.application().keyWindow()->rootViewController();
    ASSERT_NE(root, nullptr);
    auto* alert = dynamic_cast<UIAlertController*>(root->presentedViewController());
    ASSERT_NE(alert, nullptr);
    // The order is fixed, since the test picks actions by index: 0 opens the review, 1 asks for a
    // reminder and 2 is the cancel button.
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->actions()[0]->title(), "Write a Review");
    EXPECT_EQ(alert->actions()[2]->style(), UIAlertActionStyleCancel);
    // The alert takes time to appear; its action is performed only once it is fully on screen.
    ASSERT_TRUE(hosttest::pumpUntil(
        [&] { return alert->appearance() == UIViewController::Appearance::Appeared; }, 10.0));
    // "Remind Me Later": the reminder is stored and the alert goes.
    alert->performAction(1);
    // Dismissal takes time as well, so the main loop runs until the root no longer presents
    // anything.
    EXPECT_TRUE(hosttest::pumpUntil([&] { return root->presentedViewController() == nullptr; }, 10.0));
    EXPECT_TRUE(defaults.objectForKey("RatingPrompt:ReminderRequested").has_value());
    EXPECT_FALSE(defaults.boolForKey("RatingPrompt:Rated"));
}

// A run keeps its marker for as long as it lasts and removes it at an orderly end. One found at
// launch therefore means that the last run did not end that way.
TEST_F(AppDelegateTest, AnUncleanEndOfTheLastRunIsRecordedAtTheNextLaunch)
{
    // The last run's marker is still there, as after a crash.
    const fs::path marker = VRLAppDelegate::crashMarkerPath();
    ASSERT_FALSE(marker.empty());
    fs::create_directories(marker.parent_path());
    std::ofstream(marker) << "1 0\n";
    std::vector<std::pair<std::string, int32_t>> errors;
    {
        shelltest::LaunchedApp app(sandbox);
        ASSERT_TRUE(app.launch());
        // The reporter keeps the record only with the user's consent; what reaches it is what is asked of it.
        EXPECT_TRUE(fs::exists(marker)); // this run's own marker
    }
    // Checked after the block has taken the app down, which must remove the marker, the planted
    // one included.
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(AppDelegateTest, WatchRequestsReachTheWatchBridge)
{
    shelltest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    std::optional<VRLAppleWatchController::Dictionary> answer;
    bool replied = false;
    VRLAppleWatchController::Dictionary request;
    request["command"] = platform::PropertyValue("retrieveVolume");
    // The reply writes to two locals by reference, so the test must not move on before it has
    // come. The answer is stored before the flag is raised, so a raised flag means the answer can
    // be read.
    app.delegate->handleWatchKitExtensionRequest(request, [&](std::optional<VRLAppleWatchController::Dictionary> r) {
        answer = std::move(r);
        replied = true;
    });
    ASSERT_TRUE(hosttest::pumpUntil([&] { return replied; }));
    // The reply may carry no dictionary at all, so this is checked before the key is looked up.
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find("masterVolume"), answer->end());
}

} // namespace
