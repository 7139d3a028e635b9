/*
 * Moves bytes between callers' channel planes and ring planes, with one CRingIndex giving the
 * position for all channels. The public functions call the protected element functions with a unit
 * of one byte, and those ask the index how much may move and where. A write needs a source for
 * every channel or nothing moves, while a read may leave channels out and fills up what the ring
 * could not deliver.
 */
#include "engine/dsp/buffers/CRingBufferDsd.h"

#include <algorithm>
#include <cassert>
#include <cstring>

CRingBufferDsd::CRingBufferDsd(uint64_t size_, uint32_t channels) : CSimpleBufferDsd(size_, channels)
{
    // A mask of a size that is not a power of two would scatter the bytes; such a ring is refused and keeps a
    // zero mask, under which it never holds anything.
    assert(CRingIndex::isPowerOfTwo(size_) && "ring size must be a power of two");
    index.init(size);
    // Qualified because virtual dispatch does not reach a derived override during construction; a
    // derived ring has to reset its own state.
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
    // The qualified call bypasses an override of getReadableSamples in a derived ring.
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
    // A full ring stays just under 100: 1022 readable bytes of 1024 give about 99.8.
    const double percent = static_cast<double>(readableElements(1)) / static_cast<double>(size) * 100.0;
    return std::clamp(percent, 0.0, 100.0);
}

uint64_t CRingBufferDsd::write(const uint8_t* const* src, uint64_t count)
{
    // Copy the pointers into a generic plane set (at most 8 channels).
    const void* planesIn[kMaxChannels] = {};
    // The pointers are copied one by one because an array of byte pointers does not convert to an
    // array of void pointers.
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
    // A null dst arrives here as a set of null planes: the data is consumed and nothing is copied
    // or padded.
    return readElements(planesOut, count, 1, kSilence);
}

uint64_t CRingBufferDsd::readableElements(uint32_t unit) const
{
    return index.readable(unit);
}

uint64_t CRingBufferDsd::freeElements(uint32_t unit) const
{
    return index.writable(unit);
}

void CRingBufferDsd::resetIndices(uint32_t unit)
{
    index.reset(unit);
}

void CRingBufferDsd::flushElements(uint32_t unit)
{
    index.flush(unit);
}

uint64_t CRingBufferDsd::writeElements(const void* const* src, uint64_t count, uint32_t unit)
{
    // Checked before the index moves, since the shared position would otherwise advance over stale
    // bytes in a channel without a source.
    const bool sourcesPresent = hasAllPlanes(src, numChannels);
    assert(sourcesPresent && "every channel needs a source plane");
    if (!sourcesPresent)
        return 0;
    // done counts elements, while at, first and rest are bytes. In a 16-byte ring, 6 bytes at
    // position 12 split into first = 4 up to the end and rest = 2 from the start.
    return index.produce(count, unit, [&](uint64_t done, uint64_t at, uint64_t first, uint64_t rest) {
        for (uint16_t ch = 0; ch < numChannels; ++ch) {
            const uint8_t* from = static_cast<const uint8_t*>(src[ch]) + done * unit;
            std::memcpy(planes[ch] + at, from, first);
            std::memcpy(planes[ch], from + first, rest);
        }
    });
}

uint64_t CRingBufferDsd::readElements(void* const* dst, uint64_t count, uint32_t unit, uint8_t pad)
{
    const uint64_t done =
        index.consume(count, unit, [&](uint64_t doneBefore, uint64_t at, uint64_t first, uint64_t rest) {
            // Skipping a plane only skips its copy; the index advances for all channels alike.
            for (uint16_t ch = 0; dst != nullptr && ch < numChannels; ++ch) {
                if (dst[ch] == nullptr)
                    continue;
                uint8_t* to = static_cast<uint8_t*>(dst[ch]) + doneBefore * unit;
                std::memcpy(to, planes[ch] + at, first);
                std::memcpy(to + first, planes[ch], rest);
            }
        });
    // With count 100, done 60 and unit 1, the last 40 bytes of each plane get the pad byte, so no
    // old data remains there.
    if (done < count && dst != nullptr) {
        for (uint16_t ch = 0; ch < numChannels; ++ch)
            if (dst[ch] != nullptr)
                std::memset(static_cast<uint8_t*>(dst[ch]) + done * unit, pad, (count - done) * unit);
    }
    // Padding is not included, so a result below count tells the caller that the ring ran short.
    return done;
}
