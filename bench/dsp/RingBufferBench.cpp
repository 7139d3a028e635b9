// Ring buffers: a write and a read of one block per iteration (one thread), stereo.
#include "engine/dsp/buffers/CRingBufferDsd.h"
#include "engine/dsp/buffers/CRingBufferPcm.h"
#include "engine/dsp/buffers/CRingBufferUnit.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

// Times three ring buffers that differ in element type: float, DSD bytes and 32-bit units. Each
// iteration writes one stereo block and reads the same amount back on the same thread, so the fill
// level should end where it began and the next write finds the same room. The figures therefore
// hold the cost of a write and a read together, without contention between threads.
void BM_RingBufferPcm(benchmark::State& state)
{
    const size_t block = static_cast<size_t>(state.range(0));
    // 1 << 20 is 1048576, sixteen times the largest registered block of 65536.
    CRingBufferPcm ring(1u << 20, 2);
    std::vector<float> a(block, 0.5f), b(block, -0.5f), oa(block), ob(block);
    const float* src[2] = {a.data(), b.data()};
    float* dst[2] = {oa.data(), ob.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ring.write(src, block));
        benchmark::DoNotOptimize(ring.read(dst, block));
        // Makes the compiler treat the output planes as observed, so the copies into them are not
        // dropped.
        benchmark::ClobberMemory();
    }
    // A stereo frame counts as one item, and only once although it is both written and read.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * block));
}
BENCHMARK(BM_RingBufferPcm)->Arg(256)->Arg(4096)->Arg(65536);

void BM_RingBufferDsd(benchmark::State& state)
{
    const size_t block = static_cast<size_t>(state.range(0));
    CRingBufferDsd ring(1u << 22, 2);
    std::vector<uint8_t> a(block, 0x69), b(block, 0x96), oa(block), ob(block);
    const uint8_t* src[2] = {a.data(), b.data()};
    uint8_t* dst[2] = {oa.data(), ob.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ring.write(src, block));
        benchmark::DoNotOptimize(ring.read(dst, block));
        benchmark::ClobberMemory();
    }
    // Unlike the frame counts of the other two, this covers both channels: a block of 4096 gives
    // 8192 bytes per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block * 2));
}
BENCHMARK(BM_RingBufferDsd)->Arg(4096)->Arg(16384);

void BM_RingBufferUnit(benchmark::State& state)
{
    const size_t block = static_cast<size_t>(state.range(0));
    CRingBufferUnit ring(1u << 22, 2);
    std::vector<int32_t> a(block, 1), b(block, 2), oa(block), ob(block);
    // The interface is untyped, so the planes must hold elements of the ring's unit size; here
    // they are int32_t.
    const void* src[2] = {a.data(), b.data()};
    void* dst[2] = {oa.data(), ob.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ring.writeUnits(src, block));
        benchmark::DoNotOptimize(ring.readUnits(dst, block));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * block));
}
BENCHMARK(BM_RingBufferUnit)->Arg(4096);

} // namespace
