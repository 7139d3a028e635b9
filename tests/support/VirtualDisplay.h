#pragma once
// The window tests' virtual displays: a command prefix that runs a command on an Xvfb server of its own
// (tests/support/virtual-display), which chooses a free display number itself, so that window tests started
// together never race for one; or, for a test that starts its programs itself, a server that it holds.
#include <string>

namespace testsupport
{

/// Shell text that, put before a command, runs it with DISPLAY naming a new Xvfb server (started with
/// `serverArguments`) and ends the server after it; the command's exit status is kept, 125 when no server started.
/// The command sees the server's process as VIRELO_XVFB_PID (to end it under its clients).
std::string virtualDisplayCommand(const std::string& serverArguments = "-screen 0 1280x1024x24");

/// True when the virtual displays can be made here (Xvfb is installed).
bool haveVirtualDisplay();

/// A virtual display of its own for programs that the test starts itself (through the same script): its server
/// runs from construction until end() or destruction.
class VirtualDisplayServer
{
public:
    /// Starts the server and waits (up to 30 seconds) until it takes connections.
    explicit VirtualDisplayServer(const std::string& serverArguments = "-screen 0 1280x1024x24");
    /// Ends the server, if end() has not, and waits for the script.
    ~VirtualDisplayServer();
    VirtualDisplayServer(const VirtualDisplayServer&) = delete;
    VirtualDisplayServer& operator=(const VirtualDisplayServer&) = delete;

    bool started() const { return !name.empty(); }
    /// The DISPLAY value (":N"); empty when no server started.
    const std::string& display() const { return name; }
    /// Ends the server at once, under whichever programs are still its clients. Its display number stays taken
    /// until this object goes: a server that another test starts meanwhile does not get it, so that a program still
    /// on its way to the display finds no server there rather than someone else's.
    void end();

private:
    int scriptPid = -1;
    int serverPid = -1;
    int input = -1; ///< the script's standard input: it runs until this is closed
    std::string name;
    int heldAddress = -1; ///< a socket bound to the ended server's address, so that no new server takes it
};

} // namespace testsupport
