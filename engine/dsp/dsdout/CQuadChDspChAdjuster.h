#pragma once
// Maps channels onto four-lane workers: channel n is lane n mod 4 of worker n div 4. A short last
// group repeats its last channel on the spare lanes.
#include "engine/dsp/dsdout/CQuadChDspBase.h"

#include <cstdint>
#include <vector>

class CQuadChDspChAdjuster
{
public:
    explicit CQuadChDspChAdjuster(int channels);
    ~CQuadChDspChAdjuster();
    CQuadChDspChAdjuster(const CQuadChDspChAdjuster&) = delete;
    CQuadChDspChAdjuster& operator=(const CQuadChDspChAdjuster&) = delete;

    /// Appends a worker; an owned one is deleted with the adjuster.
    void addWorker(CQuadChDspBase* worker, bool owned);
    /// The smaller of 4 x workers and the channel count.
    int getChannelCount() const;
    void resetAll();
    /// Resets the channel's lane; for the last channel also the higher lanes that shadow it.
    void resetLane(int channel);
    /// Groups from channel 0 and, above four channels, from channel 4; the smaller result.
    int process(const float* const* input, uint8_t* const* output, int count);
    /// The group of firstChannel and every worker 8 channels further on; the smallest result.
    int processQuad(const float* const* input, uint8_t* const* output, int count, int firstChannel);

private:
    struct Entry {
        CQuadChDspBase* worker;
        bool owned;
    };
    std::vector<Entry> workers;
    int32_t channelCount;
};
