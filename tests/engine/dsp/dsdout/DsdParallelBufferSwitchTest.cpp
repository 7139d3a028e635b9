#include "engine/dsp/dsdout/CDsdParallelBufferSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The running difference between the output and the stream it changes to (bit units): once the output reads that
// stream it holds still, so the level it held just before must be the value it keeps, or the low-pass shows a step;
// and on the way there its level must move gently, or the low-pass shows the step where it moves.
struct SwitchTrace {
    int64_t switchAt = -1;    // first output byte read from ring 1
    double levelBefore = 0.0; // mean of the running difference over the 256 bits before the switch
    int32_t held = 0;         // its value at the switch
    double largestMove = 0.0; // largest difference between its means over the 256 bits after and before a bit
};

SwitchTrace traceSwitch(const std::vector<uint8_t>& out, const std::vector<uint8_t>& ring1)
{
    SwitchTrace t;
    std::vector<int32_t> running(out.size() * 8 + 1, 0);
    for (size_t i = 0; i < out.size() * 8; ++i) {
        const int bit = 7 - static_cast<int>(i % 8);
        running[i + 1] = running[i] + ((out[i / 8] >> bit) & 1) - ((ring1[i / 8] >> bit) & 1);
    }
    for (size_t b = out.size(); b-- > 0;)
        if (out[b] != ring1[b]) {
            t.switchAt = static_cast<int64_t>(b) + 1;
            break;
        }
    const auto at = static_cast<size_t>(std::max<int64_t>(t.switchAt, 0)) * 8;
    t.held = running[at];
    double sum = 0.0;
    for (size_t i = at - std::min<size_t>(at, 256); i < at; ++i)
        sum += running[i];
    t.levelBefore = sum / static_cast<double>(std::min<size_t>(at, 256));
    std::vector<int64_t> sums(running.size() + 1, 0);
    for (size_t i = 0; i < running.size(); ++i)
        sums[i + 1] = sums[i] + running[i];
    for (size_t p = 256; p + 256 <= running.size(); ++p) {
        const double after = static_cast<double>(sums[p + 256] - sums[p]) / 256.0;
        const double before = static_cast<double>(sums[p] - sums[p - 256]) / 256.0;
        t.largestMove = std::max(t.largestMove, std::fabs(after - before));
    }
    return t;
}

// Two streams of one signal whose running difference alternates around a level: the output changes over only once
// that difference holds a whole number at the level the output glided to (a hard change would leave half a step),
// and from there it is the other ring byte for byte.
TEST(DsdParallelBufferSwitch, TheChangeKeepsTheLevelOfTheRunningDifference)
{
    struct Case {
        const char* name;
        uint8_t (*ring1)(int64_t);
        double level; // of the running difference of ring 0 (0xAA) against ring 1
    };
    const Case cases[] = {
        // 0xAA against 0x55: the difference steps +1, -1 at every bit pair, around 0.5
        {"odd level", [](int64_t) { return uint8_t(0x55); }, 0.5},
        // ring 1 is 0xAA but for one transposed pair in every fourth byte: around 0.0625
        {"near a whole number", [](int64_t i) { return uint8_t(i % 4 == 0 ? 0x6A : 0xAA); }, 0.0625},
    };
    for (const Case& c : cases) {
        CDsdParallelBufferSwitch sw; // source 0
        int64_t counter = 0;
        writeBoth(
            sw, 2048, counter, [](int64_t) { return uint8_t(0xAA); }, c.ring1);
        std::vector<uint8_t> out(1024);
        ASSERT_EQ(sw.read(out.data(), 512 * 8), 512 * 8); // the initial silence
        sw.selectAtBestPoint(1, 0, true);
        ASSERT_EQ(sw.read(out.data(), 1024 * 8), 1024 * 8);
        EXPECT_EQ(sw.getCurrentSource(), 1) << c.name;
        std::vector<uint8_t> ring1(1024);
        for (int64_t i = 0; i < 1024; ++i)
            ring1[static_cast<size_t>(i)] = c.ring1(i);
        const SwitchTrace t = traceSwitch(out, ring1);
        ASSERT_GT(t.switchAt, 0) << c.name;
        ASSERT_LT(t.switchAt, 512) << c.name << ": within the look-ahead";
        EXPECT_NEAR(t.held, c.level, 0.5) << c.name << ": the whole number next to the level";
        EXPECT_NEAR(t.levelBefore, t.held, 0.2) << c.name << ": the level glided onto it";
        // Half a bit of level moved over most of the window: under 0.06 between neighbouring 256-bit means (a glide
        // over half the window reads 0.07, a cut 0.5).
        EXPECT_LT(t.largestMove, 0.06) << c.name << ": the level moved gently";
    }
}

TEST(DsdParallelBufferSwitch, SelectAtBestPointCountsDownSearchesThenSwitches)
{
    CDsdParallelBufferSwitch sw; // source 0
    int64_t counter = 0;
    writeBoth(
        sw, 1200, counter, [](int64_t) { return uint8_t(0x3C); }, [](int64_t) { return uint8_t(0x3C); });
    std::vector<uint8_t> out(2048);
    ASSERT_EQ(sw.read(out.data(), 512 * 8), 512 * 8); // initial silence
    sw.selectAtBestPoint(1, 100 * 8, true);
    EXPECT_EQ(sw.getState(), 3);
    // After 100 bytes the rings agree over the whole window: the switch is immediate.
    ASSERT_EQ(sw.read(out.data(), 99 * 8), 99 * 8);
    EXPECT_EQ(sw.getCurrentSource(), 0);
    ASSERT_EQ(sw.read(out.data(), 2 * 8), 2 * 8);
    EXPECT_EQ(sw.getCurrentSource(), 1);
    EXPECT_EQ(sw.getState(), 0);
    // Back to ring 0 with a countdown of 1199 bytes, where ring 0 differs (written bytes 1200 on): nothing changes
    // before the countdown ends; the search then plans the change within the look-ahead, and the output from the
    // change on is ring 0's.
    writeBoth(
        sw, 1500, counter, [](int64_t) { return uint8_t(0xC3); }, [](int64_t) { return uint8_t(0x3C); });
    sw.selectAtBestPoint(0, 1199 * 8, false);
    ASSERT_EQ(sw.read(out.data(), 1199 * 8), 1199 * 8); // written bytes 101..1299
    for (int i = 0; i < 1199; ++i)
        ASSERT_EQ(out[i], 0x3C) << i;
    EXPECT_EQ(sw.getCurrentSource(), 1);
    EXPECT_EQ(sw.getState(), 4);
    const int64_t countdown = sw.getCountdown();
    EXPECT_GT(countdown, 0);
    EXPECT_LT(countdown, 512);
    ASSERT_EQ(sw.read(out.data(), 512 * 8), 512 * 8);
    for (int64_t i = countdown; i < 512; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0xC3) << i;
    EXPECT_EQ(sw.getCurrentSource(), 0);
    EXPECT_EQ(sw.getState(), 0);
}

// Streams no path of the search can follow over the window (all ones against all zeros): a change that cannot wait
// (the output leaves the file's bits for a fade) happens at once, as a small step is better than playing on unfaded;
// one that can wait (the return to the file's bits) stays on the current stream, unaltered, and searches again
// kRetryBytes later, where it changes over.
TEST(DsdParallelBufferSwitch, ASearchThatFindsNoPointChangesAtOnceOrWaitsForALaterWindow)
{
    for (const bool mayWait : {false, true}) {
        SCOPED_TRACE(mayWait ? "may wait" : "cannot wait");
        CDsdParallelBufferSwitch sw; // source 0
        int64_t counter = 0;
        const auto ring0 = [](int64_t i) { return uint8_t(i < CDsdParallelBufferSwitch::kRetryBytes ? 0xFF : 0x3C); };
        const auto ring1 = [](int64_t i) { return uint8_t(i < CDsdParallelBufferSwitch::kRetryBytes ? 0x00 : 0x3C); };
        writeBoth(sw, 3000, counter, ring0, ring1);
        std::vector<uint8_t> out(1024);
        ASSERT_EQ(sw.read(out.data(), 512 * 8), 512 * 8); // the initial silence
        sw.selectAtBestPoint(1, 0, mayWait);
        if (!mayWait) {
            EXPECT_EQ(sw.getCurrentSource(), 1);
            EXPECT_EQ(sw.getState(), 0);
            ASSERT_EQ(sw.read(out.data(), 1024 * 8), 1024 * 8);
            EXPECT_EQ(std::count(out.begin(), out.end(), 0x00), 1024) << "the other stream's own bytes";
            continue;
        }
        EXPECT_EQ(sw.getCurrentSource(), 0);
        EXPECT_EQ(sw.getState(), 3);
        EXPECT_EQ(sw.getCountdown(), CDsdParallelBufferSwitch::kRetryBytes);
        int64_t read = 0;
        while (read < CDsdParallelBufferSwitch::kRetryBytes) {
            ASSERT_EQ(sw.read(out.data(), 1024 * 8), 1024 * 8);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xFF) << "byte " << read + static_cast<int64_t>(i)
                                        << ": the current stream, unaltered";
            read += 1024;
            writeBoth(sw, 1024, counter, ring0, ring1);
        }
        EXPECT_EQ(sw.getCurrentSource(), 1) << "the search of the later window changed over";
        EXPECT_EQ(sw.getState(), 0);
    }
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
    // Below a byte the search runs at once; rings that agree (the silence) change over at once.
    sw.selectAtBestPoint(1, 7, true);
    EXPECT_EQ(sw.getCurrentSource(), 1);
    EXPECT_EQ(sw.getState(), 0);
    sw.selectAtBestPoint(1, 800, true); // the current source: nothing to do
    EXPECT_EQ(sw.getState(), 0);
    EXPECT_EQ(sw.getCountdown(), 0);
    // Reset keeps the source.
    sw.reset();
    EXPECT_EQ(sw.getCurrentSource(), 1);
    EXPECT_EQ(sw.getFill(), 512);
}
