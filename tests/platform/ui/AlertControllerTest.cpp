// Alerts: presented over full screen (what is beneath stays and does not disappear), an action's handler called
// once and only after the alert has gone, buttons side by side or stacked with the cancel button placed by the
// count and the titles' widths (no title cut), the text-field alert of the preset editor end to end (Cancel and
// Ok, the typed name read in the handler, the clear button, typing begun while the alert appears), and renders probed
// at the backdrop, the box, the hairlines, a destructive title and a long title drawn whole.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ControllerLog.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;
using testsupport::ControllerLog;
using testsupport::LoggingController;

namespace
{

class Alerts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 50.0);
        UIView::setAnimationsEnabled(true);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
        root->view()->setBackgroundColor(UIColor::greenColor());
        window->setRootViewController(root);
        log.clear();
    }
    void TearDown() override
    {
        window.reset();
        AnimationClock::shared().setManual(false);
    }
    void settle() { AnimationClock::shared().advance(UIViewController::presentationDuration + 0.1); }
    // Presents the alert and waits until it has appeared.
    void show(const std::shared_ptr<UIAlertController>& alert)
    {
        root->presentViewController(alert, true);
        settle();
        ASSERT_EQ(alert->appearance(), UIViewController::Appearance::Appeared);
        window->layoutIfNeeded();
    }
    CGPoint centreOf(const UIView& view) const
    {
        const CGRect r = view.convertRectToView(view.bounds(), nullptr);
        return {CGRectGetMidX(r), CGRectGetMidY(r)};
    }
    void tapButton(const UIAlertController& alert, size_t action)
    {
        t = testsupport::tap(*window, centreOf(*alert.buttonForAction(action)), t);
    }

    std::shared_ptr<UIWindow> window;
    ControllerLog log;
    std::shared_ptr<LoggingController> root = std::make_shared<LoggingController>("root", log);
    double t = 10;
};

TEST_F(Alerts, PresentedOverFullScreenWithWhatIsBeneathStaying)
{
    auto alert = UIAlertController::alertControllerWithTitle("Title", "Message", UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyleDefault));
    EXPECT_EQ(alert->modalPresentationStyle(), UIModalPresentationOverFullScreen);
    show(alert);
    EXPECT_EQ(root->presentedViewController(), alert.get());
    EXPECT_EQ(alert->view()->frame(), window->bounds());
    EXPECT_FALSE(root->view()->isHidden());
    EXPECT_TRUE(log.empty()); // the screen beneath neither disappears nor reappears
    // The box sits at the centre of the window.
    const CGRect box = alert->alertView()->convertRectToView(alert->alertView()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(box.size.width, UIAlertController::width);
    EXPECT_NEAR(CGRectGetMidX(box), 375.0 / 2, 0.5);
    EXPECT_NEAR(CGRectGetMidY(box), 667.0 / 2, 0.5);
}

TEST_F(Alerts, ActionCallsItsHandlerOnceAfterTheAlertHasGone)
{
    auto alert = UIAlertController::alertControllerWithTitle("Title", "", UIAlertControllerStyleAlert);
    std::vector<std::string> calls;
    bool goneWhenCalled = false;
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel,
                                                    [&](UIAlertAction& a) { calls.push_back(a.title()); }));
    alert->addAction(UIAlertAction::actionWithTitle("Delete", UIAlertActionStyleDestructive, [&](UIAlertAction& a) {
        calls.push_back(a.title());
        goneWhenCalled = root->presentedViewController() == nullptr && alert->view()->window() == nullptr;
    }));
    show(alert);
    tapButton(*alert, 1);
    EXPECT_TRUE(calls.empty()); // the alert is still leaving
    tapButton(*alert, 0);       // a second tap while it leaves is not answered
    settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"Delete"}));
    EXPECT_TRUE(goneWhenCalled);
    settle();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(log.empty());
}

TEST_F(Alerts, DisabledActionsAndTapsBeforeTheAlertArrivedAreNotAnswered)
{
    auto alert = UIAlertController::alertControllerWithTitle("Title", "Message", UIAlertControllerStyleAlert);
    int called = 0;
    auto ok = UIAlertAction::actionWithTitle("OK", UIAlertActionStyleDefault, [&](UIAlertAction&) { ++called; });
    alert->addAction(ok);
    root->presentViewController(alert, true);
    alert->performAction(0); // still fading in
    settle();
    EXPECT_EQ(root->presentedViewController(), alert.get());
    ok->setEnabled(false);
    EXPECT_FALSE(alert->buttonForAction(0)->isEnabled());
    tapButton(*alert, 0);
    settle();
    EXPECT_EQ(root->presentedViewController(), alert.get());
    ok->setEnabled(true);
    tapButton(*alert, 0);
    settle();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(Alerts, OnlyOneCancelAction)
{
    auto alert = UIAlertController::alertControllerWithTitle("T", "M", UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel));
    alert->addAction(UIAlertAction::actionWithTitle("Also cancel", UIAlertActionStyleCancel));
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
}

struct ButtonLayout {
    const char* name;
    std::vector<UIAlertActionStyle> styles;
    std::vector<CGRect> framesBelowContent; // each action's button, relative to the top of the button area
};

class AlertButtonLayout : public Alerts, public ::testing::WithParamInterface<ButtonLayout>
{
};

TEST_P(AlertButtonLayout, PlacesTheButtons)
{
    const auto& param = GetParam();
    auto alert = UIAlertController::alertControllerWithTitle("Title", "A message", UIAlertControllerStyleAlert);
    for (size_t i = 0; i < param.styles.size(); ++i)
        alert->addAction(UIAlertAction::actionWithTitle("Action " + std::to_string(i), param.styles[i]));
    show(alert);
    const double boxHeight = alert->alertView()->bounds().size.height;
    const double rows = param.styles.size() <= 2 ? 1 : (double)param.styles.size();
    const double top = boxHeight - rows * UIAlertController::buttonHeight;
    for (size_t i = 0; i < param.styles.size(); ++i) {
        CGRect expected = param.framesBelowContent[i];
        expected.origin.y += top;
        EXPECT_EQ(alert->buttonForAction(i)->frame(), expected) << "action " << i;
    }
    // The message sits between the title and the buttons.
    EXPECT_GT(top, 20 + 17);
}

constexpr double W = UIAlertController::width, H = UIAlertController::buttonHeight;
INSTANTIATE_TEST_SUITE_P(
    Counts, AlertButtonLayout,
    ::testing::Values(ButtonLayout{"OneAcross", {UIAlertActionStyleDefault}, {CGRectMake(0, 0, W, H)}},
                      ButtonLayout{"TwoSideBySideCancelLeft",
                                   {UIAlertActionStyleDefault, UIAlertActionStyleCancel},
                                   {CGRectMake(W / 2, 0, W / 2, H), CGRectMake(0, 0, W / 2, H)}},
                      ButtonLayout{"TwoSideBySideInOrder",
                                   {UIAlertActionStyleDefault, UIAlertActionStyleDestructive},
                                   {CGRectMake(0, 0, W / 2, H), CGRectMake(W / 2, 0, W / 2, H)}},
                      ButtonLayout{"ThreeStackedCancelLast",
                                   {UIAlertActionStyleCancel, UIAlertActionStyleDefault, UIAlertActionStyleDestructive},
                                   {CGRectMake(0, 2 * H, W, H), CGRectMake(0, 0, W, H), CGRectMake(0, H, W, H)}}),
    testsupport::byName);

// Titles of two buttons decide the layout: side by side when both fit half the box on one line, else stacked
// (the cancel button last), a title too long for the box wrapping in a taller button; no title is ever cut.
struct TitleFit {
    const char* name;
    std::vector<std::pair<std::string, UIAlertActionStyle>> actions;
    bool sideBySide;
    std::vector<size_t> topToBottom; // stacked: the actions from the top; side by side: from the left
    size_t wrappedLines;             // the most lines any title takes
};

class AlertTitleFit : public Alerts, public ::testing::WithParamInterface<TitleFit>
{
};

// The title's characters without blanks (a wrapped title loses the blanks where it breaks).
std::string withoutBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

TEST_P(AlertTitleFit, ButtonsShowTheirWholeTitles)
{
    const TitleFit& c = GetParam();
    auto alert = UIAlertController::alertControllerWithTitle("DSD over PCM", "A message", UIAlertControllerStyleAlert);
    for (const auto& [title, style] : c.actions)
        alert->addAction(UIAlertAction::actionWithTitle(title, style));
    show(alert);
    const CGRect box = alert->alertView()->bounds();
    double below = -1;
    size_t mostLines = 0;
    for (size_t k = 0; k < c.topToBottom.size(); ++k) {
        const size_t i = c.topToBottom[k];
        UIButton& button = *alert->buttonForAction(i);
        const CGRect frame = button.frame();
        const std::string& title = c.actions[i].first;
        SCOPED_TRACE(title);
        if (c.sideBySide) {
            EXPECT_EQ(frame.size.width, UIAlertController::width / 2);
            EXPECT_EQ(frame.origin.x, k * UIAlertController::width / 2);
            EXPECT_EQ(frame.size.height, UIAlertController::buttonHeight);
        } else {
            EXPECT_EQ(frame.size.width, UIAlertController::width);
            EXPECT_GT(frame.origin.y, below) << "stacked from the top in this order";
            EXPECT_GE(frame.size.height, UIAlertController::buttonHeight);
            below = frame.origin.y;
        }
        EXPECT_TRUE(CGRectContainsRect(box, frame));
        // The title label lies inside its button and its lines hold the whole title, none ending in an ellipsis.
        button.layoutIfNeeded();
        UILabel& label = *button.titleLabel();
        EXPECT_TRUE(CGRectContainsRect(button.bounds(), label.frame()));
        const auto lines = label.fittedLines();
        ASSERT_FALSE(lines.empty());
        std::string shown;
        for (const auto& line : lines) {
            EXPECT_FALSE(line.endsWith(juce::String::fromUTF8("…"))) << line;
            shown += line.toStdString();
        }
        EXPECT_EQ(withoutBlanks(shown), withoutBlanks(title));
        EXPECT_GE(label.frame().size.height, lines.size() * label.font()->lineHeight() - 0.5);
        if (lines.size() == 1) {
            // One line: the label is as wide as the text measures.
            EXPECT_GE(label.frame().size.width, std::ceil(sizeWithAttributes(title, label.font()).width));
        }
        mostLines = std::max(mostLines, lines.size());
    }
    EXPECT_EQ(mostLines, c.wrappedLines);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, AlertTitleFit,
    ::testing::Values(TitleFit{"ShortTitlesSideBySideCancelLeft",
                               {{"OK", UIAlertActionStyleDefault}, {"Cancel", UIAlertActionStyleCancel}},
                               true,
                               {1, 0},
                               1},
                      TitleFit{"LongTitleStacksInOrder",
                               {{"Use DSD over PCM", UIAlertActionStyleDefault}, {"Cancel", UIAlertActionStyleDefault}},
                               false,
                               {0, 1},
                               1},
                      TitleFit{"LongTitleStacksWithCancelLast",
                               {{"Cancel", UIAlertActionStyleCancel}, {"Use DSD over PCM", UIAlertActionStyleDefault}},
                               false,
                               {1, 0},
                               1},
                      TitleFit{"JapaneseLongTitleStacks",
                               {{"DSD over PCMを使う", UIAlertActionStyleDefault},
                                {"キャンセル", UIAlertActionStyleDefault}},
                               false,
                               {0, 1},
                               1},
                      TitleFit{"TitleWiderThanTheBoxWraps",
                               {{"Use DSD over PCM with this USB converter from now on", UIAlertActionStyleDefault},
                                {"Cancel", UIAlertActionStyleCancel}},
                               false,
                               {0, 1},
                               2}),
    testsupport::byName);

TEST_F(Alerts, TallerButtonGrowsTheBox)
{
    auto alert = UIAlertController::alertControllerWithTitle("T", "M", UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle("Use DSD over PCM with this USB converter from now on",
                                                    UIAlertActionStyleDefault));
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel));
    show(alert);
    const CGRect wrapped = alert->buttonForAction(0)->frame(), cancel = alert->buttonForAction(1)->frame();
    EXPECT_GT(wrapped.size.height, UIAlertController::buttonHeight);
    EXPECT_EQ(cancel.origin.y, CGRectGetMaxY(wrapped));
    EXPECT_EQ(CGRectGetMaxY(cancel), alert->alertView()->bounds().size.height);
}

// The preset editor's alert: a name field that starts with the current name and clears while editing, "Cancel"
// doing nothing and "Ok" taking the typed name.
struct PresetAlert {
    std::shared_ptr<UIAlertController> alert;
    std::vector<std::string> stored;
    int cancelled = 0;

    explicit PresetAlert(const std::string& currentName)
    {
        alert = UIAlertController::alertControllerWithTitle("Create User Preset", "", UIAlertControllerStyleAlert);
        alert->addTextFieldWithConfigurationHandler([&](UITextField& field) {
            field.setText(currentName);
            field.setClearButtonMode(UITextFieldViewModeWhileEditing);
        });
        std::weak_ptr<UIAlertController> weak = alert;
        alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel,
                                                        [this](UIAlertAction&) { ++cancelled; }));
        alert->addAction(UIAlertAction::actionWithTitle("Ok", UIAlertActionStyleDefault, [this, weak](UIAlertAction&) {
            if (auto a = weak.lock())
                stored.push_back(a->textFields().front()->text());
        }));
    }
};

TEST_F(Alerts, TextFieldAlertHandsTheTypedNameToOk)
{
    PresetAlert preset("Rock");
    ASSERT_EQ(preset.alert->textFields().size(), 1u);
    show(preset.alert);
    auto field = preset.alert->textFields().front();
    EXPECT_TRUE(field->isEditing()); // the field takes the keyboard once the alert is there
    EXPECT_TRUE(field->isClearButtonShown());
    EXPECT_EQ(field->text(), "Rock");
    // The field lies between the title and the buttons.
    const CGRect fieldFrame = field->convertRectToView(field->bounds(), preset.alert->alertView());
    EXPECT_GT(fieldFrame.origin.y, preset.alert->alertView()->subviews().front()->frame().origin.y);
    EXPECT_LT(CGRectGetMaxY(fieldFrame), preset.alert->buttonForAction(0)->frame().origin.y);
    EXPECT_TRUE(field->insertText(" live"));
    tapButton(*preset.alert, 1);
    settle();
    EXPECT_EQ(preset.stored, (std::vector<std::string>{"Rock live"}));
    EXPECT_EQ(preset.cancelled, 0);
    EXPECT_FALSE(field->isEditing()); // the keyboard went with the alert
}

TEST_F(Alerts, TextFieldAlertClearedNameAndCancel)
{
    {
        PresetAlert preset("Jazz");
        show(preset.alert);
        auto field = preset.alert->textFields().front();
        // The clear button empties the field; Ok then takes the empty name as it is.
        const CGRect clear = field->clearButtonRectForBounds(field->bounds());
        const CGRect inWindow = field->convertRectToView(clear, nullptr);
        t = testsupport::tap(*window, {CGRectGetMidX(inWindow), CGRectGetMidY(inWindow)}, t);
        EXPECT_EQ(field->text(), "");
        tapButton(*preset.alert, 1);
        settle();
        EXPECT_EQ(preset.stored, (std::vector<std::string>{""}));
    }
    PresetAlert preset("Jazz");
    show(preset.alert);
    preset.alert->textFields().front()->insertText("!");
    tapButton(*preset.alert, 0);
    settle();
    EXPECT_EQ(preset.cancelled, 1);
    EXPECT_TRUE(preset.stored.empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(Alerts, TextFieldAlertTakesWhatIsTypedWhileItAppears)
{
    PresetAlert preset("Rock");
    root->presentViewController(preset.alert, true);
    auto field = preset.alert->textFields().front();
    EXPECT_FALSE(field->isEditing());
    for (const char c : std::string(" live"))
        EXPECT_TRUE(window->sendKeyPress(juce::KeyPress(c, juce::ModifierKeys(), (juce::juce_wchar)c)));
    settle();
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->text(), "Rock live");
    tapButton(*preset.alert, 1);
    settle();
    EXPECT_EQ(preset.stored, (std::vector<std::string>{"Rock live"}));
}

::testing::AssertionResult near(juce::Colour actual, juce::Colour expected, int tolerance = 6)
{
    const int d =
        std::max({std::abs(actual.getRed() - expected.getRed()), std::abs(actual.getGreen() - expected.getGreen()),
                  std::abs(actual.getBlue() - expected.getBlue())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString(true).toStdString() << ", expected "
                                         << expected.toDisplayString(true).toStdString();
}

TEST_F(Alerts, RenderShowsTheDimmedScreenTheBoxHairlinesAndADestructiveTitle)
{
    auto alert = UIAlertController::alertControllerWithTitle("Delete Preset", "It cannot be undone.",
                                                             UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel));
    alert->addAction(UIAlertAction::actionWithTitle("WWWWWW", UIAlertActionStyleDestructive));
    show(alert);
    const double scale = 2;
    const auto image = ViewSnapshot::render(*window, scale);
    // The green screen beneath, darkened by the backdrop.
    const auto dimmedGreen = juce::Colour::fromFloatRGBA(0, (float)(1 - UIAlertController::dimming), 0, 1);
    EXPECT_TRUE(near(ViewSnapshot::pixelAt(image, scale, {5, 5}), dimmedGreen));
    const CGRect box = alert->alertView()->convertRectToView(alert->alertView()->bounds(), nullptr);
    // The box's own colour just inside its left edge, below the rounded corner.
    EXPECT_TRUE(near(ViewSnapshot::pixelAt(image, scale, {box.origin.x + 3, box.origin.y + 30}),
                     UIColor::colorWithWhite(0.97, 1).toJuce()));
    // The rounded corner lets the backdrop through.
    EXPECT_TRUE(near(ViewSnapshot::pixelAt(image, scale, {box.origin.x + 0.5, box.origin.y + 0.5}), dimmedGreen));
    // The hairline between the two buttons is darker than the box.
    const CGRect cancel = alert->buttonForAction(0)->convertRectToView(alert->buttonForAction(0)->bounds(), nullptr);
    const auto line = ViewSnapshot::pixelAt(image, scale, {CGRectGetMaxX(cancel) + 0.25, CGRectGetMidY(cancel)});
    EXPECT_LT(line.getBrightness(), 0.9f);
    // The destructive title is drawn in red somewhere along its middle line.
    const CGRect destructive =
        alert->buttonForAction(1)->convertRectToView(alert->buttonForAction(1)->bounds(), nullptr);
    bool red = false;
    for (double x = destructive.origin.x; x < CGRectGetMaxX(destructive) && !red; x += 0.5) {
        const auto c = ViewSnapshot::pixelAt(image, scale, {x, CGRectGetMidY(destructive)});
        red = c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 120;
    }
    EXPECT_TRUE(red);
}

TEST_F(Alerts, RenderedLongTitleIsDrawnWholeInsideItsButton)
{
    const std::string title = "Use DSD over PCM";
    auto alert = UIAlertController::alertControllerWithTitle("DSD over PCM", "Message", UIAlertControllerStyleAlert);
    alert->addAction(UIAlertAction::actionWithTitle(title, UIAlertActionStyleDefault));
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleDefault));
    show(alert);
    const double scale = 2;
    const auto image = ViewSnapshot::render(*window, scale);
    UIButton& button = *alert->buttonForAction(0);
    const CGRect frame = button.convertRectToView(button.bounds(), nullptr);
    // The tinted title's leftmost and rightmost pixels along a few rows through the button's middle.
    double left = 1e9, right = -1e9;
    for (double y = CGRectGetMidY(frame) - 5; y <= CGRectGetMidY(frame) + 5; y += 0.5)
        for (double x = frame.origin.x; x < CGRectGetMaxX(frame); x += 0.5) {
            const auto c = ViewSnapshot::pixelAt(image, scale, {x, y});
            if (c.getBlue() > 200 && c.getRed() < 150) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_LT(left, right) << "the title is drawn";
    const double measured = sizeWithAttributes(title, button.titleLabel()->font()).width;
    // The whole title: as wide as it measures, less the first and last glyphs' side bearings and their faint
    // anti-aliased edges (a title cut to half the box would be under 111 points), clear of the button's sides.
    EXPECT_GT(measured, 140);
    EXPECT_GT(right - left, measured - 6);
    EXPECT_GT(left, frame.origin.x + 4);
    EXPECT_LT(right, CGRectGetMaxX(frame) - 4);
}

} // namespace
