// The MPRIS player as the desktop sees it: playerctl, a real MPRIS client, on a private session bus.
#include "platform/mediaplayer/NowPlayingInfoCenter.h"
#include "platform/mediaplayer/NowPlayingMprisService.h"
#include "platform/mediaplayer/RemoteCommandCenter.h"
#include "tests/platform/mediaplayer/MprisTestSupport.h"

#include "platform/dispatch/Dispatch.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

using platform::NowPlayingInfo;
using platform::RemoteControlSubtype;

namespace
{

class MprisCrosscheck : public mpristest::MprisSuite
{
protected:
    void SetUp() override
    {
        MprisSuite::SetUp();
        if (!isReady())
            return;
        receiving = platform::RemoteCommandCenter::shared().beginReceivingRemoteControlEvents(
            [this](const platform::RemoteControlEvent& event) { events.push_back(event); });
    }
    void TearDown() override
    {
        if (receiving != 0)
            platform::RemoteCommandCenter::shared().endReceivingRemoteControlEvents(receiving);
        center.reset();
    }

    void show(const NowPlayingInfo& info)
    {
        center->setNowPlayingInfo(info);
        center->waitUntilPublished();
    }
    // Runs a playerctl command, then waits for the number of events on the main queue.
    void command(const std::string& arguments, size_t expectedEvents)
    {
        playerctl(arguments);
        dispatch::runMainQueueUntil([&] { return events.size() >= expectedEvents; }, 5.0);
    }
    static NowPlayingInfo song(double elapsed, double rate)
    {
        NowPlayingInfo info;
        info.title = "Kind of Blue";
        info.artist = "Miles";
        info.albumTitle = "Sessions";
        info.playbackDuration = 241.5;
        info.elapsedPlaybackTime = elapsed;
        info.playbackRate = rate;
        return info;
    }

    platform::RemoteCommandCenter::Token receiving = 0;
    std::vector<platform::RemoteControlEvent> events;
};

} // namespace

TEST_F(MprisCrosscheck, MetadataStatusAndPositionMatchTheSong)
{
    NowPlayingInfo info = song(12.5, 0.0);
    juce::Image artwork(juce::Image::RGB, 48, 32, true);
    artwork.setPixelAt(3, 4, juce::Colours::red);
    info.artwork = artwork;
    show(info);
    // One playerctl call reads everything (the position in microseconds).
    const std::string shown = playerctl("metadata --format "
                                        "'{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}|{{status}}|"
                                        "{{position}}|{{mpris:artUrl}}'");
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t bar = shown.find('|', start);
        fields.push_back(shown.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    ASSERT_EQ(fields.size(), 7u) << shown;
    EXPECT_EQ(fields[0], "Kind of Blue");
    EXPECT_EQ(fields[1], "Miles");
    EXPECT_EQ(fields[2], "Sessions");
    EXPECT_EQ(fields[3], "241500000");
    EXPECT_EQ(fields[4], "Paused");
    EXPECT_EQ(fields[5], "12500000");
    // The artwork is a PNG file that the desktop can read.
    const std::string url = fields[6];
    ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
    const juce::File file = juce::URL(url).getLocalFile();
    EXPECT_TRUE(file.isAChildOf(juce::File(sandbox.runtimeDir().string())));
    const juce::Image read = juce::ImageFileFormat::loadFrom(file);
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.getWidth(), 48);
    EXPECT_EQ(read.getPixelAt(3, 4).getRed(), 255);

    // Playing: the shown position advances from the elapsed time at the rate.
    show(song(3.0, 1.0));
    const std::string playing = playerctl("metadata --format '{{status}}|{{position}}|{{mpris:artUrl}}'");
    EXPECT_EQ(playing.substr(0, 8), "Playing|") << playing;
    const double position = std::atof(playing.substr(8).c_str()) / 1e6;
    EXPECT_GE(position, 3.0);
    EXPECT_LT(position, 4.0);
    // The artwork was cleared: its file goes, and the metadata no longer names one.
    EXPECT_EQ(playing.back(), '|');
    EXPECT_FALSE(file.exists());
}

TEST_F(MprisCrosscheck, EmptyTextsAreLeftOut)
{
    NowPlayingInfo info = song(0.0, 0.0);
    info.artist.reset();
    info.title.reset();
    show(info);
    const std::string all = playerctl("metadata");
    EXPECT_EQ(playerctl("status"), "Paused");
    EXPECT_NE(all.find("xesam:album"), std::string::npos) << all;
    EXPECT_EQ(all.find("xesam:artist"), std::string::npos) << all;
    EXPECT_EQ(all.find("xesam:title"), std::string::npos) << all;

    center->setNowPlayingInfo(std::nullopt);
    center->waitUntilPublished();
    EXPECT_EQ(playerctl("status"), "Stopped");
}

TEST_F(MprisCrosscheck, ControlsArriveAsRemoteControlEventsOnTheMainQueue)
{
    show(song(30.0, 1.0));
    command("pause", 1);
    show(song(31.0, 0.0));
    command("play", 2);
    show(song(31.0, 1.0));
    command("next", 3);
    command("previous", 4);
    command("play-pause", 5);
    command("stop", 6);
    command("position 10", 7);
    ASSERT_EQ(events.size(), 7u);
    const RemoteControlSubtype expected[] = {RemoteControlSubtype::Pause,
                                             RemoteControlSubtype::Play,
                                             RemoteControlSubtype::NextTrack,
                                             RemoteControlSubtype::PreviousTrack,
                                             RemoteControlSubtype::TogglePlayPause,
                                             RemoteControlSubtype::Stop,
                                             RemoteControlSubtype::ChangePlaybackPosition};
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].subtype, expected[i]) << i;
        EXPECT_EQ(events[i].type, platform::RemoteControlEventType::RemoteControl);
    }
    EXPECT_DOUBLE_EQ(events[6].positionSeconds, 10.0);
}

// `dbus-send` without --print-reply or --type=method_call sends a method's name as a signal: addressed to the player,
// it is carried out as the call; sent to every program on the bus, it is not.
TEST_F(MprisCrosscheck, ControlsSentAsSignalsToThePlayerAloneAreCarriedOut)
{
    show(song(30.0, 1.0));
    const auto signal = [](const std::string& destination, const std::string& member) {
        return testsupport::runCommand("dbus-send --session " + destination +
                                       " /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Player." + member);
    };
    ASSERT_EQ(signal("", "Next"), 0);
    ASSERT_EQ(signal("--dest=" + center->busName(), "Previous"), 0);
    ASSERT_EQ(signal("--dest=" + center->busName(), "PlayPause"), 0);
    dispatch::runMainQueueUntil([&] { return events.size() >= 2; }, 5.0);
    // Events arrive in order: a Next taken from the signal to every program would have come first.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].subtype, RemoteControlSubtype::PreviousTrack);
    EXPECT_EQ(events[1].subtype, RemoteControlSubtype::TogglePlayPause);
}

TEST_F(MprisCrosscheck, PlayWhilePlayingAndPauseWhilePausedDoNothing)
{
    // Events arrive in order, so anything the first command sent would come before the second one's.
    show(song(5.0, 1.0));
    playerctl("play");
    command("next", 1);
    show(song(5.0, 0.0));
    playerctl("pause");
    command("previous", 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].subtype, RemoteControlSubtype::NextTrack);
    EXPECT_EQ(events[1].subtype, RemoteControlSubtype::PreviousTrack);
}

TEST_F(MprisCrosscheck, RelativeSeeksAndPositionsOutsideTheTrack)
{
    show(song(100.0, 0.0));
    command("position 5+", 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, RemoteControlSubtype::ChangePlaybackPosition);
    EXPECT_NEAR(events[0].positionSeconds, 105.0, 1e-6);
    playerctl("position 300");   // beyond the end: ignored
    command("position 200+", 2); // a seek past the end goes to the next track
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].subtype, RemoteControlSubtype::NextTrack);
}

namespace
{

/// A property of an interface of the player object as dbus-send prints it.
std::string objectProperty(const std::string& interface, const std::string& name)
{
    return testsupport::commandOutput(
        "dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.virelo /org/mpris/MediaPlayer2 "
        "org.freedesktop.DBus.Properties.Get string:" +
        interface + " string:" + name + " 2>&1");
}

} // namespace

// With no current track (nothing published, or nothing plays any more) the player says so as MPRIS asks: stopped,
// an empty metadata map, and none of the controls of a track offered; it can still be controlled. A track shown
// again offers them again.
TEST_F(MprisCrosscheck, WithoutATrackTheMetadataIsEmptyAndNoTrackControlIsOffered)
{
    const char* trackControls[] = {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"};
    const auto offered = [&](const char* capability) {
        const std::string value = objectProperty(platform::NowPlayingMprisService::playerInterface, capability);
        EXPECT_NE(value.find("boolean"), std::string::npos) << capability << ": " << value;
        return value.find("boolean true") != std::string::npos;
    };
    const auto metadata = [] { return objectProperty(platform::NowPlayingMprisService::playerInterface, "Metadata"); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "nothing published yet" : "nothing plays any more");
        EXPECT_EQ(playerctl("status"), "Stopped");
        EXPECT_EQ(playerctl("metadata"), "");
        EXPECT_NE(metadata().find("array ["), std::string::npos) << metadata();
        EXPECT_EQ(metadata().find("dict entry"), std::string::npos) << "an empty map: " << metadata();
        for (const char* capability : trackControls)
            EXPECT_FALSE(offered(capability)) << capability;
        EXPECT_TRUE(offered("CanControl"));

        show(song(12.0, 0.0));
        EXPECT_EQ(playerctl("status"), "Paused");
        EXPECT_NE(metadata().find("mpris:trackid"), std::string::npos) << metadata();
        for (const char* capability : trackControls)
            EXPECT_TRUE(offered(capability)) << capability;
        center->setNowPlayingInfo(std::nullopt);
        center->waitUntilPublished();
    }
}

namespace
{

/// A property of the root interface as dbus-send prints it.
std::string rootProperty(const std::string& name)
{
    return testsupport::commandOutput(
        "dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.virelo /org/mpris/MediaPlayer2 "
        "org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 string:" +
        name + " 2>&1");
}

int callRaise()
{
    return testsupport::runCommand("dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.virelo "
                                   "/org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Raise > /dev/null 2>&1");
}

} // namespace

TEST_F(MprisCrosscheck, RaiseReachesTheRaiseHandlerOnlyWhenThereIsOne)
{
    show(song(1.0, 0.0));
    EXPECT_NE(rootProperty("CanRaise").find("boolean false"), std::string::npos) << rootProperty("CanRaise");
    EXPECT_EQ(callRaise(), 0) << "Raise is answered, doing nothing";

    std::atomic<int> raised{0};
    center->setRaiseHandler([&raised] { ++raised; });
    EXPECT_NE(rootProperty("CanRaise").find("boolean true"), std::string::npos) << rootProperty("CanRaise");
    EXPECT_EQ(callRaise(), 0);
    EXPECT_EQ(raised.load(), 1) << "the reply comes after the handler ran";
    EXPECT_EQ(callRaise(), 0);
    EXPECT_EQ(raised.load(), 2);
    EXPECT_TRUE(events.empty()) << "Raise is no remote-control event";
}
