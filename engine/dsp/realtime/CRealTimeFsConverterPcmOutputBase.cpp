#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputBase.h"

#include "engine/foundation/util/SampleHelpers.h"

#include <cmath>

CRealTimeFsConverterPcmOutputBase::CRealTimeFsConverterPcmOutputBase(uint32_t channels_) : channels(channels_) {}

CRealTimeFsConverterPcmOutputBase::~CRealTimeFsConverterPcmOutputBase() = default;

bool CRealTimeFsConverterPcmOutputBase::setRates(uint64_t inputRate_, uint64_t outputRate_)
{
    if (inputRate_ == getInputRate() && outputRate_ == getOutputRate())
        return false;
    inputRate.store(inputRate_, std::memory_order_relaxed);
    outputRate.store(outputRate_, std::memory_order_relaxed);
    reconfigure();
    return true;
}

bool CRealTimeFsConverterPcmOutputBase::isConverting() const
{
    return getInputRate() != getOutputRate();
}

uint64_t CRealTimeFsConverterPcmOutputBase::getTailFrames() const
{
    const uint64_t in = getInputRate();
    const uint64_t out = getOutputRate();
    if (in == out || in == 0 || out == 0)
        return 0;
    const auto delay = static_cast<uint64_t>(std::ceil(getLatencySeconds() * static_cast<double>(in)));
    // The latency counts each later stage's delay in whole samples of that stage, no longer than an output
    // sample each: it can fall short by up to one of them per later stage (two at most), twice that in the span.
    const uint64_t inputPerOutput = (in + out - 1) / out;
    return 2 * delay + 4 * inputPerOutput + 16;
}

int64_t CRealTimeFsConverterPcmOutputBase::copyThrough(float* const* input, float* const* output, int32_t frames) const
{
    if (frames <= 0)
        return 0;
    copySamples(input, output, static_cast<uint64_t>(frames), channels, 0, 0);
    return frames;
}
