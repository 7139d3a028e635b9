#include "platform/ui/UINavigationBar.h"

#include "platform/ui/SystemGlyphs.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>

using platform::ui::TextLayout;

namespace
{
constexpr double titleFontSize = 17;
constexpr double chevronGap = 6;         // between the back chevron and the back title
constexpr double backgroundPadding = 10; // around a title drawn on a background image

UIColor disabledItemColor()
{
    return UIColor::colorWithWhite(0.6, 1);
}
} // namespace

// Bar button item views ------------------------------------------------------------------------------------------

UIBarButtonItemView::UIBarButtonItemView(std::shared_ptr<UIBarButtonItem> item, bool isBackButton)
    : barItem(std::move(item)), back(isBackButton)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    refresh();
}

void UIBarButtonItemView::refresh()
{
    setEnabled(barItem == nullptr || barItem->isEnabled());
    setNeedsDisplay();
}

std::string UIBarButtonItemView::systemTitle(UIBarButtonSystemItem item)
{
    switch (item) {
    case UIBarButtonSystemItemDone:
        return "Done";
    case UIBarButtonSystemItemCancel:
        return "Cancel";
    default:
        return {};
    }
}

std::string UIBarButtonItemView::shownTitle() const
{
    if (barItem == nullptr)
        return {};
    if (auto system = barItem->systemItem())
        return systemTitle(*system);
    return barItem->title();
}

std::shared_ptr<UIImage> UIBarButtonItemView::shownImage() const
{
    if (barItem == nullptr || barItem->systemItem() || back)
        return nullptr;
    return barItem->image();
}

std::shared_ptr<UIFont> UIBarButtonItemView::titleFont() const
{
    if (barItem != nullptr)
        if (auto own = barItem->titleTextAttributes(state()); own && own->font)
            return own->font;
    const bool bold = barItem != nullptr && barItem->style() == UIBarButtonItemStyleDone && !back;
    return bold ? UIFont::boldSystemFontOfSize(titleFontSize) : UIFont::systemFontOfSize(titleFontSize);
}

UIColor UIBarButtonItemView::itemColor() const
{
    if (!isEnabled())
        return disabledItemColor();
    UIColor colour = tintColor();
    if (barItem != nullptr && barItem->tintColor())
        colour = *barItem->tintColor();
    if (isHighlighted())
        colour = colour.colorWithAlphaComponent(colour.alpha() * highlightedAlpha);
    return colour;
}

std::shared_ptr<UIImage> UIBarButtonItemView::backgroundForState() const
{
    const unsigned s = state();
    if (back)
        return UIBarButtonItem::appearance().backButtonBackgroundImage(s);
    if (barItem == nullptr)
        return nullptr;
    if (auto image = barItem->backgroundImage(s))
        return image;
    return barItem->backgroundImage(UIBarItemStateNormal);
}

CGSize UIBarButtonItemView::sizeThatFits(CGSize) const
{
    const double h = UINavigationBar::height;
    if (barItem != nullptr && barItem->systemItem()) {
        const auto system = *barItem->systemItem();
        if (system == UIBarButtonSystemItemFixedSpace)
            return {barItem->width(), h};
        if (system == UIBarButtonSystemItemFlexibleSpace)
            return {0, h};
    }
    const std::string text = shownTitle();
    const double textWidth =
        text.empty() ? 0 : std::ceil(TextLayout::width(juce::String::fromUTF8(text.c_str()), *titleFont()));
    double width = 0;
    if (back) {
        if (auto bg = backgroundForState())
            width = std::max(bg->size().width, text.empty() ? 0 : textWidth + 2 * backgroundPadding);
        else
            width = chevronWidth + (text.empty() ? 0 : chevronGap + textWidth);
    } else if (barItem != nullptr && barItem->systemItem() && text.empty()) {
        width = glyphSize;
    } else if (auto image = shownImage()) {
        width = image->size().width;
    } else {
        width = textWidth;
        if (auto bg = backgroundForState())
            width = std::max(bg->size().width, textWidth + 2 * backgroundPadding);
    }
    if (barItem != nullptr && barItem->width() > 0)
        width = barItem->width();
    return {std::max(width, back ? chevronWidth : minimumWidth), h};
}

std::optional<platform::ui::SystemGlyph> UIBarButtonItemView::glyphFor(UIBarButtonSystemItem item)
{
    switch (item) {
    case UIBarButtonSystemItemAdd:
        return platform::ui::SystemGlyph::Add;
    case UIBarButtonSystemItemSearch:
        return platform::ui::SystemGlyph::Search;
    case UIBarButtonSystemItemPlay:
        return platform::ui::SystemGlyph::Play;
    default:
        return std::nullopt;
    }
}

void UIBarButtonItemView::drawRect(const CGRect&)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr)
        return;
    const CGRect b = bounds();
    const UIColor colour = itemColor();
    const auto background = backgroundForState();
    if (background != nullptr) {
        // A background shorter than the bar keeps its own height from the button's top: its caps let it grow
        // across the width the title needs, but repeating its middle down the rest of the bar would show a cut
        // copy of it (the top of a second chevron) along the bar's bottom edge.
        const double height = std::min(b.size.height, background->size().height);
        background->drawInRect(*context, CGRectMake(b.origin.x, b.origin.y, b.size.width, height), colour);
    }

    const std::string text = shownTitle();
    const auto font = titleFont();
    UIColor textColour = colour;
    if (isEnabled() && barItem != nullptr)
        if (auto own = barItem->titleTextAttributes(state()); own && own->foregroundColor)
            textColour = *own->foregroundColor;
    if (isHighlighted() && isEnabled())
        textColour = textColour.colorWithAlphaComponent(textColour.alpha() * highlightedAlpha);

    auto drawText = [&](const CGRect& area, NSTextAlignment alignment) {
        if (text.empty() || area.size.width <= 0)
            return;
        const auto line = TextLayout::truncate(juce::String::fromUTF8(text.c_str()), *font, area.size.width);
        TextLayout::drawLines(*context, {line}, *font, textColour, area, alignment, true);
    };

    if (back) {
        if (background != nullptr) {
            // The application's back image carries its own arrow.
            drawText(CGRectInset(b, backgroundPadding, 0), NSTextAlignmentCenter);
            return;
        }
        const double midY = CGRectGetMidY(b);
        context->saveGState();
        context->setStrokeColor(colour);
        context->setLineWidth(3);
        context->setLineCap(kCGLineCapRound);
        context->setLineJoin(kCGLineJoinRound);
        context->beginPath();
        context->moveToPoint(chevronWidth - 1.5, midY - 10.5);
        context->addLineToPoint(1.5, midY);
        context->addLineToPoint(chevronWidth - 1.5, midY + 10.5);
        context->strokePath();
        context->restoreGState();
        drawText(CGRectMake(chevronWidth + chevronGap, 0, b.size.width - chevronWidth - chevronGap, b.size.height),
                 NSTextAlignmentLeft);
        return;
    }
    if (barItem != nullptr && barItem->systemItem() && text.empty()) {
        if (const auto glyph = glyphFor(*barItem->systemItem())) {
            const CGSize n = platform::ui::SystemGlyphs::naturalSize(*glyph);
            const CGRect box = CGRectMake(std::round(CGRectGetMidX(b) - n.width / 2),
                                          std::round(CGRectGetMidY(b) - n.height / 2), n.width, n.height);
            platform::ui::SystemGlyphs::draw(*context, *glyph, box, colour);
        }
        return;
    }
    if (auto image = shownImage()) {
        const CGSize size = image->size();
        const CGRect at = CGRectMake(std::round(CGRectGetMidX(b) - size.width / 2),
                                     std::round(CGRectGetMidY(b) - size.height / 2), size.width, size.height);
        // Bar images are templates unless they ask to keep their own colours.
        if (image->renderingMode() == UIImageRenderingModeAlwaysOriginal) {
            // Own colours: faded while disabled or pressed.
            context->saveGState();
            if (!isEnabled())
                context->setAlpha(0.35);
            else if (isHighlighted())
                context->setAlpha(highlightedAlpha);
            image->drawInRect(*context, at);
            context->restoreGState();
        } else {
            image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate)->drawInRect(*context, at, colour);
        }
        return;
    }
    drawText(background != nullptr ? CGRectInset(b, backgroundPadding, 0) : b, NSTextAlignmentCenter);
}

// The bar ----------------------------------------------------------------------------------------------------------

UINavigationBar::UINavigationBar(const CGRect& frame) : UIView(frame), alive(std::make_shared<bool>(true))
{
    setOpaque(false);
    title = UILabel::create();
    title->setTextAlignment(NSTextAlignmentCenter);
    title->setLineBreakMode(NSLineBreakByTruncatingTail);
    title->setNumberOfLines(1);
    title->setBackgroundColor(UIColor::clearColor());
    addSubview(title);
    setItems({}, false);
}

UINavigationBar::~UINavigationBar()
{
    alive.reset();
    unwatchItems();
}

UIColor UINavigationBar::defaultBarColor()
{
    return UIColor::colorWithWhite(247.0 / 255, 1);
}

UIColor UINavigationBar::shadowColor()
{
    return UIColor::colorWithWhite(0, 0.3);
}

void UINavigationBar::setItems(std::vector<UINavigationItem*> items, bool animated)
{
    (void)animated; // the bar changes its contents at once; the navigation controller slides the screens
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    unwatchItems();
    navItems = std::move(items);
    rebuild();
}

void UINavigationBar::setTintColor(std::optional<UIColor> color)
{
    UIView::setTintColor(color);
    rebuild();
}

void UINavigationBar::setBarTintColor(std::optional<UIColor> color)
{
    barTint = color;
    setNeedsDisplay();
}

void UINavigationBar::setTitleTextAttributes(std::optional<TextAttributes> attributes)
{
    titleAttributes = std::move(attributes);
    rebuild();
}

void UINavigationBar::setTranslucent(bool value)
{
    translucent = value;
    setNeedsDisplay();
}

void UINavigationBar::setBackgroundImage(std::shared_ptr<UIImage> image)
{
    background = std::move(image);
    setNeedsDisplay();
}

std::string UINavigationBar::shownTitle() const
{
    if (titleView != nullptr || title->isHidden())
        return {};
    return title->text();
}

UIView* UINavigationBar::viewForItem(const UIBarButtonItem* item) const
{
    for (const auto* list : {&leftViews, &rightViews})
        for (const auto& v : *list) {
            if (auto* button = dynamic_cast<UIBarButtonItemView*>(v.get()); button && button->item().get() == item)
                return v.get();
            if (item != nullptr && item->customView() == v)
                return v.get();
        }
    return nullptr;
}

void UINavigationBar::unwatchItems()
{
    // Only the handlers this bar set are cleared: an item shows in one bar at a time.
    for (auto* item : navItems)
        item->setChangeHandler({});
    for (const auto& item : watched) {
        item->setChangeHandler({});
        if (item->shownView() != nullptr && viewForItem(item.get()) == item->shownView().get())
            item->setShownView({});
    }
    watched.clear();
}

void UINavigationBar::watchItems()
{
    std::weak_ptr<bool> stillAlive = alive;
    auto onChange = [this, stillAlive] {
        if (!stillAlive.expired())
            rebuild();
    };
    if (auto* top = topItem())
        top->setChangeHandler(onChange);
    if (auto* beneath = backItem())
        beneath->setChangeHandler(onChange);
    for (const auto& item : watched)
        item->setChangeHandler(onChange);
}

std::shared_ptr<UIView> UINavigationBar::viewFor(const std::shared_ptr<UIBarButtonItem>& item)
{
    if (item->customView() != nullptr) {
        item->setShownView(item->customView());
        return item->customView();
    }
    // Keep the view of an item already shown (a touch may be tracking it).
    std::shared_ptr<UIView> view;
    for (const auto* list : {&leftViews, &rightViews})
        for (const auto& v : *list)
            if (auto* button = dynamic_cast<UIBarButtonItemView*>(v.get()); button && button->item() == item)
                view = v;
    if (view == nullptr) {
        auto button = std::make_shared<UIBarButtonItemView>(item, false);
        std::weak_ptr<UIBarButtonItem> weakItem = item;
        button->addTarget(
            [weakItem](UIControl*, UIEvent*) {
                if (auto i = weakItem.lock())
                    i->performAction();
            },
            UIControlEventTouchUpInside);
        view = button;
    }
    auto* button = static_cast<UIBarButtonItemView*>(view.get());
    button->refresh();
    item->setShownView(view);
    return view;
}

void UINavigationBar::rebuild()
{
    for (const auto& item : watched)
        item->setChangeHandler({});
    watched.clear();

    std::vector<std::shared_ptr<UIView>> left, right;
    UINavigationItem* top = topItem();
    UINavigationItem* beneath = backItem();
    if (top != nullptr) {
        for (const auto& item : top->leftBarButtonItems())
            if (item) {
                left.push_back(viewFor(item));
                watched.push_back(item);
            }
        for (const auto& item : top->rightBarButtonItems())
            if (item) {
                right.push_back(viewFor(item));
                watched.push_back(item);
            }
    }

    // The back button: for the item beneath, unless the top item hides it or shows its own left items.
    const bool showsBack = beneath != nullptr && !top->hidesBackButton() && top->leftBarButtonItems().empty();
    if (showsBack) {
        auto backItem = beneath->backBarButtonItem();
        if (backItem == nullptr) {
            // The screen beneath names no back item: one of the bar's own carries its title.
            if (titleBackItem == nullptr)
                titleBackItem = std::make_shared<UIBarButtonItem>();
            titleBackItem->setTitle(beneath->title());
            backItem = titleBackItem;
        } else {
            watched.push_back(backItem);
        }
        if (backView == nullptr || backView->item() != backItem) {
            if (backView != nullptr)
                backView->removeFromSuperview();
            backView = std::make_shared<UIBarButtonItemView>(backItem, true);
            std::weak_ptr<bool> stillAlive = alive;
            backView->addTarget(
                [this, stillAlive](UIControl*, UIEvent*) {
                    if (!stillAlive.expired() && backAction)
                        backAction();
                },
                UIControlEventTouchUpInside);
        }
        backView->refresh();
        if (backView->superview() != this)
            addSubview(backView);
    } else if (backView != nullptr) {
        backView->removeFromSuperview();
        backView.reset();
    }

    for (const auto* list : {&leftViews, &rightViews})
        for (const auto& v : *list)
            if (std::find(left.begin(), left.end(), v) == left.end() &&
                std::find(right.begin(), right.end(), v) == right.end() && v->superview() == this)
                v->removeFromSuperview();
    leftViews = std::move(left);
    rightViews = std::move(right);
    for (const auto* list : {&leftViews, &rightViews})
        for (const auto& v : *list)
            if (v->superview() != this)
                addSubview(v);

    // Title or title view.
    auto wantedTitleView = top != nullptr ? top->titleView() : nullptr;
    if (titleView != wantedTitleView) {
        if (titleView != nullptr && titleView->superview() == this)
            titleView->removeFromSuperview();
        titleView = wantedTitleView;
        if (titleView != nullptr)
            addSubview(titleView);
    }
    title->setHidden(titleView != nullptr || top == nullptr);
    title->setText(top != nullptr ? top->title() : std::string());
    title->setFont(titleAttributes && titleAttributes->font ? titleAttributes->font
                                                            : UIFont::boldSystemFontOfSize(titleFontSize));
    title->setTextColor(titleAttributes && titleAttributes->foregroundColor ? *titleAttributes->foregroundColor
                                                                            : UIColor::blackColor());
    for (const auto* list : {&leftViews, &rightViews})
        for (const auto& v : *list)
            v->setNeedsDisplay();
    if (backView != nullptr)
        backView->setNeedsDisplay();

    watchItems();
    setNeedsLayout();
    layoutSubviews();
}

void UINavigationBar::layoutSubviews()
{
    const CGRect b = bounds();
    const double h = std::min<double>(b.size.height, height);
    const double top = b.size.height - h; // items sit in the bar's bottom 44 points
    auto place = [&](UIView& v, double x, double w) {
        double vh = h;
        if (dynamic_cast<UIBarButtonItemView*>(&v) == nullptr) // custom views keep their own height
            vh = std::min(h, v.frame().size.height);
        v.setFrame(CGRectMake(x, top + std::round((h - vh) / 2), w, vh));
    };
    auto widthOf = [&](UIView& v) {
        if (dynamic_cast<UIBarButtonItemView*>(&v) != nullptr)
            return v.sizeThatFits({b.size.width, h}).width;
        return v.frame().size.width;
    };

    double leftEnd = edgeMargin;
    if (backView != nullptr) {
        const double w = std::min(widthOf(*backView), b.size.width / 2);
        place(*backView, edgeMargin, w);
        leftEnd = edgeMargin + w + itemSpacing;
    }
    for (const auto& v : leftViews) {
        const double w = widthOf(*v);
        place(*v, leftEnd, w);
        leftEnd += w + itemSpacing;
    }
    double rightStart = b.size.width - edgeMargin;
    for (const auto& v : rightViews) {
        const double w = widthOf(*v);
        rightStart -= w;
        place(*v, rightStart, w);
        rightStart -= itemSpacing;
    }

    // The title centred on the bar when it fits between the items, else centred in the room left.
    const double room = std::max(0.0, rightStart - leftEnd);
    UIView* centre = titleView != nullptr ? titleView.get() : title.get();
    double w = 0, vh = h;
    if (titleView != nullptr) {
        w = std::min(titleView->frame().size.width, room);
        vh = std::min(h, titleView->frame().size.height);
    } else {
        w = std::min(std::ceil(title->sizeThatFits({0, 0}).width), room);
    }
    double x = std::round((b.size.width - w) / 2);
    x = std::clamp(x, leftEnd, std::max(leftEnd, rightStart - w));
    centre->setFrame(CGRectMake(x, top + std::round((h - vh) / 2), w, vh));
}

CGSize UINavigationBar::sizeThatFits(CGSize size) const
{
    return {size.width, height};
}

void UINavigationBar::drawRect(const CGRect&)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr)
        return;
    const CGRect b = bounds();
    if (background != nullptr) {
        background->drawInRect(*context, b);
    } else {
        UIColor fill = barTint.value_or(defaultBarColor());
        if (translucent)
            fill = fill.colorWithAlphaComponent(fill.alpha() * 0.85);
        context->setFillColor(fill);
        context->fillRect(b);
    }
    // A hairline along the bottom edge: one pixel at the drawing's scale.
    const double line = 1.0 / std::max(1.0, context->scale());
    context->setFillColor(shadowColor());
    context->fillRect(CGRectMake(0, b.size.height - line, b.size.width, line));
}
