#pragma once
// Drives a player the way the output device and the host will: render blocks of a fixed size on the test's
// own thread or on a render thread of its own (as fast as possible or paced), and a listener that records the
// transport events with the thread each arrived on.
#include "engine/player/players/CAudioFilePlayerBase.h"
#include "engine/player/transport/CAudioFileTransport.h"
#include "engine/player/transport/CAudioFileTransportListener.h"
#include "engine/player/transport/VRLPlayerListener.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace playertest
{

/// Records every event; counts are atomic, the threads they arrived on are kept under a lock.
class RecordingListener : public CAudioFileTransportListener, public VRLPlayerListener
{
public:
    void transportStopped(CAudioFileTransport* transport) override
    {
        record(stopped);
        if (onStopped)
            onStopped(transport);
    }
    void endOfInputReached(CAudioFileTransport*) override { record(endOfInput); }
    void nextTrackApproaching(CAudioFileTransport* transport) override
    {
        record(nextTrack);
        if (onNextTrack)
            onNextTrack(transport);
    }
    void playerDidStop() override { record(didStop); }

    std::atomic<int> stopped{0};
    std::atomic<int> endOfInput{0};
    std::atomic<int> nextTrack{0};
    std::atomic<int> didStop{0};
    /// Called inside nextTrackApproaching and transportStopped (on the thread that raised them).
    std::function<void(CAudioFileTransport*)> onNextTrack;
    std::function<void(CAudioFileTransport*)> onStopped;

    std::vector<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return eventThreads;
    }

private:
    void record(std::atomic<int>& counter)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            eventThreads.push_back(std::this_thread::get_id());
        }
        counter.fetch_add(1);
    }
    mutable std::mutex mutex;
    std::vector<std::thread::id> eventThreads;
};

/// The host's side of the threaded scenarios: every transport operation (and gain changes and queries) in a
/// random order with short pauses, for `duration` and at least `minOperations` of them. Returns the operations made
/// (fewer than `minOperations` only when they did not come within a minute more).
int randomTransportOperations(CAudioFilePlayerBase& player, std::chrono::milliseconds duration, int minOperations,
                              uint32_t seed);

/// Polls a condition every millisecond until it holds or the timeout passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

/// Renders float blocks of a PCM player on the calling thread and keeps what was rendered.
class PcmRenderer
{
public:
    PcmRenderer(CAudioFileTransport& player, unsigned channels, int64_t blockFrames);

    /// One block; returns the frames the player reported. With keepSilence the whole block is kept, otherwise
    /// only the frames reported.
    int64_t renderBlock(bool keepSilence = false);
    /// Renders until `frames` reported frames were kept (silent blocks wait 1 ms, as a device would run on),
    /// or the timeout passes. Returns the frames kept by this call.
    int64_t renderFrames(int64_t frames, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Renders blocks until the condition holds (checked after each block) or the timeout passes.
    bool renderUntil(const std::function<bool()>& condition,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

    /// Paces later blocks to `speed` times real time at `rate` (0: as fast as possible, the default).
    void setPace(double rate, double speed);

    std::vector<float>& channel(unsigned ch) { return kept[ch]; }
    void clear();
    int64_t keptFrames() const { return static_cast<int64_t>(kept[0].size()); }
    int64_t blockFrames() const { return block; }

private:
    CAudioFileTransport& player;
    unsigned channels;
    int64_t block;
    std::vector<std::vector<float>> planes;
    std::vector<std::vector<float>> kept;
    double paceRate = 0.0;
    double paceSpeed = 0.0;
    std::chrono::steady_clock::time_point paceStart;
    uint64_t pacedBlocks = 0;
};

/// Renders DSD blocks (bytes of 8 one-bit samples, most significant bit first) of a DSD-output player on the
/// calling thread and keeps every byte rendered, silence included.
class DsdRenderer
{
public:
    DsdRenderer(CAudioFileTransport& player, unsigned channels, int64_t blockSamples);

    /// One block; returns the samples the player reported.
    int64_t renderBlock();
    /// Renders blocks until the condition holds (checked after each block) or the timeout passes; paced to
    /// `speed` times real time at `rate` when speed > 0.
    bool renderUntil(const std::function<bool()>& condition, double rate = 0.0, double speed = 0.0,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Renders `samples` more samples' worth of blocks.
    void renderSamples(int64_t samples);

    std::vector<uint8_t>& channel(unsigned ch) { return kept[ch]; }
    /// Samples reported over all blocks so far.
    int64_t reportedSamples() const { return reported; }

private:
    CAudioFileTransport& player;
    unsigned channels;
    int64_t block;
    std::vector<std::vector<float>> planes; // sized for floats, used as bytes
    std::vector<std::vector<uint8_t>> kept;
    int64_t reported = 0;
};

/// Index of the first place where `needle` occurs in `haystack` at or after `from`, or -1.
int64_t findBytes(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle, size_t from = 0);

/// A render thread of the test's own: renders blocks until stopped, paced to a multiple of real time
/// (0: as fast as possible), and keeps no output (it counts rendered frames).
class RenderThread
{
public:
    /// speed: multiple of real time at `rate` (0: as fast as possible). DSD players read the planes as bytes.
    RenderThread(CAudioFileTransport& player, unsigned channels, int64_t blockFrames, double rate, double speed);
    ~RenderThread();
    void start();
    void stop();
    uint64_t renderedFrames() const { return rendered.load(); }
    uint64_t blocks() const { return blockCount.load(); }

private:
    void loop();
    CAudioFileTransport& player;
    unsigned channels;
    int64_t block;
    double rate;
    double speed;
    std::atomic<bool> running{false};
    std::atomic<uint64_t> rendered{0};
    std::atomic<uint64_t> blockCount{0};
    std::thread thread;
};

} // namespace playertest
