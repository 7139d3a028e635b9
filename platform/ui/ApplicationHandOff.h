#pragma once
// One player per user: the first `virelo` takes the instance lock ($XDG_RUNTIME_DIR/virelo/app.lock) before
// anything slow and, once launched, serves a socket beside it ($XDG_RUNTIME_DIR/virelo/app.sock); a later
// `virelo FILE...` hands its files to it there and exits, as the phone hands a file to the application that is
// already running, and the running player's window comes to the front (a plain second `virelo` only asks for that).
// The running player answers with the paths it could not read, once it has looked at them (away from its main
// thread: a file's reader may read the whole file). Built on the watch bridge's
// socket server and client, so the same guards hold: a private folder, the peer's user id checked, bounded
// messages.
#include "platform/watchlink/WatchKitServer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui
{

class ApplicationHandOff
{
public:
    /// Told, once and from any thread, which of the handed-over paths could not be read.
    using OpenReply = std::function<void(std::vector<std::string> unreadable)>;
    /// Opens absolute paths handed over by another instance: called on the main queue, it answers through `reply`
    /// when its checks are done (at once, or later from another thread); the other instance hears then.
    using OpenHandler = std::function<void(const std::vector<std::string>& paths, OpenReply reply)>;
    /// Brings the serving instance's window to the user, on the main queue, once the paths of the same request
    /// were handed to the OpenHandler (it does not wait for their checks).
    using RaiseHandler = std::function<void()>;

    /// What handing paths to a running instance came to.
    struct Delivery {
        enum class Outcome {
            delivered,  ///< a running instance took the paths (`unreadable` names those it could not read)
            noInstance, ///< nothing serves the socket
            failed,     ///< an instance serves the socket but did not take the paths (`error` says why)
        };
        Outcome outcome = Outcome::noInstance;
        std::vector<std::string> unreadable; ///< as the caller gave them (also those that name no path: empty)
        std::string error;
    };

    /// The instance lock: whoever holds it is the player of this user. Held until destroyed (or the process
    /// ends, which releases it whatever the way); never inherited by programs the player starts.
    class InstanceLock
    {
    public:
        InstanceLock() = default;
        ~InstanceLock();
        InstanceLock(InstanceLock&& other) noexcept;
        InstanceLock& operator=(InstanceLock&& other) noexcept;
        InstanceLock(const InstanceLock&) = delete;
        InstanceLock& operator=(const InstanceLock&) = delete;

        enum class Result {
            taken,         ///< this object holds the lock now
            heldElsewhere, ///< another process holds it
            unavailable,   ///< the lock file cannot be made or locked (the error says why)
        };
        /// Takes the lock file beside the socket without waiting.
        Result tryLock(const std::filesystem::path& socketPath, std::string* error = nullptr);
        bool isHeld() const { return fd >= 0; }
        void release();

    private:
        int fd = -1;
    };

    /// How a start ends: as the player, or handing its paths to the player that runs.
    struct Claim {
        enum class Role {
            player,     ///< this process holds the instance lock (or no runtime folder allows one player per user)
            handedOver, ///< a running player took the paths (`delivery` tells which it could not read)
            failed,     ///< a player runs (or starts) but took nothing within the patience (`error` says why)
            cannotPlay, ///< no player runs and this process cannot be one (`error` says why); the lock is not held
        };
        Role role = Role::player;
        Delivery delivery;
        InstanceLock lock;
        std::string error;
    };

    explicit ApplicationHandOff(OpenHandler handler, RaiseHandler raise = {});
    ~ApplicationHandOff();
    ApplicationHandOff(const ApplicationHandOff&) = delete;
    ApplicationHandOff& operator=(const ApplicationHandOff&) = delete;

    /// $XDG_RUNTIME_DIR/virelo/app.sock; empty when there is no safe runtime folder.
    static std::filesystem::path defaultSocketPath();
    /// The instance lock file that goes with a socket (app.lock beside app.sock).
    static std::filesystem::path lockPathFor(const std::filesystem::path& socketPath);

    /// Becomes the serving instance. False (with a reason) when another instance already serves the socket or
    /// it cannot be made.
    bool serve(const std::filesystem::path& socketPath, std::string* error = nullptr);
    void stop();

    /// Hands the paths (made absolute) to the instance serving the socket; with `raise`, asks it too to bring its
    /// window to the front once it has taken them. (An instance that does not know the request ignores it.)
    static Delivery deliver(const std::filesystem::path& socketPath, const std::vector<std::string>& paths,
                            bool raise = false);
    /// deliver() as a yes or no: true when a running instance took the paths.
    static bool handToRunningInstance(const std::filesystem::path& socketPath, const std::vector<std::string>& paths,
                                      std::string* error = nullptr);

    /// Says why this process cannot be the player (empty: it can), for example that no window can be shown.
    using PlayerCheck = std::function<std::string()>;

    /// Decides at the very start of a program whether it is the player: hands the paths to a player that serves
    /// the socket and asks it to bring its window to the front; else takes the instance lock and is the player. While
    /// another process holds the lock without serving (it is still starting, or ending), both are tried again every few
    /// milliseconds until `patience` seconds have passed. An empty socket path (no safe runtime folder) makes every
    /// start a player. A `check` is asked once, when no player serves, before this process would become the player:
    /// a reason it gives makes the claim cannotPlay with the lock let go (a player still starting is waited for).
    static Claim claimOrHandOver(const std::filesystem::path& socketPath, const std::vector<std::string>& paths,
                                 double patience = 30.0, const PlayerCheck& check = {});

private:
    watchkit::WatchKitServer server;
};

} // namespace platform::ui
