// Every fuzz target draws headless, as the test programs do, whatever the environment names: a target whose code
// makes a view (the watch remote's pages) would otherwise make JUCE connect to the X server of DISPLAY, or to ":0"
// when DISPLAY is unset, and the run's verdict would then depend on that server (one that goes away ends the target
// through Xlib's I/O error handler). A display name without a colon is one no X library can connect to: every
// attempt fails at once, without a socket.
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("DISPLAY", "virelo-fuzz-draws-headless", 1);
    unsetenv("WAYLAND_DISPLAY");
    return 0;
}
