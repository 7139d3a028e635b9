// Playing from the hi-res lists through the real host (capture route, paced): which song starts, which list the
// host gets, when a tap does not restart the current song, the "VRLHiResSongSelected" post, and the now-playing
// marks of song rows and album rows.
#include "app/browser/VRLHiResAlbumTracksData.h"
#include "app/browser/VRLHiResAlbumsData.h"
#include "app/browser/VRLHiResSongsData.h"

#include "tests/app/host/HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace hosttest;

// The order matters: pathsOf results are compared with this vector as a whole, so it must be the
// lists' display order. Tests also address songs by position, with index 0 as the long tone and
// index 1 as the song that is tapped and tapped again.
const std::vector<std::string> kPaths = {"Play/a.wav", "Play/b.wav", "Play/c.wav"};

// The songs list and the album tracks list are driven against one host, and their effects are read
// back from the host's current song, its song list and the logged notifications. rowOf finds where
// a song is shown, playAlbum builds the album side, and pathsOf checks the list the host was
// handed.
class VRLHiResPlayFromListTest : public HostSuite<VRLHiResPlayFromListTest>
{
public:
    // The lists are expected to hold exactly these three files, so a fourth would break the
    // comparisons with kPaths.
    static void writeDocuments(const std::filesystem::path& documents)
    {
        // "a" is long enough to be still playing while the marks are read.
        writeToneWav(documents / kPaths[0], 16, 44100.0, 20.0, 440.0);
        // A short tone is enough here: the tests that tap this song never set the player to Play.
        writeToneWav(documents / kPaths[1], 16, 44100.0, 0.3, 550.0);
        writeToneWav(documents / kPaths[2], 16, 44100.0, 0.3, 660.0);
    }

protected:
    /// The (section, row) of the song with the file in the songs list.
    static std::pair<int64_t, int64_t> rowOf(const VRLHiResSongsData& songs, const std::string& path)
    {
        // Searching by path keeps the tests independent of how the list splits songs into
        // sections.
        for (int64_t s = 0; s < songs.numberOfSections(); ++s)
            for (int64_t r = 0; r < songs.numberOfRows(s); ++r)
                if (songs.retrieveSong(s, r)->filePath() == path)
                    return {s, r};
        // A function that returns a value can't use a fatal assertion, so the failure is recorded
        // and the caller goes on with (-1, -1).
        ADD_FAILURE() << path << " is not listed";
        return {-1, -1};
    }
    // Checks every entry for the expected kind while collecting its path. An empty list passes the
    // loop, so callers must compare the result with kPaths, which also settles count and order.
    static std::vector<std::string> pathsOf(const std::vector<VRLSongIdentifier>& list, uint8_t kind)
    {
        std::vector<std::string> paths;
        for (const VRLSongIdentifier& entry : list) {
            EXPECT_FALSE(entry.isEmpty);
            EXPECT_FALSE(entry.isiPodLibrary);
            EXPECT_EQ(entry.playlistInfo.songListType, kind);
            // The play order is 0 for each entry, not its position: the third song has 0 as well.
            EXPECT_EQ(entry.playlistInfo.playlistPlayOrder, 0u);
            paths.push_back(entry.filePath);
        }
        return paths;
    }
    static std::vector<SongArray> playAlbum(HighResolutionSongLibrary& lib)
    {
        SongArray album;
        for (const std::string& path : kPaths)
            album.push_back(lib.queryOneSong(SongQuery::initWithFilePath(path)));
        // One inner array makes one section, so (0, 1) is "Play/b.wav", while row 3 and section 1
        // are both just past the end.
        return {album};
    }
};

TEST_F(VRLHiResPlayFromListTest, TapStartsTheSongAndHandsTheWholeListInDisplayOrder)
{
    VRLHost& h = rig.up();
    pump();
    VRLHiResSongsData songs(library->get(), false, &h);
    NotificationLog log({VRLHiResListDataBase::songSelectedNotification, VRLHost::curPlayTrackChangedNotification});
    const auto [s, r] = rowOf(songs, kPaths[1]);
    ASSERT_TRUE(songs.selectTableByIndex(s, r));
    // Nothing is pumped between the tap and this check, so the post has to happen inside
    // selectTableByIndex. The track change further down is waited for instead.
    EXPECT_EQ(log.count(VRLHiResListDataBase::songSelectedNotification), 1);
    const VRLSongIdentifier current = h.getCurrentSongIdentifier();
    EXPECT_EQ(current.filePath, kPaths[1]);
    EXPECT_EQ(current.songID, songs.retrieveSong(s, r)->identifier());
    EXPECT_EQ(current.playlistInfo.songListType, VRLSongListTypeSongs);
    EXPECT_EQ(pathsOf(h.getSongList(), VRLSongListTypeSongs), kPaths);
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLHost::curPlayTrackChangedNotification) == 1; }));
}

TEST_F(VRLHiResPlayFromListTest, TappingTheCurrentSongInTheSameKindOfListDoesNotRestartIt)
{
    VRLHost& h = rig.up();
    pump();
    VRLHiResSongsData songs(library->get(), false, &h);
    const auto [s, r] = rowOf(songs, kPaths[1]);
    ASSERT_TRUE(songs.selectTableByIndex(s, r));
    NotificationLog log({VRLHiResListDataBase::songSelectedNotification, VRLHost::curPlayTrackChangedNotification});
    // The first load's notice must be taken in before the log is cleared, or it would be counted
    // against the second tap.
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLHost::curPlayTrackChangedNotification) == 1; }));
    log.clear();
    // Emptying the host's list means the final comparison can pass only if the second tap hands
    // the list over again.
    h.setSongList({});

    ASSERT_TRUE(songs.selectTableByIndex(s, r));
    // An absent notification can't be waited for, so a fixed time gives a late one the chance to
    // arrive.
    pump(0.1);
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), 0) << "not loaded again";
    EXPECT_EQ(log.count(VRLHiResListDataBase::songSelectedNotification), 1) << "still announced";
    EXPECT_EQ(pathsOf(h.getSongList(), VRLSongListTypeSongs), kPaths) << "the list is replaced all the same";
}

TEST_F(VRLHiResPlayFromListTest, TappingTheCurrentSongInAnAlbumAfterTheSongsListRestartsItAsAlbumEntry)
{
    VRLHost& h = rig.up();
    pump();
    VRLHiResSongsData songs(library->get(), false, &h);
    const auto [s, r] = rowOf(songs, kPaths[1]);
    ASSERT_TRUE(songs.selectTableByIndex(s, r));
    NotificationLog log({VRLHiResListDataBase::songSelectedNotification, VRLHost::curPlayTrackChangedNotification});
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLHost::curPlayTrackChangedNotification) == 1; }));
    log.clear();

    VRLHiResAlbumTracksData tracks(library->get(), &h, VRLHiResAlbumTracksData::Variant::Artists,
                                   playAlbum(library->get()));
    // This is the same file as the song already current; only the list kind differs, and that is
    // enough to load it again.
    ASSERT_TRUE(tracks.selectTableByIndexPath(0, 1));
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLHost::curPlayTrackChangedNotification) == 1; }))
        << "started again from the album";
    EXPECT_EQ(h.getCurrentSongIdentifier().playlistInfo.songListType, VRLSongListTypeAlbum);
    EXPECT_EQ(pathsOf(h.getSongList(), VRLSongListTypeAlbum), kPaths);
    EXPECT_EQ(log.count(VRLHiResListDataBase::songSelectedNotification), 1);

    log.clear();
    ASSERT_TRUE(tracks.selectTableByIndexPath(0, 1));
    pump(0.1);
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), 0) << "same song, same kind: no restart";
    EXPECT_FALSE(tracks.selectTableByIndexPath(0, 3)) << "no song there";
    EXPECT_FALSE(tracks.selectTableByIndexPath(1, 0));
}

TEST_F(VRLHiResPlayFromListTest, SongRowsAreMarkedOnlyWhilePlayingAndAlbumRowsOnlyFromAnAlbumList)
{
    VRLHost& h = rig.up();
    pump();
    VRLHiResSongsData songs(library->get(), false, &h);
    VRLHiResAlbumsData albums(library->get(), false, &h);
    ASSERT_EQ(albums.numberOfSections(), 1);
    ASSERT_EQ(albums.numberOfRows(0), 1) << "the three tones form one album";
    const auto a = rowOf(songs, kPaths[0]);
    const auto b = rowOf(songs, kPaths[1]);

    EXPECT_FALSE(songs.isCurrentSong(a.first, a.second)) << "nothing current";
    // The result is optional: value() throws when the row has no album, so this also proves that
    // row 0 has one.
    EXPECT_FALSE(albums.isNowPlaying(0, 0).value());
    ASSERT_TRUE(songs.selectTableByIndex(a.first, a.second));
    EXPECT_FALSE(songs.isCurrentSong(a.first, a.second)) << "loaded paused";

    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(songs.isCurrentSong(a.first, a.second));
    EXPECT_FALSE(songs.isCurrentSong(b.first, b.second));
    EXPECT_FALSE(albums.isNowPlaying(0, 0).value()) << "started from the songs list: no album is marked";

    VRLHiResAlbumTracksData tracks(library->get(), &h, VRLHiResAlbumTracksData::Variant::Formats,
                                   playAlbum(library->get()));
    // The song was playing, but coming from an album list it is loaded anew and left paused, so
    // Play has to be set again before any mark shows.
    ASSERT_TRUE(tracks.selectTableByIndexPath(0, 0));
    EXPECT_FALSE(albums.isNowPlaying(0, 0).value()) << "paused";
    EXPECT_FALSE(tracks.isCurrentSong(0, 0)) << "paused";
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(albums.isNowPlaying(0, 0).value());
    EXPECT_TRUE(tracks.isCurrentSong(0, 0));
    EXPECT_FALSE(tracks.isCurrentSong(0, 1));
    EXPECT_TRUE(songs.isCurrentSong(a.first, a.second)) << "a song row is marked whatever the list kind";
    EXPECT_FALSE(albums.isNowPlaying(0, 5).has_value()) << "no album at the row: the mark stays as it is";
    // Marks are computed from the player's status when asked, so they go at once, with no pumping.
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    EXPECT_FALSE(songs.isCurrentSong(a.first, a.second));
    EXPECT_FALSE(albums.isNowPlaying(0, 0).value());
}

TEST_F(VRLHiResPlayFromListTest, WithoutAHostNothingIsPlayedOrMarked)
{
    VRLHiResSongsData songs(library->get(), false, nullptr);
    NotificationLog log({VRLHiResListDataBase::songSelectedNotification});
    EXPECT_FALSE(songs.selectTableByIndex(0, 0));
    EXPECT_FALSE(songs.isCurrentSong(0, 0));
    // Without a host the tap isn't even announced, unlike a repeated tap on the current song,
    // which still posts.
    EXPECT_EQ(log.count(VRLHiResListDataBase::songSelectedNotification), 0);
}

} // namespace
