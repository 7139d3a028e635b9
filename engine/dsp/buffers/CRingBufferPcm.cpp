#include "buffers/CRingBufferPcm.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace
{

bool isPowerOfTwo(uint64_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

} // namespace

CRingBufferPcm::CRingBufferPcm(uint64_t size_, uint32_t channels) : CSimpleBufferPcm(size_, channels)
{
    // A mask of a size that is not a power of two would scatter the samples; such a ring is refused and keeps a
    // zero mask, under which it never holds anything.
    assert(isPowerOfTwo(size_) && "ring size must be a power of two");
    mask = isPowerOfTwo(size) ? size - 1 : 0;
    CRingBufferPcm::clear();
}

CRingBufferPcm::~CRingBufferPcm() = default;

void CRingBufferPcm::clear()
{
    CSimpleBufferPcm::clear();
    readIndex.store(0, std::memory_order_relaxed);
    writeIndex.store(1, std::memory_order_release);
}

void CRingBufferPcm::flush()
{
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    readIndex.store((w - 1) & mask, std::memory_order_release);
}

uint64_t CRingBufferPcm::getReadableSamples() const
{
    const uint64_t r = readIndex.load(std::memory_order_acquire);
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    return (w - 1 - r) & mask;
}

uint64_t CRingBufferPcm::getFreeSamples() const
{
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    const uint64_t r = readIndex.load(std::memory_order_acquire);
    return (r - 1 - w) & mask;
}

double CRingBufferPcm::getFillPercent() const
{
    if (size == 0)
        return 0.0;
    const double percent = static_cast<double>(getReadableSamples()) / static_cast<double>(size) * 100.0;
    return std::clamp(percent, 0.0, 100.0);
}

uint64_t CRingBufferPcm::write(const float* const* src, uint64_t count)
{
    bool sourcesPresent = src != nullptr;
    for (uint16_t ch = 0; sourcesPresent && ch < numChannels; ++ch)
        sourcesPresent = src[ch] != nullptr;
    assert(sourcesPresent && "every channel needs a source plane");
    if (!sourcesPresent)
        return 0;

    uint64_t done = 0;
    uint64_t w = writeIndex.load(std::memory_order_relaxed);
    while (done < count) {
        const uint64_t r = readIndex.load(std::memory_order_acquire);
        const uint64_t freeCount = (r - 1 - w) & mask;
        if (freeCount == 0)
            break;
        const uint64_t chunk = std::min(count - done, freeCount);
        const uint64_t first = std::min(chunk, size - w);
        for (uint16_t ch = 0; ch < numChannels; ++ch) {
            std::memcpy(planes[ch] + w, src[ch] + done, first * sizeof(float));
            std::memcpy(planes[ch], src[ch] + done + first, (chunk - first) * sizeof(float));
        }
        done += chunk;
        w = (w + chunk) & mask;
        writeIndex.store(w, std::memory_order_release);
    }
    return done;
}

uint64_t CRingBufferPcm::read(float* const* dst, uint64_t count)
{
    uint64_t done = 0;
    uint64_t r = readIndex.load(std::memory_order_relaxed);
    while (done < count) {
        const uint64_t w = writeIndex.load(std::memory_order_acquire);
        const uint64_t readable = (w - 1 - r) & mask;
        if (readable == 0)
            break;
        const uint64_t chunk = std::min(count - done, readable);
        const uint64_t start = (r + 1) & mask;
        const uint64_t first = std::min(chunk, size - start);
        for (uint16_t ch = 0; dst != nullptr && ch < numChannels; ++ch) {
            if (dst[ch] == nullptr)
                continue;
            std::memcpy(dst[ch] + done, planes[ch] + start, first * sizeof(float));
            std::memcpy(dst[ch] + done + first, planes[ch], (chunk - first) * sizeof(float));
        }
        done += chunk;
        r = (r + chunk) & mask;
        readIndex.store(r, std::memory_order_release);
    }
    if (done < count && dst != nullptr) {
        for (uint16_t ch = 0; ch < numChannels; ++ch)
            if (dst[ch] != nullptr)
                std::memset(dst[ch] + done, 0, (count - done) * sizeof(float));
    }
    return done;
}
