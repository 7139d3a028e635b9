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
    // The connection is tried through XCB, the protocol library under Xlib (the X library needs it): a server that
    // goes away while it answers only fails the try, where Xlib would exit from inside the call.
    void* protocol = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = protocol != nullptr ? reinterpret_cast<Connect>(::dlsym(protocol, "xcb_connect")) : nullptr;
    const auto hasError =
        protocol != nullptr ? reinterpret_cast<HasError>(::dlsym(protocol, "xcb_connection_has_error")) : nullptr;
    const auto disconnect =
        protocol != nullptr ? reinterpret_cast<Disconnect>(::dlsym(protocol, "xcb_disconnect")) : nullptr;
    std::string result;
    if (connect == nullptr || hasError == nullptr || disconnect == nullptr) {
        result = std::string("cannot open display '") + display + "': the X library lacks its protocol library";
    } else {
        // xcb_connect always returns a connection object, an errored one when no server took it.
        void* connection = connect(display, nullptr);
        if (connection == nullptr || hasError(connection) != 0)
            result = std::string("cannot open display '") + display + "': no X server there accepts a connection";
        if (connection != nullptr)
            disconnect(connection);
    }
    // The libraries stay loaded: JUCE loads them again for the window.
    return result;
}

} // namespace platform::ui
