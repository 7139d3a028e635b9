/*
 * Builds and splits integers byte by byte with shifts, so the results do not depend on the
 * machine's own byte order. Counts pass through clampCount first, which keeps shifts below 64
 * bits.
 */
#include "engine/foundation/util/ByteOrder.h"

namespace
{
int clampCount(int n)
{
    return n > 8 ? 8 : n;
}
} // namespace

uint64_t readLittleEndianInt(const uint8_t* bytes, int n)
{
    n = clampCount(n);
    uint64_t value = 0;
    // The last byte is the most significant: 34 12 with n = 2 gives 0x1234.
    for (int i = n - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

uint64_t readBigEndianInt(const uint8_t* bytes, int n)
{
    n = clampCount(n);
    uint64_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

void writeLittleEndianInt(uint8_t* bytes, uint64_t value, int n)
{
    n = clampCount(n);
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void writeBigEndianInt(uint8_t* bytes, uint64_t value, int n)
{
    n = clampCount(n);
    for (int i = 0; i < n; ++i)
        bytes[n - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
}
