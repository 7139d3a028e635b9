// The byte helpers over long runs (their word-at-a-time paths and the tails after them), against the tables.
#include "engine/foundation/util/DsdHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Since 167 is odd, i * 167 + 13 runs through all 256 byte values before it repeats, and 512 steps
// do so twice. The scrambled order makes a byte taken from a neighbouring position show up.
std::vector<uint8_t> everyByteTwice()
{
    std::vector<uint8_t> v;
    for (int i = 0; i < 512; ++i)
        v.push_back(static_cast<uint8_t>((i * 167 + 13) & 0xff)); // 167 is odd: each value twice
    return v;
}

} // namespace

// The lengths lie on both sides of multiples of 8, so runs with and without a tail occur, and the
// offsets shift source and target against each other.
TEST(DsdHelpersBulk, CopyBitReversedMatchesTheTableForEveryLengthAndOffset)
{
    const std::vector<uint8_t> src = everyByteTwice();
    for (uint64_t bytes : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 500u}) {
        for (uint64_t srcOffset : {0u, 3u}) {
            for (uint64_t dstOffset : {0u, 5u}) {
                std::vector<uint8_t> a(600, 0xEE), b(600, 0xEE);
                // The second channel reads one byte further on, so swapped channels would not
                // match.
                const uint8_t* s[2] = {src.data(), src.data() + 1};
                uint8_t* d[2] = {a.data(), b.data()};
                ASSERT_EQ(copyDsdBitReversed(s, d, bytes, 2, srcOffset, dstOffset), bytes);
                for (uint64_t i = 0; i < 600; ++i) {
                    const bool inside = i >= dstOffset && i < dstOffset + bytes;
                    // Before dstOffset this unsigned subtraction can wrap around, but k is used as
                    // an index only when inside is true.
                    const uint64_t k = i - dstOffset + srcOffset;
                    EXPECT_EQ(a[i], inside ? bitReversalTable[src[k]] : 0xEE) << bytes << " " << i;
                    EXPECT_EQ(b[i], inside ? bitReversalTable[src[k + 1]] : 0xEE) << bytes << " " << i;
                }
            }
        }
    }
}

TEST(DsdHelpersBulk, CopyBitReversedInPlace)
{
    std::vector<uint8_t> v = everyByteTwice();
    const std::vector<uint8_t> original = v;
    const uint8_t* s[1] = {v.data()};
    uint8_t* d[1] = {v.data()};
    // 509 is 63 * 8 + 5, which leaves a tail of five bytes, and the last three of the 512 must
    // stay unchanged.
    copyDsdBitReversed(s, d, 509, 1, 0, 0);
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(v[i], i < 509 ? bitReversalTable[original[i]] : original[i]) << i;
}

TEST(DsdHelpersBulk, ExpandInPlaceAndSeparateAgreeWithTheTable)
{
    const std::vector<uint8_t> src = everyByteTwice();
    for (uint64_t bytes : {1u, 8u, 13u, 512u}) {
        // In place, bytes at the start of the float plane (as the DSD readers do), and into a separate plane.
        std::vector<float> inPlace(bytes * 8 + 4, 7.0f), separate(bytes * 8 + 4, 7.0f);
        // The source bytes lie where the output begins. One byte becomes eight floats, or 32
        // bytes, so the floats of byte 0 cover source bytes 0 to 31; going forward without saving
        // them would destroy unread input.
        std::memcpy(inPlace.data() + 2, src.data(), bytes);
        const uint8_t* s1[1] = {reinterpret_cast<const uint8_t*>(inPlace.data() + 2)};
        float* d1[1] = {inPlace.data()};
        ASSERT_EQ(expandDsdToFloat(s1, d1, bytes, 1, 2), bytes);
        const uint8_t* s2[1] = {src.data()};
        float* d2[1] = {separate.data()};
        ASSERT_EQ(expandDsdToFloat(s2, d2, bytes, 1, 2), bytes);
        for (uint64_t i = 0; i < bytes; ++i)
            for (int j = 0; j < 8; ++j) {
                EXPECT_EQ(inPlace[2 + 8 * i + j], dsdExpansionTable[src[i]][j]) << bytes << " " << i;
                EXPECT_EQ(separate[2 + 8 * i + j], dsdExpansionTable[src[i]][j]) << bytes << " " << i;
            }
        // The 7.0 fill must survive just before the output and just after it.
        EXPECT_EQ(inPlace[0], 7.0f);
        EXPECT_EQ(separate[bytes * 8 + 2], 7.0f);
    }
}
