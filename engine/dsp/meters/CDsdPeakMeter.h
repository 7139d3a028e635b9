#pragma once
// Peak meter of one DSD channel: a 48-bit moving sum finds the largest excursion cheaply per byte, and the
// accurate filter is evaluated only at that position when the meter is read.
//
// Threads: processDsd runs on the audio thread, the reads and switches on a control thread. The control side holds
// the meter's lock only to copy or clear the 48-byte window; the audio thread only tries the lock and, when a reader
// holds it, leaves that block unmetered rather than wait.
#include "engine/dsp/meters/CDsdToPeakValueBase.h"
#include "engine/dsp/meters/CPeakMeterBase.h"

#include <mutex>

class CDsdPeakMeter : public CDsdToPeakValueBase, public CPeakMeterBase
{
public:
    /// Ring size that keeps about 0.19 s of a stream of the given DSD rate (65536 bytes at 2822400 Hz),
    /// so the bytes at the peak position survive until a late read.
    static uint64_t ringSizeForRate(uint64_t dsdRate);

    explicit CDsdPeakMeter(uint64_t ringBytes);
    ~CDsdPeakMeter() override = default;

    void reset() override;
    void clearRing() override;
    void processDsd(const uint8_t* bytes, uint64_t bits) override;
    void process(const uint8_t* bytes, uint64_t bits) override { processDsd(bytes, bits); }
    float getPeakDb() override;
    void clearPeak() override;

private:
    // Guards the ring and the detector between the audio thread and a reader.
    std::mutex mutex;
    uint64_t position = 0;
    uint64_t peakPosition = 0;
    float peak = -1.0f;
    float sum = 0.0f;
};
