#pragma once
// The kernels built for AVX-512 (F, VL, DQ) with FMA, compiled in their own file for that target only. Call them
// only when cpuSupported() says so. The inner products have no such build: on the machines measured, the AVX2
// ones were as fast or faster (they are bound by loads, and the folded ones pass loaded blocks on between windows).
#include <cstddef>

namespace firkernels::wide
{
/// True when the CPU and the system (for the wide registers) support these kernels.
bool cpuSupported();

void firBlock(const float* x, size_t count, size_t taps, const float* half, float* y);
void upBlock(const float* x, size_t count, size_t len, const float* rev, size_t stride, size_t up, float* y);
} // namespace firkernels::wide
