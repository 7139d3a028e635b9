/*
 * Starts a dbus-daemon on a socket in a temporary folder and learns its address through a pipe.
 * Only once that address has arrived is the environment variable changed, so clients started
 * afterwards connect to this bus. The destructor stops the daemon, then puts the variable back.
 */
#include "tests/support/PrivateSessionBus.h"

#include "tests/support/ProgramRun.h"

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{

PrivateSessionBus::PrivateSessionBus()
{
    // Stays without a value when the variable is unset, which tells the destructor to remove it
    // instead of restoring it.
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        saved = old;
    const std::string config = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>session</type><listen>unix:dir=" +
                               folder.path().string() +
                               "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    const std::string configPath = folder.file("bus.conf").string();
    if (!writeFile(configPath, config.data(), config.size()))
        return;
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon gets the pipe's write end as descriptor 3, the number named in --print-address=3
    // below.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char program[] = "dbus-daemon";
    std::string configArgument = "--config-file=" + configPath;
    char nofork[] = "--nofork";
    char printAddress[] = "--print-address=3";
    char* argv[] = {program, configArgument.data(), nofork, printAddress, nullptr};
    const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    // The parent's write end is closed next; while it was open, a daemon that died early would not
    // show up as end of file on the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        pid = -1;
        ::close(fds[0]);
        return;
    }
    // The daemon prints its address once it listens.
    const std::string text = readFirstLine(fds[0], 5000);
    ::close(fds[0]);
    // Without a complete line the address stays empty and isRunning() is false, but pid is kept so
    // that the destructor still ends the daemon.
    const auto end = text.find('\n');
    if (end == std::string::npos)
        return;
    address = text.substr(0, end);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus()
{
    // Waiting after the signal collects the process and makes sure it has gone before the folder
    // with its socket is destroyed.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    if (saved)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace testsupport
