// Queues: main queue on the message thread, global pool, serial ordering, delays, sync, shutdown.
#include "platform/dispatch/Dispatch.h"
#include "platform/dispatch/WorkerPool.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono;

namespace
{

// Waits on the main thread (pumping the main queue) until the condition holds.
bool waitUntil(const std::function<bool()>& done, double seconds = 5.0)
{
    return dispatch::runMainQueueUntil(done, seconds);
}

TEST(DispatchThreads, MainQueueRunsTasksOnTheMessageThreadInOrder)
{
    ASSERT_TRUE(dispatch::isMainThread());
    std::vector<int> order;
    std::atomic<bool> allOnMain{true};
    std::thread poster([&] {
        EXPECT_FALSE(dispatch::isMainThread());
        for (int i = 0; i < 100; ++i)
            dispatch::mainQueue().async([&, i] {
                if (!dispatch::isMainThread())
                    allOnMain = false;
                order.push_back(i); // main thread only
            });
    });
    poster.join();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 100; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(DispatchThreads, GlobalQueueRunsOffTheMainThreadConcurrently)
{
    std::atomic<int> running{0}, peak{0}, done{0};
    std::atomic<bool> anyOnMain{false};
    for (int i = 0; i < 8; ++i)
        dispatch::globalQueue().async([&] {
            if (dispatch::isMainThread())
                anyOnMain = true;
            const int now = ++running;
            int p = peak.load();
            while (now > p && !peak.compare_exchange_weak(p, now)) {
            }
            std::this_thread::sleep_for(milliseconds(30));
            --running;
            ++done;
        });
    ASSERT_TRUE(waitUntil([&] { return done == 8; }));
    EXPECT_FALSE(anyOnMain);
    EXPECT_GE(peak.load(), 2); // at least four workers exist
}

TEST(DispatchThreads, HigherPriorityTasksStartFirst)
{
    dispatch::WorkerPool pool(1, "test-pool");
    std::mutex m;
    std::vector<int> order;
    std::atomic<bool> release{false};
    // Occupy the single worker, then queue low before high.
    pool.submit(0, [&] {
        while (!release)
            std::this_thread::sleep_for(milliseconds(1));
    });
    pool.submit(3, [&] {
        std::lock_guard<std::mutex> l(m);
        order.push_back(3);
    });
    pool.submit(2, [&] {
        std::lock_guard<std::mutex> l(m);
        order.push_back(2);
    });
    pool.submit(0, [&] {
        std::lock_guard<std::mutex> l(m);
        order.push_back(0);
    });
    release = true;
    ASSERT_TRUE(dispatch::runMainQueueUntil(
        [&] {
            std::lock_guard<std::mutex> l(m);
            return order.size() == 3;
        },
        5.0));
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3}));
}

TEST(DispatchThreads, SerialQueueRunsOneTaskAtATimeInOrder)
{
    auto queue = dispatch::createSerialQueue("test.serial");
    EXPECT_EQ(queue->label(), "test.serial");
    std::vector<int> order; // touched only by the queue's tasks
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> done{0};
    std::vector<std::thread> posters;
    std::mutex submitOrder;
    std::vector<int> submitted;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                std::lock_guard<std::mutex> l(submitOrder); // gives one global submission order
                const int id = t * 1000 + i;
                submitted.push_back(id);
                queue->async([&, id] {
                    if (++inside != 1)
                        overlapped = true;
                    order.push_back(id);
                    --inside;
                    ++done;
                });
            }
        });
    for (auto& p : posters)
        p.join();
    ASSERT_TRUE(waitUntil([&] { return done == 1000; }));
    EXPECT_FALSE(overlapped);
    queue->sync([] {}); // orders the reads below after the queue's writes
    EXPECT_EQ(order, submitted);
}

TEST(DispatchThreads, SerialQueueOnTheMainQueueRunsOnTheMessageThread)
{
    auto queue = dispatch::createSerialQueue("test.main-serial", &dispatch::mainQueue());
    std::vector<int> order;
    bool allOnMain = true;
    for (int i = 0; i < 200; ++i) // more than one batch
        queue->async([&, i] {
            allOnMain = allOnMain && dispatch::isMainThread();
            order.push_back(i);
        });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 200; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(order[i], i);
}

TEST(DispatchThreads, SerialQueueTasksRunAfterTheLastReferenceGoes)
{
    std::atomic<int> done{0};
    {
        auto queue = dispatch::createSerialQueue("test.dropped");
        for (int i = 0; i < 10; ++i)
            queue->async([&] { ++done; });
    }
    EXPECT_TRUE(waitUntil([&] { return done == 10; }));
}

struct AfterCase {
    const char* name;
    int queueKind; // 0 main, 1 global, 2 serial
};

void PrintTo(const AfterCase& c, std::ostream* os)
{
    *os << c.name;
}

class DispatchAfterThreads : public ::testing::TestWithParam<AfterCase>
{
};

TEST_P(DispatchAfterThreads, AfterWaitsAtLeastTheDelayAndNotMuchLonger)
{
    auto serial = dispatch::createSerialQueue("test.after");
    const int kind = GetParam().queueKind;
    dispatch::Queue& queue = kind == 0 ? dispatch::mainQueue() : kind == 1 ? dispatch::globalQueue() : *serial;
    const auto start = steady_clock::now();
    std::atomic<int64_t> firstAt{0}, secondAt{0};
    std::atomic<int> sequence{0}, firstRank{0}, secondRank{0};
    std::atomic<bool> mainOk{true};
    queue.after(0.3, [&] { // submitted first, due last
        secondAt = duration_cast<milliseconds>(steady_clock::now() - start).count();
        secondRank = ++sequence; // last: the test goes on once both ranks are set
    });
    queue.after(0.05, [&] {
        firstAt = duration_cast<milliseconds>(steady_clock::now() - start).count();
        if (kind == 0 && !dispatch::isMainThread())
            mainOk = false;
        firstRank = ++sequence;
    });
    ASSERT_TRUE(waitUntil([&] { return firstRank != 0 && secondRank != 0; })); // each task's last write
    EXPECT_GE(firstAt.load(), 50);
    EXPECT_GE(secondAt.load(), 300);
    EXPECT_LT(secondAt.load(), 1500); // generous: loaded CI machines and sanitizers
    // A concurrent queue may start two due tasks in either order.
    if (kind != 1) {
        EXPECT_LT(firstRank.load(), secondRank.load());
    }
    EXPECT_TRUE(mainOk);
}

INSTANTIATE_TEST_SUITE_P(Queues, DispatchAfterThreads,
                         ::testing::Values(AfterCase{"Main", 0}, AfterCase{"Global", 1}, AfterCase{"Serial", 2}),
                         testsupport::byName);

TEST(DispatchThreads, SyncWaitsForTheTaskOnEveryQueue)
{
    auto serial = dispatch::createSerialQueue("test.sync");
    // Main from main: inline.
    bool ran = false;
    dispatch::mainQueue().sync([&] { ran = dispatch::isMainThread(); });
    EXPECT_TRUE(ran);

    // Main from a worker: runs on the message thread while the main thread pumps.
    std::atomic<bool> onMain{false}, returned{false};
    std::thread worker([&] {
        dispatch::mainQueue().sync([&] { onMain = dispatch::isMainThread(); });
        returned = true;
    });
    ASSERT_TRUE(waitUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(onMain);

    // Serial: the task has finished when sync returns; a nested sync on the same queue runs inline.
    int value = 0;
    serial->sync([&] {
        std::this_thread::sleep_for(milliseconds(20));
        serial->sync([&] { value = 2; });
        value += 1;
    });
    EXPECT_EQ(value, 3);

    int global = 0;
    dispatch::globalQueue(dispatch::QueuePriority::Low).sync([&] { global = 7; });
    EXPECT_EQ(global, 7);
}

TEST(DispatchThreads, ShutdownDropsQueuedTasksAndJoinsWorkersWithTasksInFlight)
{
    std::atomic<int> started{0}, finished{0}, lateRuns{0};
    std::atomic<bool> release{false};
    auto serial = dispatch::createSerialQueue("test.shutdown");
    // Tasks in flight on every worker...
    for (int i = 0; i < 64; ++i)
        dispatch::globalQueue().async([&] {
            ++started;
            while (!release)
                std::this_thread::sleep_for(milliseconds(1));
            std::this_thread::sleep_for(milliseconds(5));
            ++finished;
        });
    for (int i = 0; i < 100; ++i)
        serial->async([&] {
            ++lateRuns;
            std::this_thread::sleep_for(milliseconds(1));
        });
    dispatch::mainQueue().async([&] { ++lateRuns; });
    dispatch::globalQueue().after(0.01, [&] { ++lateRuns; });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return started >= 4; }, 5.0) || started >= 4);

    std::thread releaser([&] {
        std::this_thread::sleep_for(milliseconds(20));
        release = true;
    });
    const int lateBefore = lateRuns; // serial tasks may have begun before shutdown
    dispatch::shutdown();
    releaser.join();
    EXPECT_TRUE(dispatch::isShuttingDown());
    // Every task that had started finished before shutdown returned (the workers were joined)...
    EXPECT_EQ(finished.load(), started.load());
    // ...and the rest were dropped.
    EXPECT_LT(started.load(), 64);

    // Nothing runs any more, on any queue, including main-queue tasks already handed to the message loop.
    const int lateAfterShutdown = lateRuns;
    EXPECT_LE(lateBefore, lateAfterShutdown);
    std::atomic<int> afterShutdown{0};
    dispatch::globalQueue().async([&] { ++afterShutdown; });
    dispatch::mainQueue().async([&] { ++afterShutdown; });
    serial->async([&] { ++afterShutdown; });
    dispatch::mainQueue().after(0.0, [&] { ++afterShutdown; });
    dispatch::runMainQueueUntil([] { return false; }, 0.1);
    EXPECT_EQ(afterShutdown.load(), 0);
    EXPECT_EQ(lateRuns.load(), lateAfterShutdown);

    // A sync on a queue that no longer runs tasks returns instead of waiting for ever.
    dispatch::mainQueue().sync([&] { ++afterShutdown; });
    serial->sync([&] { ++afterShutdown; });
    EXPECT_EQ(afterShutdown.load(), 0);

    dispatch::restartAfterShutdownForTesting();
    std::atomic<bool> again{false};
    dispatch::globalQueue().async([&] { again = true; });
    EXPECT_TRUE(waitUntil([&] { return again.load(); }));
}

TEST(DispatchThreads, WorkerPoolShutdownFromItsOwnTaskJoinsTheOthers)
{
    std::atomic<bool> otherStarted{false}, shutdownBegun{false}, otherFinished{false};
    std::atomic<bool> otherFinishedWhenShutdownReturned{false}, done{false}, shutterFinished{false};
    {
        dispatch::WorkerPool pool(3, "test-self");
        // A task on another worker, still running when the shutdown begins, and slow to end after that.
        pool.submit(0, [&] {
            otherStarted = true;
            while (!shutdownBegun.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            otherFinished = true;
        });
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return otherStarted.load(); }, 5.0));
        pool.submit(1, [&] {
            shutdownBegun = true;
            pool.shutdown();
            otherFinishedWhenShutdownReturned = otherFinished.load();
            done = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            shutterFinished = true;
        });
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done.load(); }, 5.0));
        EXPECT_TRUE(otherFinishedWhenShutdownReturned.load()) << "shutdown() returned before the other worker ended";
        EXPECT_FALSE(pool.submit(1, [] {}));
    } // the destructor joins the thread that shut the pool down
    EXPECT_TRUE(shutterFinished.load()) << "the destructor returned before the shutting thread ended";
}

TEST(DispatchThreads, ExceptionInATaskDoesNotStopTheWorker)
{
    auto serial = dispatch::createSerialQueue("test.throw");
    std::atomic<bool> after{false};
    serial->async([] { throw std::runtime_error("boom"); });
    serial->async([&] { after = true; });
    EXPECT_TRUE(waitUntil([&] { return after.load(); }));
}

} // namespace
