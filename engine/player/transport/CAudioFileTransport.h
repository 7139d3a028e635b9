#pragma once
// The control face of a file player: a transport state, the transport listeners and the operations that the
// host and the screens call on either output player. The state is an atomic word: the player's threads write
// it, any thread reads it.
#include "engine/player/transport/CAudioFileTransportListener.h"
#include "engine/player/transport/CZdnListenerOwner.h"

#include <atomic>
#include <cstdint>

class CDynamicControl;
class CMarker;

class CAudioFileTransport : public CZdnListenerOwner<CAudioFileTransportListener>
{
public:
    /// Transport states.
    enum : int32_t {
        kStopped = 0,
        kPlaying = 1,
        kFastForward = 4,
        kRewind = 5,
        kAuditionForward = 6,
        kAuditionBackward = 7,
        kAuditionForwardRequested = 100,  // DSD-output player: waiting for the render thread to start it
        kAuditionBackwardRequested = 101, // DSD-output player
        kAuditionForwardEnding = 102      // DSD-output player: fading out before returning
    };

    CAudioFileTransport() = default;
    ~CAudioFileTransport() override = default;

    /// Renders numSamples frames into the output planes (inputs are not read); returns the frames rendered.
    virtual int64_t renderOutput(const float** inputs, float** outputs, int64_t numSamples) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void stopAndRewind() = 0;
    virtual void fastForward() {}
    virtual void rewind() {}
    virtual void auditionForward() {}
    virtual void auditionBackward() {}
    /// Moves to a position in seconds within the current track; returns the new position.
    virtual double locate(double seconds);
    virtual double setPositionPercent(double percent);
    virtual bool setContinuousPlay(bool on);
    virtual int setCurrentTrack(int track);
    virtual int getCurrentTrack();
    /// False only when stopped (the value 2 counts as inactive too).
    virtual bool isActive();
    virtual bool isStoppedAtStart();
    virtual bool isAuditioningForward();
    /// One level in dB per channel.
    virtual void getPeakLevels(float* levelsDb) = 0;
    virtual bool isChannelOverloaded(int channel);
    /// Position in seconds within the current track.
    virtual double getPosition() = 0;
    virtual double getPositionPercent() = 0;
    virtual double getBufferFillPercent() = 0;
    virtual bool isContinuousPlay();
    virtual bool isContinuousEndReached();
    virtual bool isContinuousRewindAtStart();
    virtual bool isOutputMuted();
    virtual CMarker* getMarker() = 0;
    virtual bool locateTrack(int track);
    virtual bool nextTrack();
    virtual bool previousTrack();
    /// Index of the last marker not after the position; -1 when none; 0 without a marker list.
    virtual int getCurrentMarkerIndex();
    virtual CDynamicControl* getDynamicControl();

    int32_t getState() const { return state.load(std::memory_order_acquire); }

protected:
    void setState(int32_t value) { state.store(value, std::memory_order_release); }
    /// Atomically replaces the state when it equals expected.
    bool exchangeState(int32_t expected, int32_t value)
    {
        return state.compare_exchange_strong(expected, value, std::memory_order_acq_rel);
    }

    std::atomic<int32_t> state{kStopped};
};
