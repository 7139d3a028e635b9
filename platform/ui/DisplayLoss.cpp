// Compiled on its own with JUCE_GUI_BASICS_INCLUDE_XHEADERS (see CMakeLists.txt): JUCE then declares its X11 window
// system and the table of X functions it loaded. Xlib's macros stay inside this file.
#include "platform/ui/DisplayLoss.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>
#include <unistd.h>

// The display's request buffer (its fields are fixed: extension libraries reach them through Xlib's request macros).
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform::ui::DisplayLoss
{

namespace
{

// libX11 1.7 and later: what _XIOError calls after the I/O error handler (exit(1) unless replaced).
using IOErrorExitHandler = void (*)(::Display*, void*);
using SetIOErrorExitHandler = void (*)(::Display*, IOErrorExitHandler, void*);
// With thread support on, XOpenDisplay sets up each new display's lock through this pointer of libX11's (declared
// in Xlibint.h); the display is connected by then, and no request has been made on it yet.
using InitDisplayLock = int (*)(::Display*);
using InitThreads = int (*)();
// libXext: what an extension's request function calls when the extension is missing (by default a line on the
// standard error).
using ExtensionErrorHandler = int (*)(::Display*, const char*, const char*);
using SetExtensionErrorHandler = ExtensionErrorHandler (*)(ExtensionErrorHandler);

std::atomic<bool> connectionLost{false};
std::string programName;
std::string displayName;
std::function<void()> fallbackEnd;
std::thread::id watchingThread;
bool exitHandlerSet = false;
SetIOErrorExitHandler setExitHandler = nullptr;
InitDisplayLock* initDisplayLockSlot = nullptr;
InitDisplayLock xlibInitDisplayLock = nullptr;
ExtensionErrorHandler previousExtensionErrorHandler = nullptr;

// Xlib sends nothing more on a lost display, and no longer empties its request buffer either: the requests made
// after the loss pile up in it, and the first that finds no room (or any, when the connection broke while XCB held
// it, which leaves the buffer with no room at all) is given none, which Xlib's request functions do not expect: they
// write through a null pointer. So the buffer of a lost display is emptied at the loss and after each request.
const xReq requestOnLostDisplay{};

void emptyRequestBuffer(::Display* display)
{
    display->bufptr = display->buffer;
    display->last_req = reinterpret_cast<char*>(const_cast<xReq*>(&requestOnLostDisplay)); // nothing to join
    if (display->bufmax == display->buffer)
        display->bufmax = display->buffer + BUFSIZE; // every display's buffer holds at least this much
}

// Xlib's after function: called after each request.
int afterRequestOnLostDisplay(::Display* display)
{
    emptyRequestBuffer(display);
    return 0;
}

// XSetAfterFunction without taking the display's lock: the handlers may run inside XCB while it holds its own lock,
// which taking the display's would take again (to make the next resource id).
void setAfterFunctionWithoutLock(::Display* display)
{
    if ((display->flags & XlibDisplayPrivSync) != 0)
        display->savedsynchandler = &afterRequestOnLostDisplay;
    else
        display->synchandler = &afterRequestOnLostDisplay;
}

// A query on a lost display gets no answer, and Xlib's extension queries then hand back whatever their reply held
// before (XQueryExtension's "present" and event numbers among it): JUCE would take an extension for there, and the
// extension's library would set up its events under numbers Xlib rejects with a line on the standard error. From the
// loss on, JUCE's table of X functions answers that no extension is there: JUCE asks through it before it uses one.
void reportExtensionsAbsent()
{
    auto* x = juce::X11Symbols::getInstanceWithoutCreating();
    if (x == nullptr)
        return;
    x->xQueryExtension = [](::Display*, const char*, int*, int*, int*) -> Bool { return False; };
#if JUCE_USE_XSHM
    x->xShmQueryVersion = [](::Display*, int*, int*, Bool*) -> Bool { return False; };
#endif
#if JUCE_USE_XRENDER
    x->xRenderQueryVersion = [](::Display*, int*, int*) -> Status { return 0; };
#endif
#if JUCE_USE_XINERAMA
    x->xineramaIsActive = [](::Display*) -> Bool { return False; };
#endif
}

// The line and the flag, once, whichever handler of Xlib's comes first; the display's requests go nowhere from now on.
void noteLoss(::Display* display)
{
    emptyRequestBuffer(display);
    setAfterFunctionWithoutLock(display);
    // Nor does Xlib set up its keyboard extension on it (XOpenDisplay does so last): that query would find garbage
    // as the others do.
    display->flags = display->flags | XlibDisplayNoXkb;
    if (connectionLost.exchange(true))
        return;
    reportExtensionsAbsent();
    std::fprintf(stderr, "%s: lost the display '%s': its X server closed the connection\n", programName.c_str(),
                 displayName.c_str());
    std::fflush(stderr);
    // The run loop looks at the loss after each message: one more wakes it, whichever thread noticed.
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        manager->callAsync([] {});
}

// Xlib's I/O error handler: the connection is gone. Every X call on it from now on returns at once (Xlib marks the
// display), so the line is written once.
int onIOError(::Display* display)
{
    noteLoss(display);
    if (exitHandlerSet)
        return 0; // the exit handler returns too, and so does the X call
    // An older Xlib exits as soon as this returns: the orderly end runs here instead, or the process leaves without
    // running its exit handlers while its threads still run.
    if (fallbackEnd && std::this_thread::get_id() == watchingThread)
        fallbackEnd();
    std::fflush(nullptr);
    ::_exit(kExitDisplayLost);
}

// Runs after whichever I/O error handler is in place (JUCE's own, while JUCE is still setting up its connection).
void onIOErrorExit(::Display* display, void*)
{
    noteLoss(display);
}

// On a lost display every extension looks missing (its query has no answer): the line on the standard error that
// names the loss says it all, so those say nothing more.
int onMissingExtension(::Display* display, const char* extension, const char* reason)
{
    if (connectionLost.load() || previousExtensionErrorHandler == nullptr)
        return 0;
    return previousExtensionErrorHandler(display, extension, reason);
}

// Stands in for libX11's own setup of a display's lock while JUCE opens its connection: the exit handler is given to
// the display before XOpenDisplay makes its first request, so that no moment of JUCE's start leaves Xlib's exit in
// place.
int initDisplayLockAndWatch(::Display* display)
{
    const int status = xlibInitDisplayLock(display);
    if (status == 0)
        setExitHandler(display, &onIOErrorExit, nullptr);
    return status;
}

} // namespace

bool watch(const std::string& program, std::function<void()> endNow)
{
    programName = program;
    const char* named = std::getenv("DISPLAY");
    // The name JUCE opens (its own default when DISPLAY is empty).
    displayName = named != nullptr && *named != '\0' ? named : ":0.0";
    fallbackEnd = std::move(endNow);
    watchingThread = std::this_thread::get_id();
    connectionLost.store(false);
    exitHandlerSet = false;
    setExitHandler = nullptr;
    initDisplayLockSlot = nullptr;
    // The X libraries JUCE loads (the programs link none), loaded here first if need be and kept loaded: what is
    // set in them below has to stay for JUCE's connection.
    if (void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) {
        setExitHandler = reinterpret_cast<SetIOErrorExitHandler>(::dlsym(library, "XSetIOErrorExitHandler"));
        // Thread support first, as JUCE would turn it on (a second call changes nothing): it sets the pointer that
        // is replaced below.
        if (const auto initThreads = reinterpret_cast<InitThreads>(::dlsym(library, "XInitThreads")))
            initThreads();
        initDisplayLockSlot = reinterpret_cast<InitDisplayLock*>(::dlsym(library, "_XInitDisplayLock_fn"));
    }
    if (void* extensions = ::dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL)) {
        const auto setExtensionErrorHandler =
            reinterpret_cast<SetExtensionErrorHandler>(::dlsym(extensions, "XSetExtensionErrorHandler"));
        if (setExtensionErrorHandler != nullptr) {
            const ExtensionErrorHandler previous = setExtensionErrorHandler(&onMissingExtension);
            if (previous != &onMissingExtension)
                previousExtensionErrorHandler = previous;
        }
    }
    if (auto* windows = juce::XWindowSystem::getInstanceWithoutCreating(); windows == nullptr) {
        const bool hooked = setExitHandler != nullptr && initDisplayLockSlot != nullptr && *initDisplayLockSlot;
        if (hooked) {
            xlibInitDisplayLock = *initDisplayLockSlot;
            *initDisplayLockSlot = &initDisplayLockAndWatch;
        }
        juce::XWindowSystem::getInstance();
        if (hooked)
            *initDisplayLockSlot = xlibInitDisplayLock;
    }
    auto* windows = juce::XWindowSystem::getInstance();
    ::Display* display = windows != nullptr && windows->isX11Available() ? windows->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    if (setExitHandler != nullptr) {
        setExitHandler(display, &onIOErrorExit, nullptr); // a display JUCE had opened before this call
        exitHandlerSet = true;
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

namespace
{
extern "C" void onBrokenConnection(int) {}
} // namespace

void surviveBrokenConnections()
{
    struct sigaction current {
    };
    if (::sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction action {
    };
    action.sa_handler = onBrokenConnection;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

} // namespace platform::ui::DisplayLoss
