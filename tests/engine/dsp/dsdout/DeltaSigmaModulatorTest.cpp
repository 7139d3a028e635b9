// Behaviour of the four-lane modulator and its multichannel wrapper, checked against a plain scalar loop.
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "engine/dsp/dsdout/CDeltaSigmaModulatorQuad.h"
#include "engine/dsp/dsdout/CQuadChDspChAdjuster.h"
#include "engine/dsp/dsdout/DeltaSigmaQuadKernels.h"
#include "tests/engine/dsp/dsdout/DsdOutTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using dsdtest::ScalarModulator;

namespace
{

using Access = CDeltaSigmaModulatorQuadTestAccess;

std::vector<float> sine(size_t n, double freq, double amp, double rate = 2822400.0, double phase = 0.0)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amp * std::sin(2.0 * M_PI * freq * static_cast<double>(i) / rate + phase));
    return v;
}

struct QuadIo {
    std::vector<std::vector<float>> in;
    std::vector<std::vector<uint8_t>> out;
    const float* inPtr[4];
    uint8_t* outPtr[4];
    QuadIo(size_t n, double amp)
    {
        for (int k = 0; k < 4; ++k) {
            in.push_back(sine(n, 700.0 + 1300.0 * k, amp * (1.0 - 0.2 * k), 2822400.0, 0.4 * k));
            out.emplace_back(n / 8 + 4, 0xAA);
            inPtr[k] = in[k].data();
            outPtr[k] = out[k].data();
        }
    }
};

} // namespace

TEST(DeltaSigmaModulatorQuad, MatchesScalarLoopBitForBit)
{
    const size_t n = 200000;
    QuadIo io(n, 0.6);
    io.in[3][1000] = NAN; // a NaN is held at a clip limit and the loop recovers
    io.in[3][5000] = 3.0f;
    CDeltaSigmaModulatorQuad quad;
    // Uneven calls: the state carries across them.
    size_t done = 0;
    const int sizes[] = {8, 13, 1024, 4096, 77, 50000};
    for (size_t c = 0; done + 8 <= n; ++c) {
        const int want = static_cast<int>(std::min<size_t>(sizes[c % 6], n - done));
        const float* in[4];
        uint8_t* out[4];
        for (int k = 0; k < 4; ++k) {
            in[k] = io.inPtr[k] + done;
            out[k] = io.outPtr[k] + done / 8;
        }
        const int got = quad.process(in, out, want);
        ASSERT_EQ(got, want / 8 * 8);
        done += static_cast<size_t>(got);
    }
    for (int k = 0; k < 4; ++k) {
        ScalarModulator ref;
        for (size_t i = 0; i < done; ++i) {
            const int bit = ref.step(io.in[k][i]);
            ASSERT_EQ(dsdtest::bitAt(io.out[k], i), bit) << "lane " << k << " sample " << i;
        }
        const auto& st = Access::state(quad);
        EXPECT_EQ(st.s1[k], ref.s1);
        EXPECT_EQ(st.s5[k], ref.s5);
        EXPECT_EQ(st.peak1[k], ref.peak1);
        EXPECT_EQ(st.peak2[k], ref.peak2);
        EXPECT_EQ(st.peak3[k], ref.peak3);
        EXPECT_FALSE(std::isnan(st.s1[k]));
    }
}

TEST(DeltaSigmaModulatorQuad, EveryLoopVariantMatchesTheScalarLoop)
{
    struct Variant {
        const char* name;
        DeltaSigmaQuadKernelFn fn;
        bool available;
    };
    std::vector<Variant> variants = {{"sse2", &deltaSigmaQuadSse2, true}};
#if defined(VIRELO_DSM_AVX2)
    variants.push_back({"avx2", &deltaSigmaQuadAvx2, static_cast<bool>(__builtin_cpu_supports("avx2"))});
#endif
    const size_t n = 65536;
    for (const Variant& v : variants) {
        if (!v.available) {
            std::printf("[ skipped  ] %s loop: not supported by this CPU\n", v.name);
            continue;
        }
        QuadIo io(n, 0.62); // lane 0 clips now and then: both the short and the clamped path run
        io.in[1][300] = INFINITY;
        for (int withOffset = 0; withOffset < 2; ++withOffset) {
            DeltaSigmaQuadState st = deltaSigmaQuadInitialState();
            ScalarModulator ref[4];
            for (int k = 0; k < 4; ++k)
                ref[k].s1 = st.s1[k] = 0.25f * static_cast<float>(k);
            const float off = withOffset ? 1e-4f : 0.0f;
            for (int k = 0; k < 4; ++k)
                st.idleOffset[k] = off; // below the threshold: it follows |s1| after each byte
            v.fn(st, io.inPtr, io.outPtr, 1, withOffset != 0);
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < 8; ++i)
                    ASSERT_EQ(dsdtest::bitAt(io.out[k], static_cast<size_t>(i)), ref[k].step(io.in[k][i] + off))
                        << v.name << " lane " << k;
            if (withOffset)
                continue;
            const float* in[4];
            uint8_t* out[4];
            for (int k = 0; k < 4; ++k) {
                in[k] = io.inPtr[k] + 8;
                out[k] = io.outPtr[k] + 1;
            }
            v.fn(st, in, out, static_cast<int>(n / 8 - 1), false);
            for (int k = 0; k < 4; ++k) {
                for (size_t i = 8; i < n; ++i)
                    ASSERT_EQ(dsdtest::bitAt(io.out[k], i), ref[k].step(io.in[k][i])) << v.name << " lane " << k;
                EXPECT_EQ(st.s2[k], ref[k].s2) << v.name;
                EXPECT_EQ(st.s4[k], ref[k].s4) << v.name;
                EXPECT_EQ(st.peak1[k], ref[k].peak1) << v.name;
                EXPECT_EQ(st.peak3[k], ref[k].peak3) << v.name;
            }
            EXPECT_EQ(st.peak1[1], 16.0f) << "the infinite sample is held at the limit";
        }
    }
}

TEST(DeltaSigmaModulatorQuad, CountsAreWholeBytes)
{
    QuadIo io(64, 0.3);
    CDeltaSigmaModulatorQuad quad;
    EXPECT_EQ(quad.process(io.inPtr, io.outPtr, 7), 0);
    EXPECT_EQ(io.out[0][0], 0xAA); // nothing written
    EXPECT_EQ(quad.process(io.inPtr, io.outPtr, 0), 0);
    EXPECT_EQ(quad.process(io.inPtr, io.outPtr, -5), 0);
    EXPECT_EQ(quad.process(io.inPtr, io.outPtr, 13), 8);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(io.out[k][1], 0xAA) << "only one byte per lane";
}

TEST(DeltaSigmaModulatorQuad, FirstBitOfNewAndResetLaneIsOne)
{
    std::vector<float> zeros(64, 0.0f), negative(64, -0.3f);
    std::vector<uint8_t> o[4];
    const float* in[4] = {zeros.data(), negative.data(), zeros.data(), zeros.data()};
    uint8_t* out[4];
    for (int k = 0; k < 4; ++k) {
        o[k].assign(8, 0);
        out[k] = o[k].data();
    }
    CDeltaSigmaModulatorQuad quad;
    quad.process(in, out, 64);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(o[k][0] & 0x80, 0x80) << k;
    // Silence settles into an alternating idle pattern; a reset lane starts over with a 1.
    quad.resetLane(1);
    EXPECT_EQ(Access::state(quad).s1[1], 0.0f);
    EXPECT_EQ(Access::state(quad).y[1], 0.0f);
    EXPECT_NE(Access::state(quad).y[0], 0.0f) << "other lanes keep their state";
    quad.process(in, out, 8);
    EXPECT_EQ(o[1][0] & 0x80, 0x80);
    // Bit-exact against the scalar model from a fresh start.
    ScalarModulator ref;
    std::vector<uint8_t> fresh(8);
    CDeltaSigmaModulatorQuad q2;
    uint8_t* out2[4] = {fresh.data(), fresh.data(), fresh.data(), fresh.data()};
    const float* in2[4] = {negative.data(), negative.data(), negative.data(), negative.data()};
    q2.process(in2, out2, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(dsdtest::bitAt(fresh, i), ref.step(-0.3f));
}

TEST(DeltaSigmaModulatorQuad, OverloadIsReportedOnceAndCleared)
{
    const size_t n = 28224;
    QuadIo io(n, 0.1);
    io.in[2] = sine(n, 1000.0, 0.95); // far above the stable range: integrators clip
    io.inPtr[2] = io.in[2].data();
    CDeltaSigmaModulatorQuad quad;
    quad.process(io.inPtr, io.outPtr, static_cast<int>(n));
    EXPECT_FALSE(quad.checkOverload(0));
    EXPECT_TRUE(quad.checkOverload(2));
    EXPECT_FALSE(quad.checkOverload(2)) << "the query clears the records";
    EXPECT_FALSE(quad.checkOverload(4));
    EXPECT_FALSE(quad.checkOverload(-1));
    // Back to a moderate level: after the loop has settled it no longer clips.
    io.in[2] = sine(n, 1000.0, 0.3);
    io.inPtr[2] = io.in[2].data();
    quad.process(io.inPtr, io.outPtr, static_cast<int>(n));
    quad.checkOverload(2);
    quad.process(io.inPtr, io.outPtr, static_cast<int>(n));
    EXPECT_FALSE(quad.checkOverload(2));
}

TEST(DeltaSigmaModulatorQuad, ClippingIsNotRecordedWhileAnyLaneHasAnOffset)
{
    QuadIo io(8, 0.1);
    for (bool withOffset : {false, true}) {
        CDeltaSigmaModulatorQuad quad;
        auto& st = Access::state(quad);
        st.s1[2] = 100.0f; // held at the clip limit on the next sample
        st.s2[2] = -50.0f;
        if (withOffset) {
            st.s1[0] = 0.5f;
            quad.setIdleOffset(0);
            ASSERT_TRUE(quad.hasIdleOffset(0));
        }
        quad.process(io.inPtr, io.outPtr, 8);
        EXPECT_EQ(quad.checkOverload(2), !withOffset) << withOffset;
        if (withOffset) {
            EXPECT_EQ(st.peak1[2], 0.0f);
            EXPECT_EQ(st.peak2[2], 0.0f);
            EXPECT_EQ(st.peak3[2], 0.0f);
        }
    }
}

TEST(DeltaSigmaModulatorQuad, IdleOffsetRules)
{
    CDeltaSigmaModulatorQuad quad;
    auto& st = Access::state(quad);
    st.s1[1] = 0.001f;
    quad.setIdleOffset(1);
    EXPECT_FALSE(quad.hasIdleOffset(1)) << "|s1| below the threshold: nothing";
    st.s1[1] = -0.5f;
    quad.setIdleOffset(1);
    EXPECT_EQ(st.idleOffset[1], 7.62939453125e-06f);
    st.s1[1] = 0.5f;
    quad.setIdleOffset(1);
    EXPECT_EQ(st.idleOffset[1], 7.62939453125e-06f) << "an offset already set stays";
    quad.clearIdleOffset(1);
    quad.setIdleOffset(1);
    EXPECT_EQ(st.idleOffset[1], -7.62939453125e-06f);
    quad.setIdleOffset(7); // ignored
    EXPECT_FALSE(quad.hasIdleOffset(7));

    // After each byte the offset follows |s1| while it is below the threshold, else it ends.
    std::vector<float> zeros(8, 0.0f);
    std::vector<uint8_t> o(4);
    const float* in[4] = {zeros.data(), zeros.data(), zeros.data(), zeros.data()};
    uint8_t* out[4] = {&o[0], &o[1], &o[2], &o[3]};
    quad.process(in, out, 8);
    const float s1 = std::fabs(st.s1[1]);
    EXPECT_EQ(st.idleOffset[1], s1 < 0.00125f ? s1 : 0.0f);
    EXPECT_EQ(st.idleOffset[0], std::fabs(st.s1[0]) < 0.00125f ? std::fabs(st.s1[0]) : 0.0f);
}

TEST(DeltaSigmaModulatorQuad, OffsetLoopAddsTheOffsetToTheInput)
{
    CDeltaSigmaModulatorQuad quad;
    auto& st = Access::state(quad);
    st.s1[0] = 0.7f;
    quad.setIdleOffset(0);
    ScalarModulator ref;
    ref.s1 = 0.7f;
    std::vector<float> x = sine(8, 1000.0, 0.2);
    std::vector<uint8_t> o(4);
    const float* in[4] = {x.data(), x.data(), x.data(), x.data()};
    uint8_t* out[4] = {&o[0], &o[1], &o[2], &o[3]};
    quad.process(in, out, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dsdtest::bitAt(o, i), ref.step(x[i] + -7.62939453125e-06f));
    EXPECT_EQ(st.s1[0], ref.s1);
}

TEST(QuadChDspChAdjuster, ThreeChannelsShadowTheLastOnLaneThree)
{
    const size_t n = 4096;
    std::vector<std::vector<float>> in;
    std::vector<std::vector<uint8_t>> out(3, std::vector<uint8_t>(n / 8));
    for (int k = 0; k < 3; ++k)
        in.push_back(sine(n, 1000.0 * (k + 1), 0.4));
    const float* inPtr[3] = {in[0].data(), in[1].data(), in[2].data()};
    uint8_t* outPtr[3] = {out[0].data(), out[1].data(), out[2].data()};
    CDeltaSigmaModulatorMultiCh mod(3);
    ASSERT_EQ(mod.process(inPtr, outPtr, static_cast<int>(n)), static_cast<int>(n));
    auto& st = Access::state(*mod.getQuad(0));
    EXPECT_EQ(st.s1[3], st.s1[2]);
    EXPECT_EQ(st.s5[3], st.s5[2]);
    ScalarModulator ref;
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(dsdtest::bitAt(out[2], i), ref.step(in[2][i]));
    // Resetting the last channel also resets the shadow lane; channel 1 keeps its state.
    mod.resetLane(2);
    EXPECT_EQ(st.s1[2], 0.0f);
    EXPECT_EQ(st.s1[3], 0.0f);
    EXPECT_NE(st.s1[1], 0.0f);
    // Offsets of the last channel go to the shadow lane too.
    st.s1[2] = st.s1[3] = 0.5f;
    mod.setIdleOffset(2);
    EXPECT_TRUE(mod.hasIdleOffset(2));
    EXPECT_NE(st.idleOffset[3], 0.0f);
    mod.clearIdleOffset(2);
    EXPECT_EQ(st.idleOffset[3], 0.0f);
    EXPECT_FALSE(mod.hasIdleOffset(3));
    EXPECT_FALSE(mod.isChannelOverloaded(3));
}

namespace
{
// A worker that records its calls and produces a fixed count.
struct FakeWorker : CQuadChDspBase {
    int result;
    int calls = 0;
    int resets = 0;
    std::vector<int> laneResets;
    const float* lastIn[4] = {};
    uint8_t* lastOut[4] = {};
    int* destroyed;
    FakeWorker(int r, int* d) : result(r), destroyed(d) {}
    ~FakeWorker() override { ++*destroyed; }
    void resetAll() override { ++resets; }
    void resetLane(int lane) override { laneResets.push_back(lane); }
    int process(const float* const* in, uint8_t* const* out, int) override
    {
        ++calls;
        for (int k = 0; k < 4; ++k) {
            lastIn[k] = in[k];
            lastOut[k] = out[k];
        }
        return result;
    }
};
} // namespace

TEST(QuadChDspChAdjuster, GroupsAndResults)
{
    int destroyed = 0;
    float planes[10][1] = {};
    uint8_t bytes[10][1] = {};
    const float* in[10];
    uint8_t* out[10];
    for (int c = 0; c < 10; ++c) {
        in[c] = planes[c];
        out[c] = bytes[c];
    }
    FakeWorker notOwned(99, &destroyed);
    {
        CQuadChDspChAdjuster adj(10);
        auto* w0 = new FakeWorker(64, &destroyed);
        auto* w1 = new FakeWorker(40, &destroyed);
        auto* w2 = new FakeWorker(48, &destroyed);
        adj.addWorker(w0, true);
        EXPECT_EQ(adj.getChannelCount(), 4);
        adj.addWorker(w1, true);
        adj.addWorker(w2, true);
        adj.addWorker(&notOwned, false);
        EXPECT_EQ(adj.getChannelCount(), 10);
        // From channel 0: workers 0 and 2; from channel 4: workers 1 and 3.
        EXPECT_EQ(adj.processQuad(in, out, 64, 0), 48);
        EXPECT_EQ(w0->calls, 1);
        EXPECT_EQ(w2->calls, 1);
        EXPECT_EQ(w1->calls, 0);
        // Worker 2 holds channels 8 and 9; its spare lanes repeat channel 9.
        EXPECT_EQ(w2->lastIn[0], in[8]);
        EXPECT_EQ(w2->lastIn[1], in[9]);
        EXPECT_EQ(w2->lastIn[3], in[9]);
        EXPECT_EQ(w2->lastOut[2], out[9]);
        EXPECT_EQ(adj.process(in, out, 64), 40);
        EXPECT_EQ(adj.processQuad(in, out, 64, 10), 0);
        adj.resetLane(9);
        EXPECT_EQ(w2->laneResets, (std::vector<int>{1, 2, 3}));
        adj.resetLane(5);
        EXPECT_EQ(w1->laneResets, (std::vector<int>{1}));
        adj.resetLane(10);
        adj.resetAll();
        EXPECT_EQ(w0->resets + w1->resets + w2->resets + notOwned.resets, 4);
    }
    EXPECT_EQ(destroyed, 3) << "owned workers are deleted, the other is not";
}

TEST(DeltaSigmaModulatorMultiCh, FiveChannelsGiveTheSmallerResultAndModesAreFixed)
{
    const size_t n = 1024;
    std::vector<std::vector<float>> in(5, sine(n, 1000.0, 0.4));
    std::vector<std::vector<uint8_t>> out(5, std::vector<uint8_t>(n / 8));
    const float* inPtr[5];
    uint8_t* outPtr[5];
    for (int k = 0; k < 5; ++k) {
        inPtr[k] = in[k].data();
        outPtr[k] = out[k].data();
    }
    CDeltaSigmaModulatorMultiCh mod(5);
    EXPECT_EQ(mod.process(inPtr, outPtr, 1021), 1016);
    EXPECT_EQ(out[4], out[0]) << "same input, same state: same bits";
    EXPECT_EQ(mod.processQuad(inPtr, outPtr, 16, 4), 16);
    EXPECT_EQ(mod.processQuad(inPtr, outPtr, 16, 5), 0);
    EXPECT_EQ(mod.getExtraLength(), 16);
    for (int c = 0; c < 6; ++c) {
        mod.setChannelMode(1, c);
        EXPECT_FALSE(mod.isChannelDirect(c));
        EXPECT_FALSE(mod.isChannelDirectMuted(c));
    }
    EXPECT_FALSE(mod.isChannelOverloaded(5));
    EXPECT_FALSE(mod.hasIdleOffset(5));
    CDeltaSigmaModulatorMultiCh none(0);
    EXPECT_EQ(none.process(inPtr, outPtr, 64), 0);
}
