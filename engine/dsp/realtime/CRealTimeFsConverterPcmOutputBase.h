#pragma once
// Real-time rate converter of the PCM-output player: float planes at the source rate in, float planes at the
// output device's rate out. The owner serialises setRates, reset and process.
#include <cstdint>

class CRealTimeFsConverterPcmOutputBase
{
public:
    /// Both rates start at 44100 Hz.
    explicit CRealTimeFsConverterPcmOutputBase(uint32_t channels);
    virtual ~CRealTimeFsConverterPcmOutputBase();
    CRealTimeFsConverterPcmOutputBase(const CRealTimeFsConverterPcmOutputBase&) = delete;
    CRealTimeFsConverterPcmOutputBase& operator=(const CRealTimeFsConverterPcmOutputBase&) = delete;

    /// Returns false, changing nothing, for the stored pair; otherwise stores the pair, rebuilds the stages
    /// (reconfigure) and returns true.
    virtual bool setRates(uint64_t inputRate, uint64_t outputRate);
    /// Clears the history of every stage.
    virtual void reset() = 0;
    /// True when the input rate differs from the output rate.
    virtual bool isConverting() const;
    /// Converts `frames` input frames into the output planes and returns the output frames. With equal rates the
    /// input is copied. The input planes may be overwritten (used as work space).
    virtual int64_t process(float* const* input, float* const* output, int32_t frames) = 0;
    /// Group delay of the installed stages in seconds.
    virtual double getLatencySeconds() const = 0;
    /// Rebuilds the stages for the stored pair (all filter design happens here).
    virtual void reconfigure() = 0;

    uint64_t getInputRate() const { return inputRate; }
    uint64_t getOutputRate() const { return outputRate; }
    uint32_t getNumChannels() const { return channels; }

protected:
    /// Copies frames samples of every channel (equal rates).
    int64_t copyThrough(float* const* input, float* const* output, int32_t frames) const;

    uint64_t inputRate = 44100;
    uint64_t outputRate = 44100;
    uint32_t channels;
};
