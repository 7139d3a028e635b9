#pragma once
// The player's end of the watch remote: a Unix SOCK_SEQPACKET socket in the user's private runtime folder
// ($XDG_RUNTIME_DIR/virelo/watch.sock) carrying the JSON messages of WatchKitProtocol.h.
//
// Each request is handed to the handler on the main queue, in the order the remote sent it, and gets exactly one
// answer: the handler's reply, or an error message when the request could not be read or the reply is too large.
// A server made with a DeferredHandler answers when the handler passes its reply on, possibly later and from another
// thread (work that must not hold up the main thread), and the remote's next requests meanwhile are handled as usual.
// A server made with a plain Handler sends the name-only events posted on the Darwin notify centre while it runs
// to every connected remote. A server made with a RemoteHandler is told which remote asks and addresses events to
// single remotes itself (sendEvent); it is told on the main queue of each remote that has gone.
//
// Guards: the folder must be a directory of this user with mode 0700 (a wider mode of our own folder is
// narrowed); a peer whose user id (SO_PEERCRED) differs from ours is disconnected at once; at most kMaxRemotes
// remotes are connected (the next one gets a "too-many-remotes" error and is closed); messages over
// kMaxMessageBytes are refused; a remote may have kMaxPendingRequests requests awaiting replies (it is not read
// meanwhile) and kMaxQueuedMessages messages waiting to be sent (beyond that it is not reading and is dropped).
//
// One process serves the socket at a time. A server started with IfServed::TakeOver while another process serves
// it waits for that process to end (a clean end or a kill) and then serves in its place; waiting costs nothing: its
// thread sleeps on a pidfd of that process (or, where that process cannot be known, looks again every few seconds).
// Servers that look at the socket and make it (starting, taking over, stopping) take turns through an flock on
// <socket>.lock beside it (platform::FileLock), so that two of them that both find a socket left by a killed process
// cannot each remove it and one then remove the other's fresh socket. A turn is waited for kTurnWaitSeconds at most,
// and not at all once the program is ending (FileLock::programEnding, FileLock::signalArrived: a wait under way ends,
// a later turn is tried once): whoever else holds the lock file (a server stopped in its turn, any process that took
// it) never holds a program up for good, nor its end. A start whose turn does not come fails, saying why; a server
// waiting to take the socket over whose turn does not come once the serving process has ended gives up as such a
// start does (it serves nothing until it is started again), saying so in one line on the standard error; a stop whose
// turn does not come leaves its socket, which the next server finds stale and replaces.
//
// Threads: one I/O thread owns every socket (and does the waiting); start, stop, the handlers, broadcastEvent and
// sendEvent run on the main thread.
#include "platform/watchlink/WatchKitProtocol.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace watchkit
{

class WatchKitServer
{
public:
    /// Answers one request dictionary; nullopt is the null reply.
    using Handler = std::function<std::optional<Dictionary>(const Dictionary& request)>;
    /// Names one connection for as long as the server runs (never 0; not reused).
    using RemoteId = uint64_t;
    /// Answers one request of the given remote; nullopt is the null reply.
    using RemoteHandler = std::function<std::optional<Dictionary>(RemoteId remote, const Dictionary& request)>;
    /// Told that a remote has gone, after every request it sent was handled.
    using RemoteGone = std::function<void(RemoteId remote)>;
    /// Sends the answer to one request: callable from any thread; only the first call counts. When every copy is
    /// dropped without a call, the remote gets an internal error in its place.
    using Responder = std::function<void(std::optional<Dictionary> reply)>;
    /// Takes one request on the main queue and answers it through `respond`, at once or later.
    using DeferredHandler = std::function<void(const Dictionary& request, Responder respond)>;

    static constexpr size_t kMaxPendingRequests = 16;
    /// The longest a server waits for its turn at the socket (others hold it for a look and a bind).
    static constexpr double kTurnWaitSeconds = 5.0;
    static constexpr size_t kMaxQueuedMessages = 64;

    /// Events posted on the Darwin notify centre go to every remote.
    explicit WatchKitServer(Handler handler);
    /// Events go only where sendEvent sends them; `gone` (main queue) hears of every remote that disconnects or is
    /// dropped while the server runs (not of those stop() disconnects).
    WatchKitServer(RemoteHandler handler, RemoteGone gone);
    /// Answers when the handler says; events posted on the Darwin notify centre go to every remote.
    explicit WatchKitServer(DeferredHandler handler);
    ~WatchKitServer();
    WatchKitServer(const WatchKitServer&) = delete;
    WatchKitServer& operator=(const WatchKitServer&) = delete;

    /// What start does when another live process serves the socket.
    enum class IfServed {
        Fail,     ///< the start fails
        TakeOver, ///< the start fails all the same (saying so), and the server serves once that process has ended
    };

    /// Listens at the default socket path. False, with a reason, when there is no safe runtime folder, another
    /// process already serves the socket, the turn at the socket does not come (held too long, or a signal came), or
    /// the socket cannot be made.
    bool start(std::string* error = nullptr, IfServed ifServed = IfServed::Fail);
    /// Listens at the given path; its folder must pass securePrivateFolder. A stale socket left by a process
    /// that is gone is replaced; anything else at the path is left alone and the start fails. With TakeOver, a
    /// socket another process serves leaves the server running but not serving (isRunning, not isServing) until
    /// that process ends; stop() ends the wait.
    bool start(const std::filesystem::path& socketPath, std::string* error = nullptr,
               IfServed ifServed = IfServed::Fail);
    /// Disconnects every remote, stops the I/O thread and removes the socket. Requests not yet handled are
    /// dropped. Idempotent.
    void stop();
    /// Started and not stopped: serving, or waiting to take the socket over.
    bool isRunning() const { return ioThread.joinable(); }
    /// The socket is this server's and it listens there.
    bool isServing() const;
    const std::filesystem::path& socketPath() const { return path; }

    /// Sends a name-only event to every connected remote.
    void broadcastEvent(const std::string& name);
    /// Sends a name-only event to one remote; nothing when it is not connected.
    void sendEvent(RemoteId remote, const std::string& name);
    /// Remotes connected now.
    size_t remoteCount() const;

private:
    struct Core;
    struct PendingAnswer;
    struct ServingProcess;
    struct Claim;
    static Claim claimSocket(const std::filesystem::path& socketPath);
    void run(std::shared_ptr<Core> core, std::filesystem::path socketPath, ServingProcess server);
    static bool waitToServe(Core& core, const std::filesystem::path& socketPath, ServingProcess server);

    std::shared_ptr<Core> core;
    std::filesystem::path path;
    uint64_t darwinSink = 0;
    std::thread ioThread;
};

} // namespace watchkit
