// The deferred save on a clock the test moves: a burst of changes gives one save, once the delay has passed since
// the last change; a save can be run at once or dropped; the background and termination save runs every waiting
// one; an instance that is gone saves nothing.
#include "app/services/VRLDeferredSave.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

/// A clock and a scheduler the test moves by hand: tasks run when the clock passes their time, in time order.
class ManualTime
{
public:
    double now() const { return time; }
    void schedule(double seconds, std::function<void()> task)
    {
        tasks.emplace_back(time + std::max(0.0, seconds), std::move(task));
    }
    /// Moves the clock to `to`, running every task that falls due on the way, at its own time.
    void advanceTo(double to)
    {
        for (;;) {
            auto next = std::min_element(tasks.begin(), tasks.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == tasks.end() || next->first > to)
                break;
            time = std::max(time, next->first);
            std::function<void()> task = std::move(next->second);
            tasks.erase(next);
            task();
        }
        time = to;
    }
    size_t waitingTasks() const { return tasks.size(); }
    /// Drops every task, as a queue does when the program shuts down.
    void dropTasks() { tasks.clear(); }

    VRLDeferredSave::Clock clock()
    {
        return [this] { return now(); };
    }
    VRLDeferredSave::Scheduler scheduler()
    {
        return [this](double seconds, std::function<void()> task) { schedule(seconds, std::move(task)); };
    }

private:
    double time = 100.0;
    std::vector<std::pair<double, std::function<void()>>> tasks;
};

class VRLDeferredSaveTest : public ::testing::Test
{
protected:
    std::unique_ptr<VRLDeferredSave> make(std::vector<double>& saves, double delay = 0.5)
    {
        return std::make_unique<VRLDeferredSave>([this, &saves] { saves.push_back(time.now()); }, delay, time.clock(),
                                                 time.scheduler());
    }
    ManualTime time;
};

struct TimelineCase {
    std::string name;
    std::vector<double> changes;  ///< seconds after the start at which something changes
    std::vector<double> expected; ///< seconds after the start at which a save runs
};

void PrintTo(const TimelineCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<double> everyTenthUntil(double end)
{
    std::vector<double> out;
    for (int i = 0; i / 10.0 <= end + 1e-9; ++i)
        out.push_back(i / 10.0);
    return out;
}

class VRLDeferredSaveTimeline : public VRLDeferredSaveTest, public ::testing::WithParamInterface<TimelineCase>
{
};

TEST_P(VRLDeferredSaveTimeline, SavesOnceADelayAfterTheLastChangeOfABurst)
{
    const TimelineCase& c = GetParam();
    std::vector<double> saves;
    auto deferred = make(saves);
    const double start = time.now();
    // The clock moves in steps of a hundredth; changes come at their times.
    size_t nextChange = 0;
    for (int step = 0; step <= 500; ++step) {
        const double t = step / 100.0;
        time.advanceTo(start + t);
        while (nextChange < c.changes.size() && c.changes[nextChange] <= t + 1e-9) {
            deferred->changed();
            ++nextChange;
        }
    }
    ASSERT_EQ(saves.size(), c.expected.size());
    for (size_t i = 0; i < saves.size(); ++i)
        EXPECT_NEAR(saves[i] - start, c.expected[i], 1e-6) << "save " << i;
    EXPECT_FALSE(deferred->isPending());
    EXPECT_EQ(time.waitingTasks(), 0u) << "nothing is left scheduled";
}

INSTANTIATE_TEST_SUITE_P(Timelines, VRLDeferredSaveTimeline,
                         ::testing::Values(TimelineCase{"OneChange", {0.0}, {0.5}},
                                           TimelineCase{"ABurstWithinTheDelay", {0.0, 0.2, 0.4}, {0.9}},
                                           TimelineCase{"TwoBurstsApart", {0.0, 0.1, 2.0, 2.3}, {0.6, 2.8}},
                                           TimelineCase{"ChangesEveryTenthForTwoSeconds", everyTenthUntil(2.0), {2.5}},
                                           TimelineCase{"NoChange", {}, {}}),
                         testsupport::byName);

TEST_F(VRLDeferredSaveTest, NothingIsSavedAtTheChangeItself)
{
    std::vector<double> saves;
    auto deferred = make(saves);
    for (int i = 0; i < 50; ++i)
        deferred->changed();
    EXPECT_TRUE(deferred->isPending());
    EXPECT_TRUE(saves.empty());
    time.advanceTo(time.now() + 0.49);
    EXPECT_TRUE(saves.empty());
    time.advanceTo(time.now() + 0.01);
    EXPECT_EQ(saves.size(), 1u);
}

// The queue drops the tasks it holds when the program shuts down (or when there is no main loop): that stops no
// later save.
TEST_F(VRLDeferredSaveTest, ADroppedTaskStopsNoLaterSave)
{
    std::vector<double> saves;
    auto deferred = make(saves);
    deferred->changed();
    time.dropTasks();
    time.advanceTo(time.now() + 5.0);
    EXPECT_TRUE(saves.empty());
    EXPECT_TRUE(deferred->isPending()) << "the change still waits";
    deferred->changed();
    time.advanceTo(time.now() + 0.5);
    EXPECT_EQ(saves.size(), 1u);
}

// A timer may run a task a moment before its time (its clock is not the save's): the last change is saved all the
// same, once its delay has passed.
TEST_F(VRLDeferredSaveTest, ATaskRunEarlyWaitsOnAndTheLastChangeIsStillSaved)
{
    std::vector<double> saves;
    // Every task runs when a fifth of its time is still to come.
    VRLDeferredSave deferred(
        [this, &saves] { saves.push_back(time.now()); }, 0.5, time.clock(),
        [this](double seconds, std::function<void()> task) { time.schedule(seconds * 0.8, std::move(task)); });
    const double start = time.now();
    deferred.changed();
    time.advanceTo(start + 0.45);
    EXPECT_TRUE(saves.empty()) << "not before the delay";
    time.advanceTo(start + 2.0);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_GE(saves[0] - start, 0.5 - 1e-3);
    EXPECT_FALSE(deferred.isPending());
}

TEST_F(VRLDeferredSaveTest, SaveNowWritesOnceAndTheScheduledTaskThenDoesNothing)
{
    std::vector<double> saves;
    auto deferred = make(saves);
    deferred->saveNow();
    EXPECT_TRUE(saves.empty()) << "nothing waited";
    deferred->changed();
    deferred->saveNow();
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_FALSE(deferred->isPending());
    time.advanceTo(time.now() + 5.0);
    EXPECT_EQ(saves.size(), 1u);
}

TEST_F(VRLDeferredSaveTest, CancelDropsTheWaitingSaveAndALaterChangeSavesAgain)
{
    std::vector<double> saves;
    auto deferred = make(saves);
    deferred->changed();
    deferred->cancel();
    time.advanceTo(time.now() + 5.0);
    EXPECT_TRUE(saves.empty());
    deferred->changed();
    time.advanceTo(time.now() + 0.5);
    EXPECT_EQ(saves.size(), 1u);
}

TEST_F(VRLDeferredSaveTest, RunPendingSavesRunsEveryWaitingSaveAtOnce)
{
    std::vector<double> firstSaves, secondSaves, thirdSaves;
    auto first = make(firstSaves);
    auto second = make(secondSaves);
    auto third = make(thirdSaves);
    first->changed();
    third->changed();
    VRLDeferredSave::runPendingSaves();
    EXPECT_EQ(firstSaves.size(), 1u);
    EXPECT_TRUE(secondSaves.empty()) << "nothing waited there";
    EXPECT_EQ(thirdSaves.size(), 1u);
    time.advanceTo(time.now() + 5.0);
    EXPECT_EQ(firstSaves.size(), 1u) << "nothing more once the delay passes";
    EXPECT_EQ(thirdSaves.size(), 1u);
}

TEST_F(VRLDeferredSaveTest, AnInstanceThatIsGoneSavesNothing)
{
    std::vector<double> saves;
    auto deferred = make(saves);
    deferred->changed();
    deferred.reset();
    VRLDeferredSave::runPendingSaves();
    time.advanceTo(time.now() + 5.0);
    EXPECT_TRUE(saves.empty());
}

} // namespace
