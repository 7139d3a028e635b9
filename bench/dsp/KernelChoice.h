#pragma once
// Kernel builds by benchmark argument: 0 the automatic choice, 1 the portable build, 2 AVX2, 3 AVX-512 (a build
// the CPU lacks falls back to the automatic choice, and the label says which ran).
#include "engine/dsp/fir/FirKernels.h"

#include <cstdint>

inline const firkernels::Table* benchKernels(int64_t choice)
{
    switch (choice) {
    case 1:
        return &firkernels::portable();
    case 2:
        return firkernels::avx2();
    case 3:
        return firkernels::avx512();
    default:
        return nullptr;
    }
}
