// The animation clock runs frame callbacks only while some are registered, and steps in manual time for tests.
#include "platform/ui/AnimationClock.h"

#include <gtest/gtest.h>

#include <vector>

using platform::ui::AnimationClock;

// Steps the shared clock by hand with two callbacks registered and checks which frame times each
// one receives. One callback removes itself from inside its third call, while the other keeps
// running until the test takes it off.
TEST(AnimationClock, ManualTimeRunsFramesOfAtMostASixtiethAndCallbacksMayRemoveThemselves)
{
    AnimationClock& clock = AnimationClock::shared();
    clock.setManual(true, 10.0);
    std::vector<double> frames;
    int self = 0;
    self = clock.addFrameCallback([&](double now) {
        frames.push_back(now);
        if (frames.size() == 3)
            clock.removeFrameCallback(self);
    });
    std::vector<double> other;
    const int second = clock.addFrameCallback([&](double now) { other.push_back(now); });
    // From 10.0, a tenth of a second splits into six steps of 1/60 s, so the self-removing
    // callback stops at 10.05 and the other reaches 10.1.
    clock.advance(0.1);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NEAR(frames[0], 10.0 + 1.0 / 60.0, 1e-9);
    EXPECT_NEAR(frames[2], 10.05, 1e-9);
    ASSERT_EQ(other.size(), 6u);
    EXPECT_NEAR(other.back(), 10.1, 1e-9);
    EXPECT_DOUBLE_EQ(clock.now(), 10.1);
    clock.removeFrameCallback(second);
    EXPECT_EQ(clock.callbackCount(), 0u);
    clock.advance(1.0);
    EXPECT_EQ(other.size(), 6u) << "removed callbacks never run again";
    clock.setManual(false);
}
