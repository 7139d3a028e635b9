#include "dsdout/CSwitchedDsdOutputMultiCh.h"

#include "dsdout/CSwitchedDsdOutputQuad.h"

#include <algorithm>

CSwitchedDsdOutputMultiCh::CSwitchedDsdOutputMultiCh(int16_t channels)
    : adjuster(std::make_unique<CQuadChDspChAdjuster>(std::max<int>(channels, 0)))
{
    const int count = std::max<int>(channels, 0);
    for (int first = 0; first < count; first += 4) {
        auto* quad = new CSwitchedDsdOutputQuad(std::min(4, count - first));
        adjuster->addWorker(quad, true);
        quads.push_back(quad);
    }
}

CSwitchedDsdOutputMultiCh::~CSwitchedDsdOutputMultiCh() = default;

bool CSwitchedDsdOutputMultiCh::isChannelDirect(int channel)
{
    if (channel < 0 || channel >= adjuster->getChannelCount())
        return false;
    return quads[channel / 4]->isLaneDirect(channel % 4);
}

bool CSwitchedDsdOutputMultiCh::isChannelDirectMuted(int channel)
{
    if (channel < 0 || channel >= adjuster->getChannelCount())
        return false;
    return quads[channel / 4]->isLaneDirectMuted(channel % 4);
}

bool CSwitchedDsdOutputMultiCh::isChannelOverloaded(int channel)
{
    if (channel < 0 || channel >= adjuster->getChannelCount())
        return false;
    return quads[channel / 4]->isLaneOverloaded(channel % 4);
}

int CSwitchedDsdOutputMultiCh::process(const float* const* input, uint8_t* const* output, int count)
{
    return adjuster->process(input, output, count);
}

int CSwitchedDsdOutputMultiCh::processQuad(const float* const* input, uint8_t* const* output, int count,
                                           int firstChannel)
{
    return adjuster->processQuad(input, output, count, firstChannel);
}

void CSwitchedDsdOutputMultiCh::setChannelMode(int mode, int channel)
{
    if (channel < 0 || channel >= adjuster->getChannelCount())
        return;
    quads[channel / 4]->setLaneMode(mode, channel % 4);
}

int CSwitchedDsdOutputMultiCh::getExtraLength()
{
    return 8208;
}

void CSwitchedDsdOutputMultiCh::resetAll()
{
    adjuster->resetAll();
}
