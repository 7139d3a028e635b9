#pragma once
// DSD-to-float converter of the DSD-output player: DSD byte planes (most significant bit first) at the source
// rate in, float planes at the output rate out. Counts are one-bit samples per channel on the DSD side and float
// samples on the other; a count that is not a whole number of bytes has its tail of fewer than 8 bits dropped.
#include <cstdint>

class CDsdFilter;

class CFsConverterDsdBase
{
public:
    /// Creates the DSD low-pass for `channels` (at most 8), designed at 2822400 Hz: 73 taps, 35 dB, 68 kHz in
    /// high quality, else 33 taps, 27 dB, 68.9 kHz.
    CFsConverterDsdBase(uint32_t channels, bool highQuality);
    virtual ~CFsConverterDsdBase();
    CFsConverterDsdBase(const CFsConverterDsdBase&) = delete;
    CFsConverterDsdBase& operator=(const CFsConverterDsdBase&) = delete;

    /// Clears the filter histories.
    virtual void reset() = 0;
    /// Group delay in input samples.
    virtual int64_t getDelay() const = 0;
    /// Input samples needed for n output samples.
    virtual uint64_t getInputCount(uint64_t outputSamples) const = 0;
    /// True when the output is low-pass filtered.
    virtual bool isFiltering() const = 0;
    /// Converts n input samples of every channel; returns the output samples per channel. Every channel needs an
    /// input and an output plane, the output with room for the returned count.
    virtual uint64_t process(const uint8_t* const* dsd, float* const* output, uint64_t samples) = 0;

    const CDsdFilter* getDsdFilter() const { return dsdFilter; }

protected:
    CDsdFilter* dsdFilter; // owned
};
