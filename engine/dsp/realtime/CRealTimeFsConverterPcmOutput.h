#pragma once
// "Light Load" real-time converter for any pair of rates: an optional decimator that brings a DSD-rate input
// down to 176400 Hz, then an arbitrary-ratio interpolator when the rate still differs.
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputBase.h"
#include "engine/dsp/realtime/CRealTimeHandover.h"

class CDecimationFilter;
class CFsCwInterpolation;

class CRealTimeFsConverterPcmOutput : public CRealTimeFsConverterPcmOutputBase
{
public:
    explicit CRealTimeFsConverterPcmOutput(uint32_t channels);
    ~CRealTimeFsConverterPcmOutput() override;

    void reset() override;
    /// With both stages active the decimator works in place in the caller's input planes.
    int64_t process(float* const* input, float* const* output, int32_t frames) override;
    double getLatencySeconds() const override;
    void reconfigure() override;

    /// The interpolators' cut-offs are made for rates of 44.1 kHz and more. Below that (a source or an output at
    /// 8 to 32 kHz) the cut-off is held at the share of the lower rate that 22 kHz is of 44.1 kHz, so that the
    /// filter still ends below the source's images (or the output's aliases) with unity gain in its passband.
    static int32_t interpolatorCutoff(int32_t cutoff, uint64_t inputRate, uint64_t outputRate);
    static constexpr uint64_t kCutoffAt44_1kHz = 22000;

    // Control side: the stages built for the stored pair (their designs only; the processing side runs them).
    bool isInterpolatorActive() const;
    bool isDecimatorActive() const;
    const CFsCwInterpolation* getInterpolator() const;
    const CDecimationFilter* getDecimator() const;

private:
    struct Stages;
    CRealTimeHandover<Stages> stages;
};
