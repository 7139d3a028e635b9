/*
 * Spreads any number of channels over four-lane modulators, with channel c on lane c % 4 of quad c
 * / 4. Audio goes through the adjuster, which owns the quads, while state queries, idle offsets
 * and the full reset reach the quads directly through the pointers kept here. Methods that index a
 * quad themselves check the channel first, so a bad number is ignored or answered with false.
 */
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"

#include "engine/dsp/dsdout/CDeltaSigmaModulatorQuad.h"

#include <algorithm>

// A negative count becomes 0, which creates no quads.
CDeltaSigmaModulatorMultiCh::CDeltaSigmaModulatorMultiCh(int16_t channels)
    : adjuster(std::max<int>(channels, 0)), channelCount(std::max<int>(channels, 0))
{
    // Six channels make two quads; the second carries channels 4 and 5 on lanes 0 and 1 and has
    // lanes 2 and 3 to spare.
    for (int first = 0; first < channelCount; first += 4) {
        auto* quad = new CDeltaSigmaModulatorQuad();
        adjuster.addWorker(quad, true);
        quads.push_back(quad);
    }
}

// The quads go with the adjuster; deleting them here as well would free them twice.
CDeltaSigmaModulatorMultiCh::~CDeltaSigmaModulatorMultiCh() = default;

bool CDeltaSigmaModulatorMultiCh::isChannelDirect(int)
{
    return false;
}

bool CDeltaSigmaModulatorMultiCh::isChannelDirectMuted(int)
{
    return false;
}

bool CDeltaSigmaModulatorMultiCh::isChannelOverloaded(int channel)
{
    if (channel < 0 || channel >= channelCount)
        return false;
    // Reading consumes the flag: a second call returns false until a further overload is
    // published.
    return quads[channel / 4]->checkOverload(channel % 4);
}

int CDeltaSigmaModulatorMultiCh::process(const float* const* input, uint8_t* const* output, int count)
{
    return adjuster.process(input, output, count);
}

int CDeltaSigmaModulatorMultiCh::processQuad(const float* const* input, uint8_t* const* output, int count,
                                             int firstChannel)
{
    return adjuster.processQuad(input, output, count, firstChannel);
}

void CDeltaSigmaModulatorMultiCh::setChannelMode(int, int) {}

int CDeltaSigmaModulatorMultiCh::getExtraLength()
{
    return 16;
}

void CDeltaSigmaModulatorMultiCh::resetAll()
{
    for (CDeltaSigmaModulatorQuad* quad : quads)
        quad->resetAll();
}

void CDeltaSigmaModulatorMultiCh::resetLane(int channel)
{
    adjuster.resetLane(channel);
}

template <typename Op> void CDeltaSigmaModulatorMultiCh::forLanes(int channel, Op op)
{
    if (channel < 0 || channel >= channelCount)
        return;
    CDeltaSigmaModulatorQuad* quad = quads[channel / 4];
    op(quad, channel % 4);
    // With six channels, channel 5 acts on lane 1 of quad 1 and then on lanes 2 and 3, while
    // channel 4 touches lane 0 alone. With eight channels the last one is already on lane 3 and
    // the loop does nothing.
    if (channel == channelCount - 1)
        for (int lane = channel % 4 + 1; lane < 4; ++lane)
            op(quad, lane);
}

void CDeltaSigmaModulatorMultiCh::setIdleOffset(int channel)
{
    forLanes(channel, [](CDeltaSigmaModulatorQuad* q, int lane) { q->setIdleOffset(lane); });
}

void CDeltaSigmaModulatorMultiCh::clearIdleOffset(int channel)
{
    forLanes(channel, [](CDeltaSigmaModulatorQuad* q, int lane) { q->clearIdleOffset(lane); });
}

bool CDeltaSigmaModulatorMultiCh::hasIdleOffset(int channel) const
{
    if (channel < 0 || channel >= channelCount)
        return false;
    return quads[channel / 4]->hasIdleOffset(channel % 4);
}
