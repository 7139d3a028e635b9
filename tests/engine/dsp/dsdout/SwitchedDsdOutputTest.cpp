// The switched DSD output: direct, muted and modulated lanes, the delay, and the switch points.
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "engine/dsp/dsdout/CSwitchedDsdOutputMultiCh.h"
#include "engine/dsp/dsdout/CSwitchedDsdOutputQuad.h"
#include "tests/engine/dsp/dsdout/DsdOutTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr int kDelayBytes = 1026; // 4096 + 4096 + 16 bits

// A DSD source: the bits of a 1 kHz tone from a fresh modulator (any real 1-bit content would do).
std::vector<uint8_t> sourceBits(size_t bytes, double amp, double phase)
{
    std::vector<float> x(bytes * 8);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amp * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / 2822400.0 + phase));
    std::vector<uint8_t> out(bytes);
    CDeltaSigmaModulatorMultiCh mod(1);
    const float* in[1] = {x.data()};
    uint8_t* o[1] = {out.data()};
    mod.process(in, o, static_cast<int>(x.size()));
    return out;
}

std::vector<float> expand(const std::vector<uint8_t>& bytes)
{
    std::vector<float> f(bytes.size() * 8);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = dsdtest::bitAt(bytes, i) ? 1.0f : -1.0f;
    return f;
}

/// Runs a stage over whole input planes in blocks; `before(blockStartBit)` may change modes.
struct Runner {
    std::vector<std::vector<float>> in;
    std::vector<std::vector<uint8_t>> out;
    explicit Runner(std::vector<std::vector<float>> input) : in(std::move(input))
    {
        for (auto& v : in)
            out.emplace_back(v.size() / 8, 0);
    }
    template <typename Stage, typename Before> void run(Stage& stage, int block, Before before)
    {
        const size_t n = in[0].size();
        for (size_t done = 0; done < n; done += static_cast<size_t>(block)) {
            before(done);
            const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), n - done));
            std::vector<const float*> ip;
            std::vector<uint8_t*> op;
            for (size_t c = 0; c < in.size(); ++c) {
                ip.push_back(in[c].data() + done);
                op.push_back(out[c].data() + done / 8);
            }
            ASSERT_EQ(stage.process(ip.data(), op.data(), count), count);
        }
    }
};

} // namespace

TEST(SwitchedDsdOutput, NewStageIsDirectMutedSilence)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> noise(30000);
    for (float& v : noise)
        v = dist(rng);
    Runner r({noise, noise});
    CSwitchedDsdOutputMultiCh stage(2);
    EXPECT_EQ(stage.getExtraLength(), 8208);
    r.run(stage, 5000, [&](size_t) {
        stage.setChannelMode(0, 0);
        stage.setChannelMode(0, 1);
    });
    for (const auto& o : r.out)
        for (uint8_t b : o)
            ASSERT_EQ(b, 0x96);
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(stage.isChannelDirectMuted(c));
        EXPECT_FALSE(stage.isChannelDirect(c));
        EXPECT_FALSE(stage.isChannelOverloaded(c));
    }
    EXPECT_FALSE(stage.isChannelDirectMuted(2));
    EXPECT_FALSE(stage.isChannelDirect(-1));
}

TEST(SwitchedDsdOutput, DirectReproducesTheInputBitsDelayed)
{
    for (int block : {512, 4096, 9000, 24 * 1024}) {
        const auto left = sourceBits(6000, 0.3, 0.0);
        const auto right = sourceBits(6000, 0.2, 1.0);
        Runner r({expand(left), expand(right)});
        CSwitchedDsdOutputMultiCh stage(2);
        bool first = true;
        r.run(stage, block, [&](size_t) {
            if (first) {
                stage.setChannelMode(1, 0);
                stage.setChannelMode(1, 1);
                first = false;
            }
        });
        EXPECT_TRUE(stage.isChannelDirect(0));
        EXPECT_FALSE(stage.isChannelDirectMuted(0));
        for (size_t j = 0; j < r.out[0].size(); ++j) {
            ASSERT_EQ(r.out[0][j], j < kDelayBytes ? 0x96 : left[j - kDelayBytes]) << block << " " << j;
            ASSERT_EQ(r.out[1][j], j < kDelayBytes ? 0x96 : right[j - kDelayBytes]) << block << " " << j;
        }
    }
}

namespace
{

// Expected modulated ring bytes: a fresh modulator fed from bit `fromBit` of the delayed input.
std::vector<uint8_t> modulatedFrom(const std::vector<float>& input, size_t fromBit, size_t bytes)
{
    std::vector<float> delayed(bytes * 8);
    static constexpr float kPattern[8] = {1, -1, -1, 1, -1, 1, 1, -1};
    for (size_t i = 0; i < delayed.size(); ++i) {
        const size_t b = fromBit + i;
        delayed[i] = b < 4096 ? kPattern[b % 8] : (b - 4096 < input.size() ? input[b - 4096] : 0.0f);
    }
    std::vector<uint8_t> out(bytes);
    CDeltaSigmaModulatorMultiCh mod(1);
    const float* in[1] = {delayed.data()};
    uint8_t* o[1] = {out.data()};
    mod.process(in, o, static_cast<int>(delayed.size()));
    return out;
}

/// A lane playing a 1 kHz source direct, then asked for the modulated stream: it waits for the buffered bytes, then
/// glides over at the best point of the search window.
void expectDirectToModulatedWithoutAStep(double amplitude, double phase)
{
    SCOPED_TRACE(testing::Message() << "amplitude " << amplitude << ", phase " << phase);
    const auto src = sourceBits(8000, amplitude, phase);
    const std::vector<float> in = expand(src);
    Runner r({in});
    CSwitchedDsdOutputMultiCh stage(1);
    const size_t switchAt = 3000 * 8; // bits processed before the change
    r.run(stage, 4000, [&](size_t done) {
        if (done == 0)
            stage.setChannelMode(1, 0);
        if (done == switchAt)
            stage.setChannelMode(2, 0);
    });
    EXPECT_FALSE(stage.isChannelDirect(0));
    EXPECT_FALSE(stage.isChannelDirectMuted(0));
    const size_t t = switchAt / 8; // output bytes before the change; ring byte w is output byte w + 512
    const auto mod = modulatedFrom(in, switchAt, src.size());
    // At the search, the window holds ring bytes t .. t + 511 of both streams (output bytes t + 512 on). Up to it the
    // output is the source's own; inside it the output glides across; from the switch on it is the modulated stream.
    const size_t window = t + 512;
    size_t switchByte = r.out[0].size();
    while (switchByte > window && r.out[0][switchByte - 1] == mod[switchByte - 1 - 512 - t])
        --switchByte;
    EXPECT_LT(switchByte, window + 512);
    for (size_t j = kDelayBytes; j < window; ++j)
        ASSERT_EQ(r.out[0][j], src[j - kDelayBytes]) << j;
    // Decoded (20 kHz low-pass), the output's error against the source may not exceed the modulated stream's own
    // there by more than the switch's figure, 4e-4 of full scale: while it glides, its in-band content lies between
    // the two streams'. A cut where the streams' running difference sits half a bit from a whole number shows as
    // 0.013, a glide that takes each bit from one stream or the other up to 0.0064.
    const auto lowPass = dsdtest::designLowPass(1601, 20000.0, 2822400.0, 10.0);
    const size_t half = lowPass.size() / 2;
    const size_t from = window * 8 - half, to = switchByte * 8 + half;
    // The modulated stream as the lane plays it from the window on (before it, the source, which the lane plays).
    auto modulatedBit = [&](size_t i) {
        return i < window * 8 ? dsdtest::bitAt(src, i - kDelayBytes * 8) : dsdtest::bitAt(mod, i - window * 8);
    };
    double added = 0.0;
    for (size_t centre = from; centre < to; centre += 4) {
        double error = 0.0, own = 0.0;
        for (size_t k = 0; k < lowPass.size(); ++k) {
            const size_t i = centre - half + k;
            const int source = dsdtest::bitAt(src, i - kDelayBytes * 8);
            error += lowPass[k] * 2.0 * (dsdtest::bitAt(r.out[0], i) - source);
            own += lowPass[k] * 2.0 * (modulatedBit(i) - source);
        }
        added = std::max(added, std::fabs(error) - std::fabs(own));
    }
    EXPECT_LT(added, 4e-4);
}

} // namespace

TEST(SwitchedDsdOutput, DirectToModulatedWaitsForBufferThenSwitchesAtBestPoint)
{
    // The tone at several phases where the change comes, and at half and a quarter of full modulation.
    for (int k = 0; k < 12; ++k)
        expectDirectToModulatedWithoutAStep(k % 2 == 0 ? 0.5 : 0.25, 0.53 * k);
}

TEST(SwitchedDsdOutput, MutedToModulatedSwitchesRightAfterTheBufferedBytes)
{
    const auto src = sourceBits(6000, 0.25, 0.0);
    const std::vector<float> in = expand(src);
    Runner r({in});
    CSwitchedDsdOutputMultiCh stage(1);
    const size_t switchAt = 2048 * 8;
    r.run(stage, 2048, [&](size_t done) {
        if (done == switchAt)
            stage.setChannelMode(2, 0);
    });
    const size_t t = switchAt / 8;
    const auto mod = modulatedFrom(in, switchAt, src.size());
    for (size_t j = 0; j < r.out[0].size(); ++j)
        ASSERT_EQ(r.out[0][j], j < t + 512 ? 0x96 : mod[j - 512 - t]) << j;
}

TEST(SwitchedDsdOutput, ModulatedRequestCancelledBeforeTheSwitch)
{
    const auto src = sourceBits(6000, 0.25, 0.0);
    Runner r({expand(src)});
    CSwitchedDsdOutputMultiCh stage(1);
    r.run(stage, 1024, [&](size_t done) {
        if (done == 0)
            stage.setChannelMode(1, 0);
        if (done == 16 * 1024)
            stage.setChannelMode(2, 0);
        if (done == 17 * 1024)
            stage.setChannelMode(1, 0); // 128 bytes later: still inside the countdown
    });
    EXPECT_TRUE(stage.isChannelDirect(0));
    for (size_t j = kDelayBytes; j < r.out[0].size(); ++j)
        ASSERT_EQ(r.out[0][j], src[j - kDelayBytes]) << j;
}

TEST(SwitchedDsdOutput, ModulatedBackToDirectEndsBitExact)
{
    const auto src = sourceBits(20000, 0.25, 0.0);
    Runner r({expand(src)});
    CSwitchedDsdOutputMultiCh stage(1);
    size_t directAgainAt = 0;
    r.run(stage, 4096, [&](size_t done) {
        if (done == 0)
            stage.setChannelMode(2, 0);
        if (done == 40960)
            stage.setChannelMode(1, 0);
        if (done > 40960 && directAgainAt == 0 && stage.isChannelDirect(0))
            directAgainAt = done;
    });
    ASSERT_NE(directAgainAt, 0u) << "the lane returns to the direct stream";
    EXPECT_LE(directAgainAt, 40960u + 3 * 4096u);
    // From one block after the return on, the output is the source bit for bit.
    for (size_t j = directAgainAt / 8 + 512; j < r.out[0].size(); ++j)
        ASSERT_EQ(r.out[0][j], src[j - kDelayBytes]) << j;
    // Reset: every lane direct and muted again.
    stage.resetAll();
    EXPECT_TRUE(stage.isChannelDirectMuted(0));
}

TEST(SwitchedDsdOutput, ThreeChannelQuadShadowsTheThirdOnTheFourthModulatorLane)
{
    CSwitchedDsdOutputQuad quad(3);
    EXPECT_EQ(quad.getLaneCount(), 3);
    EXPECT_EQ(quad.getModulator().getChannelCount(), 3);
    EXPECT_EQ(CSwitchedDsdOutputQuad(0).getLaneCount(), 1);
    EXPECT_EQ(CSwitchedDsdOutputQuad(9).getLaneCount(), 4);
    const auto a = sourceBits(3000, 0.2, 0.0), b = sourceBits(3000, 0.2, 1.0), c = sourceBits(3000, 0.2, 2.0);
    Runner r({expand(a), expand(b), expand(c)});
    CSwitchedDsdOutputMultiCh stage(3);
    r.run(stage, 2048, [&](size_t done) {
        if (done == 0) {
            stage.setChannelMode(1, 0);
            stage.setChannelMode(2, 1);
            stage.setChannelMode(2, 2);
        }
    });
    EXPECT_TRUE(stage.isChannelDirect(0));
    EXPECT_FALSE(stage.isChannelDirect(1));
    EXPECT_FALSE(stage.isChannelDirectMuted(2));
    stage.setChannelMode(1, 3); // beyond the count: ignored
    EXPECT_FALSE(stage.isChannelDirect(3));
    // Channel 2 is the modulator's third lane from a muted start: silence then the modulated stream.
    const auto mod = modulatedFrom(expand(c), 0, c.size());
    for (size_t j = 512; j < r.out[2].size(); ++j)
        ASSERT_EQ(r.out[2][j], mod[j - 512]) << j;
}

TEST(SwitchedDsdOutput, EightChannelsThroughProcessQuad)
{
    std::vector<std::vector<float>> planes;
    std::vector<std::vector<uint8_t>> srcs;
    for (int c = 0; c < 8; ++c) {
        srcs.push_back(sourceBits(2000, 0.2, 0.3 * c));
        planes.push_back(expand(srcs.back()));
    }
    CSwitchedDsdOutputMultiCh stage(8);
    for (int c = 0; c < 8; ++c)
        stage.setChannelMode(1, c);
    std::vector<std::vector<uint8_t>> out(8, std::vector<uint8_t>(2000));
    const float* ip[8];
    uint8_t* op[8];
    for (int c = 0; c < 8; ++c) {
        ip[c] = planes[c].data();
        op[c] = out[c].data();
    }
    // Two workers, as two threads would call them.
    EXPECT_EQ(stage.processQuad(ip, op, 16000, 0), 16000);
    EXPECT_EQ(stage.processQuad(ip, op, 16000, 4), 16000);
    EXPECT_EQ(stage.processQuad(ip, op, 16000, 8), 0);
    for (int c = 0; c < 8; ++c)
        for (size_t j = kDelayBytes; j < 2000; ++j)
            ASSERT_EQ(out[c][j], srcs[c][j - kDelayBytes]) << c << " " << j;
}

// Mode requests and resets take effect at the start of the next block, never inside one; a pending reset already
// reads as direct and muted and drops the mode requests posted before it.
TEST(SwitchedDsdOutput, RequestsTakeEffectAtTheNextBlock)
{
    const auto src = sourceBits(3000, 0.25, 0.0);
    const std::vector<float> in = expand(src);
    CSwitchedDsdOutputMultiCh stage(1);
    std::vector<uint8_t> out(512);
    const float* ip[1] = {in.data()};
    uint8_t* op[1] = {out.data()};
    stage.setChannelMode(1, 0);
    EXPECT_TRUE(stage.isChannelDirectMuted(0)) << "nothing changes before the next block";
    ASSERT_EQ(stage.process(ip, op, 4096), 4096);
    EXPECT_TRUE(stage.isChannelDirect(0));
    stage.setChannelMode(2, 0);
    stage.setChannelMode(1, 0); // the last request between two blocks counts: the lane stays direct
    ip[0] = in.data() + 4096;
    ASSERT_EQ(stage.process(ip, op, 4096), 4096);
    EXPECT_TRUE(stage.isChannelDirect(0));
    stage.setChannelMode(2, 0);
    stage.resetAll();
    EXPECT_TRUE(stage.isChannelDirectMuted(0));
    EXPECT_FALSE(stage.isChannelDirect(0));
    ip[0] = in.data() + 8192;
    ASSERT_EQ(stage.process(ip, op, 4096), 4096);
    EXPECT_TRUE(stage.isChannelDirectMuted(0)) << "the reset dropped the earlier request for mode 2";
    for (uint8_t b : out)
        ASSERT_EQ(b, 0x96);
    stage.setChannelMode(7, 0); // not a mode: ignored
    ASSERT_EQ(stage.process(ip, op, 4096), 4096);
    EXPECT_TRUE(stage.isChannelDirectMuted(0));
}
