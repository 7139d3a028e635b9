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

using WriteHints = juce::X11Symbols::XSetWMNormalHints;

// Each window's limits in its physical pixels.
std::map<::Window, SizeLimits>& limitsByWindow()
{
    static std::map<::Window, SizeLimits> limits;
    return limits;
}

// The function the table held before the wrapper took its place.
WriteHints& originalWrite()
{
    static WriteHints write = nullptr;
    return write;
}

void addLimits(XSizeHints& hints, const SizeLimits& limits)
{
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = limits.minimumWidth;
    hints.min_height = limits.minimumHeight;
    hints.max_width = limits.maximumWidth;
    hints.max_height = limits.maximumHeight;
    if (limits.narrowestWidth > 0 && limits.narrowestHeight > 0 && limits.widestWidth > 0 && limits.widestHeight > 0) {
        // The frame is the base size, which the window manager takes off before it looks at the shape.
        hints.flags |= PBaseSize | PAspect;
        hints.base_width = limits.frameWidth;
        hints.base_height = limits.frameHeight;
        hints.min_aspect.x = limits.narrowestWidth;
        hints.min_aspect.y = limits.narrowestHeight;
        hints.max_aspect.x = limits.widestWidth;
        hints.max_aspect.y = limits.widestHeight;
    }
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

void setSizeLimits(juce::ComponentPeer& peer, const SizeLimits& limits)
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
    SizeLimits scaled = limits; // the shapes are ratios, the same in any pixels
    scaled.minimumWidth = physical(limits.minimumWidth);
    scaled.minimumHeight = physical(limits.minimumHeight);
    scaled.maximumWidth = physical(limits.maximumWidth);
    scaled.maximumHeight = physical(limits.maximumHeight);
    scaled.frameWidth = static_cast<int>(std::lround(limits.frameWidth * scale));
    scaled.frameHeight = static_cast<int>(std::lround(limits.frameHeight * scale));
    limitsByWindow()[window] = scaled;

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
