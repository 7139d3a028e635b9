#pragma once
// The base of every full screen that answers the remote-control commands (media keys, desktop media widgets):
// while it is on screen it is the first responder and the application receives remote-control events, and each
// event becomes a call on the playback host. A screen pushed over another takes reception over: the leaving one
// ends it in its will-disappear before the arriving one begins it in its did-appear, so only the top visible
// receiving screen acts on an event. Subclasses that override the appearance operations call these.
#include "platform/ui/UIViewController.h"

class VRLRemoteControlReceiveViewController : public UIViewController
{
public:
    VRLRemoteControlReceiveViewController() = default;
    ~VRLRemoteControlReceiveViewController() override;

    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    /// The base's, then the application begins receiving remote-control events and the screen becomes first
    /// responder.
    void viewDidAppear(bool animated) override;
    /// The application ends receiving remote-control events and the screen resigns first responder, then the
    /// base's.
    void viewWillDisappear(bool animated) override;

    /// The screen may be first responder: the window delivers remote-control events to the first responder only.
    bool canBecomeFirstResponder() const override { return true; }

    /// Remote-control events only (other types are ignored): play, pause and toggle each toggle between playing
    /// and paused by the host's status (a playing host pauses, any other plays); stop stops; next and previous
    /// move through the list unless an audition runs (previous restarts the song once 4 s of it have played, or
    /// when there is no previous song); the seek subtypes do nothing. Without a host nothing happens.
    void remoteControlReceivedWithEvent(UIEvent* event) override;

    /// The position from which "previous" restarts the current song instead (seconds).
    static constexpr double restartThresholdSeconds = 4.0;
};
