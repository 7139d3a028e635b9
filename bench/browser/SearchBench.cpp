// Typing a query into the search results over a generated library: each keystroke makes the four providers of
// the chosen library scan it whole (10,000 hi-res songs, or 10,000 media-library items), then the table in a
// 375 x 667 window reloads and lays out its visible rows. The query is typed one letter at a time ("b", "bl",
// "blu", "blue"), and every keystroke's results fill all four sections. Reported: time per keystroke on one
// core (the main thread; artwork look-ups run on the serial queues and are drained outside the timing).
#include "app/browser/VRLSearchResultViewController.h"

#include "app/library/SongLibrary.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MediaLibraryContents.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include "bench/BenchScale.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace
{

const char* kWords[] = {"The ",  "Blue ",  "(Live) ", "Night ", "さくら ", "カエル ", "1984 ", "Ｓｕｎ ",
                        "Moon ", "Zebra ", "Élan ",   "rain ",  "Train ",  "わたし ", "A ",    "Bleu "};

/// The texts of song i: a title of three words, one of 1,000 albums, one of 200 album artists; one album in ten
/// a compilation.
struct SongTexts {
    std::string title, album, artist, albumArtist;
    bool compilation;
    int track;
};

SongTexts textsOf(size_t i, std::mt19937& random)
{
    SongTexts t;
    for (int w = 0; w < 3; ++w)
        t.title += kWords[random() % std::size(kWords)];
    t.title += std::to_string(i);
    const size_t album = i / 10;
    t.album = std::string(kWords[album % std::size(kWords)]) + "Album " + std::to_string(album);
    t.artist = std::string(kWords[(i / 3) % std::size(kWords)]) + "Singer " + std::to_string(i % 311);
    t.compilation = album % 10 == 1;
    t.albumArtist = std::string(kWords[(album / 5) % std::size(kWords)]) + "Band " + std::to_string(album % 200);
    t.track = static_cast<int>(i % 10) + 1;
    return t;
}

class SearchLibrary : public SongLibrary
{
public:
    explicit SearchLibrary(size_t count)
    {
        std::mt19937 random(7);
        for (size_t i = 0; i < count; ++i) {
            const SongTexts t = textsOf(i, random);
            auto song = std::make_shared<SongProperty>();
            song->setTitle(t.title);
            song->setAlbumTitle(t.album);
            song->setArtist(t.artist);
            song->setAlbumArtist(t.albumArtist);
            song->setCompilation(t.compilation);
            song->setTrackNumber(t.track);
            song->setPlaybackDuration(200);
            song->setFormat("FLAC");
            song->setFilePath("Bench/" + std::to_string(i) + ".flac");
            songs.push_back(std::move(song));
        }
    }
    SongArray allSongs() override { return songs; }
    bool existSong(uint64_t) override { return true; }

private:
    SongArray songs;
};

/// Where the generated media library keeps its (empty) index; removed when the benchmark ends.
std::filesystem::path mediaLibraryFolder()
{
    return std::filesystem::temp_directory_path() / ("virelo-search-bench-" + std::to_string(::getpid()));
}

/// A media library of generated records in memory (no files: rows show the default artwork and "Unknown").
std::shared_ptr<MPMediaLibrary> generatedMediaLibrary(size_t count)
{
    const std::filesystem::path folder = mediaLibraryFolder();
    auto library = std::make_shared<MPMediaLibrary>(folder / "Music", folder / "index.sqlite");
    auto contents = std::make_shared<MediaLibraryContents>();
    contents->musicFolder = folder / "Music";
    std::mt19937 random(7);
    for (size_t i = 0; i < count; ++i) {
        const SongTexts t = textsOf(i, random);
        MediaItemRecord r;
        r.relativePath = "Bench/" + std::to_string(i) + ".flac";
        r.extension = "flac";
        r.persistentID = mediaplayer::persistentIDForPath(r.relativePath);
        r.title = t.title;
        r.albumTitle = t.album;
        r.artist = t.artist;
        r.albumArtist = t.albumArtist;
        r.compilation = t.compilation;
        r.albumTrackNumber = static_cast<uint64_t>(t.track);
        r.playbackDuration = 200;
        r.albumPersistentID = mediaplayer::albumPersistentIDFor(r);
        contents->items.push_back(std::move(r));
    }
    contents->finish();
    library->setContents(contents);
    return library;
}

// JUCE stays up until the process ends, as in the other benchmarks: an initialiser destroyed at exit would shut
// JUCE down after JUCE's own list of objects to delete at shutdown (made after it, so destroyed before it), and
// free that list's storage a second time.
void initialiseSearchGui()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    (void)juce;
}

void typeQuery(benchmark::State& state, VRLSearchResultViewController& screen, UIWindow& window)
{
    static const char* keystrokes[] = {"b", "bl", "blu", "blue"};
    int64_t keys = 0;
    for (auto _ : state) {
        bool allFour = true;
        for (const char* query : keystrokes) {
            screen.setQuery(query);
            window.layoutIfNeeded();
            for (NSInteger s = 0; s < 4; ++s)
                allFour = allFour && screen.numberOfRowsInSection(screen.tableView(), s) > 0;
            ++keys;
        }
        if (!allFour) {
            state.SkipWithError("a section came out empty");
            break;
        }
        state.PauseTiming();
        dispatch::runMainQueueUntil([] { return false; }, 0.0);
        state.ResumeTiming();
    }
    // Seconds per keystroke (shown with an SI prefix: "12m" is 12 ms).
    state.counters["per_keystroke"] =
        benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::shared_ptr<UIWindow> show(const std::shared_ptr<VRLSearchResultViewController>& screen)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    window->setRootViewController(UINavigationController::initWithRootViewController(screen));
    window->layoutIfNeeded();
    screen->exitQueryEdit();
    return window;
}

void BM_SearchHiResKeystroke(benchmark::State& state)
{
    initialiseSearchGui();
    SearchLibrary library(benchSize<size_t>(static_cast<size_t>(state.range(0)), 300));
    auto screen = std::make_shared<VRLSearchResultViewController>(library);
    screen->setLibraryType(VRLLibraryTypeHiRes);
    auto window = show(screen);
    typeQuery(state, *screen, *window);
}
BENCHMARK(BM_SearchHiResKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SearchMediaLibraryKeystroke(benchmark::State& state)
{
    initialiseSearchGui();
    std::shared_ptr<MPMediaLibrary> media =
        generatedMediaLibrary(benchSize<size_t>(static_cast<size_t>(state.range(0)), 300));
    MPMediaLibrary::setDefaultMediaLibrary(media);
    {
        auto screen = std::make_shared<VRLSearchResultViewController>();
        auto window = show(screen);
        typeQuery(state, *screen, *window);
    }
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
    media.reset();
    std::error_code ec;
    std::filesystem::remove_all(mediaLibraryFolder(), ec);
}
BENCHMARK(BM_SearchMediaLibraryKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
