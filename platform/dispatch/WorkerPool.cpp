/*
 * Runs queued tasks on named threads that start with the first accepted task. submit() puts a task
 * in its lane under the mutex and wakes one thread; run() takes the front task of the lowest
 * non-empty lane and executes it unlocked through runTaskGuarded(), so a throwing task does not
 * end its thread. shutdown() sets `stopping` and takes the queues and thread handles under the
 * same mutex, then joins without holding it. A thread cannot join itself, so a handle that belongs
 * to the caller goes to joinLater, which restart() and the destructor empty.
 */
#include "platform/dispatch/WorkerPool.h"

#include <cstdio>
#include <exception>
#include <pthread.h>

namespace dispatch
{

namespace
{
// Set by run() while its loop lasts, so isWorkerThread() can answer without the mutex.
thread_local const WorkerPool* currentPool = nullptr;
}

void runTaskGuarded(const std::function<void()>& task)
{
    if (!task)
        return;
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "virelo: a queued task failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "virelo: a queued task failed\n");
    }
}

WorkerPool::WorkerPool(unsigned threadCount, std::string threadName)
    : count(threadCount == 0 ? 1 : threadCount), name(std::move(threadName))
{
}

WorkerPool::~WorkerPool()
{
    shutdown();
    std::vector<std::thread> pending;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending.swap(joinLater);
    }
    for (auto& t : pending)
        if (t.joinable())
            t.join();
}

bool WorkerPool::submit(int lane, std::function<void()> task)
{
    if (lane < 0)
        lane = 0;
    if (lane >= laneCount)
        lane = laneCount - 1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!stopping) {
            if (!started)
                startLocked();
            lanes[lane].push_back(std::move(task));
            wake.notify_one();
            return true;
        }
    }
    // Dropped: the task is destroyed here, outside the lock.
    return false;
}

void WorkerPool::startLocked()
{
    started = true;
    threads.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back([this, i] {
            // Linux takes at most 15 characters plus the terminating null and refuses a longer
            // name: "decoder-thread" with index 12 becomes "decoder-thread-".
            const std::string threadName = (name + "-" + std::to_string(i)).substr(0, 15);
            pthread_setname_np(pthread_self(), threadName.c_str());
            run();
        });
}

void WorkerPool::run()
{
    currentPool = this;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] {
                if (stopping)
                    return true;
                for (const auto& lane : lanes)
                    if (!lane.empty())
                        return true;
                return false;
            });
            // Tested before the lanes, so a stopping pool starts no further task even when one is
            // queued.
            if (stopping)
                break;
            // The scan starts again at lane 0 for each task, so lane 3 is served only while lanes
            // 0 to 2 are empty.
            for (auto& lane : lanes)
                if (!lane.empty()) {
                    task = std::move(lane.front());
                    lane.pop_front();
                    break;
                }
        }
        runTaskGuarded(task);
    }
    currentPool = nullptr;
}

void WorkerPool::shutdown()
{
    std::vector<std::thread> toJoin;
    std::deque<std::function<void()>> dropped[laneCount];
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        for (int i = 0; i < laneCount; ++i)
            dropped[i].swap(lanes[i]);
        // The joins wait until after the unlock: a worker needs this mutex to return from its wait
        // and see `stopping`.
        toJoin.swap(threads);
        wake.notify_all();
    }
    // Destroyed without the lock, since the destructor of something a task captured may call back
    // into the pool and the mutex is not recursive.
    for (auto& lane : dropped)
        lane.clear();
    const auto self = std::this_thread::get_id();
    for (auto& t : toJoin) {
        if (t.get_id() == self) {
            std::lock_guard<std::mutex> lock(mutex);
            joinLater.push_back(std::move(t));
        } else if (t.joinable()) {
            t.join();
        }
    }
}

void WorkerPool::restart()
{
    // A thread that shut the pool down from inside a task has left its loop (or will, seeing `stopping`):
    // join it before accepting tasks again.
    std::vector<std::thread> pending;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending.swap(joinLater);
    }
    const auto self = std::this_thread::get_id();
    for (auto& t : pending) {
        if (t.get_id() == self) {
            std::lock_guard<std::mutex> lock(mutex);
            joinLater.push_back(std::move(t));
        } else if (t.joinable()) {
            t.join();
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    stopping = false;
    started = false;
}

bool WorkerPool::isWorkerThread() const
{
    return currentPool == this;
}

} // namespace dispatch
