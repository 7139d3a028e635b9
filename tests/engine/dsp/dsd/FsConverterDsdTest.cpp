// DSD-to-float converters: exact expansion, the gain-driven filter switch of the direct converter, chunking,
// whole-byte handling, and modulated tones coming out at the level and delay the designs give.
#include "engine/dsp/dsd/CFsConverterDsdDecimation.h"
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"
#include "engine/dsp/dsd/CFsConverterDsdInterpolation.h"
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/CDsdFilter.h"
#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/stages/COversamplingFilter.h"
#include "tests/engine/dsp/realtime/SignalFit.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace signalfit;

namespace
{

// One-bit sample rates in hertz: 64 x 44100 = 2822400 and 128 x 44100 = 5644800. The tone test
// takes its input and output rates from these two, so their ratio of 2 also sizes its output.
constexpr double kDsd64 = 2822400.0;
constexpr double kDsd128 = 5644800.0;

// Planes of DSD bytes and of floats for up to 8 channels.
struct ToneDsdPlanes {
    // The channel count must not exceed 8, the size of ptrs. Entries past the count stay null. The
    // pointers refer to this object's own vectors, so a copied object would still point at the
    // planes of the one it was copied from.
    ToneDsdPlanes(size_t channels, size_t bytes, uint8_t fill = 0x96)
        : data(channels, std::vector<uint8_t>(bytes, fill))
    {
        for (size_t ch = 0; ch < channels; ++ch)
            ptrs[ch] = data[ch].data();
    }
    /// Replaces one plane's bytes, keeping the plane set pointing at them.
    void set(size_t ch, std::vector<uint8_t> bytes)
    {
        data[ch] = std::move(bytes);
        // The moved-in vector brings its own buffer, so the pointer taken earlier no longer
        // addresses this plane and has to be taken again.
        ptrs[ch] = data[ch].data();
    }
    std::vector<std::vector<uint8_t>> data;
    const uint8_t* ptrs[8] = {};
};

// Output counterpart of ToneDsdPlanes, with the same limit of 8 channels. A fill value that no
// conversion in the test yields, such as 7.0f, shows afterwards which samples a call left
// untouched.
struct FloatPlanes {
    FloatPlanes(size_t channels, size_t length, float fill = 0.0f) : data(channels, std::vector<float>(length, fill))
    {
        for (size_t ch = 0; ch < channels; ++ch)
            ptrs[ch] = data[ch].data();
    }
    std::vector<std::vector<float>> data;
    float* ptrs[8] = {};
};

// Pseudo-random DSD bytes (a fixed generator).
std::vector<uint8_t> noiseBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        // Linear congruential step; the unsigned product wraps modulo 2^32, so a seed gives the
        // same bytes on every run. The low bits of such a generator repeat quickly, which is why
        // the next line takes the top byte.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return v;
}

// DC gain of the designs as stored: the sum of the taps.
double dsdFilterDcGain(const CDsdFilter& f)
{
    // The table holds one half of a symmetric odd-length filter with the centre tap last. For 33
    // taps h is 16: entries 0 to 15 count twice and entry 16 once, which makes 33.
    const int64_t h = f.getTaps() / 2;
    double sum = f.getTable()[h];
    for (int64_t k = 0; k < h; ++k)
        sum += 2.0 * f.getTable()[k];
    return sum;
}

double decimatorDcGain(const CDecimationFilter& f)
{
    // Unlike the DSD filter's table, this one holds all the taps, so each is added once with no
    // doubling.
    double sum = 0.0;
    for (int64_t k = 0; k < f.getTaps(); ++k)
        sum += f.getTable()[k];
    return sum;
}

// Per output sample of an L-fold upsampler, each phase sums to the DC gain; take their mean.
double oversamplerDcGain(const COversamplingFilter& f)
{
    const int64_t phases = f.getUpFactor();
    double total = 0.0;
    for (int64_t p = 0; p < phases; ++p)
        for (int64_t k = 0; k < f.getPhaseLength(); ++k)
            total += f.getPhaseTable(p)[k];
    // An output sample uses the taps of one phase only, so the sum over the whole table is the
    // gain times the number of phases and has to be divided by it.
    return total / static_cast<double>(phases);
}

} // namespace

TEST(FsConverterDsd, DirectExpandsBitsWhileGainIsAtMostZero)
{
    CFsConverterDsdDirect conv(2, false);
    ToneDsdPlanes in(2, 2);
    in.set(0, {0x69, 0x01});
    in.set(1, {0xff, 0x00});
    FloatPlanes out(2, 16);
    EXPECT_EQ(conv.process(in.ptrs, out.ptrs, 16), 16u);
    // Bits expand from the most significant down, 1 to +1 and 0 to -1. 0x69 is 01101001, giving
    // -1, 1, 1, -1, 1, -1, -1, 1; 0x01 gives seven times -1 and then 1.
    const float expected0[16] = {-1, 1, 1, -1, 1, -1, -1, 1, -1, -1, -1, -1, -1, -1, -1, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out.data[0][i], expected0[i]) << i;
        EXPECT_EQ(out.data[1][i], i < 8 ? 1.0f : -1.0f) << i;
    }
    EXPECT_FALSE(conv.isFiltering());
    EXPECT_EQ(conv.getDelay(), 0);
    // Zero is the boundary and still belongs to plain expansion, so no delay may appear here.
    conv.onGainChanged(0.0f);
    EXPECT_EQ(conv.getDelay(), 0);
    conv.onGainChanged(-6.0f);
    conv.process(in.ptrs, out.ptrs, 16);
    EXPECT_FALSE(conv.isFiltering());
    // The first bit of 0x69 is 0, and it comes out as a full -1 even at a gain of -6: the gain
    // selects the path here and does not scale the samples.
    EXPECT_EQ(out.data[0][0], -1.0f);
}

TEST(FsConverterDsd, DirectFiltersWhileGainIsAboveZeroAndRestartsClean)
{
    for (bool hq : {false, true}) {
        SCOPED_TRACE(hq ? "high quality" : "light");
        const size_t bytes = 512;
        ToneDsdPlanes in(2, bytes);
        in.set(0, noiseBytes(bytes, 1));
        in.set(1, noiseBytes(bytes, 2));
        FloatPlanes out(2, bytes * 8);

        CFsConverterDsdDirect conv(2, hq);
        conv.onGainChanged(0.5f);
        // Half the filter length: (73 - 1) / 2 = 36 and (33 - 1) / 2 = 16. The delay follows the
        // gain at once, before any data has been processed.
        EXPECT_EQ(conv.getDelay(), hq ? 36 : 16);
        EXPECT_FALSE(conv.isFiltering()); // only a process call switches the path
        ASSERT_EQ(conv.process(in.ptrs, out.ptrs, bytes * 8), bytes * 8);
        EXPECT_TRUE(conv.isFiltering());
        // Filtered output is no longer +-1.
        size_t between = 0;
        for (float v : out.data[0])
            between += std::abs(v) < 0.999f;
        // Plain expansion would count 0 here. The block has 4096 samples, so more than 2048 of
        // them must lie clearly inside +-1.
        EXPECT_GT(between, bytes * 4);
        // Same result as the DSD filter run directly from a cleared history.
        CDsdFilter reference(2);
        // Taps, cutoff and attenuation are the figures that InputCountsAndDelays reads back from
        // the decimation converter's DSD filter; a change of design has to be made in both tests.
        reference.setAttenuation(hq ? 35.0 : 27.0);
        reference.setup(hq ? 73 : 33, 2822400, hq ? 68000 : 68900, 0.0);
        FloatPlanes expected(2, bytes * 8);
        reference.processDsd(in.ptrs, expected.ptrs, static_cast<int32_t>(bytes * 8));
        // The vectors compare exactly, with no tolerance, so the converter must add nothing to the
        // filter's output, not even the gain of 0.5 that switched it on.
        EXPECT_EQ(out.data[0], expected.data[0]);
        EXPECT_EQ(out.data[1], expected.data[1]);
        const std::vector<float> firstFiltered = out.data[0];

        // Back to 0 dB: the history is cleared, the next call expands plainly, and only then isFiltering drops.
        conv.onGainChanged(0.0f);
        // The reported delay drops with the gain change, while isFiltering keeps its old value
        // until the next process call.
        EXPECT_EQ(conv.getDelay(), 0);
        EXPECT_TRUE(conv.isFiltering());
        conv.process(in.ptrs, out.ptrs, bytes * 8);
        EXPECT_FALSE(conv.isFiltering());
        EXPECT_EQ(out.data[0][0], (in.data[0][0] & 0x80) ? 1.0f : -1.0f);

        // On again: starts from a cleared history, so the output repeats the first filtered block.
        conv.onGainChanged(1.0f);
        // The gain is now 1.0 instead of 0.5, yet the output must be identical. Samples left over
        // from the earlier filtered block would alter the start of this one.
        conv.process(in.ptrs, out.ptrs, bytes * 8);
        EXPECT_EQ(out.data[0], firstFiltered);
    }
}

TEST(FsConverterDsd, DirectConvertsWholeBytesOnly)
{
    CFsConverterDsdDirect conv(1, false);
    ToneDsdPlanes in(1, 3, 0xff);
    FloatPlanes out(1, 24, 7.0f);
    // Counts are in one-bit samples: 20 holds two whole bytes and 4 bits, so 16 are converted.
    // Below, 7 holds no whole byte and gives 0.
    EXPECT_EQ(conv.process(in.ptrs, out.ptrs, 20), 16u);
    EXPECT_EQ(out.data[0][15], 1.0f);
    EXPECT_EQ(out.data[0][16], 7.0f); // the 4-bit tail is not converted
    EXPECT_EQ(conv.process(in.ptrs, out.ptrs, 7), 0u);
    conv.onGainChanged(3.0f);
    // The filtered path rounds down in the same way: 23 samples are two whole bytes and 7 bits.
    EXPECT_EQ(conv.process(in.ptrs, out.ptrs, 23), 16u);
}

TEST(FsConverterDsd, InputCountsAndDelays)
{
    CFsConverterDsdDirect direct(2, true);
    CFsConverterDsdDecimation decimation(2, false);
    CFsConverterDsdInterpolation interpolation(2, false);
    EXPECT_EQ(direct.getInputCount(4096), 4096u);
    // getInputCount turns a wanted output count into the input it takes: twice as much when
    // decimating by 2, half when interpolating by 2. An odd count rounds down, so 4097 gives 2048.
    EXPECT_EQ(decimation.getInputCount(4096), 8192u);
    EXPECT_EQ(interpolation.getInputCount(4096), 2048u);
    EXPECT_EQ(interpolation.getInputCount(4097), 2048u);
    EXPECT_TRUE(decimation.isFiltering());
    EXPECT_TRUE(interpolation.isFiltering());

    // Delays count input samples. At the rates of the tone test, 40 samples at 5644800 Hz and 20
    // at 2822400 Hz are the same time, about 7.1 microseconds; the high-quality pair of 80 and 40
    // is twice that.
    EXPECT_EQ(decimation.getDelay(), 40);
    EXPECT_EQ(interpolation.getDelay(), 20);
    CFsConverterDsdDecimation decimationHq(2, true);
    CFsConverterDsdInterpolation interpolationHq(2, true);
    EXPECT_EQ(decimationHq.getDelay(), 80);
    EXPECT_EQ(interpolationHq.getDelay(), 40);

    // The designs as configured.
    EXPECT_EQ(decimationHq.getDsdFilter()->getTaps(), 73);
    EXPECT_EQ(decimationHq.getDsdFilter()->getCoeffs()->getCutoff(), 68000);
    EXPECT_EQ(decimationHq.getDsdFilter()->getCoeffs()->getAttenuation(), 35.0);
    EXPECT_EQ(decimation.getDsdFilter()->getTaps(), 33);
    EXPECT_EQ(decimation.getDsdFilter()->getCoeffs()->getCutoff(), 68900);
    EXPECT_EQ(decimation.getDsdFilter()->getCoeffs()->getAttenuation(), 27.0);
    // This is the rate the tone test uses for the converter's output, not the 5644800 Hz of its
    // input.
    EXPECT_EQ(decimation.getDsdFilter()->getCoeffs()->getSampleRate(), 2822400);
    EXPECT_EQ(decimation.getDecimator()->getTaps(), 17);
    EXPECT_EQ(decimation.getDecimator()->getDownFactor(), 2);
    EXPECT_EQ(decimation.getDecimator()->getCoeffs()->getAttenuation(), 132.0);
    EXPECT_EQ(interpolation.getOversampler()->getUpFactor(), 2);
    EXPECT_EQ(interpolation.getOversampler()->getCoeffs()->getAttenuation(), 60.0);
}

TEST(FsConverterDsd, DecimationChunksMatchSeparateCalls)
{
    const size_t bytes = 16384 / 8;
    ToneDsdPlanes in(2, bytes);
    in.set(0, noiseBytes(bytes, 5));
    in.set(1, noiseBytes(bytes, 6));
    FloatPlanes whole(2, 8192), parts(2, 8192);

    CFsConverterDsdDecimation one(2, true);
    EXPECT_EQ(one.process(in.ptrs, whole.ptrs, 16384), 8192u);

    CFsConverterDsdDecimation two(2, true);
    EXPECT_EQ(two.process(in.ptrs, parts.ptrs, 8192), 4096u);
    // The first call took 8192 samples, which is 1024 bytes of input, and wrote 4096 floats; the
    // two offsets are in these different units.
    const uint8_t* secondIn[2] = {in.ptrs[0] + 1024, in.ptrs[1] + 1024};
    float* secondOut[2] = {parts.ptrs[0] + 4096, parts.ptrs[1] + 4096};
    EXPECT_EQ(two.process(secondIn, secondOut, 8192), 4096u);
    // Equality from sample 4096 on needs the filter history to survive between calls; a converter
    // that started afresh on each call would differ there.
    EXPECT_EQ(whole.data[0], parts.data[0]);
    EXPECT_EQ(whole.data[1], parts.data[1]);

    // After a reset the converter starts over.
    one.reset();
    FloatPlanes again(2, 8192);
    one.process(in.ptrs, again.ptrs, 16384);
    EXPECT_EQ(again.data[0], whole.data[0]);
}

TEST(FsConverterDsd, InterpolationChunksAndCounts)
{
    const size_t bytes = 20000 / 8;
    ToneDsdPlanes in(2, bytes);
    in.set(0, noiseBytes(bytes, 7));
    in.set(1, noiseBytes(bytes, 8));
    FloatPlanes whole(2, 40000), parts(2, 40000);
    CFsConverterDsdInterpolation one(2, false);
    EXPECT_EQ(one.process(in.ptrs, whole.ptrs, 20000), 40000u);

    // The same through calls of 8192, 8192 and 3616 samples.
    CFsConverterDsdInterpolation two(2, false);
    size_t done = 0, produced = 0;
    // The sizes add up to 20000 and each is a whole number of bytes (3616 / 8 = 452), so no call
    // drops a tail and the streams stay aligned.
    for (size_t n : {8192u, 8192u, 3616u}) {
        const uint8_t* inP[2] = {in.ptrs[0] + done / 8, in.ptrs[1] + done / 8};
        float* outP[2] = {parts.ptrs[0] + produced, parts.ptrs[1] + produced};
        EXPECT_EQ(two.process(inP, outP, n), 2 * n);
        done += n;
        produced += 2 * n;
    }
    EXPECT_EQ(whole.data[0], parts.data[0]);
    EXPECT_EQ(whole.data[1], parts.data[1]);
}

// Counts that are not whole bytes used to make the chunk loops spin for ever on the tail; the tail is now dropped.
TEST(FsConverterDsd, CountsThatAreNotWholeBytesEnd)
{
    ToneDsdPlanes in(1, 2048);
    in.set(0, noiseBytes(2048, 9));
    FloatPlanes out(1, 32768, 5.0f);
    CFsConverterDsdDecimation decimation(1, false);
    EXPECT_EQ(decimation.process(in.ptrs, out.ptrs, 5), 0u);
    EXPECT_EQ(decimation.process(in.ptrs, out.ptrs, 8195), 4096u);
    // The 3 bits beyond 8192 must produce nothing, so the fill value survives just past the
    // output. This has to be checked before the next call, which writes 8188 samples over it.
    EXPECT_EQ(out.data[0][4096], 5.0f);
    // 16383 samples hold 2047 whole bytes, or 16376 samples, and half of that is 8188.
    EXPECT_EQ(decimation.process(in.ptrs, out.ptrs, 16383), 8188u);
    CFsConverterDsdInterpolation interpolation(1, false);
    EXPECT_EQ(interpolation.process(in.ptrs, out.ptrs, 3), 0u);
    EXPECT_EQ(interpolation.process(in.ptrs, out.ptrs, 8199), 16384u);
    EXPECT_EQ(interpolation.process(in.ptrs, out.ptrs, 0), 0u);
}

namespace
{

struct ToneCase {
    int kind; // 0 direct, 1 decimation, 2 interpolation
    bool highQuality;
    bool gainAboveZero; // direct only: filtering on
};

// GoogleTest needs a distinct name for each case. The direct converter is listed with and without
// filtering at each quality, so without the suffix two of its cases would share a name. The kind
// indexes the array and must stay within 0 to 2.
std::string toneCaseName(const testing::TestParamInfo<ToneCase>& info)
{
    static const char* kinds[] = {"Direct", "Decimation", "Interpolation"};
    std::string name = std::string(kinds[info.param.kind]) + (info.param.highQuality ? "_HQ" : "_Light");
    if (info.param.kind == 0)
        name += info.param.gainAboveZero ? "_Filtered" : "_Plain";
    return name;
}

class FsConverterDsdTone : public testing::TestWithParam<ToneCase>
{
};

} // namespace

// Six channels of modulated tones (each its own frequency) through the converter: every channel must carry its
// tone at the level of the designs (their DC gain) and with the delay that getDelay reports.
TEST_P(FsConverterDsdTone, SixChannelsOfModulatedTones)
{
    const ToneCase c = GetParam();
    constexpr int kChannels = 6;
    const double inRate = c.kind == 1 ? kDsd128 : kDsd64;
    const double outRate = c.kind == 1 ? kDsd64 : (c.kind == 2 ? kDsd128 : kDsd64);
    const double seconds = 0.03;
    // Rounded down to whole bytes, so that the converter drops no tail and the produced count can
    // match outCount exactly.
    const uint64_t bits = static_cast<uint64_t>(inRate * seconds) / 8 * 8;
    const double amplitude = 0.4;

    std::unique_ptr<CFsConverterDsdBase> conv;
    double expectedGain = 1.0;
    if (c.kind == 0) {
        // Built through the concrete type because the filter getters and onGainChanged are called
        // on it. The gain has to be read before the move, which leaves this pointer null.
        auto direct = std::make_unique<CFsConverterDsdDirect>(kChannels, c.highQuality);
        if (c.gainAboveZero) {
            direct->onGainChanged(2.0f);
            expectedGain = dsdFilterDcGain(*direct->getDsdFilter());
        }
        conv = std::move(direct);
    } else if (c.kind == 1) {
        auto decimation = std::make_unique<CFsConverterDsdDecimation>(kChannels, c.highQuality);
        expectedGain = dsdFilterDcGain(*decimation->getDsdFilter()) * decimatorDcGain(*decimation->getDecimator());
        conv = std::move(decimation);
    } else {
        auto interpolation = std::make_unique<CFsConverterDsdInterpolation>(kChannels, c.highQuality);
        // The stages run in series, so their gains multiply. The DC gain can stand for the level
        // at the test tones because these end at 8500 Hz, far below the DSD filter's cutoff near
        // 68 kHz.
        expectedGain =
            dsdFilterDcGain(*interpolation->getDsdFilter()) * oversamplerDcGain(*interpolation->getOversampler());
        conv = std::move(interpolation);
    }

    ToneDsdPlanes in(kChannels, bits / 8);
    double freqs[kChannels];
    for (int ch = 0; ch < kChannels; ++ch) {
        // 1000 to 8500 Hz in steps of 1500, each with its own start phase, so swapped or mixed
        // channels would fail the fit.
        freqs[ch] = 1000.0 + 1500.0 * ch;
        in.set(ch, testsupport::TestDeltaSigma::sine(freqs[ch], amplitude, inRate, bits, 0.3 * ch));
    }
    const size_t outCount = static_cast<size_t>(bits * outRate / inRate);
    FloatPlanes out(kChannels, outCount + 16);
    // Feed in blocks of 4096 bytes, as a player would.
    uint64_t done = 0, produced = 0;
    while (done < bits) {
        const uint64_t n = std::min<uint64_t>(4096 * 8, bits - done);
        // Entries 6 and 7 stay null, as the converter is made for six channels.
        const uint8_t* inP[8] = {};
        float* outP[8] = {};
        for (int ch = 0; ch < kChannels; ++ch) {
            // done counts bits and is divided by 8 for the byte offset; produced counts floats and
            // is used as it stands.
            inP[ch] = in.ptrs[ch] + done / 8;
            outP[ch] = out.ptrs[ch] + produced;
        }
        produced += conv->process(inP, outP, n);
        done += n;
    }
    ASSERT_EQ(produced, outCount);

    const double delaySeconds = static_cast<double>(conv->getDelay()) / inRate;
    // Leaves the first 2 ms out of the fit, 5644 samples at 2822400 Hz, so that the start-up of
    // modulator and filters does not disturb it.
    const size_t first = static_cast<size_t>(0.002 * outRate);
    for (int ch = 0; ch < kChannels; ++ch) {
        const SineFit fit = fitSine(out.data[ch], first, outCount, freqs[ch], outRate);
        const double levelDb = signalfit::toDb(fit.amplitude / (amplitude * expectedGain));
        // Delay against the analytic sine (the modulator's own phase offset 0.3 x ch included).
        const double measured = phaseToDelay(fit.phase - 0.3 * ch, freqs[ch]);
        // A phase fixes a delay only up to whole periods of the tone, so the two delays are
        // compared through the helper with the frequency given, not by plain subtraction.
        const double delayError = delayDifference(measured, delaySeconds, freqs[ch]);
        // Only the lowest and highest tones are printed; the checks below run for every channel.
        if (ch == 0 || ch == kChannels - 1)
            std::printf("[figures] %s ch%d %.0f Hz: level %+.4f dB vs design gain %.4f dB, delay %lld samples, "
                        "error %+.2f input samples\n",
                        toneCaseName(testing::TestParamInfo<ToneCase>(c, 0)).c_str(), ch, freqs[ch], levelDb,
                        signalfit::toDb(expectedGain), static_cast<long long>(conv->getDelay()), delayError * inRate);
        // The level is relative to amplitude times design gain, so 0 dB means an exact match; 0.1
        // dB allows about 1.2 percent either way.
        EXPECT_NEAR(levelDb, 0.0, 0.1) << "channel " << ch;
        EXPECT_LT(std::abs(delayError * inRate), 3.0) << "channel " << ch;
    }
}

// Plain direct cases expect gain 1 and delay 0. The last field is read only for kind 0, so the
// decimation and interpolation cases leave it false.
INSTANTIATE_TEST_SUITE_P(Paths, FsConverterDsdTone,
                         testing::Values(ToneCase{0, false, false}, ToneCase{0, true, false}, ToneCase{0, false, true},
                                         ToneCase{0, true, true}, ToneCase{1, false, false}, ToneCase{1, true, false},
                                         ToneCase{2, false, false}, ToneCase{2, true, false}),
                         toneCaseName);
