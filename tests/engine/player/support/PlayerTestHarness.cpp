#include "engine/player/support/PlayerTestHarness.h"

#include "realtime/ScopedNoDenormals.h"

#include <algorithm>

namespace playertest
{

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

PcmRenderer::PcmRenderer(CAudioFileTransport& p, unsigned ch, int64_t blockFrames)
    : player(p), channels(ch), block(blockFrames), planes(ch, std::vector<float>(static_cast<size_t>(blockFrames))),
      kept(ch)
{
}

void PcmRenderer::clear()
{
    for (auto& k : kept)
        k.clear();
}

void PcmRenderer::setPace(double rate, double speed)
{
    paceRate = rate;
    paceSpeed = speed;
    paceStart = std::chrono::steady_clock::now();
    pacedBlocks = 0;
}

int64_t PcmRenderer::renderBlock(bool keepSilence)
{
    if (paceSpeed > 0.0) {
        const auto due = paceStart + std::chrono::duration<double>(static_cast<double>(pacedBlocks * block) /
                                                                   (paceRate * paceSpeed));
        std::this_thread::sleep_until(std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
        ++pacedBlocks;
    }
    float* out[8] = {};
    for (unsigned ch = 0; ch < channels; ++ch) {
        std::fill(planes[ch].begin(), planes[ch].end(), 12345.0f); // anything not written stands out
        out[ch] = planes[ch].data();
    }
    const int64_t got = player.renderOutput(nullptr, out, block);
    const int64_t keep = keepSilence ? block : got;
    for (unsigned ch = 0; ch < channels; ++ch)
        kept[ch].insert(kept[ch].end(), planes[ch].begin(), planes[ch].begin() + keep);
    return got;
}

int64_t PcmRenderer::renderFrames(int64_t frames, std::chrono::milliseconds timeout)
{
    const int64_t before = keptFrames();
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (keptFrames() - before < frames && std::chrono::steady_clock::now() < end) {
        if (renderBlock() == 0 && paceSpeed <= 0.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return keptFrames() - before;
}

bool PcmRenderer::renderUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (renderBlock() == 0 && paceSpeed <= 0.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

RenderThread::RenderThread(CAudioFileTransport& p, unsigned ch, int64_t blockFrames, double r, double s)
    : player(p), channels(ch), block(blockFrames), rate(r), speed(s)
{
}

RenderThread::~RenderThread()
{
    stop();
}

void RenderThread::start()
{
    if (running.exchange(true))
        return;
    thread = std::thread([this] { loop(); });
}

void RenderThread::stop()
{
    if (!running.exchange(false))
        return;
    thread.join();
}

void RenderThread::loop()
{
    const ScopedNoDenormals noDenormals; // as the device's render thread does
    std::vector<std::vector<float>> planes(channels, std::vector<float>(static_cast<size_t>(block)));
    float* out[8] = {};
    for (unsigned ch = 0; ch < channels; ++ch)
        out[ch] = planes[ch].data();
    const auto start = std::chrono::steady_clock::now();
    uint64_t blockIndex = 0;
    while (running.load()) {
        const int64_t got = player.renderOutput(nullptr, out, block);
        rendered.fetch_add(static_cast<uint64_t>(std::max<int64_t>(got, 0)));
        blockCount.fetch_add(1);
        ++blockIndex;
        if (speed > 0.0) {
            const auto due =
                start + std::chrono::duration<double>(static_cast<double>(blockIndex * block) / (rate * speed));
            std::this_thread::sleep_until(std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
        } else if (got == 0) {
            std::this_thread::yield();
        }
    }
}

} // namespace playertest
