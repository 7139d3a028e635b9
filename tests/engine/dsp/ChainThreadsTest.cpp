// The signal chain driven the way the players drive it: a control thread changes settings, a player thread fills a
// ring, a render thread drains it through the chain. CI runs these suites under ThreadSanitizer, and every unit test
// under AddressSanitizer: no report, no crash, and the output stays finite, bounded and (for PCM) free of jumps.
#include "engine/dsp/buffers/CRingBufferDsd.h"
#include "engine/dsp/buffers/CRingBufferPcm.h"
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "engine/dsp/dsdout/CSwitchedDsdOutputMultiCh.h"
#include "engine/dsp/dynamics/CDsdPlayerDynamicControl.h"
#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "engine/dsp/meters/CDsdPeakMeter.h"
#include "engine/dsp/meters/CMultiTrackPeakMeter.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"
#include "engine/dsp/realtime/CRealTimeHandover.h"
#include "engine/dsp/realtime/ScopedNoDenormals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Rounds {
    long control = 0;
    long player = 0;
    long render = 0;
};

// Runs `player` and `render` in loops on their own threads (with flush-to-zero, as the players' threads) and
// `control` in a loop on this thread, for `seconds` and until each has run `minRounds` times.
template <class Control, class Player, class Render>
Rounds runThreeThreads(double seconds, long minRounds, Control control, Player player, Render render)
{
    std::atomic<bool> stop{false};
    std::atomic<long> playerRounds{0}, renderRounds{0};
    std::thread playerThread([&] {
        const ScopedNoDenormals noDenormals;
        while (!stop.load(std::memory_order_relaxed)) {
            player();
            playerRounds.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::thread renderThread([&] {
        const ScopedNoDenormals noDenormals;
        while (!stop.load(std::memory_order_relaxed)) {
            render();
            renderRounds.fetch_add(1, std::memory_order_relaxed);
        }
    });
    Rounds r;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto deadline = end + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           (std::chrono::steady_clock::now() < end || r.control < minRounds || playerRounds.load() < minRounds ||
            renderRounds.load() < minRounds)) {
        control(r.control);
        ++r.control;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    playerThread.join();
    renderThread.join();
    r.player = playerRounds.load();
    r.render = renderRounds.load();
    return r;
}

struct Planes {
    std::vector<std::vector<float>> data;
    std::vector<float*> ptrs;
    Planes(int channels, size_t n) : data(static_cast<size_t>(channels), std::vector<float>(n))
    {
        for (auto& d : data)
            ptrs.push_back(d.data());
    }
};

struct DsdPlanes {
    std::vector<std::vector<uint8_t>> data;
    std::vector<uint8_t*> ptrs;
    std::vector<const uint8_t*> cptrs;
    DsdPlanes(int channels, size_t bytes) : data(static_cast<size_t>(channels), std::vector<uint8_t>(bytes, 0x96))
    {
        for (auto& d : data) {
            ptrs.push_back(d.data());
            cptrs.push_back(d.data());
        }
    }
};

// A fifth of a second (a whole number of cycles) of a 1 kHz tone at half modulation, modulated to DSD64: a looped
// DSD source.
std::vector<uint8_t> dsdTone(double phase)
{
    const size_t bits = 2822400 / 5;
    std::vector<float> x(bits);
    for (size_t i = 0; i < bits; ++i)
        x[i] = static_cast<float>(0.25 * std::sin(kTwoPi * 1000.0 * static_cast<double>(i) / 2822400.0 + phase));
    std::vector<uint8_t> out(bits / 8);
    CDeltaSigmaModulatorMultiCh mod(1);
    const float* in[1] = {x.data()};
    uint8_t* o[1] = {out.data()};
    mod.process(in, o, static_cast<int>(bits));
    return out;
}

} // namespace

// Rate and quality changes while the player thread converts: the converter's stages (and, for a quality switch, the
// whole converter) are built on the control thread and handed over at a block boundary.
TEST(ChainThreads, RealTimeConvertersWithRateAndQualityChanges)
{
    CRealTimeHandover<CRealTimeFsConverterPcmOutputBase> converters(
        std::make_unique<CRealTimeFsConverterPcmOutputHQ>(2));
    converters.latest()->setRates(44100, 48000);
    CRingBufferPcm ring(1 << 16, 2);
    const std::pair<uint64_t, uint64_t> pairs[] = {{44100, 48000},  {48000, 44100},   {96000, 44100},
                                                   {44100, 44100},  {2822400, 88200}, {32000, 48000},
                                                   {192000, 96000}, {88200, 176400},  {5644800, 44100}};
    std::mt19937 rng(11);
    std::atomic<long> bad{0};
    Planes in(2, 1024), out(2, 8192), drained(2, 512);
    size_t inputFrames = 0;
    const Rounds r = runThreeThreads(
        0.4, 30,
        [&](long) {
            const auto& p = pairs[rng() % std::size(pairs)];
            const bool hq = rng() % 2 == 0;
            CRealTimeFsConverterPcmOutputBase* current = converters.latest();
            const bool currentHq = dynamic_cast<CRealTimeFsConverterPcmOutputHQ*>(current) != nullptr;
            if (hq != currentHq) {
                std::unique_ptr<CRealTimeFsConverterPcmOutputBase> next;
                if (hq)
                    next = std::make_unique<CRealTimeFsConverterPcmOutputHQ>(2);
                else
                    next = std::make_unique<CRealTimeFsConverterPcmOutput>(2);
                next->setRates(p.first, p.second);
                converters.publish(std::move(next));
            } else {
                current->setRates(p.first, p.second);
                if (rng() % 4 == 0)
                    current->reset();
            }
        },
        [&] {
            CRealTimeFsConverterPcmOutputBase* conv = converters.acquire();
            const double rate = static_cast<double>(conv->getInputRate());
            for (int ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < 1024; ++i)
                    in.data[ch][i] = static_cast<float>(
                        0.25 * std::sin(kTwoPi * 997.0 * static_cast<double>(inputFrames + i) / rate));
            inputFrames += 1024;
            const int64_t got = conv->process(in.ptrs.data(), out.ptrs.data(), 1024);
            if (got < 0 || got > 8192) {
                bad.fetch_add(1);
                return;
            }
            const float* src[2] = {out.ptrs[0], out.ptrs[1]};
            ring.write(src, static_cast<uint64_t>(got));
            if (ring.getFreeSamples() < 8192)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        },
        [&] {
            const uint64_t got = ring.read(drained.ptrs.data(), 512);
            for (uint64_t i = 0; i < got; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    if (!std::isfinite(drained.data[ch][i]) || std::abs(drained.data[ch][i]) > 2.0f)
                        bad.fetch_add(1);
            if (got == 0)
                std::this_thread::yield();
        });
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GE(r.player, 30);
}

// Mode requests, resets and overload queries from the control thread while the render thread emits the stream.
TEST(ChainThreads, SwitchedDsdOutputWithModeChanges)
{
    CSwitchedDsdOutputMultiCh stage(2);
    CRingBufferPcm ring(1 << 16, 2);
    std::mt19937 rng(5);
    std::atomic<long> shortBlocks{0};
    Planes in(2, 4096), fill(2, 4096);
    DsdPlanes out(2, 512);
    size_t produced = 0;
    auto tone = [&](Planes& p) {
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < 4096; ++i)
                p.data[ch][i] = static_cast<float>(
                    0.25 * std::sin(kTwoPi * 1000.0 * static_cast<double>(produced + i) / 2822400.0));
        produced += 4096;
    };
    runThreeThreads(
        0.4, 20,
        [&](long round) {
            for (int ch = 0; ch < 2; ++ch)
                stage.setChannelMode(static_cast<int>(rng() % 3), ch);
            if (round % 17 == 0)
                stage.resetAll();
            (void)stage.isChannelOverloaded(static_cast<int>(rng() % 2));
            (void)stage.isChannelDirect(0);
            (void)stage.isChannelDirectMuted(1);
        },
        [&] {
            if (ring.getFreeSamples() < 4096) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                return;
            }
            tone(fill);
            const float* src[2] = {fill.ptrs[0], fill.ptrs[1]};
            ring.write(src, 4096);
        },
        [&] {
            if (ring.getReadableSamples() < 4096) {
                std::this_thread::yield();
                return;
            }
            ring.read(in.ptrs.data(), 4096);
            const float* ip[2] = {in.ptrs[0], in.ptrs[1]};
            if (stage.process(ip, out.ptrs.data(), 4096) != 4096)
                shortBlocks.fetch_add(1);
        });
    EXPECT_EQ(shortBlocks.load(), 0);

    // Afterwards the stage still works: with both channels modulated, the stream carries the 1 kHz tone at its
    // level (the modulator's in-band gain is 1).
    for (int ch = 0; ch < 2; ++ch)
        stage.setChannelMode(2, ch);
    std::vector<uint8_t> stream;
    for (int block = 0; block < 72; ++block) {
        tone(in);
        const float* ip[2] = {in.ptrs[0], in.ptrs[1]};
        ASSERT_EQ(stage.process(ip, out.ptrs.data(), 4096), 4096);
        if (block >= 8)
            stream.insert(stream.end(), out.data[0].begin(), out.data[0].end());
    }
    EXPECT_FALSE(stage.isChannelDirect(0));
    EXPECT_FALSE(stage.isChannelDirectMuted(0));
    double re = 0.0, im = 0.0;
    const size_t bits = stream.size() * 8;
    for (size_t i = 0; i < bits; ++i) {
        const double v = (stream[i / 8] >> (7 - i % 8)) & 1 ? 1.0 : -1.0;
        const double w = kTwoPi * 1000.0 * static_cast<double>(i) / 2822400.0;
        re += v * std::cos(w);
        im += v * std::sin(w);
    }
    EXPECT_NEAR(2.0 * std::hypot(re, im) / static_cast<double>(bits), 0.25, 0.02);
}

// Meters added, removed, read, held and released while the render thread meters every block.
TEST(ChainThreads, MetersWithListChanges)
{
    CMultiTrackPeakMeter meters;
    for (int ch = 0; ch < 2; ++ch) {
        auto* m = new CDsdPeakMeter(65536);
        m->setEnabled(true);
        meters.addMeter(m);
    }
    const std::vector<uint8_t> tones[2] = {dsdTone(0.0), dsdTone(1.0)};
    CRingBufferDsd ring(1 << 18, 2);
    std::atomic<long> outOfRange{0};
    DsdPlanes block(2, 512);
    size_t at = 0;
    runThreeThreads(
        0.4, 30,
        [&](long round) {
            for (uint32_t i = 0; i < meters.getCount(); ++i) {
                CPeakMeterBase* m = meters.getMeter(i);
                const float db = m->getPeakDb();
                // Reads come every 0.2 ms, so a read often sees only a block or two since the last one; the
                // detector's largest 48-bit sum there may fall near a zero crossing of the tone, and the accurate
                // value at that place can then lie far below the tone's peak. What must never appear is garbage.
                if (!(db == -200.0f || (db > -120.0f && db < 0.6f)))
                    outOfRange.fetch_add(1);
                if (round % 7 == 0)
                    m->setHeld(round % 14 == 0);
            }
            if (round % 5 == 0) {
                meters.removeMeter(static_cast<uint32_t>(round % 2));
                auto* m = new CDsdPeakMeter(65536);
                m->setEnabled(true);
                meters.addMeter(m);
            }
            if (round % 11 == 0)
                meters.getMeter(0)->clearPeak();
        },
        [&] {
            if (ring.getFreeBytes() < 4096) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                return;
            }
            const uint8_t* src[2] = {tones[0].data() + at, tones[1].data() + at};
            ring.write(src, 4096);
            at = (at + 4096) % (tones[0].size() - 4096);
        },
        [&] {
            if (ring.getReadableBytes() < 512) {
                std::this_thread::yield();
                return;
            }
            ring.read(block.ptrs.data(), 512);
            meters.process(block.cptrs.data(), 512 * 8);
        });
    EXPECT_EQ(outOfRange.load(), 0);
    EXPECT_EQ(meters.getCount(), 2u);
}

// The PCM player's chain: gain, equaliser, pan, DC cut, trim and volume change on the control thread, the player
// thread fills the ring and touches the fade settings, the render thread runs the chain. No change may make the
// output jump: every step between samples stays within twice the largest steady step the settings allow.
TEST(ChainThreads, PlayerChainWithSettingChanges)
{
    DynamicControlForPlayer chain(2);
    chain.setSampleRate(44100);
    CRingBufferPcm ring(1 << 15, 2);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // A 200 Hz tone at 0.05; the settings below lift it by at most about 25 dB.
    constexpr double kHz = 200.0, kAmplitude = 0.05;
    const double maxSteadyStep = kAmplitude * 18.0 * kTwoPi * kHz / 44100.0;
    std::atomic<long> jumps{0}, nonFinite{0};
    Planes fill(2, 512), block(2, 512);
    size_t produced = 0;
    float last[2] = {0.0f, 0.0f};
    bool haveLast = false;
    runThreeThreads(
        0.4, 30,
        [&](long round) {
            switch (round % 6) {
            case 0:
                chain.setGainDb(-12.0f + 18.0f * unit(rng));
                break;
            case 1:
                chain.setEqBandGain(static_cast<unsigned>(rng() % 10), -12.0f + 18.0f * unit(rng));
                break;
            case 2:
                chain.setPan(-1.0f + 2.0f * unit(rng));
                break;
            case 3:
                chain.setVolumeDb(-30.0f * unit(rng));
                break;
            case 4:
                chain.setTrimDb(-6.0f * unit(rng));
                break;
            default:
                chain.setDcCutEnabled(rng() % 2 == 0);
                if (rng() % 8 == 0)
                    for (unsigned b = 0; b < 10; ++b)
                        chain.setEqBandGain(b, 0.0f);
                break;
            }
            (void)chain.getActivity();
        },
        [&] {
            if (ring.getFreeSamples() < 512) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                return;
            }
            for (int ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < 512; ++i)
                    fill.data[ch][i] = static_cast<float>(
                        kAmplitude * std::sin(kTwoPi * kHz * static_cast<double>(produced + i) / 44100.0));
            produced += 512;
            const float* src[2] = {fill.ptrs[0], fill.ptrs[1]};
            ring.write(src, 512);
            chain.setFadeSongLength(3600.0);
            chain.setFadeStartOffset(0.001);
        },
        [&] {
            if (ring.getReadableSamples() < 512) {
                std::this_thread::yield();
                return;
            }
            ring.read(block.ptrs.data(), 512);
            chain.process(block.ptrs.data(), 512);
            (void)chain.takePeak(0);
            for (int ch = 0; ch < 2; ++ch) {
                float previous = last[ch];
                for (size_t i = 0; i < 512; ++i) {
                    const float v = block.data[ch][i];
                    if (!std::isfinite(v))
                        nonFinite.fetch_add(1);
                    else if ((haveLast || i > 0) && std::abs(v - previous) > 2.0 * maxSteadyStep)
                        jumps.fetch_add(1);
                    previous = v;
                }
                last[ch] = previous;
            }
            haveLast = true;
        });
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_EQ(jumps.load(), 0);
}

// The DSD player's render path: DSD from the ring through the direct converter (a gain listener), the DSD chain
// with its mute, the switched output and the meters. The control thread changes gain, trim, volume, equaliser, pan,
// fades and mute; the player thread fills the ring and registers and removes further gain listeners, as the
// buffering strategies do when they are rebuilt.
TEST(ChainThreads, DsdPlayerChainWithSettingChanges)
{
    CDsdPlayerDynamicControl chain(2);
    chain.setSampleRate(2822400);
    chain.setFadeSongLength(3600.0);
    chain.setFade(0, 0, 0.0f, 0.0f);
    CFsConverterDsdDirect converter(2, false);
    chain.addListener(&converter);
    CSwitchedDsdOutputMultiCh output(2);
    CMultiTrackPeakMeter meters;
    for (int ch = 0; ch < 2; ++ch) {
        auto* m = new CDsdPeakMeter(65536);
        m->setEnabled(true);
        meters.addMeter(m);
    }
    const std::vector<uint8_t> tones[2] = {dsdTone(0.0), dsdTone(2.0)};
    CRingBufferDsd ring(1 << 18, 2);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::atomic<long> bad{0};
    DsdPlanes source(2, 512), dsdOut(2, 512);
    Planes floats(2, 4096);
    size_t at = 0;
    runThreeThreads(
        0.4, 20,
        [&](long round) {
            switch (round % 8) {
            case 0:
                chain.setGainDb(-6.0f + 9.0f * unit(rng));
                break;
            case 1:
                chain.setTrimDb(-3.0f * unit(rng));
                break;
            case 2:
                chain.setVolumeDb(-20.0f + 21.0f * unit(rng));
                break;
            case 3:
                chain.setEqBandGain(static_cast<unsigned>(rng() % 10), -6.0f + 12.0f * unit(rng));
                break;
            case 4:
                chain.setPan(-0.5f + unit(rng));
                break;
            case 5:
                chain.setMuteRamped(rng() % 3 == 0);
                break;
            case 6:
                if (rng() % 4 == 0)
                    chain.setMuteNow(false);
                chain.setFade(1, 1, 0.1f, 0.1f);
                break;
            default:
                (void)output.isChannelDirectMuted(0);
                (void)output.isChannelOverloaded(1);
                (void)meters.getMeter(0)->getPeakDb();
                (void)chain.getMuteState();
                break;
            }
        },
        [&] {
            if (ring.getFreeBytes() < 4096) {
                // A strategy being rebuilt: a converter registered and removed again.
                CFsConverterDsdDirect extra(2, false);
                chain.addListener(&extra);
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                chain.removeListener(&extra);
                return;
            }
            const uint8_t* src[2] = {tones[0].data() + at, tones[1].data() + at};
            ring.write(src, 4096);
            at = (at + 4096) % (tones[0].size() - 4096);
        },
        [&] {
            if (ring.getReadableBytes() < 512) {
                std::this_thread::yield();
                return;
            }
            ring.read(source.ptrs.data(), 512);
            const bool before = converter.isFiltering();
            const uint64_t got = converter.process(source.cptrs.data(), floats.ptrs.data(), 4096);
            int activity = 0;
            chain.processWithMute(floats.ptrs.data(), activity, static_cast<uint32_t>(got));
            for (int ch = 0; ch < 2; ++ch)
                for (float v : floats.data[ch])
                    if (!std::isfinite(v) || std::abs(v) > 50.0f)
                        bad.fetch_add(1);
            const int mode = activity == 0 ? 0 : (activity == 2 && !before && !converter.isFiltering() ? 1 : 2);
            for (int ch = 0; ch < 2; ++ch)
                output.setChannelMode(mode, ch);
            const float* ip[2] = {floats.ptrs[0], floats.ptrs[1]};
            if (output.process(ip, dsdOut.ptrs.data(), 4096) != 4096)
                bad.fetch_add(1);
            meters.process(dsdOut.cptrs.data(), 4096);
        });
    chain.removeListener(&converter);
    EXPECT_EQ(bad.load(), 0);
}
