#pragma once
// One player per user: the first `virelo` serves a socket in the user's private runtime folder
// ($XDG_RUNTIME_DIR/virelo/app.sock); a later `virelo FILE...` hands its files to it there and exits, as the
// phone hands a file to the application that is already running. Built on the watch bridge's socket server and
// client, so the same guards hold: a private folder, the peer's user id checked, bounded messages.
#include "platform/watchkit/WatchKitServer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui
{

class ApplicationHandOff
{
public:
    /// Receives absolute paths handed over by another instance, on the main queue.
    using OpenHandler = std::function<void(const std::vector<std::string>& paths)>;

    explicit ApplicationHandOff(OpenHandler handler);
    ~ApplicationHandOff();
    ApplicationHandOff(const ApplicationHandOff&) = delete;
    ApplicationHandOff& operator=(const ApplicationHandOff&) = delete;

    /// $XDG_RUNTIME_DIR/virelo/app.sock; empty when there is no safe runtime folder.
    static std::filesystem::path defaultSocketPath();

    /// Becomes the serving instance. False (with a reason) when another instance already serves the socket or
    /// it cannot be made.
    bool serve(const std::filesystem::path& socketPath, std::string* error = nullptr);
    void stop();

    /// Hands the paths (made absolute) to the instance serving the socket. True when that instance took them
    /// all; false when none runs (the caller then starts as the serving instance itself).
    static bool handToRunningInstance(const std::filesystem::path& socketPath, const std::vector<std::string>& paths,
                                      std::string* error = nullptr);

private:
    watchkit::WatchKitServer server;
};

} // namespace platform::ui
