#include "session/AudioSessionHooks.h"

#include "foundation/NotificationCenter.h"
#include "session/AudioSession.h"

#include <string>

namespace session
{

void postInterruption(int type)
{
    platform::NotificationCenter::defaultCenter().post(AVAudioSessionInterruptionNotification, nullptr,
                                                       {{AVAudioSessionInterruptionTypeKey, std::to_string(type)}});
}

void AudioSession::postRouteChange(int reason)
{
    platform::NotificationCenter::defaultCenter().post(AVAudioSessionRouteChangeNotification, nullptr,
                                                       {{AVAudioSessionRouteChangeReasonKey, std::to_string(reason)}});
}

} // namespace session
