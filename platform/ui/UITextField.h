#pragma once
// A one-line text field: text (or a grey placeholder when empty) in a font and colour, an optional clear button
// drawn at its right end, and a delegate asked before editing begins, before each change and before clearing or
// returning. Editing changes go through replaceCharactersInRange (typing, deleting, pasting all do), which asks the
// delegate and sends editing changed. While editing in a shown window, a JUCE text editor stands over the text
// and takes the desktop keyboard, input methods (Japanese) included; its changes come back through the same path.
// Ranges count characters (Unicode code points).
#include "platform/ui/NSRange.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIFont.h"

#include <memory>
#include <string>

class UITextField;

enum UITextFieldViewMode {
    UITextFieldViewModeNever,
    UITextFieldViewModeWhileEditing,
    UITextFieldViewModeUnlessEditing,
    UITextFieldViewModeAlways
};

enum UIReturnKeyType {
    UIReturnKeyDefault,
    UIReturnKeyGo,
    UIReturnKeyGoogle,
    UIReturnKeyJoin,
    UIReturnKeyNext,
    UIReturnKeyRoute,
    UIReturnKeySearch,
    UIReturnKeySend,
    UIReturnKeyYahoo,
    UIReturnKeyDone,
    UIReturnKeyEmergencyCall,
    UIReturnKeyContinue
};

class UITextFieldDelegate
{
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField*) { return true; }
    virtual void textFieldDidBeginEditing(UITextField*) {}
    /// Asked before the characters in a range are replaced by a string (empty when deleting).
    virtual bool textField(UITextField*, NSRange /*range*/, const std::string& /*replacement*/) { return true; }
    virtual void textFieldDidEndEditing(UITextField*) {}
    virtual bool textFieldShouldReturn(UITextField*) { return true; }
    virtual bool textFieldShouldClear(UITextField*) { return true; }
};

class UITextField : public UIControl
{
public:
    static constexpr double clearButtonSize = 19;
    static constexpr double clearButtonMargin = 6;

    explicit UITextField(const CGRect& frame = CGRectZero);
    ~UITextField() override;
    static std::shared_ptr<UITextField> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<UITextField>(frame);
    }

    /// Setting the text directly asks no delegate and sends no event.
    const std::string& text() const { return value; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholderText; }
    void setPlaceholder(const std::string& text);
    std::shared_ptr<UIFont> font() const { return textFont; }
    void setFont(std::shared_ptr<UIFont> font);
    UIColor textColor() const { return colour; }
    void setTextColor(const UIColor& color);
    NSTextAlignment textAlignment() const { return alignment; }
    void setTextAlignment(NSTextAlignment a);
    UITextFieldViewMode clearButtonMode() const { return clearMode; }
    void setClearButtonMode(UITextFieldViewMode mode);
    UIReturnKeyType returnKeyType() const { return returnKey; }
    void setReturnKeyType(UIReturnKeyType type) { returnKey = type; }
    UITextFieldDelegate* delegate() const { return delegatePtr; }
    void setDelegate(UITextFieldDelegate* d) { delegatePtr = d; }

    // Editing.
    bool isEditing() const { return editing; }
    /// An enabled field may take the keyboard.
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    /// Begins editing when the delegate agrees and the current first responder lets go (sends editing did
    /// begin); true when editing. The field is then the window's first responder. When it awaited the keyboard
    /// (awaitKeyboard), the key presses kept for it are then typed into it, in order, as if typed now.
    bool becomeFirstResponder() override;
    /// Ends editing (sends editing did end) and stops being first responder; true when not editing afterwards.
    bool resignFirstResponder() override;
    /// Replaces characters when the delegate agrees; sends editing changed. False when refused or out of range.
    bool replaceCharactersInRange(NSRange range, const std::string& replacement);
    /// Typing: inserts at the end of the text. Deleting backward removes its last character.
    bool insertText(const std::string& text);
    bool deleteBackward();
    /// The return key: asks the delegate, then sends editing did end on exit when it agrees.
    void returnKeyPressed();
    /// The clear button's action: asks the delegate, empties the text and sends editing changed.
    void clearText();

    /// Where the clear button is (bounds coordinates), and whether it shows now.
    CGRect clearButtonRectForBounds(const CGRect& bounds) const;
    bool isClearButtonShown() const;
    /// Where the text is drawn.
    CGRect textRectForBounds(const CGRect& bounds) const;

    /// The JUCE editor taking the keyboard while editing in a shown window (null otherwise).
    juce::TextEditor* keyboardEditor() const { return editor.get(); }

    void drawRect(const CGRect& rect) override;
    void layoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    void startKeyboardEditor();
    void stopKeyboardEditor();
    /// One key typed into the field: through its editor when it has one, else characters, backspace, return and
    /// escape through the editing calls above.
    void typeKey(const juce::KeyPress& key);
    void editorTextChanged();

    std::string value;
    std::string placeholderText;
    std::shared_ptr<UIFont> textFont;
    UIColor colour = UIColor::blackColor();
    NSTextAlignment alignment = NSTextAlignmentLeft;
    UITextFieldViewMode clearMode = UITextFieldViewModeNever;
    UIReturnKeyType returnKey = UIReturnKeyDefault;
    UITextFieldDelegate* delegatePtr = nullptr;
    bool editing = false;
    /// The editor's look (JUCE's, with a caret that wakes the loop only when it turns); outlives the editor.
    std::unique_ptr<juce::LookAndFeel> editorLook;
    std::unique_ptr<juce::TextEditor> editor;
};
