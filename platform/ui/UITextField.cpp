/*
 * Holds a UTF-8 string and changes it through a few guarded editing calls, drawing it itself or,
 * while editing in a real window, laying a JUCE editor over it. The string is the one source of
 * truth: the editor is filled from it, and an edit made there is turned back into a range
 * replacement that the delegate can refuse. A tap or a call makes the field first responder, which
 * sets the editing flag before the editor is created; resigning clears the flag before the editor
 * goes. Whatever the field writes into the editor is written silently, so it does not return as a
 * new edit.
 */
#include "platform/ui/UITextField.h"

#include "platform/ui/CGContext.h"
#include "platform/ui/FallbackTypeface.h"
#include "platform/ui/KeyboardCaret.h"
#include "platform/ui/SystemGlyphs.h"

#include <algorithm>

namespace
{
const UIColor placeholderColour = UIColor::colorWithWhite(0.7, 1);
const UIColor clearButtonColour = UIColor::colorWithWhite(0.6, 1);
} // namespace

UITextField::UITextField(const CGRect& frame) : UIControl(frame), textFont(UIFont::systemFontOfSize(17))
{
    // No background and not opaque, so what lies behind the field shows through around the text.
    setBackgroundColor(std::nullopt);
    setOpaque(false);
}

UITextField::~UITextField()
{
    // The editor is a child of this view's component and its callbacks capture this, so it is
    // taken down while both still exist.
    stopKeyboardEditor();
}

void UITextField::setText(const std::string& text)
{
    value = text;
    // False means no change message: the editor follows the new text without calling
    // editorTextChanged, so the delegate is not asked.
    if (editor)
        editor->setText(juce::String::fromUTF8(value.c_str()), false);
    setNeedsDisplay();
}

void UITextField::setPlaceholder(const std::string& text)
{
    placeholderText = text;
    setNeedsDisplay();
}

void UITextField::setFont(std::shared_ptr<UIFont> font)
{
    // A null font is ignored and the current one kept, because drawing and the editor dereference
    // textFont unchecked.
    if (font)
        textFont = std::move(font);
    // Text already in the editor carries its own font, so it has to be restyled as a whole.
    if (editor)
        editor->applyFontToAllText(platform::ui::FallbackTypeface::fontFor(*textFont));
    setNeedsDisplay();
}

void UITextField::setTextColor(const UIColor& color)
{
    colour = color;
    if (editor)
        editor->applyColourToAllText(colour.toJuce());
    setNeedsDisplay();
}

void UITextField::setTextAlignment(NSTextAlignment a)
{
    alignment = a;
    setNeedsDisplay();
}

void UITextField::setClearButtonMode(UITextFieldViewMode mode)
{
    clearMode = mode;
    // textRectForBounds depends on the mode, and layoutSubviews gives the editor that rectangle.
    setNeedsLayout();
    setNeedsDisplay();
}

bool UITextField::becomeFirstResponder()
{
    if (editing)
        return true;
    // Asked before the base class takes over first responder, so a refusal leaves the present one
    // undisturbed.
    if (!isEnabled() || (delegatePtr != nullptr && !delegatePtr->textFieldShouldBeginEditing(this)))
        return false;
    if (!UIResponder::becomeFirstResponder())
        return false;
    // Set before the delegate and the action targets hear of it, so isEditing() is already true
    // inside their callbacks.
    editing = true;
    startKeyboardEditor();
    setNeedsDisplay();
    if (delegatePtr != nullptr)
        delegatePtr->textFieldDidBeginEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    // Typing that came while the field was on its way to the keyboard; a kept key that ends editing (escape)
    // drops the rest.
    for (const auto& key : takeKeptKeyPresses()) {
        if (!editing)
            break;
        typeKey(key);
    }
    // Returns the flag rather than true, since a callback or a kept key may have ended editing by
    // now.
    return editing;
}

bool UITextField::resignFirstResponder()
{
    if (!editing)
        return UIResponder::resignFirstResponder();
    // Cleared first, so a nested call made from a callback below takes the early return above and
    // the end notifications go out once.
    editing = false;
    UIResponder::resignFirstResponder();
    stopKeyboardEditor();
    setNeedsDisplay();
    if (delegatePtr != nullptr)
        delegatePtr->textFieldDidEndEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    return true;
}

bool UITextField::replaceCharactersInRange(NSRange range, const std::string& replacement)
{
    // Ranges count characters, not bytes, so the work is done on a juce::String: "é" is two bytes
    // in value but has length 1.
    const juce::String current = juce::String::fromUTF8(value.c_str());
    const auto length = (std::size_t)current.length();
    // Compared by subtraction because location plus length could wrap around. With 5 characters,
    // {4, 2} is refused as 2 > 1, while {5, 0} passes and appends.
    if (range.location > length || range.length > length - range.location)
        return false;
    if (delegatePtr != nullptr && !delegatePtr->textField(this, range, replacement))
        return false;
    // The parts before and after the range are kept: "hello" with {1, 3} and "a" gives "h" + "a" +
    // "o", or "hao".
    const juce::String next = current.substring(0, (int)range.location) + juce::String::fromUTF8(replacement.c_str()) +
                              current.substring((int)(range.location + range.length));
    value = next.toStdString();
    // When the change came from the editor its text already equals next, and leaving it alone
    // keeps the caret where the user has it.
    if (editor && editor->getText() != next)
        editor->setText(next, false);
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    return true;
}

bool UITextField::insertText(const std::string& text)
{
    // An empty range at the end of the text makes the insertion an append; the result is false
    // when the delegate refuses it.
    const auto length = (std::size_t)juce::String::fromUTF8(value.c_str()).length();
    return replaceCharactersInRange({length, 0}, text);
}

bool UITextField::deleteBackward()
{
    const auto length = (std::size_t)juce::String::fromUTF8(value.c_str()).length();
    // With nothing to delete, neither the delegate nor the targets hear of it. Otherwise "abc"
    // gives the range {2, 1}.
    if (length == 0)
        return false;
    return replaceCharactersInRange({length - 1, 1}, "");
}

void UITextField::returnKeyPressed()
{
    // Neither outcome ends editing here; a delegate or target that wants the keyboard gone has to
    // resign the field itself.
    if (delegatePtr != nullptr && !delegatePtr->textFieldShouldReturn(this))
        return;
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
}

void UITextField::clearText()
{
    // Clearing has its own delegate question and does not pass through replaceCharactersInRange,
    // so the range question is not asked as well.
    if (delegatePtr != nullptr && !delegatePtr->textFieldShouldClear(this))
        return;
    value.clear();
    if (editor)
        editor->setText({}, false);
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

bool UITextField::isClearButtonShown() const
{
    // An empty field has nothing to clear, so the button stays hidden even in the always mode.
    if (value.empty())
        return false;
    switch (clearMode) {
    case UITextFieldViewModeAlways:
        return true;
    case UITextFieldViewModeWhileEditing:
        return editing;
    case UITextFieldViewModeUnlessEditing:
        return !editing;
    case UITextFieldViewModeNever:
        break;
    }
    return false;
}

CGRect UITextField::clearButtonRectForBounds(const CGRect& b) const
{
    // In bounds 200 wide and 30 high at the origin, x is 200 - 6 - 19 = 175 and y is 15 - 9.5 =
    // 5.5.
    return CGRectMake(CGRectGetMaxX(b) - clearButtonMargin - clearButtonSize, CGRectGetMidY(b) - clearButtonSize / 2,
                      clearButtonSize, clearButtonSize);
}

CGRect UITextField::textRectForBounds(const CGRect& b) const
{
    // A width of 200 leaves 200 - 19 - 12 = 169 for text. Below 31 the width stops at zero instead
    // of turning negative.
    CGRect r = b;
    // The clear button's place stays free whenever it may show, so the text does not jump as it appears.
    if (clearMode != UITextFieldViewModeNever)
        r.size.width = std::max(0.0, r.size.width - clearButtonSize - 2 * clearButtonMargin);
    return r;
}

void UITextField::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    // Read before the base call, whose own handling may end the tracking.
    const bool wasTracking = isTracking();
    UIControl::touchesEnded(touches, event);
    if (!wasTracking || touches.empty())
        return;
    const CGPoint p = (*touches.begin())->locationInView(this);
    // A finger lifted outside the field neither begins editing nor clears.
    if (!CGRectContainsPoint(bounds(), p))
        return;
    // The negative inset widens the 19-point button to a 31-point target: in a 200-wide field it
    // reaches from x 169 to 200.
    if (isClearButtonShown() && CGRectContainsPoint(CGRectInset(clearButtonRectForBounds(bounds()), -6, -6), p)) {
        // A tap on the clear button of a field that is not being edited begins editing as well.
        if (!editing && !becomeFirstResponder())
            return;
        // Whether the button showed was settled before editing began, so a button shown only
        // unless editing still clears on this tap.
        clearText();
        return;
    }
    becomeFirstResponder();
}

void UITextField::layoutSubviews()
{
    if (editor) {
        // Sizes are rounded up so that a fractional width does not cut the text: 100.4 becomes
        // 101.
        const CGRect r = textRectForBounds(bounds());
        editor->setBounds((int)r.origin.x, (int)r.origin.y, (int)std::ceil(r.size.width),
                          (int)std::ceil(r.size.height));
    }
}

void UITextField::drawRect(const CGRect&)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr)
        return;
    const CGRect textRect = textRectForBounds(bounds());
    // While the keyboard editor is up, it draws the text itself.
    if (!editor) {
        const bool empty = value.empty();
        const juce::String shown = juce::String::fromUTF8((empty ? placeholderText : value).c_str());
        if (shown.isNotEmpty()) {
            const auto line = platform::ui::TextLayout::truncate(shown, *textFont, textRect.size.width);
            // The clip is undone before the clear button is drawn, because the button lies outside
            // the text rectangle.
            context->saveGState();
            context->clipToRect(textRect);
            platform::ui::TextLayout::drawLines(*context, {line}, *textFont, empty ? placeholderColour : colour,
                                                textRect, alignment, true);
            context->restoreGState();
        }
    }
    // Drawn with or without the editor, whose bounds stop short of the button's place.
    if (isClearButtonShown())
        platform::ui::SystemGlyphs::draw(*context, platform::ui::SystemGlyph::ClearButton,
                                         clearButtonRectForBounds(bounds()), clearButtonColour, UIColor::whiteColor());
}

void UITextField::startKeyboardEditor()
{
    // Only a field shown in a real window takes the keyboard; headless fields are edited through the API.
    if (editor || component().getPeer() == nullptr)
        return;
    editor = std::make_unique<juce::TextEditor>("UITextField");
    // Made on first need and reused by later editors. setLookAndFeel takes no ownership, so the
    // field has to keep it alive.
    if (!editorLook)
        editorLook = platform::ui::KeyboardCaret::makeEditorLook();
    editor->setLookAndFeel(editorLook.get());
    editor->setMultiLine(false);
    editor->setReturnKeyStartsNewLine(false);
    // Characters the main face lacks (Japanese) come from the fallback face, as in the drawn text and labels.
    editor->setFont(platform::ui::FallbackTypeface::fontFor(*textFont));
    // Background and outlines are transparent, leaving just the text and caret visible over the
    // field.
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::textColourId, colour.toJuce());
    editor->setIndents(0, 0);
    editor->setJustification(alignment == NSTextAlignmentCenter  ? juce::Justification::centred
                             : alignment == NSTextAlignmentRight ? juce::Justification::centredRight
                                                                 : juce::Justification::centredLeft);
    // Filled before the callbacks are attached, so loading the present text is not taken for an
    // edit.
    editor->setText(juce::String::fromUTF8(value.c_str()), false);
    editor->onTextChange = [this] { editorTextChanged(); };
    editor->onReturnKey = [this] { returnKeyPressed(); };
    editor->onEscapeKey = [this] { resignFirstResponder(); };
    component().addAndMakeVisible(*editor);
    layoutSubviews();
    // Focus can be taken only by a component that is showing, so this follows adding the editor
    // and laying it out.
    editor->grabKeyboardFocus();
    editor->moveCaretToEnd();
}

void UITextField::typeKey(const juce::KeyPress& key)
{
    if (editor) {
        editor->keyPressed(key);
        return;
    }
    const auto mods = key.getModifiers();
    // Without an editor, the three editing keys are matched by key code first. Other keys must
    // give a character from space upwards with no ctrl, command or alt held, so shortcuts and
    // control characters are not inserted.
    const juce::juce_wchar c = key.getTextCharacter();
    if (key.getKeyCode() == juce::KeyPress::backspaceKey)
        deleteBackward();
    else if (key.getKeyCode() == juce::KeyPress::returnKey)
        returnKeyPressed();
    else if (key.getKeyCode() == juce::KeyPress::escapeKey)
        resignFirstResponder();
    else if (c >= ' ' && !mods.isCtrlDown() && !mods.isCommandDown() && !mods.isAltDown())
        insertText(juce::String::charToString(c).toStdString());
}

void UITextField::stopKeyboardEditor()
{
    if (!editor)
        return;
    // The callbacks go first, so nothing that happens during removal can call back into the field.
    editor->onTextChange = nullptr;
    editor->onReturnKey = nullptr;
    editor->onEscapeKey = nullptr;
    component().removeChildComponent(editor.get());
    editor.reset();
}

void UITextField::editorTextChanged()
{
    // The editor's new text becomes one replacement: what lies between the common start and the common end.
    const juce::String before = juce::String::fromUTF8(value.c_str());
    const juce::String after = editor->getText();
    // For "cat" becoming "cart", the prefix is 2 and the suffix 1, giving range {2, 0} and
    // replacement "r".
    int prefix = 0;
    while (prefix < before.length() && prefix < after.length() && before[prefix] == after[prefix])
        ++prefix;
    int suffix = 0;
    // The suffix may not reach into the prefix. For "aa" becoming "aaa" the prefix is 2 and the
    // suffix stays 0; counted freely it would be 2, and the range length of -2 would wrap to a
    // huge unsigned number.
    while (suffix < before.length() - prefix && suffix < after.length() - prefix &&
           before[before.length() - 1 - suffix] == after[after.length() - 1 - suffix])
        ++suffix;
    const NSRange range{(std::size_t)prefix, (std::size_t)(before.length() - prefix - suffix)};
    const std::string replacement = after.substring(prefix, after.length() - suffix).toStdString();
    if (!replaceCharactersInRange(range, replacement))
        editor->setText(before, false); // refused: the editor shows the text as it was
}
