// The launch installs the song list as the root of the key window's navigation controller; with a stored song and
// "Resume Playback" on, the launch ends on the player screen over it, paused at the stored song.
#include "app/browser/VRLSongListViewController.h"
#include "app/shell/VRLSongPlayerViewController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include "tests/app/main/LaunchedApp.h"

#include <gtest/gtest.h>

namespace
{

TEST(SongListLaunch, TheLaunchInstallsTheSongListAndResumesTheStoredSongUnderItsPlayer)
{
    testsupport::XdgSandbox sandbox;
    hosttest::writeToneWav(sandbox.documents() / "Launch" / "stored.wav", 24, 48000, 5.0, 1000);
    std::string storedPath;
    // The library keeps its records from one launch to the next (the catalogue cache does so for the user).
    std::unique_ptr<hosttest::Library> library;
    {
        launchtest::LaunchedApp first(sandbox);
        ASSERT_TRUE(first.launch());
        first.library->scan();
        VRLHost* host = VRLHost::getInstance();
        const auto list = hosttest::songEntries({"Launch/stored.wav"});
        host->setSongList(list);
        ASSERT_TRUE(host->playSong(list.front(), false));
        storedPath = list.front().filePath;
        VRLSettingController::getInstance()->setResumePlayback(true);
        library = std::move(first.library);
    } // termination stores the current song
    launchtest::LaunchedApp app(sandbox, false,
                                [] { return VRLSongListViewController::makeRootNavigationController(); });
    app.library = std::move(library);
    HighResolutionSongLibrary::setSharedInstanceForTesting(&app.library->get());
    platform::UserDefaults::standard().setBool(true, VRLSongListViewController::tutorialDisplayedKey);
    ASSERT_TRUE(app.launch());
    auto controller = app.application().keyWindow()->rootViewController();
    auto* nav = dynamic_cast<UINavigationController*>(controller.get());
    ASSERT_NE(nav, nullptr);
    ASSERT_FALSE(nav->viewControllers().empty());
    auto* root = dynamic_cast<VRLSongListViewController*>(nav->viewControllers().front().get());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->hiResBrowser(), nullptr);
    EXPECT_NE(root->iPodBrowser(), nullptr);
    ASSERT_TRUE(hosttest::pumpUntil([&] { return nav->viewControllers().size() == 2; }))
        << "appearance " << static_cast<int>(root->appearance()) << " nav " << static_cast<int>(nav->appearance())
        << " song " << VRLHost::getInstance()->hasCurrentSong() << " stored "
        << VRLSettingController::getInstance()->getCurrentSongInfo().songID << " resume "
        << VRLSettingController::getInstance()->getResumePlayback();
    auto* player = dynamic_cast<VRLSongPlayerViewController*>(nav->topViewController());
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->autoStartPlaying());
    VRLHost* host = VRLHost::getInstance();
    ASSERT_TRUE(host->hasCurrentSong());
    EXPECT_EQ(host->getCurrentSongIdentifier().filePath, storedPath);
    EXPECT_NE(host->getPlayerStatus(), VRLPlayerStatus::Play);
}

} // namespace
