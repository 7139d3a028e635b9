/*
 * Spreads channel planes over four-lane workers and reports the smallest count they return.
 * process covers the workers in two interleaved passes of processQuad, the even-numbered ones and
 * then the odd. Spare lanes of a short last group read and write the last channel's planes, so
 * resetLane has to keep their state in step with it.
 */
#include "engine/dsp/dsdout/CQuadChDspChAdjuster.h"

#include <algorithm>
#include <climits>

CQuadChDspChAdjuster::CQuadChDspChAdjuster(int channels) : channelCount(channels) {}

CQuadChDspChAdjuster::~CQuadChDspChAdjuster()
{
    for (const Entry& e : workers)
        if (e.owned)
            delete e.worker;
}

void CQuadChDspChAdjuster::addWorker(CQuadChDspBase* worker, bool owned)
{
    workers.push_back({worker, owned});
}

int CQuadChDspChAdjuster::getChannelCount() const
{
    const int64_t lanes = 4 * static_cast<int64_t>(workers.size());
    return static_cast<int>(std::min<int64_t>(lanes, channelCount));
}

void CQuadChDspChAdjuster::resetAll()
{
    for (const Entry& e : workers)
        e.worker->resetAll();
}

void CQuadChDspChAdjuster::resetLane(int channel)
{
    const int count = getChannelCount();
    if (channel < 0 || channel >= count)
        return;
    CQuadChDspBase* worker = workers[channel / 4].worker;
    worker->resetLane(channel % 4);
    // With 6 channels, channel 5 is lane 1 of worker 1, so lanes 2 and 3 are reset too; with older
    // state they could write different bytes to the same plane.
    if (channel == count - 1)
        for (int lane = channel % 4 + 1; lane < 4; ++lane)
            worker->resetLane(lane);
}

int CQuadChDspChAdjuster::process(const float* const* input, uint8_t* const* output, int count)
{
    int result = processQuad(input, output, count, 0);
    // Without this test, four channels or fewer would get 0 from the second pass, and the minimum
    // would lose the real count.
    if (getChannelCount() > 4)
        result = std::min(result, processQuad(input, output, count, 4));
    return result;
}

int CQuadChDspChAdjuster::processQuad(const float* const* input, uint8_t* const* output, int count, int firstChannel)
{
    const int channels = getChannelCount();
    if (firstChannel < 0 || firstChannel >= channels)
        return 0;
    int result = INT_MAX;
    for (int first = firstChannel; first < channels; first += 8) {
        const float* in[4];
        uint8_t* out[4];
        for (int lane = 0; lane < 4; ++lane) {
            // With 6 channels and first = 4, the lanes take channels 4, 5, 5 and 5.
            const int ch = std::min(first + lane, channels - 1);
            in[lane] = input[ch];
            out[lane] = output[ch];
        }
        result = std::min(result, workers[first / 4].worker->process(in, out, count));
    }
    return result;
}
