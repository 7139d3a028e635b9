#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputBase.h"

#include "engine/foundation/util/SampleHelpers.h"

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

int64_t CRealTimeFsConverterPcmOutputBase::copyThrough(float* const* input, float* const* output, int32_t frames) const
{
    if (frames <= 0)
        return 0;
    copySamples(input, output, static_cast<uint64_t>(frames), channels, 0, 0);
    return frames;
}
