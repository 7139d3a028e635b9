/*
 * Receivers form a stack in a vector: beginning pushes an entry, ending erases the one with that
 * token, and an event goes to the last entry. The receiver is chosen when the main-queue task
 * runs, not at the time of posting, so a change of receiver in between counts.
 */
#include "platform/mediaplayer/RemoteCommandCenter.h"

#include "platform/dispatch/Dispatch.h"

#include <algorithm>

namespace platform
{

RemoteCommandCenter& RemoteCommandCenter::shared()
{
    static RemoteCommandCenter center;
    return center;
}

RemoteCommandCenter::Token RemoteCommandCenter::beginReceivingRemoteControlEvents(Receiver receiver)
{
    std::lock_guard<std::mutex> guard(mutex);
    const Token token = nextToken++;
    receivers.push_back({token, std::move(receiver)});
    return token;
}

void RemoteCommandCenter::endReceivingRemoteControlEvents(Token token)
{
    std::lock_guard<std::mutex> guard(mutex);
    receivers.erase(
        std::remove_if(receivers.begin(), receivers.end(), [&](const Entry& e) { return e.token == token; }),
        receivers.end());
}

bool RemoteCommandCenter::isReceiving() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return !receivers.empty();
}

void RemoteCommandCenter::post(const RemoteControlEvent& event)
{
    dispatch::mainQueue().async([this, event] {
        Receiver receiver;
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (receivers.empty())
                return;
            // Copied so that the call below runs without the mutex; a receiver that begins or ends
            // receiving from inside its own call would otherwise deadlock.
            receiver = receivers.back().receiver;
        }
        receiver(event);
    });
}

} // namespace platform
