#include "buffers/CSimpleBufferPcm.h"

#include "util/SampleHelpers.h"

#include <algorithm>
#include <cstring>
#include <new>

CSimpleBufferPcm::CSimpleBufferPcm(uint64_t size_, uint32_t channels)
    : numChannels(static_cast<uint16_t>(std::min<uint32_t>(channels, kMaxChannels))), size(size_)
{
    for (uint16_t ch = 0; ch < numChannels; ++ch) {
        planes[ch] = new (std::nothrow) float[size];
        if (planes[ch] == nullptr) {
            // Out of memory: leave an empty buffer rather than throw out of the library.
            for (uint16_t k = 0; k < ch; ++k) {
                delete[] planes[k];
                planes[k] = nullptr;
            }
            size = 0;
            break;
        }
    }
    CSimpleBufferPcm::clear();
}

CSimpleBufferPcm::~CSimpleBufferPcm()
{
    for (float*& plane : planes) {
        delete[] plane;
        plane = nullptr;
    }
}

void CSimpleBufferPcm::clear()
{
    clearFloatSamples(planes, size, numChannels, 0);
}

void CSimpleBufferPcm::clearChannel(uint32_t channel)
{
    if (channel >= numChannels || planes[channel] == nullptr)
        return;
    std::memset(planes[channel], 0, size * sizeof(float));
}
