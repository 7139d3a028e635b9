#include "platform/watchlink/WatchKitServer.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/FileLock.h"
#include "platform/watchlink/DarwinNotifyCenter.h"
#include "platform/watchlink/WatchKitSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// glibc 2.36 declares pidfd_open without C linkage for C++ (later versions have it, which this does not disturb).
extern "C" {
#include <sys/pidfd.h>
}

namespace watchkit
{

namespace
{

bool failWith(std::string* error, std::string reason)
{
    if (error != nullptr)
        *error = std::move(reason);
    return false;
}

/// Sends one whole packet without blocking; the result of send().
ssize_t sendPacket(int fd, const std::string& text)
{
    return ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Messages read from one remote per turn of the loop, so one busy remote cannot starve the others.
constexpr int kReadsPerTurn = 8;
// Send buffer of each connection: room for a few messages of the largest size.
constexpr int kSendBufferBytes = 256 * 1024;
// How often a server waiting to take the socket over looks at it again when the process serving it cannot be
// waited for (unknown, or out of sight of pidfd_open).
constexpr int kLookAgainMs = 2000;

/// Takes, for the object's life, the turn of one server at the socket: a FileLock on <socket>.lock, a file that is
/// never removed, waited for at most kTurnWaitSeconds. Where the lock file cannot be made (a folder that cannot be
/// written, where the bind fails anyway) the server goes ahead without it.
platform::FileLock takeTurn(const std::filesystem::path& socketPath)
{
    std::filesystem::path lockFile = socketPath;
    lockFile += ".lock";
    return platform::FileLock(lockFile, WatchKitServer::kTurnWaitSeconds, platform::FileLock::Links::Refuse);
}

/// Why a turn did not come, naming the lock file: a sentence part, empty when the server may go ahead.
std::string turnRefusal(const platform::FileLock& turn, const std::filesystem::path& socketPath)
{
    const std::string lockFile = socketPath.string() + ".lock";
    switch (turn.outcome()) {
    case platform::FileLock::Outcome::TooLong: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", WatchKitServer::kTurnWaitSeconds);
        return "another process has held " + lockFile + " for " + seconds + " s";
    }
    case platform::FileLock::Outcome::Ending:
        return "the program is ending while another process holds " + lockFile;
    case platform::FileLock::Outcome::Held:
    case platform::FileLock::Outcome::Unavailable:
        break;
    }
    return {};
}

} // namespace

/// The process that serves the socket, which a server taking it over waits for.
struct WatchKitServer::ServingProcess {
    platform::FileDescriptor pidfd; ///< readable once it has ended; none when it could not be had
    bool ended = false;             ///< it had ended already when it was looked for
};

/// What a server found at the socket path, and made there.
struct WatchKitServer::Claim {
    int fd = -1;           ///< the listening socket, when the socket is now this server's
    dev_t device = 0;      ///< and the socket file's identity
    ino_t inode = 0;       ///<
    bool served = false;   ///< another process serves the socket
    ServingProcess server; ///< that process
    /// How the wait for the turn ended; without the turn (TooLong, Ending) nothing was looked at.
    platform::FileLock::Outcome turn = platform::FileLock::Outcome::Held;
    std::string error; ///< why the socket is not this server's
};

/// Makes the socket at the path and listens there, unless a live server listens there already. A socket nobody
/// listens on is stale (its server was killed) and is replaced; anything else at the path is left alone.
WatchKitServer::Claim WatchKitServer::claimSocket(const std::filesystem::path& socketPath)
{
    Claim claim;
    const platform::FileLock turn = takeTurn(socketPath);
    claim.turn = turn.outcome();
    if (std::string refusal = turnRefusal(turn, socketPath); !refusal.empty()) {
        claim.error = std::move(refusal);
        return claim;
    }
    struct stat st = {};
    if (::lstat(socketPath.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            claim.error = "something other than a socket is at " + socketPath.string();
            return claim;
        }
        const int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (probe >= 0) {
            sockaddr_un addr = {};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.native().size());
            const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
            // EAGAIN: the listener's backlog is full; it lives, but who it is cannot be asked.
            if (connected || errno == EAGAIN) {
                claim.served = true;
                claim.error = "another process already serves " + socketPath.string();
                // Opened at once, under the turn: a pid kept for later could name another process by then.
                if (const std::optional<pid_t> pid = connected ? peerPid(probe) : std::nullopt) {
                    const int pidfd = ::pidfd_open(*pid, 0);
                    claim.server.ended = pidfd < 0 && errno == ESRCH;
                    claim.server.pidfd = platform::FileDescriptor(pidfd);
                }
            }
            ::close(probe);
            if (claim.served)
                return claim;
        }
        ::unlink(socketPath.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        claim.error = std::string("socket: ") + std::strerror(errno);
        return claim;
    }
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.native().size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::chmod(socketPath.c_str(), 0600) != 0 || ::lstat(socketPath.c_str(), &st) != 0) {
        // In use: made meanwhile by a process that does not take turns (an older player); it is looked at again.
        claim.served = errno == EADDRINUSE;
        claim.error = claim.served
                          ? "another process already serves " + socketPath.string()
                          : std::string("cannot listen at ") + socketPath.string() + ": " + std::strerror(errno);
        ::close(fd);
        return claim;
    }
    claim.fd = fd;
    claim.device = st.st_dev;
    claim.inode = st.st_ino;
    return claim;
}

struct WatchKitServer::Core {
    struct Remote {
        int fd = -1;
        std::deque<std::string> outbox;
        size_t pending = 0; ///< requests handed to the main queue and not yet answered
        bool drop = false;  ///< not reading: close it
    };

    /// Every handler is held in the deferred form: a plain one answers at once.
    using DeferredRemoteHandler = std::function<void(RemoteId, const Dictionary&, Responder)>;

    Core(DeferredRemoteHandler h, RemoteGone g, bool forward)
        : handler(std::move(h)), gone(std::move(g)), forwardDarwin(forward)
    {
    }

    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }

    /// Queues a message for a remote (main thread); `answer` marks the answer to one of its requests.
    void deliver(uint64_t remoteId, std::string text, bool answer)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto found = remotes.find(remoteId);
            if (found == remotes.end())
                return;
            Remote& remote = found->second;
            if (answer && remote.pending > 0)
                --remote.pending;
            if (remote.outbox.size() >= kMaxQueuedMessages)
                remote.drop = true;
            else
                remote.outbox.push_back(std::move(text));
        }
        wake();
    }

    void broadcast(const std::string& text)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Nobody to tell: the I/O thread sleeps on.
            if (remotes.empty())
                return;
            for (auto& [id, remote] : remotes) {
                if (remote.outbox.size() >= kMaxQueuedMessages)
                    remote.drop = true;
                else
                    remote.outbox.push_back(text);
            }
        }
        wake();
    }

    /// Runs on the main queue: answers one message read from a remote (a request through the handler).
    void answer(const std::shared_ptr<Core>& self, uint64_t remoteId, const WatchMessage& message);

    /// Runs on the main queue: tells the owner that a remote has gone.
    void remoteGone(uint64_t remoteId)
    {
        if (running.load(std::memory_order_acquire) && gone)
            gone(remoteId);
    }

    const DeferredRemoteHandler handler;
    const RemoteGone gone;
    const bool forwardDarwin; ///< events posted on the Darwin notify centre go to every remote
    std::atomic<bool> running{false};
    std::atomic<bool> serving{false}; ///< listening at the socket (not waiting to take it over)
    int wakeFd = -1;
    // The listening socket and its file's identity: set by start, or by the I/O thread when it takes the socket over;
    // read by stop once that thread has ended.
    int listenFd = -1;
    dev_t socketDevice = 0;
    ino_t socketInode = 0;
    mutable std::mutex mutex;
    std::map<uint64_t, Remote> remotes; // guarded by mutex; the fds are used by the I/O thread only
    uint64_t nextRemoteId = 1;          // I/O thread
};

/// The answer owed to one request: sent once, on the main thread, to the core that read the request while it
/// still serves; an internal error when nobody answered.
struct WatchKitServer::PendingAnswer {
    PendingAnswer(std::weak_ptr<Core> c, uint64_t remote, int64_t request)
        : core(std::move(c)), remoteId(remote), id(request)
    {
    }
    ~PendingAnswer() { send(encodeMessage(WatchMessage::failure(id, kErrorInternal))); }
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    void reply(std::optional<Dictionary> body)
    {
        std::string text = encodeMessage(WatchMessage::reply(id, std::move(body)));
        if (text.size() > kMaxMessageBytes)
            text = encodeMessage(WatchMessage::failure(id, kErrorReplyTooLarge));
        send(std::move(text));
    }
    void send(std::string text)
    {
        if (sent.exchange(true, std::memory_order_acq_rel))
            return;
        auto put = [weak = core, remote = remoteId, text = std::move(text)]() mutable {
            if (auto c = weak.lock(); c != nullptr && c->running.load(std::memory_order_acquire))
                c->deliver(remote, std::move(text), true);
        };
        // Answers are queued for sending on the main thread, as events are; one given there goes out at once.
        if (dispatch::isMainThread())
            put();
        else
            dispatch::mainQueue().async(std::move(put));
    }

    const std::weak_ptr<Core> core;
    const uint64_t remoteId;
    const int64_t id;
    std::atomic<bool> sent{false};
};

void WatchKitServer::Core::answer(const std::shared_ptr<Core>& self, uint64_t remoteId, const WatchMessage& message)
{
    if (!running.load(std::memory_order_acquire))
        return;
    if (message.type != MessageType::Request) {
        deliver(remoteId, encodeMessage(message), true);
        return;
    }
    auto pending = std::make_shared<PendingAnswer>(self, remoteId, *message.id);
    try {
        handler(remoteId, *message.body.dictionaryIf(),
                [pending](std::optional<Dictionary> reply) { pending->reply(std::move(reply)); });
    } catch (const std::exception&) {
        pending->send(encodeMessage(WatchMessage::failure(message.id, kErrorInternal)));
    }
}

WatchKitServer::WatchKitServer(Handler handler)
    : core(std::make_shared<Core>([plain = std::move(handler)](RemoteId, const Dictionary& request,
                                                               const Responder& respond) { respond(plain(request)); },
                                  nullptr, true))
{
}

WatchKitServer::WatchKitServer(RemoteHandler handler, RemoteGone gone)
    : core(std::make_shared<Core>(
          [remoteHandler = std::move(handler)](RemoteId remote, const Dictionary& request, const Responder& respond) {
              respond(remoteHandler(remote, request));
          },
          std::move(gone), false))
{
}

WatchKitServer::WatchKitServer(DeferredHandler handler)
    : core(std::make_shared<Core>(
          [deferred = std::move(handler)](RemoteId, const Dictionary& request, Responder respond) {
              deferred(request, std::move(respond));
          },
          nullptr, true))
{
}

WatchKitServer::~WatchKitServer()
{
    stop();
}

bool WatchKitServer::start(std::string* error, IfServed ifServed)
{
    const std::filesystem::path socket = defaultSocketPath();
    if (socket.empty())
        return failWith(error, "no private runtime folder for the watch socket");
    return start(socket, error, ifServed);
}

bool WatchKitServer::start(const std::filesystem::path& socketPath, std::string* error, IfServed ifServed)
{
    if (isRunning())
        return failWith(error, "already running");
    if (!fitsSocketAddress(socketPath))
        return failWith(error, "socket path is empty or too long: " + socketPath.string());
    if (!securePrivateFolder(socketPath.parent_path(), error))
        return false;

    core->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (core->wakeFd < 0)
        return failWith(error, std::string("eventfd: ") + std::strerror(errno));
    Claim claim = claimSocket(socketPath);
    const bool waiting = claim.fd < 0 && claim.served && ifServed == IfServed::TakeOver;
    if (claim.fd < 0 && !waiting) {
        ::close(core->wakeFd);
        core->wakeFd = -1;
        return failWith(error, std::move(claim.error));
    }
    path = socketPath;
    core->listenFd = claim.fd;
    core->socketDevice = claim.device;
    core->socketInode = claim.inode;
    core->serving.store(!waiting, std::memory_order_release);
    core->running.store(true, std::memory_order_release);
    if (core->forwardDarwin) {
        std::weak_ptr<Core> weak = core;
        darwinSink = DarwinNotifyCenter::getDarwinNotifyCenter().addSink([weak](const std::string& name) {
            if (auto c = weak.lock(); c != nullptr && c->running.load(std::memory_order_acquire))
                c->broadcast(encodeMessage(WatchMessage::event(name)));
        });
    }
    ioThread = std::thread(&WatchKitServer::run, this, core, socketPath, std::move(claim.server));
    if (waiting)
        return failWith(error, claim.error + "; it is served here once that process ends");
    return true;
}

void WatchKitServer::stop()
{
    if (!isRunning())
        return;
    if (darwinSink != 0)
        DarwinNotifyCenter::getDarwinNotifyCenter().removeSink(darwinSink);
    darwinSink = 0;
    core->running.store(false, std::memory_order_release);
    core->wake();
    ioThread.join();
    core->serving.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(core->mutex);
        for (auto& [id, remote] : core->remotes)
            ::close(remote.fd);
        core->remotes.clear();
    }
    if (core->listenFd >= 0) {
        // Remove the socket only while it is still the one we made: in turn with the servers that may be taking
        // it over, so that one's fresh socket is never taken for ours. Without the turn it stays: once closed, it
        // is a stale socket, which the next server replaces.
        {
            const platform::FileLock turn = takeTurn(path);
            struct stat st = {};
            if (turnRefusal(turn, path).empty() && ::lstat(path.c_str(), &st) == 0 && st.st_dev == core->socketDevice &&
                st.st_ino == core->socketInode)
                ::unlink(path.c_str());
        }
        ::close(core->listenFd);
        core->listenFd = -1;
    }
    ::close(core->wakeFd);
    core->wakeFd = -1;
    // A later start gets a fresh core: answers still queued for this one find it stopped.
    core = std::make_shared<Core>(core->handler, core->gone, core->forwardDarwin);
}

bool WatchKitServer::isServing() const
{
    return core->serving.load(std::memory_order_acquire);
}

void WatchKitServer::broadcastEvent(const std::string& name)
{
    if (core->running.load(std::memory_order_acquire))
        core->broadcast(encodeMessage(WatchMessage::event(name)));
}

void WatchKitServer::sendEvent(RemoteId remote, const std::string& name)
{
    if (core->running.load(std::memory_order_acquire))
        core->deliver(remote, encodeMessage(WatchMessage::event(name)), false);
}

size_t WatchKitServer::remoteCount() const
{
    std::lock_guard<std::mutex> lock(core->mutex);
    return core->remotes.size();
}

bool WatchKitServer::waitToServe(Core& c, const std::filesystem::path& socketPath, ServingProcess server)
{
    // Sleeps until stop() wakes the thread (false), the process behind `pidfd` ends or, without one, the time to
    // look again has come (true).
    auto sleep = [&c](int pidfd) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point lookAgain = Clock::now() + std::chrono::milliseconds(kLookAgainMs);
        for (;;) {
            int timeout = -1;
            if (pidfd < 0)
                timeout = static_cast<int>(std::max<Clock::rep>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(lookAgain - Clock::now()).count()));
            pollfd fds[2] = {{c.wakeFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
            const int n = ::poll(fds, pidfd >= 0 ? 2 : 1, timeout);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (fds[0].revents != 0) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t r = ::read(c.wakeFd, &count, sizeof count);
            }
            if (!c.running.load(std::memory_order_acquire))
                return false;
            if (n == 0 || (pidfd >= 0 && fds[1].revents != 0))
                return true;
            // Woken for nothing to do here: sleep on.
        }
    };

    bool lookedAtOnce = false;
    for (;;) {
        // Ended by the time it was looked for: look again at once, though only once in a row (a socket still served
        // in the name of a process that has ended, whose child keeps its listener, is looked at on the slow timer).
        const bool lookNow = server.ended && !lookedAtOnce;
        lookedAtOnce = lookNow;
        const bool awake = lookNow || sleep(server.pidfd.get());
        server = ServingProcess();
        if (!awake)
            return false;
        // The folder is judged again: it may have been changed meanwhile.
        if (!securePrivateFolder(socketPath.parent_path()))
            return false;
        Claim claim = claimSocket(socketPath);
        if (claim.fd >= 0) {
            c.listenFd = claim.fd;
            c.socketDevice = claim.device;
            c.socketInode = claim.inode;
            c.serving.store(true, std::memory_order_release);
            return true;
        }
        // The turn did not come: not served here, as at a start, said in one line (the start that waited has
        // returned long ago). A signal ends the program: nothing to say.
        if (claim.turn == platform::FileLock::Outcome::TooLong)
            std::fprintf(stderr, "virelo: %s is not served here: %s\n", socketPath.c_str(), claim.error.c_str());
        // Something that is not a socket, or a socket that cannot be made: nothing to serve here.
        if (!claim.served)
            return false;
        server = std::move(claim.server);
    }
}

void WatchKitServer::run(std::shared_ptr<Core> c, std::filesystem::path socketPath, ServingProcess server)
{
    if (c->listenFd < 0 && !waitToServe(*c, socketPath, std::move(server)))
        return;
    const int listener = c->listenFd;
    std::vector<char> buffer(kMaxMessageBytes + 1);
    const uid_t self = ::getuid();
    std::weak_ptr<Core> weak = c;

    auto post = [&](uint64_t remoteId, WatchMessage message) {
        dispatch::mainQueue().async([weak, remoteId, message = std::move(message)] {
            if (auto core = weak.lock())
                core->answer(core, remoteId, message);
        });
    };
    // Queued after the remote's requests, so the owner hears of its end after their answers.
    auto postGone = [&](uint64_t remoteId) {
        if (!c->gone)
            return;
        dispatch::mainQueue().async([weak, remoteId] {
            if (auto core = weak.lock())
                core->remoteGone(remoteId);
        });
    };

    while (c->running.load(std::memory_order_acquire)) {
        // What to wait for: the wake-up, new connections, and per remote input (unless it has too many
        // requests pending) and output (when something waits to be sent).
        std::vector<pollfd> fds;
        std::vector<uint64_t> ids;
        fds.push_back({c->wakeFd, POLLIN, 0});
        fds.push_back({listener, POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(c->mutex);
            for (auto it = c->remotes.begin(); it != c->remotes.end();) {
                if (it->second.drop) {
                    ::close(it->second.fd);
                    postGone(it->first);
                    it = c->remotes.erase(it);
                    continue;
                }
                short events = 0;
                if (it->second.pending < kMaxPendingRequests)
                    events |= POLLIN;
                if (!it->second.outbox.empty())
                    events |= POLLOUT;
                fds.push_back({it->second.fd, events, 0});
                ids.push_back(it->first);
                ++it;
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(c->wakeFd, &count, sizeof count);
        }
        if (!c->running.load(std::memory_order_acquire))
            break;

        if ((fds[1].revents & POLLIN) != 0) {
            for (;;) {
                const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                if (!peerHasUid(fd, self)) {
                    ::close(fd); // another user's process: told nothing
                    continue;
                }
                std::unique_lock<std::mutex> lock(c->mutex);
                if (c->remotes.size() >= kMaxRemotes) {
                    lock.unlock();
                    sendPacket(fd, encodeMessage(WatchMessage::failure(std::nullopt, kErrorTooManyRemotes)));
                    ::close(fd);
                    continue;
                }
                ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
                c->remotes[c->nextRemoteId++].fd = fd;
            }
        }

        for (size_t i = 0; i < ids.size(); ++i) {
            const pollfd& p = fds[i + 2];
            const uint64_t id = ids[i];
            bool gone = (p.revents & (POLLERR | POLLNVAL)) != 0;

            // Output first: a remote that hung up may still have had its answers sent.
            if (!gone && (p.revents & POLLOUT) != 0) {
                std::lock_guard<std::mutex> lock(c->mutex);
                Core::Remote& remote = c->remotes[id];
                while (!remote.outbox.empty()) {
                    if (sendPacket(p.fd, remote.outbox.front()) >= 0) {
                        remote.outbox.pop_front();
                    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                        break;
                    } else {
                        gone = true;
                        break;
                    }
                }
            }

            // A hang-up without input left (or while its input is not read): nobody to answer any more.
            if ((p.revents & (POLLHUP | POLLIN)) == POLLHUP)
                gone = true;
            if (!gone && (p.revents & POLLIN) != 0) {
                for (int turn = 0; turn < kReadsPerTurn; ++turn) {
                    {
                        std::lock_guard<std::mutex> lock(c->mutex);
                        if (c->remotes[id].pending >= kMaxPendingRequests)
                            break;
                    }
                    // MSG_TRUNC: the result is the packet's real length even when it did not fit.
                    const ssize_t n = ::recv(p.fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                        break;
                    // 0 is the end of the connection, or an empty packet while the peer is still there.
                    const bool emptyPacket = n == 0 && (p.revents & POLLHUP) == 0;
                    if (n < 0 || (n == 0 && !emptyPacket)) {
                        gone = true;
                        break;
                    }
                    WatchMessage message;
                    if (emptyPacket) {
                        message = WatchMessage::failure(std::nullopt, kErrorMalformed);
                    } else if (static_cast<size_t>(n) > kMaxMessageBytes) {
                        message = WatchMessage::failure(std::nullopt, kErrorTooLarge);
                    } else {
                        std::optional<int64_t> idHint;
                        std::optional<WatchMessage> decoded =
                            decodeMessage(std::string_view(buffer.data(), static_cast<size_t>(n)), nullptr, &idHint);
                        if (decoded && decoded->type == MessageType::Request)
                            message = std::move(*decoded);
                        else
                            message = WatchMessage::failure(idHint, kErrorMalformed);
                    }
                    {
                        std::lock_guard<std::mutex> lock(c->mutex);
                        ++c->remotes[id].pending;
                    }
                    post(id, std::move(message));
                    if (emptyPacket)
                        break; // looks the same as a peer that just left: look again after the next poll
                }
            }

            if (gone) {
                std::lock_guard<std::mutex> lock(c->mutex);
                ::close(p.fd);
                c->remotes.erase(id);
                postGone(id);
            }
        }
    }
}

} // namespace watchkit
