// The preset list's rows on a model of its own: the two sections and their headers, the rows read anew at each
// query, the creation row's style on a reused row, deleting only user presets, and what a tap reports.
#include "app/settings/VRLPresetEQListViewController.h"

#include "app/services/VRLEQManager.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

class NoHost : public VRLEQHostControl
{
public:
    bool isEQBypassed() override { return false; }
    float getEQMasterGain() override { return 0; }
    void setEQMasterGain(float) override {}
    float getEQBandGain(int) override { return 0; }
    void setEQBandGain(float, int) override {}
};

class Choices : public VRLPresetEQListViewControllerDelegate
{
public:
    void eqPresetDidSelect(VRLPresetEQListViewController&, const VRL10BandEQParameter& parameter) override
    {
        log.push_back("preset " + parameter.name());
        chosen.push_back(parameter);
    }
    void createEqPresetDidSelect(VRLPresetEQListViewController&) override { log.push_back("create"); }
    std::vector<std::string> log;
    std::vector<VRL10BandEQParameter> chosen;
};

class PresetList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = std::make_unique<VRLEQManager>(std::make_shared<NoHost>(), platform::UserDefaults::standard(),
                                               sandbox.root() / "user_preset_eq.dat");
        list = std::make_shared<VRLPresetEQListViewController>(model.get());
        list->setDelegate(&choices);
        list->view()->setFrame(CGRectMake(0, 0, 320, 400));
        table = list->tableView();
    }
    NSInteger rows(NSInteger section) { return list->numberOfRowsInSection(table, section); }
    std::string header(NSInteger section) { return list->titleForHeaderInSection(table, section).value_or("(none)"); }
    void select(NSInteger section, NSInteger row) { list->didSelectRowAtIndexPath(table, NSIndexPath(section, row)); }
    bool canDelete(NSInteger section, NSInteger row)
    {
        return list->editingStyleForRowAtIndexPath(table, NSIndexPath(section, row)) ==
               UITableViewCellEditingStyleDelete;
    }
    void addUserPreset(const std::string& name, float band0)
    {
        model->setEQGain(band0, 0);
        model->setCurrentSettingName(name);
        model->addUserPresetFromCurrentSetting();
    }
    std::string rowText(NSInteger section, NSInteger row)
    {
        return list->cellForRowAtIndexPath(table, NSIndexPath(section, row))->textLabel()->text();
    }

    testsupport::XdgSandbox sandbox;
    std::unique_ptr<VRLEQManager> model;
    std::shared_ptr<VRLPresetEQListViewController> list;
    UITableView* table = nullptr;
    Choices choices;
};

TEST_F(PresetList, WithoutUserPresetsOnlyTheCreationRowAndTheFactoryPresets)
{
    EXPECT_EQ(list->title(), "EQ Presets");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->dataSource(), list.get());
    EXPECT_TRUE(CGRectEqualToRect(static_cast<UIView*>(table)->frame(), list->view()->bounds()));
    EXPECT_EQ(list->numberOfSectionsInTableView(table), 2);
    EXPECT_EQ(rows(0), 1);
    EXPECT_EQ(header(0), "User Presets");
    EXPECT_EQ(header(1), "Presets");
    EXPECT_EQ(header(2), "");
    EXPECT_EQ(rows(2), 0);
    EXPECT_EQ(list->heightForHeaderInSection(table, 0), 28);
    EXPECT_EQ(list->heightForHeaderInSection(table, 1), 28);
    const auto cell = list->cellForRowAtIndexPath(table, NSIndexPath(0, 0));
    EXPECT_EQ(cell->reuseIdentifier(), "PresetEQCell");
    EXPECT_EQ(cell->textLabel()->text(), "Create User Preset...");
    EXPECT_EQ(cell->textLabel()->textAlignment(), NSTextAlignmentCenter);
    EXPECT_EQ(cell->textLabel()->font()->pointSize(), 16);
    const std::vector<std::string> factory = {"Bass Booster",   "Bass Reducer",  "Flat",         "Treble Booster",
                                              "Treble Reducer", "Small Speaker", "Vocal Booster"};
    ASSERT_EQ(rows(1), 7);
    for (NSInteger row = 0; row < 7; ++row)
        EXPECT_EQ(rowText(1, row), factory[static_cast<size_t>(row)]);
}

TEST_F(PresetList, UserPresetsInTheOrderAddedEvenEmptyOrTwiceNamed)
{
    addUserPreset("Live", 3);
    addUserPreset("", 4);
    addUserPreset("Live", 5);
    ASSERT_EQ(rows(0), 4);
    EXPECT_EQ(rowText(0, 0), "Live");
    EXPECT_EQ(rowText(0, 1), "");
    EXPECT_EQ(rowText(0, 2), "Live");
    EXPECT_EQ(rowText(0, 3), "Create User Preset...");
    select(0, 1);
    select(0, 2);
    select(0, 3);
    select(1, 2);
    EXPECT_EQ(choices.log, (std::vector<std::string>{"preset ", "preset Live", "create", "preset Flat"}));
    EXPECT_EQ(choices.chosen[1].retrieveEQGain(0), 5.0f) << "the second of the two";
}

TEST_F(PresetList, ReusedCreationRowShowsAPresetInThePlainStyle)
{
    addUserPreset("Mine", 1);
    auto cell = UITableViewCell::create(UITableViewCellStyleDefault, "PresetEQCell");
    list->setupCell(*cell, NSIndexPath(0, 1));
    ASSERT_EQ(cell->textLabel()->textAlignment(), NSTextAlignmentCenter);
    const std::string boldName = cell->textLabel()->font()->fontName();
    list->setupCell(*cell, NSIndexPath(0, 0));
    EXPECT_EQ(cell->textLabel()->text(), "Mine");
    EXPECT_EQ(cell->textLabel()->textAlignment(), NSTextAlignmentLeft);
    EXPECT_NE(cell->textLabel()->font()->fontName(), boldName) << "the plain font again";
    // A row of section 1 beyond the presets keeps what it showed, in the plain style.
    list->setupCell(*cell, NSIndexPath(1, 7));
    EXPECT_EQ(cell->textLabel()->text(), "Mine");
    select(1, 7);
    EXPECT_TRUE(choices.log.empty()) << "selects nothing";
}

TEST_F(PresetList, OnlyUserPresetsCanBeDeleted)
{
    addUserPreset("One", 1);
    addUserPreset("Two", 2);
    table->reloadData();
    EXPECT_TRUE(canDelete(0, 0));
    EXPECT_TRUE(canDelete(0, 1));
    EXPECT_FALSE(canDelete(0, 2)) << "the creation row";
    EXPECT_FALSE(canDelete(1, 0)) << "factory presets";
    list->commitEditingStyle(table, UITableViewCellEditingStyleDelete, NSIndexPath(1, 0));
    list->commitEditingStyle(table, UITableViewCellEditingStyleDelete, NSIndexPath(0, 2));
    EXPECT_EQ(model->userPresets().size(), 2u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    list->commitEditingStyle(table, UITableViewCellEditingStyleDelete, NSIndexPath(0, 0));
    EXPECT_EQ(model->userPresets().size(), 1u);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2) << "the row went from the table";
    EXPECT_EQ(rowText(0, 0), "Two");
    list->commitEditingStyle(table, UITableViewCellEditingStyleDelete, NSIndexPath(0, 0));
    EXPECT_EQ(rows(0), 1);
    EXPECT_EQ(rowText(0, 0), "Create User Preset...") << "the creation row is first again";
    EXPECT_FALSE(canDelete(0, 0));
}

TEST_F(PresetList, RowsFollowChangesMadeElsewhereAtTheNextQuery)
{
    EXPECT_EQ(rows(0), 1);
    addUserPreset("Later", 2);
    EXPECT_EQ(rows(0), 2);
    EXPECT_EQ(rowText(0, 0), "Later");
    model->removeUserPresetAtIndex(0);
    select(0, 0); // the row that showed "Later" is now the creation row
    EXPECT_EQ(choices.log, std::vector<std::string>{"create"});
}

// The list on screen, driven by touches: a swipe to the left on a user preset and a tap on its "Delete" button
// remove it; a tap on a factory preset reports it.
TEST_F(PresetList, SwipeDeleteAndTapOnTheTable)
{
    using platform::ui::AnimationClock;
    AnimationClock::shared().setManual(true, 50.0);
    addUserPreset("One", 1);
    addUserPreset("Two", 2);
    auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    window->setRootViewController(list);
    window->layoutIfNeeded();
    table->reloadData();
    window->layoutIfNeeded();
    auto centre = [&](const NSIndexPath& p) {
        const CGRect r = static_cast<UIView*>(table)->convertRectToView(table->rectForRowAtIndexPath(p), nullptr);
        return CGPoint{CGRectGetMidX(r), CGRectGetMidY(r)};
    };
    double t = 1.0;
    auto swipeLeft = [&](const NSIndexPath& p) {
        const CGPoint c = centre(p);
        window->sendTouchBegan({300, c.y}, t);
        for (int k = 1; k <= 12; ++k)
            window->sendTouchMoved({300 - 10.0 * k, c.y}, t + 0.016 * k);
        window->sendTouchEnded({180, c.y}, t + 0.2);
        t += 1;
        AnimationClock::shared().advance(1.0);
    };
    auto tap = [&](CGPoint p) {
        window->sendTouchBegan(p, t);
        window->sendTouchEnded(p, t + 0.05);
        t += 1;
        AnimationClock::shared().advance(1.0);
    };

    swipeLeft({0, 2}); // the creation row offers no deletion
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    swipeLeft({0, 0});
    ASSERT_EQ(table->indexPathForRevealedDeleteButton(), NSIndexPath(0, 0));
    tap({365, centre({0, 0}).y});
    ASSERT_EQ(model->userPresets().size(), 1u);
    EXPECT_EQ(model->userPresets()[0].name(), "Two");
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(choices.log.empty()) << "deleting selects nothing";

    tap(centre({1, 3}));
    EXPECT_EQ(choices.log, std::vector<std::string>{"preset Treble Booster"});
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt) << "deselected";
    window->setRootViewController(nullptr);
    AnimationClock::shared().setManual(false);
}

TEST_F(PresetList, HeadersAndRowsAreDrawn)
{
    addUserPreset("Mine", 1);
    list->view()->setFrame(CGRectMake(0, 0, 320, 600));
    table->reloadData();
    list->view()->layoutIfNeeded();
    const auto header = list->viewForHeaderInSection(table, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(header->frame(), CGRectMake(0, 0, 320, 28)));
    const auto image = platform::ui::ViewSnapshot::render(*list->view(), 2);
    // The first header's background: 40, 42, 46 at alpha 0.95, over the table's white.
    const auto bg = platform::ui::ViewSnapshot::pixelAt(image, 2, {300, 14});
    EXPECT_NEAR(bg.getRed(), 0.95 * 40 + 0.05 * 255, 3);
    EXPECT_NEAR(bg.getGreen(), 0.95 * 42 + 0.05 * 255, 3);
    EXPECT_NEAR(bg.getBlue(), 0.95 * 46 + 0.05 * 255, 3);
    EXPECT_EQ(table->visibleCells().size(), 9u) << "two user-section rows and seven presets";
}

// Scrolled until the "Presets" header nearly reaches the pinned "User Presets" header: the creation row passing
// under the pinned header does not show through it. Where the header shows no text of its own it is one colour, the
// colour it shows at rest.
TEST_F(PresetList, RowsScrollingUnderAPinnedHeaderDoNotShowThrough)
{
    addUserPreset("Mine", 1);
    addUserPreset("Other", 2);
    list->view()->setFrame(CGRectMake(0, 0, 320, 200));
    table->reloadData();
    list->view()->layoutIfNeeded();
    const juce::Colour rest =
        platform::ui::ViewSnapshot::pixelAt(platform::ui::ViewSnapshot::render(*list->view(), 2), 2, {300, 14});
    // User presets: the header (0 to 28) and three rows of 44; the creation row (116 to 160) passes under the header
    // pinned at the top (126), which the next section's header (from 160) is about to push up.
    table->setContentOffset({0, 126});
    list->view()->layoutIfNeeded();
    ASSERT_NE(table->headerViewForSection(0), nullptr);
    ASSERT_DOUBLE_EQ(table->headerViewForSection(0)->frame().origin.y, 126) << "pinned";
    const juce::Image scrolled = platform::ui::ViewSnapshot::render(*list->view(), 2);
    int differing = 0;
    for (double y = 1; y < 27; y += 1) // right of the header's title
        for (double x = 140; x < 318; x += 1)
            differing += platform::ui::ViewSnapshot::pixelAt(scrolled, 2, {x, y}) != rest;
    EXPECT_EQ(differing, 0) << "\"Create User Preset...\" shows through the header";
}

} // namespace
