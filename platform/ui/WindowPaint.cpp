// Compiled on its own with JUCE_GUI_BASICS_INCLUDE_XHEADERS (see CMakeLists.txt): JUCE then declares its X11 window
// system. Xlib's macros stay inside this file.
#include "platform/ui/WindowPaint.h"

#include <juce_gui_basics/juce_gui_basics.h>
// JUCE's run loop runs the callback of a descriptor on request (declared for plug-in hosts).
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <type_traits>

namespace platform::ui::WindowPaint
{

namespace
{
constexpr double kJuceFallbackPaintHz = 1.0;
bool takenOver = false;
int slowedAgain = 0;

// A base that JUCE keeps private is reached only by a C-style cast, which turns into a reinterpret_cast without a
// word should the class stop deriving from it (and then writes into whatever lies there): the build fails instead.
template <typename Base, typename Derived> Base& privateBase(Derived& object)
{
    static_assert(std::is_base_of_v<Base, Derived> && !std::is_same_v<Base, Derived>,
                  "JUCE changed: the class no longer derives from this base");
    return (Base&)object;
}
} // namespace

void takeOverPainting(bool taken)
{
    takenOver = taken;
}

bool keepJucePaintTimerSlow()
{
    if (!takenOver)
        return false;
    bool changed = false;
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays) {
        if (display.verticalFrequencyHz != kJuceFallbackPaintHz) {
            display.verticalFrequencyHz = kJuceFallbackPaintHz;
            changed = true;
        }
    }
    return changed;
}

namespace
{

// JUCE sets a window's paint timer from its display's rate when the window system reports the window's place
// (a ConfigureNotify). A report of the present place, sent to the window itself, makes it read the rate again.
void tellPlaceAgain(juce::ComponentPeer& peer)
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    const auto window = reinterpret_cast<::Window>(peer.getNativeHandle());
    if (display == nullptr || window == 0)
        return;
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = display;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    const auto bounds = peer.getBounds();
    event.xconfigure.x = bounds.getX();
    event.xconfigure.y = bounds.getY();
    event.xconfigure.width = bounds.getWidth();
    event.xconfigure.height = bounds.getHeight();
    event.xconfigure.above = 0; // not a restacking: JUCE would take it for a raise
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    x->xSendEvent(display, window, False, StructureNotifyMask, &event);
    x->xFlush(display);
}

} // namespace

void keepRest()
{
    if (!takenOver)
        return;
    // JUCE looks where the mouse is ten times a second (a round trip to the display each time) while any global
    // mouse listener exists, and every text editor adds one for its whole life; the look only fakes mouse moves
    // outside the program's windows, which nothing here follows: the display reports the moves over them. The
    // desktop object is privately a timer, restarted on each mouse event; it is stopped again after each turn.
    auto& desktopMousePoll = privateBase<juce::Timer>(juce::Desktop::getInstance());
    desktopMousePoll.stopTimer();
    // JUCE reads the displays again (their real rates) after a change of the desktop's settings; a window placed
    // or moved since then runs its timer at that rate.
    if (!keepJucePaintTimerSlow())
        return;
    ++slowedAgain;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (juce::ComponentPeer* peer = juce::ComponentPeer::getPeer(i))
            tellPlaceAgain(*peer);
}

int timesSlowedAgain()
{
    return slowedAgain;
}

void paintAllPendingAreas()
{
    keepRest();
    // What the queued events ask to repaint (JUCE's title bar buttons, its dialogs) is painted in the same turn;
    // painting may read more events into Xlib's queue, so this goes on until none is left (a bounded number of
    // rounds: a flood of events waits for the next turn).
    for (int round = 0; round < 8; ++round) {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (juce::ComponentPeer* peer = juce::ComponentPeer::getPeer(i))
                paintPendingAreas(*peer);
        if (!handleQueuedEvents())
            return;
    }
}

bool handleQueuedEvents()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x->xEventsQueued(display, QueuedAlready);
    }
    // JUCE's handler of the connection takes every queued event (it reads until none is left).
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(x->xConnectionNumber(display));
    return queued > 0;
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
