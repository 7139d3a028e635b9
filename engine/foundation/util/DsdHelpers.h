#pragma once
// DSD byte operations. A DSD byte holds 8 one-bit samples, most significant bit first; silence is 0x96
// (0x69 least significant bit first). Counts and offsets are in bytes unless stated otherwise; a null
// destination plane skips its channel. Every function returns the count it was given.
#include <cstdint>

/// The lowest DSD sample rate (DSD64, 64 x 44100 Hz): a stream at this rate or above is DSD, below it PCM.
inline constexpr uint64_t kLowestDsdRate = 2822400;

/// Entry b holds, for j = 0..7, +1.0 when bit (7 - j) of b is set, else -1.0.
extern const float dsdExpansionTable[256][8];
/// Entry b is b with bit i moved to bit 7 - i.
extern const uint8_t bitReversalTable[256];

/// dst[ch][dstOffset + i] = src[i x channels + ch].
uint64_t deinterleaveDsd(const uint8_t* src, uint8_t* const* dst, uint64_t bytesPerChannel, unsigned channels,
                         uint64_t dstOffset);
/// dst[ch][dstOffset + i] = bit reversal of src[ch][srcOffset + i].
uint64_t copyDsdBitReversed(const uint8_t* const* src, uint8_t* const* dst, uint64_t bytes, unsigned channels,
                            uint64_t srcOffset, uint64_t dstOffset);
/// Fills bytes bytes of each plane from offset with 0x96, or 0x69 when lsbFirst is non-zero.
uint64_t fillDsdSilence(uint8_t* const* planes, uint64_t bytes, unsigned channels, uint64_t offset, int lsbFirst);
/// Byte i of each channel becomes 8 floats (+1/-1) at float index dstOffset + 8i. Works from the last byte
/// backward, so a destination plane may start at the address of its source plane.
uint64_t expandDsdToFloat(const uint8_t* const* src, float* const* dst, uint64_t bytes, unsigned channels,
                          uint64_t dstOffset);
/// Moves bytes bytes per channel; ranges may overlap.
uint64_t copyChannelBytes(const uint8_t* const* src, uint8_t* const* dst, uint64_t bytes, unsigned channels,
                          uint64_t srcOffset, uint64_t dstOffset);
