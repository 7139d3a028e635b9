/*
 * Holds the inner loops of the FIR stages: folded dot products for symmetric filters, plain dot
 * products, block filtering and polyphase interpolation. On x86 they exist in SSE2 and AVX2 form,
 * elsewhere as scalar loops, and tables of function pointers gather them into sets. The kernels
 * keep no state; they work on the pointers they are given. active() picks the best table the
 * processor supports once, unless overrideKernels has put another in its place. The vector kernels
 * here step in whole blocks, so buffers and coefficient tables must be readable, and block outputs
 * writable, up to the rounded size.
 */
#include "engine/dsp/fir/FirKernels.h"

#include "engine/dsp/fir/FirKernelsAvx512.h"
#include "engine/dsp/fir/FirKernelsUpBlock.h"

#include <atomic>
#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FIR_X86 1
#else
#define FIR_X86 0
#endif

namespace firkernels
{
namespace
{

#if FIR_X86

// Baseline x86-64: SSE2, four lanes.

inline __m128 reverse128(__m128 v)
{
    // Turns lanes {a, b, c, d} into {d, c, b, a}.
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// For four windows `stride` apart, sums half[j] * (w[j] + w[taps - 1 - j]), which takes one
// multiplication for two taps of a symmetric filter. The loop covers whole blocks of 8, so padding
// entries of `half` must be zero: with 20 taps and hPadded 16, entry 10 would pair w[10] with
// w[9], a pair entry 9 has already counted.
inline void foldedDot4Sse(const float* w, ptrdiff_t stride, size_t taps, const float* half, size_t hPadded, float* out)
{
    __m128 acc[4][2];
    for (auto& a : acc)
        a[0] = a[1] = _mm_setzero_ps();
    for (size_t j = 0; j < hPadded; j += 8) {
        const __m128 h0 = _mm_loadu_ps(half + j), h1 = _mm_loadu_ps(half + j + 4);
        for (int t = 0; t < 4; ++t) {
            const float* x = w + t * stride;
            const float* back = x + taps;
            // With 48 taps and j = 0 this loads samples 44 to 47 and 40 to 43, reversed so that
            // sample 47 meets sample 0 and sample 43 meets sample 4.
            const __m128 r0 = reverse128(_mm_loadu_ps(back - j - 4)), r1 = reverse128(_mm_loadu_ps(back - j - 8));
            acc[t][0] = _mm_add_ps(acc[t][0], _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(x + j), r0), h0));
            acc[t][1] = _mm_add_ps(acc[t][1], _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(x + j + 4), r1), h1));
        }
    }
    __m128 a = _mm_add_ps(acc[0][0], acc[0][1]), b = _mm_add_ps(acc[1][0], acc[1][1]);
    __m128 c = _mm_add_ps(acc[2][0], acc[2][1]), d = _mm_add_ps(acc[3][0], acc[3][1]);
    // After the transpose each vector holds one lane of all four windows, so adding the four
    // vectors leaves one finished sum per window.
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_storeu_ps(out, _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d)));
}

void foldedDotRunSse(const float* w, ptrdiff_t stride, size_t count, size_t taps, const float* half, size_t hPadded,
                     float* out)
{
    size_t i = 0;
    // Full groups of four go first; the loop after it takes the up to three windows that remain.
    for (; i + 4 <= count; i += 4)
        foldedDot4Sse(w + ptrdiff_t(i) * stride, stride, taps, half, hPadded, out + i);
    for (; i < count; ++i) {
        float y[4];
        // A stride of 0 computes the same window four times and keeps one result. The arithmetic
        // is that of a full group, so a window gives the same value wherever it falls in the run,
        // and no samples past the last window are read.
        foldedDot4Sse(w + ptrdiff_t(i) * stride, 0, taps, half, hPadded, y);
        out[i] = y[0];
    }
}

// Four independent dot products, x[t] with c[t]. The length is taken in blocks of 8: n = 10 reads
// 16 entries of every window and table, so the extra coefficients must be zero.
void dot4Sse(const float* const* x, const float* const* c, size_t n, float* out)
{
    __m128 acc[4][2];
    for (auto& a : acc)
        a[0] = a[1] = _mm_setzero_ps();
    for (size_t j = 0; j < n; j += 8) {
        for (int t = 0; t < 4; ++t) {
            acc[t][0] = _mm_add_ps(acc[t][0], _mm_mul_ps(_mm_loadu_ps(x[t] + j), _mm_loadu_ps(c[t] + j)));
            acc[t][1] = _mm_add_ps(acc[t][1], _mm_mul_ps(_mm_loadu_ps(x[t] + j + 4), _mm_loadu_ps(c[t] + j + 4)));
        }
    }
    __m128 a = _mm_add_ps(acc[0][0], acc[0][1]), b = _mm_add_ps(acc[1][0], acc[1][1]);
    __m128 cc = _mm_add_ps(acc[2][0], acc[2][1]), d = _mm_add_ps(acc[3][0], acc[3][1]);
    _MM_TRANSPOSE4_PS(a, b, cc, d);
    _mm_storeu_ps(out, _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(cc, d)));
}

void dot8PairsSse(const float* const* x, const float* const* c, size_t n, float* out)
{
    for (int half = 0; half < 2; ++half) {
        // Windows 0 and 1 use c[0], 2 and 3 use c[1]; the second pass gives windows 4 to 7 the
        // tables c[2] and c[3].
        const float* cs[4] = {c[2 * half], c[2 * half], c[2 * half + 1], c[2 * half + 1]};
        dot4Sse(x + 4 * half, cs, n, out + 4 * half);
    }
}

void dot8QuadsSse(const float* const* x, const float* const* c, size_t n, float* out)
{
    for (int half = 0; half < 2; ++half) {
        // Windows 0 to 3 share c[0] and windows 4 to 7 share c[1].
        const float* cs[4] = {c[half], c[half], c[half], c[half]};
        dot4Sse(x + 4 * half, cs, n, out + 4 * half);
    }
}

// Filters a run of consecutive outputs with an odd, symmetric filter: `half` holds the outer taps
// followed by the unpaired centre at index taps / 2. With 5 taps, samples 0 and 4 share half[0], 1
// and 3 share half[1], and sample 2 takes half[2]. Unlike in the folded dot products, the lanes
// here are neighbouring outputs, not neighbouring taps.
void firBlockSse(const float* x, size_t count, size_t taps, const float* half, float* y)
{
    const size_t h = taps / 2;
    // Outputs come in eights: a count of 10 writes y[0] to y[15] and reads the input those extra
    // outputs need.
    for (size_t i = 0; i < count; i += 8) {
        const __m128 m = _mm_set1_ps(half[h]);
        __m128 a0 = _mm_mul_ps(m, _mm_loadu_ps(x + i + h)), a1 = _mm_mul_ps(m, _mm_loadu_ps(x + i + h + 4));
        for (size_t k = 0; k < h; ++k) {
            const __m128 b = _mm_set1_ps(half[k]);
            const float* lo = x + i + k;
            // The mirrored sample needs no lane reversal, because both loads move forward by one
            // output per lane.
            const float* hi = x + i + taps - 1 - k;
            a0 = _mm_add_ps(a0, _mm_mul_ps(b, _mm_add_ps(_mm_loadu_ps(lo), _mm_loadu_ps(hi))));
            a1 = _mm_add_ps(a1, _mm_mul_ps(b, _mm_add_ps(_mm_loadu_ps(lo + 4), _mm_loadu_ps(hi + 4))));
        }
        _mm_storeu_ps(y + i, a0);
        _mm_storeu_ps(y + i + 4, a1);
    }
}

// Polyphase interpolation, four inputs per vector, phases two at a time; B vectors share each coefficient. Every
// output lane is the same pair of chains wherever it falls.
template <int B> void upGroupSse(const float* x, size_t len, const float* rev, size_t stride, size_t up, float* y)
{
    // Phase p of input position i is the sum over k of x[i + k] * rev[p * stride + k], stored at
    // y[i * up + p]. One call covers 4 * B positions.
    for (size_t p = 0; p < up; p += 2) {
        const bool two = p + 1 < up;
        const float* c0 = rev + p * stride;
        // With an odd factor the last phase has no partner. Its own row then stands in for the
        // second one, so the loop below needs no special case, and the duplicate result is dropped
        // when storing. For up = 3 the passes are phases 0 and 1, then phase 2 alone.
        const float* c1 = two ? c0 + stride : c0;
        // Two partial sums per output (even and odd taps), added at the end: shorter rounding chains.
        __m128 a[B][2], e[B][2];
        for (int b = 0; b < B; ++b)
            a[b][0] = a[b][1] = e[b][0] = e[b][1] = _mm_setzero_ps();
        size_t k = 0;
        for (; k + 2 <= len; k += 2) {
            const __m128 b0 = _mm_set1_ps(c0[k]), b1 = _mm_set1_ps(c1[k]);
            const __m128 d0 = _mm_set1_ps(c0[k + 1]), d1 = _mm_set1_ps(c1[k + 1]);
            for (int b = 0; b < B; ++b) {
                const __m128 xv = _mm_loadu_ps(x + 4 * b + k);
                const __m128 xw = _mm_loadu_ps(x + 4 * b + k + 1);
                a[b][0] = _mm_add_ps(a[b][0], _mm_mul_ps(xv, b0));
                a[b][1] = _mm_add_ps(a[b][1], _mm_mul_ps(xv, b1));
                e[b][0] = _mm_add_ps(e[b][0], _mm_mul_ps(xw, d0));
                e[b][1] = _mm_add_ps(e[b][1], _mm_mul_ps(xw, d1));
            }
        }
        // An odd length leaves one tap with an even index, so it joins the even sum: with len = 5,
        // tap 4 follows taps 0 and 2.
        if (k < len) {
            const __m128 b0 = _mm_set1_ps(c0[k]), b1 = _mm_set1_ps(c1[k]);
            for (int b = 0; b < B; ++b) {
                const __m128 xv = _mm_loadu_ps(x + 4 * b + k);
                a[b][0] = _mm_add_ps(a[b][0], _mm_mul_ps(xv, b0));
                a[b][1] = _mm_add_ps(a[b][1], _mm_mul_ps(xv, b1));
            }
        }
        for (int b = 0; b < B; ++b) {
            a[b][0] = _mm_add_ps(a[b][0], e[b][0]);
            a[b][1] = _mm_add_ps(a[b][1], e[b][1]);
        }
        for (int b = 0; b < B; ++b) {
            // Vector b starts at input 4 * b. With up = 3, b = 1 and p = 2 the base is y + 14, and
            // lane 2 lands at y[20], which is input 6, phase 2.
            float* o = y + size_t(4 * b) * up + p;
            // At factor 2 the one pass holds both phases, so interleaving the two vectors gives
            // the eight outputs in their final order without scattering lanes.
            if (up == 2) {
                _mm_storeu_ps(o, _mm_unpacklo_ps(a[b][0], a[b][1]));
                _mm_storeu_ps(o + 4, _mm_unpackhi_ps(a[b][0], a[b][1]));
                continue;
            }
            float v0[4], v1[4];
            _mm_storeu_ps(v0, a[b][0]);
            _mm_storeu_ps(v1, a[b][1]);
            for (size_t l = 0; l < 4; ++l) {
                o[l * up] = v0[l];
                if (two)
                    o[l * up + 1] = v1[l];
            }
        }
    }
}

void upBlockSse(const float* x, size_t count, size_t len, const float* rev, size_t stride, size_t up, float* y)
{
    // Passes on both group widths: upGroupSse<2> handles 8 input positions per call and
    // upGroupSse<1> handles 4.
    upBlockRun<4, 2>(upGroupSse<2>, upGroupSse<1>, x, count, len, rev, stride, up, y);
}

// AVX2 with fused multiply-adds, eight lanes, compiled for that target only and chosen at run time.

// Sums of each of four accumulators, into out[0 .. 3].
__attribute__((target("avx2,fma"))) inline void hsum4x256(__m256 a, __m256 b, __m256 c, __m256 d, float* out)
{
    // Horizontal adds work within each 128-bit half, so after two rounds the lower half holds the
    // partial sums of a, b, c and d from lanes 0 to 3 and the upper half those from lanes 4 to 7.
    // Adding the halves completes them.
    const __m256 s = _mm256_hadd_ps(_mm256_hadd_ps(a, b), _mm256_hadd_ps(c, d));
    _mm_storeu_ps(out, _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1)));
}

__attribute__((target("avx2,fma"))) inline void foldedDot4Avx2(const float* w, ptrdiff_t stride, size_t taps,
                                                               const float* half, size_t hPadded, float* out)
{
    // Reverses all eight lanes, across the two 128-bit halves.
    const __m256i rev = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    // One accumulator of eight lanes per window. Fused steps round once where the SSE2 code rounds
    // twice, so the two sets may differ in the last bits.
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    const float* w1 = w + stride;
    const float* w2 = w + 2 * stride;
    const float* w3 = w + 3 * stride;
    for (size_t j = 0; j < hPadded; j += 8) {
        const __m256 hv = _mm256_loadu_ps(half + j);
        // Signed, because the offset can fall below zero when the padded half is longer than the
        // filter: 6 taps with hPadded 8 give -2. The two samples before the window are then read,
        // and must exist, though zero padding coefficients cancel them.
        const std::ptrdiff_t b = std::ptrdiff_t(taps) - 8 - std::ptrdiff_t(j);
        a0 = _mm256_fmadd_ps(
            _mm256_add_ps(_mm256_loadu_ps(w + j), _mm256_permutevar8x32_ps(_mm256_loadu_ps(w + b), rev)), hv, a0);
        a1 = _mm256_fmadd_ps(
            _mm256_add_ps(_mm256_loadu_ps(w1 + j), _mm256_permutevar8x32_ps(_mm256_loadu_ps(w1 + b), rev)), hv, a1);
        a2 = _mm256_fmadd_ps(
            _mm256_add_ps(_mm256_loadu_ps(w2 + j), _mm256_permutevar8x32_ps(_mm256_loadu_ps(w2 + b), rev)), hv, a2);
        a3 = _mm256_fmadd_ps(
            _mm256_add_ps(_mm256_loadu_ps(w3 + j), _mm256_permutevar8x32_ps(_mm256_loadu_ps(w3 + b), rev)), hv, a3);
    }
    hsum4x256(a0, a1, a2, a3, out);
}

// foldedDot4Avx2 with a stride of 8 and hPadded >= 8: window t + 1's forward block j is window t's block j + 8 and
// its reversed block j + 8 is window t's block j, so each block is loaded (and reversed) once and passed on in
// registers. The same loads, sums and order as foldedDot4Avx2.
__attribute__((target("avx2,fma"))) inline void foldedDot4Stride8Avx2(const float* w, size_t taps, const float* half,
                                                                      size_t hPadded, float* out)
{
    const __m256i rev = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    const float* back = w + taps - 8;
    // Windows 0 to 2 start with their first forward blocks already loaded; window 3's block is the
    // new one in each pass.
    __m256 f0 = _mm256_loadu_ps(w), f1 = _mm256_loadu_ps(w + 8), f2 = _mm256_loadu_ps(w + 16);
    // The mirrored blocks run the other way: windows 1 to 3 start preloaded and window 0 fetches
    // the new block.
    __m256 r1 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(back + 8), rev);
    __m256 r2 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(back + 16), rev);
    __m256 r3 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(back + 24), rev);
    for (size_t j = 0; j < hPadded; j += 8) {
        const __m256 hv = _mm256_loadu_ps(half + j);
        // With the block of `half`, this and the load for r0 make three loads a pass, where
        // foldedDot4Avx2 makes nine.
        const __m256 f3 = _mm256_loadu_ps(w + 24 + j);
        const __m256 r0 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(back - j), rev);
        a0 = _mm256_fmadd_ps(_mm256_add_ps(f0, r0), hv, a0);
        a1 = _mm256_fmadd_ps(_mm256_add_ps(f1, r1), hv, a1);
        a2 = _mm256_fmadd_ps(_mm256_add_ps(f2, r2), hv, a2);
        a3 = _mm256_fmadd_ps(_mm256_add_ps(f3, r3), hv, a3);
        // Hands each forward block to the window before it. The order matters: f0 must take f1
        // before f1 is overwritten.
        f0 = f1;
        f1 = f2;
        f2 = f3;
        // Mirrored blocks move to the window after, so the copies run from r3 down; starting with
        // r1 would spread r0 to all three.
        r3 = r2;
        r2 = r1;
        r1 = r0;
    }
    hsum4x256(a0, a1, a2, a3, out);
}

// foldedDot4Avx2's sums for the windows w, w + 2, w + 8 and w + 10 (windows 0, 1, 4 and 5 at a stride of 2), into
// out[0], out[1], out[4] and out[5], with hPadded >= 8: window t + 4's forward block j is window t's block j + 8,
// and its reversed block j + 8 is window t's block j, so those blocks are loaded (and reversed) once.
__attribute__((target("avx2,fma"))) inline void foldedDotPairsStride2Avx2(const float* w, size_t taps,
                                                                          const float* half, size_t hPadded, float* out)
{
    const __m256i rev = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a4 = _mm256_setzero_ps(), a5 = _mm256_setzero_ps();
    const float* w1 = w + 2;
    const float* back0 = w + taps - 8;
    const float* back1 = w1 + taps - 8;
    __m256 f0 = _mm256_loadu_ps(w), f1 = _mm256_loadu_ps(w1);
    // Windows 4 and 5 start from mirrored blocks 8 samples later than those of windows 0 and 1;
    // from then on they reuse what those windows loaded in the pass before.
    __m256 q0 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(back0 + 8), rev);
    __m256 q1 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(back1 + 8), rev);
    for (size_t j = 0; j < hPadded; j += 8) {
        const __m256 hv = _mm256_loadu_ps(half + j);
        // Two forward and two mirrored blocks are loaded per pass. The forward ones serve windows
        // 4 and 5 now and windows 0 and 1 in the next pass.
        const __m256 g0 = _mm256_loadu_ps(w + 8 + j), g1 = _mm256_loadu_ps(w1 + 8 + j);
        const __m256 r0 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(back0 - j), rev);
        const __m256 r1 = _mm256_permutevar8x32_ps(_mm256_loadu_ps(back1 - j), rev);
        a0 = _mm256_fmadd_ps(_mm256_add_ps(f0, r0), hv, a0);
        a1 = _mm256_fmadd_ps(_mm256_add_ps(f1, r1), hv, a1);
        a4 = _mm256_fmadd_ps(_mm256_add_ps(g0, q0), hv, a4);
        a5 = _mm256_fmadd_ps(_mm256_add_ps(g1, q1), hv, a5);
        f0 = g0;
        f1 = g1;
        q0 = r0;
        q1 = r1;
    }
    float y[4];
    hsum4x256(a0, a1, a4, a5, y);
    // The gaps at out[2], out[3], out[6] and out[7] are filled by the caller's second call, which
    // starts 4 samples and 2 outputs further on.
    out[0] = y[0];
    out[1] = y[1];
    out[4] = y[2];
    out[5] = y[3];
}

// Chooses the cheapest grouping the stride allows, then lets the general loops finish from the
// same index. At stride 2 a count of 13 takes eight windows in pairs, four through foldedDot4Avx2
// and one alone.
__attribute__((target("avx2,fma"))) void foldedDotRunAvx2(const float* w, ptrdiff_t stride, size_t count, size_t taps,
                                                          const float* half, size_t hPadded, float* out)
{
    size_t i = 0;
    // The overlapping kernels load blocks before their loop starts, hence the test for at least
    // one block of coefficients.
    if (stride == 8 && hPadded >= 8)
        for (; i + 4 <= count; i += 4)
            foldedDot4Stride8Avx2(w + ptrdiff_t(i) * 8, taps, half, hPadded, out + i);
    if (stride == 2 && hPadded >= 8)
        for (; i + 8 <= count; i += 8) {
            // These two calls cover windows 0, 1, 4, 5 and then 2, 3, 6, 7 of the group of eight.
            foldedDotPairsStride2Avx2(w + ptrdiff_t(i) * 2, taps, half, hPadded, out + i);
            foldedDotPairsStride2Avx2(w + ptrdiff_t(i) * 2 + 4, taps, half, hPadded, out + i + 2);
        }
    for (; i + 4 <= count; i += 4)
        foldedDot4Avx2(w + ptrdiff_t(i) * stride, stride, taps, half, hPadded, out + i);
    for (; i < count; ++i) {
        float y[4];
        // As in the SSE2 run, stride 0 repeats one window, here so that leftovers match the
        // grouped results and read nothing beyond their own window.
        foldedDot4Avx2(w + ptrdiff_t(i) * stride, 0, taps, half, hPadded, y);
        out[i] = y[0];
    }
}

// The AVX2 form of dot4Sse, with the same block rule: n counts in eights and the rest of the last
// block must be readable, with zero coefficients.
__attribute__((target("avx2,fma"))) void dot4Avx2(const float* const* x, const float* const* c, size_t n, float* out)
{
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    const float *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
    const float *c0 = c[0], *c1 = c[1], *c2 = c[2], *c3 = c[3];
    for (size_t j = 0; j < n; j += 8) {
        a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x0 + j), _mm256_loadu_ps(c0 + j), a0);
        a1 = _mm256_fmadd_ps(_mm256_loadu_ps(x1 + j), _mm256_loadu_ps(c1 + j), a1);
        a2 = _mm256_fmadd_ps(_mm256_loadu_ps(x2 + j), _mm256_loadu_ps(c2 + j), a2);
        a3 = _mm256_fmadd_ps(_mm256_loadu_ps(x3 + j), _mm256_loadu_ps(c3 + j), a3);
    }
    hsum4x256(a0, a1, a2, a3, out);
}

// Eight sums, two windows per table: six loads per four multiply-adds instead of eight, and eight independent
// accumulators. Each accumulator is summed exactly as in dot4Avx2.
__attribute__((target("avx2,fma"))) void dot8PairsAvx2(const float* const* x, const float* const* c, size_t n,
                                                       float* out)
{
    __m256 a[8];
    for (auto& v : a)
        v = _mm256_setzero_ps();
    const float *c0 = c[0], *c1 = c[1], *c2 = c[2], *c3 = c[3];
    const float *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3], *x4 = x[4], *x5 = x[5], *x6 = x[6], *x7 = x[7];
    for (size_t j = 0; j < n; j += 8) {
        const __m256 k0 = _mm256_loadu_ps(c0 + j), k1 = _mm256_loadu_ps(c1 + j);
        const __m256 k2 = _mm256_loadu_ps(c2 + j), k3 = _mm256_loadu_ps(c3 + j);
        // Coefficient block k0 serves windows 0 and 1, k1 windows 2 and 3, and so on, the pairing
        // of dot8PairsSse.
        a[0] = _mm256_fmadd_ps(_mm256_loadu_ps(x0 + j), k0, a[0]);
        a[1] = _mm256_fmadd_ps(_mm256_loadu_ps(x1 + j), k0, a[1]);
        a[2] = _mm256_fmadd_ps(_mm256_loadu_ps(x2 + j), k1, a[2]);
        a[3] = _mm256_fmadd_ps(_mm256_loadu_ps(x3 + j), k1, a[3]);
        a[4] = _mm256_fmadd_ps(_mm256_loadu_ps(x4 + j), k2, a[4]);
        a[5] = _mm256_fmadd_ps(_mm256_loadu_ps(x5 + j), k2, a[5]);
        a[6] = _mm256_fmadd_ps(_mm256_loadu_ps(x6 + j), k3, a[6]);
        a[7] = _mm256_fmadd_ps(_mm256_loadu_ps(x7 + j), k3, a[7]);
    }
    hsum4x256(a[0], a[1], a[2], a[3], out);
    hsum4x256(a[4], a[5], a[6], a[7], out + 4);
}

// Eight sums, four windows per table: five loads per four multiply-adds. Each accumulator is summed exactly as in
// dot4Avx2.
__attribute__((target("avx2,fma"))) void dot8QuadsAvx2(const float* const* x, const float* const* c, size_t n,
                                                       float* out)
{
    __m256 a[8];
    for (auto& v : a)
        v = _mm256_setzero_ps();
    const float *c0 = c[0], *c1 = c[1];
    const float *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3], *x4 = x[4], *x5 = x[5], *x6 = x[6], *x7 = x[7];
    for (size_t j = 0; j < n; j += 8) {
        const __m256 k0 = _mm256_loadu_ps(c0 + j), k1 = _mm256_loadu_ps(c1 + j);
        // k0 serves windows 0 to 3 and k1 windows 4 to 7.
        a[0] = _mm256_fmadd_ps(_mm256_loadu_ps(x0 + j), k0, a[0]);
        a[1] = _mm256_fmadd_ps(_mm256_loadu_ps(x1 + j), k0, a[1]);
        a[2] = _mm256_fmadd_ps(_mm256_loadu_ps(x2 + j), k0, a[2]);
        a[3] = _mm256_fmadd_ps(_mm256_loadu_ps(x3 + j), k0, a[3]);
        a[4] = _mm256_fmadd_ps(_mm256_loadu_ps(x4 + j), k1, a[4]);
        a[5] = _mm256_fmadd_ps(_mm256_loadu_ps(x5 + j), k1, a[5]);
        a[6] = _mm256_fmadd_ps(_mm256_loadu_ps(x6 + j), k1, a[6]);
        a[7] = _mm256_fmadd_ps(_mm256_loadu_ps(x7 + j), k1, a[7]);
    }
    hsum4x256(a[0], a[1], a[2], a[3], out);
    hsum4x256(a[4], a[5], a[6], a[7], out + 4);
}

__attribute__((target("avx2,fma"))) void firBlockAvx2(const float* x, size_t count, size_t taps, const float* half,
                                                      float* y)
{
    const size_t h = taps / 2;
    size_t i = 0;
    // Sixteen outputs at a time: two independent accumulator chains.
    for (; i + 16 <= count; i += 16) {
        // The centre tap is multiplied outside the loop because it has no mirror; adding it as a
        // pair would count it twice.
        const __m256 m = _mm256_broadcast_ss(half + h);
        __m256 a0 = _mm256_mul_ps(m, _mm256_loadu_ps(x + i + h));
        __m256 a1 = _mm256_mul_ps(m, _mm256_loadu_ps(x + i + h + 8));
        for (size_t k = 0; k < h; ++k) {
            const __m256 b = _mm256_broadcast_ss(half + k);
            const float* lo = x + i + k;
            const float* hi = x + i + taps - 1 - k;
            a0 = _mm256_fmadd_ps(b, _mm256_add_ps(_mm256_loadu_ps(lo), _mm256_loadu_ps(hi)), a0);
            a1 = _mm256_fmadd_ps(b, _mm256_add_ps(_mm256_loadu_ps(lo + 8), _mm256_loadu_ps(hi + 8)), a1);
        }
        _mm256_storeu_ps(y + i, a0);
        _mm256_storeu_ps(y + i + 8, a1);
    }
    // The remaining outputs go eight at a time with the same operations in the same order. A count
    // of 20 runs one pass of 16 and one of 8, so y needs room for 24.
    for (; i < count; i += 8) {
        __m256 a0 = _mm256_mul_ps(_mm256_broadcast_ss(half + h), _mm256_loadu_ps(x + i + h));
        for (size_t k = 0; k < h; ++k)
            a0 = _mm256_fmadd_ps(_mm256_broadcast_ss(half + k),
                                 _mm256_add_ps(_mm256_loadu_ps(x + i + k), _mm256_loadu_ps(x + i + taps - 1 - k)), a0);
        _mm256_storeu_ps(y + i, a0);
    }
}

// Polyphase interpolation, eight inputs per vector, phases two at a time; B vectors share each coefficient. Every
// output lane is the same pair of chains wherever it falls.
template <int B>
__attribute__((target("avx2,fma"))) void upGroupAvx2(const float* x, size_t len, const float* rev, size_t stride,
                                                     size_t up, float* y)
{
    // Follows upGroupSse with eight positions per vector, so a call covers 8 * B inputs and writes
    // 8 * B * up outputs. The input must be readable for len - 1 samples beyond the last position.
    for (size_t p = 0; p < up; p += 2) {
        const bool two = p + 1 < up;
        const float* c0 = rev + p * stride;
        const float* c1 = two ? c0 + stride : c0;
        // Two partial sums per output (even and odd taps), added at the end: shorter rounding chains.
        __m256 a[B][2], e[B][2];
        for (int b = 0; b < B; ++b)
            a[b][0] = a[b][1] = e[b][0] = e[b][1] = _mm256_setzero_ps();
        size_t k = 0;
        for (; k + 2 <= len; k += 2) {
            const __m256 b0 = _mm256_broadcast_ss(c0 + k), b1 = _mm256_broadcast_ss(c1 + k);
            const __m256 d0 = _mm256_broadcast_ss(c0 + k + 1), d1 = _mm256_broadcast_ss(c1 + k + 1);
            for (int b = 0; b < B; ++b) {
                const __m256 xv = _mm256_loadu_ps(x + 8 * b + k);
                const __m256 xw = _mm256_loadu_ps(x + 8 * b + k + 1);
                a[b][0] = _mm256_fmadd_ps(xv, b0, a[b][0]);
                a[b][1] = _mm256_fmadd_ps(xv, b1, a[b][1]);
                e[b][0] = _mm256_fmadd_ps(xw, d0, e[b][0]);
                e[b][1] = _mm256_fmadd_ps(xw, d1, e[b][1]);
            }
        }
        // The last tap of an odd length has an even index and goes to the even sum, as in the
        // scalar version.
        if (k < len) {
            const __m256 b0 = _mm256_broadcast_ss(c0 + k), b1 = _mm256_broadcast_ss(c1 + k);
            for (int b = 0; b < B; ++b) {
                const __m256 xv = _mm256_loadu_ps(x + 8 * b + k);
                a[b][0] = _mm256_fmadd_ps(xv, b0, a[b][0]);
                a[b][1] = _mm256_fmadd_ps(xv, b1, a[b][1]);
            }
        }
        for (int b = 0; b < B; ++b) {
            a[b][0] = _mm256_add_ps(a[b][0], e[b][0]);
            a[b][1] = _mm256_add_ps(a[b][1], e[b][1]);
        }
        for (int b = 0; b < B; ++b) {
            float* o = y + size_t(8 * b) * up + p;
            if (up == 2) {
                // Unpacking stays within 128-bit halves: lo holds the output pairs of inputs 0, 1,
                // 4, 5 and hi those of 2, 3, 6, 7.
                const __m256 lo = _mm256_unpacklo_ps(a[b][0], a[b][1]), hi = _mm256_unpackhi_ps(a[b][0], a[b][1]);
                // Selector 0x20 joins the lower halves, giving inputs 0 to 3 in order; 0x31 joins
                // the upper ones for inputs 4 to 7.
                _mm256_storeu_ps(o, _mm256_permute2f128_ps(lo, hi, 0x20));
                _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
                continue;
            }
            // For other factors the outputs of one phase lie `up` floats apart, so the lanes are
            // stored to the stack and placed one by one.
            float v0[8], v1[8];
            _mm256_storeu_ps(v0, a[b][0]);
            _mm256_storeu_ps(v1, a[b][1]);
            for (size_t l = 0; l < 8; ++l) {
                o[l * up] = v0[l];
                // Without a partner phase, index p + 1 belongs to the next input's phase 0 and
                // must not be written.
                if (two)
                    o[l * up + 1] = v1[l];
            }
        }
    }
}

void upBlockAvx2(const float* x, size_t count, size_t len, const float* rev, size_t stride, size_t up, float* y)
{
    // Here the groups cover 16 and 8 input positions per call.
    upBlockRun<8, 2>(upGroupAvx2<2>, upGroupAvx2<1>, x, count, len, rev, stride, up, y);
}

// The entries are matched to the table's fields by position. dot4, dot8Pairs and dot8Quads have
// identical signatures, so the compiler would accept them in the wrong order.
const Table kPortable = {foldedDot4Sse, dot4Sse,         dot8PairsSse, dot8QuadsSse,
                         firBlockSse,   foldedDotRunSse, upBlockSse,   "sse2"};
const Table kAvx2 = {foldedDot4Avx2, dot4Avx2,         dot8PairsAvx2, dot8QuadsAvx2,
                     firBlockAvx2,   foldedDotRunAvx2, upBlockAvx2,   "avx2+fma"};
// The AVX-512 build keeps the AVX2 inner products (see FirKernelsAvx512.h).
const Table kAvx512 = {foldedDot4Avx2, dot4Avx2,         dot8PairsAvx2, dot8QuadsAvx2,
                       wide::firBlock, foldedDotRunAvx2, wide::upBlock, "avx512+fma"};

bool cpuHasAvx2()
{
    // Fills in the processor data that __builtin_cpu_supports reads, which matters if this runs
    // during static initialisation, before the runtime has done so.
    __builtin_cpu_init();
    // Both features are required, because the kernels are compiled for the two together.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#else

// Sums exactly n products, with no rounding up to blocks of 8.
float dotScalar(const float* x, const float* c, size_t n)
{
    float s = 0.0f;
    for (size_t j = 0; j < n; ++j)
        s += x[j] * c[j];
    return s;
}

float foldedDotScalar(const float* w, size_t taps, const float* half, size_t hPadded)
{
    float s = 0.0f;
    for (size_t j = 0; j < hPadded; ++j)
        s += half[j] * (w[j] + w[std::ptrdiff_t(taps) - 1 - std::ptrdiff_t(j)]);
    // The mirrored index is signed for the same reason as in the AVX2 code: 6 taps, hPadded 8 and
    // j = 7 read w[-2].
    return s;
}

void foldedDot4Scalar(const float* w, std::ptrdiff_t stride, size_t taps, const float* half, size_t hPadded, float* out)
{
    for (int t = 0; t < 4; ++t)
        out[t] = foldedDotScalar(w + t * stride, taps, half, hPadded);
}

// Windows are computed one by one, so count needs no grouping and a count of 0 writes nothing.
void foldedDotRunScalar(const float* w, std::ptrdiff_t stride, size_t count, size_t taps, const float* half,
                        size_t hPadded, float* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = foldedDotScalar(w + std::ptrdiff_t(i) * stride, taps, half, hPadded);
}

void dot4Scalar(const float* const* x, const float* const* c, size_t n, float* out)
{
    for (int t = 0; t < 4; ++t)
        out[t] = dotScalar(x[t], c[t], n);
}

void firBlockScalar(const float* x, size_t count, size_t taps, const float* half, float* y)
{
    // Index of the centre tap, which starts the sum on its own; the loop then adds the h mirrored
    // pairs. Exactly `count` outputs are written here.
    const size_t h = taps / 2;
    for (size_t i = 0; i < count; ++i) {
        float s = half[h] * x[i + h];
        for (size_t k = 0; k < h; ++k)
            s += half[k] * (x[i + k] + x[i + taps - 1 - k]);
        y[i] = s;
    }
}

void dot8PairsScalar(const float* const* x, const float* const* c, size_t n, float* out)
{
    // Integer division pairs the windows: t = 0 and 1 give c[0], t = 6 and 7 give c[3].
    for (int t = 0; t < 8; ++t)
        out[t] = dotScalar(x[t], c[t / 2], n);
}

void dot8QuadsScalar(const float* const* x, const float* const* c, size_t n, float* out)
{
    // t / 4 is 0 for the first four windows and 1 for the rest.
    for (int t = 0; t < 8; ++t)
        out[t] = dotScalar(x[t], c[t / 4], n);
}

void upBlockScalar(const float* x, size_t count, size_t len, const float* rev, size_t stride, size_t up, float* y)
{
    for (size_t i = 0; i < count; ++i)
        for (size_t p = 0; p < up; ++p) {
            // Even and odd taps in two sums, as the vector builds do.
            float even = 0.0f, odd = 0.0f;
            for (size_t k = 0; k < len; ++k)
                (k % 2 == 0 ? even : odd) += x[i + k] * rev[p * stride + k];
            // Outputs are interleaved by phase: with up = 3, input 2 fills y[6], y[7] and y[8].
            y[i * up + p] = even + odd;
        }
}

const Table kPortable = {foldedDot4Scalar, dot4Scalar,         dot8PairsScalar, dot8QuadsScalar,
                         firBlockScalar,   foldedDotRunScalar, upBlockScalar,   "scalar"};

#endif

} // namespace

const Table& portable()
{
    // Valid on any processor the build targets, which makes it the last resort of automatic().
    return kPortable;
}

const Table* avx2()
{
#if FIR_X86
    // The processor is asked once, on the first call; static initialisation also keeps concurrent
    // first calls from racing.
    static const bool has = cpuHasAvx2();
    // Null tells the caller that the set cannot run on this machine, so the result must be tested
    // before use.
    return has ? &kAvx2 : nullptr;
#else
    return nullptr;
#endif
}

const Table* avx512()
{
#if FIR_X86
    // Cached like the AVX2 test, but with the check that belongs to the wide kernels.
    static const bool has = wide::cpuSupported();
    return has ? &kAvx512 : nullptr;
#else
    return nullptr;
#endif
}

namespace
{
// Null means no override. The pointer is stored as given, so a table passed in must outlive its
// use.
std::atomic<const Table*> g_override{nullptr};

const Table& automatic()
{
    // Tried from widest to narrowest; the first set the processor supports wins.
    if (const Table* t = avx512())
        return *t;
    if (const Table* t = avx2())
        return *t;
    return portable();
}
} // namespace

const Table& active()
{
    // The automatic choice is made once, while the override is read on each call. A change
    // therefore takes effect at the next call, but a reference obtained earlier still names the
    // old table.
    static const Table& chosen = automatic();
    // Relaxed order is enough for the pointer itself, which is read whole; it does not publish
    // other data written by the storing thread.
    const Table* forced = g_override.load(std::memory_order_relaxed);
    return forced != nullptr ? *forced : chosen;
}

void overrideKernels(const Table* table)
{
    // Passing null returns to the automatic choice, which is also what happens when avx2() or
    // avx512() is passed on a processor that lacks the set.
    g_override.store(table, std::memory_order_relaxed);
}

} // namespace firkernels
