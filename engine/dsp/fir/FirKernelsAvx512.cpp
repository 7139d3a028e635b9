// The FIR kernels for AVX-512 (F, VL, DQ) with fused multiply-adds: sixteen lanes. Only this file's own functions
// are built for the wider instruction set; the table is handed out only when the CPU has it.
#include "engine/dsp/fir/FirKernelsAvx512.h"

#include "engine/dsp/fir/FirKernelsUpBlock.h"

#if defined(__x86_64__)
// GCC 12's AVX-512 headers build their "undefined" vectors from themselves, which its own uninitialised-use
// warnings then report at every intrinsic that takes one; nothing here reads an undefined value.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

namespace firkernels
{
namespace
{

#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx2,fma")

// Reduction of four accumulators in one fixed order, into out[0 .. 3].
inline void hsum4x512(__m512 a, __m512 b, __m512 c, __m512 d, float* out)
{
    // Halves added pairwise: 16 -> 8 lanes per accumulator, then the AVX2 pattern.
    const __m256 a8 = _mm256_add_ps(_mm512_castps512_ps256(a), _mm512_extractf32x8_ps(a, 1));
    const __m256 b8 = _mm256_add_ps(_mm512_castps512_ps256(b), _mm512_extractf32x8_ps(b, 1));
    const __m256 c8 = _mm256_add_ps(_mm512_castps512_ps256(c), _mm512_extractf32x8_ps(c, 1));
    const __m256 d8 = _mm256_add_ps(_mm512_castps512_ps256(d), _mm512_extractf32x8_ps(d, 1));
    const __m256 s = _mm256_hadd_ps(_mm256_hadd_ps(a8, b8), _mm256_hadd_ps(c8, d8));
    _mm_storeu_ps(out, _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1)));
}

constexpr __mmask16 kLow8 = 0x00ff;

void dot4(const float* const* x, const float* const* c, size_t n, float* out)
{
    __m512 a0 = _mm512_setzero_ps(), a1 = _mm512_setzero_ps(), a2 = _mm512_setzero_ps(), a3 = _mm512_setzero_ps();
    const float *x0 = x[0], *x1 = x[1], *x2 = x[2], *x3 = x[3];
    const float *c0 = c[0], *c1 = c[1], *c2 = c[2], *c3 = c[3];
    size_t j = 0;
    for (; j + 16 <= n; j += 16) {
        a0 = _mm512_fmadd_ps(_mm512_loadu_ps(x0 + j), _mm512_loadu_ps(c0 + j), a0);
        a1 = _mm512_fmadd_ps(_mm512_loadu_ps(x1 + j), _mm512_loadu_ps(c1 + j), a1);
        a2 = _mm512_fmadd_ps(_mm512_loadu_ps(x2 + j), _mm512_loadu_ps(c2 + j), a2);
        a3 = _mm512_fmadd_ps(_mm512_loadu_ps(x3 + j), _mm512_loadu_ps(c3 + j), a3);
    }
    if (j < n) {
        // Lengths are multiples of 8: one half vector left, the upper lanes neither read nor summed.
        a0 = _mm512_mask3_fmadd_ps(_mm512_maskz_loadu_ps(kLow8, x0 + j), _mm512_maskz_loadu_ps(kLow8, c0 + j), a0,
                                   kLow8);
        a1 = _mm512_mask3_fmadd_ps(_mm512_maskz_loadu_ps(kLow8, x1 + j), _mm512_maskz_loadu_ps(kLow8, c1 + j), a1,
                                   kLow8);
        a2 = _mm512_mask3_fmadd_ps(_mm512_maskz_loadu_ps(kLow8, x2 + j), _mm512_maskz_loadu_ps(kLow8, c2 + j), a2,
                                   kLow8);
        a3 = _mm512_mask3_fmadd_ps(_mm512_maskz_loadu_ps(kLow8, x3 + j), _mm512_maskz_loadu_ps(kLow8, c3 + j), a3,
                                   kLow8);
    }
    hsum4x512(a0, a1, a2, a3, out);
}

// Sum of pairs (w[j] + w[taps - 1 - j]) for j = j0 .. j0 + 15, reversed half read from w + taps - 16 - j0.
inline __m512 foldedPairs(const float* w, ptrdiff_t back, size_t j, __m512i rev)
{
    return _mm512_add_ps(_mm512_loadu_ps(w + j), _mm512_permutexvar_ps(rev, _mm512_loadu_ps(w + back)));
}

// The last eight pairs, in the low lanes (the upper ones zero): the same reads as the eight-lane kernels.
inline __m512 foldedPairs8(const float* w, ptrdiff_t back, size_t j)
{
    const __m256i rev8 = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256 s = _mm256_add_ps(_mm256_loadu_ps(w + j), _mm256_permutevar8x32_ps(_mm256_loadu_ps(w + back), rev8));
    return _mm512_zextps256_ps512(s);
}

void foldedDot4(const float* w, ptrdiff_t stride, size_t taps, const float* half, size_t hPadded, float* out)
{
    const __m512i rev = _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    __m512 a0 = _mm512_setzero_ps(), a1 = _mm512_setzero_ps(), a2 = _mm512_setzero_ps(), a3 = _mm512_setzero_ps();
    const float* w1 = w + stride;
    const float* w2 = w + 2 * stride;
    const float* w3 = w + 3 * stride;
    size_t j = 0;
    for (; j + 16 <= hPadded; j += 16) {
        const __m512 hv = _mm512_loadu_ps(half + j);
        const ptrdiff_t b = ptrdiff_t(taps) - 16 - ptrdiff_t(j);
        a0 = _mm512_fmadd_ps(foldedPairs(w, b, j, rev), hv, a0);
        a1 = _mm512_fmadd_ps(foldedPairs(w1, b, j, rev), hv, a1);
        a2 = _mm512_fmadd_ps(foldedPairs(w2, b, j, rev), hv, a2);
        a3 = _mm512_fmadd_ps(foldedPairs(w3, b, j, rev), hv, a3);
    }
    if (j < hPadded) {
        const __m512 hv = _mm512_maskz_loadu_ps(kLow8, half + j);
        const ptrdiff_t b = ptrdiff_t(taps) - 8 - ptrdiff_t(j);
        a0 = _mm512_fmadd_ps(foldedPairs8(w, b, j), hv, a0);
        a1 = _mm512_fmadd_ps(foldedPairs8(w1, b, j), hv, a1);
        a2 = _mm512_fmadd_ps(foldedPairs8(w2, b, j), hv, a2);
        a3 = _mm512_fmadd_ps(foldedPairs8(w3, b, j), hv, a3);
    }
    hsum4x512(a0, a1, a2, a3, out);
}

void foldedDotRun(const float* w, ptrdiff_t stride, size_t count, size_t taps, const float* half, size_t hPadded,
                  float* out)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        foldedDot4(w + ptrdiff_t(i) * stride, stride, taps, half, hPadded, out + i);
    for (; i < count; ++i) {
        float y[4];
        foldedDot4(w + ptrdiff_t(i) * stride, 0, taps, half, hPadded, y);
        out[i] = y[0];
    }
}

void firBlock(const float* x, size_t count, size_t taps, const float* half, float* y)
{
    const size_t h = taps / 2;
    size_t i = 0;
    // Thirty-two outputs at a time: two independent accumulator chains.
    for (; i + 32 <= count; i += 32) {
        const __m512 m = _mm512_set1_ps(half[h]);
        __m512 a0 = _mm512_mul_ps(m, _mm512_loadu_ps(x + i + h));
        __m512 a1 = _mm512_mul_ps(m, _mm512_loadu_ps(x + i + h + 16));
        for (size_t k = 0; k < h; ++k) {
            const __m512 b = _mm512_set1_ps(half[k]);
            const float* lo = x + i + k;
            const float* hi = x + i + taps - 1 - k;
            a0 = _mm512_fmadd_ps(b, _mm512_add_ps(_mm512_loadu_ps(lo), _mm512_loadu_ps(hi)), a0);
            a1 = _mm512_fmadd_ps(b, _mm512_add_ps(_mm512_loadu_ps(lo + 16), _mm512_loadu_ps(hi + 16)), a1);
        }
        _mm512_storeu_ps(y + i, a0);
        _mm512_storeu_ps(y + i + 16, a1);
    }
    // The rest eight at a time (counts are multiples of 8), each lane the same chain as above.
    for (; i < count; i += 8) {
        __m256 a0 = _mm256_mul_ps(_mm256_broadcast_ss(half + h), _mm256_loadu_ps(x + i + h));
        for (size_t k = 0; k < h; ++k)
            a0 = _mm256_fmadd_ps(_mm256_broadcast_ss(half + k),
                                 _mm256_add_ps(_mm256_loadu_ps(x + i + k), _mm256_loadu_ps(x + i + taps - 1 - k)), a0);
        _mm256_storeu_ps(y + i, a0);
    }
}

// Polyphase interpolation, sixteen inputs per vector, phases two at a time; B vectors share each coefficient.
template <int B>
void upGroup(const float* x, size_t len, const float* rev, size_t stride, size_t up, float* y)
{
    const __m512i lowIdx = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i highIdx = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    for (size_t p = 0; p < up; p += 2) {
        const bool two = p + 1 < up;
        const float* c0 = rev + p * stride;
        const float* c1 = two ? c0 + stride : c0;
        __m512 a[B][2];
        for (auto& v : a)
            v[0] = v[1] = _mm512_setzero_ps();
        for (size_t k = 0; k < len; ++k) {
            const __m512 b0 = _mm512_set1_ps(c0[k]), b1 = _mm512_set1_ps(c1[k]);
            for (int b = 0; b < B; ++b) {
                const __m512 xv = _mm512_loadu_ps(x + 16 * b + k);
                a[b][0] = _mm512_fmadd_ps(xv, b0, a[b][0]);
                a[b][1] = _mm512_fmadd_ps(xv, b1, a[b][1]);
            }
        }
        for (int b = 0; b < B; ++b) {
            float* o = y + size_t(16 * b) * up + p;
            if (up == 2) {
                _mm512_storeu_ps(o, _mm512_permutex2var_ps(a[b][0], lowIdx, a[b][1]));
                _mm512_storeu_ps(o + 16, _mm512_permutex2var_ps(a[b][0], highIdx, a[b][1]));
                continue;
            }
            float v0[16], v1[16];
            _mm512_storeu_ps(v0, a[b][0]);
            _mm512_storeu_ps(v1, a[b][1]);
            for (size_t l = 0; l < 16; ++l) {
                o[l * up] = v0[l];
                if (two)
                    o[l * up + 1] = v1[l];
            }
        }
    }
}

void upBlock(const float* x, size_t count, size_t len, const float* rev, size_t stride, size_t up, float* y)
{
    upBlockRun<16>(upGroup<4>, upGroup<1>, x, count, len, rev, stride, up, y);
}

#pragma GCC pop_options

const Table kAvx512 = {foldedDot4, dot4, firBlock, foldedDotRun, upBlock, "avx512+fma"};

bool cpuHasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

} // namespace

const Table* avx512Table()
{
    static const bool has = cpuHasAvx512();
    return has ? &kAvx512 : nullptr;
}

} // namespace firkernels

#else

namespace firkernels
{
const Table* avx512Table()
{
    return nullptr;
}
} // namespace firkernels

#endif
