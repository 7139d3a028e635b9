// Compiled on its own with JUCE_GUI_BASICS_INCLUDE_XHEADERS (see CMakeLists.txt): JUCE then declares its X11 window
// system. Xlib's macros stay inside this file.
#include "platform/ui/WindowPaint.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform::ui::WindowPaint
{

namespace
{
constexpr double kJuceFallbackPaintHz = 1.0;
bool takenOver = false;
} // namespace

void takeOverPainting(bool taken)
{
    takenOver = taken;
}

void keepJucePaintTimerSlow()
{
    if (!takenOver)
        return;
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays)
        display.verticalFrequencyHz = kJuceFallbackPaintHz;
}

void paintAllPendingAreas()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (juce::ComponentPeer* peer = juce::ComponentPeer::getPeer(i))
            paintPendingAreas(*peer);
}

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
