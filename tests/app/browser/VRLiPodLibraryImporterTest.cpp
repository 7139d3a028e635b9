// The media-library importer against the real host on a paced capture route: the play list keeps only the
// playable songs (with the positions the screen gave), the chosen song is kept when it is the current one from
// the same list and position and loaded anew otherwise, and "VRLiPodLibrarySongSelected" is posted on the main
// queue after the call returned; the unimportable-song alert's texts.
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLMediaListData.h"
#include "app/browser/VRLiPodLibraryImporter.h"
#include "tests/support/ParamName.h"

using namespace browsertest;
using namespace hosttest;

namespace
{

constexpr const char* kSelected = "VRLiPodLibrarySongSelected";

VRLSongIdentifier identifier(bool iPod, uint64_t songID, uint8_t listType, uint64_t order, uint64_t playlist)
{
    VRLSongIdentifier id;
    id.isEmpty = false;
    id.isiPodLibrary = iPod;
    id.songID = songID;
    id.filePath = "media-library://item/item.flac?id=" + std::to_string(songID);
    id.playlistInfo = {false, listType, order, playlist};
    return id;
}

struct CompareCase {
    std::string name;
    VRLSongIdentifier other;
    bool same;
};

void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImporterCompareTest : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(ImporterCompareTest, ComparesLibrarySongListKindOrderAndPlaylistOnly)
{
    const VRLSongIdentifier chosen = identifier(true, 42, VRLSongListTypePlaylist, 3, 99);
    EXPECT_EQ(VRLiPodLibraryImporter::isSameEntry(chosen, GetParam().other), GetParam().same);
}

VRLSongIdentifier changed(const std::function<void(VRLSongIdentifier&)>& change)
{
    VRLSongIdentifier id = identifier(true, 42, VRLSongListTypePlaylist, 3, 99);
    change(id);
    return id;
}

INSTANTIATE_TEST_SUITE_P(
    FiveFields, ImporterCompareTest,
    ::testing::Values(
        CompareCase{"Identical", changed([](auto&) {}), true},
        CompareCase{"OtherFilePath", changed([](auto& id) { id.filePath = "elsewhere"; }), true},
        CompareCase{"EmptyFlagsDiffer", changed([](auto& id) {
                        id.isEmpty = true;
                        id.playlistInfo.isEmpty = true;
                    }),
                    true},
        CompareCase{"OtherLibrary", changed([](auto& id) { id.isiPodLibrary = false; }), false},
        CompareCase{"OtherSong", changed([](auto& id) { id.songID = 43; }), false},
        CompareCase{"OtherListKind", changed([](auto& id) { id.playlistInfo.songListType = VRLSongListTypeSongs; }),
                    false},
        CompareCase{"OtherPosition", changed([](auto& id) { id.playlistInfo.playlistPlayOrder = 1; }), false},
        CompareCase{"OtherPlaylist", changed([](auto& id) { id.playlistInfo.playlistID = 7; }), false}),
    testsupport::byName);

class VRLiPodLibraryImporterTest : public MediaSuite<VRLiPodLibraryImporterTest>
{
protected:
    static VRLSongInfo entry(const std::string& title, uint8_t listType = VRLSongListTypeSongs, uint64_t order = 0,
                             uint64_t playlist = 0)
    {
        auto item = itemTitled(title);
        EXPECT_NE(item, nullptr) << title;
        return VRLMediaList::songEntry(item, listType, order, playlist);
    }
    static std::vector<uint64_t> ids(const std::vector<VRLSongIdentifier>& list)
    {
        std::vector<uint64_t> out;
        for (const auto& id : list)
            out.push_back(id.songID);
        return out;
    }
};

TEST_F(VRLiPodLibraryImporterTest, ChosenSongIsLoadedPausedPlayListReplacedAndChoicePostedAfterReturn)
{
    VRLHost& host = rig.up();
    NotificationLog log({kSelected});
    const std::vector<VRLSongInfo> list = {entry("Alpha"), entry("Beta"), entry("Air")};

    ASSERT_TRUE(VRLiPodLibraryImporter::import(list[1], list));
    EXPECT_EQ(log.count(kSelected), 0) << "posted on the main queue, after the tap handling returned";
    EXPECT_EQ(host.getCurrentSongIdentifier().songID, list[1].songInfo().songID);
    EXPECT_TRUE(host.getCurrentSongIdentifier().isiPodLibrary);
    EXPECT_NE(host.getPlayerStatus(), VRLPlayerStatus::Play) << "loaded paused; the player screen starts it";
    EXPECT_EQ(ids(host.getSongList()),
              (std::vector<uint64_t>{list[0].songInfo().songID, list[1].songInfo().songID, list[2].songInfo().songID}));
    ASSERT_TRUE(pumpUntil([&] { return log.count(kSelected) == 1; }));
}

TEST_F(VRLiPodLibraryImporterTest, SameEntryIsNotReloadedButListIsReplacedAndChoicePosted)
{
    VRLHost& host = rig.up();
    const std::vector<VRLSongInfo> list = {entry("Alpha"), entry("Beta")};
    ASSERT_TRUE(VRLiPodLibraryImporter::import(list[0], list));
    pump(); // the first choice's post and the host's notifications are delivered
    ASSERT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Pause);

    NotificationLog log({kSelected, VRLHost::curPlayTrackChangedNotification});
    const std::vector<VRLSongInfo> shorter = {entry("Alpha")};
    ASSERT_TRUE(VRLiPodLibraryImporter::import(entry("Alpha"), shorter));
    EXPECT_EQ(ids(host.getSongList()), std::vector<uint64_t>{shorter[0].songInfo().songID});
    ASSERT_TRUE(pumpUntil([&] { return log.count(kSelected) == 1; }));
    pump(0.1);
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), 0) << "the song was not loaded again";
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Pause);
}

TEST_F(VRLiPodLibraryImporterTest, SameSongFromAnotherListKindIsLoadedAnew)
{
    VRLHost& host = rig.up();
    ASSERT_TRUE(VRLiPodLibraryImporter::import(entry("Alpha"), {entry("Alpha")}));
    pump();

    NotificationLog log({kSelected, VRLHost::curPlayTrackChangedNotification});
    const VRLSongInfo fromAlbum = entry("Alpha", VRLSongListTypeAlbum);
    ASSERT_TRUE(VRLiPodLibraryImporter::import(fromAlbum, {fromAlbum, entry("Beta", VRLSongListTypeAlbum)}));
    EXPECT_EQ(host.getPlayerStatus(), VRLPlayerStatus::Pause) << "loaded anew, paused";
    EXPECT_EQ(host.getCurrentSongIdentifier().playlistInfo.songListType, VRLSongListTypeAlbum);
    ASSERT_TRUE(pumpUntil(
        [&] { return log.count(kSelected) == 1 && log.count(VRLHost::curPlayTrackChangedNotification) == 1; }));
}

TEST_F(VRLiPodLibraryImporterTest, UnplayableSongsAreLeftOutOfThePlayListWithPositionsKept)
{
    describe([](MediaItemRecord& r) {
        r.protectedAsset = r.title == "Beta";
        r.cloudItem = r.title == "Air";
    });
    VRLHost& host = rig.up();
    const std::vector<VRLSongInfo> list = {entry("Alpha", VRLSongListTypePlaylist, 1, 5),
                                           entry("Beta", VRLSongListTypePlaylist, 2, 5),
                                           entry("Angie", VRLSongListTypePlaylist, 3, 5)};
    ASSERT_TRUE(VRLiPodLibraryImporter::import(list[2], list));
    const auto& played = host.getSongList();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].playlistInfo.playlistPlayOrder, 1u);
    EXPECT_EQ(played[1].playlistInfo.playlistPlayOrder, 3u) << "positions stay as the screen gave them";
    EXPECT_EQ(played[1].songID, list[2].songInfo().songID);
}

TEST_F(VRLiPodLibraryImporterTest, EmptyListLeavesThePlayListAlone)
{
    VRLHost& host = rig.up();
    const std::vector<VRLSongInfo> list = {entry("Alpha"), entry("Beta")};
    ASSERT_TRUE(VRLiPodLibraryImporter::import(list[0], list));
    ASSERT_TRUE(VRLiPodLibraryImporter::import(entry("Air"), {}));
    EXPECT_EQ(host.getCurrentSongIdentifier().songID, entry("Air").songInfo().songID);
    EXPECT_EQ(ids(host.getSongList()), (std::vector<uint64_t>{list[0].songInfo().songID, list[1].songInfo().songID}));
}

TEST_F(VRLiPodLibraryImporterTest, AllUnplayableListStillReplacesThePlayListAndAFailedLoadPostsNothing)
{
    VRLHost& host = rig.up();
    const std::vector<VRLSongInfo> before = {entry("Alpha")};
    ASSERT_TRUE(VRLiPodLibraryImporter::import(before[0], before));
    pump();

    describe([](MediaItemRecord& r) { r.protectedAsset = r.title == "Beta"; });
    NotificationLog log({kSelected});
    const VRLSongInfo locked = entry("Beta");
    EXPECT_FALSE(VRLiPodLibraryImporter::import(locked, {locked}));
    EXPECT_TRUE(host.getSongList().empty()) << "the play list was replaced before the load failed";
    pump(0.2);
    EXPECT_EQ(log.count(kSelected), 0);
}

TEST_F(VRLiPodLibraryImporterTest, ProtectedSongRaisesTheAlertAndLeavesTheHostAlone)
{
    describe([](MediaItemRecord& r) { r.protectedAsset = r.title == "Beta"; });
    VRLHost& host = rig.up();
    NotificationLog log({kSelected});
    const VRLSongInfo locked = entry("Beta");
    const VRLMediaList::TapResult tap = VRLMediaList::selectSong(&locked, {entry("Alpha"), locked});
    EXPECT_EQ(tap.action, VRLMediaList::TapResult::Action::Alert);
    EXPECT_EQ(tap.alert.title, "Cannot Play Song");
    EXPECT_EQ(tap.alert.message, "This song is protected and cannot be played by this player.");
    EXPECT_EQ(tap.alert.okButton, "OK");
    EXPECT_FALSE(host.hasCurrentSong());
    EXPECT_TRUE(host.getSongList().empty());
    pump(0.1);
    EXPECT_EQ(log.count(kSelected), 0);
}

} // namespace
