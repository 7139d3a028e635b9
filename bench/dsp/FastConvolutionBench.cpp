// Would fast convolution (overlap-save through an FFT) beat the direct kernels on our two-to-one stages? For each
// stage length, the FFT path's unavoidable work per output (forward transforms of the input branches, one complex
// multiply-add per branch and bin, the inverse transform; no copying, no de-interleaving) is timed with FFTW
// (single precision, FFTW_MEASURE plans made before timing) at several transform sizes, beside the direct stage
// doing all of its work. Items are output samples of one channel, so the rates compare directly. The rational
// stages (L / M such as 320 / 147) are not here: an FFT computes every output phase of every input position, L
// times more than they need.
#include "bench/dsp/KernelChoice.h"
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/stages/COversamplingFilter.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <vector>

namespace
{

/// FFTW's planner is not thread-safe: every plan is made and destroyed under this lock.
std::mutex& plannerLock()
{
    static std::mutex m;
    return m;
}

/// Forward and inverse real transforms of size F with their buffers, planned once.
struct Transforms {
    int size;
    float* time;
    fftwf_complex* freq;
    fftwf_plan forward;
    fftwf_plan inverse;
    explicit Transforms(int f) : size(f)
    {
        std::lock_guard<std::mutex> lock(plannerLock());
        time = fftwf_alloc_real(size_t(f));
        freq = fftwf_alloc_complex(size_t(f / 2 + 1));
        forward = fftwf_plan_dft_r2c_1d(f, time, freq, FFTW_MEASURE);
        inverse = fftwf_plan_dft_c2r_1d(f, freq, time, FFTW_MEASURE);
        for (int i = 0; i < f; ++i)
            time[i] = float(std::sin(0.01 * i));
    }
    ~Transforms()
    {
        std::lock_guard<std::mutex> lock(plannerLock());
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(time);
        fftwf_free(freq);
    }
    Transforms(const Transforms&) = delete;
    Transforms& operator=(const Transforms&) = delete;
};

/// Bins in FFTW's own aligned memory (the plans were made for aligned arrays); std::complex<float> has the layout
/// of fftwf_complex.
struct Spectrum {
    std::complex<float>* v;
    size_t n;
    explicit Spectrum(size_t count, std::complex<float> value = {})
        : v(reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(count))), n(count)
    {
        std::fill(v, v + n, value);
    }
    ~Spectrum() { fftwf_free(v); }
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;
    std::complex<float>* data() { return v; }
    std::complex<float>* begin() { return v; }
    std::complex<float>* end() { return v + n; }
};

fftwf_complex* bins(Spectrum& s, int offset = 0)
{
    return reinterpret_cast<fftwf_complex*>(s.data() + offset);
}

/// Accumulates spectrum a times spectrum b into acc, bins 0 .. n - 1.
void multiplyAdd(const std::complex<float>* a, const std::complex<float>* b, std::complex<float>* acc, int n)
{
    for (int i = 0; i < n; ++i)
        acc[i] += a[i] * b[i];
}

// Decimation by 2: two input branches (even and odd samples) through (taps + 1) / 2-tap branch filters; per block
// of B = F - branch + 1 outputs, two forward transforms, two multiply-adds and one inverse transform.
void OverlapSaveDecimateBy2(benchmark::State& state)
{
    const int taps = int(state.range(0)), f = int(state.range(1));
    const int branch = (taps + 1) / 2, outputs = f - branch + 1, n = f / 2 + 1;
    const int stride = (n + 7) & ~7; // keeps each branch's bins as aligned as the planned arrays
    Transforms t(f);
    Spectrum spectra(static_cast<size_t>(2 * stride)), filters(size_t(2 * stride), {0.5f, 0.5f}),
        acc(static_cast<size_t>(n));
    for (auto _ : state) {
        std::fill(acc.begin(), acc.end(), std::complex<float>());
        for (int b = 0; b < 2; ++b) {
            fftwf_execute_dft_r2c(t.forward, t.time, bins(spectra, b * stride));
            multiplyAdd(spectra.data() + b * stride, filters.data() + b * stride, acc.data(), n);
        }
        fftwf_execute_dft_c2r(t.inverse, bins(acc), t.time);
        benchmark::DoNotOptimize(t.time[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * outputs);
}

// Interpolation by 2: one input transform, two phase filters, two inverse transforms per block of B = F - branch + 1
// inputs, that is 2B outputs.
void OverlapSaveInterpolateBy2(benchmark::State& state)
{
    const int taps = int(state.range(0)), f = int(state.range(1));
    const int branch = (taps + 1) / 2, inputs = f - branch + 1, n = f / 2 + 1;
    Transforms t(f);
    Spectrum spectrum(static_cast<size_t>(n)), filters(size_t(2 * n), {0.5f, 0.5f}), product(static_cast<size_t>(n));
    for (auto _ : state) {
        fftwf_execute_dft_r2c(t.forward, t.time, bins(spectrum));
        for (int p = 0; p < 2; ++p) {
            std::fill(product.begin(), product.end(), std::complex<float>());
            multiplyAdd(spectrum.data(), filters.data() + p * n, product.data(), n);
            fftwf_execute_dft_c2r(t.inverse, bins(product), t.time);
        }
        benchmark::DoNotOptimize(t.time[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2 * inputs);
}

constexpr int32_t kBlock = 4096;

void DirectDecimateBy2(benchmark::State& state)
{
    firkernels::overrideKernels(benchKernels(0));
    state.SetLabel(firkernels::active().name);
    CDecimationFilter f(1);
    f.setAttenuation(120.0);
    f.setupDecimation(int32_t(state.range(0)), 88200, 22050, 2, 0.0);
    std::vector<float> x(kBlock), y(kBlock);
    for (int32_t i = 0; i < kBlock; ++i)
        x[size_t(i)] = float(std::sin(0.01 * i));
    float* in[] = {x.data()};
    float* out[] = {y.data()};
    int64_t outputs = 0;
    for (auto _ : state)
        outputs += f.process(in, out, kBlock);
    state.SetItemsProcessed(outputs);
}

void DirectInterpolateBy2(benchmark::State& state)
{
    state.SetLabel(firkernels::active().name);
    COversamplingFilter f(1);
    f.setAttenuation(120.0);
    f.init(int32_t(state.range(0)), 44100, 22050, 2, 0.0);
    std::vector<float> x(kBlock), y(2 * kBlock);
    for (int32_t i = 0; i < kBlock; ++i)
        x[size_t(i)] = float(std::sin(0.01 * i));
    float* in[] = {x.data()};
    float* out[] = {y.data()};
    int64_t outputs = 0;
    for (auto _ : state)
        outputs += f.process(in, out, kBlock);
    state.SetItemsProcessed(outputs);
}

} // namespace

BENCHMARK(DirectDecimateBy2)->Arg(129)->Arg(193)->Arg(481);
BENCHMARK(OverlapSaveDecimateBy2)->ArgsProduct({{129, 193, 481}, {256, 512, 1024, 2048, 4096}});
BENCHMARK(DirectInterpolateBy2)->Arg(193)->Arg(481);
BENCHMARK(OverlapSaveInterpolateBy2)->ArgsProduct({{193, 481}, {512, 1024, 2048, 4096}});
