/*
 * Packs the signs of floats into bytes, eight to a byte, and delays them through a two-byte
 * history whose older entry is marked by the parity of counter. While muted, generate writes only
 * the silence byte; setMuted refills the history at each change, so that no bytes from before it
 * come out later.
 */
#include "engine/dsp/dsdout/CDirectDsdGenerator.h"

#include <cstring>
#include <emmintrin.h>

namespace
{

constexpr uint8_t kSilence = 0x96;

// Reverses the four bits of a sign mask (element 0 comes first and must end in the high bit).
constexpr uint8_t kReverse4[16] = {0x0, 0x8, 0x4, 0xc, 0x2, 0xa, 0x6, 0xe, 0x1, 0x9, 0x5, 0xd, 0x3, 0xb, 0x7, 0xf};

// With only f[0] negative, negHigh is 1, reversed to 8, and the result is ~0x80 = 0x7f. -0.0 and
// NaN do not compare below zero and give 1.
inline uint8_t packByte(const float* f)
{
    const __m128 zero = _mm_setzero_ps();
    const int negHigh = _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(f), zero));
    const int negLow = _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(f + 4), zero));
    return static_cast<uint8_t>(~((kReverse4[negHigh] << 4) | kReverse4[negLow]));
}

} // namespace

CDirectDsdGenerator::CDirectDsdGenerator() : history(new uint8_t[2]{kSilence, kSilence}), counter(0), muted(false) {}

CDirectDsdGenerator::~CDirectDsdGenerator() = default;

bool CDirectDsdGenerator::setMuted(bool flag)
{
    if (flag != muted) {
        muted = flag;
        history[0] = history[1] = kSilence;
        counter = 0;
    }
    return muted;
}

void CDirectDsdGenerator::generate(const float* input, uint8_t* output, int count)
{
    const int n = count > 0 ? count / 8 : 0;
    if (muted) {
        if (n > 0)
            std::memset(output, kSilence, static_cast<size_t>(n));
        return;
    }
    if (n == 0)
        return;
    // Only the older entry is replaced; the odd step of counter makes the other one the older.
    if (n == 1) {
        const uint8_t packed = packByte(input);
        output[0] = history[counter % 2];
        history[counter % 2] = packed;
        counter += 1;
        return;
    }
    // The output runs two bytes behind the input.
    output[0] = history[counter % 2];
    output[1] = history[(counter + 1) % 2];
    for (int i = 2; i < n; ++i)
        output[i] = packByte(input + 8 * (i - 2));
    // With n = 4, input bytes 0 and 1 have gone out and 2 and 3 wait here, in the order the
    // unchanged parity reads them.
    history[counter % 2] = packByte(input + 8 * (n - 2));
    history[(counter + 1) % 2] = packByte(input + 8 * (n - 1));
    counter += 2;
}
