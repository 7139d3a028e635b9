// The player thread: start, cooperative stop, late stops joined (never cancelled), restart, priority mapping,
// and a thread that tries to stop itself.
#include "engine/player/transport/CThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

class TestThread : public CThread
{
public:
    explicit TestThread(std::function<void(TestThread&)> b) : body(std::move(b)) {}
    ~TestThread() override { stopThread(5000); }
    void run() override
    {
        runs.fetch_add(1);
        body(*this);
    }
    std::function<void(TestThread&)> body;
    std::atomic<int> runs{0};
};

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

TEST(Thread, RunsTheBodyAndStopsCooperatively)
{
    std::atomic<int> passes{0};
    TestThread t([&](TestThread& self) {
        while (!self.threadShouldExit()) {
            passes.fetch_add(1);
            self.sleep(10);
        }
    });
    EXPECT_FALSE(t.isThreadRunning());
    t.startThread(3);
    EXPECT_TRUE(t.isThreadRunning());
    while (passes.load() < 2)
        std::this_thread::yield();
    const auto before = Clock::now();
    EXPECT_TRUE(t.stopThread(5000));
    EXPECT_LT(msSince(before), 1000.0);
    EXPECT_FALSE(t.isThreadRunning());
    EXPECT_EQ(t.getLateStopCount(), 0u);
}

TEST(Thread, SleepOnTheThreadWakesWhenAStopIsRequested)
{
    TestThread t([](TestThread& self) { self.sleep(60000); });
    t.startThread(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = Clock::now();
    EXPECT_TRUE(t.stopThread(5000));
    EXPECT_LT(msSince(before), 1000.0);
}

// A player at rest waits for a transport operation rather than looking again and again: the wait ends at the wake,
// long before its limit; a wake that came first ends the next wait at once, and once only; a stop ends it too.
TEST(Thread, WaitForWakeEndsAtTheWakeAndAWakeThatCameFirstEndsTheNextWaitOnce)
{
    std::atomic<bool> waiting{false}, woken{false};
    TestThread t([&](TestThread& self) {
        waiting.store(true);
        self.waitForWake(60000);
        woken.store(true);
    });
    t.startThread(3);
    while (!waiting.load())
        std::this_thread::yield();
    t.wake();
    const auto before = Clock::now();
    while (!woken.load() && msSince(before) < 30000)
        std::this_thread::yield();
    EXPECT_TRUE(woken.load()) << "the wake ended the wait";
    EXPECT_TRUE(t.stopThread(5000));

    std::atomic<bool> go{false}, firstReturned{false}, secondReturned{false};
    TestThread u([&](TestThread& self) {
        while (!go.load())
            std::this_thread::yield();
        self.waitForWake(60000); // the wake came before this wait
        firstReturned.store(true);
        self.waitForWake(60000); // no wake for this one: only the stop ends it
        secondReturned.store(true);
    });
    u.startThread(3);
    u.wake();
    go.store(true);
    const auto started = Clock::now();
    while (!firstReturned.load() && msSince(started) < 30000)
        std::this_thread::yield();
    EXPECT_TRUE(firstReturned.load()) << "the earlier wake ended the first wait";
    EXPECT_FALSE(secondReturned.load()) << "one wake ends one wait";
    const auto stopping = Clock::now();
    EXPECT_TRUE(u.stopThread(5000));
    EXPECT_TRUE(secondReturned.load());
    EXPECT_LT(msSince(stopping), 5000.0) << "a stop ends the wait";
}

TEST(Thread, ABodyThatIgnoresTheFlagIsJoinedLateNotCancelled)
{
    std::atomic<bool> finished{false};
    TestThread t([&](TestThread&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished = true; // a cancelled thread would never get here
    });
    t.startThread(3);
    const auto before = Clock::now();
    EXPECT_FALSE(t.stopThread(50));
    EXPECT_GE(msSince(before), 250.0);
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(t.isThreadRunning());
    EXPECT_EQ(t.getLateStopCount(), 1u);
}

TEST(Thread, NegativeTimeoutJoinsWithoutLimit)
{
    std::atomic<bool> finished{false};
    TestThread t([&](TestThread&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    t.startThread(3);
    EXPECT_TRUE(t.stopThread(-1));
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(t.getLateStopCount(), 0u);
}

TEST(Thread, StartWhileRunningStopsAndJoinsTheOldThread)
{
    std::atomic<int> alive{0};
    std::atomic<int> maxAlive{0};
    TestThread t([&](TestThread& self) {
        const int now = alive.fetch_add(1) + 1;
        int seen = maxAlive.load();
        while (now > seen && !maxAlive.compare_exchange_weak(seen, now)) {
        }
        while (!self.threadShouldExit())
            self.sleep(5);
        alive.fetch_sub(1);
    });
    for (int i = 0; i < 20; ++i)
        t.startThread(3);
    EXPECT_TRUE(t.stopThread(5000));
    EXPECT_EQ(t.runs.load(), 20);
    EXPECT_EQ(maxAlive.load(), 1); // never two bodies at once: each restart joined the old thread
    EXPECT_EQ(alive.load(), 0);
}

TEST(Thread, BodyEndingByItselfLeavesTheThreadIdle)
{
    TestThread t([](TestThread&) {});
    t.startThread(3);
    EXPECT_TRUE(t.stopThread(-1));
    EXPECT_FALSE(t.isThreadRunning());
    EXPECT_TRUE(t.stopThread(5000)); // nothing left to stop
}

struct PriorityCase {
    int requested;
    int mapped;
};

class ThreadPriority : public ::testing::TestWithParam<PriorityCase>
{
};

TEST_P(ThreadPriority, MapsAsDesigned)
{
    EXPECT_EQ(CThread::mapPriority(GetParam().requested), GetParam().mapped);
}

INSTANTIATE_TEST_SUITE_P(Table, ThreadPriority,
                         ::testing::Values(PriorityCase{-5, 1}, PriorityCase{0, 1}, PriorityCase{1, 10},
                                           PriorityCase{3, 30}, PriorityCase{9, 90}, PriorityCase{10, 99},
                                           PriorityCase{1000, 99}),
                         [](const auto& info) {
                             const int r = info.param.requested;
                             return (r < 0 ? "minus" + std::to_string(-r) : std::to_string(r)) + "_to_" +
                                    std::to_string(info.param.mapped);
                         });

TEST(Thread, PriorityThatThePolicyRefusesIsHarmless)
{
    // Under SCHED_OTHER the only valid priority is 0: setting 30 fails, and the thread runs all the same.
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    std::atomic<bool> ran{false};
    TestThread t([&](TestThread&) { ran = true; });
    t.startThread(3);
    t.stopThread(-1);
    EXPECT_TRUE(ran.load());
    if (policy == SCHED_OTHER) {
        EXPECT_NE(t.getLastPriorityResult(), 0);
    }
}

TEST(ThreadDeathTest, AThreadCannotStopItself)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto selfStop = [] {
        std::atomic<int> result{-1};
        TestThread t([&](TestThread& self) { result = self.stopThread(5000) ? 1 : 0; });
        t.startThread(3);
        EXPECT_TRUE(t.stopThread(5000));
        EXPECT_EQ(result.load(), 0); // refused, no deadlock
    };
    // Debug builds assert; release builds refuse and go on.
    EXPECT_DEBUG_DEATH(selfStop(), "cannot stop itself");
}

} // namespace
