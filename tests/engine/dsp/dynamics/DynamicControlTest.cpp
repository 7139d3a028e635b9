// Dynamic control chain: fades, gain, pan, DC cut, peaks, activity and the player's volume ramp.
#include "engine/dsp/dynamics/AudioPlayerVolume.h"
#include "engine/dsp/dynamics/CDcCutFilter.h"
#include "engine/dsp/dynamics/CDynamicControl.h"
#include "engine/dsp/dynamics/CFadeControl.h"
#include "engine/dsp/dynamics/CPanControl.h"
#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "engine/dsp/eq/CEqControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace
{
// Owns one buffer per channel plus the table of channel pointers that process() takes. The
// pointers refer to the heap storage inside data, so resizing a buffer, or copying the struct and
// dropping the original, would leave them dangling.
struct ControlPlanes {
    std::vector<std::vector<float>> data;
    std::vector<float*> ptrs;
    ControlPlanes(int channels, size_t n, float value) : data(channels, std::vector<float>(n, value))
    {
        // The loop must take a reference: a copy would hand out a pointer to storage that is freed
        // at the end of the iteration.
        for (auto& d : data)
            ptrs.push_back(d.data());
    }
    float* const* get() { return ptrs.data(); }
};

// Gains seen by a DC input of 1.0 through the chain, block by block.
std::vector<float> runDc(CDynamicControl& c, size_t total, uint32_t block, int channels = 2)
{
    // Only channel 0 is returned, while the chain keeps its state between calls, so two runDc
    // calls in a row on the same object behave like one continuous stream.
    std::vector<float> out;
    while (out.size() < total) {
        // The last block is cut to fit: 4410 samples in blocks of 1001 give four full blocks and
        // one of 406.
        const auto n = static_cast<uint32_t>(std::min<size_t>(block, total - out.size()));
        // The planes are refilled with 1.0 for every block because process() overwrites them in
        // place; the output therefore is the gain itself.
        ControlPlanes p(channels, n, 1.0f);
        c.process(p.get(), n);
        out.insert(out.end(), p.data[0].begin(), p.data[0].end());
    }
    return out;
}
} // namespace

TEST(DynamicFade, LongFadesShortenedToLeaveOneSecond)
{
    CDynamicControl c(2);
    c.setSampleRate(44100);
    // Fades of 2 s + 2 s do not fit into 3 s. The expected result is 1 s + 1 s, which leaves one
    // second at full level; at 44.1 kHz each fade is then 44100 samples.
    c.setFadeSongLength(3.0);
    c.setFade(1, 1, 2.0f, 2.0f);
    int inType, outType;
    float in, out;
    c.getFade(inType, in, outType, out);
    EXPECT_EQ(inType, 1);
    EXPECT_EQ(outType, 1);
    EXPECT_FLOAT_EQ(in, 1.0f);
    EXPECT_FLOAT_EQ(out, 1.0f);
    EXPECT_EQ(c.getFadeControl().getFadeInLength(), 44100);
    EXPECT_EQ(c.getFadeControl().getFadeOutLength(), 44100);
}

TEST(DynamicFade, ShortSongKeepsItsFadesAndNoTypeMeansNoFade)
{
    CDynamicControl c(2);
    c.setSampleRate(44100);
    // Here 0.3 s + 0.4 s is longer than the whole 0.5 s song, yet both fades are expected back as
    // requested, so the one-second rule must not be applied to a song this short.
    c.setFadeSongLength(0.5);
    c.setFade(2, 1, 0.3f, 0.4f);
    int inType, outType;
    float in, out;
    c.getFade(inType, in, outType, out);
    EXPECT_NEAR(in, 0.3f, 1e-4);
    EXPECT_NEAR(out, 0.4f, 1e-4);
    // Type 0 overrides the length passed with it: 0.3 s is requested, but both the seconds and the
    // sample count read back as 0.
    c.setFade(0, 1, 0.3f, 0.4f);
    c.getFade(inType, in, outType, out);
    EXPECT_EQ(in, 0.0f);
    EXPECT_EQ(c.getFadeControl().getFadeInLength(), 0);
}

TEST(DynamicFade, StatesAcrossTheSong)
{
    // At 1000 Hz one sample is 1 ms. With the 0.1 s offset the song covers 0.1 to 10.1 s, the
    // fade-in ends at 1.1 s and the fade-out starts at 9.1 s. The expected state is 0 outside the
    // song, 1 within a fade and 2 between the fades.
    CDynamicControl c(1);
    c.setSampleRate(1000);
    c.setFadeSongLength(10.0);
    c.setFade(1, 1, 1.0f, 1.0f);
    c.setFadeStartOffset(0.1);
    const struct {
        double position;
        int state;
    } cases[] = {{0.0, 0}, {0.099, 0}, {0.1, 1}, {1.05, 1},   {1.1, 2},  {5.0, 2}, {9.0, 2},
                 {9.1, 2}, {9.102, 1}, {9.5, 1}, {10.099, 1}, {10.1, 0}, {20.0, 0}};
    for (const auto& tc : cases) {
        c.setFadePosition(tc.position);
        EXPECT_EQ(c.getFadeControl().GetState(), tc.state) << tc.position;
    }
    // With everything else neutral, the activity follows the fade: 2 at full level, 0 where the
    // output is silent, 1 while a fade shapes the signal.
    c.setFadePosition(5.0);
    EXPECT_EQ(c.getActivity(), 2);
    c.setFadePosition(0.0);
    EXPECT_EQ(c.getActivity(), 0);
    c.setFadePosition(0.5);
    EXPECT_EQ(c.getActivity(), 1);
}

TEST(DynamicFade, CurvesAndPositions)
{
    for (int type : {1, 2}) {
        CDynamicControl c(2);
        c.setSampleRate(1000);
        c.setFadeSongLength(5.0);
        c.setFade(type, type, 1.0f, 1.0f);
        c.setFadeStartOffset(0.05);
        // In samples: silence up to 49, fade-in 50 to 1049, full level 1050 to 4049, fade-out 4050
        // to 5049, then silence. None of these borders is a multiple of 333, so every change of
        // state falls inside a block and must be handled there.
        const std::vector<float> g = runDc(c, 6000, 333);
        // 50 samples before the song starts: silence.
        for (int n = 0; n < 50; ++n)
            ASSERT_EQ(g[n], 0.0f);
        // Type 1 is linear and type 2 is its square: halfway, at k = 500, they give 0.5 and 0.25.
        for (int k = 0; k < 1000; ++k) {
            const double lin = k / 1000.0;
            ASSERT_NEAR(g[50 + k], type == 1 ? lin : lin * lin, 1e-5) << k;
        }
        for (int n = 1050; n < 4050; ++n)
            ASSERT_NEAR(g[n], 1.0f, 1e-5) << n;
        // The fade-out counts from k + 1, so its first sample is already below full level (0.999
        // for type 1) and its last, k = 999, is 0. The fade-in instead starts at 0.
        for (int k = 0; k < 1000; ++k) {
            const double lin = 1.0 - (k + 1) / 1000.0;
            ASSERT_NEAR(g[4050 + k], type == 1 ? lin : lin * lin, 1e-4) << k;
        }
        for (size_t n = 5050; n < g.size(); ++n)
            ASSERT_EQ(g[n], 0.0f);
        EXPECT_EQ(c.getActivity(), 0);
    }
}

TEST(DynamicFade, UnknownSongLengthPlaysWithoutFadeOut)
{
    CDynamicControl c(2);
    c.setSampleRate(44100);
    c.setFade(0, 1, 0.0f, 2.0f);
    // Without a length there is no point at which the fade-out could start, so the 2 s fade set
    // above must have no effect. The samples are compared for exact equality with 1.0.
    c.setFadeSongLength(0.0);
    const std::vector<float> g = runDc(c, 10000, 1024);
    for (float v : g)
        ASSERT_EQ(v, 1.0f);
    EXPECT_EQ(c.getFadeControl().GetState(), CFadeControl::Idle);
    EXPECT_EQ(c.getActivity(), 2);
    // A negative length is expected to behave like 0, even when it arrives in the middle of the
    // stream.
    c.setFadeSongLength(-1.0);
    EXPECT_EQ(runDc(c, 100, 100).back(), 1.0f);
}

TEST(DynamicFade, RateChangeKeepsThePositionInSeconds)
{
    // Positions and lengths are held in samples, so a new rate has to rescale them: 1.5 s is 66150
    // samples at 44.1 kHz and 132300 at 88.2 kHz. Left alone, 66150 would suddenly mean 0.75 s.
    CFadeControl f(2);
    f.setSampleRate(44100);
    f.setPosition(1.5);
    f.setStartOffset(0.25);
    f.setSongLength(100.0);
    f.setFadeOutType(1);
    f.setFadeOutSeconds(2.0);
    EXPECT_EQ(f.getPosition(), 66150);
    f.setSampleRate(88200);
    EXPECT_EQ(f.getPosition(), 132300);
    EXPECT_EQ(f.getStartOffset(), 22050u);
    EXPECT_EQ(f.getSongLengthSamples(), 8820000);
    EXPECT_EQ(f.getFadeOutLength(), 176400);
    EXPECT_DOUBLE_EQ(f.getFadeOutSeconds(), 2.0);
}

TEST(DynamicGain, GainScalesEverySample)
{
    CDynamicControl c(2);
    // No block has run yet, so the gain applies from the first sample without a glide: all 37
    // samples are expected at 10^(-6/20), about 0.501.
    EXPECT_EQ(c.setGainDb(-6.0f), -6.0f);
    EXPECT_EQ(c.getGainDb(), -6.0f);
    const std::vector<float> g = runDc(c, 37, 37);
    for (float v : g)
        EXPECT_NEAR(v, std::pow(10.0, -0.3), 1e-6);
    EXPECT_EQ(c.getActivity(), 1);
    c.setGainDb(0.0f);
    EXPECT_EQ(c.getActivity(), 2);
}

// Once the chain runs, gain and pan changes glide at the volume's rate (1.0 of linear gain per 50 ms); the
// activity stays "something to do" until a gain gliding back to 0 dB has arrived.
TEST(DynamicGain, GainAndPanChangesGlideOnceStreaming)
{
    CDynamicControl c(2);
    c.setSampleRate(44100);
    // The chain must have processed something first; a gain set before the first block would apply
    // at once and there would be no glide to measure.
    runDc(c, 1024, 512);
    c.setGainDb(-6.0f);
    // From 1.0 to 0.501 at 20 / 44100 (about 0.00045) per sample takes some 1100 samples, so 2048
    // include the arrival. Sample 600 is still on the way, at about 0.728.
    std::vector<float> g = runDc(c, 2048, 512);
    const double target = std::pow(10.0, -0.3);
    EXPECT_NEAR(g[0], 1.0, 1e-6);
    for (size_t n = 1; n < g.size(); ++n)
        ASSERT_LE(std::abs(g[n] - g[n - 1]), 20.0 / 44100 + 1e-6) << n;
    EXPECT_NEAR(g[600], 1.0 - 600 * 20.0 / 44100, 1e-4);
    EXPECT_NEAR(g.back(), target, 1e-6);
    c.setGainDb(0.0f);
    // 512 samples raise the gain by only about 0.23 of the missing 0.5, so the glide is unfinished
    // here; the 2048 samples after it complete it.
    runDc(c, 512, 512);
    EXPECT_EQ(c.getActivity(), 1) << "still gliding back";
    runDc(c, 2048, 512);
    EXPECT_EQ(c.getActivity(), 2);

    c.setPan(1.0f);
    ControlPlanes p(2, 4096, 1.0f);
    c.process(p.get(), 4096);
    EXPECT_NEAR(p.data[0][0], 1.0, 1e-6);
    EXPECT_NEAR(p.data[0][1000], 1.0 - 1000 * 20.0 / 44100, 1e-4);
    // The right channel is checked at sample 500 and not 1000 because it travels only from 1.0 to
    // 1.414 and arrives after about 913 samples. The left one needs 2205 samples to reach 0.
    EXPECT_NEAR(p.data[1][500], 1.0 + 500 * 20.0 / 44100, 1e-4);
    EXPECT_EQ(p.data[0][4095], 0.0f);
    EXPECT_NEAR(p.data[1][4095], std::sqrt(2.0), 1e-6);
}

TEST(DynamicPan, PanLaw)
{
    CPanControl p(2);
    EXPECT_TRUE(p.isBypassed());
    // The law is cos and sin of (pan + 1) x pi / 4, scaled by the square root of 2 so that the
    // centre gives 1.0 on both sides. For 0.5 the angle is 3 pi / 8: left 0.541, right 1.307.
    EXPECT_EQ(p.setPan(0.5f), 0.5f);
    EXPECT_NEAR(p.getGain(0), std::cos(3 * std::numbers::pi / 8) * std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(p.getGain(0), 0.5412, 1e-4);
    EXPECT_NEAR(p.getGain(1), 1.3066, 1e-4);
    // Values outside -1 to 1 are clamped, and the setter returns the value actually in use.
    EXPECT_EQ(p.setPan(-3.0f), -1.0f);
    EXPECT_EQ(p.getGain(0), 1.4142135f);
    EXPECT_EQ(p.getGain(1), 0.0f);
    EXPECT_EQ(p.setPan(1.0f), 1.0f);
    EXPECT_EQ(p.getGain(0), 0.0f);
    EXPECT_EQ(p.setPan(0.0f), 0.0f);
    EXPECT_TRUE(p.isBypassed());
    // A single channel has nothing to pan between, so the setter reports 0 and the stage stays
    // bypassed.
    CPanControl mono(1);
    EXPECT_EQ(mono.setPan(0.5f), 0.0f);
    EXPECT_TRUE(mono.isBypassed());

    CDynamicControl c(2);
    c.setPan(0.5f);
    ControlPlanes planes(2, 8, 0.5f);
    c.process(planes.get(), 8);
    EXPECT_NEAR(planes.data[0][7], 0.5 * 0.5412, 1e-4);
    EXPECT_NEAR(planes.data[1][7], 0.5 * 1.3066, 1e-4);
    EXPECT_EQ(c.getActivity(), 1);
}

TEST(DynamicDcCut, CoefficientByRateAndDcRemoved)
{
    CDcCutFilter f(2);
    EXPECT_EQ(f.getCoefficient(0), 1.0f);
    f.setEnabled(true);
    EXPECT_EQ(f.getCoefficient(0), 0.99987f);
    // 192000 Hz still belongs to the lower range; the other coefficient applies from just above
    // it.
    f.setSampleRate(192000);
    EXPECT_EQ(f.getCoefficient(3), 0.99987f);
    f.setSampleRate(192001);
    EXPECT_EQ(f.getCoefficient(1), 0.9999978f);
    f.setEnabled(false);
    EXPECT_EQ(f.getCoefficient(1), 1.0f);

    CDynamicControl c(2);
    c.setSampleRate(44100);
    std::vector<float> untouched = runDc(c, 64, 64);
    EXPECT_EQ(untouched.back(), 1.0f);
    c.setDcCutEnabled(true);
    EXPECT_TRUE(c.isDcCutEnabled());
    EXPECT_EQ(c.getActivity(), 1);
    // Step response of the first-order DC blocker: y[n] = R^n for a unit step.
    const std::vector<float> g = runDc(c, 200000, 4096);
    EXPECT_FLOAT_EQ(g[0], 1.0f);
    // With R = 0.99987 the step has decayed to about 0.878 after 1000 samples. After 200000
    // samples roughly e^-26 is left, far below the 1e-6 limit.
    EXPECT_NEAR(g[1000], std::pow(0.99987f, 1000), 1e-4);
    EXPECT_LT(std::abs(g.back()), 1e-6);
}

TEST(DynamicPeaks, HeldPeakInHalfDecibels)
{
    CDynamicControl c(2);
    ControlPlanes p(2, 512, 0.0f);
    for (size_t i = 0; i < 512; ++i) {
        p.data[0][i] = static_cast<float>(0.5 * std::sin(i * 0.1));
        p.data[1][i] = static_cast<float>(0.1 * std::sin(i * 0.1));
    }
    c.process(p.get(), 512);
    // Peaks are reported in steps of 0.5 dB: an amplitude of 0.5 is -6.02 dB and reads as -6.0.
    // Taking a peak also clears it, so the second read gives the floor of -200, as does a channel
    // that does not exist.
    EXPECT_FLOAT_EQ(c.takePeak(0), -6.0f);
    EXPECT_FLOAT_EQ(c.takePeak(1), -20.0f);
    EXPECT_EQ(c.takePeak(0), -200.0f);
    EXPECT_EQ(c.takePeak(5), -200.0f);
    ControlPlanes q(2, 16, 1.0f);
    c.process(q.get(), 16);
    c.resetPeaks();
    EXPECT_EQ(c.takePeak(0), -200.0f);
}

TEST(DynamicActivity, NonFlatEqualiserCountsAsActivity)
{
    CDynamicControl c(2);
    EXPECT_EQ(c.getActivity(), 2);
    c.setEqBandGain(5, 6.0f);
    EXPECT_EQ(c.getEqBandGain(5), 6.0f);
    // A band index beyond those in use reads as 0 dB.
    EXPECT_EQ(c.getEqBandGain(11), 0.0f);
    EXPECT_EQ(c.getActivity(), 1);
    c.setEqBandGain(5, 0.0f);
    EXPECT_EQ(c.getActivity(), 2);
}

TEST(DynamicControl, SampleRateReachesTheEqualiser)
{
    CDynamicControl c(2);
    // The rate has to travel through the equaliser control to each channel's equaliser and on to
    // its band designers, which is why both levels are queried.
    c.setSampleRate(96000);
    EXPECT_EQ(c.getEqControl().getEqualizer(0)->getSampleRate(), 96000.0);
    EXPECT_EQ(c.getEqControl().getEqualizer(1)->getDesigner(5)->getSampleRate(), 96000.0);
}

TEST(DynamicControl, ProcessCopyLeavesTheInput)
{
    DynamicControlForPlayer c(2);
    c.setSampleRate(44100);
    // The output starts at 9.0, a value the chain cannot produce here, so samples that were not
    // written would show up.
    ControlPlanes in(2, 64, 0.5f), out(2, 64, 9.0f);
    c.setGainDb(-6.0f);
    c.processCopy(in.get(), out.get(), 64);
    EXPECT_EQ(in.data[1][10], 0.5f);
    // The volume ramp rises from silence: sample n gets n x 20 / 44100 of the gain.
    EXPECT_NEAR(out.data[1][10], 0.5 * std::pow(10.0, -0.3) * 10 * 20.0 / 44100, 1e-6);
}

TEST(DynamicVolume, NewStageRisesFromSilenceIn50ms)
{
    DynamicControlForPlayer c(2);
    c.setSampleRate(44100);
    // A new player stage is not neutral even at default settings, because its volume still has to
    // rise from silence; the activity becomes 2 once the ramp has arrived.
    EXPECT_EQ(c.getActivity(), 1);
    const std::vector<float> g = runDc(c, 4410, 333);
    for (int n = 0; n < 2205; ++n)
        ASSERT_NEAR(g[n], n * 20.0 / 44100, 2e-4) << n;
    // The ramp ends at sample 2205. Beyond it the gain must be exactly 1.0, not a sum of steps
    // that lands close to it.
    EXPECT_EQ(g[2300], 1.0f);
    EXPECT_EQ(g.back(), 1.0f);
    EXPECT_EQ(c.getActivity(), 2);
}

TEST(DynamicVolume, VolumeAndTrimGlide)
{
    DynamicControlForPlayer c(2);
    c.setSampleRate(44100);
    // Lets the initial 50 ms rise finish, so that the glides below start from 1.0.
    runDc(c, 4410, 1024);
    c.setVolumeDb(-6.0f);
    EXPECT_EQ(c.getVolumeDb(), -6.0f);
    // The glide lasts about 1100 samples, so with blocks of 1001 it has to continue correctly
    // across a block border.
    std::vector<float> g = runDc(c, 4410, 1001);
    // 1.0 to 0.501 at 20 / 44100 per sample: about 25 ms.
    const double target = std::pow(10.0, -0.3);
    size_t reached = 0;
    while (reached < g.size() && g[reached] > target + 1e-6)
        ++reached;
    EXPECT_NEAR(reached / 44.1, 25.0, 1.0);
    for (size_t n = 1; n < g.size(); ++n)
        ASSERT_LE(std::abs(g[n] - g[n - 1]), 20.0 / 44100 + 1e-6) << n;
    EXPECT_NEAR(g.back(), target, 1e-6);

    // -200 dB is expected to end in exact zeros rather than in a tiny remaining gain.
    c.setVolumeDb(-200.0f);
    g = runDc(c, 4410, 1001);
    EXPECT_NEAR(g[0], target, 1e-3);
    EXPECT_EQ(g.back(), 0.0f);
    c.setVolumeDb(0.0f);
    // Volume and trim change together with no block between them, so the ramp goes straight from 0
    // to the combined target of 0.708 in about 1560 samples.
    c.setTrimDb(-3.0f);
    g = runDc(c, 4410, 1001);
    // The trim glides like the volume, from silence up to -3 dB.
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_NEAR(g[15], 15 * 20.0 / 44100, 1e-5);
    for (size_t n = 1; n < g.size(); ++n)
        ASSERT_LE(std::abs(g[n] - g[n - 1]), 20.0 / 44100 + 1e-6) << n;
    EXPECT_NEAR(g.back(), std::pow(10.0, -0.15), 1e-6);
    // The glide is over, but a trim other than 0 dB still alters the signal, so there is still
    // something to do.
    EXPECT_EQ(c.getActivity(), 1);
}

// A trim change glides too: a jump in level would click.
TEST(DynamicVolume, TrimChangeGlides)
{
    DynamicControlForPlayer c(2);
    c.setSampleRate(44100);
    runDc(c, 4410, 1024);
    c.setTrimDb(-12.0f);
    const std::vector<float> g = runDc(c, 4410, 512);
    EXPECT_NEAR(g[0], 1.0f, 1e-6);
    for (size_t n = 1; n < g.size(); ++n)
        ASSERT_LE(std::abs(g[n] - g[n - 1]), 20.0 / 44100 + 1e-6) << n;
    // 1.0 to 0.251 at 20 / 44100 per sample: about 37.5 ms.
    const double target = std::pow(10.0, -0.6);
    size_t reached = 0;
    while (reached < g.size() && g[reached] > target + 1e-6)
        ++reached;
    EXPECT_NEAR(reached / 44.1, 37.5, 0.5);
    EXPECT_NEAR(g.back(), target, 1e-6);
}

TEST(DynamicVolume, CancelledTrimChangeLeavesTheNextVolumeChangeGliding)
{
    DynamicControlForPlayer c(2);
    c.setSampleRate(44100);
    runDc(c, 4410, 1024);
    c.setTrimDb(-3.0f);
    // Taking the trim back before a block has run leaves the target where it was. The next volume
    // change must still start at 1.0 and be at about 0.971 by sample 63; applied without a glide,
    // it would start at 0.501.
    c.setTrimDb(0.0f);
    runDc(c, 64, 64);
    c.setVolumeDb(-6.0f);
    const std::vector<float> g = runDc(c, 64, 64);
    EXPECT_NEAR(g[0], 1.0f, 1e-6);
    EXPECT_NEAR(g[63], 1.0 - 63 * 20.0 / 44100, 1e-4);
}

TEST(DynamicVolume, OddBlocksFollowTheSameRamp)
{
    AudioPlayerVolume a(1), b(1);
    std::vector<float> x(3000, 1.0f), y(3000, 1.0f);
    float* px[1] = {x.data()};
    a.process(px, 3000);
    size_t at = 0;
    int size = 1;
    while (at < y.size()) {
        const int n = static_cast<int>(std::min<size_t>(size, y.size() - at));
        float* py[1] = {y.data() + at};
        b.process(py, n);
        at += n;
        // The block size cycles from 1 to 9, so the ramp is split at many different offsets. Both
        // stages start new and must agree apart from rounding.
        size = size % 9 + 1;
    }
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(x[n], y[n], 1e-5) << n;
}

TEST(DynamicVolume, PeakIncludesTrimAndVolume)
{
    DynamicControlForPlayer c(2);
    c.setVolumeDb(-10.0f);
    c.setTrimDb(-2.0f);
    ControlPlanes p(2, 16, 1.0f);
    c.process(p.get(), 16);
    // The held peak counts the levels as set: 0 dB input - 10 - 2 = -12 dB. It does not follow the
    // momentary gain of the ramp, which in a new stage is still close to silence after 16 samples.
    EXPECT_FLOAT_EQ(c.takePeak(0), -12.0f);
    EXPECT_EQ(c.takePeak(0), -200.0f);
    EXPECT_EQ(c.takePeak(7), -200.0f);
}

TEST(DynamicControlThreads, SettersWhileProcessing)
{
    DynamicControlForPlayer c(2);
    c.setSampleRate(48000);
    std::atomic<bool> done{false};
    // Starts as true and is only ever set to false, so one non-finite sample anywhere in the run
    // is remembered until the final check.
    std::atomic<bool> ok{true};
    std::thread audio([&] {
        while (!done.load()) {
            ControlPlanes p(2, 250, 0.25f);
            c.process(p.get(), 250);
            for (float v : p.data[0])
                if (!std::isfinite(v))
                    ok = false;
            c.getActivity();
            c.takePeak(0);
        }
    });
    // The differing periods (7, 5, 2, 10, 3, 4) keep changing the combination of settings that the
    // audio thread meets, with gains from -3 to 3 dB and pans from -0.8 to 0.8.
    for (int i = 0; i < 500; ++i) {
        c.setGainDb(static_cast<float>(i % 7) - 3.0f);
        c.setPan(static_cast<float>(i % 5) * 0.4f - 0.8f);
        c.setDcCutEnabled(i % 2 == 0);
        c.setEqBandGain(static_cast<unsigned>(i % 10), static_cast<float>(i % 3) * 3.0f);
        c.setVolumeDb(static_cast<float>(-(i % 4)));
        c.setTrimDb(static_cast<float>(-(i % 2)));
        c.setFade(1, 1, 0.5f, 0.5f);
        c.setFadeSongLength(100.0);
    }
    // The flag must be set before join(), or the audio loop would not end. Joining before the test
    // returns also keeps c and the flags alive for as long as the thread uses them.
    done = true;
    audio.join();
    EXPECT_TRUE(ok.load());
}
