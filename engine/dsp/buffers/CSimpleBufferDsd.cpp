#include "buffers/CSimpleBufferDsd.h"

#include "util/DsdHelpers.h"

#include <algorithm>
#include <new>

CSimpleBufferDsd::CSimpleBufferDsd(uint64_t size_, uint32_t channels)
    : numChannels(static_cast<uint16_t>(std::min<uint32_t>(channels, kMaxChannels))), size(size_)
{
    for (uint16_t ch = 0; ch < numChannels; ++ch) {
        planes[ch] = new (std::nothrow) uint8_t[size];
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
    CSimpleBufferDsd::clear();
}

CSimpleBufferDsd::~CSimpleBufferDsd()
{
    for (uint8_t*& plane : planes) {
        delete[] plane;
        plane = nullptr;
    }
}

void CSimpleBufferDsd::clear()
{
    fillDsdSilence(planes, size, numChannels, 0, 0);
}
