/*
 * Runs a program with its own environment, output files and signal state, and reports how it
 * ended. The constructor starts it, waitUntilItCatches() can then wait for a signal handler to be
 * installed, and waitForEnd() collects the process within a deadline. The child's pid and the
 * reaped flag link these steps: once the process is collected, no method signals or waits for that
 * pid again. readFirstLine() is a separate helper for text arriving on a descriptor.
 */
#include "tests/support/ProgramRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport
{

// The deadline is checked first because a program killed for overrunning it normally has a signal
// recorded too.
std::string ProgramRun::End::describe() const
{
    if (timedOut)
        return "still running after the deadline";
    if (exited)
        return "exited with " + std::to_string(status);
    if (signal != 0)
        return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "not started";
}

ProgramRun::ProgramRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       const std::filesystem::path& out, const std::filesystem::path& err)
{
    if (arguments.empty())
        return;
    // Keyed by name so that a change replaces the inherited entry instead of adding a second one.
    std::map<std::string, std::string> variables;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry = *e;
        // Split at the first '=', so X=a=b has the value a=b.
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    // "NAME=value" sets a variable, "NAME=" sets it to empty text, and a bare "NAME" removes it.
    // Later changes win over earlier ones.
    for (const std::string& change : environment) {
        const size_t equals = change.find('=');
        if (equals == std::string::npos)
            variables.erase(change);
        else
            variables[change.substr(0, equals)] = change.substr(equals + 1);
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    // These point into the strings of entries and args, so both vectors have to be complete before
    // the pointers are taken and must live until the spawn.
    std::vector<char*> envp, argv;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program reads end of file at once instead of sharing the test's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The program gets the default dispositions and an empty mask, as from a shell (the test program may block or
    // ignore some for itself).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // No search in PATH takes place: the first argument has to be a usable path. The pid is stored
    // only on success, and the other methods take no action without it.
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0)
        child = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ProgramRun::~ProgramRun()
{
    // A collected pid may already belong to another process, so it is signalled only while it has
    // not been reaped.
    if (child > 0 && !reaped) {
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
}

ProgramRun::End ProgramRun::waitForEnd(double seconds)
{
    // Once the end has been collected, further calls return the same record.
    if (child <= 0 || reaped)
        return end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        // Does not block, so the deadline can be checked between looks. As the look comes first, a
        // program that has already ended is reported properly even with a deadline of zero.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        // An interrupted call is tried again; another error returns the record unchanged.
        if (done < 0 && errno != EINTR)
            return end;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // The status is still decoded below, so after the kill the record normally holds
            // signal 9 as well.
            end.timedOut = true;
            break;
        }
        // The end is looked for every few milliseconds until the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaped = true;
    end.exited = WIFEXITED(status);
    // -1 marks a program that did not exit by itself, as 0 would look like success.
    end.status = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

bool ProgramRun::waitUntilItCatches(int signal, double seconds)
{
    // The range matches the 64-bit mask below and keeps the shift valid.
    if (child <= 0 || reaped || signal < 1 || signal > 64)
        return false;
    const std::string statusFile = "/proc/" + std::to_string(child) + "/status";
    // Signal n is bit n - 1: signal 15 gives 1 << 14, or 0x4000.
    const unsigned long long bit = 1ull << (signal - 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // An ended program is left for waitForEnd to collect.
        siginfo_t info{};
        // The call also returns 0 when nothing has ended, leaving si_pid at zero, so the pid has
        // to be compared too.
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
            return false;
        // Opened anew in each round to get the current state of the process.
        std::ifstream status(statusFile);
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) == 0) {
                // The mask is hexadecimal and follows the seven characters of the label. With
                // 0000000000004002, signals 2 and 15 are caught, so a test for 0x4000 succeeds.
                if ((std::stoull(line.substr(7), nullptr, 16) & bit) != 0)
                    return true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The timeout bounds each wait for more bytes, not the call as a whole. The text may run on past
// the newline, and has none when the wait timed out or the writer closed first, so the caller has
// to look for it.
std::string readFirstLine(int fd, int timeoutMs)
{
    std::string text;
    pollfd p{fd, POLLIN, 0};
    while (text.find('\n') == std::string::npos && ::poll(&p, 1, timeoutMs) > 0) {
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // poll() also reports a closed writer as ready; read() then returns 0, which ends the
        // loop.
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

} // namespace testsupport
