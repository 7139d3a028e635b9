#pragma once
// Single-producer, single-consumer ring of 32-bit samples per channel, without locks.
//
// The size must be a power of two; the ring holds at most size - 2 samples. The producer alone writes, the
// consumer alone reads and flushes (see CRingIndex); clear and the constructor are for use while neither side runs.
#include "engine/dsp/buffers/CRingIndex.h"
#include "engine/dsp/buffers/CSimpleBufferPcm.h"

class CRingBufferPcm : public CSimpleBufferPcm
{
public:
    /// A size that is not a power of two is refused (asserts in debug builds): the ring is then unusable, holds
    /// nothing and isValid() is false.
    CRingBufferPcm(uint64_t size, uint32_t channels);
    ~CRingBufferPcm() override;

    /// Zeroes the planes and empties the ring (neither side running).
    void clear() override;
    /// Drops all readable samples; consumer side only; what the producer publishes after the call survives (pause it
    /// for an empty ring). The planes are not touched.
    void flush();

    bool isValid() const { return index.isValid(); }
    uint64_t getReadableSamples() const;
    uint64_t getFreeSamples() const;
    /// True when strictly more than n samples are free.
    bool hasFreeSpace(uint64_t n) const { return getFreeSamples() > n; }
    /// Readable samples / size x 100, within 0...100.
    double getFillPercent() const;

    /// Producer side: copies up to count samples of every channel from src[channel] into the ring and returns the
    /// count written (less when the ring fills up). Every channel below the channel count needs a source plane; a
    /// null plane set or plane is refused (asserts in debug builds) and nothing is written.
    uint64_t write(const float* const* src, uint64_t count);
    /// Consumer side: copies up to count readable samples into dst[channel] (a null plane is skipped, its data
    /// consumed all the same) and returns the count read; the rest of each plane up to count is zeroed.
    uint64_t read(float* const* dst, uint64_t count);

private:
    CRingIndex index; // sample positions
};
