#include "engine/player/strategies/CAudioFilePlayerDsdOutputPcmBuffering.h"

#include "engine/dsp/buffers/CRingBufferUnit.h"
#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/stages/CFsCwInterpolation.h"
#include "engine/dsp/stages/CLinearInterpolation.h"
#include "engine/foundation/input/CAudioPlayerInput.h"
#include "engine/foundation/util/SampleHelpers.h"

#include <algorithm>

namespace
{
constexpr double kAttenuation = 85.0;
constexpr double kGainDb = -6.0;
} // namespace

CAudioFilePlayerDsdOutputPcmBuffering::CAudioFilePlayerDsdOutputPcmBuffering(CRingBufferUnit* r)
    : CAudioFilePlayerDsdOutputBufferingBase(r),
      renderBuffer(std::make_unique<CSimpleBufferPcm>(kRenderSamples, channelCount)),
      readBuffer(std::make_unique<CSimpleBufferPcm>(kReadSamples, channelCount)),
      upBuffer(std::make_unique<CSimpleBufferPcm>(kUpSamples + kReadMargin, channelCount)),
      interpolator(std::make_unique<CLinearInterpolation>(channelCount)),
      cwInterpolator(std::make_unique<CFsCwInterpolation>(channelCount)),
      inputRatio(static_cast<double>(static_cast<float>(sourceRate) * (1.0f / 176400.0f)))
{
    cwInterpolator->setAttenuation(kAttenuation);
    ring->setByteMode(false);
}

CAudioFilePlayerDsdOutputPcmBuffering::~CAudioFilePlayerDsdOutputPcmBuffering() = default;

CAudioFilePlayerDsdOutputPcmBuffering::Design CAudioFilePlayerDsdOutputPcmBuffering::designFor(uint64_t rate)
{
    if (rate == 192000)
        return {96, 40000, 4};
    if (rate == 88200 || rate == 96000)
        return {192, 30000, 8};
    // A source below 44.1 kHz keeps its cut-off below its own Nyquist frequency, as the PCM-output player's light
    // converter does, so that its images do not pass.
    return {384, CRealTimeFsConverterPcmOutput::interpolatorCutoff(22000, rate, kRingRate), 16};
}

int64_t CAudioFilePlayerDsdOutputPcmBuffering::getInterpolatorFactor() const
{
    return interpolator->getFactor();
}

void CAudioFilePlayerDsdOutputPcmBuffering::reset()
{
    interpolator->reset();
    cwInterpolator->reset();
    clearCarry();
    tailOwed = 0;
}

double CAudioFilePlayerDsdOutputPcmBuffering::getDelaySeconds()
{
    return sourceRate > 0 ? static_cast<double>(cwInterpolator->getDelay()) / static_cast<double>(sourceRate) : 0.0;
}

int64_t CAudioFilePlayerDsdOutputPcmBuffering::produce()
{
    const int64_t got =
        readForRing(readBuffer->getChannelBuffers(), kUpSamples, static_cast<int64_t>(kReadSamples), inputRatio);
    if (got <= 0)
        return 0;
    tailOwed = tailFramesFor(getDelaySeconds()); // what this read leaves in the stages, should it be the last
    return toRing(got);
}

int64_t CAudioFilePlayerDsdOutputPcmBuffering::produceTail()
{
    const int64_t got =
        silenceForRing(readBuffer->getChannelBuffers(), kUpSamples, static_cast<int64_t>(kReadSamples), inputRatio);
    return got > 0 ? toRing(got) : 0;
}

int64_t CAudioFilePlayerDsdOutputPcmBuffering::toRing(int64_t got)
{
    float** read = readBuffer->getChannelBuffers();
    float** up = upBuffer->getChannelBuffers();
    int64_t m = got;
    if (sourceRate == kRingRate)
        halveSamples(read, up, static_cast<uint64_t>(got), channelCount);
    else
        m = cwInterpolator->process(read, up, static_cast<int32_t>(got));
    const uint64_t written = ring->writeUnits(reinterpret_cast<const void* const*>(up), static_cast<uint64_t>(m));
    return static_cast<int64_t>(static_cast<uint64_t>(outputRate) * written / kRingRate);
}

int64_t CAudioFilePlayerDsdOutputPcmBuffering::render(float** planes, int64_t count)
{
    const int64_t factor = interpolator->getFactor();
    if (factor <= 0) {
        zeroTail(planes, 0, count);
        return 0;
    }
    return renderInQuanta(planes, count, factor, [this, factor](float** out, int64_t n) {
        const uint64_t units = static_cast<uint64_t>(n / factor);
        float** source = renderBuffer->getChannelBuffers();
        const uint64_t got = ring->readUnits(reinterpret_cast<void* const*>(source), units);
        return static_cast<int64_t>(interpolator->process(source, out, static_cast<int32_t>(got)));
    });
}

void CAudioFilePlayerDsdOutputPcmBuffering::rebuild()
{
    design = designFor(sourceRate);
    inputRatio = static_cast<double>(static_cast<float>(sourceRate) * (1.0f / 176400.0f));
    cwInterpolator->setup(design.taps, static_cast<int32_t>(sourceRate), design.cutoff, design.phases,
                          static_cast<float>(kRingRate), kGainDb);
    interpolator->setFactor(
        std::min<int64_t>(static_cast<int64_t>(outputRate * (1.0f / 176400.0f)), CLinearInterpolation::kMaxFactor));
    clearCarry();
    tailOwed = 0;
}
