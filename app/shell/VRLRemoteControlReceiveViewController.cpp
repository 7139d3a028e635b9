#include "app/shell/VRLRemoteControlReceiveViewController.h"

#include "app/host/VRLHost.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIEvent.h"

namespace
{

/// Pauses when the host's status is play, else plays. The status, which the screens and the desktop show, rather
/// than the transport's activity: while a change of output rate holds the transport back, or before the DSD-output
/// player has carried out its queued play, the host plays although its player is not yet active.
void togglePlayPause(VRLHost& host)
{
    host.setPlayerStatus(host.getPlayerStatus() == VRLPlayerStatus::Play ? VRLPlayerStatus::Pause
                                                                         : VRLPlayerStatus::Play);
}

} // namespace

VRLRemoteControlReceiveViewController::~VRLRemoteControlReceiveViewController()
{
    // A screen that goes while it still receives leaves no reception behind it.
    if (isFirstResponder())
        UIApplication::sharedApplication().endReceivingRemoteControlEvents();
}

void VRLRemoteControlReceiveViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
}

void VRLRemoteControlReceiveViewController::didReceiveMemoryWarning()
{
    UIViewController::didReceiveMemoryWarning();
}

void VRLRemoteControlReceiveViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    UIApplication::sharedApplication().beginReceivingRemoteControlEvents();
    becomeFirstResponder();
}

void VRLRemoteControlReceiveViewController::viewWillDisappear(bool animated)
{
    UIApplication::sharedApplication().endReceivingRemoteControlEvents();
    resignFirstResponder();
    UIViewController::viewWillDisappear(animated);
}

void VRLRemoteControlReceiveViewController::remoteControlReceivedWithEvent(UIEvent* event)
{
    if (event == nullptr || event->type() != UIEventTypeRemoteControl)
        return;
    VRLHost* host = VRLHost::getInstance();
    if (host == nullptr)
        return;
    switch (event->subtype()) {
    case UIEventSubtypeRemoteControlPlay:
    case UIEventSubtypeRemoteControlPause:
    case UIEventSubtypeRemoteControlTogglePlayPause:
        togglePlayPause(*host);
        break;
    case UIEventSubtypeRemoteControlStop:
        host->setPlayerStatus(VRLPlayerStatus::Stop);
        break;
    case UIEventSubtypeRemoteControlNextTrack:
        if (host->getAuditionMode() == VRLAuditionMode::None)
            host->selectNextSong(true);
        break;
    case UIEventSubtypeRemoteControlPreviousTrack:
        if (host->getAuditionMode() != VRLAuditionMode::None)
            break;
        if (host->getPlayPosition() >= restartThresholdSeconds)
            host->restartCurrentSong();
        else if (!host->selectPreviousSong(true))
            host->restartCurrentSong();
        break;
    default:
        break; // the seek subtypes
    }
}
