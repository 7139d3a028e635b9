#include "app/shell/VRLRemoteControlRouter.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIWindow.h"

#include <juce_core/juce_core.h>

namespace
{

using platform::RemoteControlSubtype;

bool isScreenSubtype(RemoteControlSubtype subtype)
{
    const int value = static_cast<int>(subtype);
    return value >= UIEventSubtypeRemoteControlPlay && value <= UIEventSubtypeRemoteControlEndSeekingForward;
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

} // namespace

bool VRLRemoteControlRouter::isScreenReceiving()
{
    return UIApplication::sharedApplication().isReceivingRemoteControlEvents() &&
           UIResponder::currentFirstResponder() != nullptr;
}

VRLRemoteControlRouter::Route VRLRemoteControlRouter::route(const platform::RemoteControlEvent& event,
                                                            VRLTransportControl& host, double songSeconds)
{
    if (event.type != platform::RemoteControlEventType::RemoteControl)
        return Route::Ignored;
    const auto direct = [&] {
        VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(event, host, songSeconds);
        return Route::Host;
    };
    if (!isScreenSubtype(event.subtype) || !isScreenReceiving())
        return direct();

    const bool playing = host.getPlayerStatus() == VRLPlayerStatus::Play;
    if (event.subtype == RemoteControlSubtype::Play || event.subtype == RemoteControlSubtype::Pause) {
        const bool wantsPlay = event.subtype == RemoteControlSubtype::Play;
        // The screen toggles by the same status, so what reaches it is what was asked, also while the transport
        // is not yet active (a change of output rate holds it back) or is active while paused (an audition).
        if (playing == wantsPlay)
            return Route::Ignored;
    }
    if (UIWindow::sendRemoteControlEvent(static_cast<UIEventSubtype>(event.subtype), now()))
        return Route::Screen;
    return direct();
}
