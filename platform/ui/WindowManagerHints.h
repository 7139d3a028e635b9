#pragma once
// The program window's size limits as the X window manager sees them (WM_NORMAL_HINTS with a minimum and a maximum
// size, and the range of shapes its content may take), so that a resize from the desktop stops at them as the
// window's own border does. JUCE states only the minimum and the maximum, and only for windows with the system's
// title bar, and it writes the window's hints anew, with the position and size alone, each time it places the window
// and each time it makes the window's backing image again (after a pause in drawing): every one of those writes
// passes through JUCE's table of X functions, where a wrapper adds the limits. Main thread only; nothing happens
// without an X display.
namespace juce
{
class ComponentPeer;
}

namespace platform::ui::WindowManagerHints
{

/// What the window manager is told, in the component's pixels.
struct SizeLimits {
    int minimumWidth = 0, minimumHeight = 0, maximumWidth = 0, maximumHeight = 0;
    /// What the window draws around its content (its border and title bar, across and down): the window manager
    /// takes it off a size before it compares that size's shape with the range below.
    int frameWidth = 0, frameHeight = 0;
    /// The content's shapes, as width : height ratios from the narrowest to the widest; none when a term is 0.
    int narrowestWidth = 0, narrowestHeight = 0, widestWidth = 0, widestHeight = 0;
};

/// Gives the peer's window these size limits (scaled to the peer's pixels) in every hint JUCE writes from now on,
/// and writes them now with the window's present position and size.
void setSizeLimits(juce::ComponentPeer& peer, const SizeLimits& limits);

/// Forgets the limits of the peer's window (before the window goes).
void clearSizeLimits(juce::ComponentPeer& peer);

} // namespace platform::ui::WindowManagerHints
