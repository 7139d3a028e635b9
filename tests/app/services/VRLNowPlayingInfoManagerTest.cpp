/*
 * Checks how the fields set on the now-playing manager turn into the record it publishes. The
 * first tests use a manager whose center lookup returns null, so they need no session bus and read
 * the record back through nowPlayingInfo(). The last test connects a real center to a private bus
 * and shows that setters change the manager alone until updateNowPlayingInfo() hands the record
 * over.
 */
#include "app/services/VRLNowPlayingInfoManager.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

namespace
{

VRLNowPlayingInfoManager detachedManager()
{
    // The callback is how the manager finds its center. With null there is nowhere to publish, yet
    // nowPlayingInfo() still builds its record from the fields.
    return VRLNowPlayingInfoManager([] { return nullptr; });
}

} // namespace

TEST(VRLNowPlayingInfoManager, AnAlbumWithoutArtistIsPublishedWithItsTitle)
{
    auto manager = detachedManager();
    manager.setAlbum("Sessions");
    manager.setTitle("Take Five");
    const auto info = manager.nowPlayingInfo();
    EXPECT_EQ(info.albumTitle, "Sessions");
    EXPECT_EQ(info.title, "Take Five");
    EXPECT_FALSE(info.artist.has_value());
}

TEST(VRLNowPlayingInfoManager, AnEmptyAlbumIsLeftOut)
{
    auto manager = detachedManager();
    manager.setArtist("Brubeck");
    const auto info = manager.nowPlayingInfo();
    EXPECT_EQ(info.artist, "Brubeck");
    EXPECT_FALSE(info.albumTitle.has_value());
    EXPECT_FALSE(info.title.has_value());
    // The three numbers are always there.
    EXPECT_EQ(info.elapsedPlaybackTime, 0.0);
    EXPECT_EQ(info.playbackDuration, 0.0);
    EXPECT_EQ(info.playbackRate, 0.0);
}

TEST(VRLNowPlayingInfoManager, AClearedArtworkIsNotPublished)
{
    auto manager = detachedManager();
    manager.setArtwork(juce::Image(juce::Image::ARGB, 8, 8, true));
    EXPECT_TRUE(manager.nowPlayingInfo().artwork.isValid());
    manager.setArtwork(juce::Image());
    EXPECT_TRUE(manager.nowPlayingInfo().artwork.isNull());
}

TEST(VRLNowPlayingInfoManager, WithoutASessionBusItSaysSoOnce)
{
    auto manager = detachedManager();
    manager.setTitle("x");
    // Capturing starts after the setter, and the exact comparison below fails if the second update
    // repeats the message.
    testing::internal::CaptureStderr();
    manager.updateNowPlayingInfo();
    manager.updateNowPlayingInfo();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "virelo: no session bus; now-playing information is not published\n");
}

TEST(VRLNowPlayingInfoManager, SettingFieldsPublishesNothingUntilAnUpdate)
{
    if (!testsupport::haveProgram("dbus-daemon"))
        GTEST_SKIP() << "dbus-daemon is not installed";
    testsupport::XdgSandbox sandbox;
    testsupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Declared after the sandbox and the bus, so it is destroyed before them, while its bus still
    // runs.
    auto center = platform::NowPlayingInfoCenter::connect();
    ASSERT_NE(center, nullptr);
    // The callback lends the raw pointer; center keeps ownership and outlives the manager.
    VRLNowPlayingInfoManager manager([&] { return center.get(); });
    manager.setTitle("Blue in Green");
    manager.setCurrentTime(12.5);
    manager.setTotalTime(337.0);
    EXPECT_FALSE(center->nowPlayingInfo().has_value());
    manager.updateNowPlayingInfo();
    const auto shown = center->nowPlayingInfo();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->title, "Blue in Green");
    EXPECT_EQ(shown->elapsedPlaybackTime, 12.5);
    EXPECT_EQ(shown->playbackRate, 0.0); // a paused song at 12.5 s
    EXPECT_FALSE(shown->artist.has_value());
}
