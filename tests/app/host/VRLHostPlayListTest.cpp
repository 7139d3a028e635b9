// The play list on its own: which list is active, where entries stand, the entries a move to the next or previous
// song tries (a table over modes, repeat, direction and the current song's place), the nearest playable entry,
// offsets, the shuffle, and the lists restored from the settings.
#include "app/host/VRLHostPlayList.h"

#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

// Builds an identifier by hand. Two calls with the same id and list type give the same entry by
// sameEntry, so tests can look an entry up without keeping the original. Both isEmpty flags are
// cleared to set it apart from a default VRLSongIdentifier, which the tests pass for "no current
// song".
VRLSongIdentifier entry(uint64_t id, uint8_t listType = VRLSongListTypeSongs)
{
    VRLSongIdentifier song;
    song.isEmpty = false;
    song.songID = id;
    song.filePath = "Music/" + std::to_string(id) + ".wav";
    song.playlistInfo.isEmpty = false;
    song.playlistInfo.songListType = listType;
    return song;
}

// Keeps the given order and any repeats: {1, 2, 1} gives two entries that sameEntry cannot tell
// apart, which the tests of a song named twice rely on.
std::vector<VRLSongIdentifier> entries(std::initializer_list<uint64_t> ids)
{
    std::vector<VRLSongIdentifier> list;
    for (uint64_t id : ids)
        list.push_back(entry(id));
    return list;
}

using hosttest::songIdsOf;

/// The indices a move tries in turn when no entry loads, as the host walks a search: the first pass, then the
/// wrap up to and including the current entry.
std::vector<int> triedIndices(const VRLHostPlayList::AdjacentSearch& search)
{
    std::vector<int> tried;
    if (search.none)
        return tried;
    // The end is exclusive and compared with != because the direction may be +1 or -1; a "less
    // than" would end a backward walk at once. Forward from index 1 of four entries this gives 2,
    // 3.
    for (int i = search.first; i != search.end; i += search.direction)
        tried.push_back(i);
    if (search.wraps) {
        // The loop has no bound but the current entry, which is tried last. A search may therefore
        // wrap only when the current song is in the list: with current at -1 a forward walk would
        // never meet it. Continuing the example from index 1, the wrap adds 0, 1.
        for (int i = search.wrapStart;; i += search.direction) {
            tried.push_back(i);
            if (i == search.current)
                break;
        }
    }
    return tried;
}

// Names a mode in failure messages and in the names of parameterized tests. The switch has no
// default, so a compiler that warns about unhandled enumerators can point out a new mode; the
// final return covers values outside the enumeration.
const char* modeName(VRLPlayerMode mode)
{
    switch (mode) {
    case VRLPlayerMode::OneSong:
        return "OneSong";
    case VRLPlayerMode::ListOrder:
        return "ListOrder";
    case VRLPlayerMode::Shuffle:
        return "Shuffle";
    case VRLPlayerMode::OneShuffledSong:
        return "OneShuffledSong";
    }
    return "?";
}

// ---- Entries and the active list ----

TEST(VRLHostPlayList, SameEntryComparesSongLibraryAndPlaylistButNotPath)
{
    const VRLSongIdentifier a = entry(7);
    VRLSongIdentifier b = a;
    b.filePath = "elsewhere.wav";
    b.isEmpty = true;
    EXPECT_TRUE(VRLHostPlayList::sameEntry(a, b)) << "the path and the empty flag do not make another entry";
    // Each call changes a fresh copy of a, so every field is judged alone and no change carries
    // over to the next check.
    auto differs = [&a](auto change) {
        VRLSongIdentifier c = a;
        change(c);
        return !VRLHostPlayList::sameEntry(a, c);
    };
    EXPECT_TRUE(differs([](VRLSongIdentifier& c) { c.songID = 8; }));
    EXPECT_TRUE(differs([](VRLSongIdentifier& c) { c.isiPodLibrary = true; }));
    EXPECT_TRUE(differs([](VRLSongIdentifier& c) { c.playlistInfo.songListType = VRLSongListTypeAlbum; }));
    EXPECT_TRUE(differs([](VRLSongIdentifier& c) { c.playlistInfo.playlistPlayOrder = 2; }));
    EXPECT_TRUE(differs([](VRLSongIdentifier& c) { c.playlistInfo.playlistID = 99; }));
}

TEST(VRLHostPlayList, IndexOfFindsTheFirstSameEntry)
{
    // Song 4 stands at 0 and 2, so a search from the back would answer 2 instead of 0.
    const auto list = entries({4, 5, 4, 6});
    EXPECT_EQ(VRLHostPlayList::indexOf(list, entry(4)), 0);
    EXPECT_EQ(VRLHostPlayList::indexOf(list, entry(6)), 3);
    EXPECT_EQ(VRLHostPlayList::indexOf(list, entry(9)), -1);
    EXPECT_EQ(VRLHostPlayList::indexOf(list, entry(5, VRLSongListTypeAlbum)), -1) << "another kind of list";
    EXPECT_EQ(VRLHostPlayList::indexOf({}, entry(4)), -1);
}

TEST(VRLHostPlayList, TheShuffleModesUseTheShuffledList)
{
    VRLHostPlayList playList;
    std::mt19937 generator(5);
    playList.setSongs(entries({1, 2, 3, 4, 5, 6}), entry(3));
    // setSongs has already made a shuffled list of its own; this second shuffle uses a seeded
    // generator so that the order is the same on each run.
    playList.shuffle(entry(3), generator);
    ASSERT_NE(songIdsOf(playList.shuffledSongs()), songIdsOf(playList.songs())) << "seed 5 moves the entries";
    for (VRLPlayerMode mode : {VRLPlayerMode::OneSong, VRLPlayerMode::ListOrder}) {
        playList.setMode(mode);
        // Addresses are compared, not contents: active() has to return a reference to the list
        // itself, and an equal copy would fail.
        EXPECT_EQ(&playList.active(), &playList.songs()) << modeName(mode);
    }
    for (VRLPlayerMode mode : {VRLPlayerMode::Shuffle, VRLPlayerMode::OneShuffledSong}) {
        playList.setMode(mode);
        EXPECT_EQ(&playList.active(), &playList.shuffledSongs()) << modeName(mode);
    }
}

// One row of the table: a mode and the repeat flag going in, and the answer expected from
// playsContinuously.
struct ContinuousCase {
    VRLPlayerMode mode;
    bool repeat;
    bool continuous;
};

class VRLHostPlayListContinuous : public ::testing::TestWithParam<ContinuousCase>
{
};

TEST_P(VRLHostPlayListContinuous, PlaysOnByItselfInListOrderShuffleOrWithRepeat)
{
    // No songs are set, so the answer has to come from the mode and the repeat flag alone.
    VRLHostPlayList playList;
    playList.setMode(GetParam().mode);
    playList.setRepeat(GetParam().repeat);
    EXPECT_EQ(playList.playsContinuously(), GetParam().continuous);
}

// All eight pairs of mode and repeat. Only the two single-song modes without repeat expect false;
// repeat turns both to true, and the two list modes are true either way.
INSTANTIATE_TEST_SUITE_P(
    Modes, VRLHostPlayListContinuous,
    ::testing::Values(
        ContinuousCase{VRLPlayerMode::OneSong, false, false}, ContinuousCase{VRLPlayerMode::OneSong, true, true},
        ContinuousCase{VRLPlayerMode::ListOrder, false, true}, ContinuousCase{VRLPlayerMode::ListOrder, true, true},
        ContinuousCase{VRLPlayerMode::Shuffle, false, true}, ContinuousCase{VRLPlayerMode::Shuffle, true, true},
        ContinuousCase{VRLPlayerMode::OneShuffledSong, false, false},
        ContinuousCase{VRLPlayerMode::OneShuffledSong, true, true}),
    [](const ::testing::TestParamInfo<ContinuousCase>& info) {
        // googletest needs a distinct name for each case, so the row's index goes in along with
        // the readable parts.
        return testsupport::paramName(info.index, {modeName(info.param.mode), info.param.repeat ? "repeat" : "once"});
    });

// ---- The entries a move tries ----

struct SearchCase {
    VRLPlayerMode mode;
    bool repeat;
    // True for a move to the next song, false for a move to the previous one.
    bool next;
    /// The current song's index in the list of four (-1: a song that is not in it).
    int current;
    // The indices expected from triedIndices, in order; empty when the move has nothing to try.
    std::vector<int> tried;
};

class VRLHostPlayListSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(VRLHostPlayListSearch, TriesTheEntriesInTurn)
{
    const SearchCase& c = GetParam();
    VRLHostPlayList playList;
    playList.setMode(c.mode);
    playList.setRepeat(c.repeat);
    // The ids 10 to 13 share no value with the indices 0 to 3, so an id returned in place of an
    // index would show up.
    playList.setSongs(entries({10, 11, 12, 13}), VRLSongIdentifier{});
    // Song 99 is not in the list, which is how a row with current -1 is set up; the search has to
    // report that same -1.
    const VRLSongIdentifier current = c.current >= 0 ? playList.songs()[static_cast<size_t>(c.current)] : entry(99);
    const VRLHostPlayList::AdjacentSearch search = playList.adjacentSearch(c.next, current);
    EXPECT_EQ(search.current, c.current);
    EXPECT_EQ(triedIndices(search), c.tried);
}

// With repeat in list order, next from 1 tries 2, 3, then wraps to 0 and ends on 1 itself. OneSong
// does not wrap even with repeat: next from 3 tries nothing. A song outside the list starts at 0
// and walks forward in both directions, and repeat adds no second pass, so each entry is tried
// once.
INSTANTIATE_TEST_SUITE_P(ListOfFour, VRLHostPlayListSearch,
                         ::testing::Values(SearchCase{VRLPlayerMode::ListOrder, false, true, 1, {2, 3}},
                                           SearchCase{VRLPlayerMode::ListOrder, false, true, 3, {}},
                                           SearchCase{VRLPlayerMode::ListOrder, true, true, 3, {0, 1, 2, 3}},
                                           SearchCase{VRLPlayerMode::ListOrder, true, true, 1, {2, 3, 0, 1}},
                                           SearchCase{VRLPlayerMode::ListOrder, false, false, 2, {1, 0}},
                                           SearchCase{VRLPlayerMode::ListOrder, false, false, 0, {}},
                                           SearchCase{VRLPlayerMode::ListOrder, true, false, 0, {3, 2, 1, 0}},
                                           SearchCase{VRLPlayerMode::ListOrder, false, true, -1, {0, 1, 2, 3}},
                                           SearchCase{VRLPlayerMode::ListOrder, false, false, -1, {0, 1, 2, 3}},
                                           SearchCase{VRLPlayerMode::ListOrder, true, true, -1, {0, 1, 2, 3}},
                                           SearchCase{VRLPlayerMode::OneSong, true, true, 3, {}},
                                           SearchCase{VRLPlayerMode::OneSong, true, false, 2, {1, 0}},
                                           SearchCase{VRLPlayerMode::OneSong, false, true, 3, {}}),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                             const SearchCase& c = info.param;
                             return testsupport::paramName(info.index,
                                                           {modeName(c.mode), c.repeat ? "repeat" : "once",
                                                            c.next ? "next" : "previous",
                                                            c.current >= 0 ? std::to_string(c.current) : "absent"});
                         });

TEST(VRLHostPlayList, ASearchInAnEmptyListTriesNothing)
{
    VRLHostPlayList playList;
    // Repeat is on because wrapping is the risky case here: an empty list has no current entry at
    // which a wrap could stop.
    playList.setRepeat(true);
    EXPECT_TRUE(playList.adjacentSearch(true, entry(1)).none);
    EXPECT_TRUE(playList.adjacentSearch(false, entry(1)).none);
}

TEST(VRLHostPlayList, ASearchInShuffleWalksTheShuffledList)
{
    VRLHostPlayList playList;
    std::mt19937 generator(11);
    playList.setSongs(entries({1, 2, 3, 4, 5}), VRLSongIdentifier{});
    playList.shuffle(VRLSongIdentifier{}, generator);
    playList.setMode(VRLPlayerMode::Shuffle);
    playList.setRepeat(true);
    // The ids are distinct, so the last shuffled entry is found at index 4 whatever order the seed
    // gave. Nothing follows it, so all the indices tried come from the wrap, with 4 itself at the
    // end.
    const VRLSongIdentifier last = playList.shuffledSongs().back();
    const VRLHostPlayList::AdjacentSearch search = playList.adjacentSearch(true, last);
    EXPECT_EQ(search.current, 4);
    EXPECT_EQ(triedIndices(search), (std::vector<int>{0, 1, 2, 3, 4})) << "the shuffle wraps with repeat";
}

TEST(VRLHostPlayList, AdjacentEntryIsTheNearestPlayableOneWithoutWrapping)
{
    VRLHostPlayList playList;
    playList.setSongs(entries({1, 2, 3, 4, 5}), VRLSongIdentifier{});
    // Plays the part of the host's check for a playable entry: song 3 is refused, every other song
    // accepted.
    auto notThree = [](const VRLSongIdentifier& song) { return song.songID != 3; };
    VRLSongIdentifier out;
    ASSERT_TRUE(playList.adjacentEntry(true, entry(2), notThree, out));
    EXPECT_EQ(out.songID, 4u) << "3 is passed over";
    ASSERT_TRUE(playList.adjacentEntry(false, entry(4), notThree, out));
    EXPECT_EQ(out.songID, 2u);
    // The direction is "previous", yet the walk starts at the front of the list, as adjacentSearch
    // does for a song that is not in it.
    ASSERT_TRUE(playList.adjacentEntry(false, entry(42), notThree, out));
    EXPECT_EQ(out.songID, 1u) << "from a song outside the list, the first playable entry";

    // A marker value: song 77 is not in the list, so the last check can tell whether a failed
    // search wrote to out.
    out = entry(77);
    // With repeat on, adjacentSearch would wrap in list order; adjacentEntry must still stop at
    // either end.
    playList.setRepeat(true);
    EXPECT_FALSE(playList.adjacentEntry(true, entry(5), notThree, out)) << "no wrap, even with repeat";
    EXPECT_FALSE(playList.adjacentEntry(false, entry(1), notThree, out));
    EXPECT_FALSE(playList.adjacentEntry(
        true, entry(2), [](const VRLSongIdentifier&) { return false; }, out));
    EXPECT_EQ(out.songID, 77u) << "left alone when nothing is found";
}

TEST(VRLHostPlayList, OffsetIsTheDistanceInTheActiveList)
{
    const VRLSongIdentifier none; // no current song
    VRLHostPlayList playList;
    playList.setSongs(entries({1, 2, 3, 4}), VRLSongIdentifier{});
    // The offset is the second entry's index minus the first's: 3 - 0 = 3 here, and 1 - 3 = -2 on
    // the next line.
    EXPECT_EQ(playList.offset(entry(1), entry(4), none), 3);
    EXPECT_EQ(playList.offset(entry(4), entry(2), none), -2);
    EXPECT_EQ(playList.offset(entry(3), entry(3), none), 0);
    // A song missing from the list gives 0, the same answer as two equal entries, so a caller
    // cannot tell the two apart from the offset.
    EXPECT_EQ(playList.offset(entry(9), entry(2), none), 0);
    EXPECT_EQ(playList.offset(entry(2), entry(9), none), 0);

    std::mt19937 generator(3);
    playList.shuffle(VRLSongIdentifier{}, generator);
    playList.setMode(VRLPlayerMode::Shuffle);
    const auto& shuffled = playList.shuffledSongs();
    // The entries are taken from the shuffled list by index, so the expected distances hold for
    // any order the seed produces.
    EXPECT_EQ(playList.offset(shuffled[0], shuffled[3], none), 3);
    EXPECT_EQ(playList.offset(shuffled[2], shuffled[1], none), -1);
}

// ---- A list that names a song more than once ----

// The entry the current song was loaded from is where it stands; its identifier alone would name the first of
// its entries, so a move from a later one would go back there and the list would never end.
TEST(VRLHostPlayList, TheCurrentSongStandsAtTheEntryItWasLoadedFrom)
{
    VRLHostPlayList playList;
    playList.setSongs(entries({1, 2, 1}), VRLSongIdentifier{});
    EXPECT_EQ(playList.currentIndex(entry(1)), 0) << "not known yet: the first entry of the song";
    // Index 2 is the second entry of song 1. From here on a lookup of the current song answers 2,
    // where its identifier alone would answer 0.
    playList.setCurrentIndex(2);
    EXPECT_EQ(playList.currentIndex(entry(1)), 2);
    EXPECT_EQ(playList.currentEntry(entry(1)), 2);
    EXPECT_TRUE(playList.adjacentSearch(true, entry(1)).none) << "the last entry: nothing follows";
    EXPECT_EQ(triedIndices(playList.adjacentSearch(false, entry(1))), (std::vector<int>{1, 0}));
    VRLSongIdentifier out;
    EXPECT_FALSE(playList.adjacentEntry(
        true, entry(1), [](const VRLSongIdentifier&) { return true; }, out));
    ASSERT_TRUE(playList.adjacentEntry(
        false, entry(1), [](const VRLSongIdentifier&) { return true; }, out));
    EXPECT_EQ(out.songID, 2u);
    // The third argument names the current song, whose known place is used: 2 - 1 = 1. Looked up
    // by identifier, song 1 would stand at 0 and the offset would be -1.
    EXPECT_EQ(playList.offset(entry(2), entry(1), entry(1)), 1) << "the second song, then the current one after it";

    EXPECT_EQ(playList.currentIndex(entry(2)), 1) << "another song: found by its identifier";
    playList.setRepeat(true);
    EXPECT_EQ(triedIndices(playList.adjacentSearch(true, entry(1))), (std::vector<int>{0, 1, 2}))
        << "with repeat the list comes round from its first entry";
    // The new list has the same contents, but the place is dropped all the same, because an index
    // kept from one list need not fit the next.
    playList.setSongs(entries({1, 2, 1}), VRLSongIdentifier{});
    EXPECT_EQ(playList.currentIndex(entry(1)), 0) << "a new list forgets where the song stood";
}

TEST(VRLHostPlayList, TheShuffleKeepsTheEntryTheCurrentSongWasLoadedFrom)
{
    VRLHostPlayList playList;
    playList.setSongs(entries({1, 2, 1, 3}), VRLSongIdentifier{});
    // setCurrentEntry takes an index in the list order, whereas setCurrentIndex takes one in the
    // active list. Entry 2 is the second song 1.
    playList.setCurrentEntry(2);
    for (unsigned seed = 0; seed < 20; ++seed) {
        std::mt19937 generator(seed);
        playList.shuffle(entry(1), generator);
        playList.setMode(VRLPlayerMode::Shuffle);
        ASSERT_EQ(playList.shuffledSongs()[0].songID, 1u);
        // The shuffle puts the current entry first, so the place known as 2 in list order is 0 in
        // the shuffled list.
        EXPECT_EQ(playList.currentIndex(entry(1)), 0) << "seed " << seed;
        // The other entry of the song stands somewhere after it; moving there and back to list order finds it.
        const auto& shuffled = playList.shuffledSongs();
        // The search starts after index 0, where the current entry stands. The list holds song 1
        // twice, so a match is always found, at 1, 2 or 3.
        const int other = static_cast<int>(
            std::find_if(shuffled.begin() + 1, shuffled.end(), [](const auto& e) { return e.songID == 1; }) -
            shuffled.begin());
        // Moving to the other song 1 in the shuffled list makes the list's entry 0 the current
        // one, which the change to list order then shows.
        playList.setCurrentIndex(other);
        EXPECT_EQ(playList.currentIndex(entry(1)), other) << "seed " << seed;
        playList.setMode(VRLPlayerMode::ListOrder);
        EXPECT_EQ(playList.currentIndex(entry(1)), 0) << "seed " << seed << ": the list's first entry of the song";
        // Goes back to entry 2, both for the checks that follow and for the next seed, whose
        // shuffle again expects this entry to be current.
        playList.setCurrentEntry(2);
        playList.setMode(VRLPlayerMode::Shuffle);
        EXPECT_NE(playList.currentIndex(entry(1)), other) << "seed " << seed;
        playList.setMode(VRLPlayerMode::ListOrder);
        EXPECT_EQ(playList.currentIndex(entry(1)), 2) << "seed " << seed;
    }
}

// ---- Shuffle ----

TEST(VRLHostPlayList, ShuffleIsAPermutationWithTheCurrentSongFirst)
{
    VRLHostPlayList playList;
    const auto list = entries({1, 2, 3, 4, 5, 6, 7, 8});
    VRLSongIdentifier current = entry(6);
    // Only the path differs from the list's song 6, and sameEntry does not look at paths, so this
    // still counts as that entry.
    current.filePath = "the current song's own path";
    for (unsigned seed = 0; seed < 20; ++seed) {
        std::mt19937 generator(seed);
        playList.setSongs(list, current);
        playList.shuffle(current, generator);
        const auto& shuffled = playList.shuffledSongs();
        ASSERT_EQ(shuffled.size(), list.size());
        EXPECT_EQ(shuffled[0], current) << "seed " << seed;
        std::vector<uint64_t> ids = songIdsOf(shuffled);
        // The list's ids are ascending, so once sorted the shuffled ids match them only if each
        // song is there exactly once.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, songIdsOf(list)) << "seed " << seed;
    }
    EXPECT_EQ(songIdsOf(playList.songs()), songIdsOf(list)) << "the list itself keeps its order";
}

TEST(VRLHostPlayList, ShuffleWithoutACurrentSongMovesEveryEntry)
{
    // Over many seeds every entry, the first included, is seen in every place.
    VRLHostPlayList playList;
    playList.setSongs(entries({1, 2, 3, 4}), VRLSongIdentifier{});
    // Pairs of a place and the song id seen there, gathered over all seeds.
    std::set<std::pair<size_t, uint64_t>> seen;
    for (unsigned seed = 0; seed < 200; ++seed) {
        std::mt19937 generator(seed);
        playList.shuffle(entry(50), generator); // not in the list: nothing is fixed
        const auto& shuffled = playList.shuffledSongs();
        for (size_t i = 0; i < shuffled.size(); ++i)
            seen.insert({i, shuffled[i].songID});
    }
    // Four places times four songs. If the first entry stayed fixed, there could be at most 1 + 3
    // * 3 = 10 pairs.
    EXPECT_EQ(seen.size(), 16u);
}

TEST(VRLHostPlayList, ShuffleFollowsItsGenerator)
{
    VRLHostPlayList a;
    VRLHostPlayList b;
    const auto list = entries({1, 2, 3, 4, 5, 6, 7, 8, 9});
    a.setSongs(list, VRLSongIdentifier{});
    b.setSongs(list, VRLSongIdentifier{});
    // Two separate generators with the same seed: sharing one would hand the second shuffle later
    // numbers and a different order.
    std::mt19937 first(1234);
    std::mt19937 second(1234);
    a.shuffle(VRLSongIdentifier{}, first);
    b.shuffle(VRLSongIdentifier{}, second);
    EXPECT_EQ(a.shuffledSongs(), b.shuffledSongs());
}

TEST(VRLHostPlayList, ShortListsShuffleToThemselves)
{
    VRLHostPlayList playList;
    // Neither an empty list nor a current song that is not in the list may upset the shuffle that
    // setSongs does.
    playList.setSongs({}, entry(1));
    EXPECT_TRUE(playList.shuffledSongs().empty());
    playList.setSongs(entries({5}), entry(1));
    EXPECT_EQ(songIdsOf(playList.shuffledSongs()), (std::vector<uint64_t>{5}));
    std::mt19937 generator(9);
    playList.setSongs(entries({5, 6}), VRLSongIdentifier{});
    // With two entries and the current one fixed in front, only one order is left, so the seed
    // does not matter.
    playList.shuffle(entry(6), generator);
    EXPECT_EQ(songIdsOf(playList.shuffledSongs()), (std::vector<uint64_t>{6, 5})) << "the current song first";
}

TEST(VRLHostPlayList, SettingTheListItselfShufflesItAgain)
{
    VRLHostPlayList playList;
    playList.setSongs(entries({1, 2, 3}), VRLSongIdentifier{});
    // The argument refers to the play list's own songs, so setSongs must not clear or overwrite
    // them before it has read them.
    playList.setSongs(playList.songs(), entry(3));
    EXPECT_EQ(songIdsOf(playList.songs()), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(playList.shuffledSongs().front().songID, 3u);
}

// ---- Revalidation and restoring ----

TEST(VRLHostPlayList, RevalidateGivesBothListsTheirIdentifiersAgain)
{
    VRLHostPlayList playList;
    playList.setSongs(entries({1, 2, 3}), VRLSongIdentifier{});
    // The callback changes each entry in place. Adding 100 also shows that it runs once per entry
    // in each list: a second call would give 201.
    playList.revalidate([](VRLSongIdentifier& song) { song.songID += 100; });
    EXPECT_EQ(songIdsOf(playList.songs()), (std::vector<uint64_t>{101, 102, 103}));
    std::vector<uint64_t> shuffled = songIdsOf(playList.shuffledSongs());
    // setSongs chose the shuffled order without a seed from the test, so only the set of ids can
    // be compared.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<uint64_t>{101, 102, 103}));
}

// Gives each test a settings controller of its own. The shared managers are reset before it is
// created and torn down afterwards, so song orders stored by one test are not carried into the
// next.
class VRLHostPlayListRestore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRLSettingDataManager::resetSharedManagerForTesting();
        platform::UserDefaults::resetStandardForTesting();
        settings = VRLSettingController::createInstance();
    }
    void TearDown() override
    {
        VRLSettingController::deleteInstance();
        VRLAudioDeviceManager::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it
    // surrounds the whole life of the settings.
    testsupport::XdgSandbox sandbox;
    // Points to the controller's single instance, which TearDown deletes through deleteInstance;
    // the fixture must not delete it itself.
    VRLSettingController* settings = nullptr;
};

TEST_F(VRLHostPlayListRestore, StoredOrdersComeBackWithTheirPathsFoundAgain)
{
    VRLSongIdentifier mediaItem = entry(30);
    mediaItem.isiPodLibrary = true;
    settings->setSongOrder({entry(10), mediaItem, entry(20)});
    settings->setShuffledSongOrder({entry(20), entry(10), mediaItem});

    VRLHostPlayList playList;
    std::vector<uint64_t> asked;
    // The callback records each song it is asked about and answers with a path unlike the stored
    // "Music/10.wav", so a path that was merely kept would be noticed.
    playList.restore(*settings, [&asked](const VRLSongIdentifier& song) {
        asked.push_back(song.songID);
        return "found/" + std::to_string(song.songID) + ".flac";
    });
    // The list is restored first (10, 20), then the shuffled list (20, 10). A song in both is
    // looked up once for each, and the media item 30 is skipped in both.
    EXPECT_EQ(asked, (std::vector<uint64_t>{10, 20, 20, 10})) << "only hi-res entries are looked up";
    ASSERT_EQ(songIdsOf(playList.songs()), (std::vector<uint64_t>{10, 30, 20}));
    ASSERT_EQ(songIdsOf(playList.shuffledSongs()), (std::vector<uint64_t>{20, 10, 30}));
    EXPECT_EQ(playList.songs()[0].filePath, "found/10.flac");
    EXPECT_EQ(playList.songs()[1].filePath, "") << "a media item's path is found when it loads";
    EXPECT_TRUE(playList.songs()[1].isiPodLibrary);
    EXPECT_EQ(playList.shuffledSongs()[0].filePath, "found/20.flac");
    for (const auto* list : {&playList.songs(), &playList.shuffledSongs()}) {
        for (const VRLSongIdentifier& song : *list) {
            EXPECT_FALSE(song.isEmpty);
            EXPECT_FALSE(song.playlistInfo.isEmpty);
            EXPECT_EQ(song.playlistInfo.songListType, VRLSongListTypeSongs);
        }
    }
}

// Restored lists name a song twice: each shuffled entry stands for its own entry of the list, so the place
// reached in the shuffled list is the same place in the list, and the other way round.
TEST_F(VRLHostPlayListRestore, RestoredShuffledEntriesStandForTheirOwnEntriesOfTheList)
{
    settings->setSongOrder({entry(10), entry(20), entry(10)});
    // The two 10s are paired in order of appearance: shuffled 0 stands for entry 0, shuffled 1 for
    // entry 2, and shuffled 2, song 20, for entry 1.
    settings->setShuffledSongOrder({entry(10), entry(10), entry(20)});
    VRLHostPlayList playList;
    playList.restore(*settings, [](const VRLSongIdentifier& song) { return std::to_string(song.songID) + ".wav"; });
    playList.setMode(VRLPlayerMode::Shuffle);
    playList.setCurrentIndex(1);
    EXPECT_EQ(playList.currentIndex(entry(10)), 1);
    playList.setMode(VRLPlayerMode::ListOrder);
    EXPECT_EQ(playList.currentIndex(entry(10)), 2) << "the second shuffled 10 is the list's second 10";
    // The way back: entry 0 of the list is the first 10, which has to be found at shuffled index 0
    // and not at 1, where the song stood before.
    playList.setCurrentEntry(0);
    playList.setMode(VRLPlayerMode::Shuffle);
    EXPECT_EQ(playList.currentIndex(entry(10)), 0);
}

} // namespace
