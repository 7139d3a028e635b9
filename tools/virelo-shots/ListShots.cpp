// The library list screens over a generated in-memory library: the songs page (a row marked as playing, and a row
// swiped open beside the index), the albums and artists pages, and an album tracks screen with its headers. Kana heads
// follow the language of the run, as they do for the user.
#include "app/browser/VRLHiResAlbumsViewController.h"
#include "app/browser/VRLHiResArtistsViewController.h"
#include "app/browser/VRLHiResFormatsAlbumsViewController.h"
#include "app/browser/VRLHiResSongsViewController.h"
#include "app/browser/VRLListSections.h"
#include "app/browser/VRLSongTableViewCell.h"

#include "app/library/AlbumQuery.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <cmath>
#include <map>
#include <optional>

namespace virelo::shots
{

namespace
{

/// A library held in memory: every song present and deletable (a row can be swiped open; no file goes), no pictures.
class ShotLibrary : public SongLibrary
{
public:
    ShotLibrary()
    {
        struct Album {
            const char* title;
            const char* artist;
            int year;
            const char* format;
            std::vector<const char*> songs;
        };
        // The titles begin with Latin letters, a bracket, a digit, hiragana and katakana, so the
        // lists have different kinds of heads to sort into sections.
        const std::vector<Album> albums = {
            {"Brass Lanterns", "Jonah Calloway", 1957, "DSF", {"Brass Lanterns", "Morning Notice", "Slow Engine"}},
            {"Kestrel Hours", "Milo Dravan", 1959, "FLAC", {"Say When", "Drifting Freddie", "Green Hours"}},
            {"The Kölvik Recital", "Kasper Jarl", 1975, "WAV", {"Part I", "Part IIa", "Part IIb"}},
            {"あおぞら", "さくら楽団", 2016, "DSF", {"あさひ", "かぜのうた", "さくら", "たいよう", "ながれぼし"}},
            {"Garden Variations", "Greta Gulden", 1981, "AIFF", {"Aria", "Variatio 1", "Variatio 2"}},
            {"(Live) At Larkspur Lane", "Wendell Marsh", 1988, "FLAC", {"Knots and Kings", "Old Friends"}},
            {"2041", "Regent", 1982, "WAV", {"2041", "Little Red Kayak"}},
            {"ハーモニー", "Various", 2020, "DSF", {"ハロー", "マーチ", "やまびこ", "ラスト", "わかれ"}},
        };
        for (const Album& a : albums) {
            SongArray tracks;
            int number = 1;
            for (const char* title : a.songs) {
                auto song = std::make_shared<SongProperty>();
                song->setTitle(title);
                song->setArtist(a.artist);
                song->setAlbumTitle(a.title);
                song->setAlbumArtist(a.artist);
                song->setYear(a.year);
                song->setFormat(a.format);
                song->setTrackNumber(number++);
                // The track number has already been raised by the line above, so the first track
                // gets 150 + 37 * 2 = 224, the second 261 and the third 298. Neighbouring rows
                // therefore show different lengths.
                song->setPlaybackDuration(150 + 37 * number);
                song->setFilePath(std::string("Shots/") + a.title + "/" + title);
                // The album and the flat song list share the same song object, so a change made
                // through one is seen through the other.
                tracks.push_back(song);
                songs.push_back(song);
            }
            auto album = std::make_shared<AlbumProperty>();
            album->setSongs(tracks);
            album->setAlbumTitle(std::string(a.title));
            album->setAlbumArtist(std::string(a.artist));
            album->setFormat(std::string(a.format));
            albumList.push_back(album);
        }
    }
    SongArray allSongs() override { return songs; }
    AlbumArray allAlbums() override { return albumList; }
    AlbumArray queryAlbums(const AlbumQuery& query) override
    {
        // Goes through the albums in library order and keeps that order in the result. No match
        // gives an empty array.
        AlbumArray found;
        for (const AlbumPropertyPtr& album : albumList)
            if (query.predicate(*album))
                found.push_back(album);
        return found;
    }
    bool existSong(uint64_t) override { return true; }
    bool isDeletableSong(uint64_t) override { return true; }

    // Filled album by album and not sorted, so putting the songs in order is left to the screens.
    SongArray songs;
    AlbumArray albumList;
};

ShotLibrary& shotLibrary()
{
    // Built on the first call and kept until the program ends. The screens receive it by
    // reference, so it has to outlive them, and the pictures share one set of songs.
    static ShotLibrary library;
    return library;
}

} // namespace

std::shared_ptr<UIView> makeHiResSongsView(CGSize size)
{
    auto screen =
        std::make_shared<VRLHiResSongsViewController>(shotLibrary(), VRLListSections::preferredLanguageIsJapanese());
    // The screen goes into its window before a cell is asked for, because a table has cells only
    // for rows on display. If there is no such cell, the cast gives null and the picture goes
    // without the mark.
    auto view = showInWindow(screen, size);
    // The first row of the second section as the song that plays.
    if (auto cell = std::dynamic_pointer_cast<VRLSongTableViewCell>(screen->tableView()->cellForRowAtIndexPath({1, 0})))
        cell->setNowPlaying(true);
    return view;
}

// Performs a real swipe with made-up touches instead of setting the row's state. Without a window,
// an index bar or a visible row, it returns the plain list.
std::shared_ptr<UIView> makeHiResSongsDeleteView(CGSize size)
{
    auto screen =
        std::make_shared<VRLHiResSongsViewController>(shotLibrary(), VRLListSections::preferredLanguageIsJapanese());
    auto view = showInWindow(screen, size);
    auto window = std::dynamic_pointer_cast<UIWindow>(view);
    UITableView* table = screen->tableView();
    UIView* bar = table->sectionIndexView();
    if (window == nullptr || bar == nullptr)
        return view;
    // The row nearest the middle of the index's letters, dragged open to the left by touches.
    const double middle = CGRectGetMidY(bar->convertRectToView(bar->bounds(), nullptr));
    // The bar and the rows are compared in window coordinates, which is what converting to a null
    // view means. The strict comparison keeps the earlier row when two are equally near.
    std::optional<CGRect> nearest;
    for (const NSIndexPath& path : table->indexPathsForVisibleRows()) {
        const CGRect r = table->convertRectToView(table->rectForRowAtIndexPath(path), nullptr);
        if (!nearest || std::abs(CGRectGetMidY(r) - middle) < std::abs(CGRectGetMidY(*nearest) - middle))
            nearest = r;
    }
    if (!nearest)
        return view;
    // Starts 80 points in from the right edge, so that the touch lands on the row and not on the
    // index bar beside it.
    const CGPoint from{size.width - 80, CGRectGetMidY(*nearest)};
    // Touch time in seconds, which has to move forward with each event. The twelve moves of 10
    // points, 0.01 apart, end 120 points to the left at about 1.12.
    double t = 1;
    window->sendTouchBegan(from, t);
    for (int i = 1; i <= 12; ++i)
        window->sendTouchMoved({from.x - 10.0 * i, from.y}, t += 0.01);
    // Lifts at the position of the last move, so the release adds no further travel.
    window->sendTouchEnded({from.x - 120, from.y}, t += 0.01);
    // Moves the animation clock on by hand so the opening of the row can run to its end; otherwise
    // the picture could catch it part way.
    platform::ui::AnimationClock::shared().advance(1);
    window->layoutIfNeeded();
    return view;
}

std::shared_ptr<UIView> makeHiResAlbumsView(CGSize size)
{
    return showInWindow(
        std::make_shared<VRLHiResAlbumsViewController>(shotLibrary(), VRLListSections::preferredLanguageIsJapanese()),
        size);
}

std::shared_ptr<UIView> makeHiResArtistsView(CGSize size)
{
    return showInWindow(
        std::make_shared<VRLHiResArtistsViewController>(shotLibrary(), VRLListSections::preferredLanguageIsJapanese()),
        size);
}

std::shared_ptr<UIView> makeAlbumTracksView(CGSize size)
{
    // One inner array for each DSF album, in library order: "Brass Lanterns" with three songs,
    // then the two Japanese albums with five each. The grouping is what gives the screen several
    // album headers.
    std::vector<SongArray> albums;
    for (const AlbumPropertyPtr& album : shotLibrary().albumList)
        if (album->format() == std::string("DSF"))
            albums.push_back(album->songs());
    auto screen = VRLHiResFormatsAlbumsViewController::initWithAlbums(albums, shotLibrary());
    return showInWindow(screen, size);
}

} // namespace virelo::shots
