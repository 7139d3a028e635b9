#include "realtime/CRealTimeFsConverterPcmOutput.h"

#include "fir/CDecimationFilter.h"
#include "stages/CFsCwInterpolation.h"

namespace
{
// Every DSD rate comes down to 176400 Hz. DSD content peaks at half modulation, hence the 6 dB gain.
constexpr int32_t kDecimationCutoff = 60000;
constexpr double kDecimationGainDb = 6.020599913279624;
constexpr double kDecimationAttenuation = 82.0;
constexpr double kInterpolationAttenuation = 85.0;
} // namespace

CRealTimeFsConverterPcmOutput::CRealTimeFsConverterPcmOutput(uint32_t channels_)
    : CRealTimeFsConverterPcmOutputBase(channels_)
{
    decimator = new CDecimationFilter(channels);
    interpolator = new CFsCwInterpolation(channels);
    interpolator->setAttenuation(kInterpolationAttenuation);
    CRealTimeFsConverterPcmOutput::reconfigure();
}

CRealTimeFsConverterPcmOutput::~CRealTimeFsConverterPcmOutput()
{
    delete interpolator;
    delete decimator;
}

void CRealTimeFsConverterPcmOutput::reset()
{
    interpolator->reset();
    decimator->reset();
}

void CRealTimeFsConverterPcmOutput::reconfigure()
{
    interpolatorActive = false;
    decimatorActive = false;
    if (inputRate == outputRate)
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
    if (factor != 0) {
        decimator->setAttenuation(kDecimationAttenuation);
        decimator->setupDecimation(taps, static_cast<int32_t>(r), kDecimationCutoff, factor, kDecimationGainDb);
        r /= static_cast<uint64_t>(factor);
        decimatorActive = true;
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
    interpolator->setup(interpolationTaps, static_cast<int32_t>(r), cutoff, phases, static_cast<float>(o), 0.0);
}

int64_t CRealTimeFsConverterPcmOutput::process(float* const* input, float* const* output, int32_t frames)
{
    if (!isConverting())
        return copyThrough(input, output, frames);
    if (frames <= 0)
        return 0;
    if (decimatorActive && interpolatorActive) {
        const int32_t decimated = decimator->process(input, input, frames);
        return interpolator->process(input, output, decimated);
    }
    if (decimatorActive)
        return decimator->process(input, output, frames);
    if (interpolatorActive)
        return interpolator->process(input, output, frames);
    return 0;
}

double CRealTimeFsConverterPcmOutput::getLatencySeconds() const
{
    int32_t rate = static_cast<int32_t>(inputRate);
    double latency = 0.0;
    if (decimatorActive && rate > 0) {
        latency = static_cast<double>(decimator->getDelay()) / rate;
        rate /= static_cast<int32_t>(decimator->getDownFactor());
    }
    if (interpolatorActive && rate > 0)
        latency += static_cast<double>(interpolator->getDelay()) / rate;
    return latency;
}
