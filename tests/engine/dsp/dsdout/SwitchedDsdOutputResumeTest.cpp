// A resume as the DSD-output player makes it, on a native DSD tone from another modulator (the test's own
// second-order one): silence, a 50 ms fade-in through re-modulation, then back to the file's own bits. Decoded with
// a 20 kHz low-pass, the output must follow the native stream through the change to the direct bits, whatever the
// tone's phase there: no click where the re-modulated stream hands over.
#include "engine/dsp/dsdout/CSwitchedDsdOutputMultiCh.h"
#include "tests/engine/dsp/dsdout/DsdOutTestUtil.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr double kResumeRate = 2822400.0;
constexpr int kResumeBlock = 4096;     // the player's work block
constexpr size_t kResumeDelay = 8208;  // the stage's delay in bits
constexpr size_t kRampFrom = 4 * 4096; // the fade-in starts here
constexpr size_t kRamp = 141120;       // 50 ms
constexpr size_t kResumeBits = 4096 * 160;

struct ResumeResult {
    long lastDifference = -1; // the last output bit that is not the source's own
    double worstError = 0.0;  // largest |decoded output - decoded source| after the fade-in
};

/// Plays the resume with the source started `phase` bits into the tone and compares the output (after the stage's
/// delay) with the source, decoded, from the end of the fade-in on.
ResumeResult playResume(size_t phase, const std::vector<double>& lowPass)
{
    const auto source = testsupport::TestDeltaSigma::sine(441.0, 0.45, kResumeRate, kResumeBits + phase);
    auto sourceBit = [&](size_t i) { return dsdtest::bitAt(source, i + phase) ? 1.0 : -1.0; };
    CSwitchedDsdOutputMultiCh stage(1);
    std::vector<uint8_t> out(kResumeBits / 8);
    std::vector<float> work(kResumeBlock);
    for (size_t done = 0; done + kResumeBlock <= kResumeBits; done += kResumeBlock) {
        for (int i = 0; i < kResumeBlock; ++i) {
            const size_t n = done + static_cast<size_t>(i);
            const double gain = n < kRampFrom            ? 0.0
                                : n >= kRampFrom + kRamp ? 1.0
                                                         : static_cast<double>(n - kRampFrom) / kRamp;
            work[static_cast<size_t>(i)] = static_cast<float>(sourceBit(n) * gain);
        }
        // The player's modes: muted while silent, re-modulated while the gain moves, direct at unity.
        const size_t end = done + kResumeBlock;
        const int mode = end <= kRampFrom ? 0 : done < kRampFrom + kRamp ? 2 : 1;
        stage.setChannelMode(mode, 0);
        const float* in[1] = {work.data()};
        uint8_t* o[1] = {out.data() + done / 8};
        EXPECT_EQ(stage.process(in, o, kResumeBlock), kResumeBlock);
    }
    ResumeResult r;
    for (size_t i = kResumeDelay; i < kResumeBits; ++i)
        if (dsdtest::bitAt(out, i) != dsdtest::bitAt(source, i - kResumeDelay + phase))
            r.lastDifference = static_cast<long>(i);
    const size_t half = lowPass.size() / 2;
    // From a filter's half length after the fade-in's end (the gain has reached unity) to a filter's length after
    // the last difference.
    const size_t from = kRampFrom + kRamp + kResumeDelay + half;
    const size_t to = std::min(static_cast<size_t>(r.lastDifference) + lowPass.size(), kResumeBits - half);
    for (size_t c = from; c < to; c += 4) {
        double acc = 0.0;
        for (size_t k = 0; k < lowPass.size(); ++k) {
            const size_t i = c - half + k;
            acc += lowPass[k] * ((dsdtest::bitAt(out, i) ? 1.0 : -1.0) - sourceBit(i - kResumeDelay));
        }
        r.worstError = std::max(r.worstError, std::fabs(acc));
    }
    return r;
}

} // namespace

TEST(SwitchedDsdOutputResume, TheChangeBackToTheNativeBitsLeavesNoClick)
{
    const auto lowPass = dsdtest::designLowPass(1601, 20000.0, kResumeRate, 10.0);
    double worst = 0.0;
    size_t worstPhase = 0;
    for (size_t k = 0; k < 16; ++k) {
        const size_t phase = k * 977;
        const ResumeResult r = playResume(phase, lowPass);
        // Back on the native bits, bit for bit, within 10 ms of the fade-in's end.
        ASSERT_GT(r.lastDifference, static_cast<long>(kRampFrom + kRamp + kResumeDelay)) << "phase " << phase;
        ASSERT_LT(r.lastDifference, static_cast<long>(kRampFrom + kRamp + kResumeDelay + 28224)) << "phase " << phase;
        if (r.worstError > worst) {
            worst = r.worstError;
            worstPhase = phase;
        }
    }
    // The steady re-modulated stream stays within 1e-4 of the source in this band. The change itself may add the
    // smooth deposit that brings the difference's sum to a whole number (up to 2.6e-4 spread over the window); the
    // worst phase reads 3.9e-4. A hard change where the two streams' running difference sits half a step from its
    // mean shows as 0.013 and more, a glide that takes each bit from one stream or the other up to 0.0064.
    EXPECT_LT(worst, 0.0008) << "at phase " << worstPhase;
}
