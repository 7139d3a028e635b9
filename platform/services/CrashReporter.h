#pragma once
// The crash reporter's stand-in. A run that ended without its clean shutdown (a crash, a kill) leaves its marker
// behind (CrashMarker); the next start finds it and, when the user allowed reports, keeps an internal-error record
// of it in the local outbox at once, whatever the network: like any crash report, it waits there until it can be
// sent.
#include <cstdint>
#include <filesystem>
#include <string>

class CrashReporter
{
public:
    /// What the record of an unclean end says: the error's name and code, and the version of the program.
    struct UncleanExit {
        std::string name;
        int32_t code = 0;
        std::string version;
    };

    /// Starts this run's crash reporting: begins the run's marker at `markerPath`. When the last run's marker was
    /// still there and `reportsAllowed`, one "Error" record (name, code, version, installationId) is stored in the
    /// outbox at `outboxPath` before this returns. True when the last run did not end cleanly.
    static bool startRun(const std::filesystem::path& markerPath, bool reportsAllowed, const UncleanExit& error,
                         const std::filesystem::path& outboxPath);
};
