/*
 * Moves float samples between callers' channel planes and ring planes. One CRingIndex, always used
 * with a unit of 1, counts in samples and serves every channel, so the channels stay aligned. Its
 * produce and consume decide how much can move and call back with the pieces to copy.
 */
#include "engine/dsp/buffers/CRingBufferPcm.h"

#include <algorithm>
#include <cassert>
#include <cstring>

CRingBufferPcm::CRingBufferPcm(uint64_t size_, uint32_t channels) : CSimpleBufferPcm(size_, channels)
{
    // A mask of a size that is not a power of two would scatter the samples; such a ring is refused and keeps a
    // zero mask, under which it never holds anything.
    assert(CRingIndex::isPowerOfTwo(size_) && "ring size must be a power of two");
    index.init(size);
    CRingBufferPcm::clear();
}

CRingBufferPcm::~CRingBufferPcm() = default;

void CRingBufferPcm::clear()
{
    CSimpleBufferPcm::clear();
    // The positions restart only after the base class has cleared the planes, so neither side may
    // be running.
    index.reset(1);
}

void CRingBufferPcm::flush()
{
    index.flush(1);
}

uint64_t CRingBufferPcm::getReadableSamples() const
{
    return index.readable(1);
}

uint64_t CRingBufferPcm::getFreeSamples() const
{
    return index.writable(1);
}

double CRingBufferPcm::getFillPercent() const
{
    // An empty buffer would otherwise divide by zero.
    if (size == 0)
        return 0.0;
    const double percent = static_cast<double>(getReadableSamples()) / static_cast<double>(size) * 100.0;
    return std::clamp(percent, 0.0, 100.0);
}

uint64_t CRingBufferPcm::write(const float* const* src, uint64_t count)
{
    // All channels share one position, so a single missing source refuses the whole write before
    // anything moves.
    const bool sourcesPresent = hasAllPlanes(src, numChannels);
    assert(sourcesPresent && "every channel needs a source plane");
    if (!sourcesPresent)
        return 0;
    return index.produce(count, 1, [&](uint64_t done, uint64_t at, uint64_t first, uint64_t rest) {
        for (uint16_t ch = 0; ch < numChannels; ++ch) {
            // Positions are in samples and only memcpy needs bytes. With size 8, 5 samples at
            // position 6 copy 2 to the end and 3 to the start.
            std::memcpy(planes[ch] + at, src[ch] + done, first * sizeof(float));
            std::memcpy(planes[ch], src[ch] + done + first, rest * sizeof(float));
        }
    });
}

uint64_t CRingBufferPcm::read(float* const* dst, uint64_t count)
{
    const uint64_t done = index.consume(count, 1, [&](uint64_t doneBefore, uint64_t at, uint64_t first, uint64_t rest) {
        // With a null dst the loop body never runs, yet the samples are still consumed.
        for (uint16_t ch = 0; dst != nullptr && ch < numChannels; ++ch) {
            if (dst[ch] == nullptr)
                continue;
            std::memcpy(dst[ch] + doneBefore, planes[ch] + at, first * sizeof(float));
            std::memcpy(dst[ch] + doneBefore + first, planes[ch], rest * sizeof(float));
        }
    });
    // Zero bytes are 0.0f, so a short read ends in silence: count 512 with 500 read clears the
    // last 12 samples.
    if (done < count && dst != nullptr) {
        for (uint16_t ch = 0; ch < numChannels; ++ch)
            if (dst[ch] != nullptr)
                std::memset(dst[ch] + done, 0, (count - done) * sizeof(float));
    }
    return done;
}
