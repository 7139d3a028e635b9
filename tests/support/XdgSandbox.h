#pragma once
// Points the XDG folders (data, config, cache, runtime, music) at a private temporary folder for one test and
// re-reads the user defaults from there; restores the previous variables when it goes, leaving the user defaults
// in memory only.
#include "tests/support/TempDir.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace testsupport
{

class XdgSandbox
{
public:
    XdgSandbox();
    ~XdgSandbox();
    XdgSandbox(const XdgSandbox&) = delete;
    XdgSandbox& operator=(const XdgSandbox&) = delete;

    const std::filesystem::path& root() const { return temp.path(); }
    std::filesystem::path dataHome() const { return temp.path() / "data"; }
    std::filesystem::path configHome() const { return temp.path() / "config"; }
    std::filesystem::path cacheHome() const { return temp.path() / "cache"; }
    std::filesystem::path runtimeDir() const { return temp.path() / "runtime"; }
    std::filesystem::path musicDir() const { return temp.path() / "Music"; }
    /// $XDG_DATA_HOME/virelo/Documents (created).
    std::filesystem::path documents() const;
    /// Empties the user defaults of this sandbox, the file and the store, for the next test of a suite that shares
    /// the sandbox. A background write an earlier test handed over is let run first: it would otherwise put the
    /// earlier test's values back into the file (or the store would write them while it reads the file again).
    void clearUserDefaults() const;

private:
    TempDir temp;
    std::map<std::string, std::optional<std::string>> saved;
};

} // namespace testsupport
