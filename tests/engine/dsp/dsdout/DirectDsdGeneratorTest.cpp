#include "engine/dsp/dsdout/CDirectDsdGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Floats of +/-1.0 (with a few edge values) that carry the given bytes, MSB first.
std::vector<float> floatsOf(const std::vector<uint8_t>& bytes)
{
    std::vector<float> f;
    for (uint8_t b : bytes)
        for (int bit = 7; bit >= 0; --bit)
            f.push_back(((b >> bit) & 1) ? 1.0f : -1.0f);
    return f;
}

} // namespace

TEST(DirectDsdGenerator, MutedWritesSilenceOnly)
{
    CDirectDsdGenerator gen;
    EXPECT_FALSE(gen.isMuted());
    EXPECT_TRUE(gen.setMuted(true));
    std::vector<float> in = floatsOf({0x12, 0x34, 0x56});
    std::vector<uint8_t> out(3, 0);
    gen.generate(in.data(), out.data(), 24);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x96, 0x96, 0x96}));
}

TEST(DirectDsdGenerator, OutputIsTheInputTwoBytesLate)
{
    CDirectDsdGenerator gen;
    const std::vector<uint8_t> src = {0x01, 0x80, 0xFF, 0x00, 0x5A, 0xC3, 0x69, 0x0F, 0xF0, 0x33};
    const std::vector<float> in = floatsOf(src);
    std::vector<uint8_t> out(src.size(), 0);
    // Blocks of 4, 1, 1, 3 and 1 bytes: history carries across them in order.
    const int blocks[] = {4, 1, 1, 3, 1};
    int at = 0;
    for (int b : blocks) {
        gen.generate(in.data() + 8 * at, out.data() + at, 8 * b);
        at += b;
    }
    EXPECT_EQ(out[0], 0x96);
    EXPECT_EQ(out[1], 0x96);
    for (size_t i = 2; i < src.size(); ++i)
        EXPECT_EQ(out[i], src[i - 2]) << i;
    // Unmuting after a mute starts again with two silence bytes.
    gen.setMuted(true);
    gen.setMuted(false);
    std::vector<uint8_t> again(3, 0);
    gen.generate(in.data(), again.data(), 24);
    EXPECT_EQ(again, (std::vector<uint8_t>{0x96, 0x96, src[0]}));
    // Setting the same flag again changes nothing.
    gen.setMuted(false);
    gen.generate(in.data(), again.data(), 16);
    EXPECT_EQ(again[0], src[1]);
    EXPECT_EQ(again[1], src[2]);
    gen.generate(in.data(), again.data(), 0); // nothing
    EXPECT_EQ(again[0], src[1]);
}

TEST(DirectDsdGenerator, SignRule)
{
    CDirectDsdGenerator gen;
    // Not negative gives 1: +0, -0, small positives; negative values give 0.
    std::vector<float> in = {0.0f, -0.0f, 1e-30f, -1e-30f, -0.5f, 0.5f, -2.0f, 3.0f};
    in.resize(24, -1.0f);
    std::vector<uint8_t> out(3);
    gen.generate(in.data(), out.data(), 24);
    EXPECT_EQ(out[2], 0xE5); // 1110 0101
}
