/*
 * Turns the interruption type into decimal text and posts it with a null object, so observers read
 * the number back from a string.
 */
#include "platform/session/AudioSessionHooks.h"

#include "platform/foundation/NotificationCenter.h"

#include <string>

namespace session
{

void postInterruption(int type)
{
    platform::NotificationCenter::defaultCenter().post(AVAudioSessionInterruptionNotification, nullptr,
                                                       {{AVAudioSessionInterruptionTypeKey, std::to_string(type)}});
}

} // namespace session
