#pragma once
// The common core of the two output players: a player thread (CThread), a transport (CAudioFileTransport) and
// an attached input (not owned). It keeps the input's rates, the transport state machine, the position in
// seconds, tracks and markers, continuous play, the scan stepping on the render side, the auditions, the
// dispatch of each render block by state, peak levels and the master volume. The derived players supply the
// ring, the conversion, the thread body and the render of one block.
//
// Threads. The control thread (the host on the main thread) runs the transport operations; the player thread
// fills the ring and raises the transport events; the render thread runs renderOutput. Shared fields are atomic
// words. inputLock guards the input (every read, seek and track change) and the conversion on the input side;
// renderLock guards the ring's consumer side and the render chain against relocation. inputLock is always taken
// before renderLock. The render thread never takes inputLock and only tries renderLock (a block that finds it
// taken is silent), so it never waits for a file read; work it must trigger (the end of an audition) is posted
// to the player thread, which carries it out within one pass of its loop.
//
// Positions of tracks are kept in frames and converted to seconds exactly, so later tracks of a group are not
// moved by rounding. Track layout, current track, remaining frames and the end-of-data flag are copied from the
// input whenever the input side changes them, so that other threads read them without touching the input.
#include "engine/player/transport/CAudioFileTransport.h"
#include "engine/player/transport/CThread.h"
#include "engine/player/transport/VRLPlayerListener.h"

#include "engine/foundation/file/CCriticalSection.h"
#include "engine/foundation/input/CMarker.h"
#include "engine/foundation/util/DsdHelpers.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CAudioPlayerInput;
class DynamicControlForPlayer;

class CAudioFilePlayerBase : public CThread, public CAudioFileTransport
{
public:
    static constexpr int kStopTimeoutMs = 5000;
    /// How long the player thread waits when it has nothing to do, and so how soon it sees a request.
    static constexpr int kIdleWaitMs = 10;
    /// How long a player at rest (stopped or paused, with nothing left to buffer) waits before it looks again by
    /// itself; the transport operations wake it at once.
    static constexpr int kRestWaitMs = 500;

    /// channels: 0 and 1 stay, anything larger becomes 2.
    CAudioFilePlayerBase(int channels, VRLPlayerListener* playerListener);
    ~CAudioFilePlayerBase() override;

    /// Detaches the current input, then (for a non-null input) keeps it, prepares it, reads its rate, builds
    /// the conversion, relocates to 0 and starts the thread. The transport state is left as it is.
    virtual void attachInput(CAudioPlayerInput* newInput);
    /// Stops the thread and drops the input (state 0, no event); the trim goes back to 0 dB. Without an input it
    /// joins a thread that let go of its input at the end of the data and may still be ending. Refused on the
    /// player's own thread, as are setOutputSampleRate and setHighQuality.
    virtual void detachInput();
    /// A new device rate: state 0, thread restarted, position 0. Returns the rate in use.
    virtual float setOutputSampleRate(float rate);

    void play() override;
    void stop() override;
    void stopAndRewind() override;
    void fastForward() override;
    void rewind() override;
    void auditionForward() override;
    void auditionBackward() override;
    double locate(double seconds) override = 0;
    double setPositionPercent(double percent) override;
    bool setContinuousPlay(bool on) override;
    int setCurrentTrack(int track) override;
    int getCurrentTrack() override;
    /// Moves the input to its next track (never past the last); the position starts again at that track.
    virtual int nextInputTrack();
    /// The attached input now ends elsewhere (its reader was told to end with another track): takes its remaining
    /// frames again, so that reads go on when it ends later. Nothing is flushed or moved.
    void inputLengthChanged();
    CDynamicControl* getDynamicControl() override;
    double getPosition() override;
    double getPositionPercent() override;
    void getPeakLevels(float* levelsDb) override;
    double getBufferFillPercent() override = 0;
    bool isContinuousPlay() override;
    bool isContinuousEndReached() override;
    bool isContinuousRewindAtStart() override;
    virtual bool isBuffering();
    CMarker* getMarker() override;
    bool locateTrack(int track) override;
    bool nextTrack() override;
    bool previousTrack() override;
    int getCurrentMarkerIndex() override;
    int64_t renderOutput(const float** inputs, float** outputs, int64_t numSamples) override;

    /// Render thread, renderLock held, in a block that plays nothing from the ring: writes the fade-out of what
    /// was playing from the start of the block and returns the frames written (0: nothing to fade).
    virtual int64_t renderFadeOut(float** outputs, int64_t count)
    {
        (void)outputs;
        (void)count;
        return 0;
    }
    /// Render thread, renderLock held: a fade-out is still to be played before the ring is read again.
    virtual bool isFadeOutPending() { return false; }
    /// Any thread: a stop's fade-out has still to be rendered (the output unit must run on until it has, or the
    /// music is cut where it stands).
    virtual bool isOutputFading() { return false; }
    /// Control thread, the output unit not running: the output starts a new stream (a unit started again, a device
    /// opened anew). What the render side kept of the stream before (a fade-out it could not play, the last
    /// samples) is dropped, so that the new stream starts from silence with the music to come.
    virtual void discardStaleOutput() {}
    /// Render thread, renderLock not available: the block while a relocation or reconfiguration holds the chain.
    virtual void renderWhileBusy(float** outputs, int64_t count);
    /// Render thread, renderLock held: count frames from the ring through the render chain.
    virtual int64_t processBlock(float** outputs, int64_t count) = 0;
    virtual int64_t renderAuditionForward(float** outputs, int64_t count);
    virtual int64_t renderAuditionBackward(float** outputs, int64_t count);
    /// Builds or keeps the conversion for sourceRate, outputRate and the quality flag.
    virtual void configureConversion(bool highQuality) = 0;
    /// Silence for count frames from offset.
    virtual int64_t renderSilence(float** outputs, int64_t count, int64_t offset) = 0;
    virtual int getThreadPriority() = 0;
    /// Playing (or fast-forwarding) and everything of the input has been played out.
    virtual bool isInputExhausted() = 0;
    /// Player thread, the input at the end of its data: something is still on its way to the output (the ring,
    /// what the conversion owes it, for the DSD-output player also the mute that ends the song), so the end has
    /// not been reached yet.
    virtual bool hasOutputToPlayOut() = 0;

    /// Rebuilds the conversion at the given quality: state 0, thread restarted, the position kept.
    void setHighQuality(bool flag);
    bool isHighQuality() const { return highQuality.load(std::memory_order_relaxed); }
    void setMasterVolume(float dB);
    float getMasterVolume();
    /// Forgets the marker target of the last locateTrack; returns the position.
    double resetLocateTarget();

    /// The attached input (null when none); the input itself is only used under inputLock.
    bool hasInput() const { return input.load(std::memory_order_acquire) != nullptr; }
    float getOutputSampleRate() const { return outputRate.load(std::memory_order_relaxed); }
    uint64_t getSourceSampleRate() const { return sourceRate.load(std::memory_order_relaxed); }
    bool isPrefilling() const { return prefilling.load(std::memory_order_acquire); }
    uint16_t getChannelCount() const { return channelCount; }
    /// Input time in seconds (earlier tracks counted) at which track k starts.
    double trackStart(int track) const;
    /// Length of track k in seconds (0 outside the input).
    double trackLength(int track) const;

protected:
    /// Render thread, renderLock held: the scan blocks shared by both players.
    int64_t renderFastForwardBlock(float** outputs, int64_t count);
    int64_t renderRewindBlock(float** outputs, int64_t count);
    int64_t renderScanBlock(float** outputs, int64_t count, bool forward);
    /// Control thread: restarts the scan pacing (before a scan starts or the thread starts).
    void resetScanCounters();
    /// Where a fast-forward starts: 2 s past the position, or the start when the position is 0.
    double fastForwardTarget();

    /// Under inputLock: copies the input's current track, remaining frames and end-of-data flag.
    void refreshInputSnapshot(CAudioPlayerInput* in);
    /// Under inputLock and renderLock with the thread stopped: the track layout and markers of a new input.
    void takeInputLayout(CAudioPlayerInput* in);
    void clearInputLayout();
    int64_t getRemainingInputFrames() const { return snapshotRemaining.load(std::memory_order_acquire); }
    /// The input has at least one more readable unit: a frame, or for a DSD source a whole byte (fewer than 8
    /// bits left can never be read, and count as nothing left, or the song would neither end nor prefill).
    bool hasWholeInputUnit() const;
    bool isInputEndOfData() const { return snapshotEndOfData.load(std::memory_order_acquire); }

    /// True (and asserted in debug builds) when called on the player's own thread, where the operations that
    /// stop the thread are refused: a listener called there must defer them.
    bool isOnOwnThread() const;
    /// Player thread: carries out the work the render thread posted (the end of an audition).
    virtual void serviceRenderRequests();
    /// With the thread stopped and the render side excluded: forgets the work the render thread posted.
    virtual void clearRenderRequests();
    /// No input attached: joins the thread should it still be ending after dropping its input (any thread but
    /// the player's own).
    void joinThreadWithoutInput();
    /// Under renderLock with the thread stopped: what a new output rate changes on the render side.
    virtual void applyOutputRate(float rate);
    /// Player thread, with nothing to buffer: while the transport is at rest it waits for a transport operation
    /// (at most kRestWaitMs), so a paused player costs nothing; otherwise it looks again after kIdleWaitMs.
    void idleWait();
    /// Stopped, with no work posted by the render thread: nothing will happen until a transport operation.
    virtual bool isTransportAtRest();

public:
    /// How often the player thread, with nothing to buffer, looked again after kIdleWaitMs, and how often it
    /// rested instead (tests).
    uint64_t getIdlePollCount() const { return idlePolls.load(std::memory_order_relaxed); }
    uint64_t getRestWaitCount() const { return restWaits.load(std::memory_order_relaxed); }

protected:
    /// Player thread, at the start of its body: waits while the input prepares (or until asked to stop).
    void waitWhileInputPrepares();
    /// Player thread, under inputLock, before a fill: in a scan, moves the input 3 s on (fast-forward) or back
    /// (rewind) once half a second of output was produced since the last step. Returns the state it saw.
    int32_t stepScanInput(CAudioPlayerInput* current);
    /// Render thread: plays what is left of an audition in this block (whole granules of samples) and silence
    /// after it; `result` is what processBlock reported. True when the audition ended in this block.
    bool playAuditionPart(float** outputs, int64_t count, int64_t granule, int64_t& result);
    /// Player thread, when its body ends: drops what the ring holds.
    virtual void flushRing() = 0;
    /// Player thread: the input ran out of data and everything was played: drop it and tell the listeners. The
    /// thread looked without inputLock, and a relocation from another thread may have come since: it seeks the input
    /// back inside its data, where nothing has been read yet, so dropping the input then would lose the relocation
    /// and report the end at the position it left. The end is looked at again under inputLock; when it no longer
    /// holds, nothing is dropped and the result is false (the thread reads on).
    bool dropInputAtEndOfData();
    /// Player thread, from dropInputAtEndOfData before it tells the listeners: under inputLock, looks at the end again
    /// and, when it still holds, lets go of the input (state stopped). False when it no longer holds.
    virtual bool releaseInputAtEndOfData();
    /// Player thread: the look-ahead test of the thread body (an input of several tracks nearing the end of
    /// the current one while playing or fast-forwarding).
    bool isNextTrackApproaching(double lookAheadSeconds);
    void notifyTransportStopped();
    void notifyEndOfInputReached();
    void notifyNextTrackApproaching();
    void notifyPlayerDidStop();
    /// The position without the track clamp: positionBase + renderedFrames / outputRate.
    double getRawPosition() const;
    /// Seconds to hand to the input's seek so that a time that names frame k (k / rate, give or take the last
    /// bit) lands on frame k: the input truncates seconds x rate, which can fall just below k.
    static double seekSeconds(double seconds, uint64_t rate);

    std::atomic<CAudioPlayerInput*> input{nullptr};
    std::unique_ptr<DynamicControlForPlayer> dynamicControl; // made by the derived player
    uint16_t channelCount;
    std::atomic<uint64_t> sourceRate{2822400};
    std::atomic<float> outputRate{44100.0f};
    std::atomic<uint64_t> scanRenderCounter{0};
    std::atomic<uint64_t> scanFillCounter{0};
    std::atomic<double> positionBase{0.0};
    std::atomic<int64_t> renderedFrames{0};
    std::atomic<bool> prefilling{true};
    std::atomic<bool> continuousPlay{false};
    std::atomic<uint64_t> auditionRemaining{0};
    std::atomic<double> auditionStart{0.0};
    std::atomic<double> locateTarget{-1.0};
    std::atomic<bool> highQuality{false};
    CMarker marker; // control thread only
    VRLPlayerListener* playerListener;

    CCriticalSection inputLock;
    std::recursive_mutex renderLock;

    // Render -> player thread: audition ends waiting to be carried out (counts, so none is lost).
    std::atomic<uint64_t> idlePolls{0};
    std::atomic<uint64_t> restWaits{0};
    std::atomic<uint32_t> auditionForwardEnds{0};
    std::atomic<uint32_t> auditionBackwardEnds{0};

private:
    // Track layout of the attached input, written only with the thread stopped under both locks.
    std::vector<int64_t> trackFrameStarts; // first frame of each track, plus the end
    std::atomic<int> snapshotTrack{0};
    std::atomic<int64_t> snapshotRemaining{0};
    std::atomic<bool> snapshotEndOfData{false};
};
