#pragma once
// A remote's end of the watch bridge: connects to the player's socket, sends requests and waits for their
// replies, and collects the name-only events that arrive. Used by the watch remote and by virelo-cli. One thread
// uses an object at a time.
#include "platform/watchlink/WatchKitProtocol.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <string>

namespace watchkit
{

class WatchKitClient
{
public:
    /// The answer to one request: `ok` with the reply's body (a dictionary, or null for a null reply), or not
    /// `ok` with an error code (one of the protocol's codes, "timeout", "disconnected" or "not-connected").
    struct Reply {
        bool ok = false;
        platform::PropertyValue body;
        std::string error;
    };

    WatchKitClient() = default;
    ~WatchKitClient();
    WatchKitClient(const WatchKitClient&) = delete;
    WatchKitClient& operator=(const WatchKitClient&) = delete;

    /// Connects to the default socket path (or the given one). False, with a reason, when nothing listens.
    bool connect(std::string* error = nullptr);
    bool connect(const std::filesystem::path& socketPath, std::string* error = nullptr);
    void close();
    bool isConnected() const { return fd >= 0; }
    /// The socket (tests set options on it); -1 when not connected.
    int nativeHandle() const { return fd; }

    /// Sends a request dictionary ("command" and its arguments) and waits for its reply; events arriving
    /// meanwhile are kept for nextEvent.
    Reply sendRequest(const Dictionary& request, double timeoutSeconds = 5.0);
    /// The next event's name, waiting at most the given time; nullopt when none came or the connection ended.
    std::optional<std::string> nextEvent(double timeoutSeconds);

    /// Sends raw bytes as one packet (tests of hostile input); false when the socket refuses it.
    bool sendRaw(const std::string& bytes);
    /// The next packet as it came, waiting at most the given time (nullopt on time-out or end of connection).
    std::optional<std::string> receiveRaw(double timeoutSeconds);
    /// True when the player closed the connection (waits at most the given time for the end).
    bool waitForDisconnect(double timeoutSeconds);

private:
    enum class Wait { Packet, Timeout, Closed };
    Wait receive(double timeoutSeconds, std::string& packet);

    int fd = -1;
    int64_t nextId = 1;
    std::deque<std::string> events;
};

} // namespace watchkit
