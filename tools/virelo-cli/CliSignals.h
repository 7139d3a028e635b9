#pragma once
// SIGINT, SIGTERM and SIGHUP (the terminal closed) in virelo-cli play: caught while the player runs, so that
// playback stops and the state is saved before the program ends, and told in the exit status however late in the run
// they came. SIGHUP ignored at the start (nohup) stays ignored.

/// Catches SIGINT, SIGTERM and SIGHUP from now on; each only records that it came, and ends a wait for another
/// program's lock (a settings write's, the watch socket's turn): the run then ends without waiting for that program.
void installCliSignalHandlers();

/// The signal caught last, 0 when none came.
int cliReceivedSignal();

/// The read end of a pipe that becomes readable when a signal is caught or cliWakeUp is called, so that a loop
/// sleeping until something happens can wait on it; -1 when no pipe could be made. Made by
/// installCliSignalHandlers.
int cliWakeUpFd();
/// Makes cliWakeUpFd readable (any thread).
void cliWakeUp();

/// The exit status of a run that ended with `status`. Called last, when everything is torn down: SIGINT, SIGTERM and
/// SIGHUP get their default action back first (one that comes from then on ends the program at once), then a signal
/// caught at any time before turns a success into 128 plus its number. A failure's own status stays.
int cliExitStatusAfterSignals(int status);
