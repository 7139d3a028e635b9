/*
 * Stands in for the two sides around a player: a host that issues random transport calls, and an
 * output device that pulls blocks through renderOutput. PcmRenderer and DsdRenderer pull on the
 * calling thread and append each block to per-channel buffers, which a test can then inspect or
 * search with findBytes. RenderThread pulls on a thread of its own and keeps only atomic counters,
 * readable while it runs. Each hands the player an array of eight plane pointers, so the channel
 * count must not exceed eight. Paced rendering derives due times from a fixed start and a block
 * count, so a late block does not shift the later ones.
 */
#include "tests/engine/player/support/PlayerTestHarness.h"

#include "engine/dsp/dynamics/CDynamicControl.h"
#include "engine/dsp/realtime/ScopedNoDenormals.h"

#include <algorithm>
#include <random>

namespace playertest
{

int randomTransportOperations(CAudioFilePlayerBase& player, std::chrono::milliseconds duration, int minOperations,
                              uint32_t seed)
{
    // The seed fixes the sequence of draws, so a run can be repeated; how many operations fit into
    // the duration still depends on timing.
    std::mt19937 random(seed);
    // The floor of 0.1 keeps the range for locate non-empty when the track reports a length of 0.
    const double length = std::max(player.trackLength(player.getCurrentTrack()), 0.1);
    const auto end = std::chrono::steady_clock::now() + duration;
    // A relocation waits for the player thread's fill in progress, which takes long under the sanitizers: the run
    // goes on past `duration` until it has made its operations, up to a deadline that only a hang reaches.
    const auto deadline = end + std::chrono::seconds(60);
    int operations = 0;
    while (std::chrono::steady_clock::now() < deadline &&
           (std::chrono::steady_clock::now() < end || operations < minOperations)) {
        // Fifteen equally likely draws: 0 and 1 both play, so play comes twice as often as the
        // other operations, and only 14 reaches the default branch with its queries.
        switch (random() % 15) {
        case 0:
        case 1:
            player.play();
            break;
        case 2:
            player.stop();
            break;
        case 3:
            player.locate(std::uniform_real_distribution<double>(0.0, length)(random));
            break;
        case 4:
            player.fastForward();
            break;
        case 5:
            player.rewind();
            break;
        case 6:
            // The audition cases stop first, so auditioning is requested right after a stop and
            // not out of running playback.
            player.stop();
            player.auditionForward();
            break;
        case 7:
            player.stop();
            player.auditionBackward();
            break;
        case 8:
            player.stopAndRewind();
            break;
        case 9:
            player.setPositionPercent(std::uniform_real_distribution<double>(0.0, 100.0)(random));
            break;
        case 10:
            player.previousTrack();
            break;
        case 11:
            player.nextTrack();
            break;
        case 12:
            player.setCurrentTrack(static_cast<int>(random() % 3));
            break;
        case 13:
            player.getDynamicControl()->setGainDb(std::uniform_real_distribution<float>(-3.0f, 3.0f)(random));
            break;
        default: {
            float levels[2];
            player.getPeakLevels(levels);
            (void)player.getPosition();
            (void)player.isBuffering();
            (void)player.getCurrentMarkerIndex();
            (void)player.isChannelOverloaded(0);
            (void)player.getBufferFillPercent();
            break;
        }
        }
        ++operations;
        // Pauses 0 to 3 ms, so some operations follow each other at once and others leave the
        // player time to work.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 4));
    }
    return operations;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of zero.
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
    // Restarting clock and count together makes the next block due at once; an old count with a
    // new rate would put it at an unrelated time.
    paceStart = std::chrono::steady_clock::now();
    pacedBlocks = 0;
}

int64_t PcmRenderer::renderBlock(bool keepSilence)
{
    if (paceSpeed > 0.0) {
        // With 480-frame blocks at rate 48000 and speed 4 a block lasts 2.5 ms, so block 2 is due
        // 5 ms after the start. After a delay the overdue blocks run without sleeping until they
        // have caught up.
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
    // If the player reports 200 of 512 frames, 200 are kept by default and 512 with keepSilence,
    // where frames the player left untouched show up as 12345.
    const int64_t keep = keepSilence ? block : got;
    for (unsigned ch = 0; ch < channels; ++ch)
        kept[ch].insert(kept[ch].end(), planes[ch].begin(), planes[ch].begin() + keep);
    return got;
}

int64_t PcmRenderer::renderFrames(int64_t frames, std::chrono::milliseconds timeout)
{
    // Counting from here leaves out frames kept by earlier calls. Whole blocks are added, so
    // asking for 1000 frames in full blocks of 512 returns 1024.
    const int64_t before = keptFrames();
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (keptFrames() - before < frames && std::chrono::steady_clock::now() < end) {
        // Only the unpaced case needs this pause, to avoid spinning on an empty player; paced
        // blocks already sleep in renderBlock.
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

// The planes are float arrays because renderOutput takes float pointers, but hold packed bits:
// 4096 samples are 512 bytes, or 128 floats, and the extra one covers sizes that do not divide
// evenly.
DsdRenderer::DsdRenderer(CAudioFileTransport& p, unsigned ch, int64_t blockSamples)
    : player(p), channels(ch), block(blockSamples),
      planes(ch, std::vector<float>(static_cast<size_t>(blockSamples / 8 / sizeof(float) + 1))), kept(ch)
{
}

int64_t DsdRenderer::renderBlock()
{
    float* out[8] = {};
    for (unsigned ch = 0; ch < channels; ++ch) {
        std::fill(planes[ch].begin(), planes[ch].end(), 0.0f); // 0x00 bytes: anything not written stands out
        out[ch] = planes[ch].data();
    }
    const int64_t got = player.renderOutput(nullptr, out, block);
    reported += got;
    // The whole block is kept whatever was reported, so the kept bytes follow device time while
    // `reported` counts only what the player claims to have delivered.
    for (unsigned ch = 0; ch < channels; ++ch) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(planes[ch].data());
        kept[ch].insert(kept[ch].end(), bytes, bytes + block / 8);
    }
    return got;
}

bool DsdRenderer::renderUntil(const std::function<bool()>& condition, double rate, double speed,
                              std::chrono::milliseconds timeout)
{
    // The pace is local to this call: block 0 is due immediately, and a later call starts a new
    // schedule.
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + timeout;
    uint64_t blocks = 0;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (speed > 0.0) {
            const auto due =
                start + std::chrono::duration<double>(static_cast<double>(blocks * block) / (rate * speed));
            std::this_thread::sleep_until(std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
        }
        if (renderBlock() == 0 && speed <= 0.0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++blocks;
    }
    return true;
}

void DsdRenderer::renderSamples(int64_t samples)
{
    // Rounds up to whole blocks: 10000 samples in blocks of 4096 render three blocks, 12288
    // samples. There is no pacing or waiting for data here.
    for (int64_t done = 0; done < samples; done += block)
        renderBlock();
}

int64_t findBytes(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle, size_t from)
{
    // An empty needle would match at once in std::search, so it is reported as not found instead.
    if (needle.empty() || haystack.size() < needle.size())
        return -1;
    // A `from` past the end is clamped to an empty search range and gives -1. A hit is counted
    // from the start of the haystack, not from `from`.
    const auto it = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(std::min(from, haystack.size())),
                                haystack.end(), needle.begin(), needle.end());
    return it == haystack.end() ? -1 : static_cast<int64_t>(it - haystack.begin());
}

RenderThread::RenderThread(CAudioFileTransport& p, unsigned ch, int64_t blockFrames, double r, double s)
    : player(p), channels(ch), block(blockFrames), rate(r), speed(s)
{
}

RenderThread::~RenderThread()
{
    // A std::thread that is still joinable when destroyed terminates the program, so the thread is
    // joined here at the latest.
    stop();
}

void RenderThread::start()
{
    // The exchange lets one caller through; assigning a new thread over one still running would
    // terminate the program.
    if (running.exchange(true))
        return;
    thread = std::thread([this] { loop(); });
}

void RenderThread::stop()
{
    // Only the call that clears the flag joins, so repeated stops, or a stop without a start, do
    // nothing. The join waits for the block in progress and its pacing sleep.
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
        // A negative result would wrap to a huge unsigned count, so it adds nothing.
        rendered.fetch_add(static_cast<uint64_t>(std::max<int64_t>(got, 0)));
        blockCount.fetch_add(1);
        // Counted before the due time is computed, so the sleep after block 1 lasts until one
        // block's duration from the start.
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
