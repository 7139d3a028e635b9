#pragma once
// One timer thread that hands tasks over when their time comes. The hand-over function runs on the timer
// thread and must only submit work elsewhere (it is how `after` reaches every kind of queue).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace dispatch
{

class DelayScheduler
{
public:
    using Clock = std::chrono::steady_clock;

    DelayScheduler() = default;
    ~DelayScheduler();
    DelayScheduler(const DelayScheduler&) = delete;
    DelayScheduler& operator=(const DelayScheduler&) = delete;

    /// Calls handOver on the timer thread once `seconds` have passed. Returns false, dropping it, once
    /// shutdown() has begun.
    bool schedule(double seconds, std::function<void()> handOver);

    /// Drops every pending hand-over and joins the timer thread.
    void shutdown();
    /// Accepts hand-overs again after shutdown() (tests).
    void restart();

private:
    struct Entry {
        Clock::time_point due;
        uint64_t sequence;
        std::function<void()> handOver;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const
        {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::priority_queue<Entry, std::vector<Entry>, Later> pending;
    std::thread thread;
    uint64_t nextSequence = 0;
    bool started = false;
    bool stopping = false;
};

} // namespace dispatch
