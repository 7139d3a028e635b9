#include "engine/dsp/eq/CEqControl.h"

CEqControl::CEqControl(int channels) : channelCount(static_cast<uint16_t>(channels > 0 ? channels : 0))
{
    equalizers = new C10BandEqualizerDoublePrecisionPcm*[channelCount];
    for (unsigned ch = 0; ch < channelCount; ++ch) {
        auto* eq = new C10BandEqualizerDoublePrecisionPcm();
        eq->setType(1, 0);
        eq->setShelfSide(0, 0);
        for (int band = 1; band <= 8; ++band)
            eq->setType(0, band);
        eq->setType(1, 9);
        eq->setShelfSide(1, 9);
        for (int band = 0; band < kBands; ++band) {
            eq->setFrequency(band, kBandFrequencies[band]);
            eq->setQ(band, 1.0);
            eq->setGain(band, 0.0);
        }
        equalizers[ch] = eq;
    }
    for (auto& g : bandGains)
        g.store(0.0, std::memory_order_relaxed);
}

CEqControl::~CEqControl()
{
    for (unsigned ch = 0; ch < channelCount; ++ch)
        delete equalizers[ch];
    delete[] equalizers;
}

float CEqControl::setBandGain(unsigned band, double db)
{
    if (band < kBands) {
        bandGains[band].store(db, std::memory_order_relaxed);
        for (unsigned ch = 0; ch < channelCount; ++ch)
            equalizers[ch]->setGain(static_cast<int>(band), db);
    }
    bool flat = true;
    for (const auto& g : bandGains)
        flat = flat && g.load(std::memory_order_relaxed) == 0.0;
    bypass.store(flat, std::memory_order_relaxed);
    return static_cast<float>(db);
}

float CEqControl::getBandGain(unsigned band) const
{
    return band < kBands ? static_cast<float>(bandGains[band].load(std::memory_order_relaxed)) : 0.0f;
}

void CEqControl::setSampleRate(double rate)
{
    for (unsigned ch = 0; ch < channelCount; ++ch)
        equalizers[ch]->setSampleRate(rate);
}

C10BandEqualizerDoublePrecisionPcm* CEqControl::getEqualizer(unsigned channel) const
{
    return channel < channelCount ? equalizers[channel] : nullptr;
}

void CEqControl::clearHistory()
{
    for (unsigned ch = 0; ch < channelCount; ++ch)
        equalizers[ch]->reset();
}

uint32_t CEqControl::process(float* const* planes, uint32_t count)
{
    if (channelCount == 0 || planes == nullptr)
        return count;
    // Every channel's equaliser sees every block, also while all gains are 0 dB: it then leaves the samples
    // untouched, but knows that a stream is running, so that the next change glides in instead of jumping.
    bool any = false;
    for (unsigned ch = 0; ch < channelCount; ++ch) {
        if (planes[ch] != nullptr)
            equalizers[ch]->process(planes[ch], static_cast<int32_t>(count));
        any = any || equalizers[ch]->isProcessing();
    }
    running.store(any, std::memory_order_relaxed);
    return count;
}
