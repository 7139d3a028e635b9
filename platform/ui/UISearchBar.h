#pragma once
// The search bar: a rounded search field (our text field, with the magnifier drawn at its left and the clear button
// at its right while editing), an optional Cancel button at the right, and an optional scope bar of segments
// under the field. The bar is the field's delegate and tells its own delegate, in order: should begin and did
// begin editing, each change of the text (typing, deleting, the clear button), the Search key, the Cancel button,
// a change of the selected scope made by a touch, and the end of editing. Setting the text or the scope in code
// tells nobody.
#include "platform/ui/UIButton.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIInterface.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UISearchBar;
class UISearchController;

class UISearchBarDelegate
{
public:
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar*) { return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar*) {}
    virtual void searchBarTextDidEndEditing(UISearchBar*) {}
    /// The text changed through the field (typing, deleting, pasting, the clear button).
    virtual void searchBar(UISearchBar*, const std::string& /*searchText*/) {}
    /// A touch selected another scope button.
    virtual void searchBar(UISearchBar*, long /*selectedScope*/) {}
    virtual void searchBarSearchButtonClicked(UISearchBar*) {}
    virtual void searchBarCancelButtonClicked(UISearchBar*) {}
};

/// The segments under the search field: equal widths, the selected one filled with the tint colour.
class UISearchBarScopeBar : public UIControl
{
public:
    static constexpr double segmentHeight = 29;

    explicit UISearchBarScopeBar(const CGRect& frame = CGRectZero);
    void setTitles(std::vector<std::string> titles);
    const std::vector<std::string>& titles() const { return segmentTitles; }
    /// The selected segment; -1 when none.
    long selectedIndex() const { return selected; }
    void setSelectedIndex(long index);
    /// Where segment `index` is (bounds coordinates); empty when there is no such segment.
    CGRect segmentRect(long index) const;
    /// Called when a touch selects another segment.
    std::function<void(long)> onChange;

    void drawRect(const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    CGRect segmentsArea() const;

    std::vector<std::string> segmentTitles;
    long selected = 0;
};

class UISearchBar : public UIView, private UITextFieldDelegate
{
public:
    static constexpr double barHeight = 44;
    static constexpr double scopeBarHeight = 44;
    static constexpr double margin = 8;
    static constexpr double fieldHeight = 28;
    static constexpr double magnifierSize = 13;
    /// From the field's left edge to where its text begins (the magnifier sits between).
    static constexpr double textInset = 27;

    explicit UISearchBar(const CGRect& frame = CGRectZero);
    ~UISearchBar() override;
    static std::shared_ptr<UISearchBar> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<UISearchBar>(frame);
    }

    UISearchBarDelegate* delegate() const { return delegatePtr; }
    void setDelegate(UISearchBarDelegate* d) { delegatePtr = d; }

    const std::string& text() const;
    /// Sets the text without telling the delegate.
    void setText(const std::string& text);
    const std::string& placeholder() const;
    void setPlaceholder(const std::string& text);

    UIBarStyle barStyle() const { return style; }
    void setBarStyle(UIBarStyle s);
    bool isTranslucent() const { return translucent; }
    void setTranslucent(bool value);
    UIReturnKeyType returnKeyType() const;
    void setReturnKeyType(UIReturnKeyType type);
    UIKeyboardAppearance keyboardAppearance() const { return keyboard; }
    void setKeyboardAppearance(UIKeyboardAppearance a) { keyboard = a; }

    // Cancel button.
    bool showsCancelButton() const { return cancelShown; }
    void setShowsCancelButton(bool shows, bool animated = false);
    UIButton* cancelButton() const { return cancel.get(); }

    // Scope buttons.
    std::vector<std::string> scopeButtonTitles() const { return scope->titles(); }
    void setScopeButtonTitles(std::vector<std::string> titles);
    long selectedScopeButtonIndex() const { return scope->selectedIndex(); }
    /// Selects a scope without telling the delegate.
    void setSelectedScopeButtonIndex(long index);
    bool showsScopeBar() const { return scopeShown; }
    /// Shows the scope bar (when there are scope titles); the bar's height then grows by the scope bar's at the
    /// next sizeToFit.
    void setShowsScopeBar(bool shows);
    UISearchBarScopeBar* scopeBar() const { return scope.get(); }

    /// The search field (the text field inside the bar).
    UITextField* searchTextField() const { return field.get(); }
    /// Where the field's rounded background is (bounds coordinates).
    CGRect searchFieldFrame() const;

    // Editing goes to the search field.
    bool canBecomeFirstResponder() const override { return field->canBecomeFirstResponder(); }
    bool becomeFirstResponder() override { return field->becomeFirstResponder(); }
    bool resignFirstResponder() override { return field->resignFirstResponder(); }
    bool isEditing() const { return field->isEditing(); }

    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;

private:
    friend class UISearchController;
    class FieldBackground;

    bool textFieldShouldBeginEditing(UITextField*) override;
    void textFieldDidBeginEditing(UITextField*) override;
    void textFieldDidEndEditing(UITextField*) override;
    bool textFieldShouldReturn(UITextField*) override;
    void textDidChange();
    void cancelClicked();
    void scopeChanged(long index);
    void applyStyle();

    UISearchBarDelegate* delegatePtr = nullptr;
    std::shared_ptr<FieldBackground> background;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UIButton> cancel;
    std::shared_ptr<UISearchBarScopeBar> scope;
    UIBarStyle style = UIBarStyleDefault;
    bool translucent = true;
    UIKeyboardAppearance keyboard = UIKeyboardAppearanceDefault;
    bool cancelShown = false;
    bool scopeShown = false;

    // Hooks of the search controller that owns the bar (called after the delegate).
    std::function<void()> controllerTextChanged;
    std::function<void()> controllerScopeChanged;
    std::function<void()> controllerCancelled;
};
