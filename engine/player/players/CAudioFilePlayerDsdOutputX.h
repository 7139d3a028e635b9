#pragma once
// The file player of a device in 1-bit mode (DSD over PCM). Each render block asks for n one-bit samples per
// channel, written as bytes of 8 samples, most significant bit first. A buffering strategy fills a DSD ring on
// the player thread and turns it back into floats at the output's DSD rate on the render thread; the floats
// pass through the DSD chain (gain, equaliser, fades, volume, noiseless mute) into the switched output, which
// emits per channel the source's own bits, the silence pattern, or a re-modulation.
//
// Every start, stop and seek happens behind the noiseless mute: control operations queue requests in the
// status pool, and the render thread carries them out at the start of a block, after a 50 ms mute ramp, with a
// 70 ms settling pause after each seek. Fast-forward, rewind and their end bypass the queue.
//
// Threads. Control operations (main thread, and the player thread at the end of the input) are the pool's one
// producer, serialised by poolLock; the render thread is its one consumer, under renderLock. Rewriting the pool
// (reset, or compacting a full pool so that no request is lost) takes renderLock as well. The render thread
// never takes inputLock or poolLock: the seek of a request, the events it raises and the pool changes at the end
// of an audition are posted to the player thread, which carries them out within one pass of its loop; the
// render thread stays silent (settling) until the seek is done. Lock order: poolLock, inputLock, renderLock.
#include "engine/player/players/CAudioFilePlayerBase.h"
#include "engine/player/transport/CPlayerStatusPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CAudioFilePlayerDsdOutputBufferingBase;
class CDsdPlayerDynamicControl;
class CMultiTrackPeakMeter;
class CRingBufferUnit;
class CSimpleBufferPcm;
class CSwitchedDsdOutputMultiCh;

class CAudioFilePlayerDsdOutputX : public CAudioFilePlayerBase
{
public:
    static constexpr uint64_t kRingBytes = 4194304;
    static constexpr uint64_t kPrefillBytes = 0x100000;
    static constexpr uint64_t kOpticalPrefillBytes = 0x300000;
    static constexpr int64_t kWorkSamples = 4096;
    static constexpr uint64_t kMeterRingBytes = 65536;
    /// The ring must have more than this many free bytes before the thread fills it.
    static constexpr uint64_t kMinFreeBytes = 4096;

    CAudioFilePlayerDsdOutputX(int channels, VRLPlayerListener* playerListener);
    ~CAudioFilePlayerDsdOutputX() override;

    void run() override;
    void startThread(int priority) override;
    void detachInput() override;
    void play() override;
    void stop() override;
    void stopAndRewind() override;
    void fastForward() override;
    void rewind() override;
    void auditionForward() override;
    void auditionBackward() override;
    double locate(double seconds) override;
    double getPosition() override;
    void getPeakLevels(float* levelsDb) override;
    double getBufferFillPercent() override;
    int64_t renderOutput(const float** inputs, float** outputs, int64_t numSamples) override;
    int64_t processBlock(float** outputs, int64_t count) override;
    int64_t renderAuditionForward(float** outputs, int64_t count) override;
    int64_t renderAuditionBackward(float** outputs, int64_t count) override;
    void configureConversion(bool highQuality) override;
    int64_t renderSilence(float** outputs, int64_t count, int64_t offset) override;
    int getThreadPriority() override { return 3; }
    bool isInputExhausted() override;
    bool hasOutputToPlayOut() override;
    void flushRing() override;

    bool isChannelOverloaded(int channel) override;
    bool isActive() override;
    bool isStoppedAtStart() override;
    bool isAuditioningForward() override;
    /// True in fast-forward and rewind; otherwise false while a channel is not muted, and when all are, true
    /// after 70 ms on the calling thread (the device settles on the silence pattern).
    bool isOutputMuted() override;
    /// One strategy fill on the player thread.
    virtual void produceBlock();
    /// Player thread, once the input has nothing more: one push of the song's end out of the strategy's stages
    /// before the ring.
    void produceTailBlock();

    /// Seeks the input now and drops what the ring held (any thread but the render thread).
    void locateNow(double seconds);

    /// The strategy in use (its class tells source kind and quality); for tests and tools.
    const CAudioFilePlayerDsdOutputBufferingBase* getStrategy() const { return strategy.get(); }
    /// False when the strategy cannot convert the source rate to the output rate (the output is silent).
    bool isConversionSupported() const;
    uint64_t getPrefillBytes() const { return prefillBytes.load(std::memory_order_relaxed); }
    uint64_t getSettleLength() const { return settleLength.load(std::memory_order_relaxed); }
    bool isSettling() const { return settling.load(std::memory_order_acquire); }
    /// Requests waiting in the pool (control side).
    uint64_t getPendingRequestCount();

protected:
    /// Render thread: carries out the pool's requests (n samples of this block count towards settling).
    void drainStatusPool(int64_t n);
    /// Player thread: the seek, the events and the pool changes that the render thread posted.
    void serviceRenderRequests() override;
    bool isTransportAtRest() override;
    void clearRenderRequests() override;
    void applyOutputRate(float rate) override;
    /// Under poolLock: the pool changes the render thread posted (audition ends), done before any other
    /// request so that a request made meanwhile goes after them.
    void applyPostedPoolWork();
    /// Under poolLock: resets the pool with the render thread excluded.
    void resetPool(bool playing);
    /// Under poolLock: makes room for `needed` requests (compacting a full pool); false when none can be made.
    bool makeRoom(uint64_t needed);
    /// Thread side: the end of the input.
    void endOfInput();
    /// The base's look at an early end, refused while a seek is on its way to the input (poolLock, then inputLock).
    bool releaseInputAtEndOfData() override;
    /// Under poolLock: a seek waits in the pool, or the render thread has handed one to the player thread that it has
    /// not carried out yet.
    bool isSeekOnItsWay();
    /// Under inputLock: publishes whether the strategy still owes the ring the end of the song.
    void publishTailOwed();
    bool allChannelsMutedDirect();
    void holdMeters(bool held);

    std::recursive_mutex poolLock;
    std::atomic<uint64_t> prefillBytes{kPrefillBytes};
    std::unique_ptr<CAudioFilePlayerDsdOutputBufferingBase> strategy; // renderLock (and the stopped thread)
    std::unique_ptr<CSwitchedDsdOutputMultiCh> switchedOutput;
    std::unique_ptr<CMultiTrackPeakMeter> peakMeters;
    std::unique_ptr<CRingBufferUnit> ring;
    std::unique_ptr<CSimpleBufferPcm> workBuffer;
    CPlayerStatusPoolMV statusPool;
    std::atomic<bool> hasInputData{false};
    // The strategy's stages before the ring still hold the end of the song (produceTailBlock pushes it out).
    std::atomic<bool> tailOwed{false};
    std::atomic<bool> settling{false};
    uint64_t settleCounter = 0; // render thread
    std::atomic<uint64_t> settleLength{197568};
    CDsdPlayerDynamicControl* dsdControl; // the base's dynamic control, as its class

    // Render -> player thread (counts and serials, so nothing is lost).
    std::atomic<double> seekRequestPosition{0.0};
    std::atomic<uint64_t> seekRequestSerial{0};
    std::atomic<uint64_t> seekDoneSerial{0};
    std::atomic<uint32_t> playerDidStopRequests{0};
    std::atomic<uint32_t> transportStoppedRequests{0};
};
