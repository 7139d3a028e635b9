// The status pool: pushes and their de-duplication, seeks that re-queue playing, a full ring, the scans for
// seeks, compaction of a full ring, and position encoding.
#include "engine/player/transport/CPlayerStatusPool.h"

#include <gtest/gtest.h>

namespace
{

// With nothing pending, peekNext gives the current entry instead, so a test that must tell the two
// apart checks getCount as well.
PlayerStatus next(const CPlayerStatusPool& pool)
{
    PlayerStatus e;
    pool.peekNext(e);
    return e;
}

// The current entry is the one popped last, or the one set by reset. Pushing leaves it alone, so a
// test has to pop before a request shows up here.
PlayerStatus current(const CPlayerStatusPool& pool)
{
    PlayerStatus e;
    pool.peek(e);
    return e;
}

int64_t pos(double seconds)
{
    return CPlayerStatusPool::encodePosition(seconds);
}

// An empty pool is not blank: it has a current entry, stopped and with kNoPosition, which differs
// from a stop at position 0. A pop with nothing pending fails and leaves that entry in place.
TEST(PlayerStatusPool, StartsStoppedWithoutPosition)
{
    CPlayerStatusPool pool;
    EXPECT_EQ(pool.getCount(), 0u);
    EXPECT_EQ(current(pool).status, 0);
    EXPECT_EQ(current(pool).position, CPlayerStatusPool::kNoPosition);
    EXPECT_FALSE(pool.pop());
    EXPECT_EQ(next(pool).status, 0); // the current entry when nothing is pending
}

// Both pending entries go without being popped. A reset to playing gives position 0, a reset to
// stopped gives no position.
TEST(PlayerStatusPool, ResetSetsTheCurrentStatusAndDropsPending)
{
    CPlayerStatusPool pool;
    pool.pushPlay(0);
    pool.pushStop();
    pool.reset(true);
    EXPECT_EQ(pool.getCount(), 0u);
    EXPECT_EQ(current(pool).status, 1);
    EXPECT_EQ(current(pool).position, 0);
    pool.reset(false);
    EXPECT_EQ(current(pool).status, 0);
    EXPECT_EQ(current(pool).position, CPlayerStatusPool::kNoPosition);
}

// The second push returns true although it adds nothing: true means that the request holds, not
// that an entry was queued. The first entry stays as it was, so its position is 7 and not 8.
TEST(PlayerStatusPool, PlayTwiceQueuesOne)
{
    CPlayerStatusPool pool;
    EXPECT_TRUE(pool.pushPlay(7));
    EXPECT_TRUE(pool.pushPlay(8));
    EXPECT_EQ(pool.getCount(), 1u);
    EXPECT_EQ(next(pool).status, 1);
    EXPECT_EQ(next(pool).position, 7);
}

TEST(PlayerStatusPool, StopAfterAFreshStoppedResetQueuesNothing)
{
    CPlayerStatusPool pool;
    pool.reset(false);
    EXPECT_TRUE(pool.pushStop());
    EXPECT_EQ(pool.getCount(), 0u);
}

// A seek entry has status 0, so on its own it would leave the player stopped. Behind a play
// request the pool therefore adds a second play: {1, 0}, {0, 12.5 s}, {1, none}. The last one
// carries no position, which keeps it from moving the player away from 12.5 s.
TEST(PlayerStatusPool, SeekAfterAPlayRequestQueuesTheSeekThenPlay)
{
    CPlayerStatusPool pool;
    pool.pushPlay(0);
    EXPECT_TRUE(pool.pushSeek(pos(12.5)));
    ASSERT_EQ(pool.getCount(), 3u);
    ASSERT_TRUE(pool.pop());
    ASSERT_TRUE(pool.pop());
    EXPECT_EQ(current(pool).status, 0);
    EXPECT_DOUBLE_EQ(CPlayerStatusPool::decodePosition(current(pool).position), 12.5);
    ASSERT_TRUE(pool.pop());
    EXPECT_EQ(current(pool).status, 1);
    EXPECT_EQ(current(pool).position, CPlayerStatusPool::kNoPosition);
}

TEST(PlayerStatusPool, SeekWhileStoppedQueuesOnlyTheSeek)
{
    CPlayerStatusPool pool;
    EXPECT_TRUE(pool.pushSeek(pos(3.0)));
    EXPECT_EQ(pool.getCount(), 1u);
}

TEST(PlayerStatusPool, AFullRingRefusesEveryPushAndChangesNothing)
{
    CPlayerStatusPool pool;
    // The pool is stopped, so each seek takes a single entry and 127 of them use up the ring
    // exactly.
    for (int i = 0; i < 127; ++i)
        ASSERT_TRUE(pool.pushSeek(pos(i)));
    EXPECT_EQ(pool.getCount(), 127u);
    EXPECT_EQ(pool.getFreeCount(), 0u);
    EXPECT_FALSE(pool.pushSeek(pos(1000)));
    EXPECT_FALSE(pool.pushPlay(0));
    pool.pushPlay(0);
    EXPECT_EQ(pool.getCount(), 127u);
    // The newest seek is still 126, so the refused seek to 1000 has overwritten nothing.
    int64_t latest = 0;
    ASSERT_TRUE(pool.findLatestSeek(latest));
    EXPECT_DOUBLE_EQ(CPlayerStatusPool::decodePosition(latest), 126.0);
    // After one pop there is room for one more.
    ASSERT_TRUE(pool.pop());
    // The newest entry is a seek with status 0, so this play is no duplicate and takes the slot
    // that the pop freed.
    EXPECT_TRUE(pool.pushPlay(0));
    EXPECT_EQ(pool.getCount(), 127u);
}

TEST(PlayerStatusPool, FindLatestSeekReturnsTheNewestAndSkipsStops)
{
    CPlayerStatusPool pool;
    int64_t value = 99;
    EXPECT_FALSE(pool.findLatestSeek(value));
    // A failed search also writes to its argument: the 99 becomes 0, so callers must go by the
    // return value and not by the number.
    EXPECT_EQ(value, 0);
    pool.pushSeek(pos(1.0));
    pool.pushSeek(pos(2.0));
    pool.pushPlay(0);
    pool.pushStop();
    ASSERT_TRUE(pool.findLatestSeek(value));
    EXPECT_DOUBLE_EQ(CPlayerStatusPool::decodePosition(value), 2.0);
}

// Once popped, a seek is the current entry and no longer a request, so the search must not report
// it a second time.
TEST(PlayerStatusPool, FindLatestSeekIgnoresTheCurrentEntry)
{
    CPlayerStatusPool pool;
    pool.pushSeek(pos(4.0));
    ASSERT_TRUE(pool.pop());
    int64_t value = 0;
    EXPECT_FALSE(pool.findLatestSeek(value));
}

TEST(PlayerStatusPool, HasPendingSeekLooksBehindTheOldestRequest)
{
    CPlayerStatusPoolMV pool;
    pool.pushSeek(pos(1.0));
    EXPECT_FALSE(pool.hasPendingSeek()); // the only seek is the one about to be handled
    CPlayerStatusPoolMV other;
    // The popped play becomes the current entry, which makes the stop the oldest request and puts
    // the seek behind it, where the scan looks.
    other.pushPlay(0);
    other.pop();
    other.pushStop();
    other.pushSeek(pos(2.0));
    EXPECT_TRUE(other.hasPendingSeek());
}

// A thousand rounds are several times the 127 entries the ring can hold, so the indices pass its
// end repeatedly while only one entry is ever pending.
TEST(PlayerStatusPool, IndicesWrapAroundTheRing)
{
    CPlayerStatusPool pool;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(pool.pushSeek(pos(i)));
        ASSERT_EQ(pool.getCount(), 1u);
        ASSERT_TRUE(pool.pop());
        EXPECT_DOUBLE_EQ(CPlayerStatusPool::decodePosition(current(pool).position), i);
    }
}

TEST(PlayerStatusPool, NegativePositionsCountAsNone)
{
    EXPECT_FALSE(CPlayerStatusPool::isPosition(CPlayerStatusPool::encodePosition(-0.5)));
    EXPECT_TRUE(CPlayerStatusPool::isPosition(CPlayerStatusPool::encodePosition(0.0)));
    EXPECT_TRUE(CPlayerStatusPool::isPosition(CPlayerStatusPool::encodePosition(7200.25)));
}

TEST(PlayerStatusPool, CompactKeepsTheNetEffect)
{
    // Playing, then a stream of seeks and plays that filled the ring: the last seek and playing again remain.
    CPlayerStatusPool pool;
    pool.reset(true);
    // While playing, a seek queues itself and a play, hence the test for two free entries. The
    // loop ends after 63 seeks, with 126 entries pending and one free.
    for (int i = 0; pool.getFreeCount() >= 2; ++i)
        pool.pushSeek(pos(i));
    pool.compact();
    ASSERT_EQ(pool.getCount(), 2u);
    int64_t latest = 0;
    ASSERT_TRUE(pool.findLatestSeek(latest));
    // The order matters as much as the count: the seek has to come out before the play, or the
    // player would end up stopped.
    ASSERT_TRUE(pool.pop());
    EXPECT_EQ(current(pool).status, 0);
    EXPECT_EQ(current(pool).position, latest);
    ASSERT_TRUE(pool.pop());
    EXPECT_EQ(current(pool).status, 1);
}

// Three entries, {0, 1.0 s}, {1, 0} and {0, none}, shrink to the first and the last. The play
// between them has no lasting effect, but the stop must not be merged into the seek.
TEST(PlayerStatusPool, CompactKeepsAStopAfterTheLastSeek)
{
    CPlayerStatusPool pool;
    pool.pushSeek(pos(1.0));
    pool.pushPlay(0);
    pool.pushStop();
    pool.compact();
    ASSERT_EQ(pool.getCount(), 2u);
    pool.pop();
    EXPECT_DOUBLE_EQ(CPlayerStatusPool::decodePosition(current(pool).position), 1.0);
    pool.pop();
    EXPECT_EQ(current(pool).status, 0);
    EXPECT_EQ(current(pool).position, CPlayerStatusPool::kNoPosition);
}

TEST(PlayerStatusPool, CompactOfPlaysWhilePlayingLeavesNothing)
{
    CPlayerStatusPool pool;
    pool.reset(false);
    pool.pushPlay(0);
    pool.pop(); // playing now
    // Nothing is pending here, and compaction must not queue a play just to restate what the
    // current entry already says.
    pool.compact();
    EXPECT_EQ(pool.getCount(), 0u);
    EXPECT_EQ(current(pool).status, 1);
}

} // namespace
