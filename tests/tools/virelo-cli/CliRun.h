#pragma once
// Runs the real virelo-cli binary on a private library: XDG folders in a temporary folder, ALSA's `file` plugin
// over `null` named in a private ALSA configuration (ALSA_CONFIG_PATH), so what the player writes lands in a
// file byte for byte. Fixtures are made with the real tools (sox, flac, ffmpeg).
#include "tests/support/AlsaTestPcm.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef VIRELO_CLI_PATH
#error "VIRELO_CLI_PATH must name the virelo-cli binary"
#endif

namespace clitest
{

inline std::string quoted(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            result.push_back(line);
    }
    return result;
}

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

/// One private world for the player: Documents, settings, caches, and a capture PCM.
class CliWorld
{
public:
    CliWorld()
    {
        for (const char* folder : {"data/virelo/Documents", "config", "cache", "runtime"})
            std::filesystem::create_directories(temp.path() / folder);
        std::filesystem::permissions(temp.path() / "runtime", std::filesystem::perms::owner_all);
        const std::string config = testsupport::captureConfiguration(captureFile());
        testsupport::writeFile(temp.file("asound.conf"), config.data(), config.size());
    }

    std::filesystem::path documents() const { return temp.path() / "data/virelo/Documents"; }
    std::filesystem::path captureFile() const { return temp.file("capture.raw"); }
    std::filesystem::path file(const std::string& name) const { return temp.file(name); }

    /// Starts `virelo-cli ARGS...` in this world; its output goes to out.txt and err.txt. Returns the process id.
    pid_t start(const std::vector<std::string>& args) const
    {
        // What an earlier run left goes first, so that a wait for this run's output never finds that run's.
        for (const std::filesystem::path& left : {captureFile(), temp.file("out.txt"), temp.file("err.txt")})
            std::filesystem::remove(left);
        const std::vector<std::pair<std::string, std::filesystem::path>> env = {
            {"XDG_DATA_HOME", temp.path() / "data"},
            {"XDG_CONFIG_HOME", temp.path() / "config"},
            {"XDG_CACHE_HOME", temp.path() / "cache"},
            {"XDG_RUNTIME_DIR", temp.path() / "runtime"},
            {"ALSA_CONFIG_PATH", temp.file("asound.conf")},
            {"DBUS_SESSION_BUS_ADDRESS", busAddress.empty() ? std::string("unix:path=/nonexistent") : busAddress}};
        const std::string out = temp.file("out.txt").string();
        const std::string err = temp.file("err.txt").string();
        std::vector<std::string> argvText = {VIRELO_CLI_PATH};
        argvText.insert(argvText.end(), args.begin(), args.end());
        const std::string folder = workingDirectory.string();
        const rlim_t limit = fileSizeLimit;
        const pid_t pid = fork();
        if (pid == 0) {
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            if (limit > 0) {
                // A write past the limit fails (EFBIG) as on a full disk; the signal it would raise stays ignored
                // in the player.
                rlimit size{};
                getrlimit(RLIMIT_FSIZE, &size);
                size.rlim_cur = limit;
                setrlimit(RLIMIT_FSIZE, &size);
                signal(SIGXFSZ, SIG_IGN);
            }
            if (!folder.empty() && chdir(folder.c_str()) != 0)
                _exit(126);
            const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(outFd, 1);
            dup2(errFd, 2);
            std::vector<char*> argv;
            for (std::string& a : argvText)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    /// Waits for a started run to end. A run ended by a signal gets the status a shell shows for it, 128 plus
    /// its number.
    CliResult wait(pid_t pid) const
    {
        CliResult result;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid) {
            if (WIFEXITED(status))
                result.status = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                result.status = 128 + WTERMSIG(status);
        }
        result.out = readText(temp.file("out.txt"));
        result.err = readText(temp.file("err.txt"));
        return result;
    }

    /// As wait, but a run still going after `limit` is killed (SIGKILL: status 137), so that a player that never
    /// ends fails the test instead of stalling it.
    CliResult waitAtMost(pid_t pid, std::chrono::seconds limit) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid > 0) {
            siginfo_t info{};
            // WNOWAIT: the run is only looked at here; wait() collects it.
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return wait(pid);
    }

    CliResult run(const std::vector<std::string>& args) const { return wait(start(args)); }

    /// The arguments of `play` into the capture PCM, paced 20x, followed by more.
    static std::vector<std::string> playArgs(const std::vector<std::string>& more)
    {
        std::vector<std::string> args = {"play", "--device", testsupport::kCapturePcm, "--speed", "20"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    CliResult play(const std::vector<std::string>& more) const { return run(playArgs(more)); }

    /// The session bus the player connects to (empty: none).
    std::string busAddress;
    /// The folder the player runs in (empty: the test's own).
    std::filesystem::path workingDirectory;
    /// The size no file the player writes may grow past, in bytes (0: no limit).
    rlim_t fileSizeLimit = 0;

    /// The captured frames: interleaved signed 32-bit stereo.
    std::vector<int32_t> captured() const
    {
        const std::vector<uint8_t> bytes = testsupport::readBytes(captureFile());
        std::vector<int32_t> samples(bytes.size() / 4);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = testsupport::wordAt(bytes, i * 4);
        return samples;
    }

private:
    testsupport::TempDir temp;
};

/// Runs `virelo-cli watch REQUEST` in the world's folders, its output in files of its own.
inline CliResult watch(const CliWorld& world, const std::string& request)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", world.file("runtime").c_str(), 1);
        setenv("XDG_CONFIG_HOME", world.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", world.file("data").c_str(), 1);
        setenv("XDG_CACHE_HOME", world.file("cache").c_str(), 1);
        const int outFd = open(world.file("watch-out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(world.file("watch-err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(outFd, 1);
        dup2(errFd, 2);
        execl(VIRELO_CLI_PATH, VIRELO_CLI_PATH, "watch", request.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    CliResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = readText(world.file("watch-out.txt"));
    result.err = readText(world.file("watch-err.txt"));
    return result;
}

/// Runs a tool command line (fixed arguments); fails the test when it fails.
inline void tool(const std::string& commandLine)
{
    ASSERT_EQ(testsupport::runCommand(commandLine + " >/dev/null 2>&1"), 0) << commandLine;
}

/// The lines of the run's errors that hold `part`.
inline std::vector<std::string> errorLinesWith(const CliResult& result, const std::string& part)
{
    std::vector<std::string> found;
    for (const std::string& line : lines(result.err))
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

/// A 440 Hz stereo tone of 16 bits at 44.1 kHz made by sox at Documents/Album/a1.wav.
inline void makeAlbumTone(const CliWorld& world, double seconds)
{
    std::filesystem::create_directories(world.documents() / "Album");
    tool("sox -n -r 44100 -b 16 -c 2 " + quoted(world.documents() / "Album" / "a1.wav") + " synth " +
         std::to_string(seconds) + " sine 440 vol 0.3");
}

/// Decodes any file sox reads into interleaved signed 32-bit samples (an independent decoder).
inline std::vector<int32_t> decodeWithSox(const std::filesystem::path& file, const std::filesystem::path& scratch)
{
    const std::filesystem::path raw = scratch / "decoded.raw";
    EXPECT_EQ(testsupport::runCommand("sox " + quoted(file) + " -t raw -e signed-integer -b 32 -L " + quoted(raw)), 0);
    const std::vector<uint8_t> bytes = testsupport::readBytes(raw);
    std::vector<int32_t> samples(bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = testsupport::wordAt(bytes, i * 4);
    return samples;
}

/// Index of the first non-zero sample, or the size.
inline size_t firstNonZero(const std::vector<int32_t>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0)
            return i;
    }
    return samples.size();
}

/// Index of the last non-zero sample plus one, or 0.
inline size_t endOfNonZero(const std::vector<int32_t>& samples)
{
    size_t end = samples.size();
    while (end > 0 && samples[end - 1] == 0)
        --end;
    return end;
}

/// Where `expected` starts in `captured`, aligned on the last non-zero sample of each and checked sample for
/// sample; -1 when it does not appear there whole. The player's volume glides up from silence over its first
/// 50 ms, so the first `fadeFrames` frames may be quieter than the source (never louder); everything after them
/// must be equal.
inline int64_t findExact(const std::vector<int32_t>& captured, const std::vector<int32_t>& expected,
                         size_t fadeFrames = 2205)
{
    const size_t capturedEnd = endOfNonZero(captured);
    const size_t expectedEnd = endOfNonZero(expected);
    if (expectedEnd == 0 || capturedEnd < expectedEnd || (capturedEnd - expectedEnd) % 2 != 0)
        return -1;
    const size_t start = capturedEnd - expectedEnd;
    if (captured.size() - start < expected.size())
        return -1;
    for (size_t i = 0; i < expected.size(); ++i) {
        const int64_t c = captured[start + i];
        const int64_t e = expected[i];
        if (i < fadeFrames * 2 ? (c > 0) != (e > 0) && c != 0 : c != e)
            return -1;
        if (i < fadeFrames * 2 && std::llabs(c) > std::llabs(e) + 256)
            return -1;
    }
    for (size_t i = 0; i < start; ++i) {
        if (captured[i] != 0)
            return -1; // something else played before the song
    }
    return static_cast<int64_t>(start);
}

} // namespace clitest
