/*
 * Keeps hand-overs in a heap by due time, served by one thread that the first schedule() starts
 * and that releases the lock while it runs each.
 */
#include "platform/dispatch/DelayScheduler.h"

#include "platform/dispatch/WorkerPool.h"

#include <cmath>
#include <pthread.h>

namespace dispatch
{

DelayScheduler::~DelayScheduler()
{
    shutdown();
}

bool DelayScheduler::schedule(double seconds, std::function<void()> handOver)
{
    if (!(seconds > 0.0)) // also catches NaN
        seconds = 0.0;
    // Beyond about thirty years a delay means "never"; keep the time point representable.
    seconds = std::fmin(seconds, 1.0e9);
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping)
        return false;
    if (!started) {
        started = true;
        thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "virelo-timer");
            run();
        });
    }
    pending.push(Entry{due, nextSequence++, std::move(handOver)});
    wake.notify_one();
    return true;
}

void DelayScheduler::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        if (pending.empty()) {
            wake.wait(lock);
            continue;
        }
        const auto due = pending.top().due;
        // The loop looks at the top again after this wait, since an earlier entry or a shutdown
        // may have ended it.
        if (Clock::now() < due) {
            wake.wait_until(lock, due);
            continue;
        }
        // top() is const, hence the cast; the move leaves due and sequence intact, so pop() still
        // orders correctly.
        auto handOver = std::move(const_cast<Entry&>(pending.top()).handOver);
        pending.pop();
        lock.unlock();
        runTaskGuarded(handOver);
        // Destroys the captures before the lock is retaken, as their destructors may call
        // schedule().
        handOver = nullptr;
        lock.lock();
    }
}

void DelayScheduler::shutdown()
{
    // Joined only after the lock is released, because run() must retake it to see stopping.
    std::thread toJoin;
    std::priority_queue<Entry, std::vector<Entry>, Later> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        dropped.swap(pending);
        toJoin.swap(thread);
        wake.notify_all();
    }
    if (toJoin.joinable())
        toJoin.join();
}

void DelayScheduler::restart()
{
    std::lock_guard<std::mutex> lock(mutex);
    stopping = false;
    started = false;
}

} // namespace dispatch
