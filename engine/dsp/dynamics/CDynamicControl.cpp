#include "engine/dsp/dynamics/CDynamicControl.h"

#include "engine/dsp/dynamics/CDcCutFilter.h"
#include "engine/dsp/dynamics/CFadeControl.h"
#include "engine/dsp/dynamics/CGainControl.h"
#include "engine/dsp/dynamics/CPanControl.h"
#include "engine/dsp/eq/CEqControl.h"
#include "engine/foundation/util/SampleHelpers.h"

#include <algorithm>

CDynamicControl::CDynamicControl(int channels)
    : channelCount(static_cast<uint16_t>(std::clamp(channels, 0, kMaxChannels))),
      dcCut(std::make_unique<CDcCutFilter>(channelCount)), gain(std::make_unique<CGainControl>(channelCount)),
      eq(std::make_unique<CEqControl>(channelCount)), pan(std::make_unique<CPanControl>(channelCount)),
      fade(std::make_unique<CFadeControl>(channelCount))
{
    for (auto& peak : heldPeaks)
        peak.store(kSilentPeakDb, std::memory_order_relaxed);
}

CDynamicControl::~CDynamicControl() = default;

float CDynamicControl::setGainDb(float db)
{
    return gain->setGainDb(db);
}

float CDynamicControl::setEqBandGain(unsigned band, float db)
{
    return eq->setBandGain(band, static_cast<double>(db));
}

float CDynamicControl::setPan(float value)
{
    return pan->setPan(value);
}

bool CDynamicControl::setDcCutEnabled(bool enabled)
{
    return dcCut->setEnabled(enabled);
}

void CDynamicControl::setFade(int fadeInType, int fadeOutType, float fadeInSeconds, float fadeOutSeconds)
{
    fade->setFadeInType(fadeInType);
    fade->setFadeInSeconds(fadeInSeconds);
    fade->setFadeOutType(fadeOutType);
    fade->setFadeOutSeconds(fadeOutSeconds);
}

float CDynamicControl::getGainDb() const
{
    return gain->getGainDb();
}

float CDynamicControl::getEqBandGain(unsigned band) const
{
    return eq->getBandGain(band);
}

float CDynamicControl::getPan() const
{
    return pan->getPan();
}

bool CDynamicControl::isDcCutEnabled() const
{
    return dcCut->isEnabled();
}

void CDynamicControl::getFade(int& fadeInType, float& fadeInSeconds, int& fadeOutType, float& fadeOutSeconds) const
{
    fadeInType = fade->getFadeInType();
    fadeInSeconds = static_cast<float>(fade->getFadeInSeconds());
    fadeOutType = fade->getFadeOutType();
    fadeOutSeconds = static_cast<float>(fade->getFadeOutSeconds());
}

void CDynamicControl::setSampleRate(uint64_t rate)
{
    dcCut->setSampleRate(rate);
    fade->setSampleRate(rate);
    gain->setSampleRate(rate);
    pan->setSampleRate(rate);
    // The equaliser is designed at the rate it runs at, so its bands sit at their labelled frequencies.
    if (rate > 0)
        eq->setSampleRate(static_cast<double>(rate));
}

float CDynamicControl::takePeak(unsigned channel)
{
    if (channel >= channelCount)
        return kSilentPeakDb;
    return heldPeaks[channel].exchange(kSilentPeakDb, std::memory_order_relaxed);
}

void CDynamicControl::clearFilterHistories()
{
    dcCut->clearHistory();
    eq->clearHistory();
}

uint32_t CDynamicControl::process(float* const* planes, uint32_t count)
{
    if (planes == nullptr)
        return count;
    count = dcCut->process(planes, count);
    count = gain->process(planes, count);
    count = eq->process(planes, count);
    count = pan->process(planes, count);
    count = fade->Process(planes, count);
    for (unsigned ch = 0; ch < channelCount; ++ch) {
        if (planes[ch] == nullptr)
            continue;
        const float level = findPeakLevel(planes[ch], count);
        float held = heldPeaks[ch].load(std::memory_order_relaxed);
        while (level > held && !heldPeaks[ch].compare_exchange_weak(held, level, std::memory_order_relaxed))
            ;
    }
    return count;
}

uint32_t CDynamicControl::processCopy(const float* const* input, float* const* output, uint32_t count)
{
    copySamples(input, output, count, channelCount, 0, 0);
    return process(output, count);
}

int CDynamicControl::getActivity() const
{
    switch (fade->GetState()) {
    case CFadeControl::Silent:
        return 0;
    case CFadeControl::Fading:
        return 1;
    default:
        break;
    }
    // A non-flat equaliser counts too: the DSD player must not pass the stream through and drop it. So does a
    // stage still gliding back to neutral, whose last stretch would otherwise be cut off.
    const bool busy = gain->getGainDb() != 0.0f || gain->isRamping() || pan->getPan() != 0.0f || pan->isRamping() ||
                      dcCut->isEnabled() || !eq->isBypassed() || eq->isRunning();
    return busy ? 1 : 2;
}

void CDynamicControl::setFadeStartOffset(double seconds)
{
    fade->setStartOffset(seconds);
}

void CDynamicControl::setFadeSongLength(double seconds)
{
    fade->setSongLength(seconds);
}

void CDynamicControl::setFadePosition(double seconds)
{
    fade->setPosition(seconds);
}

void CDynamicControl::resetPeaks()
{
    for (auto& peak : heldPeaks)
        peak.store(kSilentPeakDb, std::memory_order_relaxed);
}
