// The FIR kernels for AVX-512 (F, VL, DQ) with fused multiply-adds: sixteen lanes. Only this file's own functions
// are built for the wider instruction set; FirKernels.cpp puts them in its table only when the CPU has it.
#include "engine/dsp/fir/FirKernelsAvx512.h"

#include "engine/dsp/fir/FirKernelsUpBlock.h"

#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers build their "undefined" vectors from themselves, which its own uninitialised-use
// warnings then report at every intrinsic that takes one; nothing here reads an undefined value.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

// Every function of this build is compiled for AVX-512 (GCC and clang both take the attribute).
#define VIRELO_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq,avx2,fma")))

namespace firkernels::wide
{

VIRELO_AVX512 void firBlock(const float* x, size_t count, size_t taps, const float* half, float* y)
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

namespace
{

// Polyphase interpolation, sixteen inputs per vector, phases two at a time; B vectors share each coefficient.
// Every output lane is the same pair of chains wherever it falls.
template <int B>
VIRELO_AVX512 void upGroup(const float* x, size_t len, const float* rev, size_t stride, size_t up, float* y)
{
    const __m512i lowIdx = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const __m512i highIdx = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    for (size_t p = 0; p < up; p += 2) {
        const bool two = p + 1 < up;
        const float* c0 = rev + p * stride;
        const float* c1 = two ? c0 + stride : c0;
        // Two partial sums per output (even and odd taps), added at the end: shorter rounding chains.
        __m512 a[B][2], e[B][2];
        for (int b = 0; b < B; ++b)
            a[b][0] = a[b][1] = e[b][0] = e[b][1] = _mm512_setzero_ps();
        size_t k = 0;
        for (; k + 2 <= len; k += 2) {
            const __m512 b0 = _mm512_set1_ps(c0[k]), b1 = _mm512_set1_ps(c1[k]);
            const __m512 d0 = _mm512_set1_ps(c0[k + 1]), d1 = _mm512_set1_ps(c1[k + 1]);
            for (int b = 0; b < B; ++b) {
                const __m512 xv = _mm512_loadu_ps(x + 16 * b + k);
                const __m512 xw = _mm512_loadu_ps(x + 16 * b + k + 1);
                a[b][0] = _mm512_fmadd_ps(xv, b0, a[b][0]);
                a[b][1] = _mm512_fmadd_ps(xv, b1, a[b][1]);
                e[b][0] = _mm512_fmadd_ps(xw, d0, e[b][0]);
                e[b][1] = _mm512_fmadd_ps(xw, d1, e[b][1]);
            }
        }
        if (k < len) {
            const __m512 b0 = _mm512_set1_ps(c0[k]), b1 = _mm512_set1_ps(c1[k]);
            for (int b = 0; b < B; ++b) {
                const __m512 xv = _mm512_loadu_ps(x + 16 * b + k);
                a[b][0] = _mm512_fmadd_ps(xv, b0, a[b][0]);
                a[b][1] = _mm512_fmadd_ps(xv, b1, a[b][1]);
            }
        }
        for (int b = 0; b < B; ++b) {
            a[b][0] = _mm512_add_ps(a[b][0], e[b][0]);
            a[b][1] = _mm512_add_ps(a[b][1], e[b][1]);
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

} // namespace

void upBlock(const float* x, size_t count, size_t len, const float* rev, size_t stride, size_t up, float* y)
{
    upBlockRun<16, 4>(upGroup<4>, upGroup<1>, x, count, len, rev, stride, up, y);
}

bool cpuSupported()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

} // namespace firkernels::wide

#else

namespace firkernels::wide
{
bool cpuSupported()
{
    return false;
}
} // namespace firkernels::wide

#endif
