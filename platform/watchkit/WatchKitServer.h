#pragma once
// The player's end of the watch remote: a Unix SOCK_SEQPACKET socket in the user's private runtime folder
// ($XDG_RUNTIME_DIR/virelo/watch.sock) carrying the JSON messages of WatchKitProtocol.h.
//
// Each request is handed to the handler on the main queue, in the order the remote sent it, and gets exactly one
// answer: the handler's reply, or an error message when the request could not be read or the reply is too large.
// Name-only events posted on the Darwin notify centre while the server runs go to every connected remote.
//
// Guards: the folder must be a directory of this user with mode 0700 (a wider mode of our own folder is
// narrowed); a peer whose user id (SO_PEERCRED) differs from ours is disconnected at once; at most kMaxRemotes
// remotes are connected (the next one gets a "too-many-remotes" error and is closed); messages over
// kMaxMessageBytes are refused; a remote may have kMaxPendingRequests requests awaiting replies (it is not read
// meanwhile) and kMaxQueuedMessages messages waiting to be sent (beyond that it is not reading and is dropped).
//
// Threads: one I/O thread owns every socket; start, stop, the handler and broadcastEvent run on the main thread.
#include "platform/watchkit/WatchKitProtocol.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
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

    static constexpr size_t kMaxPendingRequests = 16;
    static constexpr size_t kMaxQueuedMessages = 64;

    explicit WatchKitServer(Handler handler);
    ~WatchKitServer();
    WatchKitServer(const WatchKitServer&) = delete;
    WatchKitServer& operator=(const WatchKitServer&) = delete;

    /// Listens at the default socket path. False, with a reason, when there is no safe runtime folder, another
    /// process already serves the socket, or the socket cannot be made.
    bool start(std::string* error = nullptr);
    /// Listens at the given path; its folder must pass securePrivateFolder. A stale socket left by a process
    /// that is gone is replaced; anything else at the path is left alone and the start fails.
    bool start(const std::filesystem::path& socketPath, std::string* error = nullptr);
    /// Disconnects every remote, stops the I/O thread and removes the socket. Requests not yet handled are
    /// dropped. Idempotent.
    void stop();
    bool isRunning() const { return ioThread.joinable(); }
    const std::filesystem::path& socketPath() const { return path; }

    /// Sends a name-only event to every connected remote.
    void broadcastEvent(const std::string& name);
    /// Remotes connected now.
    size_t remoteCount() const;

private:
    struct Core;
    void run(std::shared_ptr<Core> core, int listenFd);

    std::shared_ptr<Core> core;
    std::filesystem::path path;
    int listenFd = -1;
    dev_t socketDevice = 0;
    ino_t socketInode = 0;
    uint64_t darwinSink = 0;
    std::thread ioThread;
};

} // namespace watchkit
