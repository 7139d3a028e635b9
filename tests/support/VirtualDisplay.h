#pragma once
// The window tests' virtual displays: a command prefix that runs a command on an Xvfb server of its own
// (tests/support/virtual-display), which chooses a free display number itself, so that window tests started
// together never race for one.
#include <string>

namespace testsupport
{

/// Shell text that, put before a command, runs it with DISPLAY naming a new Xvfb server (started with
/// `serverArguments`) and ends the server after it; the command's exit status is kept, 125 when no server started.
/// The command sees the server's process as VIRELO_XVFB_PID (to end it under its clients).
std::string virtualDisplayCommand(const std::string& serverArguments = "-screen 0 1280x1024x24");

/// True when the virtual displays can be made here (Xvfb is installed).
bool haveVirtualDisplay();

} // namespace testsupport
