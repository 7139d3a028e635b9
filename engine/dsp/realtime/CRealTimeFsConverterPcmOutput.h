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

    // Control side: the stages built for the stored pair (their designs only; the processing side runs them).
    bool isInterpolatorActive() const;
    bool isDecimatorActive() const;
    const CFsCwInterpolation* getInterpolator() const;
    const CDecimationFilter* getDecimator() const;

private:
    struct Stages;
    CRealTimeHandover<Stages> stages;
};
