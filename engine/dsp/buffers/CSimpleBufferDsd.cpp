#include "engine/dsp/buffers/CSimpleBufferDsd.h"

#include "engine/dsp/buffers/PlaneAllocation.h"
#include "engine/foundation/util/DsdHelpers.h"

#include <algorithm>

CSimpleBufferDsd::CSimpleBufferDsd(uint64_t size_, uint32_t channels)
    : numChannels(static_cast<uint16_t>(std::min<uint32_t>(channels, kMaxChannels))), size(size_)
{
    // Out of memory: leave an empty buffer rather than throw out of the library.
    if (!allocatePlanes(planes, numChannels, size))
        size = 0;
    CSimpleBufferDsd::clear();
}

CSimpleBufferDsd::~CSimpleBufferDsd()
{
    freePlanes(planes, kMaxChannels);
}

void CSimpleBufferDsd::clear()
{
    fillDsdSilence(planes, size, numChannels, 0, 0);
}
