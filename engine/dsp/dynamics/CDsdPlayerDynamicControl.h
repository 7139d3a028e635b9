#pragma once
// The DSD-output player's chain: the player chain plus a noiseless mute, gain listeners and a lock that keeps
// fade, rate and mute changes out of the middle of a block.
//
// Threads: setters on control threads, processWithMute on the audio thread. The chain lock is held by
// processWithMute for a block and by the setters only for a few assignments, never while calling out; gain, trim
// and volume need no chain lock (their stages take new values at block boundaries). Listeners are called after the
// chain lock is released, under a separate listener lock that the audio thread never takes; a listener removed by
// removeListener receives no further call once that returns. Lock order: listener lock, then chain lock.
#include "engine/dsp/dynamics/CDynamicControlListener.h"
#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "engine/foundation/file/CCriticalSection.h"

#include <vector>

class CNoiselessMuteController;

class CDsdPlayerDynamicControl : public DynamicControlForPlayer
{
public:
    explicit CDsdPlayerDynamicControl(int channels);
    ~CDsdPlayerDynamicControl() override;

    /// Appends a listener (not owned; duplicates allowed). Listeners must not block; they may not call back into
    /// this control's setters.
    void addListener(CDynamicControlListener* listener);
    /// Removes every occurrence of the listener.
    void removeListener(CDynamicControlListener* listener);

    float setGainDb(float db) override;
    /// Sets the fades; a fade-out of 50 ms or less is replaced by a 50 ms linear one (songs of known length).
    void setFade(int fadeInType, int fadeOutType, float fadeInSeconds, float fadeOutSeconds) override;
    /// Reports the fade-out that was asked for, not the forced 50 ms one.
    void getFade(int& fadeInType, float& fadeInSeconds, int& fadeOutType, float& fadeOutSeconds) const override;
    void setSampleRate(uint64_t rate) override;
    int getActivity() const override;
    float setTrimDb(float db) override;
    float setVolumeDb(float db) override;

    double getMuteRampSeconds() const { return 0.05; }
    bool setMuteRamped(bool mute);
    bool setMuteNow(bool mute);
    /// Mute stage then the player chain, in place, under the lock. activity is 1 for a block during
    /// which the activity changed, else the activity.
    uint32_t processWithMute(float* const* planes, int& activity, uint32_t count);

    int32_t getMuteState() const;

private:
    /// Under the listener lock: tells every listener the total gain.
    void notify(float totalDb);

    std::unique_ptr<CNoiselessMuteController> mute;
    std::vector<CDynamicControlListener*> listeners;
    mutable CCriticalSection lock;
    CCriticalSection listenerLock;
    float savedFadeOutSeconds = 0.0f;
    int32_t savedFadeOutType = 0;
};
