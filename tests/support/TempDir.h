#pragma once
// A private temporary folder for one test, removed with everything in it when the object goes.
#include <filesystem>
#include <map>
#include <string>

namespace testsupport
{

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return dir; }
    /// Path of a file inside the folder (not created).
    std::filesystem::path file(const std::string& name) const { return dir / name; }

private:
    std::filesystem::path dir;
};

/// Writes bytes to a file, replacing it. Returns false on failure.
bool writeFile(const std::filesystem::path& path, const void* data, size_t size);
/// Runs a shell command line (tests only, fixed arguments), returns its exit status.
int runCommand(const std::string& commandLine);
/// Runs a shell command line (tests only, fixed arguments) and returns its standard output without the trailing
/// line break.
std::string commandOutput(const std::string& commandLine);
/// The whole content of a file (empty when it cannot be read).
std::string readTextFile(const std::filesystem::path& path);
/// The "KEY value" lines of a file (a script's report): the first word of each line, and the rest of it.
std::map<std::string, std::string> readKeyValueLines(const std::filesystem::path& path);
/// True when a program is on PATH.
bool haveProgram(const std::string& name);

} // namespace testsupport
