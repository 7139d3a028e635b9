#pragma once
// An exclusive advisory lock (flock) on a lock file, held while the object lives, which programs of this user take to
// keep their work on a shared file apart. The wait for it is bounded, and a program that is ending waits no more: a
// program stopped while it holds the lock (Ctrl-Z, a debugger), or any other process that keeps it, must neither stall
// the others for good nor keep them from ending. Once the program is ending (programEnding: its end began, or a signal
// that ends it came), every wait under way ends at once and a later one tries once only; only the save a program makes
// as it ends waits its bound then (WhileEnding::Wait), and a signal that comes during that wait ends it too. The wait
// asks again every millisecond, since a blocking flock could be neither bounded nor ended without a signal of its own;
// holders keep the lock for a short piece of work, so a waiting program gets it soon, also between another's many
// turns.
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
        Ending,      ///< another holder kept it and the program is ending (for a WhileEnding::Wait: a signal came)
        Unavailable, ///< the lock file cannot be opened or made, or locked there (no locks on that file system)
    };

    /// What the lock file may be.
    enum class Links {
        Follow, ///< a symbolic link at its path is followed
        Refuse, ///< a symbolic link at its path makes the lock Unavailable
    };

    /// Whether the wait goes on once the program is ending.
    enum class WhileEnding {
        GiveUp, ///< one try once the program is ending; a wait under way ends when it starts ending
        Wait,   ///< the whole patience whatever came before (the save as the program ends); a signal during it ends it
    };

    /// Opens the lock file (made with mode 0600 when missing; never removed) and takes the lock, waiting at most
    /// `patienceSeconds` for another holder to let it go (0: one try).
    FileLock(const std::filesystem::path& lockFile, double patienceSeconds, Links links = Links::Follow,
             WhileEnding whileEnding = WhileEnding::GiveUp);
    /// Lets the lock go.
    ~FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return outcome_ == Outcome::Held; }
    Outcome outcome() const { return outcome_; }

    /// The program is ending (its end began: a window closed, a quit asked for, a list played out): the waits of
    /// every thread give up from now on, but for the save as it ends. Async-signal-safe; never undone.
    static void programEnding() noexcept;
    /// A signal that ends the program came (called from its handler): the program is ending, and a wait of the save
    /// as it ends, under way at that moment, ends too. Async-signal-safe.
    static void signalArrived() noexcept;
    /// The program is ending (programEnding or signalArrived was called).
    static bool isProgramEnding() noexcept;
    /// Forgets that the program is ending (tests that end a program's run in their own process, then go on).
    static void resetForTesting() noexcept;

private:
    FileDescriptor fd;
    Outcome outcome_ = Outcome::Unavailable;
};

} // namespace platform
