// Views: conversions through transforms, hit testing, subview order, autoresizing, layout and touch delivery.
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace
{

// Compares within 1e-9 rather than exactly: the cosine of a quarter turn comes out near 6e-17 in
// doubles, not 0, so converted points carry a tiny rounding error.
void expectViewPoint(CGPoint p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

// root 400 x 400; a: frame (100, 50, 200, 100) scaled by 2 about its centre (200, 100);
// b in a: frame (10, 10, 20, 20) turned a quarter turn about its centre (20, 20).
struct Tree {
    // The tree owns its three views through shared pointers, so the raw pointers a test gets from
    // hitTest or viewWithTag stay valid as long as the Tree does.
    std::shared_ptr<UIView> root = UIView::create(CGRectMake(0, 0, 400, 400));
    std::shared_ptr<UIView> a = UIView::create(CGRectMake(100, 50, 200, 100));
    std::shared_ptr<UIView> b = UIView::create(CGRectMake(10, 10, 20, 20));

    Tree()
    {
        root->addSubview(a);
        a->addSubview(b);
        // Transforms are set last, once the frames given to create have fixed bounds and centre.
        // Were a scaled before it had its frame, the frame (100, 50, 200, 100) would describe the
        // scaled box and the numbers in these tests would no longer hold.
        a->setTransform(CGAffineTransformMakeScale(2, 2));
        b->setTransform(CGAffineTransformMakeRotation(std::numbers::pi / 2));
    }
};

TEST(UIView, FrameBoundsAndCenterFollowTheTransform)
{
    Tree t;
    // Scaling keeps bounds and centre; the frame is the transformed bounds.
    EXPECT_EQ(t.a->bounds(), CGRectMake(0, 0, 200, 100));
    expectViewPoint(t.a->center(), 200, 100);
    // The 200 x 100 bounds doubled about the centre (200, 100) reach 200 to each side and 100 up
    // and down: origin (0, 0), size 400 x 200.
    const auto f = t.a->frame();
    EXPECT_NEAR(f.origin.x, 0, 1e-9);
    EXPECT_NEAR(f.origin.y, 0, 1e-9);
    EXPECT_NEAR(f.size.width, 400, 1e-9);
    EXPECT_NEAR(f.size.height, 200, 1e-9);
}

TEST(UIView, PointsConvertThroughTransformsBothWays)
{
    Tree t;
    // a (0, 0): (-100, -50) from the anchor, doubled, plus the centre: (0, 0) in root.
    expectViewPoint(t.a->convertPointToView({0, 0}, t.root.get()), 0, 0);
    // (150, 75) lies (50, 25) from a's anchor; doubled that is (100, 50), and with the centre
    // (200, 100) added it gives (300, 150).
    expectViewPoint(t.a->convertPointToView({150, 75}, t.root.get()), 300, 150);
    // b (0, 0): (-10, -10) from b's anchor, turned to (10, -10), plus (20, 20): (30, 10) in a; in root
    // ((30 - 100) * 2 + 200, (10 - 50) * 2 + 100) = (60, 20).
    expectViewPoint(t.b->convertPointToView({0, 0}, t.a.get()), 30, 10);
    expectViewPoint(t.b->convertPointToView({0, 0}, t.root.get()), 60, 20);
    // The way down undoes each step in reverse order: root (60, 20) is ((60 - 200) / 2 + 100, (20
    // - 100) / 2 + 50) = (30, 10) in a; that is (10, -10) from b's centre, turned back to (-10,
    // -10), plus b's anchor (10, 10): (0, 0).
    expectViewPoint(t.b->convertPointFromView({60, 20}, t.root.get()), 0, 0);
    // The same conversion asked from the ancestor's side, so converting to a descendant must apply
    // the inverses just as convertPointFromView does.
    expectViewPoint(t.root->convertPointToView({60, 20}, t.b.get()), 0, 0);
    // Between siblings' descendants and back gives the point again.
    const auto p = t.b->convertPointToView({3, 7}, t.root.get());
    // On the way, (3, 7) is (23, 13) in a and (46, 26) in root. A point off b's corners and centre
    // would show swapped axes or a turn in the wrong direction.
    expectViewPoint(t.root->convertPointToView(p, t.b.get()), 3, 7);
    // A null view means the top of the hierarchy.
    expectViewPoint(t.b->convertPointToView({0, 0}, nullptr), 60, 20);
}

TEST(UIView, BoundsOriginShiftsTheSubviews)
{
    Tree t;
    // Without the scale a is back at its frame (100, 50, 200, 100), so the shift by the bounds
    // origin is the one thing left to measure.
    t.a->setTransform(CGAffineTransformIdentity);
    t.a->setBounds(CGRectMake(0, 30, 200, 100)); // scrolled down by 30
    // The size is unchanged and the centre stays put, so the bounds origin (0, 30) is what now
    // lies on a's top-left corner at (100, 50) in root.
    expectViewPoint(t.a->convertPointToView({0, 30}, t.root.get()), 100, 50);
    // b's frame origin (10, 10) now sits 20 points above a's top edge in root.
    t.b->setTransform(CGAffineTransformIdentity);
    // 100 + 10 across and 50 + 10 - 30 down.
    expectViewPoint(t.b->convertPointToView({0, 0}, t.root.get()), 110, 30);
}

TEST(UIView, RectsConvertToTheBoundingBox)
{
    Tree t;
    // b's bounds turned a quarter turn stay a 20 x 20 square in a, then double in root.
    const auto r = t.b->convertRectToView(t.b->bounds(), t.root.get());
    // The turn carries b's own origin to the top right corner, (60, 20) in root, so converting the
    // origin alone is not enough: the box starts at the smallest x and y of the four corners. In a
    // it is (10, 10, 20, 20), hence ((10 - 100) * 2 + 200, (10 - 50) * 2 + 100) = (20, 20).
    EXPECT_NEAR(r.origin.x, 20, 1e-9);
    EXPECT_NEAR(r.origin.y, 20, 1e-9);
    EXPECT_NEAR(r.size.width, 40, 1e-9);
    EXPECT_NEAR(r.size.height, 40, 1e-9);
}

TEST(UIView, HitTestFindsTheDeepestViewThroughTransforms)
{
    Tree t;
    // Just inside b's corner that lands at (60, 20) in root: b covers root x 20..60, y 20..60.
    EXPECT_EQ(t.root->hitTest({50, 30}, nullptr), t.b.get());
    // In a (which covers root 0..400 x 0..200) but outside b.
    EXPECT_EQ(t.root->hitTest({300, 150}, nullptr), t.a.get());
    // Below a's lower edge at y 200, so root itself is the deepest view that holds the point.
    EXPECT_EQ(t.root->hitTest({300, 300}, nullptr), t.root.get());
    // A point outside the view that is asked gives null, not that view.
    EXPECT_EQ(t.root->hitTest({-1, 10}, nullptr), nullptr);
}

struct HitCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the case list capture nothing.
    void (*change)(UIView& b);
    // When false, the test also demands that the touch falls through to a.
    bool hitsB;
};

// Holds no state of its own: each case builds a fresh Tree, so a change made to b cannot reach the
// next case.
class HitTestSkips : public ::testing::TestWithParam<HitCase>
{
};

TEST_P(HitTestSkips, ViewsThatCannotBeTouched)
{
    Tree t;
    GetParam().change(*t.b);
    // Root (50, 30) is (25, 15) in a, inside b's 10..30 square. Comparing the outcome with the
    // flag checks both directions: b must be hit when it may be and missed when it may not.
    EXPECT_EQ(t.root->hitTest({50, 30}, nullptr) == t.b.get(), GetParam().hitsB);
    if (!GetParam().hitsB) {
        // Skipping b must not lose the touch; a, which lies under the same point, takes it.
        EXPECT_EQ(t.root->hitTest({50, 30}, nullptr), t.a.get());
    }
}

// 0.009 and 0.01 stand on either side of the alpha limit, and the limit itself still counts as
// touchable: a comparison that shut out equality would fail AlphaOnePercent.
INSTANTIATE_TEST_SUITE_P(Cases, HitTestSkips,
                         ::testing::Values(HitCase{"Visible", [](UIView&) {}, true},
                                           HitCase{"Hidden", [](UIView& v) { v.setHidden(true); }, false},
                                           HitCase{"AlphaZero", [](UIView& v) { v.setAlpha(0); }, false},
                                           HitCase{"AlphaBelowOnePercent", [](UIView& v) { v.setAlpha(0.009); }, false},
                                           HitCase{"AlphaOnePercent", [](UIView& v) { v.setAlpha(0.01); }, true},
                                           HitCase{"NotInteractive",
                                                   [](UIView& v) { v.setUserInteractionEnabled(false); }, false}),
                         testsupport::byName);

TEST(UIView, HitTestSkipsSubviewsOutsideTheirSuperview)
{
    auto root = UIView::create(CGRectMake(0, 0, 100, 100));
    auto box = UIView::create(CGRectMake(10, 10, 20, 20));
    auto overhang = UIView::create(CGRectMake(15, 15, 30, 30)); // reaches past box's bounds
    root->addSubview(box);
    box->addSubview(overhang);
    // (28, 28) is (18, 18) in box, within its 20 x 20 bounds, and (3, 3) in overhang.
    EXPECT_EQ(root->hitTest({28, 28}, nullptr), overhang.get());
    // (40, 40) would be (15, 15) in overhang, well inside it, but it is (30, 30) in box. The
    // search does not go down into a view that misses the point, so root is left.
    EXPECT_EQ(root->hitTest({40, 40}, nullptr), root.get()); // over the overhang, outside its superview
}

TEST(UIView, SubviewOrderDecidesWhichViewIsOnTopAndMatchesTheLayers)
{
    auto root = UIView::create(CGRectMake(0, 0, 100, 100));
    auto first = UIView::create(CGRectMake(0, 0, 50, 50));
    auto second = UIView::create(CGRectMake(0, 0, 50, 50));
    auto third = UIView::create(CGRectMake(0, 0, 50, 50));
    root->addSubview(first);
    root->addSubview(second);
    // Index 1 puts third between the two views already there; second moves up to index 2.
    root->insertSubview(third, 1);
    auto order = [&] {
        std::vector<UIView*> v;
        for (auto& s : root->subviews())
            v.push_back(s.get());
        return v;
    };
    // Read apart from the views because the layers are a list of their own: each change of the
    // subviews has to be made there too, or drawing and hit testing would disagree about what is
    // on top.
    auto layerOrder = [&] {
        std::vector<CALayer*> v;
        for (auto& s : root->layer().sublayers())
            v.push_back(s.get());
        return v;
    };
    EXPECT_EQ(order(), (std::vector<UIView*>{first.get(), third.get(), second.get()}));
    // All three views cover (10, 10), so the last in the list, the topmost, is the one hit.
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), second.get());
    root->bringSubviewToFront(first.get());
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), first.get());
    root->sendSubviewToBack(first.get());
    EXPECT_EQ(order(), (std::vector<UIView*>{first.get(), third.get(), second.get()}));
    // first is already a subview here, so this moves it and must not list it twice. Taking it out
    // shifts second from index 2 to 1, and the place above second has to be found with that shift
    // counted in.
    root->insertSubviewAbove(first, second.get());
    EXPECT_EQ(order(), (std::vector<UIView*>{third.get(), second.get(), first.get()}));
    root->insertSubviewBelow(first, third.get());
    EXPECT_EQ(order(), (std::vector<UIView*>{first.get(), third.get(), second.get()}));
    // Checked after several moves in a row, so a layer left behind by an earlier one shows up
    // here.
    EXPECT_EQ(layerOrder(), (std::vector<CALayer*>{&first->layer(), &third->layer(), &second->layer()}));
    // The test's own shared pointer keeps third alive after the removal, so its superview can
    // still be asked for.
    third->removeFromSuperview();
    EXPECT_EQ(third->superview(), nullptr);
    EXPECT_EQ(order(), (std::vector<UIView*>{first.get(), second.get()}));
    EXPECT_EQ(layerOrder(), (std::vector<CALayer*>{&first->layer(), &second->layer()}));
    // Moving a view to another superview takes it out of the first.
    first->addSubview(second);
    EXPECT_EQ(order(), (std::vector<UIView*>{first.get()}));
    EXPECT_EQ(second->superview(), first.get());
    // A view cannot become a subview of its own descendant.
    second->addSubview(root);
    // root holds first and first holds second, so accepting root would close a ring, and a walk up
    // or down the hierarchy would never end. The call leaves root where it was, at the top.
    EXPECT_EQ(root->superview(), nullptr);
}

TEST(UIView, ViewWithTagSearchesDepthFirst)
{
    Tree t;
    t.b->setTag(7);
    // The tag sits two levels down, so looking through root's direct subviews alone would not find
    // it.
    EXPECT_EQ(t.root->viewWithTag(7), t.b.get());
    EXPECT_EQ(t.root->viewWithTag(8), nullptr);
}

// Autoresizing: a 320 x 480 superview grows to 375 x 667 (55 wider, 187 taller); the subview starts at
// (20, 40, 100, 200), so its right margin is 200 and its bottom margin 240.
struct ResizeCase {
    const char* name;
    // Flexible parts combined with |; a part whose bit is missing keeps its size.
    unsigned mask;
    // The child's frame in the parent's coordinates after the growth.
    CGRect expected;
};

class Autoresizing : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(Autoresizing, ShareTheGrowthAmongTheFlexibleParts)
{
    auto parent = UIView::create(CGRectMake(0, 0, 320, 480));
    auto child = UIView::create(CGRectMake(20, 40, 100, 200));
    child->setAutoresizingMask(GetParam().mask);
    // The child must be in place before the parent grows: its share comes from the difference
    // between the parent's old and new size.
    parent->addSubview(child);
    parent->setFrame(CGRectMake(0, 0, 375, 667));
    // Read straight after setFrame, with no layoutIfNeeded between: autoresizing does not wait for
    // a layout pass.
    const auto f = child->frame();
    const auto& e = GetParam().expected;
    EXPECT_NEAR(f.origin.x, e.origin.x, 1e-9);
    EXPECT_NEAR(f.origin.y, e.origin.y, 1e-9);
    EXPECT_NEAR(f.size.width, e.size.width, 1e-9);
    EXPECT_NEAR(f.size.height, e.size.height, 1e-9);
}

// Along each axis the growth is shared among the flexible parts by their old sizes. FlexibleSize
// gives all of it to the size: 100 + 55 = 155 and 200 + 187 = 387. PinnedRightBottom gives it to
// the left and top margins: 20 + 55 = 75 and 40 + 187 = 227. In FlexibleMargins x becomes 20 + 5 =
// 25.
INSTANTIATE_TEST_SUITE_P(
    Masks, Autoresizing,
    ::testing::Values(ResizeCase{"None", UIViewAutoresizingNone, CGRectMake(20, 40, 100, 200)},
                      ResizeCase{"FlexibleSize", UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight,
                                 CGRectMake(20, 40, 155, 387)},
                      ResizeCase{"PinnedRightBottom",
                                 UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin,
                                 CGRectMake(75, 227, 100, 200)},
                      // Both margins flexible: they grow in proportion 20 : 200 and 40 : 240.
                      ResizeCase{"FlexibleMargins",
                                 UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                     UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin,
                                 CGRectMake(20 + 55.0 * 20 / 220, 40 + 187.0 * 40 / 280, 100, 200)},
                      // Width and right margin flexible: 100 : 200 of the 55 points.
                      ResizeCase{"WidthAndRightMargin",
                                 UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin,
                                 CGRectMake(20, 40, 100 + 55.0 / 3, 200)}),
    testsupport::byName);

TEST(UIView, AutoresizingCanBeTurnedOffForTheSubviews)
{
    auto parent = UIView::create(CGRectMake(0, 0, 320, 480));
    auto child = UIView::create(CGRectMake(20, 40, 100, 200));
    child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(child);
    // The switch belongs to the superview and overrides the child's mask, which would otherwise
    // have widened the child to 155.
    parent->setAutoresizesSubviews(false);
    parent->setFrame(CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(child->frame(), CGRectMake(20, 40, 100, 200));
}

class CountingView : public UIView
{
public:
    using UIView::UIView;
    int layouts = 0;
    // Counts instead of laying out, so the number shows how often a layout pass really reached the
    // view.
    void layoutSubviews() override { ++layouts; }
};

TEST(UIView, LayoutRunsOnceAfterASizeChange)
{
    auto v = std::make_shared<CountingView>(CGRectMake(0, 0, 100, 100));
    v->layoutIfNeeded();
    // A new view starts out in need of layout, so the first call runs without setNeedsLayout; the
    // second finds nothing pending.
    EXPECT_EQ(v->layouts, 1);
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    v->setFrame(CGRectMake(5, 5, 100, 100)); // moved, same size
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    v->setFrame(CGRectMake(5, 5, 120, 100));
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
    v->setNeedsLayout();
    v->layoutIfNeeded();
    // An explicit request runs a pass even though the size is the same as before.
    EXPECT_EQ(v->layouts, 3);
}

// Writes each delivery as one line of text, so a test can check phase, points and time together
// and in order. None of the overrides calls UIView's own version, which is the one that hands a
// touch on to the superview, so the touch ends here.
class TouchRecorder : public UIView
{
public:
    using UIView::UIView;
    std::vector<std::string> log;
    // Not owned. The view whose coordinates the logged points are in; each test sets it to the
    // recorder itself before it sends a touch.
    UIView* reference = nullptr;

    void touchesBegan(const UITouchSet& touches, UIEvent*) override { record("began", touches); }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override { record("moved", touches); }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override { record("ended", touches); }
    void touchesCancelled(const UITouchSet& touches, UIEvent*) override { record("cancelled", touches); }

private:
    // Logs one touch of the set, which must not be empty because begin() is dereferenced. The
    // points are rounded to whole numbers, not cut off, so a converted -9.9999999 reads -10 and
    // the lines can be compared as exact strings.
    void record(const char* what, const UITouchSet& touches)
    {
        const auto& t = *touches.begin();
        const auto p = t->locationInView(reference);
        const auto q = t->previousLocationInView(reference);
        log.push_back(std::string(what) + " " + std::to_string((int)std::lround(p.x)) + "," +
                      std::to_string((int)std::lround(p.y)) + " from " + std::to_string((int)std::lround(q.x)) + "," +
                      std::to_string((int)std::lround(q.y)) + " at " + std::to_string(t->timestamp()));
    }
};

TEST(UIWindow, PressDragAndReleaseAreOneTouchOfTheViewHitFirst)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    auto root = UIView::create();
    window->setRootView(root);
    auto target = std::make_shared<TouchRecorder>(CGRectMake(100, 200, 100, 60));
    target->setTransform(CGAffineTransformMakeScale(2, 2)); // covers window x 50..250, y 170..290
    target->reference = target.get();
    root->addSubview(target);
    // (90, 200) in the window: ((90 - 150) / 2 + 50, (200 - 230) / 2 + 30) = (20, 15) in the target.
    window->sendTouchBegan({90, 200}, 1.0);
    // The drag leaves the target's area; the touch stays with it.
    window->sendTouchMoved({30, 150}, 1.5);
    // ((34 - 150) / 2 + 50, (154 - 230) / 2 + 30) = (-8, -8) in the target.
    window->sendTouchEnded({34, 154}, 2.0);
    // An ASSERT, because the lines below index the log and would read past its end if a delivery
    // were lacking.
    ASSERT_EQ(target->log.size(), 3u);
    // A touch that has just begun has no earlier point, so its previous location equals its
    // location; from then on each line's "from" is the point of the line before.
    EXPECT_EQ(target->log[0], "began 20,15 from 20,15 at 1.000000");
    EXPECT_EQ(target->log[1], "moved -10,-10 from 20,15 at 1.500000");
    EXPECT_EQ(target->log[2], "ended -8,-8 from -10,-10 at 2.000000");
}

TEST(UIWindow, TouchesAViewDoesNotHandleGoToItsSuperview)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    auto container = std::make_shared<TouchRecorder>(CGRectMake(0, 0, 320, 480));
    window->setRootView(container);
    container->reference = container.get();
    auto plain = UIView::create(CGRectMake(10, 10, 50, 50));
    container->addSubview(plain);
    // The press lands on plain, which has no touch handling of its own. The container logs (20,
    // 30), its own coordinates; in plain the point would be (10, 20).
    window->sendTouchBegan({20, 30}, 0.25);
    window->sendTouchEnded({20, 30}, 0.5);
    ASSERT_EQ(container->log.size(), 2u);
    // Twelve characters take in the phase, the point and the blank after it, leaving out the
    // previous point and the time.
    EXPECT_EQ(container->log[0].substr(0, 12), "began 20,30 ");
    // A press on nothing touchable starts no touch.
    container->setUserInteractionEnabled(false);
    window->sendTouchBegan({20, 30}, 1.0);
    window->sendTouchEnded({20, 30}, 1.0);
    EXPECT_EQ(container->log.size(), 2u);
}

TEST(UIWindow, RootViewFillsTheWindowAsItIsResized)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    auto root = UIView::create();
    window->setRootView(root);
    auto footer = UIView::create(CGRectMake(0, 440, 320, 40));
    footer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    root->addSubview(footer);
    // The window grows by 704 x 886. The footer's width takes 320 + 704 = 1024 and its top margin
    // 440 + 886 = 1326, so it stays 40 high at the bottom edge. This works only if root already
    // had the window's old size when the footer was added.
    window->setFrame(CGRectMake(0, 0, 1024, 1366));
    window->layoutIfNeeded();
    EXPECT_EQ(root->frame(), CGRectMake(0, 0, 1024, 1366));
    EXPECT_EQ(footer->frame(), CGRectMake(0, 1326, 1024, 40));
}

// Width is held to 320..1024 and height to 480..1366, and a width greater than the height is cut
// to the height, as 900 x 600 becomes 600 x 600. The cut cannot break the lower limit, since the
// least height, 480, is above the least width, 320.
TEST(UIWindow, SizesStayPortraitWithinTheLimits)
{
    EXPECT_EQ(UIWindow::portraitSize({375, 667}), (CGSize{375, 667}));
    EXPECT_EQ(UIWindow::portraitSize({100, 100}), (CGSize{320, 480}));
    EXPECT_EQ(UIWindow::portraitSize({2000, 2000}), (CGSize{1024, 1366}));
    EXPECT_EQ(UIWindow::portraitSize({900, 600}), (CGSize{600, 600}));
    EXPECT_EQ(UIWindow::portraitSize({1024, 480}), (CGSize{480, 480}));
}

TEST(UIView, ComponentStandsWhereTheViewIs)
{
    Tree t;
    // With its quarter turn b's own origin would land at (60, 20); without it the origin is the
    // top-left corner again.
    t.b->setTransform(CGAffineTransformIdentity);
    // b's top-left in root is a's (10, 10) doubled from a's origin at (0, 0): (20, 20).
    auto& comp = t.b->component();
    const auto p = t.root->component().getLocalPoint(&comp, juce::Point<float>(0, 0));
    // The tolerance is wider than elsewhere because the JUCE point holds single-precision floats.
    EXPECT_NEAR(p.x, 20, 1e-4);
    EXPECT_NEAR(p.y, 20, 1e-4);
    t.b->setHidden(true);
    EXPECT_FALSE(comp.isVisible());
    // Shown again first, so that the invisibility checked further down comes from the flattened
    // transform and not from the hidden flag.
    t.b->setHidden(false);
    EXPECT_TRUE(comp.isVisible());
    // A view flattened to nothing has no visible component (and no transform without an inverse).
    t.b->setTransform(CGAffineTransformMakeScale(0, 1));
    EXPECT_FALSE(comp.isVisible());
    EXPECT_TRUE(comp.getTransform().isIdentity());
}

} // namespace
