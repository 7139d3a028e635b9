// The hand-over of objects from a control thread to a real-time consumer, and flush-to-zero for the audio threads.
#include "engine/dsp/realtime/CRealTimeHandover.h"
#include "engine/dsp/realtime/ScopedNoDenormals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
// Counts live objects and marks the ones deleted.
struct Tracked {
    static inline std::atomic<int> alive{0};
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    ~Tracked()
    {
        value = -1;
        --alive;
    }
};
} // namespace

TEST(RealTimeHandover, ConsumerTakesTheNewestAtItsNextAcquire)
{
    {
        CRealTimeHandover<Tracked> h(std::make_unique<Tracked>(1));
        EXPECT_EQ(h.current()->value, 1);
        EXPECT_EQ(h.acquire()->value, 1);
        h.publish(std::make_unique<Tracked>(2));
        EXPECT_EQ(h.latest()->value, 2);
        EXPECT_EQ(h.current()->value, 1) << "nothing changes before the consumer's next block";
        // A newer object replaces one the consumer never took; that one is deleted at once.
        h.publish(std::make_unique<Tracked>(3));
        EXPECT_EQ(Tracked::alive.load(), 2);
        EXPECT_EQ(h.acquire()->value, 3);
        // The previous object is handed back, not deleted by the consumer; the publisher deletes it.
        EXPECT_EQ(Tracked::alive.load(), 2);
        h.collect();
        EXPECT_EQ(Tracked::alive.load(), 1);
        EXPECT_EQ(h.acquire()->value, 3);
    }
    EXPECT_EQ(Tracked::alive.load(), 0);
}

TEST(RealTimeHandover, EmptyUntilTheFirstPublish)
{
    CRealTimeHandover<Tracked> h;
    EXPECT_EQ(h.acquire(), nullptr);
    EXPECT_EQ(h.latest(), nullptr);
    h.publish(std::make_unique<Tracked>(7));
    EXPECT_EQ(h.acquire()->value, 7);
}

// A consumer that acquires at every block while the publisher replaces objects as fast as it can: every object the
// consumer holds stays alive and unchanged until its next acquire, and nothing leaks. CI runs this under TSan.
TEST(RealTimeHandoverThreads, PublishWhileTheConsumerRuns)
{
    {
        CRealTimeHandover<Tracked> h(std::make_unique<Tracked>(0));
        std::atomic<bool> stop{false};
        std::atomic<int> lastSeen{0};
        bool ordered = true;
        bool intact = true;
        std::thread consumer([&] {
            int previous = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                const Tracked* t = h.acquire();
                const int v = t->value;
                for (int i = 0; i < 50; ++i)
                    intact = intact && t->value == v && v >= 0;
                ordered = ordered && v >= previous;
                previous = v;
                lastSeen.store(v, std::memory_order_relaxed);
            }
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        int n = 0;
        while (std::chrono::steady_clock::now() < end || n < 1000) {
            h.publish(std::make_unique<Tracked>(++n));
            if (n % 64 == 0)
                std::this_thread::yield();
        }
        // The last object reaches the consumer: a hand-over is never stuck.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lastSeen.load() != n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop = true;
        consumer.join();
        EXPECT_EQ(lastSeen.load(), n);
        EXPECT_TRUE(intact);
        EXPECT_TRUE(ordered) << "objects arrive in the order published";
        EXPECT_LE(Tracked::alive.load(), 3) << "at most the current one and two handed back";
    }
    EXPECT_EQ(Tracked::alive.load(), 0);
}

TEST(ScopedNoDenormals, FlushesDenormalsOnThisThreadAndRestores)
{
    volatile float tiny = 1e-20f;
    const bool before = ScopedNoDenormals::isActive();
    {
        const ScopedNoDenormals noDenormals;
        EXPECT_TRUE(ScopedNoDenormals::isActive());
        const float product = tiny * tiny; // 1e-40 is denormal: flushed to 0
        EXPECT_EQ(product, 0.0f);
        volatile float denormal = 1e-40f; // read as 0 (denormals are zero)
        EXPECT_EQ(denormal * 1.0f, 0.0f);
    }
    EXPECT_EQ(ScopedNoDenormals::isActive(), before);
    if (!before) {
        const float product = tiny * tiny;
        EXPECT_GT(product, 0.0f) << "gradual underflow again once the scope has ended";
    }
}
