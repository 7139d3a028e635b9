#pragma once
// Whether the window programs can show a window: JUCE draws through X11 only (a Wayland desktop gives X programs a
// DISPLAY through XWayland), and without a server JUCE's window code goes on with no screen at all. The programs
// ask before they take anything (the instance lock, the player, the sound), so that a start without a display
// ends at once with one line that says why.
#include <string>

namespace platform::ui
{

class DisplayCheck
{
public:
    /// Empty when the X display that DISPLAY names opens (it is closed again; JUCE opens its own). Else one line
    /// that names it and says why it cannot be used: none set (also with only WAYLAND_DISPLAY set), no server
    /// answering, or no X library.
    static std::string problem();
};

} // namespace platform::ui
