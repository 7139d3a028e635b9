/*
 * Exchanges packets with the player over one socket. Reads go through receive, which reports a
 * packet, a timeout or a closed connection; sendRequest, nextEvent and waitForDisconnect fix a
 * deadline once and call it again with the time left, so unrelated packets do not lengthen the
 * wait. Events met by sendRequest while it waits go into a queue that nextEvent empties first.
 * Without a successful connect, sends fail and reads report closed.
 */
#include "platform/watchlink/WatchKitClient.h"

#include "platform/watchlink/WatchKitSocket.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace watchkit
{

namespace
{

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and stops at 0, since a negative timeout would make poll wait
// without limit.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// A time not above 0, such as what is left of a deadline already passed, gives a deadline of now;
// 1.5 gives now plus 1500000 microseconds.
Clock::time_point deadlineAfter(double seconds)
{
    return Clock::now() + std::chrono::microseconds(static_cast<int64_t>((seconds > 0 ? seconds : 0) * 1e6));
}

} // namespace

WatchKitClient::~WatchKitClient()
{
    close();
}

bool WatchKitClient::connect(std::string* error)
{
    const std::filesystem::path socket = defaultSocketPath();
    if (socket.empty()) {
        if (error != nullptr)
            *error = "no private runtime folder for the watch socket";
        return false;
    }
    return connect(socket, error);
}

bool WatchKitClient::connect(const std::filesystem::path& socketPath, std::string* error)
{
    // Drops the old socket and its queued events first, so a failed connect leaves the client
    // unconnected.
    close();
    fd = connectSeqPacket(socketPath, error);
    return fd >= 0;
}

void WatchKitClient::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    events.clear();
}

WatchKitClient::Wait WatchKitClient::receive(double timeoutSeconds, std::string& packet)
{
    if (fd < 0)
        return Wait::Closed;
    const Clock::time_point deadline = deadlineAfter(timeoutSeconds);
    // With MSG_TRUNC, recv returns the packet's full length even when it did not fit, so 65536
    // bytes pass the test below and 70000 do not.
    std::vector<char> buffer(kMaxMessageBytes + 1);
    for (;;) {
        // Read before polling, so a packet already waiting is returned even with a timeout of 0;
        // sendRequest relies on this when its send has failed.
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n > 0 && static_cast<size_t>(n) <= kMaxMessageBytes) {
            packet.assign(buffer.data(), static_cast<size_t>(n));
            return Wait::Packet;
        }
        if (n > 0)
            continue; // larger than the protocol allows: skipped
        // The player closed the connection with a request of ours unread (a refusal as it took the connection):
        // the socket says so once, before what the player sent, which is still there to be read.
        if (n < 0 && errno == ECONNRESET)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return Wait::Closed;
        pollfd p = {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        if (ready == 0)
            return Wait::Timeout;
        if (ready < 0 && errno != EINTR)
            return Wait::Closed;
    }
}

WatchKitClient::Reply WatchKitClient::sendRequest(const Dictionary& request, double timeoutSeconds)
{
    Reply result;
    if (fd < 0) {
        result.error = "not-connected";
        return result;
    }
    // The counter is not reset by close or connect, so a late reply to a request that timed out
    // carries a lower id and is passed over below.
    const int64_t id = nextId++;
    if (!sendRaw(encodeMessage(WatchMessage::request(id, request)))) {
        // The player may have refused the connection as it took it (too many remotes) and closed it before the
        // request went out: the refusal waits to be read, and says why better than the connection's end.
        result.error = "disconnected";
        for (std::string packet; receive(0.0, packet) == Wait::Packet;) {
            std::optional<WatchMessage> message = decodeMessage(packet);
            if (message && message->type == MessageType::Error && !message->id) {
                result.error = message->error;
                break;
            }
        }
        return result;
    }
    const Clock::time_point deadline = deadlineAfter(timeoutSeconds);
    for (;;) {
        std::string packet;
        const Wait wait = receive(std::chrono::duration<double>(deadline - Clock::now()).count(), packet);
        if (wait != Wait::Packet) {
            result.error = wait == Wait::Timeout ? "timeout" : "disconnected";
            return result;
        }
        std::optional<WatchMessage> message = decodeMessage(packet);
        if (!message)
            continue;
        if (message->type == MessageType::Event) {
            events.push_back(message->name);
        } else if (message->type == MessageType::Reply && message->id == id) {
            result.ok = true;
            result.body = std::move(message->body);
            return result;
        } else if (message->type == MessageType::Error && (message->id == id || !message->id)) {
            // An error without an id also ends the wait, as the player sends one when it could not
            // read an id from the message.
            result.error = message->error;
            return result;
        }
    }
}

std::optional<std::string> WatchKitClient::nextEvent(double timeoutSeconds)
{
    const Clock::time_point deadline = deadlineAfter(timeoutSeconds);
    // Replies and errors read here are discarded; names leave the queue in the order they arrived.
    while (events.empty()) {
        std::string packet;
        if (receive(std::chrono::duration<double>(deadline - Clock::now()).count(), packet) != Wait::Packet)
            return std::nullopt;
        std::optional<WatchMessage> message = decodeMessage(packet);
        if (message && message->type == MessageType::Event)
            events.push_back(message->name);
    }
    std::string name = std::move(events.front());
    events.pop_front();
    return name;
}

bool WatchKitClient::sendRaw(const std::string& bytes)
{
    if (fd < 0)
        return false;
    for (;;) {
        if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) >= 0)
            return true;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p = {fd, POLLOUT, 0};
            // Waits up to 5 seconds for room in the send buffer. For sendRequest this comes on top
            // of its timeout, whose deadline is set after the send.
            if (::poll(&p, 1, 5000) > 0)
                continue;
        }
        return false;
    }
}

std::optional<std::string> WatchKitClient::receiveRaw(double timeoutSeconds)
{
    std::string packet;
    if (receive(timeoutSeconds, packet) != Wait::Packet)
        return std::nullopt;
    return packet;
}

// Packets that arrive during the wait, events included, are read and thrown away.
bool WatchKitClient::waitForDisconnect(double timeoutSeconds)
{
    const Clock::time_point deadline = deadlineAfter(timeoutSeconds);
    for (;;) {
        std::string packet;
        const Wait wait = receive(std::chrono::duration<double>(deadline - Clock::now()).count(), packet);
        if (wait == Wait::Closed)
            return true;
        if (wait == Wait::Timeout)
            return false;
    }
}

} // namespace watchkit
