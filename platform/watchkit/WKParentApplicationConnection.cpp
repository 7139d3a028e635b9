/*
 * Carries requests and events between the remote and the player over one packet socket. poll
 * drives it: it retries the connection, reads packets, hands them to handlePacket and fails
 * overdue requests. sendRequest stores each reply block in pending under its id until an answer, a
 * timeout or a disconnection removes it. After each poll, schedule sets the single timer to
 * whatever is due next. The state has no locks, so all calls belong on the main thread.
 */
#include "platform/watchkit/WKParentApplicationConnection.h"

#include "platform/watchkit/WKDarwinNotificationCenter.h"
#include "platform/watchlink/WatchKitProtocol.h"
#include "platform/watchlink/WatchKitSocket.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace watchkit
{

WKParentApplicationConnection::WKParentApplicationConnection(std::filesystem::path socketPath)
    : path(std::move(socketPath)), self(std::make_shared<WKParentApplicationConnection*>(this))
{
    onEvent = [](const std::string& name) { WKDarwinNotificationCenter::darwinNotifyCenter().postNotification(name); };
}

WKParentApplicationConnection::~WKParentApplicationConnection()
{
    stopTimer();
    // Cleared first, so that no connection change is reported during destruction. Waiting requests
    // are still failed by disconnect.
    onConnectionChanged = nullptr;
    disconnect(false);
    self.reset();
}

void WKParentApplicationConnection::start()
{
    if (running)
        return;
    running = true;
    // Makes the first try due at once, whatever retry time an earlier run left behind.
    nextRetry = Clock::now();
    poll();
}

void WKParentApplicationConnection::stop()
{
    // Cleared before disconnect runs the reply blocks, so a poll made from one of them cannot
    // reconnect.
    running = false;
    refused = false;
    stopTimer();
    disconnect(true);
}

void WKParentApplicationConnection::timerCallback()
{
    poll();
}

bool WKParentApplicationConnection::tryConnect()
{
    const std::filesystem::path socket = path.empty() ? defaultSocketPath() : path;
    refused = false;
    if (socket.empty())
        return false;
    fd = connectSeqPacket(socket, nullptr);
    if (fd >= 0)
        watchSocket();
    return fd >= 0;
}

void WKParentApplicationConnection::watchSocket()
{
    unwatchSocket();
    watchedFd = fd;
    // The callback gets a weak pointer, so a wake-up arriving after destruction finds nothing to
    // lock and does nothing.
    std::weak_ptr<WKParentApplicationConnection*> weak = self;
    // Any of poll()'s events (data, hang-up, error) runs the callback; poll() reads until nothing is left.
    juce::LinuxEventLoop::registerFdCallback(
        fd,
        [weak](int) {
            if (const auto alive = weak.lock())
                (*alive)->poll();
        },
        POLLIN);
}

void WKParentApplicationConnection::unwatchSocket()
{
    if (watchedFd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback(watchedFd);
    watchedFd = -1;
}

void WKParentApplicationConnection::disconnect(bool report)
{
    const bool was = fd >= 0;
    sendFailed = false;
    // The callback is unregistered before the close, because the system may give the same
    // descriptor number to the next file opened.
    unwatchSocket();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    // Every waiting request fails; handlers may send new requests, which fail at once.
    std::map<int64_t, Pending> failed;
    // Swapping empties pending before any reply block runs, so a block that changes pending cannot
    // disturb this loop.
    failed.swap(pending);
    for (auto& [id, entry] : failed) {
        if (entry.reply)
            entry.reply(nullptr, "disconnected");
    }
    if (was && report && onConnectionChanged)
        onConnectionChanged(false);
}

void WKParentApplicationConnection::sendRequest(const Dictionary& userInfo, ReplyHandler reply)
{
    if (fd < 0) {
        // Answered later, as every reply is, so callers see one order of events.
        juce::MessageManager::callAsync([reply = std::move(reply)] {
            if (reply)
                reply(nullptr, "not-connected");
        });
        return;
    }
    const int64_t id = nextId;
    // An id is used up even when the send below fails. After kMaxRequestId the count returns to 1,
    // so 0 is not used.
    nextId = nextId >= kMaxRequestId ? 1 : nextId + 1;
    const std::string bytes = encodeMessage(WatchMessage::request(id, userInfo));
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE, and
    // MSG_DONTWAIT keeps a full socket buffer from blocking the interface.
    if (bytes.size() > kMaxMessageBytes || ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        // The size is tested first because errno means nothing when send was not called. A full
        // buffer gives "not-sent" and keeps the connection; an error such as EPIPE gives
        // "disconnected".
        const bool gone = bytes.size() <= kMaxMessageBytes && errno != EAGAIN && errno != EWOULDBLOCK;
        juce::MessageManager::callAsync([reply = std::move(reply), gone] {
            if (reply)
                reply(nullptr, gone ? "disconnected" : "not-sent");
        });
        // The caller may be a page that the disconnection removes: it happens on the next poll instead, soon.
        if (gone) {
            sendFailed = true;
            schedule();
        }
        return;
    }
    pending[id] = {std::move(reply), Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                        std::chrono::duration<double>(requestTimeoutSeconds))};
    schedule();
}

void WKParentApplicationConnection::poll()
{
    // Whatever happens below (a handler may stop or reconnect), the timer follows what is due afterwards.
    struct Reschedule {
        WKParentApplicationConnection& connection;
        // Running in a destructor covers every return below, early ones included.
        ~Reschedule() { connection.schedule(); }
    } reschedule{*this};
    if (sendFailed) {
        sendFailed = false;
        disconnect(true);
    }
    if (fd < 0) {
        if (!running || Clock::now() < nextRetry)
            return;
        // Set before the try, so that tries stay a full interval apart whether they succeed or
        // not. If a connection is lost after more than that interval, the next try is due at once.
        nextRetry = Clock::now() + std::chrono::milliseconds(kRetryIntervalMs);
        if (tryConnect() && onConnectionChanged)
            onConnectionChanged(true);
        // Checked again because the change handler may already have closed the new connection.
        if (fd < 0)
            return;
    }
    std::vector<char> buffer(kMaxMessageBytes + 1);
    // A bounded number of packets per call keeps the interface responsive under a flood.
    for (int i = 0; i < 64 && fd >= 0; ++i) {
        // With MSG_TRUNC, recv returns the packet's real length even when the buffer is too small,
        // which is how an oversized packet is recognised.
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n > 0) {
            if (static_cast<size_t>(n) <= kMaxMessageBytes)
                handlePacket(std::string(buffer.data(), static_cast<size_t>(n)));
            continue; // a packet over the limit is dropped unread
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        disconnect(true); // end of connection or a socket error
        return;
    }
    // Runs after reading, so an answer just read wins over a deadline that has passed.
    failExpired();
}

void WKParentApplicationConnection::handlePacket(const std::string& packet)
{
    std::optional<WatchMessage> message = decodeMessage(packet);
    if (!message)
        return;
    switch (message->type) {
    case MessageType::Event:
        if (onEvent)
            onEvent(message->name);
        break;
    case MessageType::Reply:
        if (message->id)
            answer(*message->id, message->body.dictionaryIf(), "");
        break;
    case MessageType::Error:
        if (message->id) {
            answer(*message->id, nullptr, message->error);
        } else if (message->error == kErrorTooManyRemotes) {
            // Set before disconnect, so a handler told of the loss can already read the reason
            // from wasRefused.
            refused = true;
            disconnect(true);
        } else if (!pending.empty()) {
            // Answers come in the order of the requests: an error naming none answers the oldest.
            answer(pending.begin()->first, nullptr, message->error);
        }
        break;
    case MessageType::Request:
        break; // the player sends no requests
    }
}

void WKParentApplicationConnection::answer(int64_t id, const Dictionary* replyInfo, const std::string& error)
{
    const auto found = pending.find(id);
    if (found == pending.end())
        return; // an answer to nothing we wait for
    // The entry is moved out and erased before the call. The block can then send or disconnect
    // freely, and a second answer with the same id finds nothing.
    ReplyHandler reply = std::move(found->second.reply);
    pending.erase(found);
    if (reply)
        reply(replyInfo, error);
}

// A failed send comes first, then the next retry, then the earliest request deadline. Connected
// with nothing pending leaves no due time, and the timer stops.
void WKParentApplicationConnection::schedule()
{
    std::optional<Clock::time_point> due;
    if (sendFailed)
        due = Clock::now();
    else if (fd < 0 && running)
        due = nextRetry;
    else if (fd >= 0)
        for (const auto& [id, entry] : pending)
            due = due ? std::min(*due, entry.deadline) : entry.deadline;
    if (!due) {
        stopTimer();
        return;
    }
    const double ms = std::chrono::duration<double, std::milli>(*due - Clock::now()).count();
    // Rounding up keeps the timer from firing early: 250.2 ms becomes 251. A time already past
    // becomes 1 ms, and the one-day cap fits in an int.
    const int interval = static_cast<int>(std::clamp(std::ceil(ms), 1.0, 24.0 * 3600.0 * 1000.0));
    startTimer(interval);
}

void WKParentApplicationConnection::failExpired()
{
    const Clock::time_point now = Clock::now();
    std::vector<int64_t> expired;
    for (const auto& [id, entry] : pending) {
        if (entry.deadline <= now)
            expired.push_back(id);
    }
    // The ids were collected first because answer erases from pending and its reply block may
    // change it further; an id already gone by then is ignored.
    for (int64_t id : expired)
        answer(id, nullptr, "timeout");
}

} // namespace watchkit
