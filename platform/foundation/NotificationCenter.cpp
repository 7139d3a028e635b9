/*
 * Keeps a list of registrations under one mutex and delivers posts from a copied list, so
 * observers run without the mutex held. Each registration has a gate that calls pass through and
 * that removal closes. ScopedObserver ties a registration to an object's lifetime, and
 * observeOnMainThread builds on it to move handlers to the main thread.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/dispatch/CallGate.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/dispatch/WorkerPool.h"

#include <algorithm>

namespace platform
{

// One registration. Its gate lets removal from another thread wait for a running call; an observer may post
// again or remove itself.
struct NotificationCenter::Entry {
    Token token;
    std::string name;
    // Compared by address and never dereferenced; null accepts posts from any sender.
    const void* object;
    Observer observer;
    dispatch::CallGate gate;
};

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer, const void* object)
{
    auto entry = std::make_shared<Entry>();
    entry->name = std::move(name);
    entry->object = object;
    entry->observer = std::move(observer);
    std::lock_guard<std::mutex> lock(mutex);
    entry->token = nextToken++;
    entries.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = std::find_if(entries.begin(), entries.end(), [token](const auto& e) { return e->token == token; });
        if (it == entries.end())
            return;
        entry = *it;
        entries.erase(it);
    }
    // Closed after the mutex is released: closing can wait for a running call, and that call may
    // itself need the mutex to post, add or remove.
    entry->gate.close();
}

void NotificationCenter::post(const std::string& name, const void* object, const UserInfo& info)
{
    // The shared pointers keep an entry alive for this post even if it is removed meanwhile; its
    // closed gate is what then stops the call.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& e : entries)
            if (e->name == name && (e->object == nullptr || e->object == object))
                matching.push_back(e);
    }
    for (const auto& e : matching)
        if (e->observer)
            e->gate.run([&] { dispatch::runTaskGuarded([&] { e->observer(name, object, info); }); });
}

ScopedObserver& ScopedObserver::operator=(ScopedObserver&& other) noexcept
{
    if (this != &other) {
        // The registration held so far is removed first, otherwise its token would be lost and the
        // observer would stay registered.
        reset();
        owner = other.owner;
        id = other.id;
        other.owner = nullptr;
    }
    return *this;
}

void ScopedObserver::reset()
{
    if (owner != nullptr)
        owner->removeObserver(id);
    owner = nullptr;
}

ScopedObserver observeOnMainThread(NotificationCenter& center, const std::string& name, std::weak_ptr<bool> alive,
                                   std::function<void()> handler)
{
    auto run = [alive = std::move(alive), handler = std::move(handler)] {
        if (auto flag = alive.lock(); flag && *flag)
            handler();
    };
    // A queued call tests the flag when it runs on the main thread, not when the post is made.
    return ScopedObserver(center, center.addObserver(name, [run](const std::string&, const void*, const auto&) {
        if (dispatch::isMainThread())
            run();
        else
            dispatch::mainQueue().async(run);
    }));
}

} // namespace platform
