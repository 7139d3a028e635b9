/*
 * Checks a list of time markers, in seconds, that stays sorted and holds at most one marker per
 * rounded millisecond. Adding goes by that rounded key, while lookup by time compares the stored
 * doubles exactly. The tests fill lists through add and read them back by index up to getCount. An
 * index outside the list reads as 0.0, so the count is what tells a missing entry from a marker at
 * zero.
 */
#include "engine/foundation/input/CMarker.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

std::vector<double> contents(const CMarker& m)
{
    std::vector<double> out;
    for (uint64_t i = 0; i < m.getCount(); ++i)
        out.push_back(m.get(static_cast<int32_t>(i)));
    return out;
}

} // namespace

TEST(CMarker, AddKeepsAscendingOrderAndRefusesEqualMilliseconds)
{
    CMarker m;
    EXPECT_TRUE(m.add(1.0));
    EXPECT_TRUE(m.add(3.0));
    EXPECT_TRUE(m.add(2.0));
    EXPECT_EQ(contents(m), (std::vector<double>{1.0, 2.0, 3.0}));
    // 2.0004 s is 2000.4 ms and 1.9996 s is 1999.6 ms, so both round to the key that 2.0 already
    // holds.
    EXPECT_FALSE(m.add(2.0004)); // key 2000
    EXPECT_FALSE(m.add(1.9996)); // key 2000 too
    EXPECT_TRUE(m.add(2.0006));  // key 2001
    EXPECT_EQ(contents(m), (std::vector<double>{1.0, 2.0, 2.0006, 3.0}));
    EXPECT_TRUE(m.add(0.0));
    EXPECT_TRUE(m.add(10.0));
    EXPECT_EQ(m.getCount(), 6u);
    EXPECT_DOUBLE_EQ(m.get(0), 0.0);
    EXPECT_DOUBLE_EQ(m.get(5), 10.0);
}

TEST(CMarker, KeysRoundToWholeMilliseconds)
{
    EXPECT_EQ(CMarker::keyOf(2.0004), 2000);
    EXPECT_EQ(CMarker::keyOf(2.0006), 2001);
    EXPECT_EQ(CMarker::keyOf(0.0), 0);
    // Huge values saturate rather than overflow.
    EXPECT_EQ(CMarker::keyOf(1e300), std::numeric_limits<int64_t>::max());
    CMarker m;
    // NaN has no place in an ascending order, so add refuses it and the list stays empty.
    EXPECT_FALSE(m.add(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(m.getCount(), 0u);
}

namespace
{

struct IndexCase {
    double t;
    int32_t index;
};

class CMarkerIndexAt : public ::testing::TestWithParam<IndexCase>
{
};

} // namespace

TEST_P(CMarkerIndexAt, LastEntryNotAfterTheTime)
{
    CMarker m;
    m.add(1.0);
    m.add(2.0);
    m.add(3.0);
    EXPECT_EQ(m.getIndexAt(GetParam().t), GetParam().index);
}

// 0.9999999 rounds to key 1000, the key of marker 1.0, yet gives -1 because it still lies before
// that marker.
INSTANTIATE_TEST_SUITE_P(
    Table, CMarkerIndexAt,
    ::testing::Values(IndexCase{2.5, 1}, IndexCase{0.5, -1}, IndexCase{3.0, 2}, IndexCase{1.0, 0}, IndexCase{100.0, 2},
                      IndexCase{0.9999999, -1},
                      // Compared exactly, not by key.
                      IndexCase{1.9999, 0}),
    [](const ::testing::TestParamInfo<IndexCase>& info) {
        const auto& c = info.param;
        return testsupport::paramName(info.index, {"At" + std::to_string(c.t), "Index" + std::to_string(c.index)});
    });

TEST(CMarker, EmptyListAndOutOfRangeIndexes)
{
    CMarker m;
    EXPECT_EQ(m.getIndexAt(5.0), -1);
    EXPECT_EQ(m.get(0), 0.0);
    m.add(4.0);
    EXPECT_EQ(m.get(-1), 0.0);
    EXPECT_EQ(m.get(1), 0.0);
    EXPECT_EQ(m.get(0), 4.0);
    m.clear();
    EXPECT_EQ(m.getCount(), 0u);
}

TEST(CMarker, AssignAppliesTheAddRule)
{
    CMarker source;
    source.add(1.0);
    CMarker other;
    other.add(5.0);
    // Assign replaces the old contents instead of merging, so 5.0 is gone afterwards.
    other.assign(source);
    EXPECT_EQ(contents(other), (std::vector<double>{1.0}));
    source.add(1.0004); // refused: same key
    other.assign(source);
    EXPECT_EQ(contents(other), (std::vector<double>{1.0}));
    other.assign(other); // self-assignment keeps the list
    EXPECT_EQ(contents(other), (std::vector<double>{1.0}));
    source.add(0.5);
    other.assign(source);
    EXPECT_EQ(contents(other), (std::vector<double>{0.5, 1.0}));
}
