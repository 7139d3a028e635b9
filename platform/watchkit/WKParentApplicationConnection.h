#pragma once
// The watch remote's link to the running player: a non-blocking connection to the player's watch socket, served
// on the main thread. The main loop wakes when the socket has something to read; a timer runs only while something
// is due: the next try while no player serves the socket (once a second), the deadline of a request waiting for
// its answer. Connected and with nothing asked, nothing runs. Requests are sent at once and their reply blocks
// called when the answer comes; event names that arrive go to the remote's notification centre. When the player
// goes away every waiting request fails with "disconnected" and the change is reported, so the window can say
// that it is not connected. A player that already serves as many remotes as it takes refuses the connection: it is
// reported lost the same way, and wasRefused() tells the window why until the next try.
#include "platform/watchkit/WKInterfaceController.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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
    /// The player refused the last connection because it serves as many remotes as it takes; cleared by the next
    /// try (the retries go on, and take a place as soon as one is free).
    bool wasRefused() const { return refused; }

    /// Called on the main thread when the connection is made (true) or lost (false).
    std::function<void(bool connected)> onConnectionChanged;
    /// Receives each event name; by default the remote's notification centre.
    std::function<void(const std::string& name)> onEvent;

    void sendRequest(const Dictionary& userInfo, ReplyHandler reply) override;

    /// Reads whatever arrived, retries the connection and fails the requests when due (the main loop calls it when
    /// the socket is readable or the timer is due; tests may too).
    void poll();
    /// Milliseconds until the timer is next due, or -1 when it does not run (tests).
    int scheduledWakeMs() const { return isTimerRunning() ? getTimerInterval() : -1; }
    /// Requests awaiting their answer.
    size_t pendingCount() const { return pending.size(); }
    /// How long a request waits for its answer before it fails with "timeout" (for requests sent from now on).
    void setRequestTimeout(double seconds) { requestTimeoutSeconds = seconds > 0.0 ? seconds : kRequestTimeoutSeconds; }

    static constexpr double kRequestTimeoutSeconds = 5.0;
    static constexpr int kRetryIntervalMs = 1000;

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
    /// Sets the timer to the next thing due, or stops it when nothing is.
    void schedule();
    /// The main loop reads the socket when it has something (or hangs up).
    void watchSocket();
    void unwatchSocket();

    std::filesystem::path path;
    int fd = -1;
    bool running = false;
    bool sendFailed = false;
    bool refused = false;
    double requestTimeoutSeconds = kRequestTimeoutSeconds;
    int64_t nextId = 1;
    std::map<int64_t, Pending> pending;
    Clock::time_point nextRetry{};
    int watchedFd = -1;
    /// The socket's callback holds a weak copy: it does nothing once the connection is gone.
    std::shared_ptr<WKParentApplicationConnection*> self;
};

} // namespace watchkit
