// The profiler registry (lookups that add identifiers, the text line of an entry) and the overlay that shows
// entry 0 once a second.
#include "app/shell/ProfilerViewController.h"
#include "app/shell/ProfilerRegistry.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

namespace
{

class Profiler : public ::testing::Test
{
protected:
    void SetUp() override { clearRegistry(); }
    void TearDown() override { clearRegistry(); }
    static void clearRegistry()
    {
        for (const int32_t identifier : ProfilerRegistry::identifiers())
            ProfilerRegistry::removeEntry(identifier);
    }
    static std::string dumped(const ProfilerEntry& entry, float factor)
    {
        std::string text;
        EXPECT_TRUE(ProfilerRegistry::dump(
            &entry, [&](const std::string& t) { text = t; }, factor));
        return text;
    }
};

TEST_F(Profiler, LookingUpAnAbsentIdentifierAddsItWithoutAnEntry)
{
    EXPECT_TRUE(ProfilerRegistry::identifiers().empty());
    EXPECT_EQ(ProfilerRegistry::find(7), nullptr);
    EXPECT_EQ(ProfilerRegistry::identifiers(), std::vector<int32_t>{7});
    EXPECT_EQ(ProfilerRegistry::find(7), nullptr);
    EXPECT_EQ(ProfilerRegistry::identifiers(), std::vector<int32_t>{7}) << "once";

    ProfilerEntry entry{{1.0f}};
    ProfilerRegistry::setEntry(3, &entry);
    EXPECT_EQ(ProfilerRegistry::find(3), &entry);
    EXPECT_EQ(ProfilerRegistry::identifiers(), (std::vector<int32_t>{3, 7})) << "ordered by identifier";
    ProfilerRegistry::removeEntry(3);
    EXPECT_EQ(ProfilerRegistry::find(3), nullptr);
}

struct DumpCase {
    const char* name;
    std::vector<float> values;
    float factor;
    const char* text;
};

void PrintTo(const DumpCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfilerDump : public Profiler, public ::testing::WithParamInterface<DumpCase>
{
};

TEST_P(ProfilerDump, WritesEachScaledValueWithThreeDecimalsAndATab)
{
    const ProfilerEntry entry{GetParam().values};
    EXPECT_EQ(dumped(entry, GetParam().factor), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProfilerDump,
    ::testing::Values(DumpCase{"Microseconds", {0.0015f, 0.25f}, 1000000.0f, "1500.000\t250000.000\t\n"},
                      DumpCase{"NoValues", {}, 1000000.0f, "\n"},
                      DumpCase{"NegativeAndRounded", {-0.5f, 0.0012345f}, 1000.0f, "-500.000\t1.234\t\n"},
                      // The product is taken in single precision: 16777217 is not a float.
                      DumpCase{"SinglePrecisionProduct", {16777217.0f}, 1.0f, "16777216.000\t\n"}),
    testsupport::byName);

TEST_F(Profiler, DumpWithoutAnEntryOrACallbackDoesNothing)
{
    int calls = 0;
    EXPECT_FALSE(ProfilerRegistry::dump(
        nullptr, [&](const std::string&) { ++calls; }, 1.0f));
    const ProfilerEntry entry{{1.0f}};
    EXPECT_FALSE(ProfilerRegistry::dump(&entry, ProfilerRegistry::TextCallback{}, 1.0f));
    EXPECT_EQ(calls, 0);
}

TEST_F(Profiler, TheOverlayShowsEntryZeroInItsWhiteLabel)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    auto overlay = std::make_shared<ProfilerViewController>();
    window->setRootViewController(overlay);
    auto label = overlay->label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->superview(), overlay->view().get());
    EXPECT_TRUE(CGRectEqualToRect(label->frame(), overlay->view()->bounds()));
    EXPECT_EQ(label->textColor(), UIColor::whiteColor());
    ASSERT_NE(overlay->timer(), nullptr);
    EXPECT_TRUE(overlay->timer()->isTimerRunning());
    EXPECT_EQ(overlay->timer()->getTimerInterval(), 1000);

    // With an empty registry a tick adds identifier 0 without an entry and leaves the label empty.
    overlay->timerFired();
    EXPECT_EQ(ProfilerRegistry::identifiers(), std::vector<int32_t>{0});
    EXPECT_EQ(label->text(), "");

    ProfilerEntry entry{{0.0015f, 0.25f}};
    ProfilerRegistry::setEntry(0, &entry);
    // The running timer shows it within its second.
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !label->text().empty(); }, 5.0));
    EXPECT_EQ(label->text(), "1500.000\t250000.000\t\n");

    // The label follows the view's size.
    window->setFrame(CGRectMake(0, 0, 320, 480));
    window->layoutIfNeeded();
    EXPECT_TRUE(CGRectEqualToRect(label->frame(), overlay->view()->bounds()));
    ProfilerRegistry::removeEntry(0);
}

TEST_F(Profiler, TheTimerKeepsRunningWhileHiddenAndStopsWithTheOverlay)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    auto overlay = std::make_shared<ProfilerViewController>();
    window->setRootViewController(overlay);
    window->setRootViewController(std::make_shared<UIViewController>());
    ASSERT_NE(overlay->timer(), nullptr);
    EXPECT_TRUE(overlay->timer()->isTimerRunning()) << "hidden, it still ticks";
    // A later appearance replaces the timer rather than adding a second one.
    window->setRootViewController(overlay);
    ASSERT_NE(overlay->timer(), nullptr);
    EXPECT_TRUE(overlay->timer()->isTimerRunning());

    ProfilerEntry entry{{0.001f}};
    ProfilerRegistry::setEntry(0, &entry);
    window.reset();
    overlay.reset(); // the timer goes with it: nothing ticks into a deleted overlay
    dispatch::runMainQueueUntil([] { return false; }, 1.2);
    ProfilerRegistry::removeEntry(0);
}

} // namespace
