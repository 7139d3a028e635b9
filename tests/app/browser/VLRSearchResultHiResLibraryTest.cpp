// The hi-res search providers over in-memory libraries: what each one matches (upper-cased literal substrings:
// case folded with full Unicode mapping, widths, kana and accents not), how each groups and orders its results,
// what its rows read (texts with "%@" or "%n" shown as they stand), and what a tap opens.
#include "app/browser/VLRSearchResultHiResLibraryAlbum.h"
#include "app/browser/VLRSearchResultHiResLibraryArtist.h"
#include "app/browser/VLRSearchResultHiResLibraryCompilation.h"
#include "app/browser/VLRSearchResultHiResLibrarySong.h"
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"
#include "app/browser/VRLSearchMatcher.h"
#include "app/browser/VRLSongTableViewCell.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"

#include "tests/app/browser/HiResBrowserFixture.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

namespace
{

/// An in-memory library whose listed files can be marked as gone.
class Library : public browsertest::MemoryLibrary
{
public:
    // Identifiers of songs to report as missing. Such a song stays in `songs`, so the library
    // still lists it while `existSong` denies it, which is the state a deleted file leaves behind.
    std::set<uint64_t> gone;
    // Asks `gone` first and leaves the rest to the base class, so an identifier that was not
    // marked gets the answer a plain `MemoryLibrary` would give.
    bool existSong(uint64_t identifier) override
    {
        return !gone.contains(identifier) && MemoryLibrary::existSong(identifier);
    }
    // Appends a song and returns the same object the library holds, so a caller can go on setting
    // its disc, track, year, duration or format after the call; tests do that before they search.
    // An empty text stands for a missing tag. The path comes from the title, so "Untagged" lies at
    // "Music/Untagged.flac", and that folder can turn up as a shown album name.
    SongPropertyPtr add(const std::string& title, const std::string& album, const std::string& artist,
                        const std::string& albumArtist = {}, bool compilation = false)
    {
        auto song = std::make_shared<SongProperty>();
        song->setTitle(title);
        song->setAlbumTitle(album);
        song->setArtist(artist);
        song->setAlbumArtist(albumArtist);
        song->setCompilation(compilation);
        song->setFormat("FLAC");
        song->setFilePath("Music/" + title + ".flac");
        songs.push_back(song);
        return song;
    }
};

// Keeps order and duplicates, so comparing the result with a list checks the sorting and that no
// song is listed twice.
std::vector<std::string> titlesOf(const SongArray& songs)
{
    std::vector<std::string> titles;
    for (const SongPropertyPtr& song : songs)
        titles.push_back(song->title());
    return titles;
}

// Describes each group by its first song, which means a group must hold at least one. The raw
// album artist is used, not the shown one: an album "Hits" without album artist gives "Hits/".
std::vector<std::string> albumTitlesOf(const std::vector<SongArray>& albums)
{
    std::vector<std::string> titles;
    for (const SongArray& album : albums)
        titles.push_back(album.front()->albumTitle() + "/" + album.front()->albumArtist());
    return titles;
}

// ---- Matching -----------------------------------------------------------------------------------------------

struct MatchCase {
    std::string name;
    // The query is the text looked for and the field the text it is looked for in. The direction
    // matters: "beatles forever" is not found in "Beatles", though the reverse would be.
    std::string query;
    std::string field;
    bool matches;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class VLRSearchMatcherTest : public ::testing::TestWithParam<MatchCase>
{
};

// Builds a new matcher for each case, so no case depends on another's query. The failure text
// carries both strings, since the case name alone does not show them.
TEST_P(VLRSearchMatcherTest, UpperCasedLiteralSubstring)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(VRLSearchMatcher(c.query).matches(c.field), c.matches) << c.query << " in " << c.field;
}

// Both sides are upper-cased before the search: "eAtL" becomes "EATL" and is found in "THE
// BEATLES". The mapping can change the length, as "straße" turns into the seven letters "STRASSE",
// so a comparison letter by letter would miss it. Accents survive it: "CAFE" is not in "CAFÉ". The
// empty query needs a rule of its own, because an ordinary substring search finds an empty text in
// any field.
INSTANTIATE_TEST_SUITE_P(Cases, VLRSearchMatcherTest,
                         ::testing::Values(MatchCase{"LowerQueryFindsCapitals", "beat", "THE BEATLES", true},
                                           MatchCase{"UpperQueryFindsLowerCase", "BEAT", "the beatles", true},
                                           MatchCase{"MixedCaseInTheMiddle", "eAtL", "The Beatles", true},
                                           MatchCase{"SharpSFindsDoubleS", "straße", "STRASSE", true},
                                           MatchCase{"FullWidthLettersFoldTheirCase", "ａｂｏ", "ＡＢＯＶＥ", true},
                                           MatchCase{"FullWidthQueryMissesHalfWidth", "ＡＢＯ", "ABOVE", false},
                                           MatchCase{"HalfWidthQueryMissesFullWidth", "abo", "ＡＢＯＶＥ", false},
                                           MatchCase{"HiraganaMissesKatakana", "かのん", "カノン", false},
                                           MatchCase{"KatakanaFindsKatakana", "カノ", "カノン", true},
                                           MatchCase{"AccentsCount", "cafe", "Café", false},
                                           MatchCase{"AccentedQueryFindsAccented", "CAFÉ", "café noir", true},
                                           MatchCase{"ArticlesAreText", "the b", "The Beatles", true},
                                           MatchCase{"PercentTextIsLiteral", "%@", "100%@home", true},
                                           MatchCase{"EmptyFieldNeverMatches", "a", "", false},
                                           MatchCase{"EmptyQueryMatchesNothing", "", "anything", false},
                                           MatchCase{"LongerQueryThanField", "beatles forever", "Beatles", false}),
                         testsupport::byName);

// The two texts are placed between fixed pieces and are not read as format strings, so "%@" as an
// album artist comes out as "(%@)". The last check covers a query that is absent rather than
// empty: it counts as empty too.
TEST(VLRSearchMatcherKeyTest, AlbumKeysJoinTextsAsData)
{
    EXPECT_EQ(VRLSearchMatcher::albumKey("Hits", "Various"), "(Hits)by(Various)");
    EXPECT_EQ(VRLSearchMatcher::albumKey("%@ %n %d", "%@"), "(%@ %n %d)by(%@)");
    EXPECT_TRUE(VRLSearchMatcher(std::nullopt).isEmpty());
}

// ---- Providers: contract ------------------------------------------------------------------------------------

template <typename Provider> class VLRSearchResultHiResContractTest : public ::testing::Test
{
};
using HiResProviders = ::testing::Types<VLRSearchResultHiResLibrarySong, VLRSearchResultHiResLibraryAlbum,
                                        VLRSearchResultHiResLibraryArtist, VLRSearchResultHiResLibraryCompilation>;
// GoogleTest calls `GetName` with each provider type to name its run of the typed tests. The last
// branch takes whatever the first three do not, so a provider added to `HiResProviders` needs a
// branch here or it shares the name "Compilation".
class ProviderNames
{
public:
    template <typename T> static std::string GetName(int)
    {
        // The choice is made at compile time from the type alone; the index GoogleTest passes is
        // ignored, so reordering `HiResProviders` does not change the names.
        if constexpr (std::is_same_v<T, VLRSearchResultHiResLibrarySong>)
            return "Song";
        else if constexpr (std::is_same_v<T, VLRSearchResultHiResLibraryAlbum>)
            return "Album";
        else if constexpr (std::is_same_v<T, VLRSearchResultHiResLibraryArtist>)
            return "Artist";
        else
            return "Compilation";
    }
};
// This has to stand before the first `TYPED_TEST` of the suite. Each test below then runs once per
// provider, with the provider as `TypeParam`.
TYPED_TEST_SUITE(VLRSearchResultHiResContractTest, HiResProviders, ProviderNames);

// Follows one provider through its states: no search yet, one result, cleared by an empty text,
// filled again, cleared by an absent text.
TYPED_TEST(VLRSearchResultHiResContractTest, NoResultsBeforeTheFirstSearchAndAfterAnEmptyQuery)
{
    Library library;
    // "Beat" stands in the title, album, artist and album artist, and the song is marked as a
    // compilation, so the one query "beat" finds it in each of the four providers whatever field
    // that provider searches. However many fields match, it gives one row.
    library.add("Beat It", "Beat Album", "Beat Artist", "Beat Artist", true);
    TypeParam provider(library);
    EXPECT_EQ(provider.countResult(), 0);
    provider.searchByQuery("beat");
    EXPECT_EQ(provider.countResult(), 1);
    provider.searchByQuery("");
    EXPECT_EQ(provider.countResult(), 0) << "an empty query empties whatever was found";
    // Fills the result again, so that the absent query after it has something to clear; without
    // this the count would be 0 already.
    provider.searchByQuery("beat");
    provider.searchByQuery(std::nullopt);
    EXPECT_EQ(provider.countResult(), 0);
}

// Two ways to find nothing: a song that is listed and matches but whose file is reported missing,
// and a library that lists no songs.
TYPED_TEST(VLRSearchResultHiResContractTest, SongsWhoseFilesAreGoneAreNeverFound)
{
    Library library;
    SongPropertyPtr gone = library.add("Beat It", "Beat Album", "Beat Artist", "Beat Artist", true);
    // The song itself stays in `library.songs`, so it is the answer of `existSong` that has to
    // keep it out of the result.
    library.gone.insert(gone->identifier());
    TypeParam provider(library);
    provider.searchByQuery("beat");
    EXPECT_EQ(provider.countResult(), 0);
    TypeParam empty(library);
    library.songs.clear();
    empty.searchByQuery("beat");
    EXPECT_EQ(empty.countResult(), 0) << "an empty library";
}

// One song is found, so row 0 is the sole valid row. The table may ask for a row that a newer
// search has taken away, and it still needs a cell object, so null is not an acceptable answer.
TYPED_TEST(VLRSearchResultHiResContractTest, RowsOutOfRangeGiveAnUnfilledCellAndTapsThere)
{
    Library library;
    library.add("Beat It", "Beat Album", "Beat Artist", "Beat Artist", true);
    TypeParam provider(library);
    provider.searchByQuery("beat");
    auto table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    // -1 lies below the range, 1 equals the number of results and is the first row past the end,
    // which catches a bound that is off by one, and 99 lies far outside.
    for (NSInteger row : {NSInteger(-1), NSInteger(1), NSInteger(99)}) {
        EXPECT_NE(provider.setupSearchTableCell(*table, row), nullptr);
        provider.selectSearchTableCell(row, nullptr); // nothing happens, nothing breaks
    }
}

// ---- Artwork --------------------------------------------------------------------------------------------------

/// A library whose artwork is a red picture, handed out only once the gate opens.
class GatedArtworkLibrary : public Library
{
public:
    // Must run on another thread than the test: the test opens the gate only after
    // `setupSearchTableCell` has returned, so a load made directly inside that call would wait for
    // ever. It announces its arrival, waits for the gate, counts its return and hands out the same
    // red picture whatever song or size is asked for.
    juce::Image retrieveSongArtwork(uint64_t, ArtworkSize) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++entered;
        changed.notify_all();
        // Waiting releases the mutex, which lets `waitEntered` and `openGate` take it meanwhile.
        // Since the condition is tested first, a load that arrives after the gate has opened
        // passes straight through, and a wake-up meant for another waiter does no harm.
        changed.wait(lock, [this] { return open; });
        ++returned;
        changed.notify_all();
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        image.clear(image.getBounds(), juce::Colours::red);
        return image;
    }
    // Returns once at least one load has reached the gate, at once if that has already happened.
    // It has no time limit, so it is to be called only after a cell was set up that asks for
    // artwork.
    void waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return entered > 0; });
    }
    // Nothing closes the gate again, so a test that needs a held-back load needs a new library.
    void openGate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    // True once a load has passed the gate. It says nothing about the cell: what follows from the
    // picture still has to run on the main queue.
    bool hasReturned()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return returned > 0;
    }

private:
    // Guards the two counters and `open`, which the loading thread and the test's thread both
    // touch.
    std::mutex mutex;
    // One condition variable serves two different waits, for an arrival and for the open gate.
    // That is why it is signalled with `notify_all`: waking a single waiter could pick the one
    // whose condition does not hold yet.
    std::condition_variable changed;
    int entered = 0, returned = 0;
    bool open = false;
};

/// The artwork view and ticket of any search cell.
std::pair<std::shared_ptr<UIImageView>, std::shared_ptr<VRLArtworkTicket>> artworkOf(UITableViewCell& cell)
{
    // The pointer casts try the song cell and then the album cell, which the album and the
    // compilation providers both use. Owning pointers are returned, so the view and the ticket can
    // be looked at independently of the cell.
    if (auto* song = dynamic_cast<VRLSongTableViewCell*>(&cell))
        return {song->artwork(), song->artworkTicket()};
    if (auto* album = dynamic_cast<VRLAlbumTableViewCell*>(&cell))
        return {album->artwork(), album->artworkTicket()};
    // The reference form of `dynamic_cast` throws `std::bad_cast` for a cell of another kind, so a
    // wrong cell type ends the test here instead of going on with null pointers.
    auto& artist = dynamic_cast<VRLArtistTableViewCell&>(cell);
    return {artist.artwork(), artist.artworkTicket()};
}

// Samples the point (4, 4), the middle of the 8 by 8 picture the gated library returns. A view
// without a picture counts as not red.
bool showsRed(const UIImageView& view)
{
    return view.image() != nullptr && view.image()->juceImage().getPixelAt(4, 4) == juce::Colours::red;
}

// Holds a load at the gate while the cell either keeps its row or is given to another, then lets
// the picture arrive. The order is what counts: set up the cell, wait until the load has started,
// change the ticket, open the gate.
TYPED_TEST(VLRSearchResultHiResContractTest, ArtworkReachesOnlyACellThatStillShowsItsRow)
{
    for (const bool reused : {false, true}) {
        // Made anew for each pass, because the gate of the previous one stays open and would let
        // the load through before the cell is reused.
        GatedArtworkLibrary library;
        library.add("Beat It", "Beat Album", "Beat Artist", "Beat Artist", true);
        TypeParam provider(library);
        provider.searchByQuery("beat");
        auto table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
        std::shared_ptr<UITableViewCell> cell = provider.setupSearchTableCell(*table, 0);
        auto [view, ticket] = artworkOf(*cell);
        // The gate is still closed here, so the picture cannot have come from the library; it must
        // have been set while the cell was being filled.
        ASSERT_NE(view->image(), nullptr) << "the default picture at once";
        EXPECT_FALSE(showsRed(*view));
        // Makes sure the load began under the cell's first ticket. Without this the new ticket
        // could be issued before the load had started, and the late arrival would not be tested.
        library.waitEntered();
        if (reused)
            ticket->issue(12345); // the cell was filled for another row meanwhile
        library.openGate();
        if (reused) {
            // Proving that something does not happen takes two steps: first wait until the load
            // has passed the gate, then let the main queue run for a while. Looking at once would
            // pass even if the red picture were still on its way.
            ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return library.hasReturned(); }, 10.0));
            dispatch::runMainQueueUntil([] { return false; }, 0.1); // whatever was queued for the cell has run
            EXPECT_FALSE(showsRed(*view)) << "a reused cell keeps what it shows now";
        } else {
            // The main queue has to run for the picture to reach the view. The wait ends as soon
            // as the view is red; ten seconds is merely the limit after which the test fails.
            EXPECT_TRUE(dispatch::runMainQueueUntil([shown = view] { return showsRed(*shown); }, 10.0));
        }
    }
}

// ---- Song provider ------------------------------------------------------------------------------------------

TEST(VLRSearchResultHiResLibrarySongTest, TitleAlbumOrArtistFindASongOnceOrderedByTitleWithoutArticle)
{
    // The songs are found through different fields: "Beat It" by its title, "Eight Days" by its
    // album, "Mirror" by its artist. "The Zoo" matches by album and by artist and must still
    // appear once, while "Nothing" has no match.
    Library library;
    library.add("Beat It", "Thriller", "Jackson");
    library.add("Eight Days", "Beatles For Sale", "Beatles");
    library.add("Mirror", "Glass", "The Beat");
    library.add("The Zoo", "Beat Zoo", "Beat Band"); // three fields match: listed once
    library.add("A Song", "Beat Songs", "Someone");
    library.add("Track 10", "Beat Tracks", "X");
    library.add("Track 2", "Beat Tracks", "X");
    library.add("Nothing", "Here", "Either");
    VLRSearchResultHiResLibrarySong songs(library);
    songs.searchByQuery("beat");
    // The order ignores a leading article, so "A Song" sorts under S and "The Zoo" under Z, yet
    // the titles keep their articles. Numbers compare by value: "Track 2" comes before "Track 10",
    // where a comparison by characters would put "Track 10" first.
    EXPECT_EQ(titlesOf(songs.result()), (std::vector<std::string>{"Beat It", "Eight Days", "Mirror", "A Song",
                                                                  "Track 2", "Track 10", "The Zoo"}));
}

TEST(VLRSearchResultHiResLibrarySongTest, OnlyRawFieldsAreSearchedNotTheirFallbacks)
{
    Library library;
    library.add("Untagged", "", ""); // shows "Unknown Artist" and its folder as album, yet neither is searched
    VLRSearchResultHiResLibrarySong songs(library);
    // Both queries aim at texts a row would show in place of missing tags: "unknown" at "Unknown
    // Artist", and "music" at the folder in "Music/Untagged.flac". A search over the shown texts
    // would give one result each time.
    songs.searchByQuery("unknown");
    EXPECT_EQ(songs.countResult(), 0);
    songs.searchByQuery("music");
    EXPECT_EQ(songs.countResult(), 0);
}

TEST(VLRSearchResultHiResLibrarySongTest, ARowShowsTheSongsTextsWithPercentSignsAsTheyStand)
{
    Library library;
    // The track artist is empty and the album artist is not. The row is expected to read "Unknown
    // Artist", so a song row does not fall back to the album artist.
    SongPropertyPtr song = library.add("100%@ %n Love", "Album %d", "", "Artist %@");
    VLRSearchResultHiResLibrarySong songs(library);
    songs.searchByQuery("%");
    ASSERT_EQ(songs.countResult(), 1);
    auto table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    auto cell = std::dynamic_pointer_cast<VRLSongTableViewCell>(songs.setupSearchTableCell(*table, 0));
    ASSERT_NE(cell, nullptr);
    // The identifier differs from one provider to the next, so that a table showing several kinds
    // of result does not reuse a cell of one kind for another.
    EXPECT_EQ(cell->reuseIdentifier(), "SearchSong:HiResLibrary:VRLSongTableViewCell");
    EXPECT_EQ(cell->songTitleLabel()->text(), "100%@ %n Love");
    EXPECT_EQ(cell->albumLabel()->text(), "Album %d");
    EXPECT_EQ(cell->artistLabel()->text(), "Unknown Artist");
    EXPECT_EQ(cell->formatLabel()->text(), "FLAC");
    EXPECT_FALSE(cell->nowPlaying());
}

// ---- Album provider -----------------------------------------------------------------------------------------

struct GroupingCase {
    std::string name;
    // Fills the empty library the test has just made. The order of the `add` calls matters, as
    // songs that tie in the sorting are expected in library order.
    std::function<void(Library&)> fill;
    std::string query;
    std::vector<std::string> albums;      // "title/album artist" of each row's first song, in row order
    std::vector<std::string> firstTracks; // titles of the first row's songs
};

void PrintTo(const GroupingCase& c, std::ostream* os)
{
    *os << c.name;
}

class VLRSearchResultHiResLibraryAlbumTest : public ::testing::TestWithParam<GroupingCase>
{
};

// Searches once and compares the rows, then the songs inside the first row. A case with an empty
// `firstTracks` leaves the second check out.
TEST_P(VLRSearchResultHiResLibraryAlbumTest, GroupsAndOrders)
{
    Library library;
    GetParam().fill(library);
    VLRSearchResultHiResLibraryAlbum albums(library);
    albums.searchByQuery(GetParam().query);
    EXPECT_EQ(albumTitlesOf(albums.result()), GetParam().albums);
    // The check for an empty result protects `front()`, which is undefined on an empty vector; the
    // missing row has already been reported by the comparison above.
    if (!GetParam().firstTracks.empty() && !albums.result().empty()) {
        EXPECT_EQ(titlesOf(albums.result().front()), GetParam().firstTracks);
    }
}

// Like `Library::add`, with the position on the album as well. The disc comes before the track
// number, and both are plain integers, so swapped arguments would compile. The returned song lets
// a caller chain one more setter.
SongPropertyPtr track(Library& library, const std::string& title, const std::string& album, const std::string& artist,
                      const std::string& albumArtist, int64_t disc, int64_t number, bool compilation = false)
{
    SongPropertyPtr song = library.add(title, album, artist, albumArtist, compilation);
    song->setDiscNumber(disc);
    song->setTrackNumber(number);
    return song;
}

INSTANTIATE_TEST_SUITE_P(Cases, VLRSearchResultHiResLibraryAlbumTest,
                         ::testing::Values(GroupingCase{"OnlyTheAlbumTitleIsSearched",
                                                        [](Library& l) {
                                                            // "Blue" is in this song's title, artist and album
                                                            // artist but not in its album, "Kind", so it must
                                                            // not give a row.
                                                            l.add("Blue Song", "Kind", "Blue Band", "Blue Band");
                                                            l.add("Other", "Blue Train", "Coltrane", "Coltrane");
                                                        },
                                                        "blue",
                                                        {"Blue Train/Coltrane"},
                                                        {}},
                                           GroupingCase{"SongsByDiscThenTrack",
                                                        [](Library& l) {
                                                            // Added out of order, so library order cannot pass
                                                            // for the sorted one. By disc and then track the
                                                            // pairs run (0, 0), (1, 1), (1, 2), (2, 1), which
                                                            // puts a song without numbers first.
                                                            track(l, "d2t1", "Set", "A", "A", 2, 1);
                                                            track(l, "d1t2", "Set", "A", "A", 1, 2);
                                                            track(l, "d1t1", "Set", "A", "A", 1, 1);
                                                            track(l, "d0t0", "Set", "A", "A", 0, 0);
                                                        },
                                                        "set",
                                                        {"Set/A"},
                                                        {"d0t0", "d1t1", "d1t2", "d2t1"}},
                                           GroupingCase{"OneTitleTwoTrackArtistsWithoutAlbumArtistAreTwoRows",
                                                        [](Library& l) {
                                                            // With no album artist the track artist tells the
                                                            // albums apart, so Zed and Amy get a row each. Both
                                                            // rows read "Greatest/" because the expected text
                                                            // uses the raw album artist; this case therefore
                                                            // does not say which of the two comes first.
                                                            l.add("x", "Greatest", "Zed", "");
                                                            l.add("y", "Greatest", "Amy", "");
                                                        },
                                                        "greatest",
                                                        {"Greatest/", "Greatest/"},
                                                        {}},
                                           GroupingCase{"ACompilationGroupsByAlbumArtistEvenWhenEmpty",
                                                        [](Library& l) {
                                                            // The same shape as the case before, but marked as a
                                                            // compilation: here the empty album artist itself is
                                                            // the group, so two track artists share one row.
                                                            // Disc and track are equal, and the songs stay in
                                                            // library order.
                                                            l.add("x", "Hits", "Zed", "", true);
                                                            l.add("y", "Hits", "Amy", "", true);
                                                        },
                                                        "hits",
                                                        {"Hits/"},
                                                        {"x", "y"}},
                                           GroupingCase{"AlbumsWithoutTitleAreNeverFound",
                                                        [](Library& l) { l.add("Unknown Album", "", "Unknown Album"); },
                                                        "unknown",
                                                        {},
                                                        {}},
                                           GroupingCase{"TitlesWithoutArticleThenAlbumArtists",
                                                        [](Library& l) {
                                                            // Without their articles, "The Best" and "Best" tie,
                                                            // and the album artists decide: "The Abba" sorts as
                                                            // "Abba", before "Zappa". "A Best Of" follows as
                                                            // "Best Of". "Album 9 Best" precedes "Album 10 Best"
                                                            // because the numbers compare by value.
                                                            l.add("1", "The Best", "Zappa", "Zappa");
                                                            l.add("2", "Best", "The Abba", "The Abba");
                                                            l.add("3", "A Best Of", "Cher", "Cher");
                                                            l.add("4", "Album 10 Best", "Q", "Q");
                                                            l.add("5", "Album 9 Best", "Q", "Q");
                                                        },
                                                        "best",
                                                        {"Album 9 Best/Q", "Album 10 Best/Q", "Best/The Abba",
                                                         "The Best/Zappa", "A Best Of/Cher"},
                                                        {}},
                                           GroupingCase{"PercentTitlesGroupAsText",
                                                        [](Library& l) {
                                                            // Two songs with the same "%@" title form one row
                                                            // and "%n" forms another, so percent signs take part
                                                            // in grouping and sorting as ordinary characters.
                                                            l.add("1", "%@", "B", "B");
                                                            l.add("2", "%@", "B", "B");
                                                            l.add("3", "%n", "B", "B");
                                                        },
                                                        "%",
                                                        {"%@/B", "%n/B"},
                                                        {"1", "2"}},
                                           GroupingCase{"JoinedKeysThatLookAlikeStayApart",
                                                        [](Library& l) {
                                                            // Joined as `albumKey` does it, both albums give
                                                            // "(X)by(Y)by(Z)". They must still be two rows, so
                                                            // grouping cannot rest on the joined text alone. "X"
                                                            // sorts before the longer "X)by(Y", which makes song
                                                            // 2 the first row.
                                                            l.add("1", "X)by(Y", "Z", "Z");
                                                            l.add("2", "X", "Y)by(Z", "Y)by(Z");
                                                        },
                                                        "x",
                                                        {"X/Y)by(Z", "X)by(Y/Z"},
                                                        {"2"}}),
                         testsupport::byName);

TEST(VLRSearchResultHiResLibraryAlbumRowTest, DescriptionCountsSongsAndRoundedMinutes)
{
    struct Case {
        std::vector<double> seconds;
        std::string text;
    };
    // The durations are summed before rounding: 200 s is 3.33 minutes and reads 3, three songs of
    // 10 s make exactly half a minute and read 1, and twelve of 240 s make 48. Sums of 20 s round
    // to 0, and then the minutes are left out altogether.
    for (const Case& c : {Case{{200}, "1 song, 3 min"}, Case{{10, 10}, "2 songs"}, Case{{10, 10, 10}, "3 songs, 1 min"},
                          Case{std::vector<double>(12, 240.0), "12 songs, 48 min"}, Case{{20}, "1 song"}}) {
        Library library;
        for (size_t i = 0; i < c.seconds.size(); ++i)
            track(library, "t" + std::to_string(i), "Desc", "A", "A", 1, static_cast<int64_t>(i) + 1)
                ->setPlaybackDuration(c.seconds[i]);
        VLRSearchResultHiResLibraryAlbum albums(library);
        albums.searchByQuery("desc");
        auto table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
        auto cell = std::dynamic_pointer_cast<VRLAlbumTableViewCell>(albums.setupSearchTableCell(*table, 0));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->descriptionLabel()->text(), c.text);
        EXPECT_EQ(cell->albumTitleLabel()->text(), "Desc");
        EXPECT_EQ(cell->albumArtistLabel()->text(), "A");
        EXPECT_EQ(cell->reuseIdentifier(), "SearchAlbum:HiResLibrary:VRLAlbumTableViewCell");
    }
}

// ---- Artist provider ----------------------------------------------------------------------------------------

TEST(VLRSearchResultHiResLibraryArtistTest, NamesAreAlbumArtistElseArtistCaseSensitiveAndSortedWithoutArticle)
{
    Library library;
    // The album artist wins over the track artist: John's and Paul's songs both go under "The
    // Beatles", and neither name gets a row.
    library.add("1", "Abbey Road", "John", "The Beatles");
    library.add("2", "Solo", "Beat Poet", "");     // grouped under its artist tag
    library.add("3", "Hits", "Beatnik", "", true); // compilation without album artist: its artist
    library.add("4", "Kind", "Miles Davis", "Miles Davis");
    library.add("5", "Kind", "MILES DAVIS", "MILES DAVIS");
    library.add("6", "Let It Be", "Paul", "The Beatles");
    VLRSearchResultHiResLibraryArtist artists(library);
    artists.searchByQuery("beat");
    // Stops the test if the number is wrong, because the lines below index the groups 0 to 2
    // directly.
    ASSERT_EQ(artists.countResult(), 3);
    // The groups sort as "Beat Poet", "Beatles", "Beatnik": a space comes before letters, and l
    // before n. "The Beatles" keeps its article in the name.
    EXPECT_EQ(VLRSearchResultHiResLibraryArtist::artistNameOf(*artists.result()[0].front()), "Beat Poet");
    EXPECT_EQ(VLRSearchResultHiResLibraryArtist::artistNameOf(*artists.result()[1].front()), "The Beatles");
    EXPECT_EQ(titlesOf(artists.result()[1]), (std::vector<std::string>{"1", "6"})) << "library order";
    EXPECT_EQ(VLRSearchResultHiResLibraryArtist::artistNameOf(*artists.result()[2].front()), "Beatnik");

    auto table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    auto cell = std::dynamic_pointer_cast<VRLArtistTableViewCell>(artists.setupSearchTableCell(*table, 2));
    ASSERT_NE(cell, nullptr);
    // Grouping and display use different names here. The group is formed under "Beatnik", the
    // song's artist, while the row shows the name used for a compilation without album artist.
    EXPECT_EQ(cell->artistLabel()->text(), "Various Artists") << "the shown name of a compilation song";
    EXPECT_EQ(cell->reuseIdentifier(), "SearchArtist:HiResLibrary:VRLArtistTableViewCell");

    // Matching ignores case and grouping does not, so one query finds both spellings and leaves
    // them apart. The count of 2 also shows that a new search replaces the three earlier groups
    // instead of adding to them.
    artists.searchByQuery("miles");
    EXPECT_EQ(artists.countResult(), 2) << "names that differ in case are two rows";
}

TEST(VLRSearchResultHiResLibraryArtistTest, OneTitleInTwoFormatsIsOneAlbumOpenedInDiscAndTrackOrder)
{
    Library library;
    // Three songs of one album in two formats, added out of order. One of them has disc 0 and
    // track 3, which must come before disc 1 although its track number is the highest.
    track(library, "dsd 2", "Waltz", "Evans", "Evans", 1, 2)->setFormat("DSF");
    track(library, "pcm 1", "Waltz", "Evans", "Evans", 1, 1)->setFormat("WAV");
    track(library, "dsd 1", "Waltz", "Evans", "Evans", 0, 3)->setFormat("DSF");
    SongPropertyPtr old = track(library, "old", "The Portrait", "Evans", "Evans", 1, 1);
    old->setYear(1959);
    SongPropertyPtr undated = track(library, "undated", "Zeta", "Evans", "Evans", 1, 1);
    // Dates the three "Waltz" songs and skips the other two. "undated" never gets a year, and the
    // album list below treats it as year 0.
    for (const SongPropertyPtr& song : library.songs)
        if (song != old && song != undated)
            song->setYear(1961);
    VLRSearchResultHiResLibraryArtist artists(library);
    artists.searchByQuery("evans");
    ASSERT_EQ(artists.countResult(), 1);
    auto table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    auto cell = std::dynamic_pointer_cast<VRLArtistTableViewCell>(artists.setupSearchTableCell(*table, 0));
    // The albums are Waltz, The Portrait and Zeta. Counting formats separately would give four.
    EXPECT_EQ(cell->descriptionLabel()->text(), "3 albums, 5 songs");

    // Albums are ordered by year: 0, 1959, 1961. Sorting by title would give The Portrait, Waltz,
    // Zeta instead, so the years chosen here tell the two orders apart. Inside Waltz the (disc,
    // track) pairs run (0, 3), (1, 1), (1, 2).
    const std::vector<SongArray> albums = VLRSearchResultHiResLibraryArtist::sortedAlbumsOf(artists.result()[0]);
    ASSERT_EQ(albums.size(), 3u);
    EXPECT_EQ(titlesOf(albums[0]), (std::vector<std::string>{"undated"})) << "year 0 first";
    EXPECT_EQ(titlesOf(albums[1]), (std::vector<std::string>{"old"}));
    EXPECT_EQ(titlesOf(albums[2]), (std::vector<std::string>{"dsd 1", "pcm 1", "dsd 2"}));
}

TEST(VLRSearchResultHiResLibraryArtistTest, OneAlbumAndOneSongReadSingular)
{
    Library library;
    library.add("solo", "Only", "Uno", "Uno");
    VLRSearchResultHiResLibraryArtist artists(library);
    artists.searchByQuery("uno");
    auto table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    auto cell = std::dynamic_pointer_cast<VRLArtistTableViewCell>(artists.setupSearchTableCell(*table, 0));
    ASSERT_NE(cell, nullptr);
    // Albums and songs choose singular or plural separately; one of each exercises both singular
    // forms together.
    EXPECT_EQ(cell->descriptionLabel()->text(), "1 album, 1 song");
}

// ---- Compilation provider -----------------------------------------------------------------------------------

TEST(VLRSearchResultHiResLibraryCompilationTest, FoundByAlbumTitleOrAlbumArtistNeverBySongArtist)
{
    Library library;
    // "Beat" is in the track artist alone, which a compilation search does not look at, so this
    // song gives no row.
    library.add("a", "Now 1", "Beat Singer", "DJ Mix", true);
    library.add("b", "Beat Party", "Singer", "Label", true);
    library.add("c", "Party", "Someone", "Beat Records", true);
    // Both its album and its album artist match, so the missing compilation mark is the one thing
    // that keeps it out.
    library.add("d", "Beat Album", "Beat Band", "Beat Band", false); // not a compilation
    VLRSearchResultHiResLibraryCompilation compilations(library);
    compilations.searchByQuery("beat");
    EXPECT_EQ(albumTitlesOf(compilations.result()),
              (std::vector<std::string>{"Beat Party/Label", "Party/Beat Records"}));
}

TEST(VLRSearchResultHiResLibraryCompilationTest, SameTitleTwoAlbumArtistsAreTwoRowsByAlbumArtist)
{
    Library library;
    // Without its article "The Hits" ties with "Hits", and the album artists decide: the empty one
    // first, then "The Alpha Label" as "Alpha Label", then "Zeta Label".
    library.add("a", "The Hits", "x", "Zeta Label", true);
    library.add("b", "Hits", "y", "The Alpha Label", true);
    library.add("c", "Hits", "z", "", true);
    VLRSearchResultHiResLibraryCompilation compilations(library);
    compilations.searchByQuery("hits");
    EXPECT_EQ(albumTitlesOf(compilations.result()),
              (std::vector<std::string>{"Hits/", "Hits/The Alpha Label", "The Hits/Zeta Label"}));
    auto table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
    auto cell = std::dynamic_pointer_cast<VRLAlbumTableViewCell>(compilations.setupSearchTableCell(*table, 0));
    ASSERT_NE(cell, nullptr);
    // The shown name stands in for the missing tag in the cell only; the result above still holds
    // the empty album artist.
    EXPECT_EQ(cell->albumArtistLabel()->text(), "Various Artists");
    EXPECT_FALSE(cell->nowPlaying());
    EXPECT_EQ(cell->reuseIdentifier(), "SearchCompilation:HiResLibrary:VRLAlbumTableViewCell");
}

// ---- Taps ---------------------------------------------------------------------------------------------------

class VLRSearchResultHiResTapTest : public ::testing::Test
{
protected:
    // The stack starts with a plain controller, so `pushed()` gives null until a tap has opened an
    // album screen.
    void SetUp() override
    {
        root = std::make_shared<UIViewController>();
        nav = UINavigationController::initWithRootViewController(root);
    }
    // Looks at the top of the stack and gives null when that is another kind of controller. The
    // pointer does not own the screen; it is good as long as `nav` keeps the screen on its stack.
    VRLHiResArtistsAlbumsViewController* pushed() const
    {
        return dynamic_cast<VRLHiResArtistsAlbumsViewController*>(nav->topViewController());
    }
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(VLRSearchResultHiResTapTest, ACompilationOpensItsAlbumTitledWithTheAlbumArtist)
{
    Library library;
    // Two track artists under one album artist make one compilation. The album opens as one
    // section with a row for each song, and its title shows "%@" as it stands.
    track(library, "two", "Mix", "b", "DJ %@", 1, 2, true);
    track(library, "one", "Mix", "a", "DJ %@", 1, 1, true);
    VLRSearchResultHiResLibraryCompilation compilations(library);
    // The controller has to be set before the tap, as this is where the new screen is pushed.
    compilations.setNavigationController(nav);
    compilations.searchByQuery("mix");
    compilations.selectSearchTableCell(0, nullptr);
    ASSERT_NE(pushed(), nullptr);
    EXPECT_EQ(pushed()->title(), "DJ %@");
    EXPECT_EQ(pushed()->data().numberOfSections(), 1);
    EXPECT_EQ(pushed()->data().numberOfRows(0), 2);
}

TEST_F(VLRSearchResultHiResTapTest, AnAlbumOpensItselfAndAnArtistAllAlbumsBothTitledWithTheAlbumArtist)
{
    Library library;
    // Neither song has an album artist, so the expected title "Solo" comes from the track artist.
    library.add("x", "First", "Solo", "");
    library.add("y", "Second", "Solo", "");
    VLRSearchResultHiResLibraryAlbum albums(library);
    albums.setNavigationController(nav);
    albums.searchByQuery("first");
    albums.selectSearchTableCell(0, nullptr);
    ASSERT_NE(pushed(), nullptr);
    EXPECT_EQ(pushed()->title(), "Solo");
    EXPECT_EQ(pushed()->data().numberOfSections(), 1);

    // Taps on the same `nav`, so the new screen goes on top of the album opened before. Both are
    // titled "Solo"; the two sections, one for each album, tell the artist's screen from the
    // earlier one, which has a single section.
    VLRSearchResultHiResLibraryArtist artists(library);
    artists.setNavigationController(nav);
    artists.searchByQuery("solo");
    artists.selectSearchTableCell(0, nullptr);
    ASSERT_NE(pushed(), nullptr);
    EXPECT_EQ(pushed()->title(), "Solo");
    EXPECT_EQ(pushed()->data().numberOfSections(), 2);
}

TEST_F(VLRSearchResultHiResTapTest, WithoutANavigationControllerATapShowsNothing)
{
    Library library;
    library.add("x", "First", "Solo", "Solo");
    VLRSearchResultHiResLibraryAlbum albums(library);
    {
        // The local pointer ends with this inner scope, before the search and the tap, so the test
        // itself no longer holds the controller it gave to the provider.
        auto gone = UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
        albums.setNavigationController(gone);
    }
    albums.searchByQuery("first");
    albums.selectSearchTableCell(0, nullptr);
    // `nav` was not given to this provider, so its stack must still hold the root controller and
    // nothing else.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

} // namespace
