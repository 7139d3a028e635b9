#pragma once
// "Light Load" real-time converter for any pair of rates: an optional decimator that brings a DSD-rate input
// down to 176400 Hz, then an arbitrary-ratio interpolator when the rate still differs.
#include "realtime/CRealTimeFsConverterPcmOutputBase.h"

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

    bool isInterpolatorActive() const { return interpolatorActive; }
    bool isDecimatorActive() const { return decimatorActive; }
    const CFsCwInterpolation* getInterpolator() const { return interpolator; }
    const CDecimationFilter* getDecimator() const { return decimator; }

private:
    CFsCwInterpolation* interpolator = nullptr; // owned
    CDecimationFilter* decimator = nullptr;     // owned
    bool interpolatorActive = false;
    bool decimatorActive = false;
};
