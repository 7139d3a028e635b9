// virelo-cli: the playback engine from a terminal, for developers and tests. It has no logic of its own: it builds
// the settings controller, the libraries, the device manager and the host, runs the main queue headless and drives
// the host as the screens do.
//
//   virelo-cli library
//       Scans the Documents folder, waits for the parse, prints one JSON object per song.
//   virelo-cli outbox
//       Prints the local outbox of reports, one JSON object per record.
//   virelo-cli play [options] [PATH...]
//       Plays the given songs of the Documents folder (paths relative to it, absolute, or relative to the current
//       folder) as one song list (default: the saved song and lists when "Resume Playback" is on, else the whole
//       library in its order) and exits when the list ends, when playback stops or on the desktop's Quit; a pause
//       keeps it. While it plays it serves the watch bridge's socket. Its options (and the defaults of those not
//       given) are the run's alone: the settings stored by the window stay as they were (CliStoredSettings.h).
//   virelo-cli watch REQUEST-JSON
//       Sends one request to the playing virelo-cli's watch bridge and prints the reply (CliWatch.h).
//
// Exit status: 0 played to the end (or quit), 1 bad arguments, 2 no device opens, 3 no song loads (also when
// playback stopped because the songs to go on with could no longer be loaded), 4 a song could not be played whole
// (its data ended early: the file was cut short or damaged, or could not be read on; the list went on after it and
// the song is named on the standard error); after SIGINT, SIGTERM or SIGHUP (the
// terminal closed), 128 plus the signal number once playback has stopped and the state is saved, also when the
// signal came while the run was ending by itself.
#include "tools/virelo-cli/CliOptions.h"
#include "tools/virelo-cli/CliSession.h"
#include "tools/virelo-cli/CliSignals.h"
#include "tools/virelo-cli/CliWatch.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "watch")
        return runWatchCommand(argc, argv);
    CliOptions options;
    std::string error;
    if (!parseCliOptions(argc, argv, options, error)) {
        if (!error.empty())
            std::fprintf(stderr, "virelo-cli: %s\n", error.c_str());
        std::fputs(cliUsage(), error.empty() ? stdout : stderr);
        return error.empty() ? 0 : kExitBadArguments;
    }
    int status = kExitPlayedToEnd;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        CliSession session(options);
        if (options.command == CliCommand::Library)
            status = session.runLibrary();
        else if (options.command == CliCommand::Outbox)
            status = session.runOutbox();
        else
            status = session.runPlay();
    }
    // A signal that came while the run ended (its list played out just then, or it was tearing down) is told too.
    return cliExitStatusAfterSignals(status);
}
