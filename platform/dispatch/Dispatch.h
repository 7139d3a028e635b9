#pragma once
// Task queues: the main queue (JUCE's message thread), global queues served by a fixed pool of worker threads,
// labelled serial queues, and delayed submission. Once shutdown() has begun, tasks submitted anywhere are
// dropped (destroyed without running), so no task runs on objects that are being torn down.
#include <functional>
#include <memory>
#include <string>

namespace dispatch
{

using Task = std::function<void()>;

enum class QueuePriority { High, Default, Low, Background };

/// A queue that tasks are submitted to.
class Queue
{
public:
    virtual ~Queue();

    /// Submits a task and returns at once. The task is dropped (not run) once shutdown has begun.
    virtual void async(Task task) = 0;
    /// Submits a task after the given delay in seconds (a negative delay counts as 0).
    virtual void after(double seconds, Task task) = 0;
    /// Runs a task on the queue and waits until it has run or was dropped. On the main queue from the main
    /// thread, and on a serial queue from one of its own tasks, the task runs inline. A global queue runs it on
    /// the calling thread, as the platform's concurrent queues do.
    virtual void sync(Task task) = 0;
    /// The queue's label.
    virtual const std::string& label() const = 0;
};

/// The main queue: tasks run on JUCE's message thread, in submission order. Tasks submitted while no JUCE
/// message manager exists are dropped.
Queue& mainQueue();

/// The global queue of a priority: tasks run concurrently on a fixed pool of worker threads, higher priorities
/// first. The pool starts on first use.
Queue& globalQueue(QueuePriority priority = QueuePriority::Default);

/// A new serial queue: its tasks run one at a time, in submission order, on the target queue (the default
/// global queue when null). The target must outlive the serial queue's tasks: use the main or a global queue.
/// Tasks already submitted still run when the last reference to the queue goes.
std::shared_ptr<Queue> createSerialQueue(std::string label, Queue* target = nullptr);

/// True on JUCE's message thread (false when no message manager exists).
bool isMainThread();

/// Runs the main queue (JUCE's message loop, headless) on the main thread until done() is true or the timeout
/// has passed; returns done(). Called from another thread it only waits for done(). For tests and tools.
bool runMainQueueUntil(const std::function<bool()>& done, double timeoutSeconds);

/// Stops accepting tasks: queued tasks that have not started are dropped, running tasks finish, the worker and
/// timer threads are joined. Idempotent; also runs at process exit.
void shutdown();

/// True once shutdown() has begun.
bool isShuttingDown();

/// Undoes shutdown() so that queues accept tasks again (tests only).
void restartAfterShutdownForTesting();

} // namespace dispatch
