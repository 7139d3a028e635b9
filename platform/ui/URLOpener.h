#pragma once
// Opens web addresses in the user's browser for the application's openURL: only http and https addresses of a
// well-formed shape, handed to `xdg-open` as one argument of an argument vector (never through a shell).
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::ui
{

class URLOpener
{
public:
    /// True for an absolute http or https address with a host, made only of the characters an address may hold
    /// (no blanks, controls, quotes, backslashes, angle brackets, braces, pipes, carets or backticks).
    static bool canOpenURL(const std::string& url);

    /// Starts `xdg-open URL` (the program found on PATH) without waiting for it, with no descriptor of this program
    /// but the standard ones. False when the address is refused or the program cannot be started.
    static bool openURL(const std::string& url);

private:
    static void reapFinished();
};

} // namespace platform::ui
