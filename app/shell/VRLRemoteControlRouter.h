#pragma once
// Where the desktop's remote-control commands (MPRIS: media keys, desktop widgets) go, on the main thread where
// the remote-control centre delivers them. While a receiving screen is on top, the transport commands take the
// window's remote-control path to it, like every other remote-control event. The desktop's Play and Pause are
// idempotent and its PlayPause toggles, whereas the screens toggle on each of play, pause and toggle by the host's
// status: so Play is delivered only when that status is not play and Pause only when it is, which the screen's
// toggle then carries out. Commands no screen takes (a new position, a new volume), and every command while no
// receiving screen is up, drive the host directly through the remote-control handler. The bus thread never touches the
// screens.
#include "app/services/VRLRemoteControlEventHandler.h"

#include "platform/mediaplayer/RemoteCommandCenter.h"

class VRLRemoteControlRouter
{
public:
    VRLRemoteControlRouter() = delete;

    enum class Route {
        Screen,  ///< delivered to the first responder through the window
        Host,    ///< carried out on the host by the remote-control handler
        Ignored, ///< nothing to do (Play while playing, Pause while not playing, another event type)
    };

    /// True while a receiving screen is on top: the application receives remote-control events and there is a
    /// first responder to deliver them to.
    static bool isScreenReceiving();

    /// Routes one command (main thread). `songSeconds` is the length of the current song, for a new position.
    static Route route(const platform::RemoteControlEvent& event, VRLTransportControl& host, double songSeconds);
};
