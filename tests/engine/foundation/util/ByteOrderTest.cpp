/*
 * Checks reading and writing integers of a variable byte count in little-endian and big-endian
 * order. Reads run from a table of bytes and expected values, while writes are read back by the
 * functions tested there. Counts of zero or less must do nothing and read as 0, and counts above 8
 * must act like 8. Bytes preset to 0xEE show whether a write went too far.
 */
#include "engine/foundation/util/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

struct ReadCase {
    std::array<uint8_t, 10> bytes;
    int n;
    uint64_t little;
    uint64_t big;
};

const ReadCase readCases[] = {
    {{0x01, 0x02}, 2, 0x0201, 0x0102},
    {{0x01, 0x02}, 0, 0, 0},
    {{0x01, 0x02}, -3, 0, 0},
    {{0xAB}, 1, 0xAB, 0xAB},
    {{0x56, 0x34, 0x12}, 3, 0x123456, 0x563412},
    {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 8, 0x0807060504030201ull, 0x0102030405060708ull},
    // Counts above 8 read 8 bytes.
    {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A}, 10, 0x0807060504030201ull, 0x0102030405060708ull},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 8, ~0ull, ~0ull},
};

} // namespace

TEST(ByteOrder, ReadsBothOrders)
{
    for (const auto& c : readCases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(readLittleEndianInt(c.bytes.data(), c.n), c.little);
        EXPECT_EQ(readBigEndianInt(c.bytes.data(), c.n), c.big);
    }
}

TEST(ByteOrder, WritesBothOrdersAndRoundTrips)
{
    const uint64_t value = 0x1122334455667788ull;
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // Ten bytes leave a guard byte at index n even when n is 8.
        std::array<uint8_t, 10> le{}, be{};
        le.fill(0xEE);
        be.fill(0xEE);
        writeLittleEndianInt(le.data(), value, n);
        writeBigEndianInt(be.data(), value, n);
        // Shifting a 64-bit value by 64 is undefined, hence the separate case for 8. For n = 2 the
        // mask is 0xFFFF and 0x7788 is expected.
        const uint64_t mask = n == 8 ? ~0ull : ((1ull << (8 * n)) - 1);
        EXPECT_EQ(readLittleEndianInt(le.data(), n), value & mask);
        EXPECT_EQ(readBigEndianInt(be.data(), n), value & mask);
        EXPECT_EQ(le[0], 0x88);
        EXPECT_EQ(be[static_cast<size_t>(n - 1)], 0x88);
        // Nothing written beyond n bytes.
        EXPECT_EQ(le[static_cast<size_t>(n)], 0xEE);
        EXPECT_EQ(be[static_cast<size_t>(n)], 0xEE);
    }
}

TEST(ByteOrder, CountsOutsideOneToEight)
{
    std::array<uint8_t, 12> bytes{};
    bytes.fill(0xEE);
    writeLittleEndianInt(bytes.data(), 0x0102, 0);
    writeBigEndianInt(bytes.data(), 0x0102, -1);
    EXPECT_EQ(bytes[0], 0xEE);
    writeLittleEndianInt(bytes.data(), ~0ull, 12);
    EXPECT_EQ(bytes[7], 0xFF);
    EXPECT_EQ(bytes[8], 0xEE);
    bytes.fill(0xEE);
    // With a count of 9 the value must still start at byte 0, not one byte later behind a padding
    // zero.
    writeBigEndianInt(bytes.data(), 0x0102030405060708ull, 9);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[7], 0x08);
    EXPECT_EQ(bytes[8], 0xEE);
}
