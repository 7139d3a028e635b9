#include "engine/dsp/dsdout/CDsdParallelBufferSwitch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Writes n bytes into both rings (values from the two functions of the running byte number).
template <typename F0, typename F1>
void writeBoth(CDsdParallelBufferSwitch& sw, int64_t n, int64_t& counter, F0 f0, F1 f1)
{
    while (n > 0) {
        const int64_t chunk = std::min(n, sw.getWritableBytes());
        ASSERT_GT(chunk, 0);
        uint8_t* r0 = sw.getWritePointer(0);
        uint8_t* r1 = sw.getWritePointer(1);
        for (int64_t i = 0; i < chunk; ++i) {
            r0[i] = f0(counter + i);
            r1[i] = f1(counter + i);
        }
        sw.advanceWrite(chunk);
        counter += chunk;
        n -= chunk;
    }
}

} // namespace

TEST(DsdParallelBufferSwitch, StartsWithSilenceAndALookAhead)
{
    CDsdParallelBufferSwitch sw;
    EXPECT_EQ(sw.getRingSize(), 4096);
    EXPECT_EQ(sw.getFill(), 512);
    EXPECT_EQ(sw.getWritableBytes(), 3583);
    EXPECT_EQ(sw.getCurrentSource(), 0);
    EXPECT_EQ(sw.getState(), 0);
    EXPECT_EQ(sw.getWritePointer(2), nullptr);
    std::vector<uint8_t> out(16, 0);
    EXPECT_EQ(sw.read(out.data(), 128), 0) << "nothing readable until the writer is ahead by more than 512";
    EXPECT_EQ(sw.read(out.data(), 7), 0);
    int64_t counter = 0;
    writeBoth(
        sw, 10, counter, [](int64_t) { return uint8_t(0x11); }, [](int64_t) { return uint8_t(0x22); });
    EXPECT_EQ(sw.read(out.data(), 16 * 8), 80);
    // The first bytes read are the initial silence of the look-ahead window.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], 0x96);
    sw.advanceWrite(100000);
    EXPECT_EQ(sw.getFill(), 4095) << "writes stop one short of the reader";
    EXPECT_EQ(sw.getWritableBytes(), 0);
}

TEST(DsdParallelBufferSwitch, SelectWithCountdownSwitchesAtTheExactByte)
{
    CDsdParallelBufferSwitch sw;
    sw.select(1, 0);
    EXPECT_EQ(sw.getCurrentSource(), 1);
    int64_t counter = 0;
    writeBoth(
        sw, 3000, counter, [](int64_t) { return uint8_t(0xA0); }, [](int64_t) { return uint8_t(0xB1); });
    std::vector<uint8_t> out(8000);
    // Drain the initial silence first.
    ASSERT_EQ(sw.read(out.data(), 512 * 8), 512 * 8);
    sw.select(0, 100 * 8 + 7); // 100 bytes
    EXPECT_EQ(sw.getState(), 2);
    ASSERT_EQ(sw.read(out.data(), 300 * 8), 300 * 8);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[i], 0xB1) << i;
    for (int i = 100; i < 300; ++i)
        ASSERT_EQ(out[i], 0xA0) << i;
    EXPECT_EQ(sw.getCurrentSource(), 0);
    EXPECT_EQ(sw.getState(), 0);
    sw.select(5, 0); // ignored
    EXPECT_EQ(sw.getCurrentSource(), 0);
    sw.select(1, 4); // below a byte: at once
    EXPECT_EQ(sw.getCurrentSource(), 1);
    EXPECT_EQ(sw.getState(), 0);
}

TEST(DsdParallelBufferSwitch, SearchFindsTheLongestAgreement)
{
    struct Case {
        const char* name;
        int64_t expected;
        uint8_t (*ring1)(int64_t);
    };
    // Ring 0 holds 0x00 everywhere in the window; ring 1 decides where they agree.
    const Case cases[] = {
        {"identical", 511, [](int64_t) { return uint8_t(0x00); }},
        {"all differ", 0, [](int64_t) { return uint8_t(0xFF); }},
        // agreement only in bytes 40..59 (byte 59 ends the longest run)
        {"one stretch", 59, [](int64_t i) { return uint8_t(i >= 40 && i < 60 ? 0x00 : 0xFF); }},
        // two equal stretches: the first wins; a lone bit of agreement elsewhere
        {"first of equals", 20,
         [](int64_t i) {
             return uint8_t((i >= 11 && i <= 20) || (i >= 300 && i <= 309) ? 0x00 : (i == 400 ? 0xFE : 0xFF));
         }},
        // runs continue across bytes: 0x0F then 0xF0 gives 8 agreeing bits over a boundary
        {"across bytes", 101, [](int64_t i) { return uint8_t(i == 100 ? 0xF0 : (i == 101 ? 0x0F : 0xAA)); }},
    };
    for (const Case& c : cases) {
        CDsdParallelBufferSwitch sw;
        int64_t counter = 0;
        // Fill 1024 bytes, read 512 so that the window holds written bytes 0..511.
        writeBoth(
            sw, 1024, counter, [](int64_t) { return uint8_t(0x00); }, c.ring1);
        std::vector<uint8_t> out(1024);
        ASSERT_EQ(sw.read(out.data(), 512 * 8), 512 * 8);
        EXPECT_EQ(sw.findSwitchPoint(), c.expected) << c.name;
    }
}

TEST(DsdParallelBufferSwitch, SelectAtBestPointCountsDownSearchesThenSwitches)
{
    CDsdParallelBufferSwitch sw; // source 0
    int64_t counter = 0;
    // Rings agree only in written bytes 700..709.
    writeBoth(
        sw, 2000, counter, [](int64_t) { return uint8_t(0x3C); },
        [](int64_t i) { return uint8_t(i >= 700 && i < 710 ? 0x3C : 0xC3); });
    std::vector<uint8_t> out(2000);
    ASSERT_EQ(sw.read(out.data(), 512 * 8), 512 * 8); // initial silence
    sw.selectAtBestPoint(1, 100 * 8);
    EXPECT_EQ(sw.getState(), 3);
    // After 100 bytes (written 0..99), the window covers written 100..611: no agreement at all, so the
    // switch is immediate at written byte 100.
    ASSERT_EQ(sw.read(out.data(), 200 * 8), 200 * 8);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[i], 0x3C);
    for (int i = 100; i < 200; ++i)
        ASSERT_EQ(out[i], 0xC3) << i;
    EXPECT_EQ(sw.getCurrentSource(), 1);
    // Back to ring 0 with a countdown of 300 bytes: the reader is at written byte 200, so the window
    // after the countdown covers written 500..1011 and its only agreement is 700..709: offset 209.
    sw.selectAtBestPoint(0, 300 * 8);
    ASSERT_EQ(sw.read(out.data(), 1000 * 8), 1000 * 8);
    for (int i = 0; i < 1000; ++i) {
        const int w = 200 + i;
        const uint8_t ring1 = (w >= 700 && w < 710) ? 0x3C : 0xC3;
        ASSERT_EQ(out[i], i < 509 ? ring1 : 0x3C) << i;
    }
    EXPECT_EQ(sw.getCurrentSource(), 0);
    EXPECT_EQ(sw.getState(), 0);
}

TEST(DsdParallelBufferSwitch, RequestAndImmediateSearch)
{
    CDsdParallelBufferSwitch sw;
    sw.requestSwitch(0); // already current
    EXPECT_EQ(sw.getState(), 0);
    sw.requestSwitch(3);
    EXPECT_EQ(sw.getState(), 0);
    sw.requestSwitch(1);
    EXPECT_EQ(sw.getState(), 1);
    EXPECT_EQ(sw.getCurrentSource(), 0);
    sw.requestSwitch(1); // only from idle
    EXPECT_EQ(sw.getState(), 1);
    sw.select(0, 0); // current source: back to idle without a switch
    EXPECT_EQ(sw.getState(), 0);
    EXPECT_EQ(sw.getCurrentSource(), 0);
    // Below a byte the search runs at once; identical (silent) rings give 511.
    sw.selectAtBestPoint(1, 0);
    EXPECT_EQ(sw.getState(), 4);
    EXPECT_EQ(sw.getCountdown(), 511);
    sw.selectAtBestPoint(0, 800); // the current source: cancel
    EXPECT_EQ(sw.getState(), 0);
    EXPECT_EQ(sw.getCurrentSource(), 0);
    // Rings that differ everywhere: the search returns 0 and the switch is immediate.
    int64_t counter = 0;
    writeBoth(
        sw, 600, counter, [](int64_t) { return uint8_t(0x00); }, [](int64_t) { return uint8_t(0xFF); });
    std::vector<uint8_t> out(600);
    ASSERT_EQ(sw.read(out.data(), 600 * 8), 600 * 8);
    sw.selectAtBestPoint(1, 7);
    EXPECT_EQ(sw.getCurrentSource(), 1);
    EXPECT_EQ(sw.getState(), 0);
    // Reset keeps the source.
    sw.reset();
    EXPECT_EQ(sw.getCurrentSource(), 1);
    EXPECT_EQ(sw.getFill(), 512);
}
