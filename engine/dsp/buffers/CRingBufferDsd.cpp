#include "buffers/CRingBufferDsd.h"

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

CRingBufferDsd::CRingBufferDsd(uint64_t size_, uint32_t channels) : CSimpleBufferDsd(size_, channels)
{
    // A mask of a size that is not a power of two would scatter the bytes; such a ring is refused and keeps a
    // zero mask, under which it never holds anything.
    assert(isPowerOfTwo(size_) && "ring size must be a power of two");
    mask = isPowerOfTwo(size) ? size - 1 : 0;
    CRingBufferDsd::clear();
}

CRingBufferDsd::~CRingBufferDsd() = default;

void CRingBufferDsd::clear()
{
    CSimpleBufferDsd::clear();
    resetIndices(1);
}

uint64_t CRingBufferDsd::getReadableSamples() const
{
    return readableElements(1) * 8;
}
uint64_t CRingBufferDsd::getWritableSamples() const
{
    return freeElements(1) * 8;
}
uint64_t CRingBufferDsd::getAvailableSamples() const
{
    return CRingBufferDsd::getReadableSamples();
}
void CRingBufferDsd::flush()
{
    flushElements(1);
}
uint64_t CRingBufferDsd::getReadableBytes() const
{
    return readableElements(1);
}
uint64_t CRingBufferDsd::getFreeBytes() const
{
    return freeElements(1);
}

double CRingBufferDsd::getFillPercent() const
{
    if (size == 0)
        return 0.0;
    const double percent = static_cast<double>(readableElements(1)) / static_cast<double>(size) * 100.0;
    return std::clamp(percent, 0.0, 100.0);
}

uint64_t CRingBufferDsd::write(const uint8_t* const* src, uint64_t count)
{
    // Copy the pointers into a generic plane set (at most 8 channels).
    const void* planesIn[kMaxChannels] = {};
    if (src != nullptr)
        for (uint16_t ch = 0; ch < numChannels; ++ch)
            planesIn[ch] = src[ch];
    return writeElements(src != nullptr ? planesIn : nullptr, count, 1);
}

uint64_t CRingBufferDsd::read(uint8_t* const* dst, uint64_t count)
{
    void* planesOut[kMaxChannels] = {};
    if (dst != nullptr)
        for (uint16_t ch = 0; ch < numChannels; ++ch)
            planesOut[ch] = dst[ch];
    return readElements(planesOut, count, 1, kSilence);
}

uint64_t CRingBufferDsd::readableElements(uint32_t unit) const
{
    const uint64_t r = readIndex.load(std::memory_order_acquire);
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    return ((w - unit - r) & mask) / unit;
}

uint64_t CRingBufferDsd::freeElements(uint32_t unit) const
{
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    const uint64_t r = readIndex.load(std::memory_order_acquire);
    return ((r - unit - w) & mask) / unit;
}

void CRingBufferDsd::resetIndices(uint32_t unit)
{
    readIndex.store(0, std::memory_order_relaxed);
    writeIndex.store(unit, std::memory_order_release);
}

void CRingBufferDsd::flushElements(uint32_t unit)
{
    const uint64_t w = writeIndex.load(std::memory_order_acquire);
    readIndex.store((w - unit) & mask, std::memory_order_release);
}

uint64_t CRingBufferDsd::writeElements(const void* const* src, uint64_t count, uint32_t unit)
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
        const uint64_t freeCount = ((r - unit - w) & mask) / unit;
        if (freeCount == 0)
            break;
        const uint64_t chunk = std::min(count - done, freeCount);
        const uint64_t bytes = chunk * unit;
        // Byte copies split at the end of the plane, so an element never runs past it.
        const uint64_t first = std::min(bytes, size - w);
        for (uint16_t ch = 0; ch < numChannels; ++ch) {
            const uint8_t* from = static_cast<const uint8_t*>(src[ch]) + done * unit;
            std::memcpy(planes[ch] + w, from, first);
            std::memcpy(planes[ch], from + first, bytes - first);
        }
        done += chunk;
        w = (w + bytes) & mask;
        writeIndex.store(w, std::memory_order_release);
    }
    return done;
}

uint64_t CRingBufferDsd::readElements(void* const* dst, uint64_t count, uint32_t unit, uint8_t pad)
{
    uint64_t done = 0;
    uint64_t r = readIndex.load(std::memory_order_relaxed);
    while (done < count) {
        const uint64_t w = writeIndex.load(std::memory_order_acquire);
        const uint64_t readable = ((w - unit - r) & mask) / unit;
        if (readable == 0)
            break;
        const uint64_t chunk = std::min(count - done, readable);
        const uint64_t bytes = chunk * unit;
        const uint64_t start = (r + unit) & mask;
        const uint64_t first = std::min(bytes, size - start);
        for (uint16_t ch = 0; dst != nullptr && ch < numChannels; ++ch) {
            if (dst[ch] == nullptr)
                continue;
            uint8_t* to = static_cast<uint8_t*>(dst[ch]) + done * unit;
            std::memcpy(to, planes[ch] + start, first);
            std::memcpy(to + first, planes[ch], bytes - first);
        }
        done += chunk;
        r = (r + bytes) & mask;
        readIndex.store(r, std::memory_order_release);
    }
    if (done < count && dst != nullptr) {
        for (uint16_t ch = 0; ch < numChannels; ++ch)
            if (dst[ch] != nullptr)
                std::memset(static_cast<uint8_t*>(dst[ch]) + done * unit, pad, (count - done) * unit);
    }
    return done;
}
