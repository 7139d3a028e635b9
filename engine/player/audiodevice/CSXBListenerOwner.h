#pragma once
// A list of listener pointers in registration order, without duplicates. Calling the listeners is safe against
// changes made by the listeners themselves: one removed during the call is not called afterwards, and one added
// during the call is first called by the next one. The lock type (juce::CriticalSection,
// juce::DummyCriticalSection) guards the list.
#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

template <class ListenerClass, class LockType> class CSXBListenerOwner
{
public:
    virtual ~CSXBListenerOwner() = default;

    /// Adds the listener when it is not in the list yet.
    void addListener(ListenerClass* listener)
    {
        const typename LockType::ScopedLockType lock(listenerLock);
        if (listener == nullptr || std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            return;
        listeners.push_back(listener);
    }

    /// Removes every occurrence of the listener.
    void removeListener(ListenerClass* listener)
    {
        const typename LockType::ScopedLockType lock(listenerLock);
        if (callDepth > 0) {
            // Keep the positions of a call in progress: blank the entry, compact when the call ends.
            std::replace(listeners.begin(), listeners.end(), listener, static_cast<ListenerClass*>(nullptr));
            return;
        }
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }

    bool hasListener(ListenerClass* listener) const
    {
        const typename LockType::ScopedLockType lock(listenerLock);
        return listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    int numListeners() const
    {
        const typename LockType::ScopedLockType lock(listenerLock);
        return static_cast<int>(
            std::count_if(listeners.begin(), listeners.end(), [](ListenerClass* l) { return l != nullptr; }));
    }

    /// Calls `call(listener)` for each listener registered when the call began, in registration order.
    template <class Callback> void callListeners(Callback&& call)
    {
        const typename LockType::ScopedLockType lock(listenerLock);
        struct Depth {
            CSXBListenerOwner& owner;
            explicit Depth(CSXBListenerOwner& o) : owner(o) { ++owner.callDepth; }
            ~Depth()
            {
                if (--owner.callDepth == 0)
                    owner.listeners.erase(std::remove(owner.listeners.begin(), owner.listeners.end(),
                                                      static_cast<ListenerClass*>(nullptr)),
                                          owner.listeners.end());
            }
        } depth(*this);
        const size_t count = listeners.size();
        for (size_t i = 0; i < count && i < listeners.size(); ++i) {
            if (ListenerClass* listener = listeners[i])
                call(listener);
        }
    }

protected:
    mutable LockType listenerLock;

private:
    std::vector<ListenerClass*> listeners;
    int callDepth = 0;
};
