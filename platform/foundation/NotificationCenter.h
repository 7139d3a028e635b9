#pragma once
// The default notification centre: observers register for a notification name (optionally only for one
// sending object) and are called synchronously, on the posting thread, for each post.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform
{

class NotificationCenter
{
public:
    using UserInfo = std::map<std::string, std::string>;
    using Observer = std::function<void(const std::string& name, const void* object, const UserInfo& info)>;
    using Token = uint64_t;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    /// The process-wide centre.
    static NotificationCenter& defaultCenter();

    /// Registers an observer for `name`; with a non-null `object`, only posts from that object reach it.
    /// Returns a token for removeObserver (never 0).
    Token addObserver(std::string name, Observer observer, const void* object = nullptr);

    /// Removes an observer. Safe while a post is in progress, also from inside the observer itself; once this
    /// returns the observer is not called again, and a call running on another thread has finished (except
    /// when the observer removes itself). Unknown tokens are ignored.
    void removeObserver(Token token);

    /// Calls, on this thread, every observer registered for `name` whose object filter matches. Observers
    /// added during the post are not called by it.
    void post(const std::string& name, const void* object = nullptr, const UserInfo& info = {});

private:
    struct Entry;
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    Token nextToken = 1;
};

/// Removes its observer when destroyed: for objects whose lifetime bounds their registration.
class ScopedObserver
{
public:
    ScopedObserver() = default;
    ScopedObserver(NotificationCenter& center, NotificationCenter::Token token) : owner(&center), id(token) {}
    ~ScopedObserver() { reset(); }
    ScopedObserver(ScopedObserver&& other) noexcept : owner(other.owner), id(other.id) { other.owner = nullptr; }
    ScopedObserver& operator=(ScopedObserver&& other) noexcept;
    ScopedObserver(const ScopedObserver&) = delete;
    ScopedObserver& operator=(const ScopedObserver&) = delete;

    /// Removes the observer now.
    void reset();

private:
    NotificationCenter* owner = nullptr;
    NotificationCenter::Token id = 0;
};

/// Observes `name` for a screen: `handler` runs on the main thread (at once when the post is made there, else
/// queued to it), and only while `alive` still holds true, so a queued call never reaches a screen that is gone.
ScopedObserver observeOnMainThread(NotificationCenter& center, const std::string& name, std::weak_ptr<bool> alive,
                                   std::function<void()> handler);

} // namespace platform
