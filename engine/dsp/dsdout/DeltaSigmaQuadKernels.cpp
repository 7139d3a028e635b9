/*
 * Supplies the modulator's starting state, the baseline build of its loop and the choice between
 * that build and the AVX2 one.
 */
#include "engine/dsp/dsdout/DeltaSigmaQuadKernels.h"

#include "engine/dsp/dsdout/DeltaSigmaQuadLoop.h"

DeltaSigmaQuadState deltaSigmaQuadInitialState()
{
    DeltaSigmaQuadState s{};
    for (int k = 0; k < 4; ++k) {
        s.c1[k] = 0.5f;
        s.c2[k] = 0.25f;
        s.c3[k] = 0.125f;
        s.c4[k] = 0.0625f;
        s.c5[k] = 0.00390625f;
        // Each low limit must stay the negative of its high one: the loop's fast path compares
        // magnitudes with the high limits only.
        s.limit1High[k] = 16.0f;
        s.limit1Low[k] = -16.0f;
        s.limit2High[k] = 8.0f;
        s.limit2Low[k] = -8.0f;
        s.limit3High[k] = 4.0f;
        s.limit3Low[k] = -4.0f;
        s.outputLevel[k] = 1.0f;
        s.idleThreshold[k] = 0.00125f;
    }
    return s;
}

void deltaSigmaQuadSse2(DeltaSigmaQuadState& state, const float* const* input, uint8_t* const* output, int bytes,
                        bool withOffset)
{
    if (withOffset)
        modulateBytes<true>(state, input, output, bytes);
    else
        modulateBytes<false>(state, input, output, bytes);
}

DeltaSigmaQuadKernelFn deltaSigmaQuadKernel()
{
#if defined(VIRELO_DSM_AVX2)
    // A function-local static, so the CPU is queried on the first call and later calls return the
    // same pointer.
    static const DeltaSigmaQuadKernelFn chosen =
        __builtin_cpu_supports("avx2") ? &deltaSigmaQuadAvx2 : &deltaSigmaQuadSse2;
    return chosen;
#else
    return &deltaSigmaQuadSse2;
#endif
}
