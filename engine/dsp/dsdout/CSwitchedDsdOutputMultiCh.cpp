/*
 * Runs the quads of a multichannel DSD output and passes control between callers and processing
 * through atomics. setChannelMode and resetAll only leave requests; the next process or
 * processQuad call applies them to its quads, runs the adjuster and publishes each lane's mode.
 * The direct and muted queries read that published status, while overload queries go straight to
 * the quad.
 */
#include "engine/dsp/dsdout/CSwitchedDsdOutputMultiCh.h"

#include "engine/dsp/dsdout/CSwitchedDsdOutputQuad.h"

#include <algorithm>

CSwitchedDsdOutputMultiCh::CSwitchedDsdOutputMultiCh(int16_t channels)
    : adjuster(std::make_unique<CQuadChDspChAdjuster>(std::max<int>(channels, 0)))
{
    const int count = std::max<int>(channels, 0);
    for (int first = 0; first < count; first += 4) {
        // The adjuster owns the quad and deletes it; quads keeps a plain pointer for the calls
        // that the worker base class lacks. Six channels give one quad of 4 lanes and one of 2.
        auto* quad = new CSwitchedDsdOutputQuad(std::min(4, count - first));
        adjuster->addWorker(quad, true);
        quads.push_back(quad);
    }
    channelCount = adjuster->getChannelCount();
    modeRequests = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(channelCount));
    status = std::make_unique<std::atomic<uint8_t>[]>(static_cast<size_t>(channelCount));
    appliedReset = std::make_unique<std::atomic<uint32_t>[]>(quads.size());
    for (int ch = 0; ch < channelCount; ++ch)
        modeRequests[ch].store(kNoRequest, std::memory_order_relaxed);
    for (size_t q = 0; q < quads.size(); ++q) {
        appliedReset[q].store(0, std::memory_order_relaxed);
        // Publishing here lets the queries answer before the first process call; it needs
        // channelCount and the status array already set.
        publishStatus(static_cast<int>(q));
    }
}

CSwitchedDsdOutputMultiCh::~CSwitchedDsdOutputMultiCh() = default;

bool CSwitchedDsdOutputMultiCh::resetPending(int quad) const
{
    return appliedReset[quad].load(std::memory_order_acquire) != resetGeneration.load(std::memory_order_acquire);
}

bool CSwitchedDsdOutputMultiCh::isChannelDirect(int channel)
{
    // While a reset is pending the status still describes the time before it, so the channel
    // counts as muted and not as direct.
    if (channel < 0 || channel >= channelCount || resetPending(channel / 4))
        return false;
    return status[channel].load(std::memory_order_acquire) == DirectBit;
}

bool CSwitchedDsdOutputMultiCh::isChannelDirectMuted(int channel)
{
    if (channel < 0 || channel >= channelCount)
        return false;
    if (resetPending(channel / 4))
        return true;
    return status[channel].load(std::memory_order_acquire) == (DirectBit | MutedBit);
}

bool CSwitchedDsdOutputMultiCh::isChannelOverloaded(int channel)
{
    if (channel < 0 || channel >= channelCount)
        return false;
    return quads[channel / 4]->isLaneOverloaded(channel % 4);
}

void CSwitchedDsdOutputMultiCh::applyRequests(int quad)
{
    CSwitchedDsdOutputQuad& q = *quads[quad];
    // Each quad compares the generation with the one it last applied, so several resets before a
    // call collapse into one. The value loaded here is the one stored below, so a reset that
    // arrives in between stays pending for the next call.
    const uint32_t generation = resetGeneration.load(std::memory_order_acquire);
    if (generation != appliedReset[quad].load(std::memory_order_relaxed)) {
        q.resetAll();
        publishStatus(quad);
        // Stored after the status and with release order: a query that no longer sees the reset as
        // pending also sees the status published after it.
        appliedReset[quad].store(generation, std::memory_order_release);
    }
    const int first = quad * 4;
    for (int lane = 0; lane < 4 && first + lane < channelCount; ++lane) {
        // The exchange takes a request exactly once, and only the latest mode set since the last
        // call counts. Modes come after the reset above, so one requested after resetAll survives
        // it.
        const int mode = modeRequests[first + lane].exchange(kNoRequest, std::memory_order_acq_rel);
        if (mode != kNoRequest)
            q.setLaneMode(mode, lane);
    }
}

void CSwitchedDsdOutputMultiCh::publishStatus(int quad)
{
    const CSwitchedDsdOutputQuad& q = *quads[quad];
    const int first = quad * 4;
    for (int lane = 0; lane < 4 && first + lane < channelCount; ++lane) {
        uint8_t bits = 0;
        if (q.isLaneDirect(lane))
            bits = DirectBit;
        else if (q.isLaneDirectMuted(lane))
            bits = DirectBit | MutedBit;
        status[first + lane].store(bits, std::memory_order_release);
    }
}

int CSwitchedDsdOutputMultiCh::process(const float* const* input, uint8_t* const* output, int count)
{
    for (size_t q = 0; q < quads.size(); ++q)
        applyRequests(static_cast<int>(q));
    const int produced = adjuster->process(input, output, count);
    for (size_t q = 0; q < quads.size(); ++q)
        publishStatus(static_cast<int>(q));
    return produced;
}

int CSwitchedDsdOutputMultiCh::processQuad(const float* const* input, uint8_t* const* output, int count,
                                           int firstChannel)
{
    // The adjuster runs the quad of firstChannel and every second quad after it.
    for (int q = firstChannel / 4; firstChannel >= 0 && q < static_cast<int>(quads.size()); q += 2)
        applyRequests(q);
    const int produced = adjuster->processQuad(input, output, count, firstChannel);
    // The sign test is needed because -1 / 4 is 0 in C++, which would touch quad 0 although the
    // adjuster rejects a negative channel.
    for (int q = firstChannel / 4; firstChannel >= 0 && q < static_cast<int>(quads.size()); q += 2)
        publishStatus(q);
    return produced;
}

void CSwitchedDsdOutputMultiCh::setChannelMode(int mode, int channel)
{
    if (channel < 0 || channel >= channelCount || mode < 0 || mode > 2)
        return;
    // Until a process call takes the request, the queries keep reporting the old mode.
    modeRequests[channel].store(mode, std::memory_order_release);
}

int CSwitchedDsdOutputMultiCh::getExtraLength()
{
    return 8208;
}

void CSwitchedDsdOutputMultiCh::resetAll()
{
    // Old requests are wiped before the generation moves on; in the other order, processing could
    // apply the reset and then a mode requested before it.
    for (int ch = 0; ch < channelCount; ++ch)
        modeRequests[ch].store(kNoRequest, std::memory_order_relaxed);
    resetGeneration.fetch_add(1, std::memory_order_acq_rel);
}
