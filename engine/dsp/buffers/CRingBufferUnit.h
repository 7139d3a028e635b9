#pragma once
// A DSD ring that can also carry 4-byte units (one 32-bit PCM sample per unit) in the same storage, so that one
// output ring can be fed either DSD bytes (byte mode) or PCM samples (unit mode). In unit mode the indices are byte
// positions moving in steps of 4 and the ring holds at most size / 4 - 2 units.
#include "engine/dsp/buffers/CRingBufferDsd.h"

class CRingBufferUnit : public CRingBufferDsd
{
public:
    /// Starts in unit mode, cleared (zero planes).
    CRingBufferUnit(uint64_t size, uint32_t channels);
    ~CRingBufferUnit() override;

    /// Switches mode and clears the ring when the mode changes; otherwise does nothing (neither side running).
    void setByteMode(bool byteMode);
    bool isByteMode() const { return byteMode; }

    /// Byte mode as the DSD ring; unit mode zeroes the planes and empties the ring.
    void clear() override;
    /// Unit mode: readable units; byte mode: readable bits.
    uint64_t getReadableSamples() const override;
    /// Unit mode: free units; byte mode: free bits.
    uint64_t getWritableSamples() const override;
    uint64_t getAvailableSamples() const override;
    /// Drops all readable data; consumer side only; what the producer publishes after the call survives (pause it for
    /// an empty ring).
    void flush() override;

    /// Producer side, unit arithmetic: copies up to count 32-bit values of every channel from src[channel]
    /// (planes of 32-bit values). A null plane set or plane is refused and nothing is written.
    uint64_t writeUnits(const void* const* src, uint64_t count);
    /// Consumer side, unit arithmetic: copies up to count units into dst[channel] (planes of 32-bit values; a null
    /// plane is skipped), zero-fills the shortfall and returns the count read.
    uint64_t readUnits(void* const* dst, uint64_t count);

private:
    bool byteMode = false;
};
