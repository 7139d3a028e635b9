// DSD end to end through the real command-line player and ALSA's `file` plugin, paced 20x: with --dsd, DSF and
// DSDIFF songs go out as DSD over PCM carrying exactly the file's DSD bytes, with the markers alternating across
// every word; a PCM song goes out through the modulator as DoP whose tone FFmpeg decodes right; without --dsd a
// DSD song comes out as PCM at the level the converter gives offline.
#include "tests/tools/virelo-cli/CliRun.h"

#include "tests/support/DopStream.h"
#include "tests/support/DsdiffWriter.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/TestDeltaSigma.h"

#include <cstring>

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

/// The stretch [from, to) around the middle of `expected` that `stream` carries unchanged from `at` on.
std::pair<size_t, size_t> exactStretch(const std::vector<uint8_t>& stream, size_t at,
                                       const std::vector<uint8_t>& expected)
{
    size_t from = expected.size() / 2, to = expected.size() / 2;
    while (from > 0 && stream[at + from - 1] == expected[from - 1])
        --from;
    while (to < expected.size() && stream[at + to] == expected[to])
        ++to;
    return {from, to};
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
        const auto [from, to] = exactStretch(out.ch[ch], at, expected);
        EXPECT_LE(from, rampBytes) << "channel " << ch << " exact from byte " << from;
        EXPECT_GE(to, expected.size() - rampBytes) << "channel " << ch << " exact up to byte " << to;
        EXPECT_TRUE(isIdle(out.ch[ch], 0, at)) << "channel " << ch << ": only idle patterns lead in";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, E2eDsdCrosscheck,
                         ::testing::Values(DsdCase{"Dsf64", false, 2822400}, DsdCase{"Dsf128", false, 5644800},
                                           DsdCase{"Dsdiff64", true, 2822400}, DsdCase{"Dsdiff128", true, 5644800}),
                         [](const ::testing::TestParamInfo<DsdCase>& info) { return std::string(info.param.name); });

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
