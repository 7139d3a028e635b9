#pragma once
// The DSD-output player's chain: the player chain plus a noiseless mute, gain listeners and a lock
// that keeps the user interface's changes out of the middle of a block.
#include "dynamics/CDynamicControlListener.h"
#include "dynamics/DynamicControlForPlayer.h"
#include "file/CCriticalSection.h"

#include <vector>

class CNoiselessMuteController;

class CDsdPlayerDynamicControl : public DynamicControlForPlayer
{
public:
    explicit CDsdPlayerDynamicControl(int channels);
    ~CDsdPlayerDynamicControl() override;

    /// Appends a listener (not owned; duplicates allowed).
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
    std::unique_ptr<CNoiselessMuteController> mute;
    std::vector<CDynamicControlListener*> listeners;
    mutable CCriticalSection lock;
    float savedFadeOutSeconds = 0.0f;
    int32_t savedFadeOutType = 0;
};
