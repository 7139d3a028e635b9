// A resume as the DSD-output player makes it, on a native DSD tone: silence, a 50 ms fade-in through re-modulation,
// then back to the file's own bits; after a pause (the song continues where it stopped) and after a seek (the stage
// reset, the song elsewhere). Decoded with a 20 kHz low-pass, the output must follow the native stream through the
// change to the direct bits, whatever the tone's phase there: no click where the re-modulated stream hands over.
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "engine/dsp/dsdout/CSwitchedDsdOutputMultiCh.h"
#include "tests/engine/dsp/dsdout/DsdOutTestUtil.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr double kDsd64 = 2822400.0;
constexpr int kResumeBlock = 4096;    // the player's work block
constexpr size_t kResumeDelay = 8208; // the stage's delay in bits
constexpr size_t kPlayBlocks = 6;     // played direct before a pause or seek
constexpr size_t kPausedBlocks = 4;   // muted between the fade-out and the fade-in
// The figure the switch is held to: the in-band error it adds to the re-modulated stream's own, in full scale. The
// smooth deposit that brings the difference's sum to a whole number may add up to 2.6e-4 spread over the window; the
// worst case of every rate, tone and phase tried reads 3.2e-4. A hard change where the two streams' running
// difference sits half a step from its mean shows as 0.013 and more at DSD64 (0.0065 at DSD128), a glide that takes
// each bit from one stream or the other up to 0.0064.
constexpr double kSwitchError = 4e-4;

enum class Resume { AfterPause, AfterSeek };
enum class Native { SecondOrder, FifthOrder };

struct ResumeCase {
    const char* name;
    int rateMultiple; // of DSD64
    double toneHz;
    double amplitude; // of full modulation
    Native native;
    Resume resume;
    std::vector<size_t> phases; // bits into the song at which the played part starts
    double overallBound;        // on the output's whole in-band error after the fade-in; 0 for none
};

/// The native file: a tone, from the tests' own second-order modulator or from a fifth-order one
/// as most DSD files are made with (the project's, fed the tone itself).
std::vector<uint8_t> nativeSong(const ResumeCase& c, double rate, size_t bits)
{
    if (c.native == Native::SecondOrder)
        return testsupport::TestDeltaSigma::sine(c.toneHz, c.amplitude, rate, bits);
    std::vector<float> x(bits);
    for (size_t i = 0; i < bits; ++i)
        x[i] = static_cast<float>(c.amplitude * std::sin(2.0 * M_PI * c.toneHz * static_cast<double>(i) / rate));
    std::vector<uint8_t> out(bits / 8);
    CDeltaSigmaModulatorMultiCh modulator(1);
    const float* in[1] = {x.data()};
    uint8_t* o[1] = {out.data()};
    modulator.process(in, o, static_cast<int>(bits));
    return out;
}

struct ResumeRun {
    std::vector<uint8_t> out;
    std::vector<size_t> songBit; // per output bit after the delay: the song's bit it plays, or SIZE_MAX in silence
    size_t resumedAt = 0;        // output bit where the fade-in's gain reaches unity
};

/// Plays the song from `phase`: direct, a 50 ms fade-out, muted, (for a seek: the stage reset and the song a second
/// on), a 50 ms fade-in, and unity gain until the end. The player's modes per block: direct at unity, re-modulated
/// while the gain moves, muted while silent; with `backToDirect` false the lane stays re-modulated after the fade-in
/// (the re-modulated stream's own error, for comparison).
ResumeRun playResume(const ResumeCase& c, const std::vector<uint8_t>& song, size_t phase, size_t totalBits,
                     bool backToDirect)
{
    const size_t ramp = static_cast<size_t>(kDsd64 * c.rateMultiple) / 20;
    const size_t seekJump = static_cast<size_t>(kDsd64 * c.rateMultiple) / 10;
    CSwitchedDsdOutputMultiCh stage(1);
    ResumeRun r;
    r.out.assign(totalBits / 8, 0);
    std::vector<size_t> inputBit(totalBits, SIZE_MAX);
    std::vector<float> work(kResumeBlock);
    const size_t fadeOutFrom = kPlayBlocks * kResumeBlock;
    const size_t fadeInFrom =
        (fadeOutFrom + ramp + kResumeBlock - 1) / kResumeBlock * kResumeBlock + kPausedBlocks * kResumeBlock;
    size_t position = phase; // the song's next bit
    for (size_t done = 0; done + kResumeBlock <= totalBits; done += kResumeBlock) {
        if (done == fadeInFrom && c.resume == Resume::AfterSeek) {
            stage.resetAll();
            position += seekJump;
        }
        bool moving = false, silent = true;
        for (int i = 0; i < kResumeBlock; ++i) {
            const size_t n = done + static_cast<size_t>(i);
            double gain = 1.0;
            if (n >= fadeInFrom)
                gain = std::min(1.0, static_cast<double>(n - fadeInFrom) / static_cast<double>(ramp));
            else if (n >= fadeOutFrom)
                gain = std::max(0.0, 1.0 - static_cast<double>(n - fadeOutFrom) / static_cast<double>(ramp));
            moving = moving || (gain > 0.0 && gain < 1.0) || (n == fadeInFrom);
            silent = silent && gain == 0.0;
            const bool playing = gain > 0.0;
            const double bit = dsdtest::bitAt(song, position) ? 1.0 : -1.0;
            work[static_cast<size_t>(i)] = static_cast<float>(playing ? bit * gain : 0.0);
            if (playing) {
                inputBit[n] = position;
                ++position;
            }
            if (n == fadeInFrom + ramp)
                r.resumedAt = n + kResumeDelay;
        }
        int mode = silent ? 0 : moving ? 2 : 1;
        if (!backToDirect && done >= fadeInFrom && mode == 1)
            mode = 2;
        stage.setChannelMode(mode, 0);
        const float* in[1] = {work.data()};
        uint8_t* o[1] = {r.out.data() + done / 8};
        EXPECT_EQ(stage.process(in, o, kResumeBlock), kResumeBlock);
    }
    r.songBit.assign(totalBits, SIZE_MAX);
    for (size_t i = kResumeDelay; i < totalBits; ++i)
        r.songBit[i] = inputBit[i - kResumeDelay];
    return r;
}

struct SwitchFigures {
    size_t resumedAt = 0;      // output bit where the fade-in's gain reached unity
    long lastDifference = -1;  // the last output bit after the fade-in that is not the song's own
    double switchError = 0.0;  // largest in-band error beyond the re-modulated stream's own
    double overallError = 0.0; // largest |decoded output - decoded song| after the fade-in
};

/// The change back to the direct bits after the fade-in, decoded: the output's in-band error against the song,
/// less that of the stream it leaves (the re-modulated stream played on, in the same place). While the output glides
/// from one stream to the other its in-band content lies between theirs, so its error is no larger than the
/// re-modulated stream's own there; what it adds beyond that is the switch's.
SwitchFigures measureSwitch(const ResumeCase& c, size_t phase, const std::vector<double>& lowPass)
{
    const double rate = kDsd64 * c.rateMultiple;
    const size_t totalBits = static_cast<size_t>(rate * 0.16 / kResumeBlock + 40) * kResumeBlock;
    const std::vector<uint8_t> song = nativeSong(c, rate, totalBits + phase + static_cast<size_t>(rate / 10));
    const ResumeRun played = playResume(c, song, phase, totalBits, true);
    const ResumeRun remodulated = playResume(c, song, phase, totalBits, false);
    SwitchFigures f;
    f.resumedAt = played.resumedAt;
    size_t firstDifference = 0; // where the two runs part: the mode's change back to direct
    for (size_t i = played.resumedAt; i < totalBits; ++i) {
        if (firstDifference == 0 && dsdtest::bitAt(played.out, i) != dsdtest::bitAt(remodulated.out, i))
            firstDifference = i;
        if (dsdtest::bitAt(played.out, i) != dsdtest::bitAt(song, played.songBit[i]))
            f.lastDifference = static_cast<long>(i);
    }
    EXPECT_NE(firstDifference, 0u);
    if (firstDifference == 0 || f.lastDifference < 0)
        return f;
    const size_t half = lowPass.size() / 2;
    const size_t from = std::max(played.resumedAt, firstDifference) - half;
    const size_t to = std::min(static_cast<size_t>(f.lastDifference) + lowPass.size(), totalBits - half);
    // Each output less the song, as -2, 0 or 2, over the stretch the filter sees.
    std::vector<double> error(to + half - (from - half)), own(error.size());
    for (size_t j = 0; j < error.size(); ++j) {
        const size_t i = from - half + j;
        const int s = dsdtest::bitAt(song, played.songBit[i]);
        error[j] = 2.0 * (dsdtest::bitAt(played.out, i) - s);
        own[j] = 2.0 * (dsdtest::bitAt(remodulated.out, i) - s);
    }
    for (size_t centre = from; centre < to; centre += 4) {
        const size_t j0 = centre - from;
        double e = 0.0, o = 0.0;
        for (size_t k = 0; k < lowPass.size(); ++k) {
            e += lowPass[k] * error[j0 + k];
            o += lowPass[k] * own[j0 + k];
        }
        f.switchError = std::max(f.switchError, std::fabs(e) - std::fabs(o));
        if (centre >= played.resumedAt + half)
            f.overallError = std::max(f.overallError, std::fabs(e));
    }
    return f;
}

std::vector<size_t> phasesEvery(size_t count, size_t stride)
{
    std::vector<size_t> p;
    for (size_t k = 0; k < count; ++k)
        p.push_back(k * stride);
    return p;
}

class SwitchedDsdOutputResume : public ::testing::TestWithParam<ResumeCase>
{
};

} // namespace

TEST_P(SwitchedDsdOutputResume, TheChangeBackToTheNativeBitsLeavesNoClick)
{
    const ResumeCase& c = GetParam();
    const double rate = kDsd64 * c.rateMultiple;
    // The same band at every rate: a filter of the same length in time.
    const auto lowPass = dsdtest::designLowPass(1600 * c.rateMultiple + 1, 20000.0, rate, 10.0);
    double worstSwitch = 0.0, worstOverall = 0.0;
    for (size_t phase : c.phases) {
        const SwitchFigures f = measureSwitch(c, phase, lowPass);
        // Back on the native bits, bit for bit, within 100 ms of the fade-in's end.
        ASSERT_GT(f.lastDifference, 0) << "phase " << phase;
        ASSERT_LT(static_cast<double>(f.lastDifference - static_cast<long>(f.resumedAt)), 0.1 * rate)
            << "phase " << phase;
        EXPECT_LT(f.switchError, kSwitchError) << "phase " << phase;
        worstSwitch = std::max(worstSwitch, f.switchError);
        worstOverall = std::max(worstOverall, f.overallError);
    }
    if (c.overallBound > 0.0) {
        EXPECT_LT(worstOverall, c.overallBound);
    }
    std::printf("[ figures  ] %s: in-band error added by the switch %.6f, overall %.6f\n", c.name, worstSwitch,
                worstOverall);
}

// A 441 Hz tone at DSD64, whose re-modulated stream stays within 1e-4 of the song; and a 10 kHz tone at DSD128, where
// the re-modulated stream's own in-band error is some 0.0015 (its response lags the song's by a third of a bit) and
// where every path of the change's search can lose hold of its target: at phases 31060 after the pause and 53509
// after the seek, which a change made at once there left a step of 0.014 and 0.004.
INSTANTIATE_TEST_SUITE_P(Cases, SwitchedDsdOutputResume,
                         ::testing::Values(ResumeCase{"Dsd64Tone441AfterPause", 1, 441.0, 0.45, Native::SecondOrder,
                                                      Resume::AfterPause, phasesEvery(16, 977), 0.0008},
                                           ResumeCase{"Dsd128Tone10kAfterPause",
                                                      2,
                                                      10000.0,
                                                      0.5,
                                                      Native::FifthOrder,
                                                      Resume::AfterPause,
                                                      {0, 10871, 31060, 51249, 72991, 94733},
                                                      0.0},
                                           ResumeCase{"Dsd128Tone10kAfterSeek",
                                                      2,
                                                      10000.0,
                                                      0.5,
                                                      Native::FifthOrder,
                                                      Resume::AfterSeek,
                                                      {0, 13927, 30053, 42514, 53509, 63771},
                                                      0.0}),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });
