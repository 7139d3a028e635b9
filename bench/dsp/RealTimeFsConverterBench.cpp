// Real-time rate converters: one stereo block of input per iteration, for every path of the high-quality table
// and the light-load class on the same pairs, and for sources outside the table, which the high-quality class
// takes into it through a front stage: below it (8 to 32 kHz, oversampled), between its rates (37.8 kHz, one
// rational stage) and above it (DXD and DSD512, decimated). Items are input frames.
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

void BM_RealTimeFsConverter(benchmark::State& state)
{
    const bool hq = state.range(0) != 0;
    const uint64_t in = static_cast<uint64_t>(state.range(1));
    const uint64_t out = static_cast<uint64_t>(state.range(2));
    std::unique_ptr<CRealTimeFsConverterPcmOutputBase> conv;
    if (hq)
        conv = std::make_unique<CRealTimeFsConverterPcmOutputHQ>(2);
    else
        conv = std::make_unique<CRealTimeFsConverterPcmOutput>(2);
    conv->setRates(in, out);

    const size_t block = in >= 2822400 ? 65536 : 4096;
    const size_t outCapacity = block * (out > in ? out / in + 2 : 1) + 1024;
    std::vector<float> source(block), a(block), b(block), oa(outCapacity), ob(outCapacity);
    for (size_t i = 0; i < block; ++i)
        source[i] = 0.5f * static_cast<float>(std::sin(0.001 * static_cast<double>(i)));
    float* inP[2] = {a.data(), b.data()};
    float* outP[2] = {oa.data(), ob.data()};
    for (auto _ : state) {
        // The light class decimates in the caller's planes: refill them every time.
        std::memcpy(a.data(), source.data(), block * sizeof(float));
        std::memcpy(b.data(), source.data(), block * sizeof(float));
        benchmark::DoNotOptimize(conv->process(inP, outP, static_cast<int32_t>(block)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * block));
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter(static_cast<double>(state.iterations() * block) / in,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void allPairs(benchmark::internal::Benchmark* b)
{
    const int64_t inputs[] = {44100, 48000, 88200, 96000, 176400, 192000, 2822400, 5644800, 11289600};
    const int64_t outputs[] = {44100, 48000, 88200, 96000, 176400, 192000};
    for (int64_t hq : {1, 0})
        for (int64_t in : inputs)
            for (int64_t out : outputs)
                if (in != out)
                    b->Args({hq, in, out});
    const int64_t offTableInputs[] = {8000,  11025,  16000,  22050,  24000,  32000,
                                      37800, 352800, 384000, 705600, 768000, 22579200};
    for (int64_t hq : {1, 0})
        for (int64_t in : offTableInputs)
            for (int64_t out : outputs)
                b->Args({hq, in, out});
    b->ArgNames({"hq", "in", "out"});
}
BENCHMARK(BM_RealTimeFsConverter)->Apply(allPairs);

} // namespace
