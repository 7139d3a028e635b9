#pragma once
// A private D-Bus session bus for one test: starts dbus-daemon, points DBUS_SESSION_BUS_ADDRESS at it, and stops
// it (and restores the variable) when it goes. The bus starts no services of the machine, so clients such as
// playerctl see only what the test puts on it.
#include "tests/support/TempDir.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace testsupport
{

class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    /// False when dbus-daemon is missing or did not start.
    bool isRunning() const { return pid > 0 && !address.empty(); }
    const std::string& busAddress() const { return address; }
    /// The daemon's process (to end the bus under its clients); -1 when it did not start.
    pid_t processId() const { return pid; }

private:
    TempDir folder;
    pid_t pid = -1;
    std::string address;
    std::optional<std::string> saved;
};

} // namespace testsupport
