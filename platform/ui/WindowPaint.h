#pragma once
// Paints a window's pending areas at once, as JUCE's own paint timer does on each tick: first the paints that the
// X server has finished are taken in, then whatever is marked is drawn, unless a paint is still on its way to the
// display. Lets the window paint when something changed rather than on a timer (UIWindow). Main thread only.
namespace juce
{
class ComponentPeer;
}

namespace platform::ui::WindowPaint
{

/// Draws the peer's marked areas now; returns false when a paint still on its way held them back (try again
/// shortly: JUCE draws into the image the display is still reading only once it is done).
bool paintPendingAreas(juce::ComponentPeer& peer);

/// Draws the marked areas of every window (JUCE's own dialogs and menus too), then handles the window events that
/// Xlib already holds (handleQueuedEvents) and draws what they marked, until no event is left; first it keeps
/// JUCE's paint timers slow (keepRest). A loop that sleeps in poll() calls it after each event.
void paintAllPendingAreas();

/// Handles the window events that Xlib has read from the display's connection but nobody has taken yet. Xlib
/// reads whatever has arrived each time it looks for a reply or an event (the check for finished paints does), and
/// keeps it in its own queue: the connection then has nothing left to read, and a loop sleeping in poll() would
/// not wake for them (a click would wait for the next event from the display). True when there were any.
bool handleQueuedEvents();

/// JUCE paints each window from a timer at the display's refresh rate, whether anything changed or not. A run loop
/// that calls paintAllPendingAreas after each event takes that over: from then on JUCE's timer runs at a rare
/// fallback rate for the windows made afterwards (and for the others from their next move), so that windows at
/// rest wake nothing. Only for the program's own loop (UIApplication::main, which gives it back when it ends);
/// elsewhere JUCE paints as usual. Touches nothing of JUCE itself.
void takeOverPainting(bool taken);
/// Applies the fallback rate to the displays when painting is taken over, before a window is made; true when a
/// display had another rate. JUCE's message manager must exist.
bool keepJucePaintTimerSlow();
/// Keeps every window's paint timer at the fallback rate: JUCE reads the displays anew (their real rates) after a
/// change of the desktop's settings, and sets a window's timer from its display whenever the window is placed or
/// moved (to another monitor too). When a display's rate had come back, the rate is slowed again and every window
/// is made to read it again at once. Also stops JUCE's look at the mouse position ten times a second (made for
/// mouse moves outside the windows, which nothing here follows). The loop calls it each turn (paintAllPendingAreas).
void keepRest();
/// How many times keepRest found a display's real rate back and slowed the windows again (tests).
int timesSlowedAgain();

} // namespace platform::ui::WindowPaint
