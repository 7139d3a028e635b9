// Loading the hi-res songs list over a large library: every song filed under its head (sort title or title,
// article removed, punctuation and symbols removed, width and kana transforms) and each section sorted by title
// through precomputed collation keys. Goal: 10,000 songs in well under 100 ms on one core. The records live in
// memory, so the file-system test of each song is not part of the measurement.
#include "app/browser/VRLHiResSongsData.h"

#include "app/library/SongLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

namespace
{

class MemoryLibrary : public SongLibrary
{
public:
    explicit MemoryLibrary(size_t count)
    {
        static const char* words[] = {"The ",      "Blue ",   "(Live) ", "Night ", "さくら ", "カエル ",
                                      "1984 ",     "Ｓｕｎ ", "Moon ",   "Zebra ", "Élan ",   "rain ",
                                      "“Quoted” ", "Train ",  "わたし ", "A "};
        std::mt19937 random(11);
        for (size_t i = 0; i < count; ++i) {
            auto song = std::make_shared<SongProperty>();
            std::string title;
            for (int w = 0; w < 3; ++w)
                title += words[random() % std::size(words)];
            song->setTitle(title + std::to_string(i));
            if (i % 7 == 0)
                song->setSortTitle("sort " + std::to_string(i));
            song->setFilePath("Bench/" + std::to_string(i) + ".flac");
            song->setFormat(i % 3 == 0 ? "DSF" : "FLAC");
            songs.push_back(std::move(song));
        }
    }
    SongArray allSongs() override { return songs; }
    bool existSong(uint64_t) override { return true; }

private:
    SongArray songs;
};

void BM_LoadHiResSongs(benchmark::State& state)
{
    const size_t count = std::getenv("VIRELO_BENCH_SMOKE") != nullptr ? 200 : static_cast<size_t>(state.range(0));
    MemoryLibrary library(count);
    VRLHiResSongsData songs(library, state.range(1) != 0, nullptr);
    for (auto _ : state) {
        songs.loadData();
        benchmark::DoNotOptimize(songs.numOfSongs());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

} // namespace

BENCHMARK(BM_LoadHiResSongs)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);
