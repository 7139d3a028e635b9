// The media-library playlists' data over the generated Music folder: the Playlists page's rows ("no songs",
// counts and minutes of the kept songs), the playlist's entries numbered 1, 2, 3 over the kept songs with the
// playlist's ID, the mark of the one position that plays, and playing from a playlist through the real host.
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLiPodLibraryPlaylistsData.h"
#include "app/browser/VRLiPodLibrarySongsData.h"

using namespace browsertest;
using namespace hosttest;

namespace
{

class VRLiPodLibraryPlaylistsDataTest : public MediaSuite<VRLiPodLibraryPlaylistsDataTest>
{
protected:
    static int64_t rowNamed(const VRLiPodLibraryPlaylistsData& data, const std::string& name)
    {
        for (int64_t row = 0; row < data.numberOfRows(0); ++row)
            if (data.rowAt(0, row).name == name)
                return row;
        return -1;
    }
    static std::vector<std::string> titles(const VRLiPodLibraryPlaylistData& list)
    {
        std::vector<std::string> out;
        for (int64_t row = 0; row < list.numberOfRows(0); ++row)
            out.push_back(list.rowAt(0, row)->title);
        return out;
    }
};

TEST_F(VRLiPodLibraryPlaylistsDataTest, RowsShowNameCountAndMinutesOfTheKeptSongs)
{
    const VRLiPodLibraryPlaylistsData data;
    ASSERT_EQ(data.numberOfRows(0), 2);
    EXPECT_EQ(data.numberOfRows(1), 0);
    EXPECT_EQ(data.rowAt(0, 0).name, "Empty");
    EXPECT_EQ(data.rowAt(0, 0).description, "no songs");
    EXPECT_EQ(data.rowAt(0, 1).name, "Road Trip");
    EXPECT_EQ(data.rowAt(0, 1).description, "4 songs, 1 min"); // 30 + 0.3 + 30 + 0.5 s
    EXPECT_EQ(data.rowAt(0, 2).name, "");
    EXPECT_EQ(data.rowAt(1, 0).description, "");
    EXPECT_EQ(data.retrievePlaylist(0, -1), nullptr);
    EXPECT_TRUE(data.retrieveValidSongList(0, 5).empty());
    EXPECT_EQ(VRLiPodLibraryPlaylistsData::validatePlaylistName(std::nullopt), "");
}

TEST_F(VRLiPodLibraryPlaylistsDataTest, CloudItemsAreSkippedAndTakeNoNumber)
{
    describe([](MediaItemRecord& r) { r.cloudItem = r.title == "Alpha"; });
    const VRLiPodLibraryPlaylistsData data;
    const int64_t road = rowNamed(data, "Road Trip");
    EXPECT_EQ(data.rowAt(0, road).description, "3 songs, 1 min");
    const auto list = data.selectTableByIndex(0, road);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title, "Road Trip");
    EXPECT_EQ(titles(*list), (std::vector<std::string>{"Angie", "Angie", "kind of blue"}));
    const uint64_t playlistID = data.retrievePlaylist(0, road)->persistentID();
    for (int64_t row = 0; row < 3; ++row) {
        const VRLSongIdentifier id = list->retrieveSongInfo(0, row)->songInfo();
        EXPECT_EQ(id.playlistInfo,
                  (VRLPlaylistIdentifier{false, VRLSongListTypePlaylist, static_cast<uint64_t>(row + 1), playlistID}));
    }
    EXPECT_EQ(list->retrieveSongInfo(0, 3), nullptr);
    EXPECT_EQ(list->retrieveSongInfo(1, 0), nullptr);
}

TEST_F(VRLiPodLibraryPlaylistsDataTest, ShortAndEmptyListsReadWithoutMinutes)
{
    describe([](MediaItemRecord& r) { r.cloudItem = r.title != "Alpha"; });
    const VRLiPodLibraryPlaylistsData data;
    EXPECT_EQ(data.rowAt(0, rowNamed(data, "Road Trip")).description, "1 song");
    const auto empty = data.selectTableByIndex(0, rowNamed(data, "Empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->numberOfRows(0), 0);
    EXPECT_EQ(data.selectTableByIndex(0, 9), nullptr);
}

TEST_F(VRLiPodLibraryPlaylistsDataTest, LibraryChangeReloadsAtOnce)
{
    VRLiPodLibraryPlaylistsData data;
    EXPECT_EQ(data.rowAt(0, rowNamed(data, "Road Trip")).description, "4 songs, 1 min");
    describe([](MediaItemRecord& r) { r.cloudItem = r.title == "Angie"; });
    EXPECT_EQ(data.rowAt(0, rowNamed(data, "Road Trip")).description, "4 songs, 1 min") << "until the change is told";
    data.libraryDidChange();
    EXPECT_EQ(data.rowAt(0, rowNamed(data, "Road Trip")).description, "2 songs");
}

TEST_F(VRLiPodLibraryPlaylistsDataTest, OnlyThePlayingPositionIsMarked)
{
    const VRLiPodLibraryPlaylistsData data;
    const auto list = data.selectTableByIndex(0, rowNamed(data, "Road Trip"));
    VRLMediaList::NowPlaying now;
    now.current = list->retrieveSongInfo(0, 2)->songInfo(); // the second Angie
    now.status = VRLPlayerStatus::Play;
    EXPECT_EQ(list->isNowPlaying(0, 2, now), std::optional<bool>(true));
    EXPECT_EQ(list->isNowPlaying(0, 0, now), std::optional<bool>(false)) << "the same song at another position";
    EXPECT_EQ(list->isNowPlaying(0, 4, now), std::nullopt);
    now.status = VRLPlayerStatus::Pause;
    EXPECT_EQ(list->isNowPlaying(0, 2, now), std::optional<bool>(false));

    // A song started from the songs page is not marked in the playlist, and the other way round.
    const VRLiPodLibrarySongsData songs(englishHeads());
    VRLMediaList::NowPlaying fromSongs;
    fromSongs.current = songs.retrieveSongInfo(0, 2)->songInfo(); // Angie
    fromSongs.status = VRLPlayerStatus::Play;
    ASSERT_EQ(fromSongs.current.songID, now.current.songID);
    EXPECT_EQ(list->isNowPlaying(0, 0, fromSongs), std::optional<bool>(false));
    now.status = VRLPlayerStatus::Play;
    EXPECT_EQ(songs.isNowPlaying(0, 2, now), std::optional<bool>(false));
}

TEST_F(VRLiPodLibraryPlaylistsDataTest, PlayingFromAPlaylistCarriesPlayOrderAndIDThroughTheHost)
{
    VRLHost& host = rig.up();
    NotificationLog log({VRLiPodLibraryImporter::songSelectedNotification});
    const VRLiPodLibraryPlaylistsData data;
    const int64_t road = rowNamed(data, "Road Trip");
    const uint64_t playlistID = data.retrievePlaylist(0, road)->persistentID();
    const auto list = data.selectTableByIndex(0, road);
    ASSERT_EQ(list->selectTableByIndex(0, 2).action, VRLMediaList::TapResult::Action::Imported);

    const VRLSongIdentifier current = host.getCurrentSongIdentifier();
    EXPECT_TRUE(current.isiPodLibrary);
    EXPECT_EQ(current.songID, itemTitled("Angie")->persistentID());
    EXPECT_EQ(current.playlistInfo, (VRLPlaylistIdentifier{false, VRLSongListTypePlaylist, 3, playlistID}));
    ASSERT_EQ(host.getSongList().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(host.getSongList()[i].playlistInfo.playlistPlayOrder, i + 1);
        EXPECT_EQ(host.getSongList()[i].playlistInfo.playlistID, playlistID);
    }
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLiPodLibraryImporter::songSelectedNotification) == 1; }));

    host.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return host.getPlayerStatus() == VRLPlayerStatus::Play; }));
    EXPECT_EQ(list->isNowPlaying(0, 2, VRLMediaList::NowPlaying::of(&host)), std::optional<bool>(true));
    EXPECT_EQ(list->isNowPlaying(0, 0, VRLMediaList::NowPlaying::of(&host)), std::optional<bool>(false));
    host.setPlayerStatus(VRLPlayerStatus::Stop);
}

TEST_F(VRLiPodLibraryPlaylistsDataTest, PlaylistRowsUseThePlaylistLookUpQueue)
{
    const VRLiPodLibraryPlaylistsData data;
    auto list = data.selectTableByIndex(0, rowNamed(data, "Road Trip"));
    EXPECT_EQ(list->formats().queueLabel(), "org.virelo.player.playlist.formatretriever");
    std::string applied;
    const uint64_t kind = list->retrieveSongInfo(0, 3)->songInfo().songID;
    list->lookUpFormat(
        0, 3, [&](uint64_t id) { return id == kind; }, [&](const std::string& f) { applied = f; });
    ASSERT_TRUE(pumpUntil([&] { return !applied.empty(); }));
    EXPECT_EQ(applied, "MP3");
    EXPECT_EQ(list->formatText(0, 3), "MP3");
    EXPECT_EQ(list->formatText(0, 0), "Unknown");
}

} // namespace
