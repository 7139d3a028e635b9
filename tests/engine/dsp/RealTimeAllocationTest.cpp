// Every per-block call of the chain runs without allocating, also the blocks that take over a change made on a
// control thread (new converter stages, coefficient sets, meter lists, mode requests).
#include "engine/dsp/buffers/CRingBufferDsd.h"
#include "engine/dsp/buffers/CRingBufferPcm.h"
#include "engine/dsp/dsd/CFsConverterDsdDecimation.h"
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"
#include "engine/dsp/dsd/CFsConverterDsdInterpolation.h"
#include "engine/dsp/dsdout/CSwitchedDsdOutputMultiCh.h"
#include "engine/dsp/dynamics/CDsdPlayerDynamicControl.h"
#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "engine/dsp/meters/CDsdPeakMeter.h"
#include "engine/dsp/meters/CMultiTrackPeakMeter.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"
#include "tests/engine/dsp/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// One float plane per channel, with ptrs holding the address of each plane for calls that take a
// plane set. The addresses are taken once in the constructor, so the inner vectors must not be
// resized afterwards, and a copy would still point at the planes of the original.
struct Planes {
    std::vector<std::vector<float>> data;
    std::vector<float*> ptrs;
    Planes(int channels, size_t n) : data(static_cast<size_t>(channels), std::vector<float>(n))
    {
        for (auto& d : data)
            ptrs.push_back(d.data());
    }
    // Writes the same sine, with a peak of 0.3, to every channel. start is the index of the first
    // sample within the whole signal, so blocks filled with start 0, 512, 1024 join without a
    // phase jump. The samples are written in place, which lets the tests call this inside a
    // counted block.
    void fill(size_t start, double hz, double rate)
    {
        for (auto& d : data)
            for (size_t i = 0; i < d.size(); ++i)
                d[i] =
                    static_cast<float>(0.3 * std::sin(6.283185307179586 * hz * static_cast<double>(start + i) / rate));
    }
};

// Byte planes for one-bit data, eight samples to a byte. The constructor takes bytes while the
// process calls take samples, so 512 bytes here go with a count of 4096 there.
struct DsdPlanes {
    std::vector<std::vector<uint8_t>> data;
    std::vector<uint8_t*> ptrs;
    DsdPlanes(int channels, size_t bytes, uint8_t value)
        : data(static_cast<size_t>(channels), std::vector<uint8_t>(bytes, value))
    {
        for (auto& d : data)
            ptrs.push_back(d.data());
    }
};

// Calls `block` n times inside one counting scope and returns the allocations counted.
size_t allocationsIn(int n, const std::function<void(int)>& block)
{
    // The caller's lambda has already been turned into a std::function when this scope opens, so
    // storage needed for that conversion is not counted against the code under test.
    alloccount::Scope scope;
    for (int i = 0; i < n; ++i)
        block(i);
    return scope.count();
}
} // namespace

TEST(RealTimeAllocation, CounterSeesAnAllocation)
{
    // Shows that the counter works at all; if it missed allocations, the zero counts expected
    // below would prove nothing. The two expected here are the vector object made by make_unique
    // and the storage for its ten ints.
    alloccount::Scope scope;
    auto p = std::make_unique<std::vector<int>>(10);
    EXPECT_EQ(scope.count(), 2u);
}

TEST(RealTimeAllocation, PlayerChainBlocks)
{
    DynamicControlForPlayer c(2);
    c.setSampleRate(44100);
    Planes p(2, 512);
    // Runs on across all changes, so the sine also continues over the point where new settings are
    // taken over.
    size_t t = 0;
    for (int change = 0; change < 6; ++change) {
        // A change on the control side (may allocate), then blocks that take it over (must not).
        c.setGainDb(static_cast<float>(change % 3) * 4.0f - 4.0f);
        c.setPan(change % 2 == 0 ? 0.4f : -0.2f);
        // Each round touches another band, with 6 dB on bands 0, 2 and 4 and 0 dB on bands 1, 3
        // and 5, so boosted and flat settings are both taken over.
        c.setEqBandGain(static_cast<unsigned>(change), change % 2 == 0 ? 6.0f : 0.0f);
        c.setTrimDb(-static_cast<float>(change));
        c.setVolumeDb(-2.0f * static_cast<float>(change));
        c.setDcCutEnabled(change % 2 == 1);
        // The setters have run before the counting scope opens; only the blocks and the two
        // queries made along with them have to stay free of allocations.
        EXPECT_EQ(allocationsIn(40,
                                [&](int) {
                                    p.fill(t, 1000.0, 44100.0);
                                    t += 512;
                                    c.process(p.ptrs.data(), 512);
                                    c.getActivity();
                                    c.takePeak(0);
                                }),
                  0u)
            << "change " << change;
    }
}

TEST(RealTimeAllocation, DsdPlayerChainBlocks)
{
    CDsdPlayerDynamicControl c(2);
    CFsConverterDsdDirect listener(2, false);
    // With a listener attached, calls the control makes on it while processing a block fall inside
    // the counted scope as well.
    c.addListener(&listener);
    c.setSampleRate(2822400);
    c.setFadeSongLength(3600.0);
    c.setFade(0, 0, 0.0f, 0.0f);
    Planes p(2, 4096);
    int activity = 0;
    for (int change = 0; change < 4; ++change) {
        c.setMuteRamped(change % 2 == 1);
        c.setVolumeDb(change % 2 == 0 ? 1.0f : -3.0f);
        c.setEqBandGain(5, change % 2 == 0 ? 3.0f : 0.0f);
        EXPECT_EQ(allocationsIn(40,
                                [&](int i) {
                                    // The index restarts with each change, so the sine jumps
                                    // there; only the allocation count matters in this test.
                                    p.fill(static_cast<size_t>(i) * 4096, 1000.0, 2822400.0);
                                    c.processWithMute(p.ptrs.data(), activity, 4096);
                                }),
                  0u)
            << "change " << change;
    }
    // The listener is declared after the control and is therefore destroyed first, so it has to be
    // detached before the end of the scope.
    c.removeListener(&listener);
}

TEST(RealTimeAllocation, RealTimeConverterBlocksAfterRateChanges)
{
    // One converter object goes through all pairs in turn, so each change starts from the state
    // the previous pair left. The list mixes raising and lowering the rate, equal rates, and large
    // whole factors such as 2822400 / 44100 = 64.
    const std::pair<uint64_t, uint64_t> pairs[] = {{44100, 48000}, {2822400, 44100},  {32000, 48000},
                                                   {96000, 96000}, {5644800, 176400}, {48000, 44100}};
    // The largest ratio in the list is 48000 / 32000 = 1.5, about 1536 output samples for 1024
    // input samples, so 8192 leaves ample room.
    Planes in(2, 1024), out(2, 8192);
    for (bool hq : {true, false}) {
        std::unique_ptr<CRealTimeFsConverterPcmOutputBase> conv;
        if (hq)
            conv = std::make_unique<CRealTimeFsConverterPcmOutputHQ>(2);
        else
            conv = std::make_unique<CRealTimeFsConverterPcmOutput>(2);
        for (const auto& pair : pairs) {
            // Setting the rates and resetting stay outside the counted scope and may allocate; the
            // first block after them may not.
            conv->setRates(pair.first, pair.second);
            conv->reset();
            EXPECT_EQ(allocationsIn(10,
                                    [&](int i) {
                                        in.fill(static_cast<size_t>(i) * 1024, 997.0, static_cast<double>(pair.first));
                                        conv->process(in.ptrs.data(), out.ptrs.data(), 1024);
                                    }),
                      0u)
                << (hq ? "HQ " : "light ") << pair.first << " -> " << pair.second;
        }
    }
}

TEST(RealTimeAllocation, DsdConverterBlocks)
{
    DsdPlanes in(2, 8192, 0x69);
    // 8192 bytes hold 65536 samples, so each output plane has room for 131072.
    Planes out(2, 2 * 8192 * 8); // the interpolating converter doubles the count
    CFsConverterDsdDirect direct(2, true);
    CFsConverterDsdDecimation decimation(2, true);
    CFsConverterDsdInterpolation interpolation(2, false);
    const uint8_t* inPtrs[2] = {in.ptrs[0], in.ptrs[1]};
    for (float gain : {0.0f, 2.0f, -1.0f}) {
        // Only the direct converter gets a new gain; the other two simply carry on. Both the gain
        // change and the reset come before counting starts.
        direct.onGainChanged(gain);
        direct.reset();
        EXPECT_EQ(allocationsIn(5,
                                [&](int) {
                                    direct.process(inPtrs, out.ptrs.data(), 8192 * 8);
                                    decimation.process(inPtrs, out.ptrs.data(), 8192 * 8);
                                    interpolation.process(inPtrs, out.ptrs.data(), 8192 * 8);
                                }),
                  0u)
            << gain;
    }
}

TEST(RealTimeAllocation, SwitchedOutputAndMeterBlocks)
{
    CSwitchedDsdOutputMultiCh stage(2);
    CMultiTrackPeakMeter meters;
    Planes in(2, 4096);
    DsdPlanes out(2, 512, 0x96);
    const float* inPtrs[2] = {in.ptrs[0], in.ptrs[1]};
    const uint8_t* outPtrs[2] = {out.ptrs[0], out.ptrs[1]};
    for (int change = 0; change < 6; ++change) {
        // The second channel is one mode ahead of the first, giving the pairs 0/1, 1/2 and 2/0, so
        // the two channels never share a mode and both change in every round.
        stage.setChannelMode(change % 3, 0);
        stage.setChannelMode((change + 1) % 3, 1);
        if (change == 4)
            stage.resetAll();
        // At most two meters, one per plane.
        if (change >= 2)
            meters.removeMeter(0);
        // Round 4 removes a meter without adding one, so the list also shrinks: the rounds run
        // with 1, 2, 2, 2, 1 and 1 meters.
        if (change != 4) {
            auto* m = new CDsdPeakMeter(65536);
            m->setEnabled(true);
            meters.addMeter(m);
        }
        EXPECT_EQ(allocationsIn(30,
                                [&](int i) {
                                    in.fill(static_cast<size_t>(i) * 4096, 1000.0, 2822400.0);
                                    stage.process(inPtrs, out.ptrs.data(), 4096);
                                    // The meters read, through outPtrs, the planes the stage has
                                    // just written; 4096 samples fill the 512 bytes of each plane
                                    // exactly.
                                    meters.process(outPtrs, 4096);
                                    stage.isChannelOverloaded(0);
                                }),
                  0u)
            << "change " << change;
    }
}

TEST(RealTimeAllocation, RingBlocks)
{
    CRingBufferPcm pcm(65536, 2);
    CRingBufferDsd dsd(65536, 2);
    Planes p(2, 1024);
    DsdPlanes d(2, 1024, 0x96);
    const float* src[2] = {p.ptrs[0], p.ptrs[1]};
    const uint8_t* dsrc[2] = {d.ptrs[0], d.ptrs[1]};
    // Every round writes and reads the same amount, so the rings are empty again after it. The 200
    // rounds move 204800 elements per channel through 65536 positions, about three laps, so blocks
    // after a wrap are counted too. The data returns to the planes it came from, which need no
    // refilling.
    EXPECT_EQ(allocationsIn(200,
                            [&](int) {
                                pcm.write(src, 1024);
                                pcm.read(p.ptrs.data(), 1024);
                                dsd.write(dsrc, 1024);
                                dsd.read(d.ptrs.data(), 1024);
                            }),
              0u);
}
