// The four-lane modulator loop, included by the kernel sources that compile it for one instruction
// set each. Everything here has internal linkage so that the variants never mix at link time; the
// includer declares DeltaSigmaQuadState and <cstdint> first.
#ifndef VIRELO_DELTA_SIGMA_QUAD_LOOP_H
#define VIRELO_DELTA_SIGMA_QUAD_LOOP_H

#include <emmintrin.h>

namespace
{

// For a byte of two sign nibbles (earlier sample in the high nibble, one bit per lane), the two bits
// of every lane k at bits 8k+1 (earlier) and 8k (later).
struct NibblePairTable {
    uint32_t v[256];
    constexpr NibblePairTable() : v()
    {
        for (int b = 0; b < 256; ++b) {
            uint32_t r = 0;
            for (int k = 0; k < 4; ++k)
                r |= ((((b >> (4 + k)) & 1u) << 1) | ((b >> k) & 1u)) << (8 * k);
            v[b] = r;
        }
    }
};
constexpr NibblePairTable kNibblePairs;

inline __m128 clamp(__m128 v, __m128 lo, __m128 hi)
{
    // A NaN is held at the low limit (max returns its second operand for NaN).
    return _mm_min_ps(_mm_max_ps(v, lo), hi);
}

// The loop for all four lanes. Sums are evaluated as
//   s5 = a + c1 b4,  s4 = b4 + ((c2 b3 - c5 s5old) - y),  s3 = b3 + (c3 b2 - y),
//   s2 = b2 + ((c4 b1 - c5 b3) - y),  s1 = b1 + ((x + offset) - y),  a = clamp(s5 - y)
// which keeps y late in each chain. The coefficients are powers of two: every product is exact (so
// separate and fused multiply-adds agree), and the fourth integrator is carried as hs = c1 s4, which
// scaling by c1 leaves exact, saving a multiply on the feedback path.
//
// Each byte first runs without the clamps and records the largest magnitude of every clamped value;
// when all stayed within their limits the clamps would have changed nothing and the byte stands.
// Otherwise (or on a NaN) the byte is run again from its start with the clamps. Inside the stable
// range the clamps never act, so the short path is the one taken.
template <bool withOffset>
void modulateBytes(DeltaSigmaQuadState& st, const float* const* input, uint8_t* const* output, int bytes)
{
    const __m128 c1 = _mm_load_ps(st.c1), c3 = _mm_load_ps(st.c3);
    const __m128 c4 = _mm_load_ps(st.c4), c5 = _mm_load_ps(st.c5);
    const __m128 c1c2 = _mm_mul_ps(c1, _mm_load_ps(st.c2)), c1c5 = _mm_mul_ps(c1, c5);
    const __m128 hi1 = _mm_load_ps(st.limit1High), lo1 = _mm_load_ps(st.limit1Low);
    const __m128 hi2 = _mm_load_ps(st.limit2High), lo2 = _mm_load_ps(st.limit2Low);
    const __m128 hi3 = _mm_load_ps(st.limit3High), lo3 = _mm_load_ps(st.limit3Low);
    const __m128 c1hi3 = _mm_mul_ps(c1, hi3), c1lo3 = _mm_mul_ps(c1, lo3);
    const __m128 level = _mm_load_ps(st.outputLevel);
    const __m128 c1Level = _mm_mul_ps(c1, level);
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 threshold = _mm_load_ps(st.idleThreshold);

    __m128 s1 = _mm_load_ps(st.s1), s2 = _mm_load_ps(st.s2), s3 = _mm_load_ps(st.s3);
    __m128 hs = _mm_mul_ps(c1, _mm_load_ps(st.s4));
    __m128 s5 = _mm_load_ps(st.s5);
    __m128 y = _mm_load_ps(st.y);
    __m128 a = _mm_sub_ps(s5, y); // clamped where it is used
    __m128 p3 = _mm_load_ps(st.peak3), p2 = _mm_load_ps(st.peak2), p1 = _mm_load_ps(st.peak1);
    __m128 pH = _mm_setzero_ps(); // largest |c1 b4|
    __m128 offset = _mm_load_ps(st.idleOffset);
    __m128 acc3, accH, acc2, acc1;

    const float* in0 = input[0];
    const float* in1 = input[1];
    const float* in2 = input[2];
    const float* in3 = input[3];

    // Output sign: s5 is never -0 (no sum here yields it), so the sign bit decides s5 >= 0.
    auto finish = [&](__m128 s5new, __m128 b4s, __m128 b3, __m128 b2, __m128 b1, __m128 x)
                      __attribute__((always_inline))
                          ->unsigned
    {
        const __m128 sign = _mm_and_ps(s5new, signBit);
        y = _mm_or_ps(level, sign);
        const __m128 c1y = _mm_or_ps(c1Level, sign);
        if constexpr (withOffset)
            x = _mm_add_ps(x, offset);
        hs = _mm_add_ps(b4s, _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(c1c2, b3), _mm_mul_ps(c1c5, s5)), c1y));
        s3 = _mm_add_ps(b3, _mm_sub_ps(_mm_mul_ps(c3, b2), y));
        s2 = _mm_add_ps(b2, _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(c4, b1), _mm_mul_ps(c5, b3)), y));
        s1 = _mm_add_ps(b1, _mm_sub_ps(x, y));
        a = _mm_sub_ps(s5new, y);
        s5 = s5new;
        return static_cast<unsigned>(_mm_movemask_ps(s5new));
    };
    // max(acc, |v|) keeps a NaN once it is the last value seen, and NaNs persist to the byte's end.
    auto fastStep = [&](__m128 x) __attribute__((always_inline))->unsigned
    {
        acc3 = _mm_max_ps(acc3, _mm_andnot_ps(signBit, a));
        acc3 = _mm_max_ps(acc3, _mm_andnot_ps(signBit, s3));
        accH = _mm_max_ps(accH, _mm_andnot_ps(signBit, hs));
        acc2 = _mm_max_ps(acc2, _mm_andnot_ps(signBit, s2));
        acc1 = _mm_max_ps(acc1, _mm_andnot_ps(signBit, s1));
        return finish(_mm_add_ps(a, hs), hs, s3, s2, s1, x);
    };
    auto exactStep = [&](__m128 x) __attribute__((always_inline))->unsigned
    {
        const __m128 ac = clamp(a, lo3, hi3);
        const __m128 hb = clamp(hs, c1lo3, c1hi3);
        const __m128 b3 = clamp(s3, lo3, hi3);
        const __m128 b2 = clamp(s2, lo2, hi2);
        const __m128 b1 = clamp(s1, lo1, hi1);
        if constexpr (!withOffset) {
            p3 = _mm_max_ps(p3, _mm_andnot_ps(signBit, ac));
            p3 = _mm_max_ps(p3, _mm_andnot_ps(signBit, b3));
            pH = _mm_max_ps(pH, _mm_andnot_ps(signBit, hb));
            p2 = _mm_max_ps(p2, _mm_andnot_ps(signBit, b2));
            p1 = _mm_max_ps(p1, _mm_andnot_ps(signBit, b1));
        }
        return finish(_mm_add_ps(ac, hb), hb, b3, b2, b1, x);
    };

    for (int i = 0; i < bytes; ++i) {
        const int n = 8 * i;
        const __m128 saved[7] = {s1, s2, s3, hs, s5, y, a};
        acc3 = accH = acc2 = acc1 = _mm_setzero_ps();
        uint32_t w = 0;
        for (int half = 0; half < 8; half += 4) {
            __m128 r0 = _mm_loadu_ps(in0 + n + half), r1 = _mm_loadu_ps(in1 + n + half);
            __m128 r2 = _mm_loadu_ps(in2 + n + half), r3 = _mm_loadu_ps(in3 + n + half);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            w = (w << 4) | fastStep(r0);
            w = (w << 4) | fastStep(r1);
            w = (w << 4) | fastStep(r2);
            w = (w << 4) | fastStep(r3);
        }
        const __m128 within = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(acc3, hi3), _mm_cmple_ps(accH, c1hi3)),
                                         _mm_and_ps(_mm_cmple_ps(acc2, hi2), _mm_cmple_ps(acc1, hi1)));
        if (__builtin_expect(_mm_movemask_ps(within) == 0xf, 1)) {
            if constexpr (!withOffset) {
                p3 = _mm_max_ps(p3, acc3);
                pH = _mm_max_ps(pH, accH);
                p2 = _mm_max_ps(p2, acc2);
                p1 = _mm_max_ps(p1, acc1);
            }
        } else {
            s1 = saved[0];
            s2 = saved[1];
            s3 = saved[2];
            hs = saved[3];
            s5 = saved[4];
            y = saved[5];
            a = saved[6];
            w = 0;
            for (int half = 0; half < 8; half += 4) {
                __m128 r0 = _mm_loadu_ps(in0 + n + half), r1 = _mm_loadu_ps(in1 + n + half);
                __m128 r2 = _mm_loadu_ps(in2 + n + half), r3 = _mm_loadu_ps(in3 + n + half);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                w = (w << 4) | exactStep(r0);
                w = (w << 4) | exactStep(r1);
                w = (w << 4) | exactStep(r2);
                w = (w << 4) | exactStep(r3);
            }
        }

        // w holds the sign nibbles of the eight samples, earliest on top; a set bit means output bit 0.
        const uint32_t packed = ~((kNibblePairs.v[w >> 24] << 6) | (kNibblePairs.v[(w >> 16) & 0xff] << 4) |
                                  (kNibblePairs.v[(w >> 8) & 0xff] << 2) | kNibblePairs.v[w & 0xff]);
        output[0][i] = static_cast<uint8_t>(packed);
        output[1][i] = static_cast<uint8_t>(packed >> 8);
        output[2][i] = static_cast<uint8_t>(packed >> 16);
        output[3][i] = static_cast<uint8_t>(packed >> 24);

        if constexpr (withOffset) {
            // After each byte: the offset follows |s1| while it is below the threshold, else it ends.
            const __m128 mag = _mm_andnot_ps(signBit, s1);
            offset = _mm_and_ps(_mm_cmplt_ps(mag, threshold), mag);
        }
    }

    _mm_store_ps(st.s1, s1);
    _mm_store_ps(st.s2, s2);
    _mm_store_ps(st.s3, s3);
    _mm_store_ps(st.s4, _mm_div_ps(hs, c1));
    _mm_store_ps(st.s5, s5);
    _mm_store_ps(st.y, y);
    _mm_store_ps(st.peak3, _mm_max_ps(p3, _mm_div_ps(pH, c1)));
    _mm_store_ps(st.peak2, p2);
    _mm_store_ps(st.peak1, p1);
    _mm_store_ps(st.idleOffset, offset);
    (void)threshold;
}

} // namespace

#endif
