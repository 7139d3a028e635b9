#pragma once
// Advisory lock files held by someone else than the program under test (as a program stopped while it holds one, by
// Ctrl-Z or a debugger), and a look at whether a started program has a file open (as it has a lock file while it
// waits for it).
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace testsupport
{

/// This process holds the flock of a lock file until the object goes (made, with its folder, when missing). The
/// descriptor is close-on-exec: a program the test starts does not hold it too.
class HeldLockFile
{
public:
    explicit HeldLockFile(const std::filesystem::path& lockFile)
    {
        std::error_code ignored;
        std::filesystem::create_directories(lockFile.parent_path(), ignored);
        fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    }
    ~HeldLockFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    HeldLockFile(const HeldLockFile&) = delete;
    HeldLockFile& operator=(const HeldLockFile&) = delete;

    bool isHeld() const { return held; }

private:
    int fd = -1;
    bool held = false;
};

/// True while the process has the file open.
inline bool processOpens(pid_t pid, const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path wanted = fs::canonical(file, error);
    const fs::path proc = "/proc/" + std::to_string(pid);
    for (fs::directory_iterator it(proc / "fd", error), end; !error && it != end; it.increment(error)) {
        std::error_code readError;
        if (fs::read_symlink(it->path(), readError) == wanted && !readError)
            return true;
    }
    return false;
}

/// True while the process runs `program` (it has started it, not a copy of this one before its exec) and has the file
/// open.
inline bool programOpens(pid_t pid, const std::filesystem::path& program, const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    return std::filesystem::read_symlink(proc / "exe", error) == std::filesystem::canonical(program, error) && !error &&
           processOpens(pid, file);
}

/// Another program stopped while it holds an advisory lock file: a child process that takes the flock and keeps it
/// until release() or the end of this object. Its pipes are close-on-exec, so that a program the test starts meanwhile
/// never keeps the child waiting.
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
