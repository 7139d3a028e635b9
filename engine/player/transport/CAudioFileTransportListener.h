#pragma once
// Transport events of a file player. The player raises them on its player thread (never on the render
// thread) or, for a stop, on the thread that asked for it; a listener must not stop that player's thread from
// inside a call that arrives on it.
class CAudioFileTransport;

class CAudioFileTransportListener
{
public:
    virtual ~CAudioFileTransportListener() = default;

    /// The player stopped by itself: the end of the input was played out (continuous play off), or an
    /// audition ended.
    virtual void transportStopped(CAudioFileTransport* transport) { (void)transport; }
    /// The input ran out of data; the player has dropped it and its thread ends right after the call.
    virtual void endOfInputReached(CAudioFileTransport* transport) { (void)transport; }
    /// Playing an input of several tracks, the output came within the look-ahead of the current track's end.
    virtual void nextTrackApproaching(CAudioFileTransport* transport) { (void)transport; }
};
