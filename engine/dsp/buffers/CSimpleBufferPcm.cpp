/*
 * Owns the sample planes from construction to destruction; a failed allocation leaves size 0,
 * which turns later clears into no-ops.
 */
#include "engine/dsp/buffers/CSimpleBufferPcm.h"

#include "engine/dsp/buffers/PlaneAllocation.h"
#include "engine/foundation/util/SampleHelpers.h"

#include <algorithm>
#include <cstring>

CSimpleBufferPcm::CSimpleBufferPcm(uint64_t size_, uint32_t channels)
    : numChannels(static_cast<uint16_t>(std::min<uint32_t>(channels, kMaxChannels))), size(size_)
{
    // Out of memory: leave an empty buffer rather than throw out of the library.
    if (!allocatePlanes(planes, numChannels, size))
        size = 0;
    CSimpleBufferPcm::clear();
}

CSimpleBufferPcm::~CSimpleBufferPcm()
{
    // Goes over all 8 entries, not just numChannels; unused ones are null, which delete[] accepts.
    freePlanes(planes, kMaxChannels);
}

void CSimpleBufferPcm::clear()
{
    clearFloatSamples(planes, size, numChannels, 0);
}

void CSimpleBufferPcm::clearChannel(uint32_t channel)
{
    if (channel >= numChannels || planes[channel] == nullptr)
        return;
    // size counts samples, hence the scaling to bytes.
    std::memset(planes[channel], 0, size * sizeof(float));
}
