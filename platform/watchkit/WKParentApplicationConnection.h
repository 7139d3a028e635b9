#pragma once
// The watch remote's link to the running player: a non-blocking connection to the player's watch socket, kept
// by a timer on the main thread. Requests are sent at once and their reply blocks called when the answer comes;
// event names that arrive go to the remote's notification centre. While no player serves the socket the
// connection tries again twice a second; when the player goes away every waiting request fails with
// "disconnected" and the change is reported, so the window can say that it is not connected.
#include "platform/watchkit/WKInterfaceController.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace watchkit
{

class WKParentApplicationConnection : public WKParentApplication, private juce::Timer
{
public:
    /// A connection to the given socket, or to the default socket path (looked up on each try) when empty.
    explicit WKParentApplicationConnection(std::filesystem::path socketPath = {});
    ~WKParentApplicationConnection() override;

    /// Starts connecting (at once, then on the timer); idempotent.
    void start();
    /// Closes the connection and stops trying; waiting requests fail with "disconnected".
    void stop();
    bool isConnected() const { return fd >= 0; }

    /// Called on the main thread when the connection is made (true) or lost (false).
    std::function<void(bool connected)> onConnectionChanged;
    /// Receives each event name; by default the remote's notification centre.
    std::function<void(const std::string& name)> onEvent;

    void sendRequest(const Dictionary& userInfo, ReplyHandler reply) override;

    /// Reads whatever arrived and retries the connection when due (the timer calls it; tests may too).
    void poll();
    /// Requests awaiting their answer.
    size_t pendingCount() const { return pending.size(); }
    /// How long a request waits for its answer before it fails with "timeout" (for requests sent from now on).
    void setRequestTimeout(double seconds) { requestTimeoutSeconds = seconds > 0.0 ? seconds : kRequestTimeoutSeconds; }

    static constexpr double kRequestTimeoutSeconds = 5.0;
    static constexpr int kPollIntervalMs = 15;
    static constexpr int kRetryIntervalMs = 500;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        ReplyHandler reply;
        Clock::time_point deadline;
    };

    void timerCallback() override;
    bool tryConnect();
    void disconnect(bool report);
    void handlePacket(const std::string& packet);
    void answer(int64_t id, const Dictionary* replyInfo, const std::string& error);
    void failExpired();

    std::filesystem::path path;
    int fd = -1;
    bool running = false;
    bool sendFailed = false;
    double requestTimeoutSeconds = kRequestTimeoutSeconds;
    int64_t nextId = 1;
    std::map<int64_t, Pending> pending;
    Clock::time_point nextRetry{};
};

} // namespace watchkit
