// The re-scan button of the audio settings screen: an overlay with a spinner blocks the screen until the hi-res
// library reports the end of its full re-scan, or, should that report never be heard, until the backstop finds the
// re-scan ended; never while it runs, however long; and the "Other" rows open the help and review addresses of the
// deployment through the browser.
#include "tests/app/settings/SettingsTestSupport.h"

#include "app/services/VRLUsageLogger.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

using namespace settingstest;

namespace
{

class AudioSettingsReload : public SettingsSuite
{
protected:
    void start()
    {
        startHost(DeviceKind::NullSink);
        showScreen();
        doneTaps = 0;
        screen->closeButton()->addTarget([this](UIControl*, UIEvent*) { ++doneTaps; }, UIControlEventTouchUpInside);
    }
    CGPoint doneCentre()
    {
        const CGRect f = screen->closeButton()->frame();
        return CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f));
    }
    int doneTaps = 0;
};

TEST_F(AudioSettingsReload, TheOverlayBlocksTheScreenUntilTheLibraryHasRescanned)
{
    start();
    hosttest::NotificationLog log({HighResolutionSongLibrary::allSongsRefreshedNotification});
    screen->reloadButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(screen->isReloading());
    UIView* overlay = screen->reloadView();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->superview(), screen->view().get());
    EXPECT_EQ(screen->view()->subviews().back().get(), overlay) << "above everything, Done included";
    EXPECT_EQ(overlay->frame(), screen->view()->bounds());
    ASSERT_NE(screen->reloadActivityView(), nullptr);
    EXPECT_TRUE(screen->reloadActivityView()->isAnimating());
    EXPECT_EQ(screen->reloadActivityView()->superview(), overlay);
    EXPECT_EQ(screen->reloadActivityView()->center(), CGPointMake(375 / 2.0, 667 / 2.0));

    // A second tap makes no second overlay, and Done cannot be touched.
    screen->reloadButtonPushed();
    EXPECT_EQ(screen->reloadView(), overlay);
    EXPECT_EQ(std::count_if(screen->view()->subviews().begin(), screen->view()->subviews().end(),
                            [&](const auto& v) { return v.get() == overlay; }),
              1);
    tap(doneCentre());
    EXPECT_EQ(doneTaps, 0);

    ASSERT_TRUE(pumpUntil([&] { return screen->reloadView() == nullptr; }));
    EXPECT_EQ(log.count(HighResolutionSongLibrary::allSongsRefreshedNotification), 1) << "one re-scan";
    EXPECT_EQ(screen->reloadActivityView(), nullptr);
    EXPECT_FALSE(screen->isReloading());
    EXPECT_EQ(library->get().songNumber(), 1u) << "the library was rebuilt from the folder";
    VRLUsageLogger::sharedInstance()->waitUntilSaved();
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Setting UpdateHiResLibrary");
    tap(doneCentre());
    EXPECT_EQ(doneTaps, 1) << "usable again";
}

TEST_F(AudioSettingsReload, WithoutTheLibrarysReportTheTimeoutLiftsTheOverlay)
{
    start();
    screen->setReloadTimeout(0.3);
    // Covered by another screen, the settings screen does not hear the library's report.
    auto cover = std::make_shared<UIViewController>();
    navigation->pushViewController(cover, false);
    ASSERT_TRUE(settle(cover.get()));
    const auto began = std::chrono::steady_clock::now();
    screen->reloadButtonPushed();
    ASSERT_NE(screen->reloadView(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return screen->reloadView() == nullptr; }));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(250)) << "not before the timeout";
    EXPECT_FALSE(screen->isReloading());
    EXPECT_EQ(screen->reloadActivityView(), nullptr);

    // A new re-scan can start afterwards, and its report ends it.
    navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(settle(screen.get()));
    screen->setReloadTimeout(VRLAudioSettingsViewController::defaultReloadTimeout);
    screen->reloadButtonPushed();
    ASSERT_NE(screen->reloadView(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return screen->reloadView() == nullptr; }));
}

// Where a test holds the re-scan: on its way to the library (the Documents folder's refresh being announced), or
// in the library while it re-reads the folder (its songs being announced).
struct HoldCase {
    const char* name;
    const char* heldAt; // the notification whose observer holds the posting thread
};

class AudioSettingsLongRescan : public AudioSettingsReload, public ::testing::WithParamInterface<HoldCase>
{
};

// A held notification: its observer (on the thread that posts it) waits while the test holds the gate, the
// first time only.
class HeldNotification
{
public:
    explicit HeldNotification(const char* name) : held(gate)
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        observer = platform::ScopedObserver(
            center, center.addObserver(name, [this](const std::string&, const void*, const auto&) {
                if (++posts == 1)
                    std::lock_guard<std::mutex> pass(gate);
            }));
    }
    ~HeldNotification()
    {
        release();
        observer.reset();
    }
    void release()
    {
        if (held.owns_lock())
            held.unlock();
    }
    std::atomic<int> posts{0};

private:
    std::mutex gate;
    std::unique_lock<std::mutex> held;
    platform::ScopedObserver observer;
};

TEST_P(AudioSettingsLongRescan, TheOverlayStaysWhileTheRescanRunsPastTheBackstop)
{
    start();
    // The backstop looks every 20 ms here, where it looks every 120 s in use: the hold below lasts for dozens of
    // its looks, as a re-scan of a large library lasts past 120 s.
    screen->setReloadTimeout(0.02);
    hosttest::NotificationLog log({VRLDocumentsFileMonitor::documentsRefreshedNotification,
                                   HighResolutionSongLibrary::allSongsRefreshedNotification});
    HeldNotification hold(GetParam().heldAt);
    screen->reloadButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    UIView* overlay = screen->reloadView();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return hold.posts.load() >= 1; }, 20.0)) << "the re-scan reached the hold";

    bool lifted = false;
    pumpUntil(
        [&] {
            lifted = lifted || screen->reloadView() != overlay || !screen->isReloading();
            return lifted;
        },
        1.0);
    EXPECT_FALSE(lifted) << "the overlay went while the re-scan ran";
    // No second re-scan can start meanwhile: not by the button under the overlay, nor by its action.
    tap(doneCentre());
    screen->reloadButtonPushed();
    pump(0.1);
    EXPECT_EQ(screen->reloadView(), overlay);
    EXPECT_EQ(log.count(VRLDocumentsFileMonitor::documentsRefreshedNotification), 1);
    EXPECT_EQ(doneTaps, 0);

    hold.release();
    ASSERT_TRUE(pumpUntil([&] { return screen->reloadView() == nullptr; }, 20.0)) << "it goes when the re-scan ends";
    EXPECT_FALSE(screen->isReloading());
    EXPECT_EQ(log.count(VRLDocumentsFileMonitor::documentsRefreshedNotification), 1) << "one re-scan";
    EXPECT_EQ(log.count(HighResolutionSongLibrary::allSongsRefreshedNotification), 1);
    tap(doneCentre());
    EXPECT_EQ(doneTaps, 1) << "usable again";
}

INSTANTIATE_TEST_SUITE_P(
    VRLAudioSettingsViewController, AudioSettingsLongRescan,
    ::testing::Values(HoldCase{"OnItsWayToTheLibrary", VRLDocumentsFileMonitor::documentsRefreshedNotification},
                      HoldCase{"InTheLibrary", HighResolutionSongLibrary::songsUpdatedNotification}),
    testsupport::byName);

TEST(HiResLibraryRescan, TheReportFollowsEvenWhenTheLibraryWentAway)
{
    testsupport::XdgSandbox sandbox;
    hosttest::NotificationLog log({HighResolutionSongLibrary::allSongsRefreshedNotification});
    for (int i = 0; i < 3; ++i) {
        auto monitor = std::make_unique<VRLDocumentsFileMonitor>();
        auto library = std::make_unique<HighResolutionSongLibrary>(*monitor);
        library->refreshAllSongs();
        library.reset(); // before or after the queued re-scan ran
    }
    EXPECT_TRUE(pumpUntil([&] { return log.count(HighResolutionSongLibrary::allSongsRefreshedNotification) == 3; }))
        << log.count(HighResolutionSongLibrary::allSongsRefreshedNotification);
}

/// A fake xdg-open on PATH that records its arguments.
class FakeBrowser
{
public:
    FakeBrowser()
    {
        const auto fake = dir.file("xdg-open");
        {
            std::ofstream script(fake);
            script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" << log().string() << "'\n";
        }
        ::chmod(fake.c_str(), 0755);
        const char* oldPath = std::getenv("PATH");
        savedPath = oldPath != nullptr ? oldPath : "";
        ::setenv("PATH", (dir.path().string() + ":" + savedPath).c_str(), 1);
    }
    ~FakeBrowser() { ::setenv("PATH", savedPath.c_str(), 1); }
    std::filesystem::path log() const { return dir.file("argv.txt"); }
    /// What was opened, once something was (waits a while).
    std::string opened(size_t lines)
    {
        std::string text;
        // The address is read off the main thread and handed to the browser on it: run the main queue meanwhile.
        pumpUntil([&] {
            std::ifstream in(log());
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
        });
        return text;
    }

private:
    testsupport::TempDir dir;
    std::string savedPath;
};

TEST_F(AudioSettingsReload, HelpAndReviewRowsOpenTheDeploymentsAddresses)
{
    {
        std::filesystem::create_directories(sandbox->configHome() / "virelo");
        std::ofstream file(sandbox->configHome() / "virelo" / "deployment.json");
        file << R"({"helpAddress": "https://help.example.org/player",
                    "reviewPageAddress": "https://store.example.org/review?id=APP_ID&again=APP_ID",
                    "storeItemIdentifier": "123456789"})";
    }
    start();
    // The screen reads the addresses as it appears; the rows can be touched once it has them.
    ASSERT_TRUE(pumpUntil([&] { return screen->isParamEnabled(6) && screen->isParamEnabled(7); }));
    FakeBrowser browser;
    screen->selectTableByIndex(NSIndexPath::indexPathForRow(0, 1));
    EXPECT_EQ(browser.opened(1), "[https://help.example.org/player]\n");
    VRLUsageLogger::sharedInstance()->waitUntilSaved();
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Setting Faq");
    screen->selectTableByIndex(NSIndexPath::indexPathForRow(1, 1));
    EXPECT_EQ(browser.opened(2), "[https://help.example.org/player]\n"
                                 "[https://store.example.org/review?id=123456789&again=123456789]\n");
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Setting WriteReview");
    std::filesystem::remove(sandbox->configHome() / "virelo" / "deployment.json");
}

TEST_F(AudioSettingsReload, APlaybackRowReportsItsUsageEvent)
{
    start();
    auto list = openList(2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SettingBufferSize");
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // A disabled row pushes nothing.
    navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(settle(screen.get()));
    list.reset();
    pump(0.02);
    ASSERT_EQ(screen->childViewController(), nullptr) << "released with the pop";
    screen->selectTableByIndex(NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(screen->childViewController(), nullptr);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

} // namespace
