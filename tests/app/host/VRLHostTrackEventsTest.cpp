// The player's announcements that the end of a file of a gapless album is near, and its report that the input ran
// out, reach the host on the main queue a moment after the player saw them. One of them may therefore arrive after
// the host has already moved on for the same end (for the announcement before it, or for next); each such late
// arrival used to move the host once more, past a file that never played. The tests hold an announcement back and
// hand it over after the move, which makes that order certain, and check that the file moved to is the one that
// plays.
#include "tests/app/host/HostTestSupport.h"

#include "engine/player/players/CAudioFilePlayerBase.h"

#include "tests/support/ParamName.h"

#include <algorithm>
#include <filesystem>

using namespace hosttest;

namespace
{

constexpr double kTrackRate = 44100.0;
constexpr double kTrackFileSeconds = 8.0;
constexpr int kAlbumFiles = 5;
/// How far from the end of its file the player is put before an announcement: well inside the reach of any
/// player's look-ahead.
constexpr double kNearEndSeconds = 0.05;

/// What moved the host on before the held-back announcement arrives.
enum class FirstMove { Announcement, Next };

struct LateCase {
    const char* name;
    std::vector<int> gone; // files of the album deleted after the load
    FirstMove move;
    int expected; // the album file the host is at after the move, and stays at
};

const std::vector<LateCase> kLateCases = {
    {"AnnouncementThenAgain", {}, FirstMove::Announcement, 2},
    {"AnnouncementPassingADeletedFileThenAgain", {2}, FirstMove::Announcement, 3},
    {"NextThenTheAnnouncement", {}, FirstMove::Next, 2},
    {"NextPassingADeletedFileThenTheAnnouncement", {2}, FirstMove::Next, 3},
};

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string lateFile(const LateCase& c, int i)
{
    return std::string("Late") + c.name + "/0" + std::to_string(i + 1) + ".wav";
}

const std::string kCutFolder = "CutBeforeItsEnd";
/// The second file's data ends this many frames before its announced end; an odd count, so that the player's
/// reads never end exactly on it (a read that ends there would go on into the next file at once).
constexpr int64_t kCutFramesBeforeEnd = 441;
/// Where the second file plays from: frames before the cut (again not a round number).
constexpr int64_t kPlayFramesBeforeCut = 22051;

std::string cutFile(int i)
{
    return kCutFolder + "/0" + std::to_string(i + 1) + ".wav";
}

class VRLHostTrackEvents : public HostSuite<VRLHostTrackEvents>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (const LateCase& c : kLateCases)
            for (int i = 0; i < kAlbumFiles; ++i)
                writeToneWav(documents / lateFile(c, i), 16, kTrackRate, kTrackFileSeconds, 300.0 + 100.0 * i);
        // The third file is long: it plays on for a while after it starts.
        for (int i = 0; i < kAlbumFiles; ++i)
            writeToneWav(documents / cutFile(i), 16, kTrackRate, i == 2 ? 60.0 : kTrackFileSeconds, 300.0 + 100.0 * i);
    }

protected:
    std::filesystem::path documents() const { return sandbox->documents(); }
    CAudioFilePlayerBase& player() { return *rig.host->getCurrentPlayer(); }

    /// The album of a folder as an album screen lists it, loaded at its second file and left paused.
    std::vector<VRLSongIdentifier> loadAtSecondFile(VRLHost& h, const std::vector<std::string>& files)
    {
        const auto list = songEntries(files, VRLSongListTypeAlbum);
        for (const VRLSongIdentifier& entry : list)
            EXPECT_NE(entry.songID, 0u) << entry.filePath;
        h.setSongList(list);
        EXPECT_TRUE(h.playSong(list[1], false));
        EXPECT_EQ(h.getSongFiles().size(), static_cast<size_t>(kAlbumFiles)) << "one gapless song";
        EXPECT_EQ(h.getCurrentTrack(), 1);
        return list;
    }
};

class VRLHostLateAnnouncement : public VRLHostTrackEvents, public ::testing::WithParamInterface<LateCase>
{
};

// The player, paused near the end of the second file, announces that the end is near; the host moves on (or the
// user's next does). The same announcement, seen just before that move and handed over after it, must not move the
// host again: the file moved to stays the current one, in the host and in the player.
TEST_P(VRLHostLateAnnouncement, DoesNotMoveTheHostAgain)
{
    const LateCase& c = GetParam();
    VRLHost& h = rig.up();
    std::vector<std::string> files;
    for (int i = 0; i < kAlbumFiles; ++i)
        files.push_back(lateFile(c, i));
    const auto list = loadAtSecondFile(h, files);
    ASSERT_FALSE(HasFailure());
    for (int i : c.gone)
        ASSERT_TRUE(std::filesystem::remove(documents() / files[static_cast<size_t>(i)]));
    // Paused, the player itself announces nothing: the test alone decides when an announcement arrives.
    ASSERT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    h.setPlayPosition((kTrackFileSeconds - kNearEndSeconds) / kTrackFileSeconds);
    ASSERT_NEAR(player().getPosition(), kTrackFileSeconds - kNearEndSeconds, 1e-3);

    if (c.move == FirstMove::Announcement) {
        h.nextTrackApproaching(&player());
        ASSERT_TRUE(pumpUntil([&] { return h.getCurrentTrack() != 1; })) << "the announcement moves the host on";
    } else {
        ASSERT_TRUE(h.selectNextSong(true));
    }
    ASSERT_EQ(h.getCurrentTrack(), c.expected);

    h.nextTrackApproaching(&player()); // the late one
    pump();

    EXPECT_EQ(h.getCurrentTrack(), c.expected);
    EXPECT_EQ(player().getCurrentTrack(), c.expected) << "the player reads the file the host shows";
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[static_cast<size_t>(c.expected)].songID)
        << h.getCurrentSongIdentifier().filePath;
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostLateAnnouncement, ::testing::ValuesIn(kLateCases), testsupport::indexedByName);

// An announcement that finds the player near the end of its file still moves the host, paused or not: the check
// that drops late ones keeps the timely ones.
TEST_F(VRLHostTrackEvents, AnnouncementNearTheEndMovesTheHostWhilePaused)
{
    VRLHost& h = rig.up();
    std::vector<std::string> files;
    for (int i = 0; i < kAlbumFiles; ++i)
        files.push_back(lateFile(kLateCases[0], i));
    const auto list = loadAtSecondFile(h, files);
    ASSERT_FALSE(HasFailure());
    h.setPlayPosition(0.5);
    h.nextTrackApproaching(&player());
    pump();
    EXPECT_EQ(h.getCurrentTrack(), 1) << "halfway through the file its end is not near";
    h.setPlayPosition((kTrackFileSeconds - kNearEndSeconds) / kTrackFileSeconds);
    h.nextTrackApproaching(&player());
    ASSERT_TRUE(pumpUntil([&] { return h.getCurrentTrack() == 2; }));
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[2].songID);
}

// The second file's data ends just before its announced end (cut short as it played). Playing there, the player
// announces the third file first (it is within its look-ahead of the end, and it announces before it looks at its
// input again), the host moves on to it, and only then does the player report that its input ran out: the data of
// the second file did. The third file has not played yet, so it plays now; it used to be passed over for the
// fourth. The host tells that the data of the second file ended before its end, naming that file, not the third.
TEST_F(VRLHostTrackEvents, InputRunningOutAfterTheMoveOnPlaysTheFileMovedTo)
{
    VRLHost& h = rig.up();
    std::vector<std::string> files;
    for (int i = 0; i < kAlbumFiles; ++i)
        files.push_back(cutFile(i));
    const auto list = loadAtSecondFile(h, files);
    ASSERT_FALSE(HasFailure());

    // A 16-bit stereo WAV: a 44-byte header, then 4 bytes a frame.
    const auto nominalFrames = static_cast<int64_t>(kTrackFileSeconds * kTrackRate);
    const int64_t cutFrames = nominalFrames - kCutFramesBeforeEnd;
    std::filesystem::resize_file(documents() / files[1], static_cast<uintmax_t>(44 + cutFrames * 4));
    h.setPlayPosition(static_cast<double>(cutFrames - kPlayFramesBeforeCut) / static_cast<double>(nominalFrames));

    pump(); // the load's own announcement
    std::vector<uint64_t> announced;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center,
        center.addObserver(VRLHost::curPlayTrackChangedNotification, [&](const std::string&, const void*, const auto&) {
            announced.push_back(h.getCurrentSongIdentifier().songID);
        }));
    const DataEndNotices ended;
    h.setPlayerStatus(VRLPlayerStatus::Play);

    // Until the input ran out, the position in the third file counts no more than the cut second file's tail that
    // was still buffered; a full second of it means the third file itself plays.
    const auto thirdFilePlays = [&] {
        return h.getCurrentTrack() == 2 && h.isPlaying() && player().getCurrentTrack() == 2 &&
               player().getPosition() >= 1.0;
    };
    ASSERT_TRUE(pumpUntil([&] { return h.getCurrentTrack() > 2 || thirdFilePlays(); })) << h.getCurrentTrack();
    EXPECT_EQ(h.getCurrentTrack(), 2) << "the third file plays, not the one after it";
    EXPECT_EQ(h.getCurrentSongIdentifier().songID, list[2].songID) << h.getCurrentSongIdentifier().filePath;
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    pump();
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.front(), list[2].songID);
    EXPECT_EQ(std::count(announced.begin(), announced.end(), list[3].songID), 0) << "the fourth file is not announced";
    ASSERT_EQ(ended.notices.size(), 1u);
    EXPECT_TRUE(ended.notices[0].path.ends_with(files[1])) << ended.notices[0].path;
    // Where the reader's data ended: at the cut, or a little before it (a reader may hold back what its last,
    // short read brought).
    EXPECT_LE(ended.notices[0].seconds, static_cast<double>(cutFrames) / kTrackRate + 1e-4);
    EXPECT_GT(ended.notices[0].seconds, static_cast<double>(cutFrames) / kTrackRate - 0.05);
    EXPECT_NEAR(ended.notices[0].length, kTrackFileSeconds, 1e-4);
}

} // namespace
