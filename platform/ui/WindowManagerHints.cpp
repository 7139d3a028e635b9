// Compiled on its own with JUCE_GUI_BASICS_INCLUDE_XHEADERS (see CMakeLists.txt): JUCE then declares its X11 window
// system and the table of X functions it loaded. Xlib's macros stay inside this file.
#include "platform/ui/WindowManagerHints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace platform::ui::WindowManagerHints
{

namespace
{

struct Limits {
    int minimumWidth, minimumHeight, maximumWidth, maximumHeight; // physical pixels
};

using WriteHints = juce::X11Symbols::XSetWMNormalHints;

std::map<::Window, Limits>& limitsByWindow()
{
    static std::map<::Window, Limits> limits;
    return limits;
}

// The function the table held before the wrapper took its place.
WriteHints& originalWrite()
{
    static WriteHints write = nullptr;
    return write;
}

void addLimits(XSizeHints& hints, const Limits& limits)
{
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = limits.minimumWidth;
    hints.min_height = limits.minimumHeight;
    hints.max_width = limits.maximumWidth;
    hints.max_height = limits.maximumHeight;
}

void writeWithLimits(::Display* display, ::Window window, XSizeHints* hints)
{
    if (hints != nullptr)
        if (const auto found = limitsByWindow().find(window); found != limitsByWindow().end())
            addLimits(*hints, found->second);
    if (originalWrite() != nullptr)
        originalWrite()(display, window, hints);
}

::Window windowOf(juce::ComponentPeer& peer)
{
    return static_cast<::Window>(reinterpret_cast<uintptr_t>(peer.getNativeHandle()));
}

} // namespace

void setSizeLimits(juce::ComponentPeer& peer, int minimumWidth, int minimumHeight, int maximumWidth, int maximumHeight)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    const ::Window window = windowOf(peer);
    if (system == nullptr || system->getDisplay() == nullptr || window == 0)
        return;
    auto* x = juce::X11Symbols::getInstance();
    if (x->xSetWMNormalHints != &writeWithLimits) {
        originalWrite() = x->xSetWMNormalHints;
        x->xSetWMNormalHints = &writeWithLimits;
    }
    const double scale = peer.getPlatformScaleFactor();
    const auto physical = [scale](int size) { return std::max(1, static_cast<int>(std::lround(size * scale))); };
    limitsByWindow()[window] =
        Limits{physical(minimumWidth), physical(minimumHeight), physical(maximumWidth), physical(maximumHeight)};

    XSizeHints* hints = x->xAllocSizeHints();
    if (hints == nullptr)
        return;
    // The position and the size as JUCE states them, so that writing the hints here loses nothing of them.
    const juce::Rectangle<int> bounds = juce::Desktop::getInstance().getDisplays().logicalToPhysical(peer.getBounds());
    hints->flags = USPosition | USSize;
    hints->x = bounds.getX();
    hints->y = bounds.getY();
    hints->width = bounds.getWidth();
    hints->height = bounds.getHeight();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xSetWMNormalHints(system->getDisplay(), window, hints);
    }
    x->xFree(hints);
}

void clearSizeLimits(juce::ComponentPeer& peer)
{
    limitsByWindow().erase(windowOf(peer));
}

} // namespace platform::ui::WindowManagerHints
