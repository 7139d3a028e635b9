// The count-limited object cache.
#include "platform/foundation/ObjectCache.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks which entries the cache drops and when: past a count limit the least recently used one
// goes, with a read counting as use, while a cache whose limit was never set reports 0 and keeps
// everything.
TEST(ObjectCache, EvictsTheLeastRecentlyUsedBeyondTheLimit)
{
    platform::ObjectCache<std::string, int> cache;
    cache.setCountLimit(3);
    cache.setObject(1, "a");
    cache.setObject(2, "b");
    cache.setObject(3, "c");
    EXPECT_EQ(cache.objectForKey("a"), 1); // a is now the most recent
    cache.setObject(4, "d");               // evicts b
    EXPECT_FALSE(cache.objectForKey("b"));
    EXPECT_EQ(cache.objectForKey("a"), 1);
    EXPECT_EQ(cache.objectForKey("c"), 3);
    EXPECT_EQ(cache.objectForKey("d"), 4);
    EXPECT_EQ(cache.count(), 3u);

    cache.setObject(40, "d"); // replaces, no eviction
    EXPECT_EQ(cache.objectForKey("d"), 40);
    EXPECT_EQ(cache.count(), 3u);

    // Lowering the limit has to evict at once, not at the next insert: of a, c and d only d stays,
    // being the last stored and read.
    cache.setCountLimit(1);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.objectForKey("d"), 40);
    cache.removeObjectForKey("d");
    EXPECT_EQ(cache.count(), 0u);
}

TEST(ObjectCache, ZeroLimitKeepsEverything)
{
    platform::ObjectCache<int, std::string> cache;
    for (int i = 0; i < 100; ++i)
        cache.setObject(std::to_string(i), i);
    EXPECT_EQ(cache.count(), 100u);
    cache.removeAllObjects();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.countLimit(), 0u);
}

} // namespace
