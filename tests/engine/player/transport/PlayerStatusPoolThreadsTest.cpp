// One producer and one consumer thread through the status pool: a million entries, in order and intact.
#include "engine/player/transport/CPlayerStatusPool.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

TEST(PlayerStatusPoolThreads, AMillionEntriesArriveInOrder)
{
    // Each round queues exactly four entries: {1, i}, {0, seek i}, {1, none}, {0, none}.
    constexpr uint64_t kRounds = 250000;
    CPlayerStatusPoolMV pool;
    std::thread producer([&] {
        for (uint64_t i = 0; i < kRounds; ++i) {
            // The producer is the only one that uses up free entries, so once four are free they
            // stay free for the whole round and none of the pushes below can be refused.
            while (pool.getFreeCount() < 4)
                std::this_thread::yield();
            // The previous round ended with a stop, so this play is not dropped as a duplicate.
            // Without that stop the rounds would no longer have four entries each.
            ASSERT_TRUE(pool.pushPlay(static_cast<int64_t>(i)));
            ASSERT_TRUE(pool.pushSeek(CPlayerStatusPool::encodePosition(static_cast<double>(i) * 0.25)));
            ASSERT_TRUE(pool.pushStop());
        }
    });
    uint64_t received = 0;
    uint64_t mismatches = 0;
    while (received < kRounds * 4) {
        if (!pool.pop()) {
            std::this_thread::yield();
            continue;
        }
        PlayerStatus e;
        pool.peek(e);
        // The running count alone tells which entry is due: number 6 belongs to round 1 and is its
        // third, the play that the seek queued again. One lost or doubled entry would shift all
        // later ones and show up as mismatches.
        const uint64_t round = received / 4;
        switch (received % 4) {
        case 0:
            mismatches += e.status != 1 || e.position != static_cast<int64_t>(round);
            break;
        case 1:
            mismatches +=
                e.status != 0 || e.position != CPlayerStatusPool::encodePosition(static_cast<double>(round) * 0.25);
            break;
        case 2:
            mismatches += e.status != 1 || e.position != CPlayerStatusPool::kNoPosition;
            break;
        default:
            mismatches += e.status != 0 || e.position != CPlayerStatusPool::kNoPosition;
            break;
        }
        ++received;
    }
    producer.join();
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(pool.getCount(), 0u);
}

} // namespace
