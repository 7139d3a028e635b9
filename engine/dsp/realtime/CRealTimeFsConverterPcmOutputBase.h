#pragma once
// Real-time rate converter of the PCM-output player: float planes at the source rate in, float planes at the
// output device's rate out.
//
// Threads: a control thread changes the rates (setRates, reconfigure) while one processing thread runs process.
// Every rebuild designs a complete new set of stages on the control thread and hands it over (CRealTimeHandover);
// process takes it at the start of its next block, and the old stages are deleted later on the control thread, so
// process never reads a freed table, never designs and never allocates. reset() may come from either thread and
// takes effect at the start of the next block. To switch between the two classes (the quality setting), the owner
// hands whole converters over the same way: build and set up the new one on the control thread, publish it
// through a CRealTimeHandover<CRealTimeFsConverterPcmOutputBase>, acquire it at the start of a block.
#include <atomic>
#include <cstdint>

class CRealTimeFsConverterPcmOutputBase
{
public:
    /// Both rates start at 44100 Hz.
    explicit CRealTimeFsConverterPcmOutputBase(uint32_t channels);
    virtual ~CRealTimeFsConverterPcmOutputBase();
    CRealTimeFsConverterPcmOutputBase(const CRealTimeFsConverterPcmOutputBase&) = delete;
    CRealTimeFsConverterPcmOutputBase& operator=(const CRealTimeFsConverterPcmOutputBase&) = delete;

    /// Control side. Returns false, changing nothing, for the stored pair; otherwise stores the pair, rebuilds the
    /// stages (reconfigure) and returns true.
    virtual bool setRates(uint64_t inputRate, uint64_t outputRate);
    /// Clears the history of every stage at the start of the next process call.
    virtual void reset() = 0;
    /// True when the stored input rate differs from the stored output rate.
    virtual bool isConverting() const;
    /// Processing side: converts `frames` input frames into the output planes and returns the output frames.
    /// With equal rates the input is copied. The input planes may be overwritten (used as work space).
    virtual int64_t process(float* const* input, float* const* output, int32_t frames) = 0;
    /// Control side: group delay of the stages built for the stored pair, in seconds.
    virtual double getLatencySeconds() const = 0;
    /// Control side: input frames of silence that push out everything the stages still hold once the input has
    /// ended, so that its last frame is heard in full (0 with equal rates). The stages' filters are symmetric:
    /// each spans twice its delay, and the margin covers the delays' rounding to whole samples of each stage.
    uint64_t getTailFrames() const;
    /// Control side: designs the stages for the stored pair and hands them to the processing side.
    virtual void reconfigure() = 0;

    uint64_t getInputRate() const { return inputRate.load(std::memory_order_relaxed); }
    uint64_t getOutputRate() const { return outputRate.load(std::memory_order_relaxed); }
    uint32_t getNumChannels() const { return channels; }

protected:
    /// Copies frames samples of every channel (equal rates).
    int64_t copyThrough(float* const* input, float* const* output, int32_t frames) const;
    /// Processing side: true once after reset().
    bool takeResetRequest() { return resetRequested.exchange(false, std::memory_order_acquire); }
    void requestReset() { resetRequested.store(true, std::memory_order_release); }

    std::atomic<uint64_t> inputRate{44100};
    std::atomic<uint64_t> outputRate{44100};
    uint32_t channels;

private:
    std::atomic<bool> resetRequested{false};
};
