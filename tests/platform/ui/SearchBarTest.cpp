// The search bar: its delegate's calls in order around a search (begin, typing, scope, Search key, Cancel, end),
// refusals, the clear button, the scope bar's segments and the Cancel button's place, through touches on a
// window where a person would touch; the field, magnifier and selected scope probed in renderings.
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using platform::ui::ViewSnapshot;

struct SearchBarRecorder : UISearchBarDelegate {
    std::vector<std::string> calls;
    bool allowBegin = true;

    bool searchBarShouldBeginEditing(UISearchBar*) override
    {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void searchBarTextDidBeginEditing(UISearchBar*) override { calls.push_back("didBegin"); }
    void searchBarTextDidEndEditing(UISearchBar*) override { calls.push_back("didEnd"); }
    void searchBar(UISearchBar*, const std::string& text) override { calls.push_back("text:" + text); }
    void searchBar(UISearchBar*, long scope) override { calls.push_back("scope:" + std::to_string(scope)); }
    void searchBarSearchButtonClicked(UISearchBar*) override { calls.push_back("search"); }
    void searchBarCancelButtonClicked(UISearchBar*) override { calls.push_back("cancel"); }
};

// A search bar at the top of a window, as the search screens place it.
struct BarInWindow {
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIView> root = UIView::create();
    std::shared_ptr<UISearchBar> bar = UISearchBar::create(CGRectMake(0, 20, 375, 44));
    double time = 1;

    BarInWindow()
    {
        window->setRootView(root);
        window->layoutIfNeeded();
        root->addSubview(bar);
    }
    ~BarInWindow()
    {
        // The tests' recorders are gone by now: end editing without them.
        bar->setDelegate(nullptr);
        bar->resignFirstResponder();
    }
    void tap(CGPoint windowPoint)
    {
        window->layoutIfNeeded();
        window->sendTouchBegan(windowPoint, time);
        window->sendTouchEnded(windowPoint, time + 0.05);
        time += 1;
    }
    void tapIn(UIView& view, const CGRect& rect)
    {
        const CGRect r = view.convertRectToView(rect, nullptr);
        tap({CGRectGetMidX(r), CGRectGetMidY(r)});
    }
};

TEST(UISearchBar, DelegateHearsASearchInOrder)
{
    BarInWindow w;
    SearchBarRecorder r;
    w.bar->setDelegate(&r);
    w.bar->setScopeButtonTitles({"iPod", "Hi-Res"});
    w.bar->setShowsScopeBar(true);
    w.bar->sizeToFit();
    w.bar->setShowsCancelButton(true);
    EXPECT_DOUBLE_EQ(w.bar->frame().size.height, 88);

    // A touch on the field begins editing.
    w.tapIn(*w.bar, w.bar->searchFieldFrame());
    EXPECT_TRUE(w.bar->isEditing());
    EXPECT_TRUE(w.bar->searchTextField()->isFirstResponder());
    // Typing and deleting.
    w.bar->searchTextField()->insertText("b");
    w.bar->searchTextField()->insertText("ea");
    w.bar->searchTextField()->deleteBackward();
    // The other scope, then the Search key, then Cancel.
    w.bar->layoutIfNeeded();
    w.tapIn(*w.bar->scopeBar(), w.bar->scopeBar()->segmentRect(1));
    w.bar->searchTextField()->returnKeyPressed();
    w.tapIn(*w.bar->cancelButton(), w.bar->cancelButton()->bounds());
    EXPECT_TRUE(w.bar->isEditing()); // Cancel alone does not end editing: the one who listens decides
    w.bar->resignFirstResponder();

    EXPECT_EQ(r.calls, (std::vector<std::string>{"shouldBegin", "didBegin", "text:b", "text:bea", "text:be", "scope:1",
                                                 "search", "cancel", "didEnd"}));
    EXPECT_EQ(w.bar->text(), "be");
    EXPECT_EQ(w.bar->selectedScopeButtonIndex(), 1);
}

TEST(UISearchBar, RefusedBeginLeavesTheBarIdle)
{
    BarInWindow w;
    SearchBarRecorder r;
    r.allowBegin = false;
    w.bar->setDelegate(&r);
    w.tapIn(*w.bar, w.bar->searchFieldFrame());
    EXPECT_FALSE(w.bar->becomeFirstResponder());
    EXPECT_FALSE(w.bar->isEditing());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"shouldBegin", "shouldBegin"}));
}

TEST(UISearchBar, TouchOnTheMagnifierBeginsEditing)
{
    BarInWindow w;
    SearchBarRecorder r;
    w.bar->setDelegate(&r);
    const CGRect f = w.bar->searchFieldFrame();
    w.tap(w.bar->convertPointToView({f.origin.x + 14, CGRectGetMidY(f)}, nullptr));
    EXPECT_TRUE(w.bar->isEditing());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"shouldBegin", "didBegin"}));
}

TEST(UISearchBar, CodeChangesTellNobody)
{
    BarInWindow w;
    SearchBarRecorder r;
    w.bar->setDelegate(&r);
    w.bar->setText("Miles");
    w.bar->setScopeButtonTitles({"iPod", "Hi-Res"});
    w.bar->setSelectedScopeButtonIndex(1);
    w.bar->setSelectedScopeButtonIndex(7); // no such scope: ignored
    EXPECT_EQ(w.bar->text(), "Miles");
    EXPECT_EQ(w.bar->selectedScopeButtonIndex(), 1);
    EXPECT_TRUE(r.calls.empty());
}

TEST(UISearchBar, ClearButtonEmptiesTheTextAndNotifies)
{
    BarInWindow w;
    SearchBarRecorder r;
    w.bar->setDelegate(&r);
    ASSERT_TRUE(w.bar->becomeFirstResponder());
    w.bar->searchTextField()->insertText("Coltrane");
    w.window->layoutIfNeeded();
    auto* field = w.bar->searchTextField();
    ASSERT_TRUE(field->isClearButtonShown());
    w.tapIn(*field, field->clearButtonRectForBounds(field->bounds()));
    EXPECT_EQ(w.bar->text(), "");
    EXPECT_TRUE(w.bar->isEditing());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"shouldBegin", "didBegin", "text:Coltrane", "text:"}));
}

TEST(UISearchBar, ScopeBarShowsOnlyWithTitlesAndWhenAsked)
{
    BarInWindow w;
    SearchBarRecorder r;
    w.bar->setDelegate(&r);
    EXPECT_DOUBLE_EQ(w.bar->sizeThatFits({375, 0}).height, 44);
    w.bar->setShowsScopeBar(true); // no titles yet: nothing to show
    EXPECT_DOUBLE_EQ(w.bar->sizeThatFits({375, 0}).height, 44);
    EXPECT_TRUE(w.bar->scopeBar()->isHidden());
    w.bar->setScopeButtonTitles({"iPod", "Hi-Res", "Other"});
    EXPECT_FALSE(w.bar->scopeBar()->isHidden());
    EXPECT_DOUBLE_EQ(w.bar->sizeThatFits({375, 0}).height, 88);
    w.bar->sizeToFit();
    w.bar->layoutIfNeeded();

    // Three equal segments across the bar less its margins.
    const auto* scope = w.bar->scopeBar();
    EXPECT_DOUBLE_EQ(scope->segmentRect(0).size.width, (375 - 16) / 3.0);
    EXPECT_DOUBLE_EQ(scope->segmentRect(2).origin.x, 8 + 2 * (375 - 16) / 3.0);
    EXPECT_DOUBLE_EQ(scope->segmentRect(3).size.width, 0);

    // Touching the selected segment tells nothing; each other one tells its index once.
    w.tapIn(*w.bar->scopeBar(), scope->segmentRect(0));
    w.tapIn(*w.bar->scopeBar(), scope->segmentRect(2));
    w.tapIn(*w.bar->scopeBar(), scope->segmentRect(2));
    w.tapIn(*w.bar->scopeBar(), scope->segmentRect(1));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"scope:2", "scope:1"}));

    // Hidden again, the bar shrinks back and its segments take no touches.
    w.bar->setShowsScopeBar(false);
    w.bar->sizeToFit();
    EXPECT_DOUBLE_EQ(w.bar->frame().size.height, 44);
    w.tapIn(*w.bar->scopeBar(), scope->segmentRect(0));
    EXPECT_EQ(w.bar->selectedScopeButtonIndex(), 1);
}

TEST(UISearchBar, CancelButtonNarrowsTheField)
{
    auto bar = UISearchBar::create(CGRectMake(0, 0, 320, 44));
    bar->layoutIfNeeded();
    const CGRect wide = bar->searchFieldFrame();
    EXPECT_DOUBLE_EQ(wide.origin.x, 8);
    EXPECT_DOUBLE_EQ(wide.size.width, 320 - 16);
    EXPECT_DOUBLE_EQ(wide.size.height, 28);
    EXPECT_DOUBLE_EQ(wide.origin.y, 8);
    EXPECT_TRUE(bar->cancelButton()->isHidden());
    bar->setShowsCancelButton(true);
    const CGRect narrow = bar->searchFieldFrame();
    const CGRect cancel = bar->cancelButton()->frame();
    EXPECT_FALSE(bar->cancelButton()->isHidden());
    EXPECT_EQ(bar->cancelButton()->currentTitle(), "Cancel");
    EXPECT_LT(narrow.size.width, wide.size.width);
    EXPECT_GT(cancel.size.width, 40);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(cancel), 312);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(narrow) + 8, cancel.origin.x);
}

TEST(UISearchBar, BlackBarDrawsItsFieldMagnifierAndSelectedScope)
{
    auto bar = UISearchBar::create(CGRectMake(0, 0, 320, 44));
    bar->setBarStyle(UIBarStyleBlack);
    bar->setTranslucent(false);
    bar->setScopeButtonTitles({"iPod", "Hi-Res"});
    bar->setShowsScopeBar(true);
    bar->sizeToFit();
    bar->setTintColor(UIColor::colorWithRed(0, 0.5, 1, 1));
    const auto image = ViewSnapshot::render(*bar, 2);
    auto at = [&](double x, double y) { return ViewSnapshot::pixelAt(image, 2, {x, y}); };
    // The bar is near black, the field a lighter grey.
    EXPECT_LT(at(4, 4).getBrightness(), 0.15f);
    EXPECT_EQ(at(4, 4).getAlpha(), 255);
    EXPECT_NEAR(at(200, 22).getRed(), 64, 3);
    // The magnifier's ring: its left edge at x 8 + 8 + 1.75 (ring of 8.5 with a 1.5 line), grey.
    const auto ring = at(8 + 8 + 1.75, 8 + 7.5 + 4.25 - 1.0);
    EXPECT_NEAR(ring.getRed(), 143, 12);
    // The selected (first) segment filled with the tint; the second not.
    const CGRect first = bar->scopeBar()->segmentRect(0), second = bar->scopeBar()->segmentRect(1);
    const auto filled = at(first.origin.x + 6, 44 + first.origin.y + 4);
    EXPECT_NEAR(filled.getBlue(), 255, 2);
    EXPECT_NEAR(filled.getGreen(), 128, 3);
    const auto open = at(CGRectGetMaxX(second) - 6, 44 + second.origin.y + 4);
    EXPECT_LT(open.getBlue(), 60);
}

} // namespace
