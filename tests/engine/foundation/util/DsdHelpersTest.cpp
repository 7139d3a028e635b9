/*
 * Checks the DSD byte helpers on small inputs whose results can be worked out by hand. The two
 * lookup tables are tested against the bit rules first, and the in-place expansion test then uses
 * the expansion table as its reference. The copying and filling helpers take one pointer per
 * channel plus offsets, and filler values around the target show whether they write outside their
 * range.
 */
#include "engine/foundation/util/DsdHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(DsdHelpers, ExpansionTableFollowsTheBitsMostSignificantFirst)
{
    for (int b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(dsdExpansionTable[b][j], ((b >> (7 - j)) & 1) ? 1.0f : -1.0f) << b << " " << j;
}

TEST(DsdHelpers, BitReversalTable)
{
    // For example, 0x12 is 00010010, which reads backwards as 01001000, or 0x48.
    const struct {
        uint8_t in, out;
    } cases[] = {{0x01, 0x80}, {0x96, 0x69}, {0x69, 0x96}, {0x00, 0x00}, {0xFF, 0xFF}, {0xF0, 0x0F}, {0x12, 0x48}};
    for (const auto& c : cases)
        EXPECT_EQ(bitReversalTable[c.in], c.out);
    // Reversing twice must give the byte back, which also covers the entries not listed above.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(bitReversalTable[bitReversalTable[b]], b);
}

TEST(DsdHelpers, DeinterleaveDsd)
{
    const uint8_t src[] = {0x10, 0x20, 0x30, 0x11, 0x21, 0x31};
    uint8_t a[3] = {0xEE, 0xEE, 0xEE}, b[3] = {0xEE, 0xEE, 0xEE};
    uint8_t* d[3] = {a, nullptr, b};
    // Two frames of three channels go to offset 1 of each plane. The null plane drops the middle
    // channel, but its bytes must still be stepped over: b gets 0x30 and 0x31.
    EXPECT_EQ(deinterleaveDsd(src, d, 2, 3, 1), 2u);
    EXPECT_EQ(a[0], 0xEE);
    EXPECT_EQ(a[1], 0x10);
    EXPECT_EQ(a[2], 0x11);
    EXPECT_EQ(b[1], 0x30);
    EXPECT_EQ(b[2], 0x31);
}

TEST(DsdHelpers, CopyBitReversedAndSilence)
{
    const uint8_t s0[] = {0x00, 0x01, 0x96};
    const uint8_t* s[1] = {s0};
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    uint8_t* d[1] = {out};
    // Source offset 1 skips the 0x00, and target offset 2 leaves the first two bytes alone.
    EXPECT_EQ(copyDsdBitReversed(s, d, 2, 1, 1, 2), 2u);
    EXPECT_EQ(out[1], 0xEE);
    EXPECT_EQ(out[2], 0x80);
    EXPECT_EQ(out[3], 0x69);

    uint8_t p[5] = {}, q[5] = {};
    uint8_t* planes[2] = {p, q};
    // The last argument selects the pattern: 0 gives 0x96 and 1 gives 0x69, the same bits in
    // reverse order.
    EXPECT_EQ(fillDsdSilence(planes, 3, 2, 1, 0), 3u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0x96);
    EXPECT_EQ(q[3], 0x96);
    EXPECT_EQ(q[4], 0);
    // A null plane is passed over, so p keeps its earlier content.
    uint8_t* onlyQ[2] = {nullptr, q};
    fillDsdSilence(onlyQ, 5, 2, 0, 1);
    EXPECT_EQ(q[0], 0x69);
    EXPECT_EQ(q[4], 0x69);
    EXPECT_EQ(p[4], 0);
}

TEST(DsdHelpers, ExpandByteOne)
{
    const uint8_t s0[] = {0x01};
    const uint8_t* s[1] = {s0};
    float out[9];
    std::fill(out, out + 9, 5.0f);
    float* d[1] = {out};
    EXPECT_EQ(expandDsdToFloat(s, d, 1, 1, 1), 1u);
    EXPECT_EQ(out[0], 5.0f);
    // Only the lowest bit of 0x01 is set, and it comes out last: seven times -1, then +1 in
    // out[8].
    for (int j = 1; j < 8; ++j)
        EXPECT_EQ(out[j], -1.0f);
    EXPECT_EQ(out[8], 1.0f);
}

TEST(DsdHelpers, ExpandInPlace)
{
    // The floats may overwrite the source plane that they start at.
    const std::vector<uint8_t> bytes = {0x96, 0x01, 0xFF, 0x00, 0x5A, 0x69, 0x80};
    std::vector<float> storage(bytes.size() * 8 + 2);
    auto* raw = reinterpret_cast<uint8_t*>(storage.data());
    std::memcpy(raw, bytes.data(), bytes.size());
    const uint8_t* s[1] = {raw};
    float* d[1] = {storage.data()};
    expandDsdToFloat(s, d, bytes.size(), 1, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(storage[8 * i + static_cast<size_t>(j)], dsdExpansionTable[bytes[i]][j]) << i;
}

TEST(DsdHelpers, CopyChannelBytesPlaneToPlaneAndOverlapping)
{
    uint8_t p0[4] = {1, 2, 3, 4}, p1[4] = {};
    const uint8_t* s[1] = {p0};
    uint8_t* d[1] = {p1};
    EXPECT_EQ(copyChannelBytes(s, d, 4, 1, 0, 0), 4u);
    EXPECT_EQ(std::memcmp(p0, p1, 4), 0);
    uint8_t* self[1] = {p0};
    // Source and target overlap by two bytes. The result must be 1, 1, 2, 3; a plain forward byte
    // loop would spread the first byte and give 1, 1, 1, 1.
    copyChannelBytes(s, self, 3, 1, 0, 1);
    EXPECT_EQ(p0[0], 1);
    EXPECT_EQ(p0[1], 1);
    EXPECT_EQ(p0[2], 2);
    EXPECT_EQ(p0[3], 3);
}
