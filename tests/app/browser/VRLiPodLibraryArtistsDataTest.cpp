// The media-library Artists page's data and the album tracks data it opens, over the generated Music folder:
// artists filed by sort album artist or album artist without its article, "A album(s), S song(s)", the albums
// of an artist (also of the songs without an album artist), and the album tracks' headers, rows, durations,
// dimming, marks and tap through the real host.
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLListTexts.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsData.h"
#include "app/browser/VRLiPodLibraryArtistsData.h"

#include "platform/mediaplayer/MPMediaPropertyPredicate.h"
#include "tests/support/ParamName.h"

using namespace browsertest;
using namespace hosttest;

namespace
{

// Tests reach the track list in two ways: through a tapped artist, or directly from collections
// made by album() and only(). Records are edited with describe() before the data under test is
// built, so the list sees the edited values. An artist whose position an edit may shift is looked
// up by name with find().
class VRLiPodLibraryArtistsDataTest : public MediaSuite<VRLiPodLibraryArtistsDataTest>
{
protected:
    static std::pair<int64_t, int64_t> find(const VRLiPodLibraryArtistsData& data, const std::string& name)
    {
        for (int64_t s = 0; s < data.numberOfSections(); ++s)
            for (int64_t r = 0; r < data.numberOfRows(s); ++r)
                if (data.rowAt(s, r)->name == name)
                    return {s, r};
        return {-1, -1};
    }
    // Queries the library for one album by its title. None or several matches give null, which the
    // track list takes as an album without header or rows.
    static VRLMediaList::Collection album(const std::string& title)
    {
        MPMediaQuery query = MPMediaQuery::albumsQuery();
        query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(title, MPMediaItemPropertyAlbumTitle));
        auto found = query.collections();
        return found.size() == 1 ? found[0] : nullptr;
    }
    // Makes a collection of chosen tracks, which may be just part of an album, as a filtered query
    // would return it.
    static VRLMediaList::Collection only(const std::vector<std::string>& titles)
    {
        std::vector<VRLMediaList::Item> items;
        for (const std::string& title : titles)
            items.push_back(itemTitled(title));
        return std::make_shared<MPMediaItemCollection>(items);
    }
};

TEST_F(VRLiPodLibraryArtistsDataTest, ArtistsAreFiledBySortNameOrNameWithoutArticle)
{
    const VRLiPodLibraryArtistsData data(englishHeads());
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"M", "O", "R", "#"}));
    EXPECT_EQ(data.rowAt(0, 0)->name, "Miles Ahead");
    EXPECT_EQ(data.rowAt(1, 0)->name, "The Orchestra") << "its sort album artist decides";
    EXPECT_EQ(data.rowAt(2, 0)->name, "The Rolling Band") << "the article is removed from the name";
    EXPECT_EQ(data.numberOfRows(3), 1) << "the songs without an album artist form one row";
    EXPECT_EQ(data.retrieveArtist(4, 0), nullptr);
    EXPECT_EQ(data.retrieveArtist(0, -1), nullptr);
}

TEST_F(VRLiPodLibraryArtistsDataTest, RowsCountAlbumsAndSongs)
{
    const VRLiPodLibraryArtistsData data(englishHeads());
    EXPECT_EQ(data.rowAt(0, 0)->description, "1 album, 2 songs");
    // Gives Alpha and Beta to Miles Ahead: one more album and two more songs turn "1 album, 2
    // songs" into "2 albums, 4 songs", with both words in the plural.
    describe([](MediaItemRecord& r) {
        if (r.title == "Alpha" || r.title == "Beta") {
            r.albumArtist = "Miles Ahead";
            r.compilation = false;
        }
    });
    const VRLiPodLibraryArtistsData more(englishHeads());
    const auto [s, r] = find(more, "Miles Ahead");
    EXPECT_EQ(more.rowAt(s, r)->description, "2 albums, 4 songs");
}

TEST_F(VRLiPodLibraryArtistsDataTest, UnnamedArtistOpensTheAlbumsOfTheSongsWithoutAlbumArtist)
{
    const VRLiPodLibraryArtistsData data(englishHeads());
    const auto row = data.rowAt(3, 0);
    ASSERT_TRUE(row.has_value());
    // No value selects the songs that have no album artist at all.
    const auto albums = VRLiPodLibraryArtistsData::collectAlbumsByAlbumArtist(std::nullopt);
    size_t songs = 0;
    for (const auto& a : albums) {
        for (const auto& item : a->items())
            EXPECT_FALSE(item->albumArtist().has_value()) << item->title().value_or("");
        songs += a->count();
    }
    // The albums together must hold as many songs as the artist row, so none is lost in the
    // grouping by album.
    EXPECT_EQ(songs, data.retrieveArtist(3, 0)->count());
    EXPECT_EQ(row->description, VRLListTexts::albumsAndSongs(static_cast<int64_t>(albums.size()), 4));
    const auto opened = data.selectTableByIndex(3, 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->numberOfSections(), static_cast<int64_t>(albums.size()));
}

TEST_F(VRLiPodLibraryArtistsDataTest, TapOpensTheArtistsAlbumsTitledWithTheArtist)
{
    const VRLiPodLibraryArtistsData data(englishHeads());
    const auto opened = data.selectTableByIndex(2, 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->title, "The Rolling Band");
    ASSERT_EQ(opened->numberOfSections(), 1);
    EXPECT_EQ(opened->headerAt(0)->title, "Sticky");
    EXPECT_EQ(data.selectTableByIndex(9, 9), nullptr);
}

TEST_F(VRLiPodLibraryArtistsDataTest, AlbumHeaderAndTrackRows)
{
    const VRLiPodLibraryArtistsAlbumsData data({album("Sticky"), album("Blue Notes")});
    ASSERT_EQ(data.numberOfSections(), 2);
    const auto sticky = data.headerAt(0);
    ASSERT_TRUE(sticky.has_value());
    EXPECT_EQ(sticky->title, "Sticky");
    EXPECT_EQ(sticky->description, "2 songs, 1 min"); // 30 + 59.4 s
    EXPECT_EQ(sticky->year, std::optional<std::string>("1973"));
    EXPECT_EQ(data.headerAt(1)->year, std::nullopt);
    EXPECT_EQ(data.headerAt(2), std::nullopt);

    const auto first = data.rowAt(0, 0);
    EXPECT_EQ(first->trackNumber, "1");
    EXPECT_EQ(first->title, "Angie");
    EXPECT_EQ(first->duration, "0:30");
    EXPECT_TRUE(first->playable);
    EXPECT_EQ(data.rowAt(0, 1)->duration, "1:00") << "59.4 s is rounded up first";
    // The flag makes the test fail if the track is absent; without it the loop could finish
    // without checking anything. The row is searched because the order within Blue Notes is not
    // assumed.
    bool sawUnnumbered = false;
    for (int64_t row = 0; row < data.numberOfRows(1); ++row)
        if (data.rowAt(1, row)->title == "9 to 5") {
            EXPECT_EQ(data.rowAt(1, row)->trackNumber, "");
            sawUnnumbered = true;
        }
    EXPECT_TRUE(sawUnnumbered);
    EXPECT_FALSE(data.rowAt(0, 2).has_value());
    EXPECT_FALSE(data.rowAt(-1, 0).has_value());
}

TEST_F(VRLiPodLibraryArtistsDataTest, HeaderCountsTheWholeAlbumButMinutesOnlyTheListedTracks)
{
    // 10 s and 100 s make the two cases differ: alone, Angie is under half a minute and shows no
    // minutes; together, 110 s is 1.83 minutes and shows as 2.
    describe([](MediaItemRecord& r) {
        if (r.title == "Angie")
            r.playbackDuration = 10.0;
        if (r.title == "(Live) Bitch")
            r.playbackDuration = 100.0;
    });
    // Only Angie is listed, yet the header still says 2 songs: the count comes from the album in
    // the library, the minutes from the collection handed in.
    const VRLiPodLibraryArtistsAlbumsData part({only({"Angie"})});
    EXPECT_EQ(part.headerAt(0)->description, "2 songs");
    const VRLiPodLibraryArtistsAlbumsData whole({album("Sticky")});
    EXPECT_EQ(whole.headerAt(0)->description, "2 songs, 2 min");
}

TEST_F(VRLiPodLibraryArtistsDataTest, AlbumWithoutItemsHasABareHeaderAndNoRows)
{
    // An empty collection and a null pointer are handled alike: no header and no rows. A tap on
    // the empty one does nothing.
    const VRLiPodLibraryArtistsAlbumsData data(
        {std::make_shared<MPMediaItemCollection>(std::vector<VRLMediaList::Item>{}), nullptr});
    EXPECT_EQ(data.headerAt(0), std::nullopt);
    EXPECT_EQ(data.headerAt(1), std::nullopt);
    EXPECT_EQ(data.numberOfRows(0), 0);
    EXPECT_EQ(data.numberOfRows(1), 0);
    EXPECT_EQ(data.selectTableByIndexPath(0, 0).action, VRLMediaList::TapResult::Action::None);
}

struct DurationCase {
    std::string name;
    double seconds;
    std::string text;
};

void PrintTo(const DurationCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrackDurationTest : public VRLiPodLibraryArtistsDataTest, public ::testing::WithParamInterface<DurationCase>
{
};

TEST_P(TrackDurationTest, DurationsShowTotalHours)
{
    const double seconds = GetParam().seconds;
    describe([&](MediaItemRecord& r) {
        if (r.title == "Angie")
            r.playbackDuration = seconds;
    });
    const VRLiPodLibraryArtistsAlbumsData data({album("Sticky")});
    EXPECT_EQ(data.rowAt(0, 0)->duration, GetParam().text);
}

// Rounding up happens before the split into hours, minutes and seconds: 59.4 becomes 60 and gives
// 1:00, 3599.2 becomes 3600 and gives 1:00:00. 90000 s is 25 hours and must not wrap to a day and
// one hour.
INSTANTIATE_TEST_SUITE_P(Tracks, TrackDurationTest,
                         ::testing::Values(DurationCase{"UnderAMinute", 59.4, "1:00"},
                                           DurationCase{"JustUnderAnHour", 3599.2, "1:00:00"},
                                           DurationCase{"TwentyFiveHours", 90000.0, "25:00:00"}),
                         testsupport::byName);

// Unlike an album row, a track row is also marked when the song was started from the songs list.
// The result is true or false for an existing row and has no value for a missing one.
TEST_F(VRLiPodLibraryArtistsDataTest, TrackMarkNeedsOrderAndPlaylistZeroWhilePlaying)
{
    const VRLiPodLibraryArtistsAlbumsData data({album("Sticky")});
    VRLMediaList::NowPlaying now;
    now.current = VRLMediaList::songEntry(itemTitled("Angie"), VRLSongListTypeSongs).songInfo();
    now.status = VRLPlayerStatus::Play;
    EXPECT_EQ(data.isNowPlaying(0, 0, now), std::optional<bool>(true)) << "started from the songs list";
    EXPECT_EQ(data.isNowPlaying(0, 1, now), std::optional<bool>(false));
    EXPECT_EQ(data.isNowPlaying(0, 5, now), std::nullopt);
    now.status = VRLPlayerStatus::Pause;
    EXPECT_EQ(data.isNowPlaying(0, 0, now), std::optional<bool>(false));
    now.status = VRLPlayerStatus::Play;
    // Replaces the whole playlist identifier: a playlist list type with the non-zero numbers 1 and
    // 12, while the song itself stays the same.
    now.current.playlistInfo = {false, VRLSongListTypePlaylist, 1, 12};
    EXPECT_EQ(data.isNowPlaying(0, 0, now), std::optional<bool>(false)) << "started from a playlist";
}

TEST_F(VRLiPodLibraryArtistsDataTest, TapHandsEveryTrackOfEveryAlbumAsAnAlbumList)
{
    VRLHost& host = rig.up();
    const VRLiPodLibraryArtistsAlbumsData data({album("Sticky"), album("Blue Notes")});
    EXPECT_EQ(data.formats().queueLabel(), "org.virelo.player.albums.formatretriever");
    const VRLMediaList::Item tapped = data.retrieveItem(1, 0);
    // Section 1 is Blue Notes: the tap must still hand over Sticky's tracks, in section order, and
    // make the tapped one current.
    ASSERT_EQ(data.selectTableByIndexPath(1, 0).action, VRLMediaList::TapResult::Action::Imported);
    const VRLSongIdentifier current = host.getCurrentSongIdentifier();
    EXPECT_EQ(current.songID, tapped->persistentID());
    EXPECT_EQ(current.playlistInfo, (VRLPlaylistIdentifier{false, VRLSongListTypeAlbum, 0, 0}));
    const auto& list = host.getSongList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].songID, itemTitled("Angie")->persistentID()) << "first album first";
    EXPECT_EQ(list[1].songID, itemTitled("(Live) Bitch")->persistentID());
    EXPECT_EQ(list[2].songID, tapped->persistentID());
    for (const auto& id : list)
        EXPECT_EQ(id.playlistInfo.songListType, VRLSongListTypeAlbum);

    host.setPlayerStatus(VRLPlayerStatus::Play);
    // The play request is waited for by pumping events, because the mark depends on the status the
    // host reports.
    ASSERT_TRUE(pumpUntil([&] { return host.getPlayerStatus() == VRLPlayerStatus::Play; }));
    EXPECT_EQ(data.isNowPlaying(1, 0, VRLMediaList::NowPlaying::of(&host)), std::optional<bool>(true));
    host.setPlayerStatus(VRLPlayerStatus::Stop);
}

TEST_F(VRLiPodLibraryArtistsDataTest, ProtectedTrackIsDimmedAndRaisesTheAlert)
{
    // The assignment sets the flag for each record, leaving just one of Sticky's two tracks
    // protected.
    describe([](MediaItemRecord& r) { r.protectedAsset = r.title == "(Live) Bitch"; });
    VRLHost& host = rig.up();
    const VRLiPodLibraryArtistsAlbumsData data({album("Sticky")});
    EXPECT_FALSE(data.rowAt(0, 1)->playable);
    // The alert replaces the hand-over, so the host must be left without a current song.
    EXPECT_EQ(data.selectTableByIndexPath(0, 1).action, VRLMediaList::TapResult::Action::Alert);
    EXPECT_FALSE(host.hasCurrentSong());
    // Tapping the playable track hands the list without the protected one.
    ASSERT_EQ(data.selectTableByIndexPath(0, 0).action, VRLMediaList::TapResult::Action::Imported);
    EXPECT_EQ(host.getSongList().size(), 1u);
}

TEST_F(VRLiPodLibraryArtistsDataTest, FormatLookUpIsCachedByTrack)
{
    VRLiPodLibraryArtistsAlbumsData data({album("Blue Notes")});
    // Blue Notes has two tracks in no assumed order, so the row of the MP3 is found by title and 1
    // - mp3Row is the other one.
    int64_t mp3Row = data.rowAt(0, 0)->title == "kind of blue" ? 0 : 1;
    const uint64_t kind = data.retrieveItem(0, mp3Row)->persistentID();
    std::string applied;
    // The first callback checks the track id the result belongs to, the second receives the text.
    // Both capture locals by reference, so the wait below must finish while they are alive.
    data.lookUpFormat(
        0, mp3Row, [&](uint64_t id) { return id == kind; }, [&](const std::string& f) { applied = f; });
    ASSERT_TRUE(pumpUntil([&] { return !applied.empty(); }));
    EXPECT_EQ(applied, "MP3");
    // Answered from the stored result, without another look-up; the other track was never looked
    // up and shows "Unknown".
    EXPECT_EQ(data.formatText(0, mp3Row), "MP3");
    EXPECT_EQ(data.formatText(0, 1 - mp3Row), "Unknown");
}

} // namespace
