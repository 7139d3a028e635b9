// Scan and parse of 2,000 new short files (WAV with INFO tags, and FLAC with Vorbis comments when the flac tool
// is there), and the regroup of a 10,000-song catalogue.
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongLibraryHelper.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "bench/BenchScale.h"

#include "platform/dispatch/Dispatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Times the song library on files and catalogue entries made on the spot. The byte writers and
// makeWav assemble WAV files in memory, and the sandbox points the XDG variables at a temporary
// tree before the documents folder is looked up. Both benchmarks empty that folder first, so
// neither meets the other's files. One has a monitor list real files and a library parse them; the
// other saves a ready catalogue, sets a library up from it and repeats only the grouping.
void put32(std::string& out, uint32_t v)
{
    // Least significant byte first, as RIFF requires: 44100 (0xAC44) goes out as 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// The size field holds the length without padding, while an odd body gets one extra zero byte so
// that the next chunk starts at an even offset. "Song 0" with its terminator is 7 bytes: the field
// says 7 and 8 are written.
void chunk(std::string& out, const char* id, const std::string& data)
{
    out.append(id, 4);
    put32(out, static_cast<uint32_t>(data.size()));
    out += data;
    if (data.size() % 2 != 0)
        out.push_back('\0');
}

// A 0.1 s 16-bit stereo 44.1 kHz WAV with INFO title, artist and album.
std::string makeWav(int index)
{
    std::string fmt;
    // Format 1 is plain PCM. The later fields must agree with each other: 2 channels of 16 bits
    // make 4 bytes a frame, hence 44100 * 4 bytes a second.
    put16(fmt, 1);
    put16(fmt, 2);
    put32(fmt, 44100);
    put32(fmt, 44100 * 4);
    put16(fmt, 4);
    put16(fmt, 16);
    std::string info = "INFO";
    const auto item = [&](const char* id, const std::string& text) { chunk(info, id, text + std::string(1, '\0')); };
    item("INAM", "Song " + std::to_string(index));
    item("IART", "Artist " + std::to_string(index % 50));
    item("IPRD", "Album " + std::to_string(index / 12));
    std::string data;
    for (int i = 0; i < 4410; ++i) {
        // Goes through int16_t because converting a negative double straight to an unsigned type
        // is undefined; the second cast keeps the two's complement bits.
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(8000.0 * std::sin(i * 0.0627)));
        put16(data, v);
        put16(data, v);
    }
    std::string body = "WAVE";
    chunk(body, "fmt ", fmt);
    chunk(body, "LIST", info);
    chunk(body, "data", data);
    std::string file = "RIFF";
    // The RIFF size counts from "WAVE" onwards, without the 8 bytes of the id and the size itself.
    put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// A private XDG tree for the run.
fs::path sandbox()
{
    // The initialiser runs on the first call only; later calls return the same folder.
    static const fs::path root = [] {
        std::string templ = (fs::temp_directory_path() / "virelo-bench-XXXXXX").string();
        fs::path dir = ::mkdtemp(templ.data());
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            fs::create_directories(dir / v);
            ::setenv(v, (dir / v).c_str(), 1);
        }
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(root, ec);
        });
        return dir;
    }();
    return root;
}

fs::path documents()
{
    // Must come first, so that the XDG variables are set when the documents path is worked out.
    sandbox();
    return VRLApplicationPaths::documentsDirectory();
}

void clearDocuments()
{
    std::error_code ec;
    fs::remove_all(documents(), ec);
    fs::create_directories(documents());
}

void BM_ScanAndParse2000NewFiles(benchmark::State& state)
{
    clearDocuments();
    const fs::path docs = documents();
    int flacFiles = 0;
    // One FLAC file with Vorbis comments made by the flac tool, copied under 1,000 names.
    const fs::path wavSource = sandbox() / "source.wav";
    std::ofstream(wavSource, std::ios::binary) << makeWav(0);
    const fs::path flacSource = sandbox() / "source.flac";
    // A non-zero exit status, as when the tool is not installed, leaves flacFiles at 0 and every
    // file becomes a WAV.
    if (std::system(("flac -s -f -T TITLE=Flac -T ARTIST=Bench -T ALBUM=FlacAlbum -o '" + flacSource.string() + "' '" +
                     wavSource.string() + "' >/dev/null 2>&1")
                        .c_str()) == 0)
        flacFiles = 1000;
    const int files = benchSize(2000, 40);
    // At most half the files are FLAC, also in a small run: with 40 files, 1000 is cut to 20.
    flacFiles = std::min(flacFiles, files / 2);
    for (int i = 0; i < files; ++i) {
        const fs::path folder = docs / ("Album " + std::to_string(i / 12));
        fs::create_directories(folder);
        if (i < flacFiles)
            fs::copy_file(flacSource, folder / (std::to_string(i) + ".flac"), fs::copy_options::overwrite_existing);
        else
            std::ofstream(folder / (std::to_string(i) + ".wav"), std::ios::binary) << makeWav(i);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the saved catalogue of an earlier pass, so that each pass meets all files as new.
        fs::remove(SongLibraryHelper::pathForEntity(HighResolutionSongLibrary::entityName));
        // Declared before the library that refers to it, and so destroyed after it.
        VRLDocumentsFileMonitor monitor;
        monitor.setSettleDelay(0);
        HighResolutionSongLibrary library(monitor);
        state.ResumeTiming();
        // The listing has to precede the parse, which works on what the monitor found.
        monitor.loadAudioFiles();
        library.parse();
        if (library.songNumber() != static_cast<uint64_t>(files))
            state.SkipWithError("not every file was parsed");
    }
    state.counters["flac"] = flacFiles;
    // The count is multiplied by the iterations and divided by the total time: passes of 0.5 s
    // over 2000 files give 4000 files/s.
    state.counters["files/s"] = benchmark::Counter(files, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScanAndParse2000NewFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Regroup10000(benchmark::State& state)
{
    clearDocuments();
    const fs::path docs = documents();
    SongArray songs;
    for (int i = 0; i < benchSize(10000, 500); ++i) {
        // Twelve songs share an album and 120 an artist: song 250 becomes "Artist 2/Album
        // 20/11.flac".
        const std::string folder = "Artist " + std::to_string(i / 120) + "/Album " + std::to_string(i / 12);
        const std::string relative = folder + "/" + std::to_string(i % 12 + 1) + ".flac";
        fs::create_directories(docs / folder);
        std::ofstream(docs / relative).close(); // empty: exists for the regroup, never listed for a parse
        auto s = std::make_shared<SongProperty>();
        s->setFilePath(relative);
        s->setTitle("Song " + std::to_string(i));
        s->setArtist("Artist " + std::to_string(i / 120));
        s->setAlbumTitle("The Album " + std::to_string(i / 12));
        // Gaps in the album artist and scattered compilation flags fall inside albums, so the
        // grouping meets mixed entries as well as uniform ones.
        s->setAlbumArtist(i % 5 == 0 ? "" : "Artist " + std::to_string(i / 120));
        s->setCompilation(i % 97 == 0);
        s->setFormat("FLAC");
        s->setSampleRate(i % 3 == 0 ? 96000 : 44100);
        s->setBitDepth(24);
        s->setTrackNumber(i % 12 + 1);
        s->setDiscNumber(1 + i % 2);
        songs.push_back(s);
    }
    // Saved before setupLibrary, since the library is handed only a monitor and can get these
    // songs from nowhere but the disk.
    SongLibraryHelper::saveEntity(songs, HighResolutionSongLibrary::entityName);
    VRLDocumentsFileMonitor monitor;
    HighResolutionSongLibrary library(monitor);
    library.setupLibrary();
    // Stopped before the loop, so that file watching does not run alongside the timed grouping.
    monitor.stopMonitor();
    for (auto _ : state) {
        library.setupSupplementaryObjects();
        benchmark::DoNotOptimize(library.albumNumber());
    }
    state.counters["albums"] = static_cast<double>(library.albumNumber());
    state.counters["artists"] = static_cast<double>(library.artistNumber());
}
BENCHMARK(BM_Regroup10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
