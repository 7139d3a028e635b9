// The now-playing part on its own, publishing into a manager of its own (no session bus): what an update shows
// of a library song, the volume mapping, the rate kept in step with the host's status on a timer tick, and the
// artwork read in the background and applied on the main queue only while the part still wants it. Then the
// host's information as the desktop reads it over MPRIS (playerctl on a private session bus), also once no song
// of the list is left, with what the watch is told then.
#include "app/host/VRLHostNowPlaying.h"

#include "app/host/VRLAppleWatchController.h"
#include "app/library/VRLSongInfo.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/services/VRLRemoteControlEventHandler.h"

#include "platform/mediaplayer/NowPlayingInfoCenter.h"
#include "platform/session/AudioSession.h"
#include "platform/watchlink/DarwinNotifyCenter.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/app/host/MusicEnds.h"
#include "tests/app/host/MusicFolderLibrary.h"
#include "tests/support/ParamName.h"
#include "tests/support/PrivateSessionBus.h"

#include <string>

using namespace hosttest;

namespace
{

const std::string kSong = "Now Playing/a.wav";
constexpr double kSeconds = 0.5;

class VRLHostNowPlayingTest : public LibrarySuite<VRLHostNowPlayingTest>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / kSong, 24, 44100.0, kSeconds, 440.0);
    }

protected:
    void TearDown() override { pump(0.02); } // queued blocks run (and do nothing) before the manager goes

    VRLNowPlayingInfoManager manager{[] { return nullptr; }};
    VRLHostNowPlaying part{"org.virelo.player.test.nowplaying", [this] { return &manager; }};
};

TEST_F(VRLHostNowPlayingTest, AnUpdateShowsTheSongPositionRateAndVolume)
{
    const VRLSongIdentifier song = songEntry(kSong);
    ASSERT_NE(song.songID, 0u);
    const VRLSongInfo info(song);
    part.update(info, 0.125, kSeconds, true, 0.75, (sandbox->documents() / kSong).string(), true);
    EXPECT_EQ(manager.title(), info.title());
    EXPECT_EQ(manager.artist(), info.validatedArtist());
    EXPECT_EQ(manager.album(), info.validatedAlbumTitle());
    EXPECT_EQ(manager.totalTime(), kSeconds);
    EXPECT_EQ(manager.currentTime(), 0.125);
    EXPECT_EQ(manager.rate(), 1.0);
    EXPECT_EQ(manager.volume(), 0.75);
    EXPECT_EQ(part.artworkRequests(), 1u);

    part.update(info, 0.25, 0.375, false, 1.0, std::string(), false);
    EXPECT_EQ(manager.totalTime(), 0.375) << "the length it is given, whatever the library lists";
    EXPECT_EQ(manager.currentTime(), 0.25);
    EXPECT_EQ(manager.rate(), 0.0) << "not playing";
    EXPECT_EQ(manager.volume(), 1.0);
    EXPECT_EQ(part.artworkRequests(), 2u);
}

TEST_F(VRLHostNowPlayingTest, TheArtworkArrivesOnTheMainQueue)
{
    const VRLSongIdentifier song = songEntry(kSong);
    part.update(VRLSongInfo(song), 0.0, kSeconds, false, 1.0, (sandbox->documents() / kSong).string(), true);
    EXPECT_FALSE(manager.artwork().isValid()) << "read in the background, not at once";
    ASSERT_TRUE(pumpUntil([this] { return manager.artwork().isValid(); }))
        << "a file without a picture shows the default artwork";
}

TEST_F(VRLHostNowPlayingTest, ArtworkStillOnItsWayIsDroppedOnceCancelledAndNoneIsAskedFor)
{
    part.requestArtwork(std::string(), VRLSongIdentifier{}, false);
    EXPECT_EQ(part.artworkRequests(), 1u);
    part.cancelPending();
    part.requestArtwork(std::string(), VRLSongIdentifier{}, false); // none is made any more
    pump(0.5);
    EXPECT_FALSE(manager.artwork().isValid());
    EXPECT_EQ(part.artworkRequests(), 0u);
}

TEST_F(VRLHostNowPlayingTest, PublishVolumeChangesOnlyTheVolume)
{
    manager.setTitle("kept");
    manager.setVolume(0.5);
    part.publishVolume(0.25);
    EXPECT_EQ(manager.volume(), 0.25);
    EXPECT_EQ(manager.title(), "kept");
    EXPECT_EQ(part.artworkRequests(), 0u) << "no artwork request";
}

TEST(VRLHostNowPlaying, TheVolumeIsTheApplicationVolumeWhileItIsInUse)
{
    EXPECT_EQ(VRLHostNowPlaying::volumeFor(false, -20.0f), 1.0);
    EXPECT_EQ(VRLHostNowPlaying::volumeFor(false, 0.0f), 1.0);
    EXPECT_EQ(VRLHostNowPlaying::volumeFor(true, -20.0f), VRLRemoteControlEventHandler::volumeForMasterVolume(-20.0f));
    EXPECT_EQ(VRLHostNowPlaying::volumeFor(true, 0.0f), 1.0) << "0 dB is full";
    EXPECT_LT(VRLHostNowPlaying::volumeFor(true, -20.0f), 1.0);
}

// The real host publishing to the desktop on a private session bus, read by playerctl, a real MPRIS client.
class VRLHostNowPlayingDesktop : public HostSuite<VRLHostNowPlayingDesktop>
{
public:
    static void writeDocuments(const std::filesystem::path&) {}

protected:
    static constexpr double kRate = 44100.0;

    void SetUp() override
    {
        if (!testsupport::haveProgram("playerctl") || !testsupport::haveProgram("dbus-daemon"))
            GTEST_SKIP() << "playerctl or dbus-daemon is not installed";
        ASSERT_TRUE(bus.isRunning());
        HostSuite::SetUp();
        // Real time: a song plays on for as long as the test looks at it.
        session::AudioSession::sharedInstance().setPacingSpeed(1.0);
        VRLNowPlayingInfoManager::reopenForTesting(); // the host's centre connects to this test's bus
    }
    void TearDown() override
    {
        rig.down();
        platform::NowPlayingInfoCenter::resetDefaultCenterForTesting(); // off this test's bus before it goes
    }
    /// What the desktop reads once the host's last update is on the bus: the host publishes an update when the
    /// song's artwork has been read, on the main queue.
    static std::string shown(const std::string& format)
    {
        VRLNowPlayingInfoManager* manager = VRLNowPlayingInfoManager::sharedManager();
        platform::NowPlayingInfoCenter* center = platform::NowPlayingInfoCenter::defaultCenter();
        if (center == nullptr)
            return "no centre";
        pump(); // the host's queued updates
        pumpUntil([&] {
            const std::optional<platform::NowPlayingInfo> published = center->nowPlayingInfo();
            const platform::NowPlayingInfo set = manager->nowPlayingInfo();
            return published && published->elapsedPlaybackTime == set.elapsedPlaybackTime &&
                   published->playbackDuration == set.playbackDuration && published->playbackRate == set.playbackRate;
        });
        center->waitUntilPublished();
        return testsupport::commandOutput("playerctl --player=virelo metadata --format '" + format + "' 2>/dev/null");
    }

    testsupport::PrivateSessionBus bus;
    MusicFolderLibrary music;
};

// A Music-folder song whose file is deleted while it plays: the library reads the folder again and lists it no
// longer, while the song plays on from its open file as a Documents song does. Paused and resumed, moved back and
// forth, it plays on from where it was put, to its end, and the list goes on with the next song. Until then the
// desktop and the watch are told the song's title, artist, album and 20 seconds as the library listed them.
TEST_F(VRLHostNowPlayingDesktop, ASongWhoseFileLeftTheMusicFolderPlaysOnAndKeepsWhatIsShownOfIt)
{
    writeToneWav(music.file("gone.wav"), 16, kRate, 20.0, 440.0,
                 {{"INAM", "Harbour Bell"}, {"IART", "Nadia Brook"}, {"IPRD", "Low Tide"}});
    writeToneWav(music.file("next.wav"), 16, kRate, 4.0, 550.0);
    ASSERT_EQ(music.media->synchronize().probed, 2u);
    VRLHost& h = rig.up();
    const VRLSongIdentifier song = music.entry("gone.wav");
    const VRLSongIdentifier next = music.entry("next.wav");
    h.setSongList({song, next});
    ASSERT_TRUE(h.playSong(song, false));
    h.setPlayPosition(0.25);
    const std::string format = "{{title}}|{{artist}}|{{album}}|{{mpris:length}}|{{status}}";
    const std::string listed = "Harbour Bell|Nadia Brook|Low Tide|20000000|";
    EXPECT_EQ(shown(format), listed + "Paused") << "as the library lists it";
    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_EQ(shown(format), listed + "Playing");

    std::filesystem::remove(music.file("gone.wav"));
    ASSERT_EQ(music.media->synchronize().removed, 1u);
    ASSERT_EQ(VRLSongInfo(h.getCurrentSongIdentifier()).title(), "") << "no longer listed";
    EXPECT_EQ(h.currentSongInfo().title(), "Harbour Bell");
    EXPECT_EQ(h.currentSongDuration(), 20.0);
    // Where the song stands once it played on for a moment, and it plays.
    const auto playsOnFrom = [&h, &song](double from) {
        return pumpUntil([&] { return h.getPlayPosition() >= from + 0.2; }) &&
               h.getPlayerStatus() == VRLPlayerStatus::Play && h.getCurrentSongIdentifier().songID == song.songID;
    };
    const double deleted = h.getPlayPosition();
    ASSERT_TRUE(playsOnFrom(deleted));

    h.setPlayerStatus(VRLPlayerStatus::Pause);
    EXPECT_EQ(shown(format), listed + "Paused");
    VRLNowPlayingInfoManager* published = VRLNowPlayingInfoManager::sharedManager();
    const double paused = published->currentTime();
    EXPECT_GE(paused, deleted + 0.2) << "where it paused";
    EXPECT_LT(paused, 20.0);
    VRLAppleWatchController watch;
    std::optional<VRLAppleWatchController::Dictionary> reply;
    watch.handleWatchKitExtensionRequest({{"command", platform::PropertyValue("retrieveCurrentTrack")}},
                                         [&reply](std::optional<VRLAppleWatchController::Dictionary> r) { reply = r; });
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->at("songTitle"), platform::PropertyValue("Harbour Bell"));
    EXPECT_EQ(reply->at("artist"), platform::PropertyValue("Nadia Brook"));

    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(playsOnFrom(paused)) << "resumed: status " << static_cast<int>(h.getPlayerStatus()) << " at "
                                     << h.getPlayPosition() << " s";
    EXPECT_EQ(shown(format), listed + "Playing");
    h.setPlayPosition(0.1);
    EXPECT_LT(h.getPlayPosition(), paused) << "moved back";
    ASSERT_TRUE(playsOnFrom(2.0)) << "moved back: status " << static_cast<int>(h.getPlayerStatus()) << " at "
                                  << h.getPlayPosition() << " s";
    EXPECT_LT(h.getPlayPosition(), paused);
    h.setPlayPosition(0.95);
    ASSERT_TRUE(playsOnFrom(19.0)) << "moved forth: status " << static_cast<int>(h.getPlayerStatus()) << " at "
                                   << h.getPlayPosition() << " s";

    // It plays to its end (the sound below), and the next song follows.
    ASSERT_TRUE(pumpUntil([&] {
        return h.getCurrentSongIdentifier().songID == next.songID && h.getPlayerStatus() == VRLPlayerStatus::Play;
    }));
    EXPECT_EQ(shown("{{title}}|{{mpris:length}}|{{status}}"), "next|4000000|Playing");

    // The sound captured: before the next song's, the deleted song's last second, from 19 s where it was moved to
    // its last frame, sample for sample after the fade-in of the move (5 ms).
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() >= 0.2; }));
    const std::vector<uint8_t> bytes = rig.route.captured();
    const std::vector<double> left = pcmLeft(bytes, 0, bytes.size());
    const PcmMusicEnd nextSound = measurePcmMusicEnd(left, kRate, 0.005);
    const PcmMusicEnd goneSound =
        measurePcmMusicEnd(std::vector<double>(left.begin(), left.begin() + nextSound.start), kRate, 0.005);
    size_t first = goneSound.start;
    while (first < goneSound.end && std::fabs(left[first]) < 1e-6)
        ++first;
    // The song's frame at 19 s is 0 (a whole number of the tone's periods): its sound begins a frame later.
    const size_t frames = goneSound.end - first;
    EXPECT_NEAR(static_cast<double>(frames), kRate, 1.0) << "frames played from 19 s on";
    const size_t songFrames = 20 * static_cast<size_t>(kRate);
    size_t differing = 0;
    for (size_t i = static_cast<size_t>(kRate / 100); i < frames && frames <= songFrames; ++i)
        differing += testsupport::wordAt(bytes, (first + i) * 8) !=
                     toneSample(16, kRate, 440.0, songFrames - frames + i) * 65536;
    EXPECT_EQ(differing, 0u) << "of " << frames << " frames";
}

// ---- No song of the list left ----

struct DesktopNothingLeftCase {
    const char* name;
    int songs;       // every file of the list is deleted while the first song plays
    bool nextRepeat; // then Next, repeating the list; else the song plays to its end
};

void PrintTo(const DesktopNothingLeftCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLHostNowPlayingNothingLeft : public VRLHostNowPlayingDesktop,
                                     public ::testing::WithParamInterface<DesktopNothingLeftCase>
{
protected:
    /// A property of the player interface as dbus-send prints it.
    static std::string playerProperty(const std::string& name)
    {
        return testsupport::commandOutput(
            "dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.virelo /org/mpris/MediaPlayer2 "
            "org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:" +
            name + " 2>&1");
    }
    std::optional<VRLAppleWatchController::Dictionary> ask(VRLAppleWatchController& watch, const std::string& command)
    {
        std::optional<VRLAppleWatchController::Dictionary> reply;
        watch.handleWatchKitExtensionRequest(
            {{"command", platform::PropertyValue(command)}},
            [&reply](std::optional<VRLAppleWatchController::Dictionary> r) { reply = std::move(r); });
        return reply;
    }
};

// The files of the playing list deleted while its first song plays (a search's only result deleted from the
// Songs list, or every file of a list removed from Documents): once the song has played to its end, or Next with
// repeat found nothing to load, nothing is left to play. The desktop then shows what it shows before any song was
// chosen: stopped, an empty metadata map, and no control of a track offered (its Play would do nothing). The
// active watch remote is told that the song changed and that nothing is playable or playing.
TEST_P(VRLHostNowPlayingNothingLeft, TheDesktopShowsNothingPlaysAndTheWatchIsTold)
{
    const DesktopNothingLeftCase& c = GetParam();
    std::vector<std::string> files;
    for (int i = 0; i < c.songs; ++i) {
        files.push_back(std::string("DesktopNothingLeft") + c.name + "/0" + std::to_string(i + 1) + ".wav");
        writeToneWav(sandbox->documents() / files.back(), 16, kRate, 1.5, 440.0 + 110.0 * i,
                     {{"INAM", "River Song"}, {"IART", "Delta Trio"}});
    }
    library->scan();
    VRLHost& h = rig.up();
    auto watch = std::make_shared<VRLAppleWatchController>();
    h.setWatchObserver(watch.get());
    std::vector<std::string> watchEvents;
    auto& notify = watchkit::DarwinNotifyCenter::getDarwinNotifyCenter();
    const auto sink = notify.addSink([&watchEvents](const std::string& name) { watchEvents.push_back(name); });
    ASSERT_TRUE(ask(*watch, "activate").has_value());

    h.setRepeat(c.nextRepeat);
    const std::vector<VRLSongIdentifier> list = songEntries(files);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_EQ(shown("{{title}}|{{status}}"), "River Song|Playing");
    EXPECT_NE(playerProperty("CanPlay").find("boolean true"), std::string::npos) << playerProperty("CanPlay");
    watchEvents.clear();

    for (const std::string& file : files)
        ASSERT_TRUE(std::filesystem::remove(sandbox->documents() / file));
    if (c.nextRepeat) {
        EXPECT_FALSE(h.selectNextSong(true));
    }
    ASSERT_TRUE(pumpUntil([&] { return !h.hasCurrentSong() && h.getPlayerStatus() == VRLPlayerStatus::Stop; }));
    platform::NowPlayingInfoCenter* center = platform::NowPlayingInfoCenter::defaultCenter();
    ASSERT_NE(center, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return !center->nowPlayingInfo().has_value(); })) << "nothing plays";
    pump();
    center->waitUntilPublished();

    EXPECT_EQ(testsupport::commandOutput("playerctl --player=virelo status 2>/dev/null"), "Stopped");
    EXPECT_EQ(testsupport::commandOutput("playerctl --player=virelo metadata 2>/dev/null"), "");
    const std::string metadata = playerProperty("Metadata");
    EXPECT_NE(metadata.find("array ["), std::string::npos) << metadata;
    EXPECT_EQ(metadata.find("dict entry"), std::string::npos) << "no entry at all: " << metadata;
    for (const char* capability : {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"})
        EXPECT_NE(playerProperty(capability).find("boolean false"), std::string::npos)
            << capability << ": " << playerProperty(capability);

    const std::string prefix = VRLAppleWatchController::applicationIdentifier() + ".Player.";
    EXPECT_NE(std::find(watchEvents.begin(), watchEvents.end(), prefix + "currentTrackChanged"), watchEvents.end())
        << "the watch is told the song changed";
    EXPECT_NE(std::find(watchEvents.begin(), watchEvents.end(), prefix + "playingStatusChanged"), watchEvents.end());
    const auto track = ask(*watch, "retrieveCurrentTrack");
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(track->at("playable"), platform::PropertyValue(false));
    EXPECT_FALSE(track->contains("songTitle")) << "no title while nothing is playable";
    const auto state = ask(*watch, "retrievePlayingState");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->at("playing"), platform::PropertyValue(false));
    EXPECT_TRUE(ask(*watch, "retrieveArtwork")->at("artwork").isNull());

    notify.removeSink(sink);
    h.setWatchObserver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostNowPlayingNothingLeft,
                         ::testing::Values(DesktopNothingLeftCase{"OnlySongPlaysToItsEnd", 1, false},
                                           DesktopNothingLeftCase{"EverySongGoneThenNextRepeating", 3, true}),
                         testsupport::byName);

struct StatusCase {
    bool playing;
    double rateBefore;
    double rateAfter;
    bool republish;
};

class VRLHostNowPlayingStatus : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(VRLHostNowPlayingStatus, KeepsTheRateInStepWithTheStatus)
{
    VRLNowPlayingInfoManager manager([] { return nullptr; });
    VRLHostNowPlaying part("org.virelo.player.test.nowplaying", [&manager] { return &manager; });
    manager.setRate(GetParam().rateBefore);
    EXPECT_EQ(part.followStatus(GetParam().playing), GetParam().republish);
    EXPECT_EQ(manager.rate(), GetParam().rateAfter);
    EXPECT_EQ(part.artworkRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, VRLHostNowPlayingStatus,
                         ::testing::Values(StatusCase{true, 0.0, 1.0, false}, StatusCase{true, 1.0, 1.0, false},
                                           StatusCase{true, 0.5, 1.0, false}, StatusCase{false, 1.0, 0.0, true},
                                           StatusCase{false, 0.5, 0.0, true}, StatusCase{false, 0.0, 0.0, false}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                             return testsupport::paramName(
                                 info.index, {info.param.playing ? "playing" : "paused", "from",
                                              std::to_string(static_cast<int>(info.param.rateBefore * 10))});
                         });

} // namespace
