#pragma once
// Name-only notifications meant for other processes (the watch remote): a name, no object, no user information.
// Whatever carries them out of the process (the watch bridge's socket server) registers as a sink; posting with
// no sink registered does nothing. Post, add and remove on the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace watchkit
{

class DarwinNotifyCenter
{
public:
    using Sink = std::function<void(const std::string& name)>;
    using Token = uint64_t;

    static DarwinNotifyCenter& getDarwinNotifyCenter();

    /// Registers a sink; returns its token (never 0).
    Token addSink(Sink sink);
    void removeSink(Token token);
    /// Hands the name to every sink, in the order they were added.
    void postNotification(const std::string& name);

private:
    std::mutex mutex;
    std::map<Token, Sink> sinks;
    Token nextToken = 1;
};

} // namespace watchkit
