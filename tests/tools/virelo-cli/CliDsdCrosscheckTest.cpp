// DSD end to end through the real command-line player and ALSA's `file` plugin, paced 20x: with --dsd, DSF and
// DSDIFF songs go out as DSD over PCM carrying exactly the file's DSD bytes, with the markers alternating across
// every word; a PCM song goes out through the modulator as DoP whose tone FFmpeg decodes right; without --dsd a
// DSD song comes out as PCM at the level the converter gives offline.
#include "tests/tools/virelo-cli/CliRun.h"

#include "tests/support/DopStream.h"
#include "tests/support/DsdiffWriter.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace clitest;
using testsupport::DopStream;
using testsupport::unpackDop;

namespace
{

constexpr double kTone = 1000.0;

/// Where `needle` first lies in `stream` as one contiguous run; -1 when it does not.
int64_t findRun(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& needle)
{
    if (needle.empty() || stream.size() < needle.size())
        return -1;
    auto at = std::search(stream.begin(), stream.end(), needle.begin(), needle.end());
    return at == stream.end() ? -1 : static_cast<int64_t>(at - stream.begin());
}

/// True when every byte is an idle pattern: as many ones as zeros (the silence pattern 0x69 and the patterns the
/// modulator idles with while the mute ramp leads in).
bool isIdle(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        if (__builtin_popcount(bytes[i]) != 4)
            return false;
    }
    return true;
}

struct DsdCase {
    const char* name;
    bool dsdiff;
    uint32_t rate;
};

class E2eDsdCrosscheck : public ::testing::TestWithParam<DsdCase>
{
};

TEST_P(E2eDsdCrosscheck, DopWordsCarryExactlyTheFilesDsdBytes)
{
    CliWorld world;
    const DsdCase& c = GetParam();
    const uint64_t bits = c.rate / 2; // half a second
    const std::vector<uint8_t> left = testsupport::TestDeltaSigma::sine(kTone, 0.4, c.rate, bits);
    const std::vector<uint8_t> right = testsupport::TestDeltaSigma::sine(kTone * 1.5, 0.3, c.rate, bits, 1.0);
    const auto path = world.documents() / "Dsd" / (c.dsdiff ? "song.dff" : "song.dsf");
    std::filesystem::create_directories(path.parent_path());
    if (c.dsdiff) {
        testsupport::DsdiffSpec spec;
        spec.sampleRate = c.rate;
        spec.dsd = {left, right};
        ASSERT_TRUE(testsupport::writeDsdiff(path, spec));
    } else {
        testsupport::DsfSpec spec;
        spec.sampleRate = c.rate;
        spec.sampleCount = bits;
        spec.dsd = {left, right};
        ASSERT_TRUE(testsupport::writeDsf(path, spec));
    }

    const CliResult result = world.play({"--dsd"});
    ASSERT_EQ(result.status, 0) << result.err;
    const DopStream out = unpackDop(testsupport::readBytes(world.captureFile()));
    EXPECT_TRUE(out.markersAlternate);
    ASSERT_GT(out.ch[0].size(), left.size()) << "the song went out at its own DSD rate";
    // The song starts under the 50 ms mute ramp and ends with the 50 ms fade-out that DSD songs get, both
    // modulated; between them the DoP words carry the file's bytes unchanged.
    const size_t rampBytes = static_cast<size_t>(c.rate / 8 * 0.06); // 60 ms
    const std::vector<uint8_t> middle(left.begin() + static_cast<long>(left.size() / 2),
                                      left.begin() + static_cast<long>(left.size() / 2 + 512));
    const int64_t found = findRun(out.ch[0], middle);
    ASSERT_GE(found, 0) << "the left channel's DSD bytes are not carried unchanged";
    const int64_t songStart = found - static_cast<int64_t>(left.size() / 2);
    ASSERT_GE(songStart, 0);
    const size_t at = static_cast<size_t>(songStart);
    ASSERT_LE(at + left.size(), out.ch[0].size());
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<uint8_t>& expected = ch == 0 ? left : right;
        const auto [from, to] = testsupport::exactStretch(out.ch[ch], at, expected);
        EXPECT_LE(from, rampBytes) << "channel " << ch << " exact from byte " << from;
        EXPECT_GE(to, expected.size() - rampBytes) << "channel " << ch << " exact up to byte " << to;
        EXPECT_TRUE(isIdle(out.ch[ch], 0, at)) << "channel " << ch << ": only idle patterns lead in";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, E2eDsdCrosscheck,
                         ::testing::Values(DsdCase{"Dsf64", false, 2822400}, DsdCase{"Dsf128", false, 5644800},
                                           DsdCase{"Dsdiff64", true, 2822400}, DsdCase{"Dsdiff128", true, 5644800}),
                         testsupport::byName);

// Two DSD64 songs one after the other (a DSF, then a DSDIFF): both are carried, in order, and the markers keep
// alternating across the change of song.
TEST(E2eDsdListCrosscheck, MarkersAlternateAcrossTheChangeOfSong)
{
    CliWorld world;
    constexpr uint32_t kRate = 2822400;
    const auto first = testsupport::TestDeltaSigma::sine(kTone, 0.4, kRate, kRate / 2);
    const auto second = testsupport::TestDeltaSigma::sine(kTone * 2.0, 0.3, kRate, kRate / 2, 0.5);
    std::filesystem::create_directories(world.documents() / "A");
    std::filesystem::create_directories(world.documents() / "B");
    testsupport::DsfSpec dsf;
    dsf.sampleCount = kRate / 2;
    dsf.dsd = {first, first};
    ASSERT_TRUE(testsupport::writeDsf(world.documents() / "A" / "first.dsf", dsf));
    testsupport::DsdiffSpec dff;
    dff.dsd = {second, second};
    ASSERT_TRUE(testsupport::writeDsdiff(world.documents() / "B" / "second.dff", dff));

    const CliResult result = world.play({"--dsd", "A/first.dsf", "B/second.dff"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lines(result.out).size(), 2u) << result.out;
    const DopStream out = unpackDop(testsupport::readBytes(world.captureFile()));
    EXPECT_TRUE(out.markersAlternate);
    auto middleOf = [](const std::vector<uint8_t>& bytes) {
        return std::vector<uint8_t>(bytes.begin() + static_cast<long>(bytes.size() / 2),
                                    bytes.begin() + static_cast<long>(bytes.size() / 2 + 512));
    };
    const int64_t firstAt = findRun(out.ch[0], middleOf(first));
    const int64_t secondAt = findRun(out.ch[0], middleOf(second));
    ASSERT_GE(firstAt, 0);
    ASSERT_GE(secondAt, 0);
    EXPECT_LT(firstAt, secondAt);
}

// A DSD64 song, then a DSD128 song, with --dsd: the device goes from one DoP rate straight to the other, with DSD
// silence under the DoP markers between, whether the first song plays to its end or the watch remote skips it.
// The capture PCM records every configuration the player gives it (and keeps what each one played): the first
// is the first song's DoP rate (no PCM rate before the first DoP stream), the second the next song's (no PCM
// rate between), and nothing follows (no configuration at the exit, where nothing plays).
struct RateChangeCase {
    const char* name;
    bool skipFromWatch;
};

class E2eDsdRateChangeCrosscheck : public ::testing::TestWithParam<RateChangeCase>
{
};

TEST_P(E2eDsdRateChangeCrosscheck, DopGoesStraightFromOneRateToTheOtherWithDsdSilenceBetween)
{
    CliWorld world;
    const bool skip = GetParam().skipFromWatch;
    constexpr uint32_t k64 = 2822400;
    constexpr uint32_t k128 = 5644800;
    // Skipped, the first song is long enough (8 s, played at twice real time) to be still playing when the skip
    // arrives; played through, both songs last half a second, played at 20 times real time.
    const uint64_t firstBits = skip ? uint64_t{k64} * 8 : k64 / 2;
    const std::vector<uint8_t> first = testsupport::TestDeltaSigma::sine(kTone, 0.4, k64, firstBits);
    const std::vector<uint8_t> second = testsupport::TestDeltaSigma::sine(kTone * 2.0, 0.3, k128, k128 / 2, 0.5);
    std::filesystem::create_directories(world.documents() / "A");
    std::filesystem::create_directories(world.documents() / "B");
    testsupport::DsfSpec dsf64;
    dsf64.sampleCount = firstBits;
    dsf64.dsd = {first, first};
    ASSERT_TRUE(testsupport::writeDsf(world.documents() / "A" / "first.dsf", dsf64));
    testsupport::DsfSpec dsf128;
    dsf128.sampleRate = k128;
    dsf128.sampleCount = k128 / 2;
    dsf128.dsd = {second, second};
    ASSERT_TRUE(testsupport::writeDsf(world.documents() / "B" / "second.dsf", dsf128));
    const std::filesystem::path record = world.file("configurations.txt");
    const std::string config = testsupport::recordingConfiguration(world.captureFile(), record);
    ASSERT_TRUE(testsupport::writeFile(world.file("asound.conf"), config.data(), config.size()));

    // The first song is found in the capture by a stretch that has surely gone out: a quarter of a second in, for
    // a skipped song; its middle otherwise.
    const size_t firstProbe = skip ? k64 / 8 / 4 : first.size() / 2;
    const pid_t pid = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", skip ? "2" : "20", "--dsd",
                                   "A/first.dsf", "B/second.dsf"});
    if (skip) {
        // The first song has played past that stretch (read back from the capture), then the remote skips it. The
        // capture's size tells nothing of the song: the device plays DSD silence while it settles at the song's
        // rate, for as long as the host's ticks take, a second of output or more.
        bool playing = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!playing && std::chrono::steady_clock::now() < deadline) {
            const DopStream sofar = unpackDop(testsupport::readBytes(world.captureFile()));
            playing = testsupport::songStart(sofar.ch[0], first, firstProbe, 0) >= 0;
            if (!playing)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(playing) << "the first song's bytes are not carried unchanged " << readText(world.file("err.txt"));
        const CliResult forward = watch(world, R"({"command":"forward"})");
        EXPECT_EQ(forward.status, 0) << forward.err;
    }
    const CliResult result = world.wait(pid);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lines(result.out).size(), 2u) << result.out;

    const std::vector<testsupport::PcmConfiguration> configurations = testsupport::readConfigurations(record);
    ASSERT_EQ(configurations.size(), 2u) << readText(record);
    EXPECT_EQ(configurations[0].rate, k64 / 16);
    EXPECT_EQ(configurations[0].offset, 0u);
    EXPECT_EQ(configurations[1].rate, k128 / 16);
    for (const testsupport::PcmConfiguration& c : configurations) {
        EXPECT_EQ(c.bits, 32u);
        EXPECT_EQ(c.channels, 2u);
    }
    const DopStream out = unpackDop(testsupport::readBytes(world.captureFile()));
    EXPECT_TRUE(out.markersAlternate) << "DoP words throughout, never a PCM word";
    const size_t change = static_cast<size_t>(configurations[1].offset / 8 * 2); // DSD bytes before the change

    // The first song, carried unchanged.
    const int64_t firstAt = testsupport::songStart(out.ch[0], first, firstProbe, 0);
    ASSERT_GE(firstAt, 0) << "the first song's bytes are carried unchanged";
    ASSERT_LT(static_cast<size_t>(firstAt) + firstProbe, change) << "the first song went out at its own rate";
    const int64_t secondAt = testsupport::songStart(out.ch[0], second, second.size() / 2, change);
    ASSERT_GE(secondAt, static_cast<int64_t>(change)) << "the second song went out at its own rate";
    // On both sides of the change (10 ms at each rate) the DoP words carry the DSD silence pattern; only idle
    // patterns lead into either song.
    const size_t before = k64 / 8 / 100;
    const size_t after = k128 / 8 / 100;
    const size_t rampBytes = static_cast<size_t>(k128 / 8 * 0.06); // 60 ms
    ASSERT_GE(change, before);
    ASSERT_GE(static_cast<size_t>(secondAt) - change, after);
    auto isSilence = [](const std::vector<uint8_t>& bytes, size_t from, size_t to) {
        return to <= bytes.size() &&
               std::all_of(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to),
                           [](uint8_t b) { return b == 0x96; });
    };
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_TRUE(isIdle(out.ch[ch], 0, static_cast<size_t>(firstAt))) << "channel " << ch;
        // A stretch 100 ms before the first song's end, clear of the fade-out that DSD songs end with.
        const auto tailEnd = first.end() - static_cast<long>(k64 / 8 / 10);
        const std::vector<uint8_t> tail(tailEnd - 512, tailEnd);
        const bool firstPlayedOut =
            std::search(out.ch[ch].begin(), out.ch[ch].begin() + static_cast<long>(change), tail.begin(), tail.end()) !=
            out.ch[ch].begin() + static_cast<long>(change);
        EXPECT_EQ(firstPlayedOut, !skip) << "channel " << ch << ": the skip cuts the first song short";
        EXPECT_TRUE(isSilence(out.ch[ch], change - before, change)) << "channel " << ch << ": before the change";
        EXPECT_TRUE(isSilence(out.ch[ch], change, change + after)) << "channel " << ch << ": after the change";
        EXPECT_TRUE(isIdle(out.ch[ch], change, static_cast<size_t>(secondAt))) << "channel " << ch;
        const auto [from, to] = testsupport::exactStretch(out.ch[ch], static_cast<size_t>(secondAt), second);
        EXPECT_LE(from, rampBytes) << "channel " << ch << " exact from byte " << from;
        EXPECT_GE(to, second.size() - rampBytes) << "channel " << ch << " exact up to byte " << to;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, E2eDsdRateChangeCrosscheck,
                         ::testing::Values(RateChangeCase{"AtTheFirstSongsEnd", false},
                                           RateChangeCase{"OnAWatchSkip", true}),
                         testsupport::indexedByName);

/// Decodes a DSF file with FFmpeg to 44.1 kHz float samples of the left channel.
std::vector<double> decodeDsfWithFfmpeg(const std::filesystem::path& dsf, const std::filesystem::path& raw)
{
    if (testsupport::runCommand("ffmpeg -v error -y -i " + quoted(dsf) + " -ar 44100 -ac 2 -f f32le " + quoted(raw)) !=
        0)
        return {};
    const std::vector<uint8_t> bytes = testsupport::readBytes(raw);
    std::vector<double> leftSamples(bytes.size() / 8);
    for (size_t i = 0; i < leftSamples.size(); ++i) {
        float v = 0.0f;
        std::memcpy(&v, bytes.data() + 8 * i, 4);
        leftSamples[i] = v;
    }
    return leftSamples;
}

/// Amplitude of the best-fitting sine of a frequency over samples [first, last).
double sineAmplitude(const std::vector<double>& x, size_t first, size_t last, double frequency, double rate)
{
    double s = 0.0, c = 0.0;
    for (size_t i = first; i < last; ++i) {
        const double w = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    return 2.0 * std::hypot(s, c) / static_cast<double>(last - first);
}

/// The frequency of the strongest tone near `guess`, from the phase turn between two halves.
double measuredFrequency(const std::vector<double>& x, size_t first, size_t last, double guess, double rate)
{
    auto phase = [&](size_t a, size_t b) {
        double s = 0.0, c = 0.0;
        for (size_t i = a; i < b; ++i) {
            const double w = 2.0 * M_PI * guess * static_cast<double>(i) / rate;
            s += x[i] * std::sin(w);
            c += x[i] * std::cos(w);
        }
        return std::atan2(c, s);
    };
    const size_t middle = (first + last) / 2;
    const double turn = std::remainder(phase(middle, last) - phase(first, middle), 2.0 * M_PI);
    return guess + turn * rate / (2.0 * M_PI * static_cast<double>(middle - first));
}

TEST(E2eDsdModulatorCrosscheck, PcmSongWithDsdComesOutAsDopOfItsTone)
{
    CliWorld world;
    const auto path = world.documents() / "Pcm" / "tone.flac";
    std::filesystem::create_directories(path.parent_path());
    tool("sox -n -r 44100 -b 24 -c 2 " + quoted(path) + " synth 1 sine 1000 vol 0.5");
    const CliResult result = world.play({"--dsd"});
    ASSERT_EQ(result.status, 0) << result.err;
    const DopStream out = unpackDop(testsupport::readBytes(world.captureFile()));
    EXPECT_TRUE(out.markersAlternate);
    ASSERT_GT(out.ch[0].size(), 352800u) << "a second at DSD64";

    testsupport::DsfSpec played;
    played.sampleCount = out.ch[0].size() * 8;
    played.dsd = {out.ch[0], out.ch[1]};
    ASSERT_TRUE(testsupport::writeDsf(world.file("played.dsf"), played));
    testsupport::DsfSpec reference; // the tone modulated at half its PCM level (PCM full scale is half modulation)
    reference.sampleCount = 2822400;
    const auto half = testsupport::TestDeltaSigma::sine(kTone, 0.25, 2822400.0, reference.sampleCount);
    reference.dsd = {half, half};
    ASSERT_TRUE(testsupport::writeDsf(world.file("reference.dsf"), reference));

    const std::vector<double> decoded = decodeDsfWithFfmpeg(world.file("played.dsf"), world.file("played.raw"));
    const std::vector<double> expected = decodeDsfWithFfmpeg(world.file("reference.dsf"), world.file("ref.raw"));
    size_t start = 0;
    while (start < decoded.size() && std::abs(decoded[start]) < 0.01)
        ++start;
    ASSERT_GT(decoded.size(), start + 30000);
    const double frequency = measuredFrequency(decoded, start + 4410, start + 30000, kTone, 44100.0);
    EXPECT_NEAR(frequency, kTone, 0.5);
    const double level = sineAmplitude(decoded, start + 4410, start + 30000, kTone, 44100.0);
    const double referenceLevel = sineAmplitude(expected, 4410, 30000, kTone, 44100.0);
    EXPECT_NEAR(20.0 * std::log10(level / referenceLevel), 0.0, 0.3);
}

TEST(E2eDsdAsPcmCrosscheck, DsdSongWithoutDsdComesOutAsPcmAtTheConvertersLevel)
{
    CliWorld world;
    constexpr uint32_t kRate = 2822400;
    const std::vector<uint8_t> tone = testsupport::TestDeltaSigma::sine(kTone, 0.4, kRate, kRate);
    testsupport::DsfSpec spec;
    spec.sampleCount = kRate;
    spec.dsd = {tone, tone};
    const auto path = world.documents() / "Dsd" / "tone.dsf";
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(testsupport::writeDsf(path, spec));

    const CliResult result = world.play({});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<int32_t> captured = world.captured();
    std::vector<double> left;
    for (size_t i = 0; i + 1 < captured.size(); i += 2)
        left.push_back(captured[i] / 2147483648.0);
    size_t start = 0;
    while (start < left.size() && std::abs(left[start]) < 0.01)
        ++start;
    // Without DSD output the device runs at a PCM rate: 192 kHz, the rate a DSD rate falls back to.
    constexpr double kPcmRate = 192000.0;
    ASSERT_GT(left.size(), start + 150000) << "about a second at 192 kHz";
    const double played = sineAmplitude(left, start + 20000, start + 150000, kTone, kPcmRate);
    EXPECT_NEAR(measuredFrequency(left, start + 20000, start + 150000, kTone, kPcmRate), kTone, 0.5);

    // The same file through the converter offline.
    const auto offline = world.file("offline.wav");
    tool(std::string(VIRELO_DSPTOOL_PATH) + " hq --rate 192000 " + quoted(path) + " " + quoted(offline));
    const std::vector<int32_t> reference = decodeWithSox(offline, world.file(""));
    std::vector<double> referenceLeft;
    for (size_t i = 0; i + 1 < reference.size(); i += 2)
        referenceLeft.push_back(reference[i] / 2147483648.0);
    const double expected = sineAmplitude(referenceLeft, 40000, 170000, kTone, kPcmRate);
    EXPECT_GT(expected, 0.1);
    EXPECT_NEAR(20.0 * std::log10(played / expected), 0.0, 0.2);
}

} // namespace
