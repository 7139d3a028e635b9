#pragma once
// SIGINT, SIGTERM and SIGHUP (the terminal the program was started from closed) in a window program, from the first
// instruction of its main to its end. The program makes one object of this class first: the signals are blocked
// then, before any thread starts, so every thread inherits the mask and no handler ever runs for them, neither ours
// nor one that a library puts in place later (JUCE's message manager takes SIGINT for a quit of its loop, which
// would end the run as a closed window does, with status 0). One thread of ours takes them from a signalfd.
//
// Until the run takes them over (handOver), a signal ends the program at once with 128 plus its number: the program
// has not launched, so it keeps nothing yet (the instance lock goes with the process, no marker of a running player
// is made). From the launch on, the run is told, and ends as its close button ends it. SIGHUP ignored at the start
// (nohup) is left out: whoever started the program asked for it to outlive the terminal. Programs started from a
// window program get the usual mask back: a fork handler lifts the block in the child, and the program's own
// posix_spawn (URLOpener) gives the child an empty mask.
#include <functional>
#include <mutex>
#include <thread>

namespace platform::ui
{

class TerminationSignals
{
public:
    /// Blocks the signals and starts taking them (once per process: a second object while one lives does nothing).
    TerminationSignals();
    /// Stops taking them: the taking thread is joined, their default actions are put back and the mask is lifted,
    /// so that one that came since, or comes now, ends the program at once.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    /// True while an object takes the signals.
    static bool taken();
    /// From now on each signal is given to `onSignal` (its number, on the taking thread) instead of ending the
    /// program; an empty function makes a signal end the program at once again. Without an object, does nothing.
    static void handOver(std::function<void(int)> onSignal);

private:
    void take();

    int signals = -1; ///< the signalfd
    int stop = -1;    ///< an eventfd that ends the taking thread
    std::thread taker;
    bool owner = false;
};

} // namespace platform::ui
