#pragma once
// "High Quality" real-time converter: one fixed-ratio converter picked from a table of 9 input rates by 6 output
// rates. A class serves its own pair and the pairs at twice and four times both rates. A source rate outside the
// table gets a front stage with the table's quality (FrontStages.h) that takes it to the output rate or to a rate
// of the table, whose converter takes it on: an integer oversampler below the table (8 to 32 kHz, 64 kHz), an
// integer decimator above it (352.8, 384, 705.6 and 768 kHz; DSD512 and DSD1024 into DSD256), one rational stage
// where no integer factor leads into it (37.8 kHz). Pairs that none of these reach (a source rate sharing no
// small ratio with the output rate, a DSD rate of the 48 kHz family) are converted by the "Light Load" path, so
// that a converting pair always has a stage.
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
    /// True when no stage of the table's quality reaches the stored pair and the "Light Load" path converts it.
    bool isUsingFallback() const;
    const CRealTimeFsConverterPcmOutput* getFallback() const;

private:
    struct Stages;

    /// Index into the table (row + column), or -1 for a rate outside it.
    static int tableIndex(uint64_t inputRate, uint64_t outputRate);
    CConverterPcmOutputDspBase* createConverter(int index) const;
    /// A front stage before the table's converter (or alone) for a pair outside the table, or null when none
    /// reaches the output rate or a rate of the table.
    CConverterPcmOutputDspBase* createFrontStageConverter(uint64_t inputRate, uint64_t outputRate) const;

    int32_t rollOffSelector = 0;
    CRealTimeHandover<Stages> stages;
};
