#pragma once
// A program started directly, with no shell between it and the test, so that how it ended is read from its own wait
// status: a shell's $? is 128+n both after the program exits with 128+n and after a signal n kills it.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport
{

class ProgramRun
{
public:
    /// How a program ended.
    struct End {
        bool exited = false;   ///< it exited (with `status`)
        int status = -1;       ///< its exit status
        int signal = 0;        ///< the signal that killed it (0: none)
        bool timedOut = false; ///< it was still running at the deadline and was killed then
        /// "exited with 1", "killed by signal 11", "still running after the deadline" (for messages).
        std::string describe() const;
        bool exitedWith(int code) const { return exited && !timedOut && status == code; }
    };

    /// Starts arguments[0] (a path) with the arguments, in this process's environment changed by `environment`
    /// ("NAME=value" sets a variable, "NAME" alone removes it); its standard input reads /dev/null, its output and
    /// its errors go into the files.
    ProgramRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const std::filesystem::path& out, const std::filesystem::path& err);
    /// A program still running is killed and waited for.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool started() const { return child > 0; }
    pid_t pid() const { return child; }
    /// Waits up to `seconds` for the program to end; one still running then is killed (timedOut).
    End waitForEnd(double seconds);
    /// Waits up to `seconds` until the program has a handler of its own for `signal` (its /proc status lists the
    /// signal as caught): a sign that it runs its own code, its loading done. False when it ended first, or the time
    /// passed. Looks every millisecond.
    bool waitUntilItCatches(int signal, double seconds);

private:
    pid_t child = -1;
    bool reaped = false;
    End end;
};

/// Reads from `fd` until a whole line has come, the writer has closed its end, or nothing has come for `timeoutMs`;
/// returns all that was read (a started helper's first line: the address it listens on).
std::string readFirstLine(int fd, int timeoutMs);

} // namespace testsupport
