/*
 * Passes a posted name on to the registered sinks: postNotification copies them under the mutex
 * and calls the copies once it is released.
 */
#include "platform/watchlink/DarwinNotifyCenter.h"

#include <vector>

namespace watchkit
{

DarwinNotifyCenter& DarwinNotifyCenter::getDarwinNotifyCenter()
{
    static DarwinNotifyCenter center;
    return center;
}

DarwinNotifyCenter::Token DarwinNotifyCenter::addSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(mutex);
    const Token token = nextToken++;
    sinks.emplace(token, std::move(sink));
    return token;
}

void DarwinNotifyCenter::removeSink(Token token)
{
    std::lock_guard<std::mutex> lock(mutex);
    sinks.erase(token);
}

void DarwinNotifyCenter::postNotification(const std::string& name)
{
    // The mutex is not recursive, so a sink that calls addSink or removeSink while it runs needs
    // it free by then.
    std::vector<Sink> current;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [token, sink] : sinks)
            current.push_back(sink);
    }
    for (const Sink& sink : current)
        sink(name);
}

} // namespace watchkit
