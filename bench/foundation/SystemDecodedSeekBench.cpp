// Seeking 25 minutes into a 30-minute MP3 and AAC file with the system-decoded reader: the first seek after
// opening (the MP3 demuxer walks the packets to build its index on the way) and seeks within an open file.
// Before timing, each file checks once that the samples after such a seek equal a straight decode. The files
// are 30 seconds of a sweep over pink noise, encoded once and repeated; AAC without noise substitution, whose
// noise a jump cannot reproduce.
#include "bench/BenchScale.h"
#include "engine/foundation/readers/CAExtAudioFileRead.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int64_t kRate = 44100;
// 25 minutes into a 30-minute file (50 s into a one-minute file in the smoke run).
const int64_t kTarget = benchSize<int64_t>(25 * 60, 50) * kRate;
constexpr int64_t kBlock = 4096;

int run(const std::string& command)
{
    return std::system(command.c_str());
}

std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// The folder of the benchmark's files, made once and removed at exit.
const std::filesystem::path& folder()
{
    static const struct Folder {
        std::filesystem::path path;
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "virelo-seek-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) != nullptr)
                path = pattern;
        }
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    } made;
    return made.path;
}

// A 30-minute file of the given kind ("mp3" or "m4a"); empty when the tools failed. MP3 frames are repeated
// by a stream copy; AAC frames as a raw ADTS stream put back into MP4, so that every packet keeps its one frame
// of 1024 samples (a stream copy of MP4 pieces leaves a shorter packet at each join, which rules out jumps).
std::filesystem::path thirtyMinutes(const std::string& kind)
{
    const std::filesystem::path dir = folder();
    const auto wav = dir / "piece.wav";
    const auto whole = dir / ("whole." + kind);
    if (std::filesystem::exists(whole))
        return whole;
    if (!std::filesystem::exists(wav) &&
        run("sox -n -r 44100 -b 16 -c 2 " + quoted(wav) + " synth 30 sine 100-9000 pinknoise vol 0.4") != 0)
        return {};
    if (kind == "mp3") {
        const auto piece = dir / "piece.mp3";
        if (run("ffmpeg -nostdin -v error -y -i " + quoted(wav) + " -c:a libmp3lame -b:a 192k " + quoted(piece)) != 0 ||
            run("ffmpeg -nostdin -v error -y -stream_loop " + std::to_string(benchSize(59, 1)) + " -i " +
                quoted(piece) + " -c copy " + quoted(whole)) != 0)
            return {};
        return whole;
    }
    const auto piece = dir / "piece.aac";
    const auto joined = dir / "joined.aac";
    if (run("ffmpeg -nostdin -v error -y -i " + quoted(wav) + " -c:a aac -aac_pns 0 -b:a 160k " + quoted(piece)) != 0 ||
        run("for i in $(seq " + std::to_string(benchSize(60, 2)) + "); do cat " + quoted(piece) + "; done > " +
            quoted(joined)) != 0 ||
        run("ffmpeg -nostdin -v error -y -i " + quoted(joined) + " -c copy " + quoted(whole)) != 0)
        return {};
    return whole;
}

struct Block {
    std::vector<int32_t> left = std::vector<int32_t>(kBlock), right = std::vector<int32_t>(kBlock);
    int32_t* planes[2] = {left.data(), right.data()};
};

// True when the samples after a seek to the target equal those of a straight decode up to it.
bool seekMatchesStraightDecode(const std::filesystem::path& file)
{
    CAExtAudioFileRead straight;
    CAExtAudioFileRead seeking;
    if (straight.open(file.wstring()) != 0 || seeking.open(file.wstring()) != 0)
        return false;
    Block a;
    for (int64_t done = 0; done < kTarget;)
        done += straight.readFramesRaw(a.planes, std::min(kBlock, kTarget - done), 0);
    straight.readFramesRaw(a.planes, kBlock, 0);
    Block b;
    seeking.seek(kTarget);
    seeking.readFramesRaw(b.planes, kBlock, 0);
    return a.left == b.left && a.right == b.right && seeking.getPosition() == kTarget + kBlock;
}

// Skips the benchmark when its file is missing or, checked once per file, its seeks are not exact.
void prepare(benchmark::State& state, const std::filesystem::path& file)
{
    static std::map<std::filesystem::path, bool> exact;
    if (file.empty()) {
        state.SkipWithError("the fixture could not be made (sox, ffmpeg)");
        return;
    }
    auto it = exact.find(file);
    if (it == exact.end())
        it = exact.emplace(file, seekMatchesStraightDecode(file)).first;
    if (!it->second)
        state.SkipWithError("the samples after the seek differ from a straight decode");
}

// The first seek in a freshly opened file, applied by the read that follows it.
template <const char* Kind> void BM_FirstSeekTo25Minutes(benchmark::State& state)
{
    const std::filesystem::path file = thirtyMinutes(Kind);
    prepare(state, file);
    Block block;
    for (auto _ : state) {
        state.PauseTiming();
        CAExtAudioFileRead reader;
        reader.open(file.wstring());
        state.ResumeTiming();
        reader.seek(kTarget);
        benchmark::DoNotOptimize(reader.readFramesRaw(block.planes, kBlock, 0));
        state.PauseTiming();
        if (reader.getPosition() != kTarget + kBlock)
            state.SkipWithError("the seek did not land");
        reader.close();
        state.ResumeTiming();
    }
}

// Seeks back and forth between 5 and 25 minutes in an open file.
template <const char* Kind> void BM_SeekWithinOpenFile(benchmark::State& state)
{
    const std::filesystem::path file = thirtyMinutes(Kind);
    prepare(state, file);
    CAExtAudioFileRead reader;
    reader.open(file.wstring());
    Block block;
    bool far = true;
    for (auto _ : state) {
        reader.seek(far ? kTarget : kTarget / 5);
        benchmark::DoNotOptimize(reader.readFramesRaw(block.planes, kBlock, 0));
        far = !far;
    }
}

constexpr char kMp3[] = "mp3";
constexpr char kM4a[] = "m4a";

BENCHMARK_TEMPLATE(BM_FirstSeekTo25Minutes, kMp3)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FirstSeekTo25Minutes, kM4a)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SeekWithinOpenFile, kMp3)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SeekWithinOpenFile, kM4a)->Unit(benchmark::kMillisecond);

} // namespace
