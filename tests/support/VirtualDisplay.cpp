#include "tests/support/VirtualDisplay.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{

std::string virtualDisplayCommand(const std::string& serverArguments)
{
    // The arguments go to the script as one word (it splits them at blanks), quoted for the shell.
    std::string quoted = "'";
    for (const char c : serverArguments)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return std::string("'" VIRELO_TEST_SUPPORT_DIR "/virtual-display' -s ") + quoted + "'";
}

bool haveVirtualDisplay()
{
    return haveProgram("Xvfb");
}

VirtualDisplayServer::VirtualDisplayServer(const std::string& serverArguments)
{
    // The script runs a command that tells the display and the server's process, then waits for its input to end.
    // Both pipes are closed on exec here, so that no other program this test starts holds the input open.
    int toScript[2], fromScript[2];
    if (::pipe2(toScript, O_CLOEXEC) != 0)
        return;
    if (::pipe2(fromScript, O_CLOEXEC) != 0) {
        ::close(toScript[0]);
        ::close(toScript[1]);
        return;
    }
    std::vector<std::string> args = {VIRELO_TEST_SUPPORT_DIR "/virtual-display",
                                     "-s",
                                     serverArguments,
                                     "sh",
                                     "-c",
                                     "echo \"$DISPLAY $VIRELO_XVFB_PID\"; read -r line; exit 0"};
    std::vector<char*> argv;
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toScript[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromScript[1], 1);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toScript[0]);
    ::close(fromScript[1]);
    input = toScript[1];
    if (!spawned) {
        ::close(fromScript[0]);
        return;
    }
    scriptPid = pid;
    // The line comes once the server takes connections (or never: the script then ends, and the pipe with it).
    const std::string line = readFirstLine(fromScript[0], 30000);
    ::close(fromScript[0]);
    const size_t space = line.find(' ');
    if (line.rfind(":", 0) != 0 || space == std::string::npos)
        return;
    name = line.substr(0, space);
    serverPid = std::atoi(line.c_str() + space + 1);
}

void VirtualDisplayServer::end()
{
    if (serverPid <= 0)
        return;
    ::kill(serverPid, SIGTERM);
    serverPid = -1;
    // A server takes its display number by binding the display's address in the abstract socket namespace; a new
    // server fails on a number whose address is bound. So the address is bound here as soon as the ended server has
    // let it go (a connection to it is refused: nothing listens), and kept until this object goes.
    const std::string number =
        name.substr(1, name.find('.') == std::string::npos ? std::string::npos : name.find('.') - 1);
    const std::string address = std::string(1, '\0') + "/tmp/.X11-unix/X" + number;
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    if (address.size() > sizeof socketAddress.sun_path)
        return;
    std::memcpy(socketAddress.sun_path, address.data(), address.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
    heldAddress = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (heldAddress < 0)
        return;
    // The server lets the address go as it exits, a moment after the signal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::bind(heldAddress, reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0 && errno == EADDRINUSE &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

VirtualDisplayServer::~VirtualDisplayServer()
{
    // The command ends with its input; the script then ends the server, if it still runs, and waits for it.
    if (input >= 0)
        ::close(input);
    if (scriptPid > 0) {
        int status = 0;
        while (::waitpid(scriptPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (heldAddress >= 0)
        ::close(heldAddress);
}

} // namespace testsupport
