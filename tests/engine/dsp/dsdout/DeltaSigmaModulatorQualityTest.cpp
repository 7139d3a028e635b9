// Measured quality of the modulator: its DSD output decoded by an independent long low-pass (test-only
// windowed sinc in double), in-band SNR of a 1 kHz tone, stability range and overload recovery.
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "tests/engine/dsp/dsdout/DsdOutTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

constexpr size_t kFftSize = 65536;
constexpr double kDecimatedRate = 88200.0;
constexpr size_t kToneBin = 743; // 999.95 Hz, exactly on a bin of the decimated spectrum

double toneHz()
{
    return static_cast<double>(kToneBin) * kDecimatedRate / static_cast<double>(kFftSize);
}

/// Modulates one channel; amplitude(t) scales a 1 kHz sine. Reports whether overload was flagged at any
/// block boundary from sample `watchFrom` on.
std::vector<uint8_t> modulate(double rate, size_t samples, const std::function<double(double)>& amplitude,
                              size_t watchFrom = 0, bool* overloaded = nullptr)
{
    constexpr size_t kBlock = 16384;
    std::vector<uint8_t> bytes(samples / 8);
    std::vector<float> x(kBlock);
    CDeltaSigmaModulatorMultiCh mod(1);
    bool over = false;
    for (size_t done = 0; done + kBlock <= samples; done += kBlock) {
        for (size_t i = 0; i < kBlock; ++i) {
            const double t = static_cast<double>(done + i) / rate;
            x[i] = static_cast<float>(amplitude(t) * std::sin(2.0 * M_PI * toneHz() * t));
        }
        const float* in[1] = {x.data()};
        uint8_t* out[1] = {bytes.data() + done / 8};
        EXPECT_EQ(mod.process(in, out, static_cast<int>(kBlock)), static_cast<int>(kBlock));
        const bool blockOver = mod.isChannelOverloaded(0);
        if (done >= watchFrom)
            over = over || blockOver;
    }
    if (overloaded)
        *overloaded = over;
    return bytes;
}

struct Decoder {
    double rate;
    int factor;
    std::vector<double> h;
    explicit Decoder(double dsdRate)
        : rate(dsdRate), factor(static_cast<int>(dsdRate / kDecimatedRate)),
          // about 140 dB stop band from ~27 kHz; pass band flat to 20 kHz
          h(dsdtest::designLowPass(factor == 32 ? 4001 : 8001, 24000.0, dsdRate, 14.0))
    {
    }
    size_t bitsNeeded(size_t firstBit) const { return firstBit + kFftSize * factor + h.size(); }
    dsdtest::ToneMeasurement measure(const std::vector<uint8_t>& bytes, size_t firstBit) const
    {
        return dsdtest::measureTone(dsdtest::decode(bytes, h, firstBit, kFftSize, factor), kDecimatedRate, kToneBin);
    }
};

} // namespace

namespace
{

void checkSnrAtMinus6dB(double rate)
{
    const Decoder dec(rate);
    const size_t first = 65536; // let the loop settle
    const size_t samples = (dec.bitsNeeded(first) / 16384 + 1) * 16384;
    bool over = true;
    const auto bytes = modulate(
        rate, samples, [](double) { return 0.5; }, 0, &over);
    const auto m = dec.measure(bytes, first);
    std::printf("[ figures  ] DSD%d, 1 kHz at -6 dB re full modulation: tone %.4f, in-band SNR %.1f dB, "
                "noise+distortion %.1f dB re full modulation\n",
                static_cast<int>(rate / 44100.0), m.toneLevel, m.snrDb, m.noiseDbFs);
    EXPECT_GE(m.snrDb, 110.0);
    EXPECT_NEAR(m.toneLevel, 0.5, 0.005);
    EXPECT_FALSE(over) << "no clipping at half modulation";
}

} // namespace

TEST(DeltaSigmaModulatorQuality, SnrOf1kHzAtMinus6dBDsd64)
{
    checkSnrAtMinus6dB(2822400.0);
}

TEST(DeltaSigmaModulatorQuality, SnrOf1kHzAtMinus6dBDsd128)
{
    checkSnrAtMinus6dB(5644800.0);
}

TEST(DeltaSigmaModulatorQuality, StableUpToHalfModulationOverloadFlaggedAbove)
{
    // A quarter second per level; the first clipped level is reported.
    const double rate = 2822400.0;
    const size_t samples = 16384 * 44;
    double firstOverloaded = 0.0;
    for (double level : {0.05, 0.1, 0.2, 0.3, 0.4, 0.45, 0.48, 0.5, 0.52, 0.54, 0.56, 0.58, 0.6, 0.65, 0.7, 0.8, 1.0}) {
        bool over = false;
        modulate(
            rate, samples, [level](double) { return level; }, 0, &over);
        if (level <= 0.5 + 1e-9) {
            EXPECT_FALSE(over) << "clipping at amplitude " << level;
        }
        if (over && firstOverloaded == 0.0)
            firstOverloaded = level;
        if (level >= 0.7 - 1e-9) {
            EXPECT_TRUE(over) << "no overload flagged at amplitude " << level;
        }
    }
    std::printf("[ figures  ] 1 kHz sine: no integrator clips up to amplitude 0.50 (-6 dB); first overload at "
                "%.2f (%.1f dB re full modulation)\n",
                firstOverloaded, 20.0 * std::log10(firstOverloaded));
    EXPECT_GT(firstOverloaded, 0.5);
}

TEST(DeltaSigmaModulatorQuality, RecoversFromOverload)
{
    // 0.1 s far beyond the range (twice full scale), then back to -6 dB.
    const double rate = 2822400.0;
    const Decoder dec(rate);
    const size_t overEnd = 16384 * 18;
    const size_t first = overEnd + 16384 * 4; // 23 ms to settle
    const size_t samples = (dec.bitsNeeded(first) / 16384 + 1) * 16384;
    bool overAfter = true;
    const auto bytes = modulate(
        rate, samples, [&](double t) { return t * rate < static_cast<double>(overEnd) ? 2.0 : 0.5; }, overEnd + 16384,
        &overAfter);
    const auto m = dec.measure(bytes, first);
    std::printf("[ figures  ] after 0.1 s at twice full scale: in-band SNR %.1f dB at -6 dB\n", m.snrDb);
    EXPECT_FALSE(overAfter);
    EXPECT_GE(m.snrDb, 110.0);
    EXPECT_NEAR(m.toneLevel, 0.5, 0.005);
}
