/*
 * Builds a search bar from a rounded field background holding a text field, a cancel button and a
 * row of scope segments, and draws the bar behind them. The text field owns the text and the scope
 * bar owns the selection; the search bar passes calls on to them. User events come back through
 * the field's delegate methods, control targets and the scope bar's onChange. Text changes, cancel
 * clicks and scope changes go to the delegate first and then to an optional controller callback.
 * Visibility setters ask for a new layout, and layoutSubviews derives the frames from the bounds.
 */
#include "platform/ui/UISearchBar.h"

#include "platform/ui/CGContext.h"
#include "platform/ui/SystemGlyphs.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIFont.h"

#include <algorithm>

using platform::ui::SystemGlyph;
using platform::ui::SystemGlyphs;

namespace
{

const UIColor magnifierColour = UIColor::colorWithWhite(0.56, 1);
constexpr double fieldCornerRadius = 5;
constexpr double scopeCornerRadius = 4;
// Space on each side of the cancel title. It enters both searchFieldFrame and layoutSubviews,
// which must agree on the button's width.
constexpr double cancelPadding = 4;

UIColor barColour(UIBarStyle style, bool translucent)
{
    const double alpha = translucent ? 0.92 : 1;
    return style == UIBarStyleBlack ? UIColor::colorWithWhite(0.08, alpha)
                                    : UIColor::colorWithRed(201 / 255.0, 201 / 255.0, 206 / 255.0, alpha);
}

} // namespace

// The rounded field behind the text with the magnifier at its left; a touch anywhere on it begins editing.
class UISearchBar::FieldBackground : public UIView
{
public:
    // Not owned; set by the search bar's constructor.
    UISearchBar* bar = nullptr;
    // A plain member, so whoever changes it must also ask for a redraw, as applyStyle does.
    UIColor fill = UIColor::whiteColor();

    void drawRect(const CGRect&) override
    {
        auto* c = UIGraphicsGetCurrentContext();
        if (c == nullptr)
            return;
        c->setFillColor(fill);
        c->beginPath();
        c->addPath(*CGPath::pathWithRoundedRect(bounds(), fieldCornerRadius, fieldCornerRadius));
        c->fillPath();
        const double y = (bounds().size.height - magnifierSize) / 2;
        SystemGlyphs::draw(*c, SystemGlyph::Magnifier, CGRectMake(8, y, magnifierSize, magnifierSize), magnifierColour);
    }
    // These overrides do not call the base class, so a touch on the background has no effect until
    // it ends.
    void touchesBegan(const UITouchSet&, UIEvent*) override {}
    void touchesMoved(const UITouchSet&, UIEvent*) override {}
    void touchesCancelled(const UITouchSet&, UIEvent*) override {}
    void touchesEnded(const UITouchSet& touches, UIEvent*) override
    {
        if (bar == nullptr || touches.empty())
            return;
        // Editing starts when the finger lifts inside the field; sliding off it first abandons the
        // tap.
        if (CGRectContainsPoint(bounds(), (*touches.begin())->locationInView(this)))
            bar->field->becomeFirstResponder();
    }
};

// Scope bar.

UISearchBarScopeBar::UISearchBarScopeBar(const CGRect& frame) : UIControl(frame)
{
    // Without a background of its own, the bar drawn by the search bar shows between and around
    // the segments.
    setBackgroundColor(std::nullopt);
    setOpaque(false);
}

void UISearchBarScopeBar::setTitles(std::vector<std::string> titles)
{
    segmentTitles = std::move(titles);
    // An empty list is handled apart because std::clamp needs an upper bound no lower than 0.
    // Otherwise the selection is kept if it still exists: with index 3 selected, a new list of two
    // titles selects index 1. onChange is not called.
    if (segmentTitles.empty())
        selected = 0;
    else
        selected = std::clamp<long>(selected, 0, (long)segmentTitles.size() - 1);
    setNeedsDisplay();
}

void UISearchBarScopeBar::setSelectedIndex(long index)
{
    // An index out of range leaves the selection as it is. A selection made in code is silent;
    // onChange is for taps.
    if (index < 0 || index >= (long)segmentTitles.size())
        return;
    selected = index;
    setNeedsDisplay();
}

CGRect UISearchBarScopeBar::segmentsArea() const
{
    // The band holding the segments, centred vertically with a margin at each side. Its width
    // stops at zero when the view is narrower than both margins.
    const CGRect b = bounds();
    return CGRectMake(UISearchBar::margin, (b.size.height - segmentHeight) / 2,
                      std::max(0.0, b.size.width - 2 * UISearchBar::margin), segmentHeight);
}

CGRect UISearchBarScopeBar::segmentRect(long index) const
{
    if (index < 0 || index >= (long)segmentTitles.size())
        return CGRectZero;
    const CGRect area = segmentsArea();
    // All segments are equally wide, whatever their titles. With three titles in an area of 300,
    // each gets 100 and index 2 starts 200 from the area's left.
    const double w = area.size.width / (double)segmentTitles.size();
    return CGRectMake(area.origin.x + w * (double)index, area.origin.y, w, area.size.height);
}

void UISearchBarScopeBar::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    // Read before the base class handles the end of the touch, as that may reset it.
    const bool wasTracking = isTracking();
    UIControl::touchesEnded(touches, event);
    if (!wasTracking || touches.empty() || !isEnabled())
        return;
    const CGPoint p = (*touches.begin())->locationInView(this);
    for (long i = 0; i < (long)segmentTitles.size(); ++i) {
        if (!CGRectContainsPoint(segmentRect(i), p))
            continue;
        // A tap on the segment already selected reports nothing.
        if (i != selected) {
            // The new selection is stored before anyone is told, so targets and onChange read the
            // current value.
            selected = i;
            setNeedsDisplay();
            sendActionsForControlEvents(UIControlEventValueChanged, event);
            if (onChange)
                onChange(i);
        }
        return;
    }
}

void UISearchBarScopeBar::drawRect(const CGRect&)
{
    auto* c = UIGraphicsGetCurrentContext();
    if (c == nullptr || segmentTitles.empty())
        return;
    const UIColor tint = tintColor();
    // A stroke lies half on each side of its path, so half a point of inset keeps the one-point
    // outline within the area.
    const CGRect area = CGRectInset(segmentsArea(), 0.5, 0.5);
    const auto outline = CGPath::pathWithRoundedRect(area, scopeCornerRadius, scopeCornerRadius);
    // The selected segment is filled, clipped to the rounded outline.
    if (const CGRect s = segmentRect(selected); s.size.width > 0) {
        // The clip has to be undone before the outline is stroked, or the outer half of the line
        // would be cut off.
        c->saveGState();
        c->beginPath();
        c->addPath(*outline);
        c->clip();
        c->setFillColor(tint);
        c->fillRect(s);
        c->restoreGState();
    }
    c->setStrokeColor(tint);
    c->setLineWidth(1);
    c->beginPath();
    c->addPath(*outline);
    c->strokePath();
    for (long i = 1; i < (long)segmentTitles.size(); ++i) {
        // Puts the centre of the one-point line halfway between whole coordinates, so it fills one
        // column: 107.33 becomes 107.5 and covers 107 to 108.
        const double x = std::round(CGRectGetMinX(segmentRect(i))) + 0.5;
        c->beginPath();
        c->moveToPoint(x, CGRectGetMinY(area));
        c->addLineToPoint(x, CGRectGetMaxY(area));
        c->strokePath();
    }
    const auto font = UIFont::systemFontOfSize(13);
    for (long i = 0; i < (long)segmentTitles.size(); ++i) {
        // Leaves 4 points free on each side of a title, and titles too long for the rest are
        // truncated.
        const CGRect r = CGRectInset(segmentRect(i), 4, 0);
        const auto line = platform::ui::TextLayout::truncate(juce::String::fromUTF8(segmentTitles[(size_t)i].c_str()),
                                                             *font, r.size.width);
        // The selected title lies on the tint-coloured fill, so it is drawn in white instead of
        // the tint.
        platform::ui::TextLayout::drawLines(*c, {line}, *font, i == selected ? UIColor::whiteColor() : tint, r,
                                            NSTextAlignmentCenter, true);
    }
}

// Search bar.

UISearchBar::UISearchBar(const CGRect& frame) : UIView(frame)
{
    setOpaque(false);
    background = std::make_shared<FieldBackground>();
    // Must be set for taps on the background to reach the text field.
    background->bar = this;
    background->setOpaque(false);
    addSubview(background);

    field = UITextField::create();
    field->setFont(UIFont::systemFontOfSize(14));
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    field->setDelegate(this);
    field->addTarget(
        this, [this](UIControl*, UIEvent*) { textDidChange(); }, UIControlEventEditingChanged);
    // The text field is a child of the background, not of the bar, so its frame is in the
    // background's coordinates.
    background->addSubview(field);

    cancel = std::make_shared<UIButton>(CGRectZero, UIButtonTypeSystem);
    cancel->setTitle("Cancel", UIControlStateNormal);
    cancel->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    cancel->addTarget(
        this, [this](UIControl*, UIEvent*) { cancelClicked(); }, UIControlEventTouchUpInside);
    cancel->setHidden(true);
    addSubview(cancel);

    scope = std::make_shared<UISearchBarScopeBar>();
    scope->onChange = [this](long index) { scopeChanged(index); };
    scope->setHidden(true);
    addSubview(scope);

    // Has to come after the subviews are created, because it colours the background and the text
    // field.
    applyStyle();
    setNeedsLayout();
}

UISearchBar::~UISearchBar()
{
    // The text field is shared and may outlive the bar, so its delegate pointer and the callback
    // that captures the bar are removed.
    field->setDelegate(nullptr);
    field->removeTarget(this, UIControlEventAllEvents);
}

const std::string& UISearchBar::text() const
{
    return field->text();
}

void UISearchBar::setText(const std::string& text)
{
    field->setText(text);
    field->setNeedsLayout();
}

const std::string& UISearchBar::placeholder() const
{
    return field->placeholder();
}

void UISearchBar::setPlaceholder(const std::string& text)
{
    field->setPlaceholder(text);
}

void UISearchBar::setBarStyle(UIBarStyle s)
{
    style = s;
    applyStyle();
}

void UISearchBar::setTranslucent(bool value)
{
    translucent = value;
    applyStyle();
}

UIReturnKeyType UISearchBar::returnKeyType() const
{
    return field->returnKeyType();
}

void UISearchBar::setReturnKeyType(UIReturnKeyType type)
{
    field->setReturnKeyType(type);
}

void UISearchBar::applyStyle()
{
    const bool black = style == UIBarStyleBlack;
    background->fill = black ? UIColor::colorWithWhite(0.25, 1) : UIColor::whiteColor();
    background->setNeedsDisplay();
    field->setTextColor(black ? UIColor::whiteColor() : UIColor::blackColor());
    setNeedsDisplay();
}

void UISearchBar::setShowsCancelButton(bool shows, bool animated)
{
    // Repeating the current state causes neither a layout nor an animation.
    if (shows == cancelShown)
        return;
    cancelShown = shows;
    // The button appears or disappears at once; what the animation covers is the change of frames.
    cancel->setHidden(!shows);
    setNeedsLayout();
    // The layout requested above is carried out inside the animation block, so the new frames from
    // layoutSubviews are set while it runs.
    if (animated)
        UIView::animateWithDuration(0.25, [this] { layoutIfNeeded(); });
    else
        layoutIfNeeded();
}

void UISearchBar::setScopeButtonTitles(std::vector<std::string> titles)
{
    scope->setTitles(std::move(titles));
    // Tested after the new titles are stored. A scope bar without titles stays hidden even when it
    // has been asked for.
    scope->setHidden(!scopeShown || scope->titles().empty());
    setNeedsLayout();
}

void UISearchBar::setSelectedScopeButtonIndex(long index)
{
    scope->setSelectedIndex(index);
}

void UISearchBar::setShowsScopeBar(bool shows)
{
    scopeShown = shows;
    scope->setHidden(!scopeShown || scope->titles().empty());
    setNeedsLayout();
}

CGRect UISearchBar::searchFieldFrame() const
{
    const double w = bounds().size.width;
    // The space kept free at the right. With a cancel title 50 wide it is 50 + 2 * 4 plus two
    // margins: one between field and button, one at the bar's edge.
    double right = margin;
    if (cancelShown)
        right += cancel->sizeThatFits({w, barHeight}).width + 2 * cancelPadding + margin;
    return CGRectMake(margin, (barHeight - fieldHeight) / 2, std::max(0.0, w - margin - right), fieldHeight);
}

CGSize UISearchBar::sizeThatFits(CGSize size) const
{
    // The same condition that hides the scope bar, so the height grows exactly when the segments
    // are visible.
    const bool scopeVisible = scopeShown && !scope->titles().empty();
    return {size.width, barHeight + (scopeVisible ? scopeBarHeight : 0)};
}

void UISearchBar::layoutSubviews()
{
    const double w = bounds().size.width;
    const CGRect f = searchFieldFrame();
    background->setFrame(f);
    field->setFrame(CGRectMake(textInset, 0, std::max(0.0, f.size.width - textInset), f.size.height));
    // Measured as in searchFieldFrame, which leaves exactly one margin between the field and the
    // button. Button and scope bar get frames even while hidden, so they are in place when shown.
    const double cancelWidth = cancel->sizeThatFits({w, barHeight}).width + 2 * cancelPadding;
    cancel->setFrame(CGRectMake(w - margin - cancelWidth, 0, cancelWidth, barHeight));
    scope->setFrame(CGRectMake(0, barHeight, w, scopeBarHeight));
}

void UISearchBar::drawRect(const CGRect&)
{
    auto* c = UIGraphicsGetCurrentContext();
    if (c == nullptr)
        return;
    c->setFillColor(barColour(style, translucent));
    c->fillRect(bounds());
    // A hairline along the bottom edge.
    c->setFillColor(style == UIBarStyleBlack ? UIColor::colorWithWhite(0.2, 1) : UIColor::colorWithWhite(0.7, 1));
    c->fillRect(CGRectMake(0, bounds().size.height - 0.5, bounds().size.width, 0.5));
}

bool UISearchBar::textFieldShouldBeginEditing(UITextField*)
{
    // Without a delegate, editing is allowed.
    return delegatePtr == nullptr || delegatePtr->searchBarShouldBeginEditing(this);
}

void UISearchBar::textFieldDidBeginEditing(UITextField*)
{
    if (delegatePtr != nullptr)
        delegatePtr->searchBarTextDidBeginEditing(this);
}

void UISearchBar::textFieldDidEndEditing(UITextField*)
{
    if (delegatePtr != nullptr)
        delegatePtr->searchBarTextDidEndEditing(this);
}

bool UISearchBar::textFieldShouldReturn(UITextField*)
{
    if (delegatePtr != nullptr)
        delegatePtr->searchBarSearchButtonClicked(this);
    // The answer does not depend on the delegate, which is merely told of the search.
    return true;
}

void UISearchBar::textDidChange()
{
    // The delegate hears before the controller callback, so whatever it changes in response is in
    // place when the controller reacts.
    if (delegatePtr != nullptr)
        delegatePtr->searchBar(this, field->text());
    if (controllerTextChanged)
        controllerTextChanged();
}

void UISearchBar::cancelClicked()
{
    if (delegatePtr != nullptr)
        delegatePtr->searchBarCancelButtonClicked(this);
    if (controllerCancelled)
        controllerCancelled();
}

void UISearchBar::scopeChanged(long index)
{
    // The index selects the delegate's overload for scopes; the one taking a string reports text.
    // The scope bar already holds the new selection here, and the controller callback gets no
    // index.
    if (delegatePtr != nullptr)
        delegatePtr->searchBar(this, index);
    if (controllerScopeChanged)
        controllerScopeChanged();
}
