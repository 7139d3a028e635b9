#pragma once
// The AVX-512 build of the FIR kernels, compiled in its own file for that target only.
#include "engine/dsp/fir/FirKernels.h"

namespace firkernels
{
/// The AVX-512 table when the CPU (and the system, for the wide registers) supports it, else null.
const Table* avx512Table();
} // namespace firkernels
