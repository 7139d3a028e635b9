/*
 * Sizes the player thread's reads to the free space of the ring, so that what the derived strategy
 * makes of them fits, and carries the rates its pipeline is built for. After the last real read,
 * the same sizing feeds silence until the owed tail is used up. The plane helpers at the end serve
 * the render side, which splits blocks into quanta and zeroes what it could not fill.
 */
#include "engine/player/strategies/CAudioFilePlayerDsdOutputBufferingBase.h"

#include "engine/dsp/buffers/CRingBufferUnit.h"
#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/foundation/input/CAudioPlayerInput.h"

#include <cmath>
#include <cstring>

CAudioFilePlayerDsdOutputBufferingBase::CAudioFilePlayerDsdOutputBufferingBase(CRingBufferUnit* r)
    : ring(r), channelCount(static_cast<uint16_t>(std::min<uint16_t>(r->getNumChannels(), 2))),
      quantumBuffer(std::make_unique<CSimpleBufferPcm>(kMaxQuantum, channelCount))
{
}

CAudioFilePlayerDsdOutputBufferingBase::~CAudioFilePlayerDsdOutputBufferingBase() = default;

void CAudioFilePlayerDsdOutputBufferingBase::setInput(CAudioPlayerInput* newInput)
{
    input = newInput;
    // A null input keeps the last rate and pipeline, and an input at the same rate does not
    // rebuild, so filter histories are not cleared here.
    if (input != nullptr && input->getSampleRate() != sourceRate) {
        sourceRate = input->getSampleRate();
        rebuild();
    }
}

float CAudioFilePlayerDsdOutputBufferingBase::setOutputRate(float rate)
{
    if (rate != outputRate) {
        outputRate = rate;
        rebuild();
    }
    return outputRate;
}

int64_t CAudioFilePlayerDsdOutputBufferingBase::readForRing(float** planes, uint64_t maxUnits, int64_t maxFrames,
                                                            double ratio)
{
    if (input == nullptr)
        return 0;
    const uint64_t units = std::min<uint64_t>(ring->getWritableSamples(), maxUnits);
    if (units <= kReadMargin)
        return 0;
    // With 1000 units free and 8 frames per unit, (1000 - 32) * 8 = 7744 frames are asked for,
    // unless maxFrames is lower.
    const auto n = std::min<int64_t>(static_cast<int64_t>(static_cast<double>(units - kReadMargin) * ratio), maxFrames);
    if (n <= 0)
        return 0;
    // A negative result counts as nothing read.
    return std::max<int64_t>(input->readFloat(planes, n, 0), 0);
}

int64_t CAudioFilePlayerDsdOutputBufferingBase::silenceForRing(float** planes, uint64_t maxUnits, int64_t maxFrames,
                                                               double ratio)
{
    const uint64_t units = std::min<uint64_t>(ring->getWritableSamples(), maxUnits);
    if (units <= kReadMargin || tailOwed == 0)
        return 0;
    const auto room =
        std::min<int64_t>(static_cast<int64_t>(static_cast<double>(units - kReadMargin) * ratio), maxFrames);
    const int64_t n = std::min<int64_t>(room, static_cast<int64_t>(tailOwed));
    if (n <= 0)
        return 0;
    for (uint16_t ch = 0; ch < channelCount; ++ch)
        std::memset(planes[ch], 0, static_cast<size_t>(n) * sizeof(float));
    // Counted off before the caller has converted the silence, so all n frames must go through its
    // stages.
    tailOwed -= static_cast<uint64_t>(n);
    return n;
}

uint64_t CAudioFilePlayerDsdOutputBufferingBase::tailFramesFor(double delaySeconds) const
{
    // At 2822400 Hz a delay of 0.0001 s is 282.24 frames, rounded up to 283, giving 2 * 283 + 16 =
    // 582.
    const double delay = delaySeconds > 0.0 ? std::ceil(delaySeconds * static_cast<double>(sourceRate)) : 0.0;
    return 2 * static_cast<uint64_t>(delay) + kTailMargin;
}

float** CAudioFilePlayerDsdOutputBufferingBase::quantumBufferPlanes() const
{
    return quantumBuffer->getChannelBuffers();
}

void CAudioFilePlayerDsdOutputBufferingBase::copyPlanes(float* const* src, int64_t srcOffset, float* const* dst,
                                                        int64_t dstOffset, int64_t n) const
{
    if (n <= 0)
        return;
    for (uint16_t ch = 0; ch < channelCount; ++ch)
        std::memcpy(dst[ch] + dstOffset, src[ch] + srcOffset, static_cast<size_t>(n) * sizeof(float));
}

void CAudioFilePlayerDsdOutputBufferingBase::zeroTail(float** planes, int64_t from, int64_t count) const
{
    // Also keeps a negative difference from becoming a huge size_t below.
    if (from >= count)
        return;
    for (uint16_t ch = 0; ch < channelCount; ++ch)
        std::memset(planes[ch] + from, 0, static_cast<size_t>(count - from) * sizeof(float));
}
