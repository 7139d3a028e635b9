// A list screen over a generated 10,000-song library: building the screen (its sections, then the table's first
// display in a 375 x 667 window), and scrolling it a screenful per frame while each filled row asks the serial
// queue for its artwork (a small picture made per look-up, as a decoder would hand it back) and the results are
// applied on the main thread. Goals: building well under 200 ms; a scrolled frame well under 16 ms.
#include "app/browser/VRLHiResSongsViewController.h"

#include "app/library/SongLibrary.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include "bench/BenchScale.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <random>
#include <string>

namespace
{

class GeneratedLibrary : public SongLibrary
{
public:
    explicit GeneratedLibrary(size_t count)
    {
        static const char* words[] = {"The ",  "Blue ",  "(Live) ", "Night ", "さくら ", "カエル ", "1984 ", "Ｓｕｎ ",
                                      "Moon ", "Zebra ", "Élan ",   "rain ",  "Train ",  "わたし ", "A "};
        std::mt19937 random(5);
        for (size_t i = 0; i < count; ++i) {
            auto song = std::make_shared<SongProperty>();
            std::string title;
            for (int w = 0; w < 3; ++w)
                title += words[random() % std::size(words)];
            song->setTitle(title + std::to_string(i));
            song->setArtist("Artist " + std::to_string(i % 97));
            song->setAlbumTitle("Album " + std::to_string(i % 500));
            song->setFormat(i % 3 == 0 ? "DSF" : "FLAC");
            song->setFilePath("Bench/" + std::to_string(i) + ".flac");
            songs.push_back(std::move(song));
        }
    }
    SongArray allSongs() override { return songs; }
    bool existSong(uint64_t) override { return true; }
    juce::Image retrieveSongArtwork(uint64_t identifier, ArtworkSize size) override
    {
        ++lookups;
        const int side = std::max(1, static_cast<int>(size.width * 2));
        juce::Image image(juce::Image::RGB, side, side, false);
        image.clear(image.getBounds(), juce::Colour(static_cast<uint32_t>(0xff000000u | (identifier * 2654435761u))));
        return image;
    }

    std::atomic<int64_t> lookups{0};

private:
    SongArray songs;
};

// JUCE stays up until the process ends: an initialiser destroyed at exit would shut JUCE down after JUCE's own
// statics made after it were destroyed (see SearchBench.cpp).
void initialiseGui()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    (void)juce;
}

void BM_SongsScreenBuild(benchmark::State& state)
{
    initialiseGui();
    GeneratedLibrary library(benchSize<size_t>(static_cast<size_t>(state.range(0)), 300));
    for (auto _ : state) {
        auto screen = std::make_shared<VRLHiResSongsViewController>(library, state.range(1) != 0);
        auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
        window->setRootViewController(UINavigationController::initWithRootViewController(screen));
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(screen->tableView()->numberOfSections());
        state.PauseTiming();
        window.reset();
        screen.reset();
        dispatch::runMainQueueUntil([&] { return false; }, 0.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SongsScreenBuild)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

void BM_SongsScreenScrollFrame(benchmark::State& state)
{
    initialiseGui();
    GeneratedLibrary library(benchSize<size_t>(10000, 300));
    auto screen = std::make_shared<VRLHiResSongsViewController>(library, false);
    auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    window->setRootViewController(UINavigationController::initWithRootViewController(screen));
    window->layoutIfNeeded();
    UITableView& table = *screen->tableView();
    const double page = table.bounds().size.height;
    double y = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        y += page;
        if (y + page > table.contentSize().height)
            y = 0;
        table.setContentOffset({0, y});
        window->layoutIfNeeded();
        // The artwork that arrived since the last frame is applied, as the main loop would between frames.
        dispatch::runMainQueueUntil([] { return false; }, 0.0);
        ++frames;
    }
    state.counters["lookups/frame"] = benchmark::Counter(static_cast<double>(library.lookups.load()) /
                                                         static_cast<double>(std::max<int64_t>(frames, 1)));
    window.reset();
    dispatch::runMainQueueUntil([&] { return false; }, 0.2);
}
BENCHMARK(BM_SongsScreenScrollFrame)->Unit(benchmark::kMicrosecond);

} // namespace
