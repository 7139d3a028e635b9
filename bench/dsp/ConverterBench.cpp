// Throughput of the main fixed-ratio converters (stereo, blocks of 8192 input frames) and the cost of designing
// the largest one. items_per_second counts input samples of both channels; "realtime" is the speed relative to
// playing the stream. The argument picks the kernels (bench/dsp/KernelChoice.h): 0 automatic, 1 SSE2, 2 AVX2,
// 3 AVX-512.
#include "bench/dsp/KernelChoice.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz_FastRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_192kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_96kHz.h"
#include "engine/dsp/converters/CConverter48kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter5_6MHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter96kHz_To_44_1kHz.h"
#include "engine/dsp/fir/FirKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// Times the converter classes through one template, which feeds the same synthetic stereo block on
// every iteration, and times the construction of one class separately. The macro in the second
// namespace generates a function for each listed class, hands the class and its input rate to the
// template and registers it with arguments 0 to 3. The kernel choice is shared state outside the
// converters: the template sets it before building one and clears it at the end.
constexpr int64_t kFrames = 8192;

// inputRate serves only the realtime counter; the converter's own ratio comes from its type T.
template <class T> void ConverterThroughput(benchmark::State& state, double inputRate)
{
    firkernels::overrideKernels(benchKernels(state.range(0)));
    state.SetLabel(firkernels::active().name);
    // Built outside the timed loop, so the figures hold processing alone.
    T conv(2, 0);
    std::vector<float> in0(kFrames), in1(kFrames);
    for (int64_t i = 0; i < kFrames; ++i) {
        in0[size_t(i)] = float(0.5 * std::sin(0.001 * double(i)));
        in1[size_t(i)] = float(0.5 * std::cos(0.0013 * double(i)));
    }
    // Multiplying before dividing keeps the integer ratio from becoming zero: 1/64 gives 8192 / 64
    // = 128, plus 2 spare frames for rounding.
    const size_t outFrames = size_t(kFrames * conv.getUpFactor() / conv.getDownFactor() + 2);
    std::vector<float> out0(outFrames), out1(outFrames);
    float* in[] = {in0.data(), in1.data()};
    float* out[] = {out0.data(), out1.data()};
    for (auto _ : state)
        benchmark::DoNotOptimize(conv.process(in, out, kFrames));
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames * 2);
    // Seconds of audio handled, which kIsRate divides by the measured time: a block at 96 kHz
    // lasts about 85 ms, so 1 ms per block shows as about 85.
    state.counters["realtime"] =
        benchmark::Counter(double(kFrames) / inputRate * double(state.iterations()), benchmark::Counter::kIsRate);
    // Without this, the benchmarks that run later would inherit the forced kernels.
    firkernels::overrideKernels(nullptr);
}

// The argument here goes to the converter's constructor and doesn't pick kernels. Each iteration
// also includes destroying the converter.
void ConverterDesign96kTo44k(benchmark::State& state)
{
    for (auto _ : state) {
        auto conv = std::make_unique<CConverter96kHz_To_44_1kHz>(2, int32_t(state.range(0)));
        benchmark::DoNotOptimize(conv.get());
    }
    state.SetLabel(state.range(0) == 0 ? "56449 taps" : "70561 taps");
}

} // namespace

// One benchmark per class, named after it.
#define VIRELO_CONVERTER_BENCH(Class, rate)                                                                            \
    void Class(benchmark::State& state)                                                                                \
    {                                                                                                                  \
        ConverterThroughput<::Class>(state, rate);                                                                     \
    }                                                                                                                  \
    BENCHMARK(Class)->DenseRange(0, 3)

namespace bench
{
// The generated functions share their classes' names, so they need this namespace, and the macro
// writes ::Class to reach the class itself. The rate is the input rate in Hz; 2822400 is 64 x
// 44100.
VIRELO_CONVERTER_BENCH(CConverter2_8MHz_To_44_1kHz, 2822400.0);
VIRELO_CONVERTER_BENCH(CConverter2_8MHz_To_48kHz, 2822400.0);
VIRELO_CONVERTER_BENCH(CConverter2_8MHz_To_176_4kHz_FastRolloff, 2822400.0);
VIRELO_CONVERTER_BENCH(CConverter5_6MHz_To_44_1kHz, 5644800.0);
VIRELO_CONVERTER_BENCH(CConverter44_1kHz_To_48kHz, 44100.0);
VIRELO_CONVERTER_BENCH(CConverter44_1kHz_To_96kHz, 44100.0);
VIRELO_CONVERTER_BENCH(CConverter44_1kHz_To_192kHz, 44100.0);
VIRELO_CONVERTER_BENCH(CConverter48kHz_To_44_1kHz, 48000.0);
VIRELO_CONVERTER_BENCH(CConverter96kHz_To_44_1kHz, 96000.0);
} // namespace bench

BENCHMARK(ConverterDesign96kTo44k)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
