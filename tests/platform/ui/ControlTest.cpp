// Controls through the window's touches: event sequences for presses, drags out and back and cancels, disabled
// controls, recovery from a touch that never ended, buttons' per-state content and page dots, probed in renders.
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::ui::ViewSnapshot;

namespace
{

// record() adds one target for each entry, so an event bit left out of this table would never
// reach a log and no sequence could notice it.
const std::vector<std::pair<unsigned, std::string>> eventNames = {
    {UIControlEventTouchDown, "down"},
    {UIControlEventTouchDownRepeat, "downRepeat"},
    {UIControlEventTouchDragInside, "dragInside"},
    {UIControlEventTouchDragOutside, "dragOutside"},
    {UIControlEventTouchDragEnter, "enter"},
    {UIControlEventTouchDragExit, "exit"},
    {UIControlEventTouchUpInside, "upInside"},
    {UIControlEventTouchUpOutside, "upOutside"},
    {UIControlEventTouchCancel, "cancel"},
    {UIControlEventValueChanged, "valueChanged"},
};

// Records every control event a control sends, by name, in order.
void record(UIControl& control, std::vector<std::string>& log)
{
    // One target per bit rather than one for a combined mask, because the action is not told which
    // event called it; the name it logs is fixed when it is added. The name is copied into the
    // action, while the log is held by reference and must live as long as the control can send.
    for (const auto& [bit, name] : eventNames)
        control.addTarget([&log, n = name](UIControl*, UIEvent*) { log.push_back(n); }, bit);
}

// A window 400 x 600 with a button at (100, 100, 100, 50).
struct ControlScreen {
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 400, 600));
    std::shared_ptr<UIView> root = UIView::create();
    std::shared_ptr<UIButton> button = std::make_shared<UIButton>(CGRectMake(100, 100, 100, 50));
    // The button's actions refer to this very vector, so a ControlScreen has to stay where it was
    // built: a copy would share the button but have a log of its own that nothing fills.
    std::vector<std::string> log;

    // The tests send touches in window coordinates and count on the root view starting at the
    // window's origin. The button then covers x 100 to 200 and y 100 to 150, which makes (150,
    // 125) its centre.
    ControlScreen()
    {
        window->setRootView(root);
        window->layoutIfNeeded();
        root->addSubview(button);
        record(*button, log);
    }
};

// The point is not used for Cancel, since sendTouchCancelled takes the time alone; such steps pass
// an empty point.
struct Step {
    enum Kind { Move, End, Cancel } kind;
    CGPoint point;
};

struct Sequence {
    std::string name;
    std::vector<Step> steps; // after a touch down at (150, 125)
    // The whole log is compared, including the touch down that the test sends itself, so each list
    // starts with "down".
    std::vector<std::string> events;
};

class ControlSequences : public testing::TestWithParam<Sequence>
{
};

// The steps run 0.05 s apart after a touch down at t = 1. A sequence has to close with End or
// Cancel, because the test finally expects a control that is neither tracking nor highlighted.
TEST_P(ControlSequences, SendTheEventsOfEachPhaseAndEndIdle)
{
    ControlScreen s;
    double t = 1;
    s.window->sendTouchBegan({150, 125}, t);
    EXPECT_TRUE(s.button->isHighlighted());
    EXPECT_TRUE(s.button->isTracking());
    for (const auto& step : GetParam().steps) {
        t += 0.05;
        switch (step.kind) {
        case Step::Move:
            s.window->sendTouchMoved(step.point, t);
            break;
        case Step::End:
            s.window->sendTouchEnded(step.point, t);
            break;
        case Step::Cancel:
            s.window->sendTouchCancelled(t);
            break;
        }
        // Checked for moves only: while the finger is down the highlight has to follow whether the
        // touch counts as inside, but End and Cancel clear it wherever the touch was.
        if (step.kind == Step::Move) {
            EXPECT_EQ(s.button->isHighlighted(), s.button->isTouchInside());
        }
    }
    EXPECT_EQ(s.log, GetParam().events);
    EXPECT_FALSE(s.button->isHighlighted());
    EXPECT_FALSE(s.button->isTracking());
    EXPECT_EQ(s.button->state(), (unsigned)UIControlStateNormal);
}

// Inside reaches beyond the button's edges: a drag to y = 200, 50 points below the bottom edge,
// still counts as inside, while y = 300 or x = 300 is outside. The move that crosses the border
// sends two events, first the crossing and then the drag: going out gives "exit", "dragOutside",
// coming back gives "enter", "dragInside". The last argument makes the test names, which
// GoogleTest wants unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    UIControl, ControlSequences,
    testing::Values(
        Sequence{"PressInsideAndRelease", {{Step::End, {150, 125}}}, {"down", "upInside"}},
        Sequence{"DragWithinTheMarginStaysInside",
                 {{Step::Move, {150, 200}}, {Step::End, {150, 200}}},
                 {"down", "dragInside", "upInside"}},
        Sequence{
            "DragOutAndBack",
            {{Step::Move, {160, 125}}, {Step::Move, {150, 300}}, {Step::Move, {150, 130}}, {Step::End, {150, 130}}},
            {"down", "dragInside", "exit", "dragOutside", "enter", "dragInside", "upInside"}},
        Sequence{"DragOutAndReleaseOutside",
                 {{Step::Move, {300, 125}}, {Step::End, {300, 125}}},
                 {"down", "exit", "dragOutside", "upOutside"}},
        Sequence{"CancelWhileOutside",
                 {{Step::Move, {150, 300}}, {Step::Cancel, {}}},
                 {"down", "exit", "dragOutside", "cancel"}},
        Sequence{"CancelWhileInside", {{Step::Cancel, {}}}, {"down", "cancel"}}),
    testsupport::byName);

TEST(UIControl, DisabledControlSendsNothingAndStaysUnhighlighted)
{
    ControlScreen s;
    s.button->setEnabled(false);
    EXPECT_EQ(s.button->state(), (unsigned)UIControlStateDisabled);
    s.window->sendTouchBegan({150, 125}, 1);
    EXPECT_FALSE(s.button->isHighlighted());
    s.window->sendTouchMoved({150, 300}, 1.1);
    // Released over the button on purpose: an enabled control would send "upInside" here, so the
    // empty log is due to the disabled state and not to where the touch ended.
    s.window->sendTouchEnded({150, 125}, 1.2);
    EXPECT_TRUE(s.log.empty());
    EXPECT_FALSE(s.button->isTracking());
}

// The cancel takes the place of the release: the touch ending inside afterwards adds neither
// "upInside" nor a second "cancel".
TEST(UIControl, DisablingWhileTrackingCancelsTheTouch)
{
    ControlScreen s;
    s.window->sendTouchBegan({150, 125}, 1);
    s.button->setEnabled(false);
    s.window->sendTouchEnded({150, 125}, 1.1);
    EXPECT_EQ(s.log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(s.button->isHighlighted());
}

TEST(UIControl, ATouchThatNeverEndedDoesNotBreakTheNextOne)
{
    ControlScreen s;
    // The end of the first touch is lost: the control hears a second begin while still tracking.
    const auto touch = std::make_shared<UITouch>();
    // The touch goes to the control directly, without the window, so the view it hit and its
    // locations have to be filled in by hand for the control to judge inside and outside.
    touch->hitView = s.button;
    touch->windowLocation = touch->previousWindowLocation = {150, 125};
    const UITouchSet touches{touch};
    UIEvent event(touches, 1);
    s.button->touchesBegan(touches, &event);
    // The control closes the lost touch itself, sending "cancel" before the new "down", so targets
    // see each press ended before the next starts.
    s.button->touchesBegan(touches, &event);
    EXPECT_EQ(s.log, (std::vector<std::string>{"down", "cancel", "down"}));
    s.button->touchesEnded(touches, &event);
    EXPECT_EQ(s.log.back(), "upInside");
    EXPECT_FALSE(s.button->isTracking());
    EXPECT_FALSE(s.button->isHighlighted());

    // Through the window, a new touch while one is down cancels the old one first.
    s.log.clear();
    s.window->sendTouchBegan({150, 125}, 2);
    s.window->sendTouchBegan({150, 125}, 3);
    s.window->sendTouchEnded({150, 125}, 3.1);
    EXPECT_EQ(s.log, (std::vector<std::string>{"down", "cancel", "down", "upInside"}));
}

TEST(UIControl, SecondQuickTapSendsTouchDownRepeat)
{
    ControlScreen s;
    s.window->sendTouchBegan({150, 125}, 1);
    s.window->sendTouchEnded({150, 125}, 1.05);
    s.window->sendTouchBegan({152, 126}, 1.2);
    s.window->sendTouchEnded({152, 126}, 1.25);
    s.window->sendTouchBegan({150, 125}, 3); // too late: a new series
    s.window->sendTouchEnded({150, 125}, 3.05);
    EXPECT_EQ(s.log,
              (std::vector<std::string>{"down", "upInside", "down", "downRepeat", "upInside", "down", "upInside"}));
}

TEST(UIControl, RemovedTargetsAreNoLongerCalledAndActionsMayRemoveThemselves)
{
    UIControl control(CGRectMake(0, 0, 10, 10));
    int a = 0, b = 0;
    // Only the addresses of these two matter: they identify the targets for removeTarget, and
    // their values are never read.
    const int ta = 1, tb = 2;
    control.addTarget(
        &ta, [&](UIControl*, UIEvent*) { ++a; }, UIControlEventValueChanged | UIControlEventTouchDown);
    control.addTarget(
        &tb,
        [&](UIControl* c, UIEvent*) {
            ++b;
            // The action takes itself off while the control is still going through its targets, so
            // sending has to cope with the list changing under it. The second send then reaches
            // only the first target: a is 2, b stays 1.
            c->removeTarget(&tb, UIControlEventValueChanged);
        },
        UIControlEventValueChanged);
    control.sendActionsForControlEvents(UIControlEventValueChanged);
    control.sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    // Removal works per event bit: the target was added for two events and keeps the other,
    // TouchDown. The send below carries both bits but matches just that one, so a goes from 2 to
    // 3.
    control.removeTarget(&ta, UIControlEventValueChanged);
    EXPECT_EQ(control.allControlEvents(), (unsigned)UIControlEventTouchDown);
    control.sendActionsForControlEvents(UIControlEventValueChanged | UIControlEventTouchDown);
    EXPECT_EQ(a, 3);
}

// With an image scale of 1, size is in pixels and points alike: the default gives an image of 20 x
// 20 points.
std::shared_ptr<UIImage> solidImage(juce::Colour colour, int size = 20)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    image.clear(image.getBounds(), colour);
    return UIImage::imageWithJuceImage(image, 1);
}

// Content is looked up for the exact combination of states, and a miss goes straight to the normal
// content. Selected and highlighted together therefore shows "Play", not the "Playing" set for
// selected alone.
TEST(UIButton, StatesWithoutTheirOwnContentFallBackToNormal)
{
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle("Play", UIControlStateNormal);
    button->setTitle("Playing", UIControlStateSelected);
    button->setTitleColor(UIColor::redColor(), UIControlStateHighlighted);
    EXPECT_EQ(button->currentTitle(), "Play");
    EXPECT_EQ(button->currentTitleColor(), UIColor::whiteColor());
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitleColor(), UIColor::redColor());
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::redColor());
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Playing");
    EXPECT_EQ(button->titleLabel()->text(), "Playing");
    button->setHighlighted(true); // selected and highlighted has no title of its own
    EXPECT_EQ(button->currentTitle(), "Play");

    auto system = UIButton::buttonWithType(UIButtonTypeSystem);
    system->setTitle("Done", UIControlStateNormal);
    EXPECT_EQ(system->currentTitleColor(), system->tintColor());
    system->setHighlighted(true);
    // A system button dims its title while pressed by lowering the alpha to 0.2; the tolerance
    // only absorbs floating point rounding.
    EXPECT_NEAR(system->currentTitleColor().alpha(), 0.2, 1e-9);
}

// Renders at scale 2 and probes pixels: a background image per state (highlighted has none of its own and shows
// the normal one darkened), an image placed by the content alignment and its insets, and page dots.
class ButtonSnapshot : public testing::Test
{
protected:
    static constexpr double scale = 2;
    // Each probe renders the view anew, so it shows the state set just before it. The point is in
    // the view's points, not in pixels: at scale 2, (30, 20) lies at pixel (60, 40).
    static juce::Colour at(UIView& view, CGPoint p)
    {
        return ViewSnapshot::pixelAt(ViewSnapshot::render(view, scale), scale, p);
    }
};

TEST_F(ButtonSnapshot, BackgroundImagesFollowTheState)
{
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 60, 40));
    button->setBackgroundImage(solidImage(juce::Colours::red), UIControlStateNormal);
    // Written out in numbers because JUCE's named green is the darker (0, 128, 0).
    button->setBackgroundImage(solidImage(juce::Colour(0, 255, 0)), UIControlStateSelected);
    EXPECT_EQ(at(*button, {30, 20}), juce::Colour(255, 0, 0));
    button->setHighlighted(true);
    const auto dark = at(*button, {30, 20});
    // Darkening keeps 60 % of the colour: 255 x 0.6 = 153, give or take rounding.
    EXPECT_NEAR(dark.getRed(), 153, 2);
    EXPECT_EQ(dark.getGreen(), 0);
    button->setAdjustsImageWhenHighlighted(false);
    EXPECT_EQ(at(*button, {30, 20}), juce::Colour(255, 0, 0));
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(at(*button, {30, 20}), juce::Colour(0, 255, 0));
}

TEST_F(ButtonSnapshot, ImageSitsWhereAlignmentAndInsetsPutIt)
{
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 40));
    button->setImage(solidImage(juce::Colours::blue), UIControlStateNormal);
    // Centred: 40 ... 60.
    EXPECT_EQ(at(*button, {50, 20}).getBlue(), 255);
    EXPECT_EQ(at(*button, {35, 20}).getAlpha(), 0);
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    button->layoutIfNeeded();
    // Left aligned, the 20 point image covers 0 to 20, so 5 hits it and 25 is past its end.
    EXPECT_EQ(at(*button, {5, 20}).getBlue(), 255);
    EXPECT_EQ(at(*button, {25, 20}).getAlpha(), 0);
    button->setImageEdgeInsets(UIEdgeInsetsMake(0, 30, 0, 0)); // left aligned: moves right by 30
    EXPECT_EQ(at(*button, {5, 20}).getAlpha(), 0);
    // The inset shifts the image to 30 to 50, which takes in 45 and leaves 5 clear.
    EXPECT_EQ(at(*button, {45, 20}).getBlue(), 255);
}

TEST_F(ButtonSnapshot, PageDotsShowTheCurrentPageInItsColour)
{
    auto dots = UIPageControl::create(CGRectMake(0, 0, 200, 20));
    dots->setNumberOfPages(5);
    dots->setCurrentPage(2);
    dots->setPageIndicatorTintColor(UIColor::blueColor());
    dots->setCurrentPageIndicatorTintColor(UIColor::redColor());
    // Five dots 7 points wide, 16 apart, centred: centres at 68, 84, 100, 116, 132.
    EXPECT_EQ(at(*dots, {100, 10}), juce::Colour(255, 0, 0));
    EXPECT_EQ(at(*dots, {68, 10}), juce::Colour(0, 0, 255));
    EXPECT_EQ(at(*dots, {132, 10}), juce::Colour(0, 0, 255));
    // Midway between two dots: the one at 68 ends at 71.5 and the one at 84 starts at 80.5. The
    // next probe, 148, is where a sixth dot would be.
    EXPECT_EQ(at(*dots, {76, 10}).getAlpha(), 0);
    EXPECT_EQ(at(*dots, {148, 10}).getAlpha(), 0);
    dots->setNumberOfPages(1);
    // The only dot left sits at the centre and has the current page's colour, although page 2 was
    // current before the count shrank to one.
    EXPECT_EQ(at(*dots, {100, 10}), juce::Colour(255, 0, 0));
    dots->setHidesForSinglePage(true);
    EXPECT_EQ(at(*dots, {100, 10}).getAlpha(), 0);
}

// A tap moves by one page towards its side, however far from the dots it lands. The three dots are
// centred at 184, 200 and 216, so 105 and 110 are left of them all and 290 is right. Taps that
// cannot move the page send no ValueChanged, which is why five taps log three pages.
TEST(UIPageControl, TapsBesideTheCurrentDotTurnThePage)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 400, 600));
    auto root = UIView::create();
    window->setRootView(root);
    window->layoutIfNeeded();
    auto dots = UIPageControl::create(CGRectMake(100, 500, 200, 20));
    root->addSubview(dots);
    dots->setNumberOfPages(3);
    std::vector<long> pages;
    // The action reads the page from the control, so the new page must be set before ValueChanged
    // is sent.
    dots->addTarget([&](UIControl* c, UIEvent*) { pages.push_back(static_cast<UIPageControl*>(c)->currentPage()); },
                    UIControlEventValueChanged);
    auto tap = [&](double x, double t) {
        window->sendTouchBegan({x, 510}, t);
        window->sendTouchEnded({x, 510}, t + 0.05);
    };
    tap(110, 1); // left of page 0: nothing before it
    tap(290, 2); // right: page 1
    tap(290, 3); // page 2
    tap(290, 4); // nothing after the last page
    tap(105, 5); // back to page 1
    EXPECT_EQ(pages, (std::vector<long>{1, 2, 1}));
    EXPECT_EQ(dots->currentPage(), 1);
}

TEST(UIPageControl, AppearanceColoursApplyToControlsMadeAfterwards)
{
    // A copy, not a reference: the appearance is shared by the whole process, and without putting
    // it back the colours would reach page controls made in other tests.
    const auto saved = UIPageControl::appearance();
    UIPageControl::appearance().pageIndicatorTintColor = UIColor::blackColor();
    UIPageControl::appearance().currentPageIndicatorTintColor =
        UIColor::colorWithRed(120 / 255.0, 207 / 255.0, 247 / 255.0, 1);
    auto dots = UIPageControl::create();
    // Restored before the checks, which shows that a control takes its colours when it is made and
    // keeps them when the appearance changes later.
    UIPageControl::appearance() = saved;
    EXPECT_EQ(dots->pageIndicatorTintColor(), UIColor::blackColor());
    EXPECT_EQ(dots->currentPageIndicatorTintColor(), UIColor::colorWithRed(120 / 255.0, 207 / 255.0, 247 / 255.0, 1));
    EXPECT_NE(UIPageControl::create()->pageIndicatorTintColor(), UIColor::blackColor());
}

} // namespace
