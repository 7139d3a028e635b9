/*
 * Keeps one ring usable for two kinds of data: each accessor looks at byteMode and either hands
 * over to the DSD ring or does the same work in 4-byte steps.
 */
#include "engine/dsp/buffers/CRingBufferUnit.h"

#include <cstring>

namespace
{
constexpr uint32_t kUnitBytes = 4;
}

CRingBufferUnit::CRingBufferUnit(uint64_t size_, uint32_t channels) : CRingBufferDsd(size_, channels)
{
    byteMode = false;
    // The parent constructor has prepared a DSD ring; this zeroes the planes and sets the
    // positions for 4-byte steps.
    CRingBufferUnit::clear();
}

CRingBufferUnit::~CRingBufferUnit() = default;

void CRingBufferUnit::setByteMode(bool byteMode_)
{
    if (byteMode_ == byteMode)
        return;
    byteMode = byteMode_;
    // Must follow the assignment, since clear picks its fill and index step from byteMode.
    clear();
}

void CRingBufferUnit::clear()
{
    if (byteMode) {
        CRingBufferDsd::clear();
        return;
    }
    // size counts bytes in both modes, so it needs no scaling by the unit size.
    for (uint16_t ch = 0; ch < numChannels; ++ch)
        if (planes[ch] != nullptr)
            std::memset(planes[ch], 0, size);
    resetIndices(kUnitBytes);
}

uint64_t CRingBufferUnit::getReadableSamples() const
{
    return byteMode ? CRingBufferDsd::getReadableSamples() : readableElements(kUnitBytes);
}

uint64_t CRingBufferUnit::getWritableSamples() const
{
    return byteMode ? CRingBufferDsd::getWritableSamples() : freeElements(kUnitBytes);
}

uint64_t CRingBufferUnit::getAvailableSamples() const
{
    return CRingBufferUnit::getReadableSamples();
}

void CRingBufferUnit::flush()
{
    if (byteMode)
        CRingBufferDsd::flush();
    else
        flushElements(kUnitBytes);
}

uint64_t CRingBufferUnit::writeUnits(const void* const* src, uint64_t count)
{
    return writeElements(src, count, kUnitBytes);
}

uint64_t CRingBufferUnit::readUnits(void* const* dst, uint64_t count)
{
    // The last argument is the fill for the shortfall, zero here because units carry PCM.
    return readElements(dst, count, kUnitBytes, 0);
}
