// The search results over a generated in-memory hi-res library, searched for "blue": all four sections with
// their headers (artists, albums, songs, compilations), from the top and scrolled to the end.
#include "app/browser/VRLSearchResultViewController.h"

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "tools/virelo-shots/ShotRegistry.h"

namespace virelo::shots
{

namespace
{

/// Every song present, no pictures.
class SearchShotLibrary : public SongLibrary
{
public:
    // Flattens the album table into one song list, in table order, with track numbers starting
    // again at 1 for each album.
    SearchShotLibrary()
    {
        struct Album {
            const char* title;
            const char* artist;
            const char* albumArtist;
            bool compilation;
            const char* format;
            std::vector<const char*> songs;
        };
        // The word "blue" is spread over album titles, song titles, artists and a compilation, so
        // that each section has something to find. The Japanese album holds no Latin "blue".
        const std::vector<Album> albums = {
            {"Blue Lanterns", "Jonah Calloway", "Jonah Calloway", false, "DSF", {"Blue Lanterns", "Morning Notice"}},
            {"Shades of Blue", "Milo Dravan", "Milo Dravan", false, "FLAC", {"Say When", "Blue into Green"}},
            {"Heron Time", "Blue Herons", "Blue Herons", false, "WAV", {"Round Dusk", "Straight, No Detour"}},
            {"Blue Pier Hits", "Various", "Blue Pier", true, "DSF", {"Melon Island", "Song for My Sister"}},
            {"あおぞら", "さくら楽団", "さくら楽団", false, "DSF", {"ブルー・スカイ"}},
        };
        for (const Album& a : albums) {
            int number = 1;
            for (const char* title : a.songs) {
                auto song = std::make_shared<SongProperty>();
                song->setTitle(title);
                song->setArtist(a.artist);
                song->setAlbumTitle(a.title);
                song->setAlbumArtist(a.albumArtist);
                song->setCompilation(a.compilation);
                song->setFormat(a.format);
                song->setTrackNumber(number++);
                // The number has already been incremented by the line above, so the first track
                // lasts 180 + 41 * 2 = 262 and the second 303.
                song->setPlaybackDuration(180 + 41 * number);
                // The path has no file behind it; existSong answers true for whatever identifier
                // it is given, so the songs still count as present.
                song->setFilePath(std::string("Search/") + a.title + "/" + title);
                songs.push_back(song);
            }
        }
    }
    SongArray allSongs() override { return songs; }
    bool existSong(uint64_t) override { return true; }

    SongArray songs;
};

} // namespace

namespace
{

std::shared_ptr<UIView> showResults(CGSize size, bool atEnd)
{
    // Static because showInWindow keeps the screens for the whole run, and they may still ask for
    // their data while being drawn, long after this function has returned.
    static SearchShotLibrary library;
    auto screen = std::make_shared<VRLSearchResultViewController>(library);
    screen->setLibraryType(VRLLibraryTypeHiRes);
    std::shared_ptr<UIView> window = showInWindow(screen, size);
    screen->exitQueryEdit();
    screen->setQuery("blue");
    window->layoutIfNeeded();
    if (atEnd) {
        // Sections count from 0, so this is the first row of the fourth one, the compilations. The
        // layout before it lets the table take in the query's results, and the one after it places
        // the rows for the new scroll position.
        screen->tableView()->scrollToRowAtIndexPath({3, 0}, UITableViewScrollPositionBottom, false);
        window->layoutIfNeeded();
    }
    return window;
}

} // namespace

std::shared_ptr<UIView> makeSearchResultsView(CGSize size)
{
    return showResults(size, false);
}

/// The same results scrolled to the compilations at their end.
std::shared_ptr<UIView> makeSearchResultsEndView(CGSize size)
{
    return showResults(size, true);
}

} // namespace virelo::shots
