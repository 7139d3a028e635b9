#pragma once
// "High Quality" real-time converter: one fixed-ratio converter picked from a table of 9 input rates by 6 output
// rates. A class serves its own pair and the pairs at twice and four times both rates. A source rate outside the
// table that an integer factor takes to the output rate or to a PCM rate of the table (8 to 32 kHz, 64 kHz) is
// oversampled by that factor with the table's quality and then converted by the table. Other pairs are converted
// by the "Light Load" path, so that a converting pair always has a stage.
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputBase.h"
#include "engine/dsp/realtime/CRealTimeHandover.h"

class CConverterPcmOutputDspBase;
class CRealTimeFsConverterPcmOutput;

class CRealTimeFsConverterPcmOutputHQ : public CRealTimeFsConverterPcmOutputBase
{
public:
    explicit CRealTimeFsConverterPcmOutputHQ(uint32_t channels);
    ~CRealTimeFsConverterPcmOutputHQ() override;

    void reset() override;
    /// The input planes are only read by the fixed-ratio converters (the fall-back path may overwrite them).
    int64_t process(float* const* input, float* const* output, int32_t frames) override;
    double getLatencySeconds() const override;
    void reconfigure() override;

    // Control side: what was built for the stored pair.
    /// The fixed-ratio converter, null when none.
    const CConverterPcmOutputDspBase* getConverter() const;
    /// True when the stored pair lies outside the table and the "Light Load" path converts it.
    bool isUsingFallback() const;
    const CRealTimeFsConverterPcmOutput* getFallback() const;

    /// Largest factor of the oversampler in front of the table.
    static constexpr int32_t kMaxOversampling = 64;

private:
    struct Stages;

    /// Index into the table (row + column), or -1 for a rate outside it.
    static int tableIndex(uint64_t inputRate, uint64_t outputRate);
    CConverterPcmOutputDspBase* createConverter(int index) const;
    /// An integer oversampler in front of the table for a pair outside it, or null when no factor up to
    /// kMaxOversampling reaches the output rate or a PCM rate of the table.
    CConverterPcmOutputDspBase* createOversampledConverter(uint64_t inputRate, uint64_t outputRate) const;

    int32_t rollOffSelector = 0;
    CRealTimeHandover<Stages> stages;
};
