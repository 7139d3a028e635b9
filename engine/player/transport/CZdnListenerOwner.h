#pragma once
// A list of listener pointers (not owned). Listeners are appended, never removed, and called in the order they
// were added; a listener added twice is called twice. The list is copied under a lock before the calls, so a
// listener may add another one from inside a call.
#include <mutex>
#include <vector>

template <class Listener> class CZdnListenerOwner
{
public:
    CZdnListenerOwner() = default;
    virtual ~CZdnListenerOwner() = default;
    CZdnListenerOwner(const CZdnListenerOwner&) = delete;
    CZdnListenerOwner& operator=(const CZdnListenerOwner&) = delete;

    void addListener(Listener* listener)
    {
        if (listener == nullptr)
            return;
        std::lock_guard<std::mutex> lock(listenerMutex);
        listeners.push_back(listener);
    }

    size_t getListenerCount() const
    {
        std::lock_guard<std::mutex> lock(listenerMutex);
        return listeners.size();
    }

protected:
    /// Calls fn(listener) for every listener, outside the lock.
    template <class Fn> void callListeners(Fn&& fn)
    {
        std::vector<Listener*> copy;
        {
            std::lock_guard<std::mutex> lock(listenerMutex);
            copy = listeners;
        }
        for (Listener* listener : copy)
            fn(listener);
    }

private:
    mutable std::mutex listenerMutex;
    std::vector<Listener*> listeners;
};
