#pragma once
// Notices a run that ended without its clean shutdown (a crash, a kill): the launch leaves a marker file that only
// a clean exit removes, so the next launch finds it and can record the unclean exit. Nothing runs in a signal
// handler: the marker simply stays behind.
#include <filesystem>
#include <string>

class CrashMarker
{
public:
    /// Starts a run with the marker at `path`: true when the marker of an earlier run was still there (that run
    /// did not end cleanly). Writes this run's marker (its process id and start time).
    static bool beginRun(const std::filesystem::path& path, std::string* previousRun = nullptr);
    /// The run ends cleanly: removes the marker.
    static void endRun(const std::filesystem::path& path);
};
