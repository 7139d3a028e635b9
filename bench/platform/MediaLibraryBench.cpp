// The media library's index over a Music folder of short files (20 albums of 100 songs, copies of one short
// FLAC file per album made by sox and flac): the first index (every file read with FFmpeg), a second launch over the
// unchanged folder (nothing read again), and the albums query over the result.
#include "bench/BenchScale.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaQuery.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Builds the music tree in its constructor and deletes it in its destructor. A failing sox or flac
// command leaves ok false, which each benchmark checks before it opens a library.
struct Folder {
    fs::path root;
    fs::path music;
    bool ok = false;

    explicit Folder(int songs)
    {
        // The process id keeps two simultaneous runs out of each other's folders.
        root = fs::temp_directory_path() / ("virelo-media-bench-" + std::to_string(::getpid()));
        music = root / "Music";
        fs::create_directories(music);
        const fs::path wav = root / "tone.wav";
        ok = std::system(
                 ("sox -n -r 44100 -b 16 -c 2 '" + wav.string() + "' synth 0.1 sine 440 2>/dev/null").c_str()) == 0;
        for (int i = 0; ok && i < songs; ++i) {
            const std::string name = "Album " + std::to_string(i / 100);
            const fs::path flac = root / (name + ".flac");
            // Songs 0 to 99 go to Album 0 and song 100 starts Album 1, so flac runs once per
            // album, at its first song; the album tag differs, so one encoded file cannot serve
            // them all.
            if (i % 100 == 0)
                ok = std::system(("flac -s -f --tag=ARTIST=Bench '--tag=ALBUM=" + name + "' '" + wav.string() +
                                  "' -o '" + flac.string() + "'")
                                     .c_str()) == 0;
            fs::create_directories(music / name);
            // ok may have turned false just above, and copy_file would throw on a missing source.
            if (ok)
                fs::copy_file(flac, music / name / ("Song " + std::to_string(i) + ".flac"));
        }
    }
    ~Folder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Folder& folder()
{
    // Built on the first call and then shared by the benchmarks, so the encoding is paid for once.
    static Folder f(benchSize(2000, 20));
    return f;
}

void BM_FirstIndex(benchmark::State& state)
{
    if (!folder().ok) {
        state.SkipWithError("sox or flac failed");
        return;
    }
    const fs::path index = folder().root / "first.sqlite";
    size_t probed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // SQLite can keep recent changes in the -wal file, so it has to go together with the
        // database.
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(index.string() + suffix);
        state.ResumeTiming();
        // Opening and closing count too: the library is destroyed at the end of the loop body,
        // before the next pause.
        MPMediaLibrary library(folder().music, index);
        probed = library.synchronize().probed;
    }
    state.counters["files"] = static_cast<double>(probed);
    // An inverted rate is time divided by the value: 3 passes over 2000 files divide the measured
    // time by 6000.
    state.counters["per_file_us"] = benchmark::Counter(static_cast<double>(probed) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstIndex)->Unit(benchmark::kMillisecond);

void BM_SecondLaunch(benchmark::State& state)
{
    if (!folder().ok) {
        state.SkipWithError("sox or flac failed");
        return;
    }
    const fs::path index = folder().root / "second.sqlite";
    // This temporary library is gone by the end of the statement, so the loop opens an index
    // already filled.
    MPMediaLibrary(folder().music, index).synchronize();
    size_t reused = 0, probed = 0;
    for (auto _ : state) {
        MPMediaLibrary library(folder().music, index);
        const auto report = library.synchronize();
        reused = report.reused;
        probed = report.probed;
    }
    state.counters["reused"] = static_cast<double>(reused);
    state.counters["probed"] = static_cast<double>(probed); // 0: nothing decoded again
}
BENCHMARK(BM_SecondLaunch)->Unit(benchmark::kMillisecond);

void BM_AlbumsQuery(benchmark::State& state)
{
    if (!folder().ok) {
        state.SkipWithError("sox or flac failed");
        return;
    }
    const fs::path index = folder().root / "query.sqlite";
    auto library = std::make_shared<MPMediaLibrary>(folder().music, index);
    library->synchronize();
    // albumsQuery takes no library argument, so the one to query is installed as the default.
    MPMediaLibrary::setDefaultMediaLibrary(library);
    size_t albums = 0;
    for (auto _ : state)
        albums = MPMediaQuery::albumsQuery().collections().size();
    state.counters["albums"] = static_cast<double>(albums);
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}
BENCHMARK(BM_AlbumsQuery)->Unit(benchmark::kMillisecond);

} // namespace
