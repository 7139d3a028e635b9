#pragma once
// State of the four-lane modulator and the loop variants that advance it (one per instruction set).
#include <cstdint>

// A run-time chosen AVX2 build of the loop, where GCC builds for x86-64 below AVX2.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__)
#define VIRELO_DSM_AVX2 1
#endif

/// Per-lane state, arrays of four floats side by side so that one vector holds all lanes.
struct alignas(16) DeltaSigmaQuadState {
    float c1[4], c2[4], c3[4], c4[4], c5[4];
    float limit1High[4], limit1Low[4];
    float limit2High[4], limit2Low[4];
    float limit3High[4], limit3Low[4];
    float outputLevel[4];
    float s1[4], s2[4], s3[4], s4[4], s5[4];
    float y[4];
    float peak3[4], peak2[4], peak1[4];
    float idleOffset[4];
    float idleThreshold[4];
};

/// The initial state: coefficients, limits, level and threshold set, everything else 0.
DeltaSigmaQuadState deltaSigmaQuadInitialState();

/// Modulates `bytes` bytes per lane; withOffset adds the idle offsets and does not record peaks.
using DeltaSigmaQuadKernelFn = void (*)(DeltaSigmaQuadState& state, const float* const* input, uint8_t* const* output,
                                        int bytes, bool withOffset);

void deltaSigmaQuadSse2(DeltaSigmaQuadState& state, const float* const* input, uint8_t* const* output, int bytes,
                        bool withOffset);
/// The same loop compiled for AVX2 (VEX encoding); only where the build supports it.
void deltaSigmaQuadAvx2(DeltaSigmaQuadState& state, const float* const* input, uint8_t* const* output, int bytes,
                        bool withOffset);
/// The fastest variant the running CPU supports (chosen once).
DeltaSigmaQuadKernelFn deltaSigmaQuadKernel();
