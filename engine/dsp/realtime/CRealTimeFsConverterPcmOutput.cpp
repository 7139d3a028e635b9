#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"

#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/stages/CFsCwInterpolation.h"

#include <algorithm>
#include <memory>

namespace
{
// Every DSD rate comes down to 176400 Hz. DSD content peaks at half modulation, hence the 6 dB gain.
constexpr int32_t kDecimationCutoff = 60000;
constexpr double kDecimationGainDb = 6.020599913279624;
constexpr double kDecimationAttenuation = 82.0;
constexpr double kInterpolationAttenuation = 85.0;
} // namespace

/// One complete design for one pair of rates, built on the control thread and never changed afterwards except for
/// the stages' histories, which only the processing side touches.
struct CRealTimeFsConverterPcmOutput::Stages {
    std::unique_ptr<CDecimationFilter> decimator;
    std::unique_ptr<CFsCwInterpolation> interpolator;
    bool decimatorActive = false;
    bool interpolatorActive = false;
    bool converting = false;
    double latency = 0.0;

    Stages(uint32_t channels, uint64_t inputRate, uint64_t outputRate);
};

CRealTimeFsConverterPcmOutput::Stages::Stages(uint32_t channels, uint64_t inputRate, uint64_t outputRate)
    : decimator(std::make_unique<CDecimationFilter>(channels)),
      interpolator(std::make_unique<CFsCwInterpolation>(channels)), converting(inputRate != outputRate)
{
    interpolator->setAttenuation(kInterpolationAttenuation);
    if (!converting)
        return;

    uint64_t r = inputRate;
    int32_t taps = 0;
    int32_t factor = 0;
    if (r >= 11289600) {
        taps = 289;
        factor = 64;
    } else if (r >= 5644800) {
        taps = 145;
        factor = 32;
    } else if (r >= 2822400) {
        taps = 73;
        factor = 16;
    }
    int32_t latencyRate = static_cast<int32_t>(inputRate);
    if (factor != 0) {
        decimator->setAttenuation(kDecimationAttenuation);
        decimator->setupDecimation(taps, static_cast<int32_t>(r), kDecimationCutoff, factor, kDecimationGainDb);
        r /= static_cast<uint64_t>(factor);
        decimatorActive = true;
        if (latencyRate > 0) {
            latency = static_cast<double>(decimator->getDelay()) / latencyRate;
            latencyRate /= static_cast<int32_t>(decimator->getDownFactor());
        }
    }
    if (r == outputRate)
        return;

    interpolatorActive = true;
    const uint64_t o = outputRate;
    int32_t phases = 16;
    int32_t interpolationTaps = 384;
    int32_t cutoff = 22000;
    if (r <= 48000) {
        // 16 phases, 384 taps, 22 kHz.
    } else if (r <= 96000) {
        phases = 8;
        if (o > 48000) {
            interpolationTaps = 192;
            cutoff = 30000;
        }
    } else {
        phases = 4;
        if (o > 96000) {
            interpolationTaps = 96;
            cutoff = 40000;
        }
    }
    cutoff = interpolatorCutoff(cutoff, r, o);
    interpolator->setup(interpolationTaps, static_cast<int32_t>(r), cutoff, phases, static_cast<float>(o), 0.0);
    if (latencyRate > 0)
        latency += static_cast<double>(interpolator->getDelay()) / latencyRate;
}

int32_t CRealTimeFsConverterPcmOutput::interpolatorCutoff(int32_t cutoff, uint64_t inputRate, uint64_t outputRate)
{
    const uint64_t lower = std::min(inputRate, outputRate);
    const uint64_t limit = kCutoffAt44_1kHz * lower / 44100;
    // No rate (nothing to convert yet) leaves the design as it is.
    return lower > 0 && cutoff > 0 && static_cast<uint64_t>(cutoff) > limit ? static_cast<int32_t>(limit) : cutoff;
}

CRealTimeFsConverterPcmOutput::CRealTimeFsConverterPcmOutput(uint32_t channels_)
    : CRealTimeFsConverterPcmOutputBase(channels_),
      stages(std::make_unique<Stages>(channels_, getInputRate(), getOutputRate()))
{
}

CRealTimeFsConverterPcmOutput::~CRealTimeFsConverterPcmOutput() = default;

void CRealTimeFsConverterPcmOutput::reset()
{
    requestReset();
}

void CRealTimeFsConverterPcmOutput::reconfigure()
{
    stages.publish(std::make_unique<Stages>(channels, getInputRate(), getOutputRate()));
}

int64_t CRealTimeFsConverterPcmOutput::process(float* const* input, float* const* output, int32_t frames)
{
    Stages& s = *stages.acquire();
    if (takeResetRequest()) {
        s.interpolator->reset();
        s.decimator->reset();
    }
    if (!s.converting)
        return copyThrough(input, output, frames);
    if (frames <= 0)
        return 0;
    if (s.decimatorActive && s.interpolatorActive) {
        const int32_t decimated = s.decimator->process(input, input, frames);
        return s.interpolator->process(input, output, decimated);
    }
    if (s.decimatorActive)
        return s.decimator->process(input, output, frames);
    if (s.interpolatorActive)
        return s.interpolator->process(input, output, frames);
    return 0;
}

double CRealTimeFsConverterPcmOutput::getLatencySeconds() const
{
    return stages.latest()->latency;
}

bool CRealTimeFsConverterPcmOutput::isInterpolatorActive() const
{
    return stages.latest()->interpolatorActive;
}

bool CRealTimeFsConverterPcmOutput::isDecimatorActive() const
{
    return stages.latest()->decimatorActive;
}

const CFsCwInterpolation* CRealTimeFsConverterPcmOutput::getInterpolator() const
{
    return stages.latest()->interpolator.get();
}

const CDecimationFilter* CRealTimeFsConverterPcmOutput::getDecimator() const
{
    return stages.latest()->decimator.get();
}
