// Compiled on its own with JUCE_GUI_BASICS_INCLUDE_XHEADERS (see CMakeLists.txt): JUCE then declares its X11 window
// system and the table of X functions it loaded. Xlib's macros stay inside this file.
#include "platform/ui/DisplayLoss.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

namespace platform::ui::DisplayLoss
{

namespace
{

// libX11 1.7 and later: what _XIOError calls after the I/O error handler (exit(1) unless replaced).
using IOErrorExitHandler = void (*)(::Display*, void*);
using SetIOErrorExitHandler = void (*)(::Display*, IOErrorExitHandler, void*);

std::atomic<bool> connectionLost{false};
std::string programName;
std::string displayName;
std::function<void()> fallbackEnd;
std::thread::id watchingThread;
bool exitHandlerSet = false;

// Xlib's I/O error handler: the connection is gone. Every X call on it from now on returns at once (Xlib marks the
// display), so the line is written once.
int onIOError(::Display*)
{
    if (!connectionLost.exchange(true)) {
        std::fprintf(stderr, "%s: lost the display '%s': its X server closed the connection\n", programName.c_str(),
                     displayName.c_str());
        std::fflush(stderr);
        // The run loop looks at the loss after each message: one more wakes it, whichever thread noticed.
        if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
            manager->callAsync([] {});
    }
    if (exitHandlerSet)
        return 0; // the exit handler returns too, and so does the X call
    // An older Xlib exits as soon as this returns: the orderly end runs here instead, or the process leaves without
    // running its exit handlers while its threads still run.
    if (fallbackEnd && std::this_thread::get_id() == watchingThread)
        fallbackEnd();
    std::fflush(nullptr);
    ::_exit(kExitDisplayLost);
}

void onIOErrorExit(::Display*, void*) {}

} // namespace

bool watch(const std::string& program, std::function<void()> endNow)
{
    auto* windows = juce::XWindowSystem::getInstance();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    programName = program;
    displayName = DisplayString(display) != nullptr ? DisplayString(display) : "";
    fallbackEnd = std::move(endNow);
    watchingThread = std::this_thread::get_id();
    connectionLost.store(false);
    // The exit handler is looked up in the X library JUCE loaded (the programs link none).
    exitHandlerSet = false;
    if (void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
        if (const auto setExitHandler =
                reinterpret_cast<SetIOErrorExitHandler>(::dlsym(library, "XSetIOErrorExitHandler"))) {
            setExitHandler(display, &onIOErrorExit, nullptr);
            exitHandlerSet = true;
        }
        ::dlclose(library); // only the reference taken here: JUCE's stays
    }
    // Replaces JUCE's handler (which would leave the exit to Xlib); JUCE puts back the one before its own when it
    // closes the display.
    juce::X11Symbols::getInstance()->xSetIOErrorHandler(&onIOError);
    return true;
}

bool lost()
{
    return connectionLost.load();
}

} // namespace platform::ui::DisplayLoss
