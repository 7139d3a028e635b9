#include "platform/ui/URLOpener.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform::ui
{

namespace
{

std::mutex childrenMutex;
std::vector<pid_t> children; // started and not yet reaped

bool allowedCharacter(unsigned char c)
{
    if (std::isalnum(c) || c >= 0x80)
        return c < 0x80; // addresses are ASCII; other text must be percent-encoded
    static const std::string allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(static_cast<char>(c)) != std::string::npos;
}

} // namespace

bool URLOpener::canOpenURL(const std::string& url)
{
    std::string lower;
    for (size_t i = 0; i < url.size() && i < 8; ++i)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))));
    size_t hostStart;
    if (lower.rfind("https://", 0) == 0)
        hostStart = 8;
    else if (lower.rfind("http://", 0) == 0)
        hostStart = 7;
    else
        return false;
    if (url.size() <= hostStart || url.size() > 8192)
        return false;
    const char first = url[hostStart];
    if (first == '/' || first == '?' || first == '#')
        return false; // no host
    return std::all_of(url.begin(), url.end(), [](char c) { return allowedCharacter(static_cast<unsigned char>(c)); });
}

bool URLOpener::openURL(const std::string& url)
{
    reapFinished();
    if (!canOpenURL(url))
        return false;
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The browser starts with no signal blocked: the window programs block their termination signals for the
    // whole run (TerminationSignals), and a mask outlives exec.
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // It gets the standard descriptors alone: every other one this program holds stays here, also those that
    // libraries open without close-on-exec and give no choice of it (JUCE's message queue's socket pair).
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        ::posix_spawnattr_destroy(&attributes);
        return false;
    }
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, "xdg-open", &actions, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return false;
    std::lock_guard<std::mutex> lock(childrenMutex);
    children.push_back(pid);
    return true;
}

void URLOpener::reapFinished()
{
    std::lock_guard<std::mutex> lock(childrenMutex);
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; }),
                   children.end());
}

} // namespace platform::ui
