// The transport's defaults: a transport with no player behind it, the active states, the marker index and
// listeners called in order.
#include "engine/player/transport/CAudioFileTransport.h"

#include "engine/foundation/input/CMarker.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The pure operations answered by a fixed position; everything else is the transport's default.
class BareTransport : public CAudioFileTransport
{
public:
    int64_t renderOutput(const float**, float**, int64_t) override { return 0; }
    void play() override { setState(kPlaying); }
    void stop() override { setState(kStopped); }
    void stopAndRewind() override { setState(kStopped); }
    void getPeakLevels(float*) override {}
    double getPosition() override { return position; }
    double getPositionPercent() override { return percent; }
    double getBufferFillPercent() override { return 0.0; }
    CMarker* getMarker() override { return markerList; }
    void forceState(int32_t s) { setState(s); }
    // Sends one notification through the transport's own listener list, so a test can watch the
    // calls without a player that really stops.
    void raise()
    {
        callListeners([this](CAudioFileTransportListener* l) { l->transportStopped(this); });
    }

    // These values differ from the targets the tests ask for, so a returned 12.5 or 40 shows that
    // the request moved nothing.
    double position = 12.5;
    double percent = 40.0;
    CMarker* markerList = nullptr;
};

// Listeners that share one log leave their ids in the order they were called. The log is held by
// reference and must outlive them.
class OrderListener : public CAudioFileTransportListener
{
public:
    OrderListener(std::vector<int>& log, int id) : log(log), id(id) {}
    void transportStopped(CAudioFileTransport*) override { log.push_back(id); }
    std::vector<int>& log;
    int id;
};

// The calls return what holds afterwards, not what was asked: locate(99.0) gives the unchanged
// 12.5 and setPositionPercent(80.0) the unchanged 40. Track changes are refused, and the output
// counts as muted.
TEST(Transport, WithoutAPlayerLocateAndPercentLeaveThePositionAlone)
{
    BareTransport t;
    EXPECT_DOUBLE_EQ(t.locate(99.0), 12.5);
    EXPECT_DOUBLE_EQ(t.setPositionPercent(80.0), 40.0);
    EXPECT_FALSE(t.setContinuousPlay(true));
    EXPECT_FALSE(t.isContinuousPlay());
    EXPECT_EQ(t.setCurrentTrack(3), 0);
    EXPECT_FALSE(t.locateTrack(1));
    EXPECT_FALSE(t.nextTrack());
    EXPECT_FALSE(t.previousTrack());
    EXPECT_TRUE(t.isOutputMuted());
    EXPECT_EQ(t.getDynamicControl(), nullptr);
}

TEST(Transport, ActiveInEveryStateButStoppedAndTwo)
{
    BareTransport t;
    // State 3 is left out of the table, so this test says nothing about it.
    const std::vector<std::pair<int32_t, bool>> cases = {{0, false}, {1, true}, {2, false}, {4, true},
                                                         {5, true},  {6, true}, {7, true}};
    for (const auto& [state, active] : cases) {
        t.forceState(state);
        EXPECT_EQ(t.isActive(), active) << "state " << state;
    }
    t.forceState(6);
    EXPECT_TRUE(t.isAuditioningForward());
}

TEST(Transport, StoppedAtStartOnlyWhenStopped)
{
    BareTransport t;
    t.position = 0.0;
    EXPECT_TRUE(t.isStoppedAtStart());
    // Only the state changes here, the position stays 0.0, so the answer has to depend on both.
    t.play();
    EXPECT_FALSE(t.isStoppedAtStart());
}

// No list and an empty list give different answers, 0 and -1, so a caller cannot take 0 as proof
// that a marker exists. With markers at 0, 10 and 20 s, position 12.5 lies past the second and
// before the third, which gives index 1.
TEST(Transport, MarkerIndexWithoutAndWithAList)
{
    BareTransport t;
    EXPECT_EQ(t.getCurrentMarkerIndex(), 0); // no list
    CMarker markers;
    t.markerList = &markers;
    EXPECT_EQ(t.getCurrentMarkerIndex(), -1); // empty list
    markers.add(0.0);
    markers.add(10.0);
    markers.add(20.0);
    EXPECT_EQ(t.getCurrentMarkerIndex(), 1); // 12.5 s
}

// Adding a listener again is not filtered out: it keeps its first place and is also called at the
// end, so the log reads 1, 2, 1.
TEST(Transport, ListenersAreCalledInOrderAndTwiceWhenAddedTwice)
{
    BareTransport t;
    std::vector<int> log;
    OrderListener a(log, 1), b(log, 2);
    t.addListener(&a);
    t.addListener(&b);
    t.addListener(&a);
    t.raise();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
}

} // namespace
