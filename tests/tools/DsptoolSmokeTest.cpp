// Smoke test of the dsptool measurement tool: small generated WAV and DSF files through each kind of path; the
// outputs are read back through the engine's readers and checked for rate, length and the level of the tone.
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDeltaSigma.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#ifndef VIRELO_DSPTOOL_PATH
#error "VIRELO_DSPTOOL_PATH must name the dsptool binary"
#endif

using namespace testsupport;

namespace
{

constexpr double kToneHz = 997.0;
constexpr double kPcmRate = 44100.0;
constexpr size_t kPcmFrames = 22050; // 0.5 s
constexpr double kLeftAmp = 0.5, kRightAmp = 0.25;
constexpr uint64_t kDsdRate = 2822400;
constexpr uint64_t kDsdBits = 705600; // 0.25 s
constexpr double kDsdAmp = 0.4;

std::string quoted(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

int runTool(const std::string& args)
{
    return runCommand(std::string("'") + VIRELO_DSPTOOL_PATH + "' " + args + " >/dev/null 2>&1");
}

// A 32-bit float stereo WAV: the tone at two levels.
void writeToneWav(const std::filesystem::path& path)
{
    const auto left = makeTones(kPcmFrames, kPcmRate, {{kToneHz, kLeftAmp}});
    const auto right = makeTones(kPcmFrames, kPcmRate, {{kToneHz, kRightAmp}});
    std::vector<float> interleaved;
    for (size_t i = 0; i < kPcmFrames; ++i) {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    WavFmt fmt;
    fmt.formatTag = 3;
    fmt.bitsPerSample = 32;
    ASSERT_TRUE(RiffWriter().chunk("fmt ", makeFmtChunkData(fmt)).chunk("data", packFloatLE(interleaved)).write(path));
}

// A stereo DSD64 file holding the tone on both channels.
void writeToneDsf(const std::filesystem::path& path)
{
    DsfSpec spec;
    spec.sampleCount = kDsdBits;
    const auto bytes = TestDeltaSigma::sine(kToneHz, kDsdAmp, static_cast<double>(kDsdRate), kDsdBits);
    spec.dsd = {bytes, bytes};
    ASSERT_TRUE(testsupport::writeDsf(path, spec));
}

struct Decoded {
    uint32_t rate = 0;
    uint32_t channels = 0;
    int64_t frames = 0;
    std::vector<std::vector<float>> planes;
};

// Reads the whole file through the engine's reader factory (DSD as +-1.0 floats).
Decoded readBack(const std::filesystem::path& path)
{
    Decoded d;
    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(path.wstring()));
    if (!reader)
        return d;
    d.rate = reader->getSampleRate();
    d.channels = reader->getChannelCount();
    d.frames = reader->getFrameCount();
    d.planes.assign(d.channels, std::vector<float>(static_cast<size_t>(d.frames)));
    std::vector<float*> ptrs;
    for (auto& p : d.planes)
        ptrs.push_back(p.data());
    const int64_t got = reader->readFloat(ptrs.data(), d.frames, 0);
    EXPECT_EQ(got, d.frames);
    return d;
}

// Tone level in the middle half of a plane (away from filter start-up).
double midToneAmplitude(const std::vector<float>& plane, double rate)
{
    const size_t quarter = plane.size() / 4;
    return toneAmplitude(plane.data() + quarter, plane.size() / 2, kToneHz, rate);
}

struct PathCase {
    const char* name;
    const char* args; // mode and options
    bool dsdInput;
    const char* outExt;
    uint32_t rate;     // expected output rate
    int64_t frames;    // expected output frames (samples for DSD)
    int64_t tolerance; // allowed difference in frames
    double gainDb;     // expected gain at the tone
    double gainTolDb;
};

class DsptoolPaths : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(DsptoolPaths, WritesTheConvertedFile)
{
    const PathCase& c = GetParam();
    TempDir dir;
    const auto in = dir.file(c.dsdInput ? "in.dsf" : "in.wav");
    if (c.dsdInput)
        writeToneDsf(in);
    else
        writeToneWav(in);
    const auto out = dir.file(std::string("out.") + c.outExt);

    ASSERT_EQ(runTool(std::string(c.args) + " " + quoted(in) + " " + quoted(out)), 0);
    ASSERT_TRUE(std::filesystem::exists(out));
    const Decoded d = readBack(out);
    EXPECT_EQ(d.rate, c.rate);
    ASSERT_EQ(d.channels, 2u);
    EXPECT_NEAR(static_cast<double>(d.frames), static_cast<double>(c.frames), static_cast<double>(c.tolerance));

    // The tone comes out at the path's gain on both channels.
    const double wantLeft = c.dsdInput ? kDsdAmp : kLeftAmp;
    const double wantRight = c.dsdInput ? kDsdAmp : kRightAmp;
    EXPECT_NEAR(toDb(midToneAmplitude(d.planes[0], d.rate) / wantLeft), c.gainDb, c.gainTolDb);
    EXPECT_NEAR(toDb(midToneAmplitude(d.planes[1], d.rate) / wantRight), c.gainDb, c.gainTolDb);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DsptoolPaths,
    // PCM paths have unity gain. DSD-to-PCM paths add 6.02 dB (DSD's 50 % modulation reads as full scale); the
    // light decimator's short windowed sinc is not normalised to unity at DC and gives about 0.7 dB less. DSD
    // outputs are read back as +-1.0 per bit and carry modulator noise, hence the wider tolerances.
    ::testing::Values(
        PathCase{"HqPcm44To96", "hq --rate 96000", false, "wav", 96000, 48000, 0, 0.0, 0.1},
        PathCase{"LightPcm44To48", "light --rate 48000", false, "wav", 48000, 24000, 2, 0.0, 0.1},
        PathCase{"FixedPcm44To88", "fixed --converter CConverter44_1kHz_To_88_2kHz", false, "wav", 88200, 44100, 0, 0.0,
                 0.1},
        PathCase{"HqDsd64To176", "hq --rate 176400", true, "wav", 176400, kDsdBits / 16, 0, 6.0206, 0.5},
        PathCase{"LightDsd64To88", "light --rate 88200", true, "wav", 88200, kDsdBits / 32, 2, 6.0206, 1.0},
        PathCase{"PcmToDsd64", "pcm2dsd", false, "dsf", 2822400, 1411200, 0, 0.0, 0.5},
        PathCase{"Dsd64ToDsd128", "dsdrate --rate 5644800", true, "dsf", 5644800, 2 * kDsdBits, 0, 0.0, 0.5}),
    testsupport::byName);

TEST(Dsptool, RefusesBadRequestsWithoutWriting)
{
    TempDir dir;
    const auto in = dir.file("in.wav");
    writeToneWav(in);
    const auto out = dir.file("out.wav");
    EXPECT_NE(runTool("bogus " + quoted(in) + " " + quoted(out)), 0);
    EXPECT_NE(runTool("hq " + quoted(in) + " " + quoted(out)), 0); // no --rate
    EXPECT_NE(runTool("hq --rate 96000 " + quoted(dir.file("missing.wav")) + " " + quoted(out)), 0);
    EXPECT_NE(runTool("fixed --converter NoSuchClass " + quoted(in) + " " + quoted(out)), 0);
    EXPECT_NE(runTool("dsdrate " + quoted(in) + " " + quoted(dir.file("out.dsf"))), 0); // PCM into a DSD mode
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.dsf")));
}

} // namespace
