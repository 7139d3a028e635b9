#pragma once
// An event: the touches that changed together, and when; or a remote-control command (play, pause, next ...)
// with its subtype.
#include "platform/ui/UITouch.h"

enum UIEventType { UIEventTypeTouches = 0, UIEventTypeMotion = 1, UIEventTypeRemoteControl = 2 };

enum UIEventSubtype {
    UIEventSubtypeNone = 0,
    UIEventSubtypeRemoteControlPlay = 100,
    UIEventSubtypeRemoteControlPause = 101,
    UIEventSubtypeRemoteControlStop = 102,
    UIEventSubtypeRemoteControlTogglePlayPause = 103,
    UIEventSubtypeRemoteControlNextTrack = 104,
    UIEventSubtypeRemoteControlPreviousTrack = 105,
    UIEventSubtypeRemoteControlBeginSeekingBackward = 106,
    UIEventSubtypeRemoteControlEndSeekingBackward = 107,
    UIEventSubtypeRemoteControlBeginSeekingForward = 108,
    UIEventSubtypeRemoteControlEndSeekingForward = 109
};

class UIEvent
{
public:
    /// A touch event.
    explicit UIEvent(UITouchSet touches, double timestamp) : all(std::move(touches)), time(timestamp) {}
    /// An event without touches (a remote-control command).
    UIEvent(UIEventType type, UIEventSubtype subtype, double timestamp)
        : eventType(type), eventSubtype(subtype), time(timestamp)
    {
    }

    UIEventType type() const { return eventType; }
    UIEventSubtype subtype() const { return eventSubtype; }
    const UITouchSet& allTouches() const { return all; }
    double timestamp() const { return time; }

private:
    UIEventType eventType = UIEventTypeTouches;
    UIEventSubtype eventSubtype = UIEventSubtypeNone;
    UITouchSet all;
    double time;
};
