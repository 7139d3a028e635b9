// The media-library list screens over a small generated Music folder: short silent WAV files whose tags, lengths
// and play counts are described in the library's snapshot, and one playlist.
#include "app/browser/VRLSearchResultViewController.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryArtistsData.h"
#include "app/browser/VRLiPodLibraryGenresViewController.h"
#include "app/browser/VRLiPodLibraryPages.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/Bundle.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MediaLibraryContents.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <map>

namespace virelo::shots
{

namespace
{

/// A WAV file of a tenth of a second of silence.
void writeSilence(const std::filesystem::path& path, uint32_t rate, uint16_t bits)
{
    // The song paths contain an album folder, and opening an ofstream does not create missing
    // folders.
    std::filesystem::create_directories(path.parent_path());
    // Bytes in one frame across both channels: 2 * 16 / 8 = 4, or 6 at 24 bits.
    const uint16_t channels = 2, block = static_cast<uint16_t>(channels * bits / 8);
    // At 44100 Hz and 16 bits this is 4410 frames and 17640 bytes; at 96000 Hz and 24 bits it is
    // 9600 frames and 57600 bytes.
    const uint32_t frames = rate / 10, dataSize = frames * block;
    std::ofstream out(path, std::ios::binary);
    // Writes the bytes as they lie in memory, which gives the little-endian fields of a WAV file
    // on a little-endian machine.
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's head make 36, plus the samples.
    u32(36 + dataSize);
    out.write("WAVEfmt ", 8);
    // Length of the plain format chunk; the 1 that follows marks uncompressed PCM.
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * block);
    u16(block);
    u16(bits);
    out.write("data", 4);
    u32(dataSize);
    const std::vector<char> silence(dataSize, 0);
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

// One song as the library should describe it. The path is relative to the Music folder and is the
// key by which the scanned record is found again, so it must be unique.
struct Song {
    const char* file;
    const char* title;
    const char* artist;
    const char* album;
    const char* genre;
    const char* composer;
    uint64_t track;
    double seconds;
    uint64_t plays;
    bool compilation;
    bool protectedAsset;
};

// Invented names; songs tagged the usual way, with an artist and no album artist (see shotMediaLibrary).
const Song kSongs[] = {
    {"Tin Roof/01.wav", "Annie", "The Rattling Band", "Tin Roof", "Rock", "Rask", 1, 271, 9, false, false},
    {"Tin Roof/02.wav", "(Live) Bramble", "The Rattling Band", "Tin Roof", "Rock", "Rask", 2, 216.4, 2, false, true},
    {"Tin Roof/03.wav", "Swing Low Road", "The Rattling Band", "Tin Roof", "Rock", "Rask", 3, 228, 0, false, false},
    {"Blue/01.wav", "Say When", "Mira Ahlberg", "Blue Hours", "Jazz", "Mira Ahlberg", 1, 562, 4, false, false},
    {"Blue/02.wav", "Drifting Freddie", "Mira Ahlberg", "Blue Hours", "Jazz", "Mira Ahlberg", 2, 589, 1, false, false},
    {"Hits/01.wav", "Alpha", "Alpha Singer", "Hits Vol", "Pop", "", 1, 184, 0, true, false},
    {"Hits/02.wav", "Beta", "Beta Band", "Hits Vol", "Pop", "", 2, 201, 0, true, false},
    {"Suites/01.wav", "Air", "The Orchestra", "The Suites", "Classical", "Edvin Marlow Hask", 1, 3725, 0, false, false},
    {"Suites/02.wav", "カノン", "The Orchestra", "The Suites", "Classical", "Tobias Kell", 2, 301, 3, false, false},
    {"Japan/01.wav", "さくら", "やまと", "はる", "J-Pop", "", 1, 245, 0, false, false},
    {"Loose/10to6.wav", "10 to 6", "Della", "", "80s", "", 0, 165, 0, false, false},
};

/// The folder of the shots' Music folder and index, removed when the program ends.
struct ShotFolder {
    // The process id keeps two runs at the same time out of each other's folder.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("virelo-shots-media-" + std::to_string(::getpid()));
    ~ShotFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

/// The library of the shots, made once: files written, indexed, then described.
std::shared_ptr<MPMediaLibrary> shotMediaLibrary()
{
    // Declared before the library because the initialiser below reads its path. Statics are
    // destroyed in reverse order, so the pointer below is also released before the folder is
    // removed.
    static ShotFolder folder;
    static std::shared_ptr<MPMediaLibrary> library = [] {
        const std::filesystem::path root = folder.root;
        const std::filesystem::path music = root / "Music";
        std::error_code ec;
        // Clears what an earlier process with the same id may have left, so that the scan finds
        // only the files written here.
        std::filesystem::remove_all(root, ec);
        // Even track numbers get 96000 Hz at 24 bits and odd ones 44100 Hz at 16, so one album
        // shows both formats. Track 0 counts as even.
        for (const Song& song : kSongs)
            writeSilence(music / song.file, song.track % 2 == 0 ? 96000 : 44100, song.track % 2 == 0 ? 24 : 16);
        std::filesystem::create_directories(music / "Playlists");
        // Entries are relative to the Playlists folder, hence the leading "../". The temporary
        // stream closes at the end of the statement, so the file is complete before the scan.
        std::ofstream(music / "Playlists/Road.m3u8")
            << "#EXTM3U\n#PLAYLIST:Road Trip\n../Tin Roof/01.wav\n../Hits/01.wav\n../Blue/01.wav\n";
        std::ofstream(music / "Playlists/Quiet.m3u8") << "#EXTM3U\n#PLAYLIST:Quiet\n../Suites/01.wav\n";
        std::ofstream(music / "Playlists/Empty.m3u") << "#EXTM3U\n";

        auto made = std::make_shared<MPMediaLibrary>(music, root / "index.sqlite");
        // Has to run after the files are written and before the contents are read, as it is the
        // scan that yields the records edited below.
        made->synchronize();
        // A copy to edit; the library keeps its scanned contents until setContents replaces them
        // as a whole.
        auto contents = std::make_shared<MediaLibraryContents>(*made->contents());
        // The pointers lead into kSongs, which lasts as long as the program.
        std::map<std::string, const Song*> byPath;
        for (const Song& song : kSongs)
            byPath[song.file] = &song;
        for (MediaItemRecord& record : contents->items) {
            const auto found = byPath.find(record.relativePath);
            if (found == byPath.end())
                continue;
            const Song& song = *found->second;
            const auto text = [](const char* value) {
                // An empty field becomes a missing tag and not an empty text, as with the album of
                // "10 to 6".
                return *value != 0 ? std::optional<std::string>(value) : std::nullopt;
            };
            record.title = text(song.title);
            record.artist = text(song.artist);
            // Tagged as most files are, without an album artist: the library files a song under its artist
            // (a compilation's under none).
            record.albumArtist = std::nullopt;
            record.albumTitle = text(song.album);
            record.genre = text(song.genre);
            record.composer = text(song.composer);
            // One composer gets a separate sort name, so name order and sort order differ: the
            // displayed name starts with E, the sort name with H.
            if (std::string(song.composer) == "Edvin Marlow Hask")
                record.sortComposer = "Hask, Edvin Marlow";
            record.albumTrackNumber = song.track;
            // Replaces the tenth of a second that the file really lasts. The longest, 3725
            // seconds, is 1:02:05 and so shows a length of more than an hour.
            record.playbackDuration = song.seconds;
            record.playCount = song.plays;
            record.compilation = song.compilation;
            record.protectedAsset = song.protectedAsset;
            record.year =
                std::string(song.album) == "Tin Roof" ? MPMediaPropertyValue(int64_t{1971}) : MPMediaPropertyValue();
            // Comes after the tags are set because the id is worked out from the record; taken
            // earlier, it would be based on the scanned values.
            record.albumPersistentID = mediaplayer::albumPersistentIDFor(record);
        }
        contents->finish();
        made->setContents(contents);
        return made;
    }();
    // Runs on each call, unlike the initialiser above, so the library is the default one again
    // before each picture that asks for it.
    MPMediaLibrary::setDefaultMediaLibrary(library);
    return library;
}

/// The media-library browser in a window on a page, with `pushed` on top of that page when given; the row
/// formats looked up before the picture is taken.
std::shared_ptr<UIView> browserOnPage(CGSize size, NSInteger page, std::shared_ptr<UIViewController> pushed = nullptr)
{
    // Comes first so that the browser is built with the generated library as the default.
    shotMediaLibrary();
    auto window = UIWindow::create(CGRectMake(0, 0, size.width, size.height));
    auto browser = VRLiPodLibraryPages::makeBrowser();
    window->setRootViewController(browser);
    window->layoutIfNeeded();
    browser->setPage(page);
    window->layoutIfNeeded();
    if (pushed != nullptr) {
        // Each page has a navigation controller of its own, so the screen is pushed on the one
        // belonging to the page chosen above.
        browser->pageNavigationController(page)->pushViewController(std::move(pushed), false);
        window->layoutIfNeeded();
    }
    // The condition is never true, so this runs the main queue for the full 0.3 seconds. That
    // gives queued lookups time to deliver their results, and the layout after it takes them in.
    dispatch::runMainQueueUntil([] { return false; }, 0.3);
    window->layoutIfNeeded();
    return window;
}

} // namespace

std::shared_ptr<UIView> makeMediaSongsView(CGSize size)
{
    return browserOnPage(size, 2);
}

std::shared_ptr<UIView> makeMediaAlbumTracksView(CGSize size)
{
    // browserOnPage makes the same call, but too late for this function: the albums are collected
    // before it runs.
    shotMediaLibrary();
    std::vector<VRLMediaList::Collection> albums;
    // One album from each artist, "Tin Roof" and "The Suites", so the track list has two album
    // headers. The songs carry no album artist and are found under their artist.
    for (const char* artist : {"The Rattling Band", "The Orchestra"})
        for (const auto& album : VRLiPodLibraryArtistsData::collectAlbumsByAlbumArtist(std::string(artist)))
            albums.push_back(album);
    auto tracks = VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums(albums);
    tracks->setTitle("The Rattling Band");
    return browserOnPage(size, 1, tracks);
}

std::shared_ptr<UIView> makeMediaGenresView(CGSize size)
{
    auto genres = VRLiPodLibraryGenresViewController::create();
    genres->setTitle(platform::Bundle::mainBundle().localizedString("Genres", ""));
    return browserOnPage(size, 4, genres);
}

std::shared_ptr<UIView> makeMediaPlaylistsView(CGSize size)
{
    return browserOnPage(size, 0);
}

std::shared_ptr<UIView> makeMediaAlbumsView(CGSize size)
{
    return browserOnPage(size, 3);
}

std::shared_ptr<UIView> makeMediaArtistsView(CGSize size)
{
    return browserOnPage(size, 1);
}

std::shared_ptr<UIView> makeMediaSearchResultsView(CGSize size)
{
    shotMediaLibrary();
    auto screen = std::make_shared<VRLSearchResultViewController>();
    std::shared_ptr<UIView> window = showInWindow(screen, size);
    screen->exitQueryEdit();
    // The query is set once the screen is in its window and editing has ended; the layout pass
    // that follows lets the result rows take their places.
    screen->setQuery("s");
    window->layoutIfNeeded();
    return window;
}

} // namespace virelo::shots
