// virelo-wm-state WINDOW STATE: writes a window's WM_STATE property as a window manager does (format 32, type
// WM_STATE: the state, then no icon window), on the display DISPLAY names. WINDOW is the X window's number (decimal,
// or hexadecimal with 0x); STATE is normal, iconic or withdrawn. For the window tests that play the part of a window
// manager, when it writes the state and in which order against mapping the window: on a display without one, nothing
// else writes it. Exits 0 once the display has the property, 1 when it could not be written, 2 on a wrong call.
// virelo-wm-state --intern only makes the WM_STATE atom known to the display, as a window manager does when it
// starts: a program that looks the atom up without creating it (JUCE does, once, when it opens the display) sees no
// window's state on a display that did not know the atom then.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

bool writeFailed = false;

int noteError(Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "virelo-wm-state: %s\n", text);
    writeFailed = true;
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: virelo-wm-state WINDOW normal|iconic|withdrawn\n"
                         "       virelo-wm-state --intern\n");
    return 2;
}

Display* openDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        std::fprintf(stderr, "virelo-wm-state: cannot open the display\n");
    return display;
}

int internAtom()
{
    Display* display = openDisplay();
    if (display == nullptr)
        return 1;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    XCloseDisplay(display);
    return wmState != None ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--intern") == 0)
        return internAtom();
    if (argc != 3)
        return usage();
    char* end = nullptr;
    errno = 0;
    const unsigned long window = std::strtoul(argv[1], &end, 0);
    if (errno != 0 || end == argv[1] || *end != '\0' || window == 0)
        return usage();
    long state = 0;
    if (std::strcmp(argv[2], "normal") == 0)
        state = NormalState;
    else if (std::strcmp(argv[2], "iconic") == 0)
        state = IconicState;
    else if (std::strcmp(argv[2], "withdrawn") == 0)
        state = WithdrawnState;
    else
        return usage();

    Display* display = openDisplay();
    if (display == nullptr)
        return 1;
    XSetErrorHandler(noteError);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    // Format 32 data travels as longs in Xlib, whatever the size of the wire's items.
    const long value[2] = {state, static_cast<long>(None)};
    XChangeProperty(display, static_cast<Window>(window), wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 2);
    XSync(display, False); // the property is on the display (or the error has come back) before this returns
    XCloseDisplay(display);
    return writeFailed ? 1 : 0;
}
