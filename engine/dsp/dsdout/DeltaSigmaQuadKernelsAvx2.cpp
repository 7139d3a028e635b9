// The modulator loop compiled for AVX2. Only this file's own internal functions are built for the wider
// instruction set: the shared headers come before the target switch.
#include "engine/dsp/dsdout/DeltaSigmaQuadKernels.h"

#if defined(VIRELO_DSM_AVX2)

#pragma GCC push_options
#pragma GCC target("avx2")
#include "engine/dsp/dsdout/DeltaSigmaQuadLoop.h"

void deltaSigmaQuadAvx2(DeltaSigmaQuadState& state, const float* const* input, uint8_t* const* output, int bytes,
                        bool withOffset)
{
    if (withOffset)
        modulateBytes<true>(state, input, output, bytes);
    else
        modulateBytes<false>(state, input, output, bytes);
}
#pragma GCC pop_options

#endif
