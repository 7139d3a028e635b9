#include "platform/dispatch/Dispatch.h"

#include "platform/dispatch/DelayScheduler.h"
#include "platform/dispatch/WorkerPool.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace dispatch
{

namespace
{

// Trivially destructible, so it stays valid while other static objects are destroyed at exit.
constinit std::atomic<bool> shuttingDown{false};
constinit std::atomic<bool> runtimeGone{false};

unsigned workerCount()
{
    return std::max(4u, std::thread::hardware_concurrency());
}

// The process-wide pool and timer. Destroyed at exit, which shuts them down (joining the threads).
struct Runtime {
    WorkerPool pool{workerCount(), "virelo-global"};
    DelayScheduler timer;

    ~Runtime()
    {
        shuttingDown = true;
        timer.shutdown();
        pool.shutdown();
        runtimeGone = true;
    }
};

// Held shared while a task is handed to JUCE's queue; shutdown() takes it exclusively, so that once it returns
// no hand-over is in progress and JUCE's message manager may go. Never destroyed.
std::shared_mutex& mainPostLock()
{
    static auto* lock = new std::shared_mutex;
    return *lock;
}

Runtime& runtime()
{
    static Runtime instance;
    return instance;
}

// Signals a waiting sync() when the task wrapper holding it is destroyed: after the task ran, or when the task
// was dropped without running.
class SyncSignal
{
public:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };

    explicit SyncSignal(std::shared_ptr<State> s) : state(std::move(s)) {}
    ~SyncSignal()
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    }

private:
    std::shared_ptr<State> state;
};

void submitAndWait(Queue& queue, Task task)
{
    auto state = std::make_shared<SyncSignal::State>();
    {
        auto signal = std::make_shared<SyncSignal>(state);
        queue.async([task = std::move(task), signal]() { task(); });
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    state->done.wait(lock, [&] { return state->finished; });
}

// Hands the task to the queue once the delay has passed; for the queues that live until exit.
void asyncAfter(Queue& queue, double seconds, Task task)
{
    if (shuttingDown || !task)
        return;
    runtime().timer.schedule(seconds, [&queue, task = std::move(task)]() mutable { queue.async(std::move(task)); });
}

class MainQueue final : public Queue
{
public:
    void async(Task task) override
    {
        std::shared_lock<std::shared_mutex> lock(mainPostLock());
        if (shuttingDown || !task)
            return;
        // Checked again when it runs: tasks already in JUCE's queue when shutdown begins are dropped too.
        juce::MessageManager::callAsync([task = std::move(task)]() {
            if (!shuttingDown)
                runTaskGuarded(task);
        });
    }

    void after(double seconds, Task task) override { asyncAfter(*this, seconds, std::move(task)); }

    void sync(Task task) override
    {
        if (!task || shuttingDown)
            return;
        if (isMainThread()) {
            runTaskGuarded(task);
            return;
        }
        submitAndWait(*this, std::move(task));
    }

    const std::string& label() const override { return name; }

private:
    const std::string name = "main";
};

class GlobalQueue final : public Queue
{
public:
    GlobalQueue(int laneIndex, std::string queueLabel) : lane(laneIndex), name(std::move(queueLabel)) {}

    void async(Task task) override
    {
        if (shuttingDown || !task)
            return;
        runtime().pool.submit(lane, [task = std::move(task)]() {
            if (!shuttingDown)
                task();
        });
    }

    void after(double seconds, Task task) override { asyncAfter(*this, seconds, std::move(task)); }

    void sync(Task task) override
    {
        if (!task || shuttingDown)
            return;
        // A concurrent queue may run a synchronous task on the caller's thread; doing so also avoids a
        // deadlock when every worker waits on a sync() of its own.
        runTaskGuarded(task);
    }

    const std::string& label() const override { return name; }

private:
    const int lane;
    const std::string name;
};

thread_local const Queue* currentSerialQueue = nullptr;

class SerialQueue final : public Queue, public std::enable_shared_from_this<SerialQueue>
{
public:
    SerialQueue(std::string queueLabel, Queue& targetQueue) : name(std::move(queueLabel)), target(targetQueue) {}

    void async(Task task) override
    {
        if (shuttingDown || !task)
            return;
        bool startDrain = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            tasks.push_back(std::move(task));
            if (!draining)
                draining = startDrain = true;
        }
        if (startDrain)
            target.async([self = shared_from_this()] { self->drain(); });
    }

    void after(double seconds, Task task) override
    {
        if (shuttingDown || !task)
            return;
        runtime().timer.schedule(
            seconds, [self = shared_from_this(), task = std::move(task)]() mutable { self->async(std::move(task)); });
    }

    void sync(Task task) override
    {
        if (!task || shuttingDown)
            return;
        if (currentSerialQueue == this) {
            runTaskGuarded(task);
            return;
        }
        submitAndWait(*this, std::move(task));
    }

    const std::string& label() const override { return name; }

private:
    // Runs queued tasks one at a time. After a batch it gives the target's thread back and continues in a new
    // task, so a busy serial queue cannot hold a worker (or the message thread) for ever.
    void drain()
    {
        const Queue* outer = currentSerialQueue;
        currentSerialQueue = this;
        for (int ran = 0;; ++ran) {
            Task task;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (tasks.empty() || shuttingDown) {
                    draining = false;
                    break;
                }
                if (ran == batch) {
                    currentSerialQueue = outer;
                    target.async([self = shared_from_this()] { self->drain(); });
                    return;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            runTaskGuarded(task);
        }
        currentSerialQueue = outer;
        std::deque<Task> dropped;
        if (shuttingDown) {
            std::lock_guard<std::mutex> lock(mutex);
            dropped.swap(tasks);
        }
    }

    static constexpr int batch = 64;
    const std::string name;
    Queue& target;
    std::mutex mutex;
    std::deque<Task> tasks;
    bool draining = false;
};

GlobalQueue& globalQueueAt(int lane)
{
    static GlobalQueue queues[WorkerPool::laneCount] = {
        {0, "global.high"}, {1, "global.default"}, {2, "global.low"}, {3, "global.background"}};
    return queues[std::clamp(lane, 0, WorkerPool::laneCount - 1)];
}

} // namespace

Queue::~Queue() = default;

Queue& mainQueue()
{
    static MainQueue queue;
    return queue;
}

Queue& globalQueue(QueuePriority priority)
{
    return globalQueueAt(static_cast<int>(priority));
}

std::shared_ptr<Queue> createSerialQueue(std::string label, Queue* target)
{
    return std::make_shared<SerialQueue>(std::move(label), target != nullptr ? *target : globalQueue());
}

bool isMainThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

bool runMainQueueUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::clamp(timeoutSeconds, 0.0, 1.0e6)));
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMain = mm != nullptr && mm->isThisTheMessageThread();
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        if (onMain) {
            if (!mm->runDispatchLoopUntil(static_cast<int>(std::clamp<long long>(left, 1, 10))))
                break; // the loop was told to quit
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return done();
}

void shutdown()
{
    {
        std::unique_lock<std::shared_mutex> lock(mainPostLock());
        shuttingDown = true;
    }
    if (runtimeGone)
        return;
    auto& rt = runtime();
    rt.timer.shutdown();
    rt.pool.shutdown();
}

bool isShuttingDown()
{
    return shuttingDown;
}

void restartAfterShutdownForTesting()
{
    if (runtimeGone)
        return;
    auto& rt = runtime();
    rt.timer.restart();
    rt.pool.restart();
    shuttingDown = false;
}

} // namespace dispatch
