#pragma once
// Single-producer, single-consumer ring of DSD bytes per channel, without locks. Counts of the *Samples
// functions are one-bit samples (bytes x 8); write and read count bytes.
//
// The size must be a power of two; the ring holds at most size - 2 bytes. The producer alone writes, the consumer
// alone reads and flushes (see CRingIndex); clear and the constructor are for use while neither side runs.
#include "engine/dsp/buffers/CRingIndex.h"
#include "engine/dsp/buffers/CSimpleBufferDsd.h"

class CRingBufferDsd : public CSimpleBufferDsd
{
public:
    /// A size that is not a power of two is refused (asserts in debug builds): the ring is then unusable, holds
    /// nothing and isValid() is false.
    CRingBufferDsd(uint64_t size, uint32_t channels);
    ~CRingBufferDsd() override;

    /// Fills the planes with silence and empties the ring (neither side running).
    void clear() override;
    /// Readable bytes x 8.
    virtual uint64_t getReadableSamples() const;
    /// Free bytes x 8.
    virtual uint64_t getWritableSamples() const;
    /// Same as getReadableSamples.
    virtual uint64_t getAvailableSamples() const;
    /// Drops all readable data; consumer side only; what the producer publishes after the call survives (pause it for
    /// an empty ring). The planes are not touched.
    virtual void flush();

    bool isValid() const { return index.isValid(); }
    uint64_t getReadableBytes() const;
    uint64_t getFreeBytes() const;
    /// Readable bytes / size x 100, within 0...100 (byte arithmetic whatever a derived ring's mode).
    double getFillPercent() const;

    /// Producer side: copies up to count bytes of every channel from src[channel] into the ring and returns the
    /// count written (less when the ring fills up). Every channel below the channel count needs a source plane; a
    /// null plane set or plane is refused (asserts in debug builds) and nothing is written.
    uint64_t write(const uint8_t* const* src, uint64_t count);
    /// Consumer side: copies up to count readable bytes into dst[channel] (a null plane is skipped, its data
    /// consumed all the same) and returns the count read; the rest of each plane up to count gets the silence byte.
    uint64_t read(uint8_t* const* dst, uint64_t count);

protected:
    /// Element-size-generic core of write and read: the indices are byte positions moving in steps of unit bytes.
    uint64_t writeElements(const void* const* src, uint64_t count, uint32_t unit);
    uint64_t readElements(void* const* dst, uint64_t count, uint32_t unit, uint8_t pad);
    uint64_t readableElements(uint32_t unit) const;
    uint64_t freeElements(uint32_t unit) const;
    void resetIndices(uint32_t unit);
    void flushElements(uint32_t unit);

    CRingIndex index; // byte positions
};
