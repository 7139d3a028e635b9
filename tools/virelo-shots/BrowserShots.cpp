// The hi-res browser's pages and the More page's lists over an invented library held in memory: a window of the
// shot's size with the browser as its root, the chosen page shown, row artwork fetched and applied before the
// picture is taken.
#include "app/browser/VRLHiResBrowserViewController.h"
#include "app/browser/VRLHiResMoreViewController.h"
#include "app/browser/VRLSongListViewController.h"
#include "app/browser/VRLiPodLibraryBrowserViewController.h"
#include "app/library/AlbumProperty.h"
#include "app/library/AlbumQuery.h"
#include "app/library/SongLibrary.h"
#include "app/library/SongProperty.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchController.h"
#include "platform/ui/UIWindow.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace virelo::shots
{

namespace
{

// An invented library: album title, album artist, genre, composer, format, rate, compilation, songs.
struct AlbumEntry {
    const char* title;
    const char* artist;
    const char* genre;
    const char* composer;
    const char* format;
    uint64_t rate;
    bool compilation;
    std::vector<const char*> songs;
};

const std::vector<AlbumEntry>& catalogue()
{
    static const std::vector<AlbumEntry> albums = {
        {"The Northern Lights",
         "Aurora Quartet",
         "Classical",
         "Halden, Ivar",
         "DSF",
         5644800,
         false,
         {"Prelude", "Dawn over Tromsø", "Polar Night"}},
        {"Blue Harbour",
         "Marina Vale",
         "Jazz",
         "Vale, Marina",
         "FLAC",
         192000,
         false,
         {"Harbour Lights", "Slow Tide", "Gulls"}},
        {"electric gardens", "The Ferns", "Rock", "", "FLAC", 96000, false, {"Bloom", "Static Ivy"}},
        {"Night Trains",
         "Various Artists",
         "Electronic",
         "",
         "WAV",
         44100,
         true,
         {"Midnight Line", "Sleeper", "Last Stop", "Signal Box"}},
        {"The Best of Summer", "Various Artists", "Pop", "", "ALAC", 48000, true, {"Heatwave", "Salt Air"}},
        {"さくらの歌", "はるか", "ジャズ", "はるか", "DSF", 2822400, false, {"さくら", "つき"}},
        {"(Live) at the Pier", "Davis, Mara", "Jazz", "Vale, Marina", "DFF", 11289600, false, {"Opening", "Encore"}},
        {"1999 Sessions", "Orbit Nine", "Electronic", "Kade, Lio", "FLAC", 88200, false, {"Loop One"}},
    };
    return albums;
}

class MemoryLibrary : public SongLibrary
{
public:
    MemoryLibrary()
    {
        uint64_t id = 1;
        for (const AlbumEntry& entry : catalogue()) {
            auto album = std::make_shared<AlbumProperty>();
            album->setAlbumIdentifier(id * 1000);
            album->setAlbumTitle(std::string(entry.title));
            album->setAlbumArtist(std::string(entry.artist));
            album->setCompilation(entry.compilation);
            album->setFormat(std::string(entry.format));
            album->setSampleRate(entry.rate);
            SongArray albumSongs;
            int64_t track = 1;
            for (const char* title : entry.songs) {
                auto song = std::make_shared<SongProperty>();
                song->setIdentifier(id++);
                song->setTitle(title);
                song->setAlbumTitle(entry.title);
                song->setAlbumArtist(entry.artist);
                song->setArtist(entry.artist);
                song->setGenre(entry.genre);
                song->setComposer(entry.composer);
                song->setFormat(entry.format);
                song->setSampleRate(entry.rate);
                song->setCompilation(entry.compilation);
                song->setTrackNumber(track++);
                song->setPlaybackDuration(150.0 + 37.0 * static_cast<double>(track));
                song->setFilePath("Shots/" + std::string(title) + "." + entry.format);
                song->setAlbumIdentifier(album->albumIdentifier());
                albumSongs.push_back(song);
                songs.push_back(song);
            }
            album->setSongs(albumSongs);
            albums.push_back(album);
        }
    }
    SongArray allSongs() override { return songs; }
    AlbumArray allAlbums() override { return albums; }
    AlbumArray queryAlbums(const AlbumQuery& query) override
    {
        AlbumArray found;
        for (const AlbumPropertyPtr& album : albums)
            if (query.predicate(*album))
                found.push_back(album);
        return found;
    }
    bool existSong(uint64_t) override { return true; }
    bool isDeletableAlbum(uint64_t) override { return true; }
    bool isDeletableSong(uint64_t) override { return true; }
    /// A diagonal gradient of the song's album colour (every third album has no artwork: the default shows).
    juce::Image retrieveSongArtwork(uint64_t identifier, ArtworkSize size) override
    {
        const uint64_t album = albumOf(identifier);
        if (album % 3 == 2)
            return {};
        const int side = std::max(8, static_cast<int>(size.width * 2));
        juce::Image image(juce::Image::ARGB, side, side, true);
        juce::Graphics g(image);
        const float hue = static_cast<float>(album) * 0.137f;
        g.setGradientFill(juce::ColourGradient(juce::Colour::fromHSV(std::fmod(hue, 1.0f), 0.6f, 0.9f, 1.0f), 0, 0,
                                               juce::Colour::fromHSV(std::fmod(hue + 0.3f, 1.0f), 0.7f, 0.4f, 1.0f),
                                               static_cast<float>(side), static_cast<float>(side), false));
        g.fillAll();
        return image;
    }

private:
    uint64_t albumOf(uint64_t identifier) const
    {
        for (size_t i = 0; i < albums.size(); ++i)
            for (const SongPropertyPtr& song : albums[i]->songs())
                if (song->identifier() == identifier)
                    return i;
        return 0;
    }
    SongArray songs;
    AlbumArray albums;
};

MemoryLibrary& library()
{
    static MemoryLibrary shared;
    return shared;
}

std::filesystem::path& privateRoot()
{
    static std::filesystem::path root;
    return root;
}

// Usage events and settings of the shots go to a private folder, never to the user's own; it goes at exit.
void privateDataFolders()
{
    static const bool done = [] {
        const auto root = std::filesystem::temp_directory_path() / ("virelo-shots-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        privateRoot() = root;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(privateRoot(), ec);
        });
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        return true;
    }();
    (void)done;
}

/// Holds the browser as long as the window is shown.
class BrowserWindow : public UIWindow
{
public:
    explicit BrowserWindow(const CGRect& frame) : UIWindow(frame) {}
    std::shared_ptr<VRLHiResBrowserViewController> browser;
};

/// Lets queued artwork reach its cells.
void settle(UIWindow& window)
{
    for (int i = 0; i < 4; ++i) {
        dispatch::runMainQueueUntil([] { return false; }, 0.05);
        window.layoutIfNeeded();
    }
}

std::shared_ptr<BrowserWindow> browserOnPage(CGSize size, int64_t page)
{
    privateDataFolders();
    auto window = std::make_shared<BrowserWindow>(CGRectMake(0, 0, size.width, size.height));
    window->browser = std::make_shared<VRLHiResBrowserViewController>(library());
    window->setRootViewController(window->browser);
    window->layoutIfNeeded();
    window->browser->setPage(page);
    window->layoutIfNeeded();
    settle(*window);
    return window;
}

/// The More page with one of its rows opened.
std::shared_ptr<UIView> moreList(CGSize size, NSInteger row)
{
    auto window = browserOnPage(size, 4);
    auto* more = dynamic_cast<VRLHiResMoreViewController*>(window->browser->subVcs()[4].get());
    if (more == nullptr)
        return nullptr;
    more->didSelectRowAtIndexPath(more->tableView(), {0, row});
    // The push slides in on the animation clock, which the shots run by hand.
    platform::ui::AnimationClock::shared().advance(1.0);
    if (window->browser->pageNavigationController(4)->isTransitioning())
        return nullptr;
    settle(*window);
    return window;
}

/// Holds the root screen and its navigation controller as long as the window is shown.
class RootWindow : public UIWindow
{
public:
    explicit RootWindow(const CGRect& frame) : UIWindow(frame) {}
    std::shared_ptr<VRLSongListViewController> root;
    std::shared_ptr<UINavigationController> navigation;
};

/// The root screen over the invented library, showing the library of the type on its songs page.
std::shared_ptr<RootWindow> rootScreen(CGSize size, int64_t libraryType)
{
    privateDataFolders();
    // The media library of the shots is an empty private folder; the tutorial counts as seen.
    const auto music = privateRoot() / "Music";
    std::filesystem::create_directories(music);
    setenv("XDG_MUSIC_DIR", music.c_str(), 1);
    setenv("XDG_CACHE_HOME", (privateRoot() / "cache").c_str(), 1);
    platform::UserDefaults::standard().setBool(true, VRLSongListViewController::tutorialDisplayedKey);
    auto window = std::make_shared<RootWindow>(CGRectMake(0, 0, size.width, size.height));
    window->root = std::make_shared<VRLSongListViewController>(library());
    window->navigation = std::make_shared<UINavigationController>(window->root);
    window->setRootViewController(window->navigation);
    window->layoutIfNeeded();
    window->root->changeSegmentedControlValue(libraryType, false);
    if (libraryType == 1)
        window->root->hiResBrowser()->setPage(2);
    else
        window->root->iPodBrowser()->setPage(2);
    window->layoutIfNeeded();
    settle(*window);
    return window;
}

} // namespace

std::shared_ptr<UIView> makeHiResBrowserArtistsView(CGSize size)
{
    return browserOnPage(size, 1);
}

std::shared_ptr<UIView> makeHiResBrowserSongsView(CGSize size)
{
    return browserOnPage(size, 2);
}

std::shared_ptr<UIView> makeHiResBrowserAlbumsView(CGSize size)
{
    return browserOnPage(size, 3);
}

std::shared_ptr<UIView> makeHiResBrowserMoreView(CGSize size)
{
    return browserOnPage(size, 4);
}

std::shared_ptr<UIView> makeHiResGenresView(CGSize size)
{
    return moreList(size, 0);
}

std::shared_ptr<UIView> makeHiResCompilationsView(CGSize size)
{
    return moreList(size, 1);
}

std::shared_ptr<UIView> makeHiResComposersView(CGSize size)
{
    return moreList(size, 2);
}

std::shared_ptr<UIView> makeHiResSampleRatesView(CGSize size)
{
    return moreList(size, 4);
}

} // namespace virelo::shots

namespace virelo::shots
{

std::shared_ptr<UIView> makeRootHiResView(CGSize size)
{
    return rootScreen(size, 1);
}

std::shared_ptr<UIView> makeRootMediaLibraryView(CGSize size)
{
    return rootScreen(size, 0);
}

std::shared_ptr<UIView> makeRootSearchView(CGSize size)
{
    auto window = rootScreen(size, 1);
    UIView::setAnimationsEnabled(false);
    window->root->searchButtonPushed();
    if (const auto& search = window->root->searchController())
        search->searchBar()->searchTextField()->insertText("Blue"); // as typed
    UIView::setAnimationsEnabled(true);
    platform::ui::AnimationClock::shared().advance(1.0);
    if (window->navigation->isBeingPresented())
        return nullptr;
    settle(*window);
    return window;
}

std::shared_ptr<UIView> makeRootUnsupportedFileView(CGSize size)
{
    auto window = rootScreen(size, 1);
    UIView::setAnimationsEnabled(false);
    window->root->presentUnsupportedFileAlert("/home/user/Downloads/notes.txt");
    UIView::setAnimationsEnabled(true);
    settle(*window);
    return window;
}

} // namespace virelo::shots
