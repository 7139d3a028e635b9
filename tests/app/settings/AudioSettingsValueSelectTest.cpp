// The value list: the checkmark on the text in force, dimmed untouchable texts that may not be chosen, taps
// reported as (parameter, text), refreshes that reload only when the count changes, and the pop when the output
// device changes.
#include "tests/app/settings/SettingsTestSupport.h"

#include "app/services/VRLHostNotificationReceiver.h"
#include "app/shell/VRLBrowserTheme.h"

#include <gtest/gtest.h>

#include <thread>

using namespace settingstest;

namespace
{

using Texts = std::vector<std::string>;

/// A value list alone in a window (no host needed).
class ValueSelectList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
        list = std::make_shared<VRLAudioSettingsValueSelectViewController>();
        list->setParamIndex(3);
        list->setTitle("Real-Time Conversion");
        list->setEnables({"A", "C"});
        list->setValues({"A", "B", "C"});
        list->setCurrentValue("C");
        list->setSelectionHandler(
            [this](NSInteger param, const std::string& value) { calls.emplace_back(param, value); });
        window->setRootViewController(list);
        window->layoutIfNeeded();
    }
    UITableViewCell& cell(NSInteger row)
    {
        auto c = list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        EXPECT_NE(c, nullptr);
        return *c;
    }
    void tapRow(NSInteger row)
    {
        UITableView& table = *list->tableView();
        const CGRect r = table.rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        const CGPoint p = table.convertPointToView(CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)), nullptr);
        window->sendTouchBegan(p, t += 1);
        window->sendTouchEnded(p, t += 0.05);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<VRLAudioSettingsValueSelectViewController> list;
    std::vector<std::pair<NSInteger, std::string>> calls;
    double t = 0;
};

TEST_F(ValueSelectList, CheckmarkOnTheCurrentTextAndDimmedTextsThatMayNotBeChosen)
{
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(list->tableView()->style(), UITableViewStyleGrouped);
    EXPECT_EQ(list->tableView()->rowHeight(), 36);
    EXPECT_EQ(cell(0).textLabel()->text(), "A");
    EXPECT_EQ(cell(2).accessoryType(), UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(cell(0).accessoryType(), UITableViewCellAccessoryNone);
    EXPECT_EQ(cell(1).textLabel()->textColor(), VRLBrowserTheme::labelColor(0.4));
    EXPECT_FALSE(cell(1).isUserInteractionEnabled());
    EXPECT_EQ(cell(0).textLabel()->textColor(), VRLBrowserTheme::labelColor());
    EXPECT_TRUE(cell(0).isUserInteractionEnabled());

    // A dimmed cell set up again for an allowed value is bright and touchable again.
    UITableViewCell& dimmed = cell(1);
    list->setupTableViewCell(dimmed, 0);
    EXPECT_EQ(dimmed.textLabel()->text(), "A");
    EXPECT_EQ(dimmed.textLabel()->textColor(), VRLBrowserTheme::labelColor());
    EXPECT_TRUE(dimmed.isUserInteractionEnabled());
}

TEST_F(ValueSelectList, ATapReportsParameterAndTextAndADimmedRowTakesNoTap)
{
    tapRow(0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(NSInteger{3}, std::string("A")));
    EXPECT_EQ(cell(2).accessoryType(), UITableViewCellAccessoryCheckmark) << "the list moves nothing by itself";
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow().has_value()) << "deselected";
    tapRow(1);
    EXPECT_EQ(calls.size(), 1u) << "a dimmed value cannot be chosen";
}

TEST_F(ValueSelectList, TheSameCurrentTextLeavesTheRowsAndAnotherMovesTheCheckmark)
{
    cell(2).setAccessoryType(UITableViewCellAccessoryNone); // a mark that only a refresh would put back
    list->setCurrentValue("C");
    EXPECT_EQ(cell(2).accessoryType(), UITableViewCellAccessoryNone) << "the text in force: rows untouched";
    UITableViewCell* before = &cell(0);
    list->setCurrentValue("A");
    EXPECT_EQ(cell(0).accessoryType(), UITableViewCellAccessoryCheckmark);
    EXPECT_EQ(cell(2).accessoryType(), UITableViewCellAccessoryNone);
    EXPECT_EQ(&cell(0), before) << "the visible cells were set up again, not made anew";
}

TEST_F(ValueSelectList, NewValuesOfTheSameCountRefreshAndOfAnotherCountReload)
{
    UITableViewCell* before = &cell(0);
    list->setValues({"C", "A", "B"});
    EXPECT_EQ(&cell(0), before);
    EXPECT_EQ(cell(0).textLabel()->text(), "C");
    EXPECT_EQ(cell(0).accessoryType(), UITableViewCellAccessoryCheckmark);
    list->setValues({"A", "B"});
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    list->setValues({});
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0) << "an empty list shows an empty table";
    EXPECT_EQ(list->retrieveParameterName(0), "");
    EXPECT_EQ(list->retrieveParameterName(-1), "");
}

TEST(ValueSelectListBeforeLoading, SettersOnlyStoreTheirArgument)
{
    auto list = std::make_shared<VRLAudioSettingsValueSelectViewController>();
    list->setValues({"x", "y"});
    list->setCurrentValue("y");
    EXPECT_FALSE(list->isViewLoaded());
    EXPECT_EQ(list->tableView(), nullptr);
    EXPECT_EQ(list->values(), (Texts{"x", "y"}));
    EXPECT_EQ(list->currentValue(), "y");
}

class ValueSelectOnScreen : public SettingsSuite
{
};

TEST_F(ValueSelectOnScreen, AnOutputDeviceChangePopsTheListAndTheScreenShowsTheNewDevice)
{
    startHost(DeviceKind::DsdDac);
    showScreen();
    auto list = openList(2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->values().size(), 5u);

    // The device changes behind the screen's back, and the change is announced from another thread.
    VRLAudioDeviceManager::getInstance()->setBufferSize(2048);
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(
            VRLHostNotificationReceiver::outputDeviceChangedNotification);
    }).join();
    ASSERT_TRUE(settle(screen.get())) << "the list popped itself";
    std::weak_ptr<VRLAudioSettingsValueSelectViewController> gone = list;
    list.reset();
    pump(0.05);
    EXPECT_EQ(screen->childViewController(), nullptr) << "held weakly, released with the pop";
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    auto cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
    EXPECT_EQ(cell->detailTextLabel()->text(), "2048 Samples");
}

TEST_F(ValueSelectOnScreen, RatesTheGenerationDoesNotAllowAreDimmed)
{
    startHost(DeviceKind::NullSink);
    showScreen();
    auto list = openList(1);
    ASSERT_NE(list, nullptr);
    UITableView& table = *list->tableView();
    bool sawDimmed = false;
    for (NSInteger row = 0; row < table.numberOfRowsInSection(0); ++row) {
        table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPositionNone, false);
        auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        ASSERT_NE(cell, nullptr);
        const bool dimmed = cell->textLabel()->text() == "11.2 MHz";
        sawDimmed = sawDimmed || dimmed;
        EXPECT_EQ(cell->isUserInteractionEnabled(), !dimmed) << cell->textLabel()->text();
        EXPECT_EQ(cell->textLabel()->textColor(),
                  dimmed ? VRLBrowserTheme::labelColor(0.4) : VRLBrowserTheme::labelColor());
    }
    EXPECT_TRUE(sawDimmed);
}

} // namespace
