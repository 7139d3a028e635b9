#pragma once
// What a window program does when the X server of its window goes away (the server ends, the connection breaks).
// Xlib's own answer is exit(1) from inside whichever X call noticed: the process would run its exit handlers and
// destroy its static objects while its threads still run, and nothing the user set since the last save would be
// kept. Instead the loss is written as one line on the standard error, naming the display, and recorded; the X call
// returns (Xlib's I/O error handler and, from libX11 1.7 on, its per-display exit handler both return), every later
// X call on the dead connection returns at once, and the run loop ends the program as its close button does.
//
// The connections: JUCE's own, held from its X start to the end of the run, is the one taken over, from the moment
// it is made: while JUCE opens it, the exit handler is given to the display as Xlib sets up the display's lock, before
// the first request (JUCE's own I/O error handler, in place while JUCE sets up its connection, returns too), and
// once JUCE is done its I/O error handler is replaced. A server that goes away before JUCE connects leaves JUCE
// without a display: watch() says so, and the program ends as a start without a display does. The display check
// (DisplayCheck) connects without Xlib, so that no loss during the check meets Xlib's exit either.
//
// Xlib is not made for a program that goes on after the loss, even for the few steps of its orderly end (and a start
// may still be building its window): it keeps the requests made after it in a buffer it no longer empties, and its
// queries hand back whatever their reply held before. So from the loss on the display's requests are dropped, Xlib
// sets up no keyboard extension on it, and JUCE is told that no extension is there.
//
// What Xlib leaves after an exit handler returns: the display's lock stays with the thread that met the error, for
// good. Every later X call from that thread returns at once; one from any other thread would wait for the lock for
// ever. So no other thread may call X afterwards: in these programs only the main thread (JUCE's message thread:
// JUCE's windows, timers and paint, and our window code) calls X at all.
#include <functional>
#include <string>

namespace platform::ui::DisplayLoss
{

/// Opens JUCE's display connection (when JUCE has none yet) and takes over its I/O error handling; `program` is
/// the name the line on the standard error starts with. `endNow` is for a libX11 without the exit handler (before
/// 1.7), whose I/O errors always end in exit(1): the handler then runs it on the thread that called watch (the
/// orderly end, which must not return) and otherwise leaves at once with _exit(1). False when JUCE has no display
/// (none answered when it connected). True with lost() already true when the display went away while JUCE set up
/// its connection: the line has been written then.
bool watch(const std::string& program, std::function<void()> endNow = {});

/// True once the watched connection broke.
bool lost();

/// From now on a write on a connection whose other end went away (an X server that ended while a request was on
/// its way) fails with EPIPE instead of killing the program with SIGPIPE. The programs call this first, before
/// anything connects; a SIGPIPE already ignored or handled stays so. (The handler does nothing, and a program the
/// window program starts gets the default again.)
void surviveBrokenConnections();

/// The program's status after a lost display.
constexpr int kExitDisplayLost = 1;

} // namespace platform::ui::DisplayLoss
