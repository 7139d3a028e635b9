// Text fields: the delegate's calls in order around editing, refused changes, ranges in characters (Japanese
// included), the return key, the clear button (shown by its mode, tapped through the window, drawn), Japanese
// drawn from the fallback face as labels draw it, and a touch on a cover that ends the editing and steps aside
// going on to what lies beneath.
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/support/ImageInk.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

struct TextFieldRecorder : UITextFieldDelegate {
    std::vector<std::string> calls;
    bool allowBegin = true, allowChange = true, allowReturn = true, allowClear = true;
    std::vector<std::pair<NSRange, std::string>> changes;

    bool textFieldShouldBeginEditing(UITextField*) override
    {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField*) override { calls.push_back("didBegin"); }
    bool textField(UITextField*, NSRange range, const std::string& replacement) override
    {
        calls.push_back("shouldChange");
        changes.emplace_back(range, replacement);
        return allowChange;
    }
    void textFieldDidEndEditing(UITextField*) override { calls.push_back("didEnd"); }
    bool textFieldShouldReturn(UITextField*) override
    {
        calls.push_back("shouldReturn");
        return allowReturn;
    }
    bool textFieldShouldClear(UITextField*) override
    {
        calls.push_back("shouldClear");
        return allowClear;
    }
};

// Logs the field's editing events as they are sent, into the same list as the delegate's calls.
void recordEvents(UITextField& field, std::vector<std::string>& log)
{
    const std::vector<std::pair<unsigned, std::string>> names = {{UIControlEventEditingDidBegin, "eventDidBegin"},
                                                                 {UIControlEventEditingChanged, "eventChanged"},
                                                                 {UIControlEventEditingDidEnd, "eventDidEnd"},
                                                                 {UIControlEventEditingDidEndOnExit, "eventOnExit"}};
    for (const auto& [bit, name] : names)
        field.addTarget([&log, n = name](UIControl*, UIEvent*) { log.push_back(n); }, bit);
}

TEST(UITextField, DelegateAndEventsComeInOrderAroundAnEdit)
{
    auto field = UITextField::create(CGRectMake(0, 0, 200, 30));
    TextFieldRecorder r;
    field->setDelegate(&r);
    recordEvents(*field, r.calls);

    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(field->insertText("ab"));
    EXPECT_TRUE(field->insertText("c"));
    EXPECT_TRUE(field->deleteBackward());
    field->returnKeyPressed();
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(r.calls,
              (std::vector<std::string>{"shouldBegin", "didBegin", "eventDidBegin", "shouldChange", "eventChanged",
                                        "shouldChange", "eventChanged", "shouldChange", "eventChanged", "shouldReturn",
                                        "eventOnExit", "didEnd", "eventDidEnd"}));
    ASSERT_EQ(r.changes.size(), 3u);
    EXPECT_EQ(r.changes[0].first, NSMakeRange(0, 0));
    EXPECT_EQ(r.changes[1].first, NSMakeRange(2, 0));
    EXPECT_EQ(r.changes[2].first, NSMakeRange(2, 1));
    EXPECT_EQ(r.changes[2].second, "");
    // No headless field takes the keyboard.
    EXPECT_EQ(field->keyboardEditor(), nullptr);
}

TEST(UITextField, RefusalsLeaveEverythingAsItWas)
{
    auto field = UITextField::create(CGRectMake(0, 0, 200, 30));
    TextFieldRecorder r;
    field->setDelegate(&r);
    recordEvents(*field, r.calls);
    r.allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"shouldBegin"}));

    field->setText("keep");
    r.calls.clear();
    r.allowChange = false;
    EXPECT_FALSE(field->insertText("x"));
    EXPECT_EQ(field->text(), "keep");
    r.allowReturn = false;
    field->returnKeyPressed();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"shouldChange", "shouldReturn"}));
    // Ranges outside the text are refused before the delegate is asked.
    r.calls.clear();
    r.allowChange = true;
    EXPECT_FALSE(field->replaceCharactersInRange(NSMakeRange(3, 5), ""));
    EXPECT_FALSE(field->replaceCharactersInRange(NSMakeRange(9, 0), "x"));
    EXPECT_TRUE(r.calls.empty());
}

TEST(UITextField, RangesCountCharactersNotBytes)
{
    auto field = UITextField::create(CGRectMake(0, 0, 200, 30));
    field->setText("ビートルズ");
    EXPECT_TRUE(field->replaceCharactersInRange(NSMakeRange(1, 3), "a"));
    EXPECT_EQ(field->text(), "ビaズ");
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "ビa");
}

struct ClearMode {
    std::string name;
    UITextFieldViewMode mode;
    bool editing;
    bool shown;
};

class ClearButtonModes : public testing::TestWithParam<ClearMode>
{
};

TEST_P(ClearButtonModes, ShowOnlyWhenTheModeSaysSoAndThereIsText)
{
    const auto& p = GetParam();
    auto field = UITextField::create(CGRectMake(0, 0, 200, 30));
    field->setClearButtonMode(p.mode);
    if (p.editing)
        field->becomeFirstResponder();
    EXPECT_FALSE(field->isClearButtonShown());
    field->setText("x");
    EXPECT_EQ(field->isClearButtonShown(), p.shown);
}

INSTANTIATE_TEST_SUITE_P(UITextField, ClearButtonModes,
                         testing::Values(ClearMode{"NeverEditing", UITextFieldViewModeNever, true, false},
                                         ClearMode{"WhileEditingEditing", UITextFieldViewModeWhileEditing, true, true},
                                         ClearMode{"WhileEditingIdle", UITextFieldViewModeWhileEditing, false, false},
                                         ClearMode{"UnlessEditingIdle", UITextFieldViewModeUnlessEditing, false, true},
                                         ClearMode{"UnlessEditingEditing", UITextFieldViewModeUnlessEditing, true,
                                                   false},
                                         ClearMode{"AlwaysIdle", UITextFieldViewModeAlways, false, true}),
                         testsupport::byName);

TEST(UITextField, TappingTheClearButtonAsksAndEmptiesTheField)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 400, 600));
    auto root = UIView::create();
    window->setRootView(root);
    window->layoutIfNeeded();
    auto field = UITextField::create(CGRectMake(50, 100, 200, 30));
    root->addSubview(field);
    field->setClearButtonMode(UITextFieldViewModeAlways);
    field->setText("Beatles");
    TextFieldRecorder r;
    field->setDelegate(&r);
    recordEvents(*field, r.calls);
    const CGRect clear = field->convertRectToView(field->clearButtonRectForBounds(field->bounds()), nullptr);
    const CGPoint centre{CGRectGetMidX(clear), CGRectGetMidY(clear)};

    r.allowClear = false;
    window->sendTouchBegan(centre, 1);
    window->sendTouchEnded(centre, 1.05);
    EXPECT_EQ(field->text(), "Beatles");
    EXPECT_TRUE(field->isEditing()); // the tap began editing first
    r.allowClear = true;
    window->sendTouchBegan(centre, 2);
    window->sendTouchEnded(centre, 2.05);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"shouldBegin", "didBegin", "eventDidBegin", "shouldClear",
                                                 "shouldClear", "eventChanged"}));
    EXPECT_FALSE(field->isClearButtonShown());

    // A tap on the text of a field that is not being edited begins editing.
    field->resignFirstResponder();
    window->sendTouchBegan({80, 115}, 3);
    window->sendTouchEnded({80, 115}, 3.05);
    EXPECT_TRUE(field->isEditing());
}

TEST(UITextField, DrawsTheClearButtonAndThePlaceholder)
{
    using platform::ui::ViewSnapshot;
    auto field = UITextField::create(CGRectMake(0, 0, 200, 30));
    field->setClearButtonMode(UITextFieldViewModeAlways);
    const CGRect clear = field->clearButtonRectForBounds(field->bounds());
    const CGPoint ring{CGRectGetMidX(clear) + 7.5, CGRectGetMidY(clear)}; // inside the disc, off the cross
    auto render = [&] { return ViewSnapshot::render(*field, 2); };
    EXPECT_EQ(ViewSnapshot::pixelAt(render(), 2, ring).getAlpha(), 0);
    field->setText("x");
    const auto shown = ViewSnapshot::pixelAt(render(), 2, ring);
    EXPECT_EQ(shown.getAlpha(), 255);
    EXPECT_NEAR(shown.getRed(), 153, 2);

    // The placeholder is drawn in grey while the field is empty; the text in its own colour.
    auto opaqueIn = [](const juce::Image& image, int x0, int x1) {
        std::vector<juce::Colour> found;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                if (image.getPixelAt(x, y).getAlpha() == 255)
                    found.push_back(image.getPixelAt(x, y));
        return found;
    };
    field->setText("");
    field->setPlaceholder("Search");
    const auto grey = opaqueIn(render(), 0, 200);
    ASSERT_FALSE(grey.empty());
    for (const auto& c : grey)
        EXPECT_EQ(c.getRed(), c.getBlue());
    EXPECT_NEAR(grey.front().getRed(), 178, 2);
    field->setText("Search");
    field->setTextColor(UIColor::redColor());
    const auto red = opaqueIn(render(), 0, 200);
    ASSERT_FALSE(red.empty());
    EXPECT_EQ(red.front(), juce::Colour(255, 0, 0));
}

struct JapaneseCase {
    std::string name;
    std::string text;
    bool inSearchBar; ///< the field inside a black search bar, else a field of its own
};

class JapaneseLikeALabel : public testing::TestWithParam<JapaneseCase>
{
};

// Japanese in the field comes from the fallback face as in a label: the same ink as a label of the same text, font
// and colour at the same place (the main face alone has no such glyphs).
TEST_P(JapaneseLikeALabel, FieldDrawsTheInkOfALabelOfTheSameText)
{
    using platform::ui::ViewSnapshot;
    const JapaneseCase& c = GetParam();
    auto root = UIView::create(CGRectMake(0, 0, 300, 100));
    root->setBackgroundColor(UIColor::blackColor());
    UITextField* field = nullptr;
    std::shared_ptr<UISearchBar> bar;
    std::shared_ptr<UITextField> own;
    if (c.inSearchBar) {
        bar = UISearchBar::create(CGRectMake(0, 0, 300, 44));
        bar->setBarStyle(UIBarStyleBlack);
        root->addSubview(bar);
        field = bar->searchTextField();
    } else {
        own = UITextField::create(CGRectMake(20, 8, 260, 28));
        own->setTextColor(UIColor::whiteColor());
        root->addSubview(own);
        field = own.get();
    }
    field->setText(c.text);
    root->layoutIfNeeded();
    const juce::Image withField = ViewSnapshot::render(*root, 2);
    // The field's text where the field draws it, as a label draws it, over the same background.
    const CGRect textRect = field->convertRectToView(field->textRectForBounds(field->bounds()), root.get());
    field->setHidden(true);
    auto label = UILabel::create(textRect);
    label->setFont(field->font());
    label->setTextColor(field->textColor());
    label->setText(c.text);
    root->addSubview(label);
    const juce::Image withLabel = ViewSnapshot::render(*root, 2);

    const juce::Rectangle<int> pixels((int)textRect.origin.x * 2, (int)textRect.origin.y * 2,
                                      (int)std::ceil(textRect.size.width * 2),
                                      (int)std::ceil(textRect.size.height * 2));
    const auto fieldInk = testsupport::inkOf(withField, pixels);
    const auto labelInk = testsupport::inkOf(withLabel, pixels);
    ASSERT_GT(labelInk.count(), 150) << "the label drew the text";
    EXPECT_LT(testsupport::inkMismatch(fieldInk, labelInk, 0), 0.02);
}

INSTANTIATE_TEST_SUITE_P(UITextField, JapaneseLikeALabel,
                         testing::Values(JapaneseCase{"Katakana", "ビートルズ", false},
                                         JapaneseCase{"MixedWithLatin", "Blue 夜の歌", false},
                                         JapaneseCase{"InTheSearchBar", "ートル", true}),
                         testsupport::byName);

} // namespace

TEST(UITextField, AFieldThatBeginsEditingTakesTheFirstResponderFromAnother)
{
    auto first = UITextField::create(CGRectMake(0, 0, 200, 30));
    auto second = UITextField::create(CGRectMake(0, 40, 200, 30));
    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), first.get());
    ASSERT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isEditing()) << "the first field ended its editing when the second took over";
    EXPECT_TRUE(second->isEditing());
    EXPECT_EQ(UIResponder::currentFirstResponder(), second.get());
    EXPECT_TRUE(second->resignFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    second->setEnabled(false);
    EXPECT_FALSE(second->becomeFirstResponder()) << "a disabled field never takes the keyboard";
}

namespace
{

// A cover over a button while a field is edited, as a search screen lays one over its results: touched, it may take
// the keyboard away and may step aside (hide). Only when it does both does the same touch go on to the button.
struct CoverCase {
    const char* name;
    bool endsEditing;
    bool hides;
    bool fieldEditing; // whether the field was being edited when the touch began
    int buttonTaps;    // what the button beneath then gets from one tap
    int coverTaps;     // what the cover gets (touch up inside: a touch it kept stays its own, hidden or not)
};

void PrintTo(const CoverCase& c, std::ostream* os)
{
    *os << c.name;
}

class CoverOverAButton : public ::testing::TestWithParam<CoverCase>
{
};

TEST_P(CoverOverAButton, PassesTheTouchOnOnlyWhenItEndedTheEditingAndSteppedAside)
{
    const CoverCase& c = GetParam();
    auto window = UIWindow::create(CGRectMake(0, 0, 400, 600));
    auto root = UIView::create();
    window->setRootView(root);
    window->layoutIfNeeded();
    auto field = UITextField::create(CGRectMake(20, 20, 200, 30));
    root->addSubview(field);
    auto button = std::make_shared<UIButton>(CGRectMake(0, 100, 400, 100), UIButtonTypeCustom);
    int buttonTaps = 0, buttonDowns = 0, coverTaps = 0;
    button->addTarget([&](UIControl*, UIEvent*) { ++buttonTaps; }, UIControlEventTouchUpInside);
    button->addTarget([&](UIControl*, UIEvent*) { ++buttonDowns; }, UIControlEventTouchDown);
    root->addSubview(button);
    auto cover = std::make_shared<UIButton>(CGRectMake(0, 60, 400, 540), UIButtonTypeCustom);
    UIButton* coverView = cover.get();
    cover->addTarget(
        [&](UIControl*, UIEvent*) {
            if (c.endsEditing) {
                field->resignFirstResponder();
            }
            if (c.hides) {
                coverView->setHidden(true);
            }
        },
        UIControlEventTouchDown);
    cover->addTarget([&](UIControl*, UIEvent*) { ++coverTaps; }, UIControlEventTouchUpInside);
    root->addSubview(cover);
    if (c.fieldEditing) {
        ASSERT_TRUE(field->becomeFirstResponder());
    }

    window->sendTouchBegan({200, 150}, 1);
    window->sendTouchEnded({200, 150}, 1.05);
    EXPECT_EQ(buttonTaps, c.buttonTaps);
    EXPECT_EQ(buttonDowns, c.buttonTaps) << "the button saw the touch begin as well";
    EXPECT_EQ(coverTaps, c.coverTaps);
    EXPECT_EQ(field->isEditing(), c.fieldEditing && !c.endsEditing);
    field->resignFirstResponder();
}

INSTANTIATE_TEST_SUITE_P(Covers, CoverOverAButton,
                         ::testing::Values(CoverCase{"EndsEditingAndHides", true, true, true, 1, 0},
                                           CoverCase{"EndsEditingAndStays", true, false, true, 0, 1},
                                           CoverCase{"HidesWithoutEndingEditing", false, true, true, 0, 1},
                                           CoverCase{"HidesWhileNothingIsEdited", false, true, false, 0, 1}),
                         testsupport::byName);

} // namespace
