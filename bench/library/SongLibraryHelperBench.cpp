// Load and save of a 10,000-song catalogue cache.
#include "app/library/SongLibraryHelper.h"
#include "bench/BenchScale.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// Times three operations on the same synthetic catalogue: reading its cache file, writing it, and
// serialising it without a file. The songs depend only on their index, so every run works on equal
// data, and they are built before the timed loops start. The two file benchmarks each use a path
// of their own and remove the file afterwards.
SongArray makeSongs(int count)
{
    SongArray songs;
    songs.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto s = std::make_shared<SongProperty>();
        const std::string album = "Album " + std::to_string(i / 12);
        // Song 125 gets "Artist 1/Album 10/6 Song title number 125.flac"; the running number keeps
        // each path distinct.
        s->setFilePath("Artist " + std::to_string(i / 120) + "/" + album + "/" + std::to_string(i % 12 + 1) +
                       " Song title number " + std::to_string(i) + ".flac");
        s->setTitle("Song title number " + std::to_string(i));
        s->setArtist("Artist " + std::to_string(i / 120));
        s->setAlbumTitle(album);
        s->setAlbumArtist("Artist " + std::to_string(i / 120));
        s->setGenre("Jazz");
        s->setComposer("Composer " + std::to_string(i % 37));
        s->setFormat("FLAC");
        s->setSampleRate(96000);
        s->setBitDepth(24);
        s->setBitRate(2800000);
        s->setTrackNumber(i % 12 + 1);
        s->setDiscNumber(1);
        s->setYear(1990 + i % 30);
        // The remainder is taken first, so durations run from 200 s to about 322 s, mostly with
        // fractions.
        s->setPlaybackDuration(200.0 + i % 100 * 1.234567);
        s->setIsLossless(true);
        songs.push_back(s);
    }
    return songs;
}

std::string benchPath(const char* name)
{
    // The process id keeps two runs at the same time from sharing a file.
    return (std::filesystem::temp_directory_path() /
            (std::string("virelo-bench-") + std::to_string(::getpid()) + "-" + name))
        .string();
}

void BM_LoadCache10000(benchmark::State& state)
{
    const std::string path = benchPath("load.cache");
    // Written once, outside the timing; each pass then loads this same file. A failed save shows
    // up in the count check below.
    SongLibraryHelper::saveEntityAtPath(makeSongs(benchSize(10000, 500)), path);
    for (auto _ : state) {
        SongArray loaded = SongLibraryHelper::loadEntityAtPath(path);
        if (loaded.size() != static_cast<size_t>(benchSize(10000, 500)))
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(loaded.data());
    }
    // The size has to be read before the file is removed, as file_size throws when it is missing.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadCache10000)->Unit(benchmark::kMillisecond);

void BM_SaveCache10000(benchmark::State& state)
{
    const std::string path = benchPath("save.cache");
    const SongArray songs = makeSongs(benchSize(10000, 500));
    for (auto _ : state) {
        // Every pass saves to the same path, so from the second one on a file is already there.
        if (!SongLibraryHelper::saveEntityAtPath(songs, path))
            state.SkipWithError("save failed");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveCache10000)->Unit(benchmark::kMillisecond);

void BM_SerializeCache10000(benchmark::State& state)
{
    const SongArray songs = makeSongs(benchSize(10000, 500));
    // The returned value is also destroyed within the pass, so freeing it counts towards the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(SongLibraryHelper::serialize(songs));
}
BENCHMARK(BM_SerializeCache10000)->Unit(benchmark::kMillisecond);

} // namespace
