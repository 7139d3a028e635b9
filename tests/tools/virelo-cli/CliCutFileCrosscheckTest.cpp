// A song file cut short in place while the command-line player plays it (a copy still being written, a file
// replaced): the song ends at the cut like any song, and the list goes on with the next one; the run names the
// song that could not be played whole on the standard error, in one line, and ends with status 4, not as a list
// played to its end. Through the real player into ALSA's `file` plugin; WAV, AIFF and FLAC made by sox, DSF by the
// test-support writer.
#include "tests/tools/virelo-cli/CliRun.h"

#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace clitest;

namespace
{

// The status of a run in which a song could not be played whole.
constexpr int kCutShortStatus = 4;

/// The run told, in one line of its standard error, that the song could not be played whole, and ended with the
/// status that says so.
void expectCutShortReported(const CliResult& result, const std::string& song)
{
    EXPECT_EQ(result.status, kCutShortStatus) << result.err;
    std::vector<std::string> reports;
    for (const std::string& line : lines(result.err)) {
        if (line.find("could not be played whole") != std::string::npos)
            reports.push_back(line);
    }
    ASSERT_EQ(reports.size(), 1u) << result.err;
    EXPECT_EQ(reports[0].rfind("virelo-cli: " + song + " ", 0), 0u) << reports[0];
}

struct CutCase {
    const char* name;
    const char* extension;
    bool dsdOutput; // DSD over PCM output (the DSD-output player) instead of PCM
};

class E2eCutFileCrosscheck : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(E2eCutFileCrosscheck, TheNextSongPlaysAfterTheCut)
{
    const CutCase& c = GetParam();
    CliWorld world;
    const std::string cutName = std::string("Cut/first.") + c.extension;
    const auto cutPath = world.documents() / cutName;
    std::filesystem::create_directories(cutPath.parent_path());
    if (std::string(c.extension) == "dsf") {
        testsupport::DsfSpec spec;
        spec.sampleCount = 2822400ull * 20;
        const auto channel = testsupport::TestDeltaSigma::sine(1000.0, 0.3, 2822400.0, spec.sampleCount);
        spec.dsd = {channel, channel};
        ASSERT_TRUE(testsupport::writeDsf(cutPath, spec));
    } else {
        // Longer than the PCM player's ring (about 24 s at 44.1 kHz), which reads that far ahead at once.
        tool("sox -n -r 44100 -b 16 -c 2 " + quoted(cutPath) + " synth 60 sine 440 vol 0.5");
    }
    tool("sox -n -r 44100 -b 16 -c 2 " + quoted(world.documents() / "Cut/second.wav") + " synth 0.5 sine 660 vol 0.5");

    std::vector<std::string> args = {"play", "--device", testsupport::kCapturePcm, "--speed", "20"};
    if (c.dsdOutput)
        args.push_back("--dsd");
    args.insert(args.end(), {cutName, "Cut/second.wav"});
    const pid_t pid = world.start(args);
    for (int i = 0; i < 400 && readText(world.file("out.txt")).find("playing") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Cut to half (30 s of the 60, or 10 s of the 20 of DSD): beyond what the player has read ahead by now.
    std::filesystem::resize_file(cutPath, std::filesystem::file_size(cutPath) / 2);

    const CliResult result = world.waitAtMost(pid, std::chrono::seconds(120));
    expectCutShortReported(result, cutName);
    const auto out = lines(result.out);
    ASSERT_EQ(out.size(), 2u) << result.out;
    EXPECT_NE(out[0].find(cutName), std::string::npos) << out[0];
    EXPECT_NE(out[1].find("Cut/second.wav"), std::string::npos) << "the list went on after the cut: " << out[1];
}

INSTANTIATE_TEST_SUITE_P(Formats, E2eCutFileCrosscheck,
                         ::testing::Values(CutCase{"Wav", "wav", false}, CutCase{"Aiff", "aiff", false},
                                           CutCase{"Flac", "flac", false}, CutCase{"Dsf", "dsf", false},
                                           CutCase{"DsfOnDsdOutput", "dsf", true},
                                           CutCase{"WavOnDsdOutput", "wav", true},
                                           CutCase{"FlacOnDsdOutput", "flac", true}),
                         testsupport::byName);

// ---- A FLAC file cut short: no silent stretch for the rest of its stated length ----

constexpr int kFlacRate = 192000;
// The player's volume glides up from silence over the first 50 ms of a song.
constexpr size_t kGlideSamples = 2 * kFlacRate / 20;

/// What the reference decoder decodes of a 24-bit stereo FLAC file, going on past its end or damage: interleaved
/// samples left-justified in 32 bits, as the device receives them.
std::vector<int32_t> decodableSamples(const std::filesystem::path& flac, const std::filesystem::path& scratch)
{
    const std::filesystem::path raw = scratch / "decodable.raw";
    testsupport::runCommand("flac --totally-silent -d -F -f --force-raw-format --endian=little --sign=signed -o " +
                            quoted(raw) + " " + quoted(flac) + " 2>/dev/null");
    const std::vector<uint8_t> bytes = testsupport::readBytes(raw);
    std::vector<int32_t> samples;
    for (size_t i = 0; i + 3 <= bytes.size(); i += 3)
        samples.push_back(static_cast<int32_t>((uint32_t{bytes[i]} << 8) | (uint32_t{bytes[i + 1]} << 16) |
                                               (uint32_t{bytes[i + 2]} << 24)));
    return samples;
}

/// Where `needle` appears whole in `haystack`, at a frame boundary from `from` on; -1 when nowhere.
int64_t findSamples(const std::vector<int32_t>& haystack, const std::vector<int32_t>& needle, size_t from)
{
    if (needle.empty())
        return -1;
    for (size_t at = from; at + needle.size() <= haystack.size(); at += 2) {
        if (haystack[at] == needle[0] && std::equal(needle.begin(), needle.end(), haystack.begin() + at))
            return static_cast<int64_t>(at);
    }
    return -1;
}

/// The longest run of frames that are zero on both channels within [from, to) of interleaved stereo samples.
size_t longestSilence(const std::vector<int32_t>& samples, size_t from, size_t to)
{
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = from; i + 1 < to; i += 2) {
        run = samples[i] == 0 && samples[i + 1] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

struct FlacCutCase {
    const char* name;
    bool whilePlaying; // cut to 30 % once the song plays, else to its first 300 KB before the player starts
};

void PrintTo(const FlacCutCase& c, std::ostream* os)
{
    *os << c.name;
}

class E2eCutFlacCrosscheck : public ::testing::TestWithParam<FlacCutCase>
{
};

// A list of a FLAC file cut short and another song: what decodes of the cut file plays sample for sample, and the
// next song follows at once, not after silence for the rest of the first one's stated length (18 s or more
// here).
TEST_P(E2eCutFlacCrosscheck, TheNextSongFollowsTheMusicWithoutASilentStretch)
{
    const FlacCutCase& c = GetParam();
    CliWorld world;
    const auto cutPath = world.documents() / "Cut/first.flac";
    const auto nextPath = world.documents() / "Cut/second.flac";
    std::filesystem::create_directories(cutPath.parent_path());
    // 30 s: at 192 kHz the player reads about 5.5 s ahead, well before the cut to 30 % (9 s).
    tool("sox -n -r 192000 -b 24 -c 2 " + quoted(cutPath) + " synth 30 sine 440 sine 660 vol 0.5");
    tool("sox -n -r 192000 -b 24 -c 2 " + quoted(nextPath) + " synth 1 sine 550 sine 825 vol 0.5");
    if (!c.whilePlaying)
        std::filesystem::resize_file(cutPath, 300000);

    const pid_t pid = world.start(
        {"play", "--device", testsupport::kCapturePcm, "--speed", "4", "Cut/first.flac", "Cut/second.flac"});
    if (c.whilePlaying) {
        for (int i = 0; i < 400 && readText(world.file("out.txt")).find("playing") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::filesystem::resize_file(cutPath, std::filesystem::file_size(cutPath) * 3 / 10);
    }
    const CliResult result = world.waitAtMost(pid, std::chrono::seconds(120));
    expectCutShortReported(result, "Cut/first.flac");
    ASSERT_EQ(lines(result.out).size(), 2u) << result.out;

    const std::vector<int32_t> decodable = decodableSamples(cutPath, world.file(""));
    const std::vector<int32_t> next = decodableSamples(nextPath, world.file(""));
    ASSERT_GT(decodable.size(), 2u * kFlacRate) << "at least a second of music before the cut";
    ASSERT_EQ(next.size(), 2u * kFlacRate);
    const std::vector<int32_t> captured = world.captured();

    // Each song after its volume glide, sample for sample, the second after the first.
    const std::vector<int32_t> firstMusic(decodable.begin() + kGlideSamples, decodable.end());
    const int64_t first = findSamples(captured, firstMusic, 0);
    ASSERT_GE(first, 0) << "the music before the cut is not in the capture sample for sample";
    const size_t firstEnd = static_cast<size_t>(first) + firstMusic.size();
    const std::vector<int32_t> nextMusic(next.begin() + kGlideSamples, next.end());
    const int64_t second = findSamples(captured, nextMusic, firstEnd);
    ASSERT_GE(second, 0) << "the next song is not in the capture after the cut one, sample for sample";

    // Between them only the change of song: well under two seconds.
    const size_t silence = longestSilence(captured, firstEnd, static_cast<size_t>(second));
    EXPECT_LT(silence, 2u * kFlacRate) << "frames of silence between the songs: " << silence;
}

INSTANTIATE_TEST_SUITE_P(Cuts, E2eCutFlacCrosscheck,
                         ::testing::Values(FlacCutCase{"BeforePlay", false}, FlacCutCase{"WhilePlaying", true}),
                         testsupport::byName);

} // namespace
