#pragma once
// Helpers for tests of the watch bridge: a remote's work runs on its own thread while the test's thread (JUCE's
// message thread) runs the main queue, where the server hands requests to its handler.
#include "platform/dispatch/Dispatch.h"
#include "platform/watchlink/WatchKitClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

namespace watchtest
{

/// Runs work on another thread and the main queue here until it has finished; returns its result.
template <typename Work> auto onRemoteThread(Work work, double timeoutSeconds = 20.0)
{
    auto future = std::async(std::launch::async, std::move(work));
    dispatch::runMainQueueUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                timeoutSeconds);
    return future.get();
}

/// One request from a remote thread, the main queue running meanwhile.
inline watchkit::WatchKitClient::Reply request(watchkit::WatchKitClient& client, const watchkit::Dictionary& body)
{
    return onRemoteThread([&] { return client.sendRequest(body); });
}

/// A request dictionary with only "command".
inline watchkit::Dictionary command(const std::string& name)
{
    return {{"command", platform::PropertyValue(name)}};
}

/// Runs the main queue for a while, then collects the remote's events that arrived (waiting `quiet` seconds for
/// each further one). The first `expected` events are waited for up to `patience` seconds each: an event sent just
/// before may take longer than the quiet time to arrive on a loaded machine.
inline std::vector<std::string> drainEvents(watchkit::WatchKitClient& client, double quiet = 0.15, size_t expected = 0,
                                            double patience = 10.0)
{
    dispatch::runMainQueueUntil([] { return false; }, 0.02);
    return onRemoteThread([&] {
        std::vector<std::string> names;
        while (auto name = client.nextEvent(names.size() < expected ? patience : quiet))
            names.push_back(*name);
        return names;
    });
}

} // namespace watchtest
