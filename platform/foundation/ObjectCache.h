#pragma once
// A count-limited cache of objects by key: when a new object would exceed the limit, the least recently used
// ones are evicted. A limit of 0 means no limit. Thread-safe.
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform
{

template <typename Key, typename Value> class ObjectCache
{
public:
    explicit ObjectCache(size_t limit = 0) : countLimit_(limit) {}

    /// The object for a key (counts as a use), or nullopt.
    std::optional<Value> objectForKey(const Key& key)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = index.find(key);
        if (it == index.end())
            return std::nullopt;
        order.splice(order.begin(), order, it->second);
        return it->second->second;
    }

    void setObject(Value value, const Key& key)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (const auto it = index.find(key); it != index.end()) {
            it->second->second = std::move(value);
            order.splice(order.begin(), order, it->second);
            return;
        }
        order.emplace_front(key, std::move(value));
        index.emplace(key, order.begin());
        trimLocked();
    }

    void removeObjectForKey(const Key& key)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (const auto it = index.find(key); it != index.end()) {
            order.erase(it->second);
            index.erase(it);
        }
    }

    void removeAllObjects()
    {
        std::lock_guard<std::mutex> lock(mutex);
        index.clear();
        order.clear();
    }

    void setCountLimit(size_t limit)
    {
        std::lock_guard<std::mutex> lock(mutex);
        countLimit_ = limit;
        trimLocked();
    }

    size_t countLimit() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return countLimit_;
    }

    size_t count() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return index.size();
    }

private:
    void trimLocked()
    {
        while (countLimit_ > 0 && index.size() > countLimit_) {
            index.erase(order.back().first);
            order.pop_back();
        }
    }

    mutable std::mutex mutex;
    size_t countLimit_;
    std::list<std::pair<Key, Value>> order; // most recently used first
    std::map<Key, typename std::list<std::pair<Key, Value>>::iterator> index;
};

} // namespace platform
