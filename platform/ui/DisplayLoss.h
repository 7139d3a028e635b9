#pragma once
// What a window program does when the X server of its window goes away (the server ends, the connection breaks).
// Xlib's own answer is exit(1) from inside whichever X call noticed: the process would run its exit handlers and
// destroy its static objects while its threads still run, and nothing the user set since the last save would be
// kept. Instead the loss is written as one line on the standard error, naming the display, and recorded; the X call
// returns (Xlib's I/O error handler and, from libX11 1.7 on, its per-display exit handler both return), every later
// X call on the dead connection returns at once, and the run loop ends the program as its close button does.
//
// The connections: JUCE's own, held from its X start to the end of the run, is the one taken over. The display
// check (DisplayCheck) opens and closes its connection before anything starts. JUCE puts its own X error handlers in
// place as it opens its connection (the protocol error handler returns, its I/O error handler would leave the exit
// to Xlib): the I/O handling is taken over after that.
#include <functional>
#include <string>

namespace platform::ui::DisplayLoss
{

/// Opens JUCE's display connection (when JUCE has none yet) and takes over its I/O error handling; `program` is
/// the name the line on the standard error starts with. `endNow` is for a libX11 without the exit handler (before
/// 1.7), whose I/O errors always end in exit(1): the handler then runs it on the thread that called watch (the
/// orderly end, which must not return) and otherwise leaves at once with _exit(1). False without a display.
bool watch(const std::string& program, std::function<void()> endNow = {});

/// True once the watched connection broke.
bool lost();

/// The program's status after a lost display.
constexpr int kExitDisplayLost = 1;

} // namespace platform::ui::DisplayLoss
