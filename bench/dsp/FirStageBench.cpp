// Throughput of every FIR stage kind, stereo float planes in blocks of 4096 input frames. The second argument
// picks the kernels (bench/dsp/KernelChoice.h): 0 the automatic choice, 1 the portable SSE2 build, 2 AVX2,
// 3 AVX-512.
#include "bench/dsp/KernelChoice.h"
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/CDsdFilter.h"
#include "engine/dsp/fir/FirKernels.h"
#include "engine/dsp/stages/CFsConverter.h"
#include "engine/dsp/stages/CFsCwInterpolation.h"
#include "engine/dsp/stages/CLinearInterpolation.h"
#include "engine/dsp/stages/COversamplingFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// Runs each FIR stage over the same stereo input and reports input samples per second. A kernel
// benchmark first installs its kernels through selectKernels, then builds and sets up the filter,
// sizes the output planes for the stage's ratio, and hands the process call to run. The override
// is global to the process, so run clears it once the timing ends and the next benchmark starts
// from the automatic choice. Linear interpolation takes no kernel argument and has its own loop.
constexpr int kStageFrames = 4096;

// Input and output buffers with the pointer arrays that the stages take. The vectors are declared
// before the arrays because members are initialised in declaration order and the arrays read
// data() from them. A copy would still point into the buffers of the original.
struct Planes {
    std::vector<float> in0, in1, out0, out1;
    float* in[2];
    float* out[2];
    explicit Planes(size_t outFrames)
        : in0(kStageFrames), in1(kStageFrames), out0(outFrames),
          out1(outFrames), in{in0.data(), in1.data()}, out{out0.data(), out1.data()}
    {
        for (int i = 0; i < kStageFrames; ++i) {
            in0[size_t(i)] = float(std::sin(0.01 * i));
            in1[size_t(i)] = float(std::cos(0.013 * i));
        }
    }
};

// A null table from benchKernels means the automatic choice. The label is read back after the
// override, so it names the kernels in force, not the ones asked for.
void selectKernels(benchmark::State& state)
{
    firkernels::overrideKernels(benchKernels(state.range(0)));
    state.SetLabel(firkernels::active().name);
}

template <class F> void run(benchmark::State& state, F&& process)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(process());
    // Counts input samples of both channels, 4096 * 2 = 8192 per iteration, whatever the stage
    // puts out, so rates of stages with different ratios share one unit.
    state.SetItemsProcessed(int64_t(state.iterations()) * kStageFrames * 2);
    firkernels::overrideKernels(nullptr);
}

void FirDecimation73x8(benchmark::State& state)
{
    selectKernels(state);
    CDecimationFilter f(2);
    f.setAttenuation(120.0);
    f.setupDecimation(73, 2822400, 168000, 8, 0.0);
    // Decimation by 8 needs only about 4096 / 8 = 512 output frames; the full input size leaves
    // ample room.
    Planes p(kStageFrames);
    run(state, [&] { return f.process(p.in, p.out, kStageFrames); });
}

void FirDecimation193x2(benchmark::State& state)
{
    selectKernels(state);
    CDecimationFilter f(2);
    f.setAttenuation(120.0);
    f.setupDecimation(193, 88200, 22050, 2, 0.0);
    Planes p(kStageFrames);
    run(state, [&] { return f.process(p.in, p.out, kStageFrames); });
}

void FirDsdFilter73(benchmark::State& state)
{
    selectKernels(state);
    CDsdFilter f(2);
    Planes p(kStageFrames);
    run(state, [&] { return f.process(p.in, p.out, kStageFrames); });
}

void StageRational160Over147(benchmark::State& state)
{
    selectKernels(state);
    CFsConverter f(2);
    f.setAttenuation(120.0);
    f.setupRatio(15361, 44100, 22050, 160, 147, 0.0);
    // Multiplying before dividing keeps the precision: 4096 * 160 / 147 = 4458 in integers. The
    // exact ratio gives 4458.2 frames, so a call can yield one more than that, and the 2 extra
    // frames cover it.
    Planes p(kStageFrames * 160 / 147 + 2);
    run(state, [&] { return f.process(p.in, p.out, kStageFrames); });
}

void StageRational147Over320(benchmark::State& state)
{
    selectKernels(state);
    CFsConverter f(2);
    f.setAttenuation(120.0);
    f.setupRatio(56449, 96000, 22050, 147, 320, 0.0);
    Planes p(kStageFrames);
    run(state, [&] { return f.process(p.in, p.out, kStageFrames); });
}

void StageOversampling2(benchmark::State& state)
{
    selectKernels(state);
    COversamplingFilter f(2);
    f.setAttenuation(120.0);
    f.init(193, 44100, 22050, 2, 0.0);
    Planes p(kStageFrames * 2);
    run(state, [&] { return f.process(p.in, p.out, kStageFrames); });
}

void StageAnyRatio16Phases(benchmark::State& state)
{
    selectKernels(state);
    CFsCwInterpolation f(2);
    f.setAttenuation(85.0);
    f.setup(384, 44100, 22000, 16, 48000.0f, 0.0);
    Planes p(kStageFrames * 2);
    run(state, [&] { return f.process(p.in, p.out, kStageFrames); });
}

void StageLinearInterpolation4(benchmark::State& state)
{
    // Registered without an argument, so there is no state.range(0) for selectKernels to read.
    CLinearInterpolation f(2);
    f.setFactor(4);
    Planes p(kStageFrames * 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.process(p.in, p.out, kStageFrames));
    state.SetItemsProcessed(int64_t(state.iterations()) * kStageFrames * 2);
}

} // namespace

BENCHMARK(FirDecimation73x8)->DenseRange(0, 3);
BENCHMARK(FirDecimation193x2)->DenseRange(0, 3);
BENCHMARK(FirDsdFilter73)->DenseRange(0, 3);
BENCHMARK(StageRational160Over147)->DenseRange(0, 3);
BENCHMARK(StageRational147Over320)->DenseRange(0, 3);
BENCHMARK(StageOversampling2)->DenseRange(0, 3);
BENCHMARK(StageAnyRatio16Phases)->DenseRange(0, 3);
BENCHMARK(StageLinearInterpolation4);
