#pragma once
// Hands objects built on a control thread (filter designs, coefficient sets, meter lists, whole converters) to
// one real-time consumer without locks, waits or allocations on the consumer's side.
//
// The publisher builds a complete object and publishes it into a single pending slot; a newer object replaces a
// pending one that the consumer has not taken yet, and the replaced one is deleted at once. The consumer calls
// acquire() at a block boundary: it takes the pending object, if any, and hands its previous one back through a
// retire slot, from which the publisher deletes it later. So the consumer never frees memory, and an object is
// never deleted while the consumer may still use it.
//
// Threads: one publisher at a time (the owner serialises publish, collect and latest) and one consumer (acquire,
// current). Two retire slots suffice: after each publish has collected, at most two objects can be handed back
// before the next publish (the one taken in flight and the one just published), so a pending object is always
// taken at the consumer's next acquire. Objects handed back after the last publish wait for the next publish,
// collect or the destructor. The destructor runs while no consumer uses the handover.
#include <atomic>
#include <memory>

template <class T> class CRealTimeHandover
{
public:
    CRealTimeHandover() = default;
    /// Installs a first object as the consumer's current one (before any consumer runs).
    explicit CRealTimeHandover(std::unique_ptr<T> initial) : active(initial.release()), newest(active) {}
    ~CRealTimeHandover()
    {
        delete pending.load(std::memory_order_acquire);
        collect();
        delete active;
    }
    CRealTimeHandover(const CRealTimeHandover&) = delete;
    CRealTimeHandover& operator=(const CRealTimeHandover&) = delete;

    /// Publisher side: offers `next` to the consumer and returns it. It stays valid until the next publish, for
    /// reading what the consumer does not change.
    T* publish(std::unique_ptr<T> next)
    {
        collect();
        T* raw = next.release();
        // A pending object the consumer never took is not referenced anywhere else.
        delete pending.exchange(raw, std::memory_order_acq_rel);
        newest = raw;
        collect();
        return raw;
    }

    /// Publisher side: deletes the objects the consumer has handed back.
    void collect()
    {
        for (auto& slot : retired)
            delete slot.exchange(nullptr, std::memory_order_acq_rel);
    }

    /// Publisher side: the object published last (or the initial one).
    T* latest() const { return newest; }

    /// Consumer side, at a block boundary: takes a pending object and returns the current one (null before any).
    T* acquire()
    {
        if (pending.load(std::memory_order_relaxed) == nullptr)
            return active;
        for (auto& slot : retired) {
            if (slot.load(std::memory_order_acquire) != nullptr)
                continue;
            T* next = pending.exchange(nullptr, std::memory_order_acq_rel);
            if (next != nullptr) {
                slot.store(active, std::memory_order_release);
                active = next;
            }
            break;
        }
        return active;
    }

    /// Consumer side: the object acquired last.
    T* current() const { return active; }

private:
    std::atomic<T*> pending{nullptr};
    std::atomic<T*> retired[2] = {nullptr, nullptr};
    T* active = nullptr; // the consumer's
    T* newest = nullptr; // the publisher's
};
