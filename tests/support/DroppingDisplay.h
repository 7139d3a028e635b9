#pragma once
// A display whose X server goes away the moment after it has taken each connection: it hands every connection on to a
// real server (a VirtualDisplayServer's) until the server's answer to the connection's set-up has passed to the
// client, then closes it, as a server that ends just then would. So every program that connects to it finds the
// connection gone in the first X calls that follow the set-up, whatever the machine's speed: the calls that a server
// ending at a chosen moment rarely meets. It listens on the loopback network (TCP port 6000 plus its display number).
#include <atomic>
#include <string>
#include <thread>

namespace testsupport
{

class DroppingDisplay
{
public:
    /// Hands the connections on to the server of `serverDisplay` (":N", a local server).
    explicit DroppingDisplay(const std::string& serverDisplay);
    ~DroppingDisplay();
    DroppingDisplay(const DroppingDisplay&) = delete;
    DroppingDisplay& operator=(const DroppingDisplay&) = delete;

    bool started() const { return !name.empty(); }
    /// The DISPLAY value ("127.0.0.1:N"); empty when it could not listen.
    const std::string& display() const { return name; }
    /// How many connections were taken and dropped after their set-up.
    int dropped() const { return droppedConnections.load(); }

private:
    void serve();
    void handOnUntilSetUpAnswered(int client);

    std::string server; ///< the server's socket path
    std::string name;
    int listener = -1;
    int stop = -1; ///< an eventfd that ends the serving thread
    std::atomic<int> droppedConnections{0};
    std::thread serving;
};

} // namespace testsupport
