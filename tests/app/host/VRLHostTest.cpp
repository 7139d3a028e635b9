/*
 * Drives a VRLHost through its calls and checks what it reports: song lists and shuffle order,
 * loading, next and previous, output rates, DSD output, equaliser, volume, saved state and playing
 * a list to its end. A typical test starts the host with rig.up(), hands it a song list, loads a
 * song with playSong(), which leaves it paused, and starts it with setPlayerStatus(). The host's
 * notices arrive through the main queue, so a test calls pump() or pumpUntil() before it judges
 * what was announced. The tone files last half a second at most, so that whole lists can play out.
 */
#include "tests/app/host/HostTestSupport.h"

#include "engine/dsp/dynamics/CDynamicControl.h"
#include "engine/player/players/CAudioFilePlayerBase.h"
#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"

#include "app/host/VRLHostEQControl.h"

#include "app/library/VRLSongInfo.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/ParamName.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace hosttest;

namespace
{

// The suite's Documents: an album of three 24-bit files, an album of a 24-bit and a 16-bit file, and single songs.
const std::vector<std::string> kAlbum = {"Album/01.wav", "Album/02.wav", "Album/03.wav"};
const std::vector<std::string> kMixed = {"Mixed/01.wav", "Mixed/02.wav"};
const std::vector<std::string> kSingles = {"Singles/a.wav", "Singles/b.wav", "Singles/c.wav", "Singles/d.wav"};
// The one file that is not at 44.1 kHz; moving to it from a single is what makes the device change
// its rate.
const std::string kAt96k = "Rates/96k.wav";

// Fixture for the plain tests and base of the parameterised ones below. It names itself as the
// template argument of HostSuite and supplies the suite's files through the static
// writeDocuments().
class VRLHostTest : public HostSuite<VRLHostTest>
{
public:
    // Writes a short tone for each path listed above. The pitch rises with the index, so the album
    // files get 300, 400 and 500 and the singles 700, 750, 800 and 850. Tests rely on the lengths
    // too: the singles' 0.2 seconds are compared with the total time shown as now playing, and the
    // 0.25 seconds of an album file leave room to see a position beyond 0.1.
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (size_t i = 0; i < kAlbum.size(); ++i)
            writeToneWav(documents / kAlbum[i], 24, 44100.0, 0.25, 300.0 + 100.0 * static_cast<double>(i));
        // The two files of this album differ in bit depth alone; that is enough to keep them from
        // being opened together as one gapless song.
        writeToneWav(documents / kMixed[0], 24, 44100.0, 0.25, 500.0);
        writeToneWav(documents / kMixed[1], 16, 44100.0, 0.25, 600.0);
        for (size_t i = 0; i < kSingles.size(); ++i)
            writeToneWav(documents / kSingles[i], 24, 44100.0, 0.2, 700.0 + 50.0 * static_cast<double>(i));
        writeToneWav(documents / kAt96k, 24, 96000.0, 0.5, 1000.0);
    }

protected:
    // Asks the host again on each call, because the current player changes when the output moves
    // between PCM and DSD. A reference kept across such a change would name the player that no
    // longer serves the song. The host must be up.
    CAudioFilePlayerBase& player() { return *rig.host->getCurrentPlayer(); }
};

// Tells whether both lists hold the same entries, whatever their order. The lists are taken by
// value since both get sorted by songID before the comparison, which leaves the caller's lists in
// their order. An entry that is missing, added or doubled makes the result false.
bool isPermutation(std::vector<VRLSongIdentifier> a, std::vector<VRLSongIdentifier> b)
{
    auto byId = [](const VRLSongIdentifier& x, const VRLSongIdentifier& y) { return x.songID < y.songID; };
    std::sort(a.begin(), a.end(), byId);
    std::sort(b.begin(), b.end(), byId);
    return a == b;
}

// ---- Song lists, shuffle and modes ----

TEST_F(VRLHostTest, ShuffledListOfOneEntryIsThatEntry)
{
    VRLHost& h = rig.up();
    const auto list = songEntries({kSingles[0]});
    h.setSongList(list);
    EXPECT_EQ(h.getShuffledSongList(), list);
}

TEST_F(VRLHostTest, ShuffleKeepsEveryEntryOnceAndPutsTheCurrentSongFirst)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    // The song is loaded before the list is set, because setSongList() makes the shuffled order at
    // once and can put a song first only if it is already current.
    ASSERT_TRUE(h.playSong(list[2], false));
    h.setSongList(list);
    const auto& shuffled = h.getShuffledSongList();
    ASSERT_EQ(shuffled.size(), list.size());
    EXPECT_TRUE(isPermutation(shuffled, list));
    EXPECT_EQ(shuffled[0].songID, list[2].songID);
    EXPECT_EQ(shuffled[0].filePath, kSingles[2]) << "entry 0 is a copy of the current song";
}

TEST_F(VRLHostTest, ShufflesMadeInTheSameSecondDiffer)
{
    // Ten orders of four songs made one right after the other: with one generator for the run they are not all
    // alike (all ten alike by chance: 1 in 24^9).
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    // No song is loaded, so no entry is held at the front and all four can move: 4! = 24 possible
    // orders.
    h.setSongList(list);
    std::vector<std::vector<VRLSongIdentifier>> orders;
    for (int i = 0; i < 10; ++i) {
        h.buildShuffleOrder();
        orders.push_back(h.getShuffledSongList());
        EXPECT_TRUE(isPermutation(orders.back(), list));
    }
    // The count includes the first order itself, so it is at least 1; 10 would mean that every
    // rebuild gave the same order.
    EXPECT_NE(std::count(orders.begin(), orders.end(), orders.front()), 10);
}

TEST_F(VRLHostTest, WithoutACurrentSongEveryEntryIsShuffled)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    // Set with nothing loaded, unlike in the test above where the current song takes entry 0: here
    // there is no song to put first, and the order must still hold all four entries.
    h.setSongList(list);
    EXPECT_TRUE(isPermutation(h.getShuffledSongList(), list));
    EXPECT_FALSE(h.hasCurrentSong());
}

TEST_F(VRLHostTest, ShuffleModesReshuffleOnlyWhenComingFromListOrder)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    // Loaded after the list was set, so the order made by setSongList() knew no current song and
    // has this one in front only by chance. Its place at entry 0 after the mode change therefore
    // points to a rebuild.
    ASSERT_TRUE(h.playSong(list[3], false));
    h.setPlayerMode(VRLPlayerMode::Shuffle);
    EXPECT_EQ(h.getShuffledSongList()[0].songID, list[3].songID) << "mode 2 after mode 1 rebuilt the order";
    const auto before = h.getShuffledSongList();
    // Makes another song current before the second mode change. A rebuild would now put list[1]
    // first, while the kept order still begins with list[3], so the comparison below tells the two
    // apart.
    ASSERT_TRUE(h.playSong(list[1], false));
    h.setPlayerMode(VRLPlayerMode::OneShuffledSong);
    EXPECT_EQ(h.getShuffledSongList(), before) << "mode 3 after mode 2 keeps the order";
    EXPECT_EQ(h.getPlayerMode(), VRLPlayerMode::OneShuffledSong);
}

TEST_F(VRLHostTest, SongOffsetCountsAlongTheActiveList)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    // The offset is the place of the second song minus that of the first: 3 - 0 = 3 here, and 1 -
    // 3 = -2 below.
    EXPECT_EQ(h.getSongOffset(list[0], list[3]), 3);
    EXPECT_EQ(h.getSongOffset(list[3], list[1]), -2);
    // A song that exists as a file but is not in the list: there is no distance to count, and the
    // answer is 0 rather than an error.
    VRLSongIdentifier stranger = songEntry(kAlbum[0]);
    EXPECT_EQ(h.getSongOffset(list[0], stranger), 0);
}

TEST_F(VRLHostTest, AdjacentSongStopsAtTheEndsAndSkipsVanishedSongs)
{
    VRLHost& h = rig.up();
    auto list = songEntries(kSingles);
    // An entry for a file that writeDocuments() never creates, with a made-up identifier. Inserted
    // at index 1, it stands between the first two real songs, so that a step of one from either
    // side would land on it.
    VRLSongIdentifier gone = songEntry("Singles/gone.wav");
    gone.songID = 424242;
    list.insert(list.begin() + 1, gone);
    h.setSongList(list);

    VRLSongIdentifier out;
    EXPECT_TRUE(h.getAdjacentSong(false, out)) << "no current song: the search runs forward from the first";
    EXPECT_EQ(out.filePath, kSingles[0]);

    ASSERT_TRUE(h.playSong(list[0], false));
    ASSERT_TRUE(h.getAdjacentSong(true, out));
    EXPECT_EQ(out.filePath, kSingles[1]) << "the entry whose file the library does not hold is skipped";

    ASSERT_TRUE(h.playSong(list.back(), false));
    // Repeat makes selectNextSong() wrap from the last song to the first, but getAdjacentSong()
    // only looks for a neighbour in the list and must still find none.
    h.setRepeat(true);
    EXPECT_FALSE(h.getAdjacentSong(true, out)) << "no wrap, even with repeat";

    // The last song is current and has songs before it, so the search backwards would succeed
    // here; it fails because of the audition.
    h.setAuditionMode(VRLAuditionMode::Forward);
    EXPECT_FALSE(h.getAdjacentSong(false, out)) << "nothing while an audition runs";
}

// ---- Loading ----

TEST_F(VRLHostTest, LoadLeavesTheSongPausedAndAnnouncesIt)
{
    VRLHost& h = rig.up();
    // Delivers what the start of the host queued before the log begins, so that the counts below
    // belong to the load.
    pump();
    NotificationLog log({VRLHost::curPlayTrackChangedNotification, VRLHost::playerStatusChangedNotification});
    const auto list = songEntries(kSingles);
    ASSERT_TRUE(h.playSong(list[1], false));
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_TRUE(h.hasCurrentSong());
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[1].songID);
    // The list was never handed to the host here; a single song loads as one file.
    EXPECT_EQ(h.getSongFiles().size(), 1u);
    EXPECT_EQ(h.currentSongSampleRate(), 44100.0);
    pump();
    // Exactly one track notice for one load, whereas the status may be announced more than once
    // without harm to the listeners, hence the lower bound.
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), 1);
    EXPECT_GE(log.count(VRLHost::playerStatusChangedNotification), 1);
}

TEST_F(VRLHostTest, FailedLoadPostsNothingAndReportsNoSong)
{
    VRLHost& h = rig.up();
    pump();
    // Neither the path nor the identifier belongs to a file of the suite, so the load cannot fall
    // back from one to the other.
    VRLSongIdentifier missing = songEntry("Singles/missing.wav");
    missing.songID = 77;
    NotificationLog log({VRLHost::curPlayTrackChangedNotification});
    EXPECT_FALSE(h.playSong(missing, false));
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Stop);
    EXPECT_FALSE(h.hasCurrentSong());
    EXPECT_TRUE(h.getCurrentSongIdentifier().isEmpty);
    // The failed load left the host stopped. Asking it to play must not leave it showing Play with
    // no song behind it.
    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Stop) << "a play request with nothing loaded becomes stop";
    pump();
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), 0);
}

TEST_F(VRLHostTest, AlbumOfOneFormatLoadsAsOneSongAndMixedFormatsLoadTheFileAlone)
{
    VRLHost& h = rig.up();
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    // The middle file is chosen on purpose: its index 1 differs from the 0 that a load starting at
    // the front of the album would report.
    ASSERT_TRUE(h.playSong(album[1], false));
    ASSERT_EQ(h.getSongFiles().size(), 3u);
    EXPECT_EQ(h.getCurrentTrack(), 1) << "the tapped song's place among the opened files";
    EXPECT_EQ(player().getCurrentTrack(), 1);

    const auto mixed = songEntries(kMixed, VRLSongListTypeAlbum);
    h.setSongList(mixed);
    // This is index 1 of its list as well, but the file is opened alone and is therefore track 0
    // of a song of one file. The current track counts among the opened files, not along the list.
    ASSERT_TRUE(h.playSong(mixed[1], false));
    EXPECT_EQ(h.getSongFiles().size(), 1u);
    EXPECT_EQ(h.getCurrentTrack(), 0);
}

TEST_F(VRLHostTest, OutsideListOrderAnAlbumSongEndsWithItsOwnFile)
{
    // In the one-song modes the album loads as one gapless song as well, but the tapped file is the whole song:
    // playback ends with it (at its last frame, not at the look-ahead before the next file) and stays on it.
    VRLHost& h = rig.up();
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    // Both modes run on the same host. The second round starts from the stopped state that the
    // first one ended in, so playSong() also has to load afresh after a stop.
    for (VRLPlayerMode mode : {VRLPlayerMode::OneSong, VRLPlayerMode::OneShuffledSong}) {
        h.setPlayerMode(mode);
        ASSERT_TRUE(h.playSong(album[1], false));
        EXPECT_EQ(h.getSongFiles().size(), 3u) << "mode " << static_cast<int>(mode);
        EXPECT_EQ(h.getCurrentTrack(), 1) << "mode " << static_cast<int>(mode);
        h.setPlayerStatus(VRLPlayerStatus::Play);
        ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() == VRLPlayerStatus::Stop; }))
            << "mode " << static_cast<int>(mode);
        // Lets anything still queued at the stop be delivered before the track is checked; a late
        // move to the third file would show here.
        pump();
        EXPECT_EQ(h.getCurrentTrack(), 1) << "mode " << static_cast<int>(mode);
        EXPECT_EQ(h.getCurrentSongIdentifier().songID, album[1].songID) << "mode " << static_cast<int>(mode);
    }
}

// One move inside the loaded album: the index of the file to start from and the direction. Both
// cases must lead to the middle file, since the test expects track 1 whichever way it was reached.
struct OneSongMoveCase {
    const char* label;
    size_t from;
    bool next;
};

// Adds the move as a test parameter to the ordinary fixture, so the cases use the same files and
// rig.
class VRLHostOneSongMove : public VRLHostTest, public ::testing::WithParamInterface<OneSongMoveCase>
{
};

TEST_P(VRLHostOneSongMove, FileMovedToPlaysToItsEndAndNoFurther)
{
    // One-song mode with the album loaded: next and previous move to the neighbouring file, which then is the
    // whole song. Paced in real time, so that its playing position can be seen.
    session::AudioSession::sharedInstance().setPacingSpeed(1.0);
    VRLHost& h = rig.up();
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    h.setPlayerMode(VRLPlayerMode::OneSong);
    // Loads a file other than the one that is to be heard in full. The end of playback was set for
    // this file first and has to move along with the selection.
    ASSERT_TRUE(h.playSong(album[GetParam().from], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(GetParam().next ? h.selectNextSong(true) : h.selectPreviousSong(true));
    EXPECT_EQ(h.getCurrentTrack(), 1);
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, album[1].songID);
    // The wait also ends when playback stops, so a file that ends too early fails at the position
    // check below instead of running into the time limit. At 0.25 seconds a file is long enough
    // for 0.1 to be seen.
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() > 0.1 || h.getPlayerStatus() != VRLPlayerStatus::Play; }));
    EXPECT_GT(h.getPlayPosition(), 0.1) << "the file plays";
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() == VRLPlayerStatus::Stop; }));
    pump();
    EXPECT_EQ(h.getCurrentTrack(), 1) << "and playback ends with it";
}

// First to second by next, third to second by previous: 0 + 1 = 1 and 2 - 1 = 1. The labels become
// the names of the tests.
INSTANTIATE_TEST_SUITE_P(Moves, VRLHostOneSongMove,
                         ::testing::Values(OneSongMoveCase{"NextFromTheFirstFile", 0, true},
                                           OneSongMoveCase{"PreviousFromTheLastFile", 2, false}),
                         testsupport::byLabel);

TEST_F(VRLHostTest, AListEntryWithAStaleIdentifierIsFoundByItsFilePath)
{
    // The library gave the file a new identifier since the list was made: the next file of the gapless song
    // still becomes the current song through its path, as the load found the file.
    VRLHost& h = rig.up();
    auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    album[1].songID = 987654321;
    h.setSongList(album);
    // Starts one file before the altered entry, so that the move reaches it inside the song that
    // is already open and not by a load of its own.
    ASSERT_TRUE(h.playSong(album[0], false));
    ASSERT_EQ(h.getSongFiles().size(), 3u);
    EXPECT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(h.getCurrentTrack(), 1);
    EXPECT_EQ(h.getCurrentSongIdentifier().filePath, kAlbum[1]);
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, 987654321u) << "the list's entry, as the list holds it";
}

// ---- Next and previous ----

TEST_F(VRLHostTest, NextAtTheLastSongFailsWithoutRepeatAndWrapsWithIt)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    // The last entry has no successor, which leaves the repeat setting alone to decide what next
    // does.
    ASSERT_TRUE(h.playSong(list.back(), false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    // Refusing the move must be free of side effects: the same song goes on playing, as the two
    // checks after it show.
    EXPECT_FALSE(h.selectNextSong(true));
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list.back().songID);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play) << "playback untouched";

    h.setRepeat(true);
    EXPECT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list.front().songID);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play) << "playing on";
    // The status tells what was asked for and isPlaying() whether the transport runs; after a wrap
    // to another song both must agree.
    EXPECT_TRUE(h.isPlaying());
}

TEST_F(VRLHostTest, PreviousAtTheFirstSongRestartsItWithTheStatusKept)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list.front(), false));
    // Unlike next at the last song, previous at the first one reports success without repeat: it
    // goes back to the start of the song. The song was loaded and never started, so the status to
    // keep is Pause.
    EXPECT_TRUE(h.selectPreviousSong(true));
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list.front().songID);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_EQ(h.getPlayPosition(), 0.0);
}

TEST_F(VRLHostTest, OneSongModeWithRepeatRestartsTheSongOnNext)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    h.setPlayerMode(VRLPlayerMode::OneSong);
    h.setRepeat(true);
    // The last song is used because repeat in list order would wrap from it to the first one.
    // Staying on it shows that the mode, not the list, decides where next goes.
    ASSERT_TRUE(h.playSong(list.back(), false));
    EXPECT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list.back().songID);
}

TEST_F(VRLHostTest, MovingToAnotherSongReportsFailureWhenNothingLoads)
{
    VRLHost& h = rig.up();
    auto list = songEntries({kSingles[0]});
    // Two entries that cannot be loaded, so the search has to go on past the first failure and
    // still come to an end at the last entry.
    for (int i = 0; i < 2; ++i) {
        VRLSongIdentifier bad = songEntry("Singles/none" + std::to_string(i) + ".wav");
        bad.songID = 900 + static_cast<uint64_t>(i);
        list.push_back(bad);
    }
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    EXPECT_FALSE(h.selectNextSong(true)) << "every later entry failed: the caller must be able to fall back";
    // As at the last entry: the song stays loaded with its status.
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_TRUE(h.hasCurrentSong());
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[0].songID);
}

TEST_F(VRLHostTest, PreviousInsideAGaplessSongMovesToThePreviousFileAndPlaysOn)
{
    VRLHost& h = rig.up();
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    ASSERT_TRUE(h.playSong(album[2], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    // The song began at album[2], the third of the three opened files, so previous has a file to
    // go to without leaving the gapless song: track 2 - 1 = 1. The list entry has to follow the
    // track.
    EXPECT_TRUE(h.selectPreviousSong(true));
    EXPECT_EQ(h.getCurrentTrack(), 1);
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, album[1].songID);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(h.isPlaying());
}

// ---- Device, rates and quality ----

TEST_F(VRLHostTest, PlayWithoutAnOpenableDeviceReportsTheErrorAndStaysStopped)
{
    session::AudioSession::sharedInstance().setOutputDeviceName("virelo_no_such_pcm");
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    // Loading succeeds although the device cannot be opened; the failure shows up with the play
    // request. The status must then fall back to Stop, since Play would claim a sound that nobody
    // hears.
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Stop);
    EXPECT_FALSE(h.getLastDeviceError().empty());
    EXPECT_FALSE(h.isPlaying());
}

// The rates a test device offers, the rate asked for and the rate the host must choose. The name
// becomes the name of the test.
struct FallbackCase {
    const char* name;
    std::vector<unsigned> hardwareRates;
    double wanted;
    double chosen;
};

class VRLHostRateTest : public VRLHostTest, public ::testing::WithParamInterface<FallbackCase>
{
};

TEST_P(VRLHostRateTest, ChosenRateIsSelectable)
{
    // The state belongs to the test device and has to be filled in before rig.up(), because the
    // host reads the device's rates when it starts.
    auto state = rig.route.testPcm("Test DAC");
    state->rates = GetParam().hardwareRates;
    VRLHost& h = rig.up();
    // The host reports its rates as doubles while the test device holds them as unsigned integers,
    // so they are converted for the comparison.
    std::vector<double> probed(GetParam().hardwareRates.begin(), GetParam().hardwareRates.end());
    EXPECT_EQ(h.getHardwareSampleRates(), probed);
    EXPECT_EQ(h.chooseOutputSampleRate(GetParam().wanted), GetParam().chosen);
}

// A wanted rate that the device offers is kept. 88200 is missing from both lists that are asked
// for it: the first has 192000 and gives that, the second does not and gives its highest rate,
// 96000. DSD over PCM carries 16 DSD bits per channel in a PCM frame, so 2822400 needs 2822400 /
// 16 = 176400, which the last device has.
INSTANTIATE_TEST_SUITE_P(
    Rates, VRLHostRateTest,
    ::testing::Values(FallbackCase{"SelectableRateItself", {44100, 48000, 96000}, 48000.0, 48000.0},
                      FallbackCase{"FallsBackTo192k", {44100, 96000, 192000}, 88200.0, 192000.0},
                      FallbackCase{"Without192kTheHighestPcmRate", {44100, 48000, 96000}, 88200.0, 96000.0},
                      FallbackCase{"DsdOverPcmRateIsSelectable", {44100, 176400}, 2822400.0, 2822400.0}),
    testsupport::byName);

TEST_F(VRLHostTest, DesktopSeesPlayingWhileARateChangeHoldsTheTransportBack)
{
    auto state = rig.route.testPcm("Test DAC");
    // Both songs' rates are on offer, so the step from the 44.1 kHz single to the 96 kHz file asks
    // for a real change and not for a fallback.
    state->rates = {44100, 96000};
    VRLHost& h = rig.up();
    // With this on, the device follows the rate of the song; the change below depends on it.
    h.setSynchronizeSampleRate(true);
    const auto list = songEntries({kSingles[0], kAt96k});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);

    // The load is done when this returns but the device still runs at the old rate. For that short
    // time the status says Play while the transport stands still, and the checks that follow pin
    // down what each observer sees.
    ASSERT_TRUE(h.selectNextSong(true));
    ASSERT_TRUE(h.isRateChangePending()) << "the device changes rate a moment after the load";
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_FALSE(h.isPlaying()) << "the transport waits for the new rate";
    VRLNowPlayingInfoManager* nowPlaying = VRLNowPlayingInfoManager::sharedManager();
    EXPECT_EQ(nowPlaying->rate(), 1.0) << "the desktop is told the song plays, as it will in a moment";
    pump();
    EXPECT_EQ(nowPlaying->rate(), 1.0);
    // Waits for both conditions, since the end of the rate change is not in itself proof that the
    // transport has started again.
    ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending() && h.isPlaying(); }));
    EXPECT_EQ(nowPlaying->rate(), 1.0);
    // A real pause, in contrast to the wait above, does reach the desktop as rate 0.
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    pump();
    EXPECT_EQ(nowPlaying->rate(), 0.0);
}

TEST_F(VRLHostTest, EqualiserModelDrivesTheHostAndKnowsWhenItIsBypassed)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    ASSERT_TRUE(h.playSong(list[0], false));
    // Connects the one shared equaliser model to the host that is up. The pointer stays in use
    // below even while no host exists.
    VRLEQManager* model = VRLHostEQControl::connectSharedModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(VRLHostEQControl::connectSharedModel(), model) << "one model, connected again";

    model->setEqSwitch(true);
    ASSERT_TRUE(model->eqSwitch());
    // A reference into the model's own presets, used again further down. Its first three bands are
    // 5, 4 and 3.5, as the checks show.
    const VRL10BandEQParameter& bassBooster = model->presets()[0];
    model->set(&bassBooster);
    EXPECT_EQ(h.getEQBandGain(0), 5.0f) << "the preset reaches the current player";
    EXPECT_EQ(h.getEQBandGain(2), 3.5f);
    // Read at the player itself as well, to show that the gain is not merely remembered by the
    // host.
    EXPECT_EQ(player().getDynamicControl()->getEqBandGain(1), 4.0f);

    // DSD output bypasses the equaliser: the switch cannot be used, and reads off, while it lasts.
    h.applyOutputSampleRate(2822400.0);
    ASSERT_TRUE(h.isDsdOutput());
    EXPECT_FALSE(model->eqSwitchEnabled());
    EXPECT_FALSE(model->eqSwitch());
    EXPECT_EQ(h.getEQBandGain(0), 0.0f) << "the DSD-output player plays without the equaliser";
    EXPECT_EQ(player().getDynamicControl()->getEqBandGain(1), 0.0f);

    // A preset chosen meanwhile is stored, and heard once the output is PCM again.
    model->set(&model->presets()[3]); // "Treble Booster"
    // The last band stays at 0 for now, because the player in use is the one for DSD output.
    EXPECT_EQ(h.getEQBandGain(9), 0.0f);
    h.applyOutputSampleRate(44100.0);
    EXPECT_TRUE(model->eqSwitchEnabled());
    EXPECT_TRUE(model->eqSwitch());
    EXPECT_EQ(h.getEQBandGain(9), 5.0f) << "the user's equaliser came back with the PCM output";
    // Band 0 had 5 from the bass preset before the change. It is 0 now because the preset chosen
    // during DSD output replaced the earlier one as a whole.
    EXPECT_EQ(h.getEQBandGain(0), 0.0f);
    // Brings back the preset with 5 in band 0, so that the checks below can tell a flat host (0)
    // from the gains the model keeps (5).
    model->set(&bassBooster);

    // Switching off sends zeros to the host and leaves the model's own values alone, which is why
    // they can be sent again later.
    model->setEqSwitch(false);
    EXPECT_EQ(h.getEQBandGain(0), 0.0f) << "switched off, the host holds a flat equaliser";
    EXPECT_EQ(model->retrieveEQGain(0), 5.0f) << "while the model keeps the gains";

    // Without a host the model still holds its gains, and a new host gets them when connected.
    model->setEqSwitch(true);
    // The host behind h is gone from here on, so the rest of the test goes through rig.host.
    rig.down();
    // Changes one band while there is no host to receive it. The new host must get this 2 in band
    // 3 along with the 5 in band 0 from the preset, so the full set is sent at connection and not
    // just the latest change.
    model->setEQGain(2.0f, 3);
    rig.up();
    // Starting a host does not hand it the gains by itself in this test; the connection is made
    // anew for each host.
    VRLHostEQControl::connectSharedModel();
    EXPECT_EQ(rig.host->getEQBandGain(3), 2.0f);
    EXPECT_EQ(rig.host->getEQBandGain(0), 5.0f);
    // The model is shared and outlives the host, so it is switched off and disconnected to keep
    // its gains out of later tests.
    model->setEqSwitch(false);
    VRLHostEQControl::disconnectSharedModel();
}

TEST_F(VRLHostTest, DsdDeviceMovesTheSongToTheDsdPlayerWithoutVolumeOrEqualiser)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    ASSERT_TRUE(h.playSong(list[0], false));
    // Has to come before the volume is set: with the application volume off, the host keeps the
    // volume at 0.
    h.setMasterVolumeEnabled(true);
    h.setMasterVolume(-10.0f);
    h.setEQMasterGain(-3.0f);
    h.setEQBandGain(4.0f, 2);
    // Gains on two bands and the master gain, with different values and signs, so that a mixed-up
    // band or a lost sign would show after the return to PCM.
    h.setEQBandGain(-2.5f, 9);
    ASSERT_EQ(h.getOutputMode(), VRLOutputMode::Pcm);

    h.applyOutputSampleRate(2822400.0);
    EXPECT_EQ(h.getOutputMode(), VRLOutputMode::Dsd) << "a 1-bit device is served by the DSD-output player";
    EXPECT_TRUE(h.isDsdOutput());
    // The player's volume and the host's are read apart on purpose. The player is at 0, its
    // neutral level, while the host still answers with the -10 that the user chose and that the
    // PCM player needs later.
    EXPECT_EQ(player().getMasterVolume(), 0.0f) << "no volume on DSD output";
    EXPECT_EQ(h.getMasterVolume(), -10.0f) << "the user's volume stays what the user set";
    EXPECT_EQ(h.getEQMasterGain(), 0.0f) << "no equaliser on DSD output";
    EXPECT_EQ(h.getEQBandGain(2), 0.0f);
    EXPECT_EQ(h.getEQBandGain(9), 0.0f);
    h.setEQBandGain(6.0f, 5);
    EXPECT_EQ(h.getEQBandGain(5), 0.0f) << "the DSD-output player stays neutral";
    // The song has moved along with the output: the new player has it open, and the status is
    // still the Pause that the load left.
    EXPECT_TRUE(player().hasInput());
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);

    // Nothing is set again before the checks below, so the volume and the gains they find are
    // those the host kept during DSD output.
    h.applyOutputSampleRate(44100.0);
    EXPECT_EQ(h.getOutputMode(), VRLOutputMode::Pcm);
    EXPECT_EQ(player().getMasterVolume(), -10.0f) << "the PCM-output player plays at the user's volume again";
    EXPECT_EQ(h.getMasterVolume(), -10.0f);
    EXPECT_EQ(h.getEQMasterGain(), -3.0f);
    EXPECT_EQ(h.getEQBandGain(2), 4.0f);
    EXPECT_EQ(h.getEQBandGain(9), -2.5f);
    EXPECT_TRUE(player().hasInput());
}

TEST_F(VRLHostTest, QualityChangeWhilePlayingKeepsPlaying)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(h.isPlaying());
    // Inverts the present setting instead of giving a fixed value, so that this is a change
    // whatever the host started with.
    h.setHighQualityConversion(!h.isHighQualityConversion());
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(h.isPlaying()) << "the status shown is what plays";
}

TEST_F(VRLHostTest, VolumeFollowsTheApplicationVolumeSwitch)
{
    VRLHost& h = rig.up();
    // Switched off explicitly, so the test does not depend on the setting the host starts with. A
    // volume set in this state has no effect.
    h.setMasterVolumeEnabled(false);
    h.setMasterVolume(-20.0f);
    EXPECT_EQ(h.getMasterVolume(), 0.0f) << "the system volume is in use";
    // The call answers with the state the switch is in afterwards: true here, false when it is
    // switched off below.
    EXPECT_TRUE(h.setMasterVolumeEnabled(true));
    h.setMasterVolume(-20.0f);
    EXPECT_EQ(h.getMasterVolume(), -20.0f);
    EXPECT_FALSE(h.setMasterVolumeEnabled(false));
    EXPECT_EQ(h.getMasterVolume(), 0.0f) << "switching resets the volume";
}

TEST_F(VRLHostTest, EqualiserGainsGoToTheCurrentPlayerAndBadBandsAreRefused)
{
    VRLHost& h = rig.up();
    h.setEQBandGain(4.5f, 3);
    h.setEQMasterGain(-3.0f);
    EXPECT_EQ(h.getEQBandGain(3), 4.5f);
    EXPECT_EQ(player().getDynamicControl()->getEqBandGain(3), 4.5f);
    EXPECT_EQ(h.getEQMasterGain(), -3.0f);
    // The bands run from 0 to 9, so 10 and -1 are the nearest numbers outside at either end. They
    // must be ignored without touching memory beyond the gains, and reading band 10 answers 0.
    h.setEQBandGain(6.0f, 10);
    h.setEQBandGain(6.0f, -1);
    EXPECT_EQ(h.getEQBandGain(10), 0.0f);
}

TEST_F(VRLHostTest, SavedStateComesBack)
{
    {
        // This reference lives in a block of its own because rig.down() ends the host it refers
        // to; the second half of the test gets a new one.
        VRLHost& h = rig.up();
        const auto list = songEntries(kSingles);
        h.setSongList(list);
        ASSERT_TRUE(h.playSong(list[2], false));
        // Coming from list order, this rebuilds the shuffled order with the current song, list[2],
        // in front. The last check of the test looks for that song at entry 0 after the restart.
        h.setPlayerMode(VRLPlayerMode::Shuffle);
        h.setRepeat(true);
        h.setMasterVolumeEnabled(true);
        h.setMasterVolume(-6.0f);
        rig.settings->setResumePlayback(true);
        // Saved before the host goes down, so that the next rig.up() finds these values.
        rig.settings->save();
        rig.down();
    }
    VRLHost& h = rig.up();
    EXPECT_EQ(h.getPlayerMode(), VRLPlayerMode::Shuffle);
    EXPECT_TRUE(h.isRepeat());
    EXPECT_TRUE(h.isMasterVolumeEnabled());
    EXPECT_EQ(rig.settings->getMasterVolume(), -6.0f);
    // Setting the volume switch resets the volume to 0. Had the stored volume been applied first,
    // the switch would have wiped out the -6.
    EXPECT_EQ(h.getMasterVolume(), -6.0f) << "the switch comes back before the volume, which keeps its value";
    // The modes and the volume are back once the host is up, while the song lists are asked for by
    // this separate call.
    h.restoreSongLists();
    ASSERT_EQ(h.getSongList().size(), kSingles.size());
    EXPECT_EQ(h.getSongList()[2].filePath, kSingles[2]);
    EXPECT_EQ(h.getShuffledSongList()[0].filePath, kSingles[2]);
}

TEST_F(VRLHostTest, LoadedSongIsShownAsNowPlayingAndReportedOnce)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[1], false));
    pump();
    // Built from the same list entry, so the titles expected are those the library gives for the
    // file and need not be spelled out here.
    const VRLSongInfo info(list[1]);
    VRLNowPlayingInfoManager* nowPlaying = VRLNowPlayingInfoManager::sharedManager();
    EXPECT_EQ(nowPlaying->title(), info.title());
    EXPECT_EQ(nowPlaying->album(), info.validatedAlbumTitle());
    EXPECT_NEAR(nowPlaying->totalTime(), 0.2, 0.001);
    EXPECT_EQ(nowPlaying->rate(), 0.0) << "paused";

    // Together with the load above this makes three loads of two songs: b, b and c. The stored
    // list must therefore hold 2 entries, not 3.
    ASSERT_TRUE(h.playSong(list[1], false));
    ASSERT_TRUE(h.playSong(list[2], false));
    pump();
    const auto played = platform::UserDefaults::standard().arrayForKey(VRLHost::playedSongInfoKey);
    ASSERT_TRUE(played.has_value());
    EXPECT_EQ(played->size(), 2u) << "a song played twice is listed once";
}

// ---- Playing through the list ----

TEST_F(VRLHostTest, ListOrderWithoutRepeatEndsWithTheFirstSongLoadedAndPaused)
{
    VRLHost& h = rig.up();
    const auto list = songEntries({kSingles[0], kSingles[1]});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    // The notice of the first load is delivered before the log starts, so the two track notices
    // expected below come from playing.
    pump();
    NotificationLog log({VRLHost::curPlayTrackChangedNotification, VRLHost::playerStatusChangedNotification});
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() != VRLPlayerStatus::Play; }));
    pump();
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_FALSE(h.isPlaying());
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[0].songID);
    EXPECT_GE(log.count(VRLHost::curPlayTrackChangedNotification), 2) << "the second song, then the first again";
    // The last notice is about the track and not about the status, so a listener that reacts to it
    // finds the host already paused on the first song.
    EXPECT_EQ(log.order().back(), VRLHost::curPlayTrackChangedNotification);
}

TEST_F(VRLHostTest, GaplessAlbumMovesThroughItsFilesWithoutReloading)
{
    VRLHost& h = rig.up();
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    ASSERT_TRUE(h.playSong(album[0], false));
    std::vector<int> tracks;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Notes the host's track at the moment of delivery. The scoped observer is removed at the end
    // of the test, before the vector and the host reference it captures go out of use.
    platform::ScopedObserver observer(center, center.addObserver(VRLHost::curPlayTrackChangedNotification,
                                                                 [&](const std::string&, const void*, const auto&) {
                                                                     tracks.push_back(h.getCurrentTrack());
                                                                 }));
    pump();
    // The observer was added before the notice of the load was delivered, so that notice has been
    // recorded by now and is dropped here.
    tracks.clear();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() != VRLPlayerStatus::Play; }));
    pump();
    // Announcements carry no data and the screens read the host when they run; at this pace the last file can be
    // over by then, so the count tells the moves: file 2, file 3, then the first song loaded again at the end.
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0], 1);
    // Either 2, the third file, or already 0 if the list had ended by the time the notice was
    // delivered; it cannot still be the second file.
    EXPECT_NE(tracks[1], 1);
    EXPECT_EQ(tracks[2], 0);
    EXPECT_EQ(h.getSongFiles().size(), 3u);
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, album[0].songID) << "the end: the first song, paused";
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
}

// The track and status notices tell what held when they were queued, which the host may have left behind by the
// time the main queue delivers them. Here the main queue runs only after the whole album has played and the host's
// tick has ended the list (the first song loaded again and paused): the notices still tell that each file started
// playing, at its rate, and that the first song loaded again at the end did not.
TEST_F(VRLHostTest, NoticesDeliveredAfterTheListEndedTellWhichFilesStartedPlaying)
{
    VRLHost& h = rig.up();
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    pump();
    struct TrackNotice {
        std::string path;
        std::string rate;
        bool playing = false;
        VRLPlayerStatus statusAtDelivery = VRLPlayerStatus::Stop;
    };
    // What each track notice carried, next to the status the host had on delivery. Comparing the
    // two shows that the carried values stem from the time of queueing.
    std::vector<TrackNotice> tracks;
    // Set up before the song is loaded and started, so that it does not miss the first file.
    StartedSongs started;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver trackObserver(
        center,
        center.addObserver(VRLHost::curPlayTrackChangedNotification,
                           [&](const std::string&, const void*, const platform::NotificationCenter::UserInfo& info) {
                               TrackNotice notice;
                               // A notice without a key leaves the field at its default, an empty
                               // text or false, so missing data fails the checks below.
                               if (const auto path = info.find(VRLHost::curPlayTrackPathKey); path != info.end())
                                   notice.path = path->second;
                               if (const auto rate = info.find(VRLHost::curPlayTrackSampleRateKey); rate != info.end())
                                   notice.rate = rate->second;
                               const auto playing = info.find(VRLHost::playingKey);
                               notice.playing = playing != info.end() && playing->second == "1";
                               notice.statusAtDelivery = h.getPlayerStatus();
                               tracks.push_back(notice);
                           }));
    ASSERT_TRUE(h.playSong(album[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    CAudioFilePlayerBase& p = player();
    // Up to 1000 naps of 10 ms, about 10 seconds. It sleeps instead of calling pump(), since
    // pumping would deliver the notices this test needs to hold back.
    for (int i = 0; i < 1000 && !p.isContinuousEndReached(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(p.isContinuousEndReached()) << "the album plays out without the main queue";
    const uint64_t listEnds = h.getListEndCount();
    h.timerCallback(); // the tick that finds the end: the later files become current, then the list ends
    ASSERT_EQ(h.getListEndCount(), listEnds + 1);
    pump();

    // Three starts although there are four track notices: the fourth is the first file loaded
    // again, which does not play.
    EXPECT_EQ(started.paths(), kAlbum);
    ASSERT_EQ(tracks.size(), kAlbum.size() + 1) << "each file, then the first song loaded again";
    // The rate travels as text without decimals.
    for (const TrackNotice& notice : tracks)
        EXPECT_EQ(notice.rate, "44100") << notice.path;
    EXPECT_NE(tracks[1].statusAtDelivery, VRLPlayerStatus::Play) << "delivered after the list's end";
    EXPECT_EQ(tracks.back().path, kAlbum[0]);
    EXPECT_FALSE(tracks.back().playing) << "loaded again at the end, paused";
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
}

TEST_F(VRLHostTest, ShufflePlaysEverySongOnceAndReportsWhatPlays)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    h.setPlayerMode(VRLPlayerMode::Shuffle);
    // What the host's notices report as playing, whenever the main queue delivers them.
    StartedSongs played;
    // Starts at entry 0 of the shuffled order; from a later entry the songs before it would not be
    // played.
    ASSERT_TRUE(h.playSong(h.getShuffledSongList()[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() != VRLPlayerStatus::Play; }));
    pump();
    std::vector<std::string> expected;
    // Read after the list has ended, so an order rebuilt during playback would most likely not
    // match what was played.
    for (const auto& entry : h.getShuffledSongList())
        expected.push_back(entry.filePath);
    EXPECT_EQ(played.songs(), expected);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_FALSE(h.isPlaying());
}

TEST_F(VRLHostTest, OneSongModeWithoutRepeatStopsAtTheSongsEnd)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    h.setPlayerMode(VRLPlayerMode::OneSong);
    ASSERT_TRUE(h.playSong(list[1], false));
    pump();
    NotificationLog log({VRLHost::playerStatusChangedNotification});
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() == VRLPlayerStatus::Stop; }));
    // Pumps on for a moment after the stop, so that a move to the next song, or a restart of this
    // one, would have time to show.
    pump(0.12);
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[1].songID);
    EXPECT_FALSE(h.isPlaying());
    EXPECT_GE(log.count(VRLHost::playerStatusChangedNotification), 2) << "playing, then stopped";
}

// ---- A list that names a song more than once ----

struct RepeatedEntryCase {
    const char* name;
    // The mode also decides which list is the active one, and with it the order in which the
    // entries are expected.
    VRLPlayerMode mode;
    bool album;               // entries of album lists, loaded as gapless groups
    std::vector<int> entries; // indices into kSingles (or kAlbum)
};

// In a list such as 0, 1, 0 the song alone does not tell the place. A search for it would find
// entry 0 from entry 2 as well, go on to entry 1 and never reach the end. The other cases repeat
// this with pairs, in shuffled order and across two gapless groups of the same album.
const std::vector<RepeatedEntryCase> kRepeatedEntryCases = {
    {"SongBetweenTwiceInListOrder", VRLPlayerMode::ListOrder, false, {0, 1, 0}},
    {"SongsTwiceInListOrder", VRLPlayerMode::ListOrder, false, {0, 1, 0, 1}},
    {"SongsTwiceShuffled", VRLPlayerMode::Shuffle, false, {0, 1, 2, 0, 1, 2}},
    {"AlbumTwiceInListOrder", VRLPlayerMode::ListOrder, true, {0, 1, 2, 0, 1, 2}},
};

// GoogleTest finds this overload by the type of its argument and prints the case by name in its
// messages; otherwise it would print the bytes of the struct.
void PrintTo(const RepeatedEntryCase& c, std::ostream* os)
{
    *os << c.name;
}

// The ordinary fixture with a list of repeated entries as its parameter.
class VRLHostRepeatedEntry : public VRLHostTest, public ::testing::WithParamInterface<RepeatedEntryCase>
{
};

// Each entry plays once, in the order of the active list, and the list ends as any list does: its first song
// loaded again and paused.
TEST_P(VRLHostRepeatedEntry, EachEntryPlaysOnceAndTheListEnds)
{
    const RepeatedEntryCase& c = GetParam();
    VRLHost& h = rig.up();
    std::vector<std::string> paths;
    for (int i : c.entries)
        paths.push_back(c.album ? kAlbum[static_cast<size_t>(i)] : kSingles[static_cast<size_t>(i)]);
    // The mode is set before the list, so the list is handed over with the mode that it will be
    // played in.
    h.setPlayerMode(c.mode);
    h.setSongList(songEntries(paths, c.album ? VRLSongListTypeAlbum : VRLSongListTypeSongs));
    // A copy, taken before playback, so that the expectation does not follow a list the host might
    // change while it plays.
    const std::vector<VRLSongIdentifier> active =
        c.mode == VRLPlayerMode::Shuffle ? h.getShuffledSongList() : h.getSongList();
    // The files that start playing, as the host's notices tell it however late they are delivered.
    StartedSongs played;
    ASSERT_TRUE(h.playSong(active[0], false));
    pump();
    const uint64_t listEnds = h.getListEndCount();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    // The second condition is there for a list that never ends: with 3 entries the wait is over at
    // the seventh start, and the checks below fail with what was played.
    ASSERT_TRUE(pumpUntil(
        [&] { return h.getPlayerStatus() != VRLPlayerStatus::Play || played.paths().size() > 2 * active.size(); }));
    pump();
    std::vector<std::string> expected;
    for (const VRLSongIdentifier& entry : active) {
        // Shuffling may put the two entries of a song side by side, and such a pair is expected
        // once. An order of 0, 1, 1, 2, 0, 2 gives five songs: 0, 1, 2, 0, 2.
        if (expected.empty() || expected.back() != entry.filePath)
            expected.push_back(entry.filePath);
    }
    EXPECT_EQ(played.songs(), expected);
    // Counted from just before playback, so the end must be reached once and not passed again.
    EXPECT_EQ(h.getListEndCount(), listEnds + 1) << "the list ended once";
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_EQ(h.getCurrentSongIdentifier().filePath, active[0].filePath) << "the first song, paused";
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostRepeatedEntry, ::testing::ValuesIn(kRepeatedEntryCases), testsupport::byName);

// Next and previous walk a list that names a song twice entry by entry, with and without repeat.
TEST_F(VRLHostTest, NextAndPreviousWalkARepeatedSongEntryByEntry)
{
    VRLHost& h = rig.up();
    // The first song stands at entries 0 and 2 with different neighbours: 1 follows the first of
    // them, 2 follows the second. What comes next therefore tells which entry the host is at.
    const auto list = songEntries({kSingles[0], kSingles[1], kSingles[0], kSingles[2]});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    auto at = [&h] { return h.getCurrentSongIdentifier().filePath; };
    ASSERT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(at(), kSingles[1]);
    ASSERT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(at(), kSingles[0]);
    ASSERT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(at(), kSingles[2]) << "on from the song's second entry, not its first";
    EXPECT_FALSE(h.selectNextSong(true)) << "the last entry";
    // Back from entry 3 to entry 2. Taken for entry 0, it would have nothing before it, and the
    // next call would restart it instead of reaching entry 1.
    ASSERT_TRUE(h.selectPreviousSong(true));
    EXPECT_EQ(at(), kSingles[0]);
    ASSERT_TRUE(h.selectPreviousSong(true));
    EXPECT_EQ(at(), kSingles[1]) << "back from the song's second entry";
    // Two steps from entry 1 return to the last entry, where repeat now makes next succeed.
    ASSERT_TRUE(h.selectNextSong(true));
    ASSERT_TRUE(h.selectNextSong(true));
    h.setRepeat(true);
    ASSERT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(at(), kSingles[0]) << "round to the first entry";
    // One step more settles which entry the wrap led to: entry 0 is followed by song 1, entry 2
    // would be followed by song 2.
    ASSERT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(at(), kSingles[1]);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause) << "each move keeps the status";
}

} // namespace
