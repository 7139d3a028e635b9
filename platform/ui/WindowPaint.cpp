// Compiled on its own with JUCE_GUI_BASICS_INCLUDE_XHEADERS (see CMakeLists.txt): JUCE then declares its X11 window
// system. Xlib's macros stay inside this file.
#include "platform/ui/WindowPaint.h"

#include <juce_gui_basics/juce_gui_basics.h>
// JUCE's run loop runs the callback of a descriptor on request (declared for plug-in hosts).
#include <juce_events/native/juce_linux_EventLoopInternal.h>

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
    handleQueuedEvents();
}

void handleQueuedEvents()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x->xEventsQueued(display, QueuedAlready);
    }
    // JUCE's handler of the connection takes every queued event (it reads until none is left).
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(x->xConnectionNumber(display));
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
    // JUCE leaves the drawing in Xlib's buffer: it goes out now, not with whatever request comes next.
    if (windows != nullptr && windows->getDisplay() != nullptr) {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush(windows->getDisplay());
    }
    return true;
}

} // namespace platform::ui::WindowPaint
