/*
 * Checks that a thread holding the lock can enter it again, that other threads stay out meanwhile,
 * and that matching every enter with a leave frees it.
 */
#include "engine/foundation/file/CCriticalSection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CCriticalSectionThreads, ExcludesOtherThreadsAcrossNestedEntries)
{
    CCriticalSection cs;
    long counter = 0;
    constexpr int threads = 4;
    constexpr int rounds = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                CScopedCriticalSection outer(cs);
                // Read under the outer entry and written under the inner one: a thread let in
                // between would lose increments, and the total would miss 4 x 20000 = 80000.
                const long before = counter;
                {
                    CScopedCriticalSection inner(cs); // the same thread enters again
                    counter = before + 1;
                }
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(counter, static_cast<long>(threads) * rounds);
}

TEST(CCriticalSection, EnteredTwiceAndLeftTwiceIsFreeAgain)
{
    CCriticalSection cs;
    cs.enter();
    cs.enter();
    cs.leave();
    cs.leave();
    bool acquired = false;
    // Another thread has to try, because this one could enter again even with an entry left over.
    std::thread other([&] {
        cs.enter();
        acquired = true;
        cs.leave();
    });
    other.join();
    EXPECT_TRUE(acquired);
}
