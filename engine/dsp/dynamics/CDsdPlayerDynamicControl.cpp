#include "engine/dsp/dynamics/CDsdPlayerDynamicControl.h"

#include "engine/dsp/dynamics/CNoiselessMuteController.h"

#include <algorithm>

CDsdPlayerDynamicControl::CDsdPlayerDynamicControl(int channels)
    : DynamicControlForPlayer(channels), mute(std::make_unique<CNoiselessMuteController>(channelCount))
{
    mute->setMuteNow(true);
}

CDsdPlayerDynamicControl::~CDsdPlayerDynamicControl() = default;

void CDsdPlayerDynamicControl::addListener(CDynamicControlListener* listener)
{
    CScopedCriticalSection guard(listenerLock);
    listeners.push_back(listener);
}

void CDsdPlayerDynamicControl::removeListener(CDynamicControlListener* listener)
{
    CScopedCriticalSection guard(listenerLock);
    for (size_t i = listeners.size(); i-- > 0;) {
        if (listeners[i] == listener)
            listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CDsdPlayerDynamicControl::notify(float totalDb)
{
    for (auto* listener : listeners)
        listener->onGainChanged(totalDb);
}

// Gain, trim and volume: the listener lock serialises the three setters (so listeners hear the totals in the order
// the values are applied); the stages pick the new value up at the next block, so the chain lock is not needed.
float CDsdPlayerDynamicControl::setGainDb(float db)
{
    CScopedCriticalSection guard(listenerLock);
    if (db == getGainDb())
        return db;
    notify(getTrimDb() + db + getVolumeDb());
    return DynamicControlForPlayer::setGainDb(db);
}

float CDsdPlayerDynamicControl::setTrimDb(float db)
{
    CScopedCriticalSection guard(listenerLock);
    if (db == getTrimDb())
        return db;
    notify(db + getGainDb() + getVolumeDb());
    return DynamicControlForPlayer::setTrimDb(db);
}

float CDsdPlayerDynamicControl::setVolumeDb(float db)
{
    CScopedCriticalSection guard(listenerLock);
    if (db == getVolumeDb())
        return db;
    notify(getTrimDb() + getGainDb() + db);
    return DynamicControlForPlayer::setVolumeDb(db);
}

void CDsdPlayerDynamicControl::setSampleRate(uint64_t rate)
{
    {
        CScopedCriticalSection guard(lock);
        mute->setSampleRate(rate);
    }
    // The chain's own stages take a new rate safely at block boundaries; the equaliser's redesign must not hold
    // up the audio thread behind the chain lock.
    DynamicControlForPlayer::setSampleRate(rate);
}

void CDsdPlayerDynamicControl::setFade(int fadeInType, int fadeOutType, float fadeInSeconds, float fadeOutSeconds)
{
    CScopedCriticalSection guard(lock);
    DynamicControlForPlayer::setFade(fadeInType, fadeOutType, fadeInSeconds, fadeOutSeconds);
    int inType = 0;
    int outType = 0;
    float inSeconds = 0.0f;
    float outSeconds = 0.0f;
    DynamicControlForPlayer::getFade(inType, inSeconds, outType, outSeconds);
    savedFadeOutSeconds = outSeconds;
    savedFadeOutType = outType;
    // Every song of known length ends with at least a 50 ms linear fade-out, so stopping never clicks.
    if (!(outSeconds > 0.05f))
        DynamicControlForPlayer::setFade(inType, 1, inSeconds, 0.05f);
}

void CDsdPlayerDynamicControl::getFade(int& fadeInType, float& fadeInSeconds, int& fadeOutType,
                                       float& fadeOutSeconds) const
{
    CScopedCriticalSection guard(lock);
    DynamicControlForPlayer::getFade(fadeInType, fadeInSeconds, fadeOutType, fadeOutSeconds);
    fadeOutType = savedFadeOutType;
    fadeOutSeconds = savedFadeOutSeconds;
}

int CDsdPlayerDynamicControl::getActivity() const
{
    CScopedCriticalSection guard(lock);
    switch (mute->getState()) {
    case CNoiselessMuteController::Muted:
        return 0;
    case CNoiselessMuteController::Playing:
        return DynamicControlForPlayer::getActivity();
    default:
        return DynamicControlForPlayer::getActivity() != 0 ? 1 : 0;
    }
}

bool CDsdPlayerDynamicControl::setMuteRamped(bool flag)
{
    CScopedCriticalSection guard(lock);
    return mute->setMuteRamped(flag);
}

bool CDsdPlayerDynamicControl::setMuteNow(bool flag)
{
    CScopedCriticalSection guard(lock);
    mute->setMuteNow(flag);
    return flag;
}

int32_t CDsdPlayerDynamicControl::getMuteState() const
{
    CScopedCriticalSection guard(lock);
    return mute->getState();
}

uint32_t CDsdPlayerDynamicControl::processWithMute(float* const* planes, int& activity, uint32_t count)
{
    CScopedCriticalSection guard(lock);
    const int before = getActivity();
    count = mute->process(planes, count);
    count = process(planes, count);
    const int after = getActivity();
    activity = before == after ? before : 1;
    return count;
}
