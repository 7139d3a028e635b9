#pragma once
// The run driver shared by every build of the polyphase interpolation kernel (upBlock): whole groups of vectors
// straight from the input, the last partial vector from a zero-padded copy, so that every output lane is the same
// chain of products wherever the run ends.
#include "engine/dsp/fir/FirKernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace firkernels
{

/// Group kernel: `blocks` vectors of W consecutive inputs, every phase, outputs interleaved as upBlock writes them.
using UpGroup = void (*)(const float* x, size_t len, const float* rev, size_t stride, size_t up, float* y);

/// `wide` takes Blocks vectors at a time, `single` one.
template <size_t W, size_t Blocks>
inline void upBlockRun(UpGroup wide, UpGroup single, const float* x, size_t count, size_t len, const float* rev,
                       size_t stride, size_t up, float* y)
{
    size_t i = 0;
    for (; i + Blocks * W <= count; i += Blocks * W)
        wide(x + i, len, rev, stride, up, y + i * up);
    for (; i + W <= count; i += W)
        single(x + i, len, rev, stride, up, y + i * up);
    if (i < count) {
        const size_t rest = count - i;
        alignas(64) float buffer[kMaxUpBlockLength + 2 * W] = {};
        alignas(64) float out[W * kMaxUpBlockPhases];
        std::memcpy(buffer, x + i, (rest + len - 1) * sizeof(float));
        single(buffer, len, rev, stride, up, out);
        std::copy(out, out + rest * up, y + i * up);
    }
}

} // namespace firkernels
