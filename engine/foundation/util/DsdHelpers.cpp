/*
 * Works on DSD bytes held in one plane per channel: splitting interleaved input, reversing bit
 * order, filling with silence, expanding bits to floats and moving ranges. Two constant tables,
 * built by nested macros, serve expandDsdToFloat and the tail loop of copyDsdBitReversed. No
 * function checks plane sizes, so the caller must provide room for the offset plus the count.
 */
#include "engine/foundation/util/DsdHelpers.h"

#include <cstring>

namespace
{

// Usable in constant expressions, so it can fill the table below: 0x01 becomes 0x80 and 0x69
// becomes 0x96.
constexpr uint8_t reverseBits(unsigned b)
{
    unsigned r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= 1u << (7 - i);
    return static_cast<uint8_t>(r);
}

} // namespace

// One table row, from the top bit down: 0x96 gives +1 -1 -1 +1 -1 +1 +1 -1.
#define VRL_E(b)                                                                                                       \
    {                                                                                                                  \
        ((b)&0x80) ? 1.0f : -1.0f, ((b)&0x40) ? 1.0f : -1.0f, ((b)&0x20) ? 1.0f : -1.0f, ((b)&0x10) ? 1.0f : -1.0f,    \
            ((b)&0x08) ? 1.0f : -1.0f, ((b)&0x04) ? 1.0f : -1.0f, ((b)&0x02) ? 1.0f : -1.0f, ((b)&0x01) ? 1.0f : -1.0f \
    }
// Each level repeats the one below at four successive offsets, so VRL_E64 yields 64 rows and four
// uses of it fill the table in index order.
#define VRL_E4(b) VRL_E(b), VRL_E((b) + 1), VRL_E((b) + 2), VRL_E((b) + 3)
#define VRL_E16(b) VRL_E4(b), VRL_E4((b) + 4), VRL_E4((b) + 8), VRL_E4((b) + 12)
#define VRL_E64(b) VRL_E16(b), VRL_E16((b) + 16), VRL_E16((b) + 32), VRL_E16((b) + 48)

const float dsdExpansionTable[256][8] = {VRL_E64(0), VRL_E64(64), VRL_E64(128), VRL_E64(192)};

#define VRL_R4(b) reverseBits(b), reverseBits((b) + 1), reverseBits((b) + 2), reverseBits((b) + 3)
#define VRL_R16(b) VRL_R4(b), VRL_R4((b) + 4), VRL_R4((b) + 8), VRL_R4((b) + 12)
#define VRL_R64(b) VRL_R16(b), VRL_R16((b) + 16), VRL_R16((b) + 32), VRL_R16((b) + 48)

const uint8_t bitReversalTable[256] = {VRL_R64(0), VRL_R64(64), VRL_R64(128), VRL_R64(192)};

#undef VRL_E
#undef VRL_E4
#undef VRL_E16
#undef VRL_E64
#undef VRL_R4
#undef VRL_R16
#undef VRL_R64

uint64_t deinterleaveDsd(const uint8_t* src, uint8_t* const* dst, uint64_t bytesPerChannel, unsigned channels,
                         uint64_t dstOffset)
{
    for (unsigned ch = 0; ch < channels; ++ch) {
        uint8_t* out = dst[ch];
        if (out == nullptr)
            continue;
        out += dstOffset;
        const uint8_t* in = src + ch;
        // With two channels, channel 1 reads src[1], src[3], src[5] and so on.
        for (uint64_t i = 0; i < bytesPerChannel; ++i, in += channels)
            out[i] = *in;
    }
    return bytesPerChannel;
}

uint64_t copyDsdBitReversed(const uint8_t* const* src, uint8_t* const* dst, uint64_t bytes, unsigned channels,
                            uint64_t srcOffset, uint64_t dstOffset)
{
    for (unsigned ch = 0; ch < channels; ++ch) {
        if (dst[ch] == nullptr)
            continue;
        const uint8_t* in = src[ch] + srcOffset;
        uint8_t* out = dst[ch] + dstOffset;
        uint64_t i = 0;
        // Eight bytes at a time: swap neighbouring bits, then bit pairs, then nibbles, within every byte.
        for (; i + 8 <= bytes; i += 8) {
            uint64_t x;
            std::memcpy(&x, in + i, sizeof(x));
            // The masks drop bits that a shift carries in from a neighbouring byte, so bytes keep
            // their places whatever the machine's byte order. A byte 0x01 becomes 0x02 here, then
            // 0x08, then 0x80.
            x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
            x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
            x = ((x >> 4) & 0x0f0f0f0f0f0f0f0fu) | ((x & 0x0f0f0f0f0f0f0f0fu) << 4);
            std::memcpy(out + i, &x, sizeof(x));
        }
        // The up to seven bytes left over go through the table, which gives the same result as the
        // word steps.
        for (; i < bytes; ++i)
            out[i] = bitReversalTable[in[i]];
    }
    return bytes;
}

uint64_t fillDsdSilence(uint8_t* const* planes, uint64_t bytes, unsigned channels, uint64_t offset, int lsbFirst)
{
    // Both patterns have four set and four clear bits, so they average to zero, and each is the
    // bit reversal of the other.
    const int value = lsbFirst != 0 ? 0x69 : 0x96;
    for (unsigned ch = 0; ch < channels; ++ch)
        if (planes[ch] != nullptr)
            std::memset(planes[ch] + offset, value, bytes);
    return bytes;
}

uint64_t expandDsdToFloat(const uint8_t* const* src, float* const* dst, uint64_t bytes, unsigned channels,
                          uint64_t dstOffset)
{
    for (unsigned ch = 0; ch < channels; ++ch) {
        if (dst[ch] == nullptr)
            continue;
        const uint8_t* in = src[ch];
        float* out = dst[ch] + dstOffset;
        // Last byte first: each byte is read before the floats written for it can reach it.
        for (uint64_t i = bytes; i-- > 0;) {
            // The byte is copied out first because, in place, the floats for i = 0 overwrite in[0]
            // itself. Those for i = 2 land on bytes 64 to 95, above the bytes still to be read.
            const uint8_t b = in[i];
            std::memcpy(out + 8 * i, dsdExpansionTable[b], sizeof(dsdExpansionTable[b]));
        }
    }
    return bytes;
}

uint64_t copyChannelBytes(const uint8_t* const* src, uint8_t* const* dst, uint64_t bytes, unsigned channels,
                          uint64_t srcOffset, uint64_t dstOffset)
{
    for (unsigned ch = 0; ch < channels; ++ch)
        if (dst[ch] != nullptr)
            std::memmove(dst[ch] + dstOffset, src[ch] + srcOffset, bytes);
    return bytes;
}
