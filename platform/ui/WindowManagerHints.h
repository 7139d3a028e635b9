#pragma once
// The program window's size limits as the X window manager sees them (WM_NORMAL_HINTS with a minimum and a maximum
// size), so that a resize from the desktop stops at them as the window's own border does. JUCE states them only for
// windows with the system's title bar, and it writes the window's hints anew, with the position and size alone, each
// time it places the window and each time it makes the window's backing image again (after a pause in drawing):
// every one of those writes passes through JUCE's table of X functions, where a wrapper adds the limits. Main thread
// only; nothing happens without an X display.
namespace juce
{
class ComponentPeer;
}

namespace platform::ui::WindowManagerHints
{

/// Gives the peer's window these size limits (the component's pixels, scaled to the peer's) in every hint JUCE
/// writes from now on, and writes them now with the window's present position and size.
void setSizeLimits(juce::ComponentPeer& peer, int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight);

/// Forgets the limits of the peer's window (before the window goes).
void clearSizeLimits(juce::ComponentPeer& peer);

} // namespace platform::ui::WindowManagerHints
