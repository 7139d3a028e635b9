// Files that change under the playing host: a song cut short in place (WAV, AIFF, DSF) ends like any song and the
// list goes on, also after a seek past the cut; files of a gapless album deleted after its load are passed over
// by next and previous, and the song announced is the one that plays; songs of a running list deleted (the first
// one included) are passed over by previous and next alike; with no song of the list left the host stops with
// nothing current and says so.
#include "tests/app/host/HostTestSupport.h"

#include "engine/player/players/CAudioFilePlayerBase.h"

#include "app/library/VRLSongInfo.h"
#include "app/services/VRLNowPlayingInfoManager.h"

#include "tests/support/AiffWriter.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <filesystem>
#include <set>

using namespace hosttest;

namespace
{

constexpr double kCutSongSeconds = 2.0;
const std::string kNext = "Next/next.wav";

/// A 16-bit AIFF of a sine at half scale on both channels.
void writeToneAiff(const std::filesystem::path& path, double rate, double seconds, double frequency)
{
    const auto frames = static_cast<uint32_t>(rate * seconds);
    std::vector<int32_t> samples(static_cast<size_t>(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * M_PI * frequency * i / rate);
        samples[2 * i] = samples[2 * i + 1] = static_cast<int32_t>(std::lround(v * 32767.0));
    }
    testsupport::AiffComm comm;
    comm.channels = 2;
    comm.frames = frames;
    comm.bits = 16;
    comm.sampleRate = rate;
    const testsupport::Bytes bytes =
        testsupport::IffWriter("AIFF")
            .chunk("COMM", testsupport::makeCommChunkData(comm))
            .chunk("SSND", testsupport::makeSsndChunkData(testsupport::packPcmBE(samples, 16)))
            .bytes();
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(testsupport::writeFile(path, bytes.data(), bytes.size()));
}

/// A DSD64 DSF of a 1 kHz sine at a quarter of full modulation.
void writeToneDsf(const std::filesystem::path& path, double seconds)
{
    testsupport::DsfSpec spec;
    spec.sampleCount = static_cast<uint64_t>(2822400.0 * seconds);
    const auto channel = testsupport::TestDeltaSigma::sine(1000.0, 0.25, 2822400.0, spec.sampleCount);
    spec.dsd = {channel, channel};
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(testsupport::writeDsf(path, spec));
}

// ---- Albums whose files vanish ----

struct VanishCase {
    const char* name;
    std::vector<int> gone; // files of the album deleted after the load
    int start;             // the album file loaded and playing
    bool next;             // next (true) or previous
    int expected;          // the album file that plays afterwards; -1: the song after the album
    bool inPlace;          // the move stays inside the loaded song, without a reload
};

const std::vector<VanishCase> kVanishCases = {
    {"NextPassesOverADeletedFile", {1}, 0, true, 2, true},
    {"PreviousPassesOverADeletedFile", {1}, 2, false, 0, true},
    {"NextAfterTheLastPlayableFileGoesToTheNextSong", {2, 3}, 1, true, -1, false},
    {"PreviousWithEveryEarlierFileGoneRestartsTheFile", {0}, 1, false, 1, false},
};

std::string albumFolder(const VanishCase& c)
{
    return std::string("Vanish") + c.name;
}

std::string albumFile(const VanishCase& c, int i)
{
    return albumFolder(c) + "/0" + std::to_string(i + 1) + ".wav";
}

const std::string kAfterAlbum = "After/one.wav";

// ---- Songs of a running list deleted: previous and next go to the nearest song that still plays ----

/// The three lists the deletions were seen with: a list of paths (two WAV files and an AIFF one), the same with the
/// AIFF file first, and an album of WAV files (which loads as one gapless song).
enum class GoneList { Paths, AiffFirst, Album };

struct GoneCase {
    const char* name;
    GoneList kind;
    std::vector<int> gone; // entries whose files are deleted while `start` plays
    int start;
    bool previous; // previous (true) or next
    bool repeat;
    int expected; // the entry that plays afterwards
};

const std::vector<GoneCase> kGoneCases = {
    {"PathsFirstGonePrevious", GoneList::Paths, {0}, 0, true, false, 1},
    {"AiffFirstGonePrevious", GoneList::AiffFirst, {0}, 0, true, false, 1},
    {"AlbumFirstGonePrevious", GoneList::Album, {0}, 0, true, false, 1},
    {"PathsFirstGoneNext", GoneList::Paths, {0}, 0, false, false, 1},
    {"AlbumFirstGoneNext", GoneList::Album, {0}, 0, false, false, 1},
    {"PathsFirstTwoGonePrevious", GoneList::Paths, {0, 1}, 0, true, false, 2},
    {"PathsCurrentAndEarlierGonePrevious", GoneList::Paths, {0, 1}, 1, true, false, 2},
    {"PathsCurrentGonePreviousGoesToTheEarlier", GoneList::Paths, {1}, 1, true, false, 0},
    {"PathsEarlierGonePreviousPassesOverIt", GoneList::Paths, {1}, 2, true, false, 0},
    {"AlbumEarlierGonePreviousPassesOverIt", GoneList::Album, {1}, 2, true, false, 0},
    {"PathsFirstGonePreviousWithRepeatWrapsToTheLast", GoneList::Paths, {0}, 0, true, true, 2},
};

void PrintTo(const GoneCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::string> goneFiles(const GoneCase& c)
{
    const std::string folder = std::string("Gone") + c.name + "/";
    switch (c.kind) {
    case GoneList::Paths:
        return {folder + "01.wav", folder + "02.wav", folder + "b.aif"};
    case GoneList::AiffFirst:
        return {folder + "b.aif", folder + "01.wav", folder + "02.wav"};
    case GoneList::Album:
        break;
    }
    return {folder + "01.wav", folder + "02.wav", folder + "03.wav"};
}

class VRLHostChangingFiles : public HostSuite<VRLHostChangingFiles>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        // Long enough that nothing ends by itself while a test looks (the capture route is paced 32x).
        writeToneWav(documents / kNext, 16, 44100.0, 12.0, 550.0);
        writeToneWav(documents / kAfterAlbum, 16, 44100.0, 12.0, 650.0);
        writeToneWav(documents / "Cut/song.wav", 16, 44100.0, kCutSongSeconds, 440.0);
        writeToneAiff(documents / "Cut/song.aiff", 44100.0, kCutSongSeconds, 440.0);
        writeToneDsf(documents / "Cut/song.dsf", kCutSongSeconds);
        writeToneWav(documents / "Seek/song.wav", 16, 44100.0, kCutSongSeconds, 440.0);
        for (const VanishCase& c : kVanishCases)
            for (int i = 0; i < 4; ++i)
                writeToneWav(documents / albumFile(c, i), 16, 44100.0, 8.0, 300.0 + 100.0 * i);
        for (const GoneCase& c : kGoneCases) {
            double frequency = 300.0;
            for (const std::string& file : goneFiles(c)) {
                if (file.ends_with(".aif"))
                    writeToneAiff(documents / file, 44100.0, 12.0, frequency);
                else
                    writeToneWav(documents / file, 16, 44100.0, 12.0, frequency);
                frequency += 100.0;
            }
        }
        for (int i = 0; i < 2; ++i)
            writeToneWav(documents / ("AllGone/0" + std::to_string(i + 1) + ".wav"), 16, 44100.0, 12.0, 400.0);
    }

protected:
    std::filesystem::path documents() const { return sandbox->documents(); }

    /// Cuts a file to a fraction of its size, in place, as a copy still being written or a replaced file is.
    void cut(const std::string& relative, double fraction)
    {
        const std::filesystem::path path = documents() / relative;
        const auto size = std::filesystem::file_size(path);
        std::filesystem::resize_file(path, static_cast<uintmax_t>(static_cast<double>(size) * fraction));
    }

    /// Waits until `song` is the host's song and playing.
    bool waitUntilPlaying(VRLHost& h, const VRLSongIdentifier& song)
    {
        return pumpUntil([&] {
            return h.getPlayerStatus() == VRLPlayerStatus::Play && h.isPlaying() &&
                   h.getCurrentSongIdentifier().songID == song.songID;
        });
    }
};

// ---- A song cut short ----

class VRLHostCutSong : public VRLHostChangingFiles, public ::testing::WithParamInterface<std::string>
{
};

// The file is cut to 30 % after the load: playback reaches the cut, and the list goes on with the next song. The
// host tells that the song's data ended before its end, naming the file and where its data ended.
TEST_P(VRLHostCutSong, NextSongPlaysAfterTheCut)
{
    VRLHost& h = rig.up();
    const std::string file = "Cut/song." + GetParam();
    const auto list = songEntries({file, kNext});
    ASSERT_NE(list[0].songID, 0u);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    cut(file, 0.3);
    // What the player read ahead at the load (the whole short song, as like as not) is dropped: its reads start
    // again from the song's start, in the cut file.
    h.setPlayPosition(0.0);
    const DataEndNotices ended;
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitUntilPlaying(h, list[1]))
        << "status " << static_cast<int>(h.getPlayerStatus()) << ", song " << h.getCurrentSongIdentifier().filePath;
    pump();
    EXPECT_EQ(VRLNowPlayingInfoManager::sharedManager()->title(), VRLSongInfo(list[1]).title());
    ASSERT_EQ(ended.notices.size(), 1u);
    EXPECT_TRUE(ended.notices[0].path.ends_with(file)) << ended.notices[0].path;
    EXPECT_NEAR(ended.notices[0].seconds, 0.3 * kCutSongSeconds, 0.05);
    EXPECT_NEAR(ended.notices[0].length, kCutSongSeconds, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Formats, VRLHostCutSong, ::testing::Values("wav", "aiff", "dsf"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(VRLHostChangingFiles, SeekPastTheCutPlaysTheNextSong)
{
    VRLHost& h = rig.up();
    const auto list = songEntries({"Seek/song.wav", kNext});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    cut("Seek/song.wav", 0.3);
    h.setPlayerStatus(VRLPlayerStatus::Play);
    h.setPlayPosition(0.8);
    ASSERT_TRUE(waitUntilPlaying(h, list[1]))
        << "status " << static_cast<int>(h.getPlayerStatus()) << ", song " << h.getCurrentSongIdentifier().filePath;
}

TEST_F(VRLHostChangingFiles, OneSongModeWithoutRepeatStopsAtTheCut)
{
    VRLHost& h = rig.up();
    writeToneWav(documents() / "Cut/alone.wav", 16, 44100.0, kCutSongSeconds, 440.0);
    library->scan();
    const auto list = songEntries({"Cut/alone.wav", kNext});
    h.setSongList(list);
    h.setPlayerMode(VRLPlayerMode::OneSong);
    ASSERT_TRUE(h.playSong(list[0], false));
    cut("Cut/alone.wav", 0.3);
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() == VRLPlayerStatus::Stop; }));
    pump(0.12);
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[0].songID) << "one-song mode does not go on";
    EXPECT_FALSE(h.isPlaying());
}

// ---- Files of a playing album deleted ----

class VRLHostVanishingAlbumFile : public VRLHostChangingFiles, public ::testing::WithParamInterface<VanishCase>
{
};

TEST_P(VRLHostVanishingAlbumFile, MovesToAPlayableSongAndAnnouncesIt)
{
    const VanishCase& c = GetParam();
    VRLHost& h = rig.up();
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(albumFile(c, i));
    auto list = songEntries(files, VRLSongListTypeAlbum);
    list.push_back(songEntry(kAfterAlbum, VRLSongListTypeAlbum));
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[static_cast<size_t>(c.start)], false));
    ASSERT_EQ(h.getSongFiles().size(), 4u) << "the album loads as one gapless song";
    h.setPlayerStatus(VRLPlayerStatus::Play);
    pump();
    for (int i : c.gone)
        ASSERT_TRUE(std::filesystem::remove(documents() / albumFile(c, i)));

    NotificationLog log({VRLHost::curPlayTrackChangedNotification});
    if (c.next)
        h.selectNextSong(true);
    else
        h.selectPreviousSong(true);

    const VRLSongIdentifier& expected = list[c.expected >= 0 ? static_cast<size_t>(c.expected) : list.size() - 1];
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, expected.songID) << h.getCurrentSongIdentifier().filePath;
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play) << "the player plays on";
    if (c.inPlace) {
        // Within the album: the player itself is at that file, without a reload.
        EXPECT_EQ(h.getSongFiles().size(), 4u);
        EXPECT_EQ(h.getCurrentTrack(), c.expected);
        EXPECT_EQ(h.getCurrentPlayer()->getCurrentTrack(), c.expected);
    }
    ASSERT_TRUE(waitUntilPlaying(h, expected));
    pump();
    EXPECT_GE(log.count(VRLHost::curPlayTrackChangedNotification), 1);
    EXPECT_EQ(VRLNowPlayingInfoManager::sharedManager()->title(), VRLSongInfo(expected).title())
        << "remotes show the song that plays";
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostVanishingAlbumFile, ::testing::ValuesIn(kVanishCases), testsupport::byName);

class VRLHostGoneListSong : public VRLHostChangingFiles, public ::testing::WithParamInterface<GoneCase>
{
};

// A file of a running list vanishes, and previous or next is asked for: the nearest entry that still plays is
// loaded and plays on; the list never stops because one file went.
TEST_P(VRLHostGoneListSong, PlaysTheNearestSongThatStillPlays)
{
    const GoneCase& c = GetParam();
    VRLHost& h = rig.up();
    const std::vector<std::string> files = goneFiles(c);
    const auto list = songEntries(files, c.kind == GoneList::Album ? VRLSongListTypeAlbum : VRLSongListTypeSongs);
    for (const VRLSongIdentifier& entry : list)
        ASSERT_NE(entry.songID, 0u) << entry.filePath;
    h.setRepeat(c.repeat);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[static_cast<size_t>(c.start)], false));
    if (c.kind == GoneList::Album) {
        ASSERT_EQ(h.getSongFiles().size(), 3u) << "the album loads as one gapless song";
    }
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitUntilPlaying(h, list[static_cast<size_t>(c.start)]));
    for (int i : c.gone)
        ASSERT_TRUE(std::filesystem::remove(documents() / files[static_cast<size_t>(i)]));

    const bool moved = c.previous ? h.selectPreviousSong(true) : h.selectNextSong(true);

    const VRLSongIdentifier& expected = list[static_cast<size_t>(c.expected)];
    EXPECT_TRUE(moved);
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, expected.songID) << h.getCurrentSongIdentifier().filePath;
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play) << "the list plays on";
    ASSERT_TRUE(waitUntilPlaying(h, expected));
    pump();
    EXPECT_EQ(VRLNowPlayingInfoManager::sharedManager()->title(), VRLSongInfo(expected).title());
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostGoneListSong, ::testing::ValuesIn(kGoneCases), testsupport::indexedByName);

// With every song of the list gone nothing can play: the host stops with nothing loaded (which a front end can
// tell from a list that played out).
TEST_F(VRLHostChangingFiles, PreviousWithEverySongGoneStopsWithNothingLoaded)
{
    VRLHost& h = rig.up();
    const std::vector<std::string> files = {"AllGone/01.wav", "AllGone/02.wav"};
    const auto list = songEntries(files);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitUntilPlaying(h, list[0]));
    for (const std::string& file : files)
        ASSERT_TRUE(std::filesystem::remove(documents() / file));
    EXPECT_FALSE(h.selectPreviousSong(true));
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Stop);
    EXPECT_FALSE(h.hasCurrentSong());
}

// Playing on into a deleted file: the gapless move passes over it to the next file that still plays.
TEST_F(VRLHostChangingFiles, PlayingIntoADeletedFilePassesOverIt)
{
    VRLHost& h = rig.up();
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back("IntoGone/0" + std::to_string(i + 1) + ".wav");
        writeToneWav(documents() / files.back(), 16, 44100.0, i == 0 ? 1.0 : 8.0, 300.0 + 100.0 * i);
    }
    library->scan();
    const auto list = songEntries(files, VRLSongListTypeAlbum);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    ASSERT_EQ(h.getSongFiles().size(), 3u);
    ASSERT_TRUE(std::filesystem::remove(documents() / files[1]));
    std::set<uint64_t> announced;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center,
        center.addObserver(VRLHost::curPlayTrackChangedNotification, [&](const std::string&, const void*, const auto&) {
            announced.insert(h.getCurrentSongIdentifier().songID);
        }));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitUntilPlaying(h, list[2]));
    EXPECT_EQ(h.getCurrentTrack(), 2);
    pump();
    EXPECT_EQ(announced.count(list[1].songID), 0u) << "the deleted file is never announced";
}

// ---- Nothing playable after the current song ----

enum class Later { Deleted, Unreadable };

struct NothingLaterCase {
    const char* name;
    Later later; // what became of the songs after the current one
    VRLPlayerMode mode;
    bool repeat;
    bool restarts; // the current song starts again (repeating one song); else it plays on untouched
};

const std::vector<NothingLaterCase> kNothingLaterCases = {
    {"Deleted", Later::Deleted, VRLPlayerMode::ListOrder, false, false},
    {"Unreadable", Later::Unreadable, VRLPlayerMode::ListOrder, false, false},
    {"DeletedInShuffle", Later::Deleted, VRLPlayerMode::Shuffle, false, false},
    {"DeletedRepeatingOneSong", Later::Deleted, VRLPlayerMode::OneSong, true, true},
};

void PrintTo(const NothingLaterCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLHostNothingLater : public VRLHostChangingFiles, public ::testing::WithParamInterface<NothingLaterCase>
{
protected:
    /// Two songs after the current one, each made unplayable as the case says.
    void spoil(const std::string& relative, Later later)
    {
        const std::filesystem::path path = documents() / relative;
        if (later == Later::Deleted) {
            ASSERT_TRUE(std::filesystem::remove(path));
        } else {
            const std::string junk(4096, 'x');
            ASSERT_TRUE(testsupport::writeFile(path, junk.data(), junk.size()));
        }
    }
};

// Next with no song after the current one that can still be loaded does what it does at the list's last entry:
// nothing changes and the song plays on where it is (repeating one song, it starts again).
TEST_P(VRLHostNothingLater, NextDoesWhatItDoesAtTheLastEntry)
{
    const NothingLaterCase& c = GetParam();
    VRLHost& h = rig.up();
    const std::string folder = std::string("NothingLater") + c.name + "/";
    const std::vector<std::string> files = {folder + "a.wav", folder + "b.wav", folder + "c.wav"};
    for (size_t i = 0; i < files.size(); ++i)
        writeToneWav(documents() / files[i], 16, 44100.0, 12.0, 300.0 + 100.0 * static_cast<double>(i));
    library->scan();
    h.setPlayerMode(c.mode);
    h.setRepeat(c.repeat);
    const auto list = songEntries(files);
    h.setSongList(list);
    const VRLSongIdentifier first = c.mode == VRLPlayerMode::Shuffle ? h.getShuffledSongList()[0] : list[0];
    ASSERT_TRUE(h.playSong(first, false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitUntilPlaying(h, first));
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() > 0.5; }));
    for (const std::string& file : files) {
        if (file != first.filePath)
            spoil(file, c.later);
    }

    const double before = h.getPlayPosition();
    const uint64_t polls = h.getFadeWaitPollCount();
    const bool moved = h.selectNextSong(true);

    EXPECT_EQ(moved, c.restarts);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play) << "playing on";
    EXPECT_TRUE(h.hasCurrentSong());
    EXPECT_EQ(h.getCurrentSongIdentifier().filePath, first.filePath);
    if (c.restarts) {
        EXPECT_LT(h.getPlayPosition(), before);
    } else {
        EXPECT_GE(h.getPlayPosition(), before) << "the song goes on where it was";
        EXPECT_EQ(h.getFadeWaitPollCount(), polls) << "the song was never stopped";
    }
    ASSERT_TRUE(waitUntilPlaying(h, first));
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostNothingLater, ::testing::ValuesIn(kNothingLaterCases), testsupport::byName);

// A song whose later songs all went plays to its end, and the list ends there as at its last song: the first song
// loaded again and paused (not stopped with nothing loaded).
TEST_F(VRLHostChangingFiles, TheEndOfASongWithEveryLaterSongGoneEndsTheList)
{
    VRLHost& h = rig.up();
    const std::vector<std::string> files = {"EndGone/a.wav", "EndGone/b.wav", "EndGone/c.wav"};
    for (size_t i = 0; i < files.size(); ++i)
        writeToneWav(documents() / files[i], 16, 44100.0, 12.0, 300.0 + 100.0 * static_cast<double>(i));
    library->scan();
    const auto list = songEntries(files);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    std::set<std::string> announced;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center,
        center.addObserver(VRLHost::curPlayTrackChangedNotification,
                           [&](const std::string&, const void*, const platform::NotificationCenter::UserInfo& info) {
                               if (const auto path = info.find(VRLHost::curPlayTrackPathKey); path != info.end())
                                   announced.insert(path->second);
                           }));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(std::filesystem::remove(documents() / files[1]));
    ASSERT_TRUE(std::filesystem::remove(documents() / files[2]));
    const uint64_t listEnds = h.getListEndCount();
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() != VRLPlayerStatus::Play; }));
    pump();
    EXPECT_EQ(announced, std::set<std::string>{files[0]}) << "only the first song was ever current";
    EXPECT_EQ(h.getListEndCount(), listEnds + 1);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_TRUE(h.hasCurrentSong());
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[0].songID);
}

// ---- No song of the list left ----

enum class Gone { Deleted, Renamed };

struct NothingLeftCase {
    const char* name;
    int songs; // in the list; every file of it goes while the first song plays
    Gone gone; // how the files go
    bool repeat;
    bool next; // Next is asked for; else the song plays to its end
};

const std::vector<NothingLeftCase> kNothingLeftCases = {
    {"OnlySongDeletedPlaysToItsEnd", 1, Gone::Deleted, false, false},
    {"OnlySongDeletedRepeatingTheList", 1, Gone::Deleted, true, false},
    {"EverySongRenamedPlaysToTheEnd", 3, Gone::Renamed, false, false},
    {"EverySongDeletedThenNextRepeating", 3, Gone::Deleted, true, true},
    {"EverySongRenamedThenNextRepeating", 3, Gone::Renamed, true, true},
};

void PrintTo(const NothingLeftCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLHostNothingLeft : public VRLHostChangingFiles, public ::testing::WithParamInterface<NothingLeftCase>
{
};

// Every file of the playing list goes (deleted, or renamed in Documents) while its first song plays. Once the song
// has played to its end, or Next found nothing to load, no song is left: the host stops with nothing current, lets
// the files go, announces a change of song to none (so screens and remotes drop the song) and clears what the
// desktop shows. Play and Next then do nothing and the state says so: still stopped, still nothing current.
TEST_P(VRLHostNothingLeft, TheHostStopsWithNothingCurrentAndSaysSo)
{
    const NothingLeftCase& c = GetParam();
    VRLHost& h = rig.up();
    std::vector<std::string> files;
    for (int i = 0; i < c.songs; ++i) {
        files.push_back(std::string("NothingLeft") + c.name + "/0" + std::to_string(i + 1) + ".wav");
        writeToneWav(documents() / files.back(), 16, 44100.0, 4.0, 300.0 + 100.0 * i,
                     {{"INAM", "River Song " + std::to_string(i + 1)}});
    }
    library->scan();
    h.setRepeat(c.repeat);
    const auto list = songEntries(files);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitUntilPlaying(h, list[0]));
    pump();
    ASSERT_EQ(VRLNowPlayingInfoManager::sharedManager()->title(), "River Song 1");

    // What each change of song told, from here on: the path, and whether the host played.
    std::vector<std::pair<std::string, std::string>> told;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center,
        center.addObserver(VRLHost::curPlayTrackChangedNotification,
                           [&](const std::string&, const void*, const platform::NotificationCenter::UserInfo& info) {
                               told.emplace_back(info.at(VRLHost::curPlayTrackPathKey), info.at(VRLHost::playingKey));
                           }));
    for (const std::string& file : files) {
        const std::filesystem::path path = documents() / file;
        if (c.gone == Gone::Deleted)
            ASSERT_TRUE(std::filesystem::remove(path));
        else
            std::filesystem::rename(path, path.string() + ".moved");
    }
    if (c.next) {
        EXPECT_FALSE(h.selectNextSong(true)) << "nothing to move to";
    }
    ASSERT_TRUE(pumpUntil([&] { return !h.hasCurrentSong() && h.getPlayerStatus() == VRLPlayerStatus::Stop; }));
    pump();

    EXPECT_EQ(h.getCurrentSongIdentifier().songID, 0u);
    ASSERT_FALSE(told.empty()) << "the song's end was announced";
    EXPECT_EQ(told.back(), std::make_pair(std::string(), std::string("0"))) << "the last news: no song, not playing";
    EXPECT_FALSE(h.getCurrentPlayer()->hasInput()) << "the files of the song that went are let go";
    VRLNowPlayingInfoManager* nowPlaying = VRLNowPlayingInfoManager::sharedManager();
    EXPECT_EQ(nowPlaying->title(), "") << "the desktop shows no song";
    EXPECT_EQ(nowPlaying->rate(), 0.0);

    const size_t news = told.size();
    NotificationLog statuses({VRLHost::playerStatusChangedNotification});
    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_FALSE(h.selectNextSong(true));
    pump();
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Stop) << "play plays nothing";
    EXPECT_FALSE(h.hasCurrentSong());
    EXPECT_FALSE(h.isPlaying());
    EXPECT_EQ(statuses.count(VRLHost::playerStatusChangedNotification), 0) << "no status changed";
    EXPECT_EQ(told.size(), news) << "no song became current";
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostNothingLeft, ::testing::ValuesIn(kNothingLeftCases), testsupport::byName);

// Loads one after another without the main queue running between them, the last of which finds nothing: however the
// notices of the songs loaded meanwhile are delivered, the last news is that no song is current.
TEST_F(VRLHostChangingFiles, TheLastNewsOfLoadsThatEndWithNothingIsThatNoSongIsCurrent)
{
    VRLHost& h = rig.up();
    const std::vector<std::string> files = {"LastNews/here.wav", "LastNews/gone.wav"};
    for (const std::string& file : files)
        writeToneWav(documents() / file, 16, 44100.0, 4.0, 440.0);
    library->scan();
    const auto list = songEntries(files);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    pump();
    ASSERT_TRUE(std::filesystem::remove(documents() / files[1]));
    std::vector<std::string> told;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center,
        center.addObserver(VRLHost::curPlayTrackChangedNotification,
                           [&](const std::string&, const void*, const platform::NotificationCenter::UserInfo& info) {
                               told.push_back(info.at(VRLHost::curPlayTrackPathKey));
                           }));
    EXPECT_FALSE(h.playSong(list[1], false));
    EXPECT_TRUE(h.playSong(list[0], false));
    EXPECT_FALSE(h.playSong(list[1], false));
    pump();
    EXPECT_FALSE(h.hasCurrentSong());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "") << "the last news names no song";
}

// The list ends while its first song's file is gone and a later one is still there: the first song that still loads
// is loaded and left paused, as the first song is at any list's end, rather than nothing.
TEST_F(VRLHostChangingFiles, TheEndOfAListWhoseFirstSongWentLoadsTheFirstThatIsLeft)
{
    VRLHost& h = rig.up();
    const std::vector<std::string> files = {"FirstGone/a.wav", "FirstGone/b.wav", "FirstGone/c.wav"};
    for (size_t i = 0; i < files.size(); ++i)
        writeToneWav(documents() / files[i], 16, 44100.0, 4.0, 300.0 + 100.0 * static_cast<double>(i));
    library->scan();
    const auto list = songEntries(files);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[2], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitUntilPlaying(h, list[2]));
    ASSERT_TRUE(std::filesystem::remove(documents() / files[0]));
    const uint64_t listEnds = h.getListEndCount();
    ASSERT_TRUE(pumpUntil([&] { return h.getListEndCount() != listEnds; }));
    pump();
    EXPECT_EQ(h.getListEndCount(), listEnds + 1) << "the list played out";
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    ASSERT_TRUE(h.hasCurrentSong());
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[1].songID);
    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_TRUE(waitUntilPlaying(h, list[1])) << "and plays when asked";
}

// ---- Waiting for the DSD output to fade ----

// With the output unit stopped while the DSD-output player sounds, nothing renders the fade it would wait for:
// a skip goes on at once instead of polling for the whole second of its limit (the remote's reply waited that
// long). The host counts the poll intervals it spends waiting: the skip spends none.
TEST_F(VRLHostChangingFiles, SkipOnDsdOutputDoesNotWaitForAFadeThatCannotRender)
{
    VRLHost& h = rig.up();
    const auto list = songEntries({kNext, kAfterAlbum});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.applyOutputSampleRate(2822400.0);
    ASSERT_EQ(h.getOutputMode(), VRLOutputMode::Dsd);
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    pump(0.05);
    h.stopAudioOutput(); // the unit stops with the music still sounding
    ASSERT_FALSE(h.getCurrentPlayer()->isOutputMuted()) << "there is a fade the skip could wait for";
    const uint64_t pollsBefore = h.getFadeWaitPollCount();
    EXPECT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(h.getFadeWaitPollCount(), pollsBefore) << "the skip waited for a fade that nothing renders";
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[1].songID);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); })) << "the unit runs again and the next song plays";
}

} // namespace
