// The notification centre: names, object filter, user information, synchronous delivery, safe removal.
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using platform::NotificationCenter;

namespace
{

// Checks that a NotificationCenter calls observers by name and object within post, on the posting
// thread, and that removal holds while posts are under way. Observers are lambdas that count into
// locals of the test, so these locals have to outlive the observers' last call. The
// single-threaded tests use plain counters; where several threads post at once, the counters and
// flags are atomic and the posting threads are joined before the test ends.
TEST(NotificationCenterThreads, DeliversByNameAndObjectWithUserInfoOnThePostingThread)
{
    NotificationCenter center;
    int a = 0, b = 0, filtered = 0;
    std::string seenValue;
    // Only the addresses matter: both are 0, but as two objects they have different addresses, and
    // the filter compares these.
    const int sender = 0, other = 0;
    std::thread::id deliveredOn;
    center.addObserver("A", [&](const std::string& name, const void*, const NotificationCenter::UserInfo& info) {
        EXPECT_EQ(name, "A");
        ++a;
        deliveredOn = std::this_thread::get_id();
        if (auto it = info.find("key"); it != info.end())
            seenValue = it->second;
    });
    center.addObserver("B", [&](const std::string&, const void*, const NotificationCenter::UserInfo&) { ++b; });
    center.addObserver(
        "A",
        [&](const std::string&, const void* object, const NotificationCenter::UserInfo&) {
            EXPECT_EQ(object, &sender);
            ++filtered;
        },
        &sender);

    center.post("A", nullptr, {{"key", "value"}});
    center.post("A", &sender);
    center.post("A", &other);
    center.post("C");
    // The unfiltered observer gets the posts with null, &sender and &other, which makes 3. The
    // filtered one gets only the post from &sender, so a null object does not match a filter.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(filtered, 1);
    EXPECT_EQ(seenValue, "value");
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    std::thread poster([&] { center.post("B"); });
    poster.join();
    EXPECT_EQ(b, 1);
}

TEST(NotificationCenterThreads, RemovalDuringAPostStopsLaterCallsAndSelfRemovalWorks)
{
    NotificationCenter center;
    int first = 0, second = 0, self = 0;
    // The lambdas capture these by reference and so see the values assigned later; the first
    // observer is added before secondToken has its real value.
    NotificationCenter::Token secondToken = 0, selfToken = 0;
    center.addObserver("N", [&](auto&&...) {
        ++first;
        center.removeObserver(secondToken); // removes an observer the same post would call next
    });
    secondToken = center.addObserver("N", [&](auto&&...) { ++second; });
    selfToken = center.addObserver("N", [&](auto&&...) {
        ++self;
        center.removeObserver(selfToken);
        center.post("Other"); // posting from inside an observer is allowed
    });
    // The first post calls the first observer, which removes the second, and then the third, which
    // removes itself. The second post finds only the first observer, whose removal of a token
    // already gone does nothing. That gives 2, 0 and 1.
    center.post("N");
    center.post("N");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(self, 1);
    center.removeObserver(12345); // unknown: ignored
}

TEST(NotificationCenterThreads, ObserverAddedDuringAPostIsNotCalledByIt)
{
    NotificationCenter center;
    int added = 0;
    // Each call adds one more observer. The second post calls the one added during the first,
    // giving 1, and adds another that it does not call.
    center.addObserver("N", [&](auto&&...) { center.addObserver("N", [&](auto&&...) { ++added; }); });
    center.post("N");
    EXPECT_EQ(added, 0);
    center.post("N");
    EXPECT_EQ(added, 1);
}

TEST(NotificationCenterThreads, RemoveWaitsForARunningCallAndNoCallFollowsIt)
{
    NotificationCenter center;
    std::atomic<bool> inside{false}, removed{false}, calledAfterRemoval{false};
    std::atomic<int> calls{0};
    const auto token = center.addObserver("N", [&](auto&&...) {
        inside = true;
        // Makes the call last long enough for removeObserver to arrive in the middle of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (removed)
            calledAfterRemoval = true; // removeObserver returned while this call was running
        ++calls;
    });
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop)
            center.post("N");
    });
    // Without this wait the observer could be removed before its first call, and nothing would be
    // tested.
    while (!inside)
        std::this_thread::yield();
    center.removeObserver(token);
    removed = true;
    const int callsAtRemoval = calls;
    // Longer than the 30 ms of one call, so a call begun about the time of the removal would have
    // ended and raised the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    poster.join();
    EXPECT_FALSE(calledAfterRemoval);
    EXPECT_EQ(calls.load(), callsAtRemoval);
}

TEST(NotificationCenterThreads, ConcurrentPostsAddsAndRemovesAreSafe)
{
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (!stop)
                center.post("N");
        });
    for (int i = 0; i < 500; ++i) {
        const auto token = center.addObserver("N", [&](auto&&...) { ++calls; });
        center.removeObserver(token);
    }
    // The observers of the loop above may have gone without ever being called; this one stays, so
    // the wait for 10 calls comes to an end.
    const auto kept = center.addObserver("N", [&](auto&&...) { ++calls; });
    while (calls < 10)
        std::this_thread::yield();
    stop = true;
    for (auto& t : threads)
        t.join();
    center.removeObserver(kept);
    EXPECT_GE(calls.load(), 10);
}

TEST(NotificationCenterThreads, ScopedObserverRemovesOnDestruction)
{
    NotificationCenter center;
    int calls = 0;
    {
        platform::ScopedObserver scoped(center, center.addObserver("N", [&](auto&&...) { ++calls; }));
        center.post("N");
        // The token passes to moved, so it must be removed once, when the block ends. One post
        // before the move and one after it make 2 calls; the post after the block adds none.
        platform::ScopedObserver moved = std::move(scoped);
        center.post("N");
    }
    center.post("N");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

} // namespace
