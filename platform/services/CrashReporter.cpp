#include "platform/services/CrashReporter.h"

#include "platform/services/CrashMarker.h"
#include "platform/services/ServiceOutbox.h"

bool CrashReporter::startRun(const std::filesystem::path& markerPath, bool reportsAllowed, const UncleanExit& error,
                             const std::filesystem::path& outboxPath)
{
    // The marker is rewritten for this run whatever happens next, so an unclean end is noticed by one start only.
    const bool unclean = CrashMarker::beginRun(markerPath);
    if (!unclean || !reportsAllowed)
        return unclean;
    // Written here and now rather than through a queue: a start that dies early still leaves the record.
    ServiceOutbox outbox(outboxPath);
    if (outbox.isOpen())
        outbox.save("Error", {{"name", error.name},
                              {"code", int64_t{error.code}},
                              {"version", error.version},
                              {"installationId", outbox.installationId()}});
    return unclean;
}
