// Compiled on its own with JUCE_GUI_BASICS_INCLUDE_XHEADERS (see CMakeLists.txt): JUCE then declares its X11 window
// system. Xlib's macros stay inside this file.
#include "platform/ui/WindowPaint.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform::ui::WindowPaint
{

bool paintPendingAreas(juce::ComponentPeer& peer)
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    const auto window = reinterpret_cast<::Window>(peer.getNativeHandle());
    if (windows != nullptr && window != 0) {
        windows->processPendingPaintsForWindow(window);
        if (windows->getNumPaintsPendingForWindow(window) > 0)
            return false;
    }
    peer.performAnyPendingRepaintsNow();
    return true;
}

} // namespace platform::ui::WindowPaint
