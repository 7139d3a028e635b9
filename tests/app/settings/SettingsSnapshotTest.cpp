// The settings screens rendered headless at scale 2 and probed at points computed from their layout: rows with and
// without disclosure, the re-scan overlay dimming the screen with its spinner, the value list's checkmark and
// dimmed text, and a tutorial page with its background and dots.
#include "tests/app/settings/SettingsTestSupport.h"

#include "app/settings/VRLTutorialViewController.h"

#include "platform/ui/UIPageControl.h"
#include "platform/ui/ViewSnapshot.h"

#include <gtest/gtest.h>

using namespace settingstest;
using platform::ui::ViewSnapshot;

namespace
{

constexpr double kSnapshotScale = 2;

int brightness(juce::Colour c)
{
    return std::max({c.getRed(), c.getGreen(), c.getBlue()});
}

/// The brightest channel value over a rectangle of the window (points), sampled every half point.
int maxBrightness(const juce::Image& image, const CGRect& r)
{
    int best = 0;
    for (double y = CGRectGetMinY(r); y < CGRectGetMaxY(r); y += 0.5)
        for (double x = CGRectGetMinX(r); x < CGRectGetMaxX(r); x += 0.5)
            best = std::max(best, brightness(ViewSnapshot::pixelAt(image, kSnapshotScale, {x, y})));
    return best;
}

/// The mean of the brightest channel over a rectangle.
double meanBrightness(const juce::Image& image, const CGRect& r)
{
    double sum = 0;
    int n = 0;
    for (double y = CGRectGetMinY(r); y < CGRectGetMaxY(r); y += 0.5)
        for (double x = CGRectGetMinX(r); x < CGRectGetMaxX(r); x += 0.5, ++n)
            sum += brightness(ViewSnapshot::pixelAt(image, kSnapshotScale, {x, y}));
    return n > 0 ? sum / n : 0;
}

::testing::AssertionResult isColour(juce::Colour c, int r, int g, int b)
{
    const int tolerance = 4;
    if (std::abs(c.getRed() - r) <= tolerance && std::abs(c.getGreen() - g) <= tolerance &&
        std::abs(c.getBlue() - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << c.toDisplayString(true) << " is not (" << r << ", " << g << ", "
                                         << b << ")";
}

CGRect inWindow(UIView& view, const CGRect& r)
{
    return view.convertRectToView(r, nullptr);
}

class SettingsSnapshots : public SettingsSuite
{
protected:
    juce::Image render()
    {
        window->layoutIfNeeded();
        return ViewSnapshot::render(*window, kSnapshotScale);
    }
    /// A cell's rectangle in the window, and its accessory's.
    CGRect cellRect(UITableView& table, const NSIndexPath& path)
    {
        return inWindow(table, table.rectForRowAtIndexPath(path));
    }
};

TEST_F(SettingsSnapshots, RowsShowDisclosureOnlyWhenTheyCanBeTouched)
{
    startHost(DeviceKind::NullSink);
    showScreen();
    const juce::Image image = render();
    UITableView& table = *screen->tableView();

    // Sample Rate can be touched: its chevron is drawn at the accessory's place.
    auto rateCell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    const CGRect chevron = inWindow(*rateCell, rateCell->accessoryFrame());
    EXPECT_GT(maxBrightness(image, chevron), 150) << "chevron of an enabled row";

    // Output Channels (one pair on this device) has none: right of its value text nothing is drawn.
    auto pairCell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    ASSERT_EQ(pairCell->accessoryType(), UITableViewCellAccessoryNone);
    const CGRect value = inWindow(*pairCell->detailTextLabel(), pairCell->detailTextLabel()->bounds());
    const CGRect row = cellRect(table, NSIndexPath::indexPathForRow(0, 0));
    const CGRect beyond = CGRectMake(CGRectGetMaxX(value) + 2, CGRectGetMinY(row) + 4,
                                     CGRectGetMaxX(row) - CGRectGetMaxX(value) - 3, row.size.height - 8);
    ASSERT_GT(beyond.size.width, 4);
    EXPECT_LT(maxBrightness(image, beyond), 90) << "no chevron on a disabled row";
    EXPECT_GT(maxBrightness(image, value), 200) << "the value text is white";

    // The section header: its background (40, 42, 46 at 0.95) right of the title.
    UIView* header = table.headerViewForSection(0);
    ASSERT_NE(header, nullptr);
    const CGRect h = inWindow(*header, header->bounds());
    const juce::Colour headerPixel =
        ViewSnapshot::pixelAt(image, kSnapshotScale, {CGRectGetMaxX(h) - 10, CGRectGetMidY(h)});
    EXPECT_NEAR(headerPixel.getRed(), 40, 6);
    EXPECT_NEAR(headerPixel.getBlue(), 46, 6);
}

TEST_F(SettingsSnapshots, TheRescanOverlayDimsTheScreenAroundItsSpinner)
{
    startHost(DeviceKind::NullSink);
    showScreen();
    UITableView& table = *screen->tableView();
    auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
    const CGRect label = inWindow(*cell->textLabel(), cell->textLabel()->bounds());
    const juce::Image before = render();

    // Rendered at once: the library's report reaches the screen through the main queue, which has not run yet.
    screen->setReloadTimeout(60);
    screen->reloadButtonPushed();
    ASSERT_NE(screen->reloadView(), nullptr);
    const juce::Image after = render();
    const double bright = meanBrightness(before, label), dimmed = meanBrightness(after, label);
    ASSERT_GT(bright, 20);
    EXPECT_NEAR(dimmed / bright, 0.4, 0.08) << "black at 0.6 over the screen";
    const CGPoint centre = screen->reloadActivityView()->center();
    EXPECT_GT(maxBrightness(after, CGRectMake(centre.x - 20, centre.y - 20, 40, 40)), 180) << "the white spinner";
    EXPECT_LT(maxBrightness(after, CGRectMake(centre.x + 60, centre.y - 20, 40, 40)),
              maxBrightness(before, CGRectMake(centre.x + 60, centre.y - 20, 40, 40)) + 1);
}

TEST_F(SettingsSnapshots, TheValueListMarksTheCurrentRateAndDimsOneThatMayNotBeChosen)
{
    startHost(DeviceKind::NullSink);
    showScreen();
    auto list = openList(1);
    ASSERT_NE(list, nullptr);
    const juce::Image image = render();
    UITableView& table = *list->tableView();

    auto current = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    auto other = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    auto dimmed = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(8, 0));
    ASSERT_NE(current, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(dimmed, nullptr) << table.indexPathsForVisibleRows().size();
    ASSERT_EQ(dimmed->textLabel()->text(), "11.2 MHz");
    const CGRect mark = inWindow(*current, current->accessoryFrame());
    EXPECT_GT(maxBrightness(image, mark), 200) << "a white checkmark";
    const CGRect otherRow = cellRect(table, NSIndexPath::indexPathForRow(1, 0));
    EXPECT_LT(maxBrightness(image, CGRectMake(CGRectGetMinX(mark), CGRectGetMinY(otherRow) + 4, mark.size.width,
                                              otherRow.size.height - 8)),
              90)
        << "no mark on another row";

    const int brightText =
        maxBrightness(image, CGRectInset(inWindow(*other->textLabel(), other->textLabel()->bounds()), 0, 3));
    // Inside the label, clear of the separator lines at the row's edges.
    const int dimText =
        maxBrightness(image, CGRectInset(inWindow(*dimmed->textLabel(), dimmed->textLabel()->bounds()), 0, 3));
    EXPECT_GT(brightText, 230);
    EXPECT_NEAR(dimText, 102, 14) << "grey 0.4";
}

TEST(TutorialSnapshot, APageOverTheDarkBackgroundWithTheFirstDotMarked)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->layoutIfNeeded();
    auto tutorial = std::make_shared<VRLTutorialViewController>();
    root->presentViewController(tutorial, false);
    window->layoutIfNeeded();
    const juce::Image image = ViewSnapshot::render(*window, kSnapshotScale);

    EXPECT_TRUE(isColour(ViewSnapshot::pixelAt(image, kSnapshotScale, {20, 60}), 32, 34, 37)) << "the plain background";
    UIPageControl* dots = tutorial->pageViewController()->pageControl();
    ASSERT_NE(dots, nullptr);
    for (long i = 0; i < 5; ++i) {
        const CGRect dot = inWindow(*dots, dots->rectForDot(i));
        const juce::Colour c = ViewSnapshot::pixelAt(image, kSnapshotScale, {CGRectGetMidX(dot), CGRectGetMidY(dot)});
        if (i == 0)
            EXPECT_TRUE(isColour(c, 120, 207, 247)) << "the current dot";
        else
            EXPECT_TRUE(isColour(c, 0, 0, 0)) << "dot " << i;
    }
    // The page's text lies 22 points below the top of the page (68 below the window's top edge), in white.
    auto* page = dynamic_cast<VRLTutorialContentViewController*>(
        tutorial->pageViewController()->viewControllers().front().get());
    ASSERT_NE(page, nullptr);
    const CGRect text = inWindow(*page->textView(), CGRectMake(0, 0, 375, 40));
    EXPECT_GT(maxBrightness(image, text), 230);
    EXPECT_EQ(text.origin.y, 68 + 22);
}

} // namespace
