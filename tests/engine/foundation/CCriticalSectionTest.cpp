#include "engine/foundation/file/CCriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(CCriticalSection, RecursiveEntryByOneThreadThenFreeForAnother)
{
    CCriticalSection cs;
    cs.enter();
    cs.enter();
    cs.leave();

    std::atomic<bool> acquired{false};
    std::thread other([&] {
        cs.enter();
        acquired = true;
        cs.leave();
    });
    // Still held once: the other thread must not get in yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load());
    cs.leave();
    other.join();
    EXPECT_TRUE(acquired.load());
}
