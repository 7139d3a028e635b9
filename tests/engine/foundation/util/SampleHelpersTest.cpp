/*
 * Exercises the sample buffer routines: time splitting, decibel conversion, peak search,
 * unpacking, conversion to float, copying, clearing, gain, clamping and fades. Audio is passed as
 * an array of plane pointers, one per channel, and a null destination plane means that the channel
 * is skipped. Expected values come from small hand-made inputs or from a plain scalar loop run
 * over the same data. Buffers are often larger than the processed range and filled with a marker
 * value, so that a write outside the range shows up. Several tests pass the same memory as source
 * and destination, because the routines have to work in place.
 */
#include "engine/foundation/util/SampleHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// The fixed seed makes a failure repeatable. With the default scale of 2 about half of the values
// lie outside -1 to 1, which gives the clamp test something to cut.
std::vector<float> randomFloats(size_t n, unsigned seed, float scale = 2.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-scale, scale);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

// Lengths around the vector widths, so that both the vector body and the scalar tail are exercised.
const uint64_t lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100};

} // namespace

TEST(SampleHelpers, SplitSecondsToHms)
{
    struct Case {
        double in;
        int h, m;
        float s;
    };
    // 3725.5 is 1 * 3600 + 2 * 60 + 5.5. Negative times count as zero, and hours do not wrap at a
    // day: 90061 gives 25 hours, 1 minute and 1 second.
    const Case cases[] = {
        {3725.5, 1, 2, 5.5f}, {-3.0, 0, 0, 0.0f}, {0.0, 0, 0, 0.0f},      {59.25, 0, 0, 59.25f},  {60.0, 0, 1, 0.0f},
        {3600.0, 1, 0, 0.0f}, {-0.5, 0, 0, 0.0f}, {7322.75, 2, 2, 2.75f}, {90061.0, 25, 1, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The start values are impossible results, so an output that is never written fails the
        // comparison.
        int h = -1, m = -1;
        float s = -1.0f;
        splitSecondsToHms(c.in, h, m, s);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(m, c.m);
        EXPECT_FLOAT_EQ(s, c.s);
    }
}

TEST(SampleHelpers, SplitSecondsHugeAndNaNStayDefined)
{
    int h = -1, m = -1;
    float s = -1.0f;
    // 1e300 seconds is far beyond what an int can hold. Only a positive hour count is required,
    // which leaves the exact limit open.
    splitSecondsToHms(1e300, h, m, s);
    EXPECT_GT(h, 0);
    splitSecondsToHms(std::nan(""), h, m, s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
}

TEST(SampleHelpers, DecibelsToGain)
{
    EXPECT_FLOAT_EQ(decibelsToGain(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(decibelsToGain(-20.0f), 0.1f);
    EXPECT_FLOAT_EQ(decibelsToGain(20.0f), 10.0f);
    EXPECT_NEAR(decibelsToGain(-6.0f), 0.501187f, 1e-6);
}

TEST(SampleHelpers, PeakLevelTable)
{
    // The table holds 128 gains in half-decibel steps, from -60 dB at index 0 to +3.5 dB at index
    // 127. Index 120 is 0.5 * 120 - 60 = 0 dB, a gain of 1.
    EXPECT_FLOAT_EQ(peakLevelTable[0], 0.001f);
    EXPECT_FLOAT_EQ(peakLevelTable[120], 1.0f);
    EXPECT_NEAR(peakLevelTable[127], std::pow(10.0, 3.5 / 20.0), 1e-6);
    // The tolerance works out at one millionth of the entry itself, so small gains are checked as
    // closely as large ones.
    for (int k = 0; k < 128; ++k)
        EXPECT_NEAR(peakLevelTable[k], std::pow(10.0, (0.5 * k - 60.0) / 20.0), 1e-7 * peakLevelTable[k] * 10);
}

TEST(SampleHelpers, FindPeakLevel)
{
    struct Case {
        float peak;
        float dB;
    };
    // Levels are rounded up to the next half decibel: 0.0011 is about -59.2 dB and reads -59, and
    // 1.01 is about 0.09 dB and reads 0.5. Silence reads -60, and anything above the table reads
    // 3.5.
    const Case cases[] = {{1.0f, 0.0f},  {-1.0f, 0.0f},   {0.0005f, -60.0f}, {0.0f, -60.0f},
                          {2.0f, 3.5f},  {0.5f, -6.0f},   {0.1f, -20.0f},    {0.0011f, -59.0f},
                          {1.01f, 0.5f}, {1000.0f, 3.5f}, {0.001f, -60.0f}};
    for (uint64_t n : {1u, 7u, 8u, 9u, 37u}) {
        for (const auto& c : cases) {
            // The peak is placed first, in the middle and last, so that a search which misses its
            // first sample or the tail after a block is caught.
            for (uint64_t at : {uint64_t(0), n / 2, n - 1}) {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " peak=" << c.peak << " at=" << at);
                std::vector<float> v(n, 0.0f);
                v[at] = c.peak;
                EXPECT_FLOAT_EQ(findPeakLevel(v.data(), n), c.dB);
            }
        }
    }
    EXPECT_FLOAT_EQ(findPeakLevel(nullptr, 0), -60.0f);
}

TEST(SampleHelpers, FindPeakLevelRoundsUpToHalfDecibel)
{
    // Against a direct computation: the smallest half-decibel step at or above the peak.
    auto samples = randomFloats(1000, 7, 1.5f);
    for (uint64_t n : lengths) {
        if (n == 0)
            continue;
        float peak = 0.0f;
        for (uint64_t i = 0; i < n; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        // This is the plain linear search for the first entry not below the peak. It stops at 127,
        // the last index, even if the peak is larger still.
        int k = 0;
        while (k < 127 && peakLevelTable[k] < peak)
            ++k;
        EXPECT_FLOAT_EQ(findPeakLevel(samples.data(), n), 0.5f * k - 60.0f) << n;
        // The reported level must not lie below the peak. The factor 1.0001 allows for rounding in
        // pow, and the limit 1.49 leaves out peaks which the table cannot represent.
        EXPECT_GE(std::pow(10.0f, findPeakLevel(samples.data(), n) / 20.0f) * 1.0001f, std::min(peak, 1.49f));
    }
}

TEST(SampleHelpers, UnpackLittleAndBigEndian)
{
    struct Case {
        int bits;
        std::vector<uint8_t> le; // one sample, little-endian
        uint32_t expected;
    };
    // Samples end up in the top bits of the 32-bit result, with the unfilled low bytes zero:
    // 24-bit 0x123456 becomes 0x12345600. The sample size in bytes is bits / 8 rounded down.
    const Case cases[] = {
        {24, {0x56, 0x34, 0x12}, 0x12345600u},
        {16, {0x34, 0x12}, 0x12340000u},
        {8, {0x80}, 0x80000000u},
        {32, {0x78, 0x56, 0x34, 0x12}, 0x12345678u},
        {16, {0xFF, 0xFF}, 0xFFFF0000u},
        {20, {0x56, 0x34}, 0x34560000u},                         // 20 bits: two bytes per sample
        {64, {1, 2, 3, 4, 0x78, 0x56, 0x34, 0x12}, 0x12345678u}, // only the top four bytes fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // The reversed bytes are the same sample in big-endian order, so one expected value serves
        // both functions.
        std::vector<uint8_t> be(c.le.rbegin(), c.le.rend());
        // The call writes one frame at offset 1. The sevens on both sides must survive.
        int32_t outLe[3] = {7, 7, 7}, outBe[3] = {7, 7, 7};
        int32_t* dLe[1] = {outLe};
        int32_t* dBe[1] = {outBe};
        EXPECT_EQ(unpackLittleEndianToInt32(c.le.data(), dLe, 1, 1, c.bits, 1), 1u);
        EXPECT_EQ(unpackBigEndianToInt32(be.data(), dBe, 1, 1, c.bits, 1), 1u);
        EXPECT_EQ(static_cast<uint32_t>(outLe[1]), c.expected);
        EXPECT_EQ(static_cast<uint32_t>(outBe[1]), c.expected);
        EXPECT_EQ(outLe[0], 7);
        EXPECT_EQ(outLe[2], 7);
    }
}

TEST(SampleHelpers, UnpackInterleavedStereoWithSkippedChannel)
{
    // Two frames of 16-bit stereo: L0 R0 L1 R1.
    const uint8_t bytes[] = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};
    int32_t left[2] = {}, right[2] = {9, 9};
    int32_t* both[2] = {left, right};
    // The 16-bit value 1 is moved up by 16 bits and becomes 0x10000.
    unpackLittleEndianToInt32(bytes, both, 2, 2, 16, 0);
    EXPECT_EQ(left[0], 0x10000);
    EXPECT_EQ(right[0], 0x20000);
    EXPECT_EQ(left[1], 0x30000);
    EXPECT_EQ(right[1], 0x40000);

    // A skipped channel still takes up room in the interleaved input. Its two bytes per frame have
    // to be stepped over, or the right plane would receive 1 and 2 instead of 2 and 4.
    int32_t* onlyRight[2] = {nullptr, right};
    const uint8_t be[] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04};
    unpackBigEndianToInt32(be, onlyRight, 2, 2, 16, 0);
    EXPECT_EQ(right[0], 0x20000);
    EXPECT_EQ(right[1], 0x40000);
}

TEST(SampleHelpers, UnpackBelowEightBitsZeroFills)
{
    // Four bits make zero whole bytes per sample, so there is nothing to read. The three frames
    // from offset 1 are set to zero, and the values around them stay.
    const uint8_t bytes[] = {0xFF, 0xFF, 0xFF};
    int32_t out[5] = {1, 2, 3, 4, 5};
    int32_t* d[1] = {out};
    EXPECT_EQ(unpackLittleEndianToInt32(bytes, d, 3, 1, 4, 1), 3u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 5);
}

TEST(SampleHelpers, Int32ToFloat)
{
    // Full scale is 2^31: 0x40000000 becomes 0.5 and INT32_MIN exactly -1. INT32_MAX has no exact
    // float and rounds to 1.0.
    const int32_t in[] = {0x40000000, INT32_MIN, 0, INT32_MAX, -0x40000000, 1, -1, 0x12345678, 0x7654321};
    const size_t n = sizeof(in) / sizeof(in[0]);
    // One frame, eight frames and all nine values cover a block too short for a vector, a full
    // vector and a vector with one sample left over.
    for (uint64_t frames : {uint64_t(1), uint64_t(8), uint64_t(n)}) {
        // The two extra slots in front make room for the destination offset of 2 and must keep
        // their marker.
        std::vector<float> out(n + 2, 42.0f);
        const int32_t* s[1] = {in};
        float* d[1] = {out.data()};
        EXPECT_EQ(int32ToFloat(s, d, frames, 1, 0, 2), frames);
        for (uint64_t i = 0; i < frames; ++i)
            EXPECT_EQ(out[i + 2], static_cast<float>(in[i] * (1.0 / 2147483648.0))) << i;
        EXPECT_EQ(out[0], 42.0f);
    }
    std::vector<float> out(2);
    const int32_t* s[1] = {in};
    float* d[1] = {out.data()};
    int32ToFloat(s, d, 2, 1, 0, 0);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -1.0f);
}

TEST(SampleHelpers, Int32ToFloatInPlaceMatchesScalar)
{
    std::mt19937 rng(3);
    for (uint64_t n : lengths) {
        std::vector<int32_t> data(n);
        for (auto& x : data)
            x = static_cast<int32_t>(rng());
        // The conversion overwrites its input, so the expected values need a copy made beforehand.
        const std::vector<int32_t> orig = data;
        const int32_t* s[1] = {data.data()};
        // Both types are four bytes wide, so the float results fit exactly over the integers they
        // replace.
        float* d[1] = {reinterpret_cast<float*>(data.data())};
        int32ToFloat(s, d, n, 1, 0, 0);
        for (uint64_t i = 0; i < n; ++i) {
            float f;
            // The vector holds int32_t objects. Copying the bytes reads the float without going
            // through a pointer of the wrong type.
            std::memcpy(&f, &data[i], 4);
            EXPECT_EQ(f, static_cast<float>(orig[i] / 2147483648.0)) << i;
        }
    }
}

TEST(SampleHelpers, CopyAndClear)
{
    int32_t a[10], b[10];
    for (int i = 0; i < 10; ++i) {
        a[i] = i + 1;
        b[i] = -1;
    }
    const int32_t* s[2] = {a, a};
    int32_t* d[2] = {b, nullptr};
    // Four frames go from source offset 2 to destination offset 1, so b[1] to b[4] receive 3 to 6.
    // The second channel has no destination and is passed over.
    EXPECT_EQ(copySamples(s, d, 4, 2, 2, 1), 4u);
    EXPECT_EQ(b[0], -1);
    EXPECT_EQ(b[1], 3);
    EXPECT_EQ(b[4], 6);
    EXPECT_EQ(b[5], -1);
    EXPECT_EQ(a[0], 1); // the skipped channel's source is untouched

    // Overlapping move within one plane.
    int32_t* self[1] = {a};
    const int32_t* selfSrc[1] = {a};
    // Source and destination overlap by six samples. A simple forward loop would read values it
    // had already replaced and leave 2 in a[9] instead of 8.
    copySamples(selfSrc, self, 8, 1, 0, 2);
    EXPECT_EQ(a[2], 1);
    EXPECT_EQ(a[9], 8);

    float f[6] = {1, 2, 3, 4, 5, 6};
    float* fd[2] = {f, nullptr};
    // Three frames from offset 2 clear f[2] to f[4]; the neighbours f[1] and f[5] show that the
    // range is exact.
    EXPECT_EQ(clearFloatSamples(fd, 3, 2, 2), 3u);
    EXPECT_EQ(f[1], 2.0f);
    EXPECT_EQ(f[2], 0.0f);
    EXPECT_EQ(f[4], 0.0f);
    EXPECT_EQ(f[5], 6.0f);
    int32_t* id[1] = {b};
    clearInt32Samples(id, 10, 1, 0);
    for (int x : b)
        EXPECT_EQ(x, 0);

    const float fs[3] = {1.5f, 2.5f, 3.5f};
    float fout[3] = {};
    const float* fsp[1] = {fs};
    float* foutp[1] = {fout};
    // The same function has to accept float planes as well as the integer planes used above.
    copySamples(fsp, foutp, 3, 1, 0, 0);
    EXPECT_EQ(fout[2], 3.5f);
}

TEST(SampleHelpers, GainHalveClampMatchScalarForEveryLength)
{
    for (uint64_t n : lengths) {
        SCOPED_TRACE(n);
        const auto src = randomFloats(n + 8, static_cast<unsigned>(n) + 1);
        // 99 lies outside the random range, so an untouched slot cannot be mistaken for a result.
        std::vector<float> gained(n + 8, 99.0f), halved(n + 8, 99.0f), clamped(n + 8, 99.0f);
        const float* s[2] = {src.data(), src.data()};
        // The null plane is second for the gain and first for the halving, so skipping is tested
        // both after and before a channel that is processed.
        float* dg[2] = {gained.data(), nullptr};
        float* dh[2] = {nullptr, halved.data()};
        float* dc[1] = {clamped.data()};
        EXPECT_EQ(applyGain(s, dg, n, 2, 0.3f), n);
        EXPECT_EQ(halveSamples(s, dh, n, 2), n);
        EXPECT_EQ(clampSamples(s, dc, n, 1, -1.0f, 1.0f), n);
        for (uint64_t i = 0; i < n; ++i) {
            // Exact equality is intended: one multiplication per sample must round the same way in
            // the vector code and in the scalar tail.
            EXPECT_EQ(gained[i], src[i] * 0.3f);
            EXPECT_EQ(halved[i], src[i] * 0.5f);
            EXPECT_EQ(clamped[i], std::min(std::max(src[i], -1.0f), 1.0f));
        }
        // Exactly n samples per plane are written.
        for (uint64_t i = n; i < n + 8; ++i) {
            EXPECT_EQ(gained[i], 99.0f);
            EXPECT_EQ(halved[i], 99.0f);
            EXPECT_EQ(clamped[i], 99.0f);
        }
    }
}

TEST(SampleHelpers, GainAndClampInPlace)
{
    auto data = randomFloats(37, 11);
    const auto orig = data;
    float* p[1] = {data.data()};
    const float* c[1] = {data.data()};
    // Both steps use the same memory, so the clamp works on the output of the gain. The uneven
    // limits -0.5 and 0.25 would reveal swapped bounds.
    applyGain(c, p, 37, 1, 2.0f);
    clampSamples(c, p, 37, 1, -0.5f, 0.25f);
    for (size_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(data[i], std::min(std::max(orig[i] * 2.0f, -0.5f), 0.25f));
}

TEST(SampleHelpers, ZeroChannelsDoNothing)
{
    float f[4] = {1, 2, 3, 4};
    float* p[1] = {f};
    const float* c[1] = {f};
    // A gain of 0 and clamp limits of 0 would wipe the data if a single channel were processed
    // despite the count of zero.
    applyGain(c, p, 4, 0, 0.0f);
    clampSamples(c, p, 4, 0, 0.0f, 0.0f);
    applyFadeIn(c, p, 4, 0, 0, 0, 0);
    clearFloatSamples(p, 4, 0, 0);
    EXPECT_EQ(f[3], 4.0f);
}

namespace
{

// Gain of each frame of a fade over a block of ones.
std::vector<float> fadeGains(bool fadeIn, uint64_t frames, uint64_t fadeLength, int64_t position, int curve)
{
    // With an input of ones the output is the gain itself. The -7 is no possible gain, so a frame
    // that was left out stands out.
    std::vector<float> ones(frames, 1.0f), out(frames, -7.0f);
    const float* s[1] = {ones.data()};
    float* d[1] = {out.data()};
    if (fadeIn)
        EXPECT_EQ(applyFadeIn(s, d, frames, 1, fadeLength, position, curve), frames);
    else
        EXPECT_EQ(applyFadeOut(s, d, frames, 1, fadeLength, position, curve), frames);
    return out;
}

} // namespace

TEST(SampleHelpers, FadeInAcrossTheStartOfTheFade)
{
    // The block begins 100 frames before the fade, so frame i has fade position i - 100. Frame 100
    // is at 0, and frame 299 is at 199 / 1000 = 0.199.
    const auto g = fadeGains(true, 300, 1000, -100, 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(g[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_NEAR(g[100], 0.0f, 1e-6);
    EXPECT_NEAR(g[101], 0.001f, 1e-5);
    EXPECT_NEAR(g[299], 0.199f, 1e-5);
    for (int i = 101; i < 300; ++i)
        EXPECT_GT(g[static_cast<size_t>(i)], g[static_cast<size_t>(i - 1)]);
}

TEST(SampleHelpers, FadeOutAcrossTheStartOfTheFade)
{
    const auto g = fadeGains(false, 300, 1000, -100, 0);
    // The ramp value is accumulated in float, so the frame just before the fade may miss 1.0 by a rounding.
    for (int i = 0; i < 90; ++i)
        EXPECT_EQ(g[static_cast<size_t>(i)], 1.0f) << i;
    for (int i = 90; i < 100; ++i)
        EXPECT_NEAR(g[static_cast<size_t>(i)], 1.0f, 1e-5) << i;
    // The first faded frame is already one step down. At fade position p the gain is (1000 - 1 -
    // p) / 1000, which gives 0.999 for p = 0 and 0.8 for p = 199.
    EXPECT_NEAR(g[100], 0.999f, 1e-5);
    EXPECT_NEAR(g[299], 0.8f, 1e-4);
}

TEST(SampleHelpers, FadeLengthZeroRampsOverTheBlock)
{
    // A length of 0 stands for the block length, here 100 frames, so frame 50 has gain 0.5. The
    // fade-out runs from 0.99 down to 0 on the last frame.
    const auto g = fadeGains(true, 100, 0, 0, 0);
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_NEAR(g[50], 0.5f, 1e-5);
    EXPECT_NEAR(g[99], 0.99f, 1e-5);
    const auto o = fadeGains(false, 100, 0, 0, 0);
    EXPECT_NEAR(o[0], 0.99f, 1e-5);
    EXPECT_NEAR(o[99], 0.0f, 1e-5);
}

TEST(SampleHelpers, FadeSquaredCurve)
{
    // Curves 1 and 2 both square the linear gain here: halfway gives 0.5 * 0.5 = 0.25. For the
    // fade-out that point is frame 49, since (100 - 1 - 49) / 100 is 0.5.
    const auto g = fadeGains(true, 100, 100, 0, 1);
    EXPECT_NEAR(g[50], 0.25f, 1e-5);
    EXPECT_NEAR(g[10], 0.01f, 1e-5);
    const auto o = fadeGains(false, 100, 100, 0, 2);
    EXPECT_NEAR(o[49], 0.25f, 1e-5);
}

TEST(SampleHelpers, FadeBlocksWhollyBeforeOrAfter)
{
    struct Case {
        bool fadeIn;
        int64_t position;
        float expected;
    };
    // The fade is 1000 frames long and the block 64, so a block starting at -500 ends well before
    // the fade, and one starting at 1001 lies past its end.
    const Case cases[] = {
        {true, -500, 0.0f},  // before a fade-in: silent
        {false, -500, 1.0f}, // before a fade-out: unchanged
        {true, 1001, 1.0f},  // after a fade-in: unchanged
        {false, 1001, 0.0f}, // after a fade-out: silent
    };
    for (const auto& c : cases) {
        const auto g = fadeGains(c.fadeIn, 64, 1000, c.position, 0);
        for (float x : g)
            EXPECT_EQ(x, c.expected) << c.fadeIn << " " << c.position;
    }
    // At position == L the ramp still runs and is clamped to its end value.
    const auto in = fadeGains(true, 10, 1000, 1000, 0);
    EXPECT_NEAR(in[0], 1.0f, 1e-6);
    const auto out = fadeGains(false, 10, 1000, 1000, 0);
    EXPECT_EQ(out[9], 0.0f);
    // A block without frames has to return 0 and write nothing.
    EXPECT_TRUE(fadeGains(true, 0, 1000, 0, 0).empty());
}

TEST(SampleHelpers, FadeRestartsForEveryChannelAndSkipsNull)
{
    std::vector<float> a(16, 1.0f), b(16, 1.0f), c(16, 5.0f);
    const float* s[3] = {a.data(), b.data(), c.data()};
    // Plane b can be the target of channel 2 because channel 1, which would read it, is skipped.
    // If the ramp ran on from channel to channel, b would not start at 0 again.
    float* d[3] = {a.data(), nullptr, b.data()};
    // In place on channel 0; channel 2 is written into plane b from c.
    applyFadeIn(s, d, 16, 3, 16, 0, 0);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(a[i], static_cast<float>(i) / 16.0f);
        EXPECT_NEAR(b[i], 5.0f * static_cast<float>(i) / 16.0f, 1e-5);
    }
    EXPECT_EQ(c[0], 5.0f);
}
