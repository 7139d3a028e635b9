// The media-library Songs page's data over the generated Music folder: sections by sort title or title (no
// article removed), the query's order inside a section, the footer, row texts and dimming, the now-playing rule
// (library, song, play order and playlist; not the list kind), the tap through the real host, and the format
// look-up cached by song.
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLiPodLibrarySongsData.h"
#include "tests/support/ParamName.h"

using namespace browsertest;
using namespace hosttest;

namespace
{

// Gives the suites below lookups by title and by head, so that they need not fix section numbers
// by hand. The folder's ten songs fall into seven sections: three under "A", two under "#", and
// one each under "B", "K", "L", "O" and "U".
class VRLiPodLibrarySongsDataTest : public MediaSuite<VRLiPodLibrarySongsDataTest>
{
protected:
    // The loop stays below numberOfRows, so rowAt has a value whenever it is dereferenced. A
    // section that doesn't exist has no rows and gives an empty list.
    static std::vector<std::string> titlesOf(const VRLiPodLibrarySongsData& data, int64_t section)
    {
        std::vector<std::string> titles;
        for (int64_t row = 0; row < data.numberOfRows(section); ++row)
            titles.push_back(data.rowAt(section, row)->title);
        return titles;
    }
    static int64_t sectionOf(const VRLiPodLibrarySongsData& data, const std::string& head)
    {
        // A head that is missing gives the number of heads, one past the last section. titlesOf
        // then returns nothing, and the caller's comparison fails instead of reading a wrong
        // section.
        const auto& heads = data.sectionIndexTitles();
        return std::find(heads.begin(), heads.end(), head) - heads.begin();
    }
    // The index path of a title, or (-1, -1).
    static std::pair<int64_t, int64_t> find(const VRLiPodLibrarySongsData& data, const std::string& title)
    {
        for (int64_t s = 0; s < data.numberOfSections(); ++s)
            for (int64_t r = 0; r < data.numberOfRows(s); ++r)
                if (data.rowAt(s, r)->title == title)
                    return {s, r};
        // No real row has a negative index, so a caller can tell a miss apart from section 0, row
        // 0.
        return {-1, -1};
    }
};

TEST_F(VRLiPodLibrarySongsDataTest, SongsAreFiledBySortTitleOrTitleInTheQueryOrder)
{
    const VRLiPodLibrarySongsData data(englishHeads());
    EXPECT_EQ(data.numOfSongs(), 10);
    EXPECT_EQ(data.footerText(), "10 Songs");
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"A", "B", "K", "L", "O", "U", "#"}));
    // Full-width A files under "A"; the query orders by title as people expect.
    EXPECT_EQ(titlesOf(data, 0), (std::vector<std::string>{"Ａbove", "Alpha", "Angie"}));
    EXPECT_EQ(titlesOf(data, sectionOf(data, "K")), std::vector<std::string>{"kind of blue"});
    // Punctuation is removed before the head is taken; the sort title decides over the title.
    EXPECT_EQ(titlesOf(data, sectionOf(data, "L")), std::vector<std::string>{"(Live) Bitch"});
    EXPECT_EQ(titlesOf(data, sectionOf(data, "O")), std::vector<std::string>{"Air"});
    // The two titles are sorted by bytes here because the test fixes which songs fall under "#",
    // not whether digits or kana come first.
    std::vector<std::string> other = titlesOf(data, sectionOf(data, "#"));
    std::sort(other.begin(), other.end());
    EXPECT_EQ(other, (std::vector<std::string>{"9 to 5", "カノン"})) << "digits, kana without kana heads";
    EXPECT_EQ(titlesOf(data, sectionOf(data, "U")), std::vector<std::string>{"untagged"}) << "named after its file";
    EXPECT_EQ(data.heightForHeader(0), 22.0);
    // Seven sections run from 0 to 6, so 7 is the first index past the end. Its header has no
    // height and it has no rows.
    EXPECT_EQ(data.heightForHeader(7), 0.0);
    EXPECT_EQ(data.titleForHeader(1), std::optional<std::string>("B"));
    EXPECT_EQ(data.titleForHeader(-1), std::nullopt);
    // Section 0 holds rows 0 to 2. Row 3 and section -1 must both give a null pointer, not a
    // neighbouring song.
    EXPECT_EQ(data.retrieveSongInfo(0, 3), nullptr);
    EXPECT_EQ(data.retrieveSongInfo(-1, 0), nullptr);
    EXPECT_EQ(data.numberOfRows(7), 0);
}

TEST_F(VRLiPodLibrarySongsDataTest, SongWithoutSortTitleOrTitleGoesUnderHash)
{
    // The records are changed before the list is built, so the constructor already sees the song
    // without a title.
    describe([](MediaItemRecord& r) {
        if (r.relativePath == "Loose/untagged.wav")
            r.title.reset();
    });
    const VRLiPodLibrarySongsData data(englishHeads());
    // "U" is gone because the untagged song was the only one in it. "#" was there already and now
    // takes that song too.
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"A", "B", "K", "L", "O", "#"}));
    // A song without a title shows an empty text in its row, so the empty string finds it.
    const auto [s, r] = find(data, "");
    EXPECT_EQ(data.sectionIndexTitles()[static_cast<size_t>(s)], "#");
}

TEST_F(VRLiPodLibrarySongsDataTest, KatakanaTitleGoesUnderItsKanaRowWithJapaneseHeads)
{
    const VRLiPodLibrarySongsData data(japaneseHeads());
    ASSERT_FALSE(data.sectionIndexTitles().empty());
    EXPECT_EQ(data.sectionIndexTitles().front(), "か");
    EXPECT_EQ(titlesOf(data, 0), std::vector<std::string>{"カノン"});
    // Ten songs can fill at most ten sections, so 37 titles must include heads that have no songs.
    // The index titles hold the filled ones only, which is why "か" can be at the front.
    EXPECT_EQ(data.sectionTitles().size(), 37u);
}

TEST_F(VRLiPodLibrarySongsDataTest, EntriesAreSongListEntriesOfTheItems)
{
    const VRLiPodLibrarySongsData data(englishHeads());
    // Section 0, row 1 is "Alpha", by the order checked in the first test.
    const VRLSongIdentifier id = data.retrieveSongInfo(0, 1)->songInfo();
    const auto alpha = itemTitled("Alpha");
    EXPECT_FALSE(id.isEmpty);
    EXPECT_TRUE(id.isiPodLibrary);
    EXPECT_EQ(id.songID, alpha->persistentID());
    // The "?" stands in for a missing URL, so an item without one makes the comparison fail
    // instead of throwing.
    EXPECT_EQ(id.filePath, alpha->assetURL().value_or("?"));
    // An entry from this page carries the Songs list type and zeros in the remaining playlist
    // fields. The now-playing rule compares against these values.
    EXPECT_EQ(id.playlistInfo, (VRLPlaylistIdentifier{false, VRLSongListTypeSongs, 0, 0}));
}

TEST_F(VRLiPodLibrarySongsDataTest, RowTextsFallBackAndUnplayableSongsAreDimmed)
{
    // The assignment runs for all records, so it also clears the flag on the songs that are not
    // "Beta". A record without a title compares unequal and is cleared as well.
    describe([](MediaItemRecord& r) { r.protectedAsset = r.title == "Beta"; });
    const VRLiPodLibrarySongsData data(englishHeads());
    const auto [as, ar] = find(data, "Alpha");
    const auto alpha = data.rowAt(as, ar);
    EXPECT_EQ(alpha->artist, "Alpha Singer");
    EXPECT_EQ(alpha->album, "Hits Vol");
    EXPECT_TRUE(alpha->playable);
    const auto [bs, br] = find(data, "Beta");
    EXPECT_FALSE(data.rowAt(bs, br)->playable);
    const auto [us, ur] = find(data, "untagged");
    // Stops the test when the song isn't found, before the lines below dereference a row that
    // doesn't exist.
    ASSERT_GE(us, 0);
    EXPECT_EQ(data.rowAt(us, ur)->artist, "Unknown Artist");
    EXPECT_EQ(data.rowAt(us, ur)->album, "Unknown Album");
    EXPECT_FALSE(data.rowAt(7, 0).has_value());
}

struct FooterCase {
    std::string name;
    std::vector<std::string> local; // titles left on the device; the rest become cloud items
    std::string footer;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const FooterCase& c, std::ostream* os)
{
    *os << c.name;
}

class SongsFooterTest : public VRLiPodLibrarySongsDataTest, public ::testing::WithParamInterface<FooterCase>
{
};

TEST_P(SongsFooterTest, FooterCountsTheSongsOnTheDevice)
{
    const std::vector<std::string> local = GetParam().local;
    // A record whose title is not in the list becomes a cloud item, and one without a title counts
    // as an empty string, which no case lists. Cloud items take no part in the count or the
    // sections.
    describe([&](MediaItemRecord& r) {
        r.cloudItem = std::find(local.begin(), local.end(), r.title.value_or("")) == local.end();
    });
    const VRLiPodLibrarySongsData data(englishHeads());
    EXPECT_EQ(data.footerText(), GetParam().footer);
    EXPECT_EQ(data.numOfSongs(), static_cast<int64_t>(local.size()));
    // "Alpha" and "Angie" share the section "A", so one song and two songs both give one section.
    // With no local song there is no section at all.
    EXPECT_EQ(data.numberOfSections(), local.empty() ? 0 : 1);
}

// The three cases cover the wordings of the footer: no number for zero, the singular for one, and
// the plural from two.
INSTANTIATE_TEST_SUITE_P(Counts, SongsFooterTest,
                         ::testing::Values(FooterCase{"None", {}, "No Songs"}, FooterCase{"One", {"Alpha"}, "1 Song"},
                                           FooterCase{"Two", {"Alpha", "Angie"}, "2 Songs"}),
                         testsupport::byName);

TEST_F(VRLiPodLibrarySongsDataTest, LibraryChangeRebuildsSectionsAndFooter)
{
    // The list is built while all ten songs are local. The change made afterwards reaches it
    // through libraryDidChange, which drops "kind of blue" and with it the whole section "K".
    VRLiPodLibrarySongsData data(englishHeads());
    describe([](MediaItemRecord& r) { r.cloudItem = r.title == "kind of blue"; });
    data.libraryDidChange();
    EXPECT_EQ(data.footerText(), "9 Songs");
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"A", "B", "L", "O", "U", "#"}));
}

// One case of the now-playing rule. It starts from an identifier that matches the row exactly, so
// a result other than a mark comes from the one change or from the player's status.
struct MarkCase {
    std::string name;
    std::function<void(VRLSongIdentifier&)> change; // applied to the row's own identifier
    VRLPlayerStatus status;
    bool marked;
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class SongsNowPlayingTest : public VRLiPodLibrarySongsDataTest, public ::testing::WithParamInterface<MarkCase>
{
};

TEST_P(SongsNowPlayingTest, MarkNeedsLibrarySongOrderAndPlaylistWhilePlaying)
{
    const VRLiPodLibrarySongsData data(englishHeads());
    VRLMediaList::NowPlaying now;
    // The identifier is a copy of the one for "Alpha", so changing it leaves the list's own entry
    // as it was.
    now.current = data.retrieveSongInfo(0, 1)->songInfo();
    GetParam().change(now.current);
    now.status = GetParam().status;
    EXPECT_EQ(data.isNowPlaying(0, 1, now), std::optional<bool>(GetParam().marked));
    // The row above, "Ａbove", must stay unmarked in all cases, including those where "Alpha" is
    // marked.
    EXPECT_EQ(data.isNowPlaying(0, 0, now), std::optional<bool>(false));
    EXPECT_EQ(data.isNowPlaying(9, 0, now), std::nullopt) << "a row without a song is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    Rule, SongsNowPlayingTest,
    ::testing::Values(MarkCase{"SameEntryPlaying", [](auto&) {}, VRLPlayerStatus::Play, true},
                      MarkCase{"SameEntryPaused", [](auto&) {}, VRLPlayerStatus::Pause, false},
                      MarkCase{"FromAlbumList", [](auto& id) { id.playlistInfo.songListType = VRLSongListTypeAlbum; },
                               VRLPlayerStatus::Play, true},
                      MarkCase{"FromPlaylist",
                               [](auto& id) {
                                   // Unlike the album case, this also sets the last two fields to
                                   // 2 and 77. The list type alone does not prevent a mark, so
                                   // these numbers are what make the playlist differ.
                                   id.playlistInfo = {false, VRLSongListTypePlaylist, 2, 77};
                               },
                               VRLPlayerStatus::Play, false},
                      MarkCase{"HiResSongWithSameNumber", [](auto& id) { id.isiPodLibrary = false; },
                               VRLPlayerStatus::Play, false},
                      MarkCase{"OtherSong", [](auto& id) { id.songID += 1; }, VRLPlayerStatus::Play, false}),
    testsupport::byName);

TEST_F(VRLiPodLibrarySongsDataTest, TapHandsEverySongToTheHostAndMarksTheRowWhilePlaying)
{
    VRLHost& host = rig.up();
    // The log has to exist before the tap, or the notification it counts could be missed.
    NotificationLog log({VRLiPodLibraryImporter::songSelectedNotification});
    const VRLiPodLibrarySongsData data(englishHeads());
    const auto [s, r] = find(data, "Angie");
    EXPECT_EQ(data.selectTableByIndex(s, r).action, VRLMediaList::TapResult::Action::Imported);
    EXPECT_EQ(host.getCurrentSongIdentifier(), data.retrieveSongInfo(s, r)->songInfo());
    // Only one row is tapped, but the host receives all ten songs. The loop below checks that they
    // arrive in the order of allRecords, so playback can go on through the list.
    ASSERT_EQ(host.getSongList().size(), 10u);
    const std::vector<VRLSongInfo> all = data.allRecords();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(host.getSongList()[i], all[i].songInfo()) << i;
    // The notification may arrive after the tap has returned, so the test pumps until it has been
    // counted once.
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLiPodLibraryImporter::songSelectedNotification) == 1; }));

    EXPECT_EQ(data.isNowPlaying(s, r, VRLMediaList::NowPlaying::of(&host)), std::optional<bool>(false)) << "paused";
    host.setPlayerStatus(VRLPlayerStatus::Play);
    // The new status is awaited because the mark is computed from what the host reports, not from
    // what was requested.
    ASSERT_TRUE(pumpUntil([&] { return host.getPlayerStatus() == VRLPlayerStatus::Play; }));
    EXPECT_EQ(data.isNowPlaying(s, r, VRLMediaList::NowPlaying::of(&host)), std::optional<bool>(true));
    host.setPlayerStatus(VRLPlayerStatus::Stop);
    // Section 20 doesn't exist, so the tap ends without an import or an alert.
    EXPECT_EQ(data.selectTableByIndex(20, 0).action, VRLMediaList::TapResult::Action::None);
}

TEST_F(VRLiPodLibrarySongsDataTest, TappingAProtectedSongRaisesTheAlertAndLeavesTheHostAlone)
{
    describe([](MediaItemRecord& r) { r.protectedAsset = r.title == "Beta"; });
    // The host is brought up before the tap, so the last check shows that a running host was left
    // without a current song.
    VRLHost& host = rig.up();
    const VRLiPodLibrarySongsData data(englishHeads());
    const auto [s, r] = find(data, "Beta");
    const VRLMediaList::TapResult tap = data.selectTableByIndex(s, r);
    EXPECT_EQ(tap.action, VRLMediaList::TapResult::Action::Alert);
    EXPECT_EQ(tap.alert.title, "Cannot Play Song");
    EXPECT_FALSE(host.hasCurrentSong());
}

TEST_F(VRLiPodLibrarySongsDataTest, FormatLookUpIsCachedBySongAndAppliedOnlyToTheSameRow)
{
    VRLiPodLibrarySongsData data(englishHeads());
    EXPECT_EQ(data.formats().queueLabel(), "org.virelo.player.songs.formatretriever");
    const auto [s, r] = find(data, "Angie");
    const uint64_t angie = data.retrieveSongInfo(s, r)->songInfo().songID;
    EXPECT_EQ(data.formatText(s, r), "Unknown");

    std::string applied;
    // The first callback receives the song's number and says whether the row still shows that
    // song. The second receives the format and runs only if the first agreed.
    data.lookUpFormat(
        s, r, [&](uint64_t id) { return id == angie; }, [&](const std::string& f) { applied = f; });
    ASSERT_TRUE(pumpUntil([&] { return !applied.empty(); }));
    EXPECT_EQ(applied, "FLAC");
    EXPECT_EQ(data.formatText(s, r), "FLAC");

    // A cell reused for another song before the look-up finished: the result is cached but not applied.
    const auto [ks, kr] = find(data, "kind of blue");
    bool called = false;
    data.lookUpFormat(
        ks, kr, [](uint64_t) { return false; }, [&](const std::string&) { called = true; });
    // No callback will report the end of this look-up, so the test waits for the cache entry of
    // the song instead. Only then does the check that nothing was applied mean something.
    const uint64_t kind = data.retrieveSongInfo(ks, kr)->songInfo().songID;
    ASSERT_TRUE(pumpUntil([&] { return data.formats().hasCachedFormat(kind); }));
    EXPECT_FALSE(called);
    EXPECT_EQ(data.formatText(ks, kr), "MP3");

    // After a change that moves another song into that row, the row shows "Unknown" until its own song was
    // looked up, never the format of the song that stood there before.
    describe([](MediaItemRecord& r) { r.cloudItem = r.title == "Beta"; });
    // "Beta" was alone under "B", so that section disappears and the later ones move up by one.
    // "kind of blue" goes from section 2 to 1, and "(Live) Bitch" from 3 to 2, the place held by
    // ks and kr.
    data.libraryDidChange();
    ASSERT_EQ(data.rowAt(ks, kr)->title, "(Live) Bitch");
    EXPECT_EQ(data.formatText(ks, kr), "Unknown");
    // The song is searched for again because its section has changed. Its format is still there
    // without a new look-up, since the cache goes by song and not by row.
    const auto [ms, mr] = find(data, "kind of blue");
    EXPECT_EQ(data.formatText(ms, mr), "MP3");
    const auto [as, ar] = find(data, "Angie");
    EXPECT_EQ(data.formatText(as, ar), "FLAC");
}

TEST_F(VRLiPodLibrarySongsDataTest, LookUpQueuedBeforeTheListWentAwayStillCompletesSafely)
{
    // Declared outside the inner block because the callback writes to it by reference and may run
    // after the list has been destroyed.
    std::string applied;
    {
        // The block ends right after the look-up is queued, so the work must not depend on the
        // list still being alive when it finishes.
        VRLiPodLibrarySongsData data(englishHeads());
        const auto [s, r] = find(data, "Alpha");
        data.lookUpFormat(
            s, r, [](uint64_t) { return true; }, [&](const std::string& f) { applied = f; });
    }
    ASSERT_TRUE(pumpUntil([&] { return !applied.empty(); }));
    EXPECT_EQ(applied, "FLAC");
}

} // namespace
