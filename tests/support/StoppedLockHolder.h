#pragma once
// Another program stopped while it holds an advisory lock file (Ctrl-Z, a debugger): a child process that takes the
// flock and keeps it until release() or the end of this object. Its pipes are close-on-exec, so that a program the
// test starts meanwhile never keeps the child waiting.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

class StoppedLockHolder
{
public:
    explicit StoppedLockHolder(const std::filesystem::path& lockFile)
    {
        int ready[2], hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0)
            return;
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char taken = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            [[maybe_unused]] const ssize_t told = ::write(ready[1], &taken, 1);
            char byte = 0;
            while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        releaseFd = hold[1];
        char taken = 0;
        while (::read(ready[0], &taken, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        holding = taken == 1;
    }
    ~StoppedLockHolder() { release(); }
    StoppedLockHolder(const StoppedLockHolder&) = delete;
    StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;

    /// The child holds the lock.
    bool holds() const { return holding; }
    /// The child lets the lock go and ends.
    void release()
    {
        if (releaseFd >= 0)
            ::close(releaseFd);
        releaseFd = -1;
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        child = -1;
    }

private:
    pid_t child = -1;
    int releaseFd = -1;
    bool holding = false;
};

} // namespace testsupport
