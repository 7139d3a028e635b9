#pragma once
// An exclusive advisory lock (flock) on a lock file, held while the object lives, which programs of this user take to
// keep their work on a shared file apart. The wait for it is bounded, and ends when a signal that ends the program
// comes (signalArrived): a program stopped while it holds the lock (Ctrl-Z, a debugger), or any other process that
// keeps it, must neither stall the others for good nor keep them from ending. The wait asks again every millisecond,
// since a blocking flock could be neither bounded nor ended without a signal of its own; holders keep the lock for a
// short piece of work, so a waiting program gets it soon, also between another's many turns.
#include "platform/foundation/FileDescriptor.h"

#include <filesystem>

namespace platform
{

class FileLock
{
public:
    /// How the wait for the lock ended.
    enum class Outcome {
        Held,        ///< this object holds the lock
        TooLong,     ///< another holder kept it for the whole patience
        SignalCame,  ///< a signal that ends the program came while it waited
        Unavailable, ///< the lock file cannot be opened or made, or locked there (no locks on that file system)
    };

    /// What the lock file may be.
    enum class Links {
        Follow, ///< a symbolic link at its path is followed
        Refuse, ///< a symbolic link at its path makes the lock Unavailable
    };

    /// Opens the lock file (made with mode 0600 when missing; never removed) and takes the lock, waiting at most
    /// `patienceSeconds` for another holder to let it go (0: one try).
    FileLock(const std::filesystem::path& lockFile, double patienceSeconds, Links links = Links::Follow);
    /// Lets the lock go.
    ~FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return outcome_ == Outcome::Held; }
    Outcome outcome() const { return outcome_; }

    /// A signal that ends the program came (called from its handler: async-signal-safe). Every wait under way at
    /// that moment, in any thread, ends at once (SignalCame), so that the program's own handling of the signal goes
    /// on (its main thread may be the one waiting). Waits that start later are not affected.
    static void signalArrived() noexcept;

private:
    FileDescriptor fd;
    Outcome outcome_ = Outcome::Unavailable;
};

} // namespace platform
