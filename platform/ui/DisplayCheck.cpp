#include "platform/ui/DisplayCheck.h"

#include <cstdlib>
#include <dlfcn.h>

namespace platform::ui
{

std::string DisplayCheck::problem()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        // JUCE would try ":0.0" in this case; a start from a terminal without a desktop is told instead.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland != nullptr && *wayland != '\0')
            return std::string(
                       "no X display: DISPLAY is not set, and the window draws through X11 only (WAYLAND_DISPLAY "
                       "names '") +
                   wayland + "'; a Wayland desktop gives X programs a DISPLAY through XWayland)";
        return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    // The X library is loaded as JUCE loads it (by name, at run time), so the programs link no X library.
    void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return std::string("cannot open display '") + display + "': the X library is missing (" + ::dlerror() + ")";
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using InitThreads = int (*)();
    const auto openDisplay = reinterpret_cast<OpenDisplay>(::dlsym(library, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay>(::dlsym(library, "XCloseDisplay"));
    const auto initThreads = reinterpret_cast<InitThreads>(::dlsym(library, "XInitThreads"));
    std::string result;
    if (openDisplay == nullptr || closeDisplay == nullptr) {
        result = std::string("cannot open display '") + display + "': the X library lacks XOpenDisplay";
    } else {
        // JUCE's window code uses X from several threads: thread support comes before any other X call.
        if (initThreads != nullptr)
            initThreads();
        if (void* connection = openDisplay(display))
            closeDisplay(connection);
        else
            result = std::string("cannot open display '") + display + "': no X server there accepts a connection";
    }
    // The library stays loaded: JUCE loads it again for the window.
    return result;
}

} // namespace platform::ui
