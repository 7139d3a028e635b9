#pragma once
// The worker thread of a file player: a POSIX thread with a cooperative stop flag. A stop always ends with a
// join, never a cancel: the thread may hold the player's locks, so only the thread itself may leave them.
// `sleep` wakes early when a stop is requested, so a stop takes effect within one pass of the thread's loop.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CThread
{
public:
    CThread();
    /// Stops the thread (as stopThread(5000)); a derived class stops it earlier, before its own members go.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    /// The thread body; it polls threadShouldExit on every pass of its loop.
    virtual void run() = 0;
    /// Stops a running thread (as stopThread(5000)), then starts a new one at the priority mapped by
    /// mapPriority. A scheduling policy that has no priorities (SCHED_OTHER) leaves the priority as it is.
    virtual void startThread(int priority);

    /// Asks the thread to stop and joins it. Waits at most timeoutMs for the body to return (a negative
    /// timeout waits without limit); a body that returns later is still joined, and the stop counts as late.
    /// Returns true when the thread ended in time (or none ran). Called on the thread itself it does nothing
    /// and returns false: a thread cannot join itself (asserted in debug builds).
    bool stopThread(int timeoutMs);

    /// Suspends the calling thread for ms milliseconds; on this object's own thread it returns early once a
    /// stop is requested.
    void sleep(int ms);
    /// On this object's own thread: waits until wake() is called, a stop is requested or ms milliseconds pass
    /// (a wake() that came since the last wait ends it at once). Elsewhere it sleeps like sleep().
    void waitForWake(int ms);
    /// Ends the thread's current or next waitForWake (any thread but a real-time one: it takes a mutex).
    void wake();
    bool threadShouldExit() const { return stopRequested.load(std::memory_order_acquire); }
    bool isThreadRunning() const { return running.load(std::memory_order_acquire); }
    /// True when called on this object's thread.
    bool isCurrentThread() const;

    /// Stops that missed their timeout since construction.
    uint32_t getLateStopCount() const { return lateStops.load(std::memory_order_relaxed); }
    /// The scheduling priority a requested priority maps to: 1 below 1, else priority x 10, at most 99.
    static int mapPriority(int priority);
    /// The result of the last attempt to set the thread's priority (0, or the error number).
    int getLastPriorityResult() const { return lastPriorityResult.load(std::memory_order_relaxed); }

private:
    static void* threadEntry(void* self);

    std::mutex controlMutex; // serialises start and stop
    pthread_t handle{};      // valid while joinable
    bool joinable = false;   // a thread was created and not yet joined (controlMutex)
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<uint32_t> lateStops{0};
    std::atomic<int> lastPriorityResult{0};
    std::atomic<pthread_t> threadId{}; // set by the thread itself while its body runs
    std::mutex wakeMutex;
    std::condition_variable wakeCondition; // stop requested, wake(), or the body returned
    bool wakeRequested = false;            // wakeMutex
};
