/*
 * Runs a derived class's body on a POSIX thread and ends it by request and join. startThread stops
 * an earlier thread, then creates one whose entry function publishes its id, calls run() and
 * reports the end. stopThread raises the stop flag, wakes the thread, waits for that report and
 * joins. One mutex serialises start and stop; another, with the condition variable, guards the
 * waits.
 */
#include "engine/player/transport/CThread.h"

#include <sched.h>

#include <algorithm>
#include <cassert>
#include <chrono>

namespace
{
constexpr int kDefaultStopTimeoutMs = 5000;
}

CThread::CThread() = default;

CThread::~CThread()
{
    stopThread(kDefaultStopTimeoutMs);
}

int CThread::mapPriority(int priority)
{
    if (priority < 1)
        return 1;
    // A priority of 3 gives 30; 10 would give 100 and is capped at 99.
    return std::min(priority * 10, 99);
}

void* CThread::threadEntry(void* self)
{
    auto* thread = static_cast<CThread*>(self);
    thread->threadId.store(pthread_self(), std::memory_order_release);
    thread->run();
    thread->threadId.store(pthread_t{}, std::memory_order_release);
    {
        // Changed under the mutex so that stopThread cannot test the flag, miss this change and
        // then sleep through the notification.
        std::lock_guard<std::mutex> lock(thread->wakeMutex);
        thread->running.store(false, std::memory_order_release);
    }
    thread->wakeCondition.notify_all();
    return nullptr;
}

void CThread::startThread(int priority)
{
    // Comes before controlMutex is locked, because stopThread locks that non-recursive mutex
    // itself.
    stopThread(kDefaultStopTimeoutMs);
    std::lock_guard<std::mutex> control(controlMutex);
    if (joinable)
        return; // stopThread refused (called on the thread itself)
    stopRequested.store(false, std::memory_order_release);
    // Set before the thread exists: a short body could otherwise clear it first, and it would then
    // stay true after the end.
    running.store(true, std::memory_order_release);
    if (pthread_create(&handle, nullptr, &CThread::threadEntry, this) != 0) {
        running.store(false, std::memory_order_release);
        return;
    }
    joinable = true;
    int policy = 0;
    sched_param param{};
    int result = pthread_getschedparam(handle, &policy, &param);
    if (result == 0) {
        param.sched_priority = mapPriority(priority);
        // Under SCHED_OTHER the only valid priority is 0: the call fails and the thread keeps its default.
        result = pthread_setschedparam(handle, policy, &param);
    }
    lastPriorityResult.store(result, std::memory_order_relaxed);
}

bool CThread::stopThread(int timeoutMs)
{
    if (isCurrentThread()) {
        // Joining itself would never return: a listener called on this thread must defer the stop.
        assert(!"a thread cannot stop itself");
        return false;
    }
    std::lock_guard<std::mutex> control(controlMutex);
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        stopRequested.store(true, std::memory_order_release);
    }
    wakeCondition.notify_all();
    if (!joinable)
        return true;
    bool inTime = true;
    if (timeoutMs >= 0) {
        std::unique_lock<std::mutex> lock(wakeMutex);
        inTime = wakeCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                        [this] { return !running.load(std::memory_order_acquire); });
    }
    if (!inTime)
        lateStops.fetch_add(1, std::memory_order_relaxed);
    // The join has no time limit, so the call can outlast timeoutMs, which affects the result and
    // the late count. controlMutex stays held meanwhile.
    pthread_join(handle, nullptr);
    joinable = false;
    return inTime;
}

void CThread::sleep(int ms)
{
    if (ms <= 0)
        return;
    if (isCurrentThread()) {
        std::unique_lock<std::mutex> lock(wakeMutex);
        // The predicate tests the stop flag alone, so wake() does not end this wait.
        wakeCondition.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return stopRequested.load(std::memory_order_acquire); });
        return;
    }
    timespec ts{};
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // nanosleep stores the time left in ts when a signal interrupts it, so the loop sleeps just
    // the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void CThread::waitForWake(int ms)
{
    if (ms <= 0)
        return;
    if (!isCurrentThread()) {
        sleep(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(wakeMutex);
    wakeCondition.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return wakeRequested || stopRequested.load(std::memory_order_acquire); });
    // Cleared under the mutex; several wakes before one wait count as one.
    wakeRequested = false;
}

void CThread::wake()
{
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        wakeRequested = true;
    }
    wakeCondition.notify_all();
}

bool CThread::isCurrentThread() const
{
    // The thread publishes its own id while its body runs, so no other thread's view of handle is needed.
    const pthread_t id = threadId.load(std::memory_order_acquire);
    return id != pthread_t{} && pthread_equal(pthread_self(), id);
}
