#pragma once
// A fixed pool of worker threads taking tasks from a few priority lanes (lane 0 first). The threads start on
// the first submission and are joined by shutdown(); tasks still queued then are dropped.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dispatch
{

class WorkerPool
{
public:
    static constexpr int laneCount = 4;

    WorkerPool(unsigned threadCount, std::string threadName);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Queues a task on a lane (0 to laneCount - 1, clamped). Returns false, dropping the task, once shutdown()
    /// has begun.
    bool submit(int lane, std::function<void()> task);

    /// Drops the queued tasks, lets running ones finish and joins the threads. Called from one of the pool's
    /// own tasks it joins the other threads; the caller's thread is joined by the next shutdown or the
    /// destructor.
    void shutdown();

    /// Accepts tasks again after shutdown() (tests).
    void restart();

    unsigned threadCount() const { return count; }

    /// True on one of this pool's threads.
    bool isWorkerThread() const;

private:
    void startLocked();
    void run();

    const unsigned count;
    const std::string name;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> lanes[laneCount];
    std::vector<std::thread> threads;
    std::vector<std::thread> joinLater;
    bool started = false;
    bool stopping = false;
};

/// Runs a task, reporting (on stderr) instead of propagating an exception it throws.
void runTaskGuarded(const std::function<void()>& task);

} // namespace dispatch
