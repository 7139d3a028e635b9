#include "platform/ui/UITabBar.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"

#include <algorithm>
#include <cmath>

namespace
{
const UIColor defaultBarColour = UIColor::colorWithWhite(0.97, 1);
const UIColor defaultUnselectedColour = UIColor::colorWithWhite(0.57, 1);
const UIColor tabHairlineColour = UIColor::colorWithWhite(0, 0.3);
constexpr double titleHeight = 13;
constexpr double titleBottom = 3;
constexpr double imageTop = 4;
constexpr double disabledAlpha = 0.5;
} // namespace

UITabBar::UITabBar(const CGRect& frame) : UIView(frame), alive(std::make_shared<bool>(true))
{
    setOpaque(false);
    setBackgroundColor(std::nullopt);
}

UITabBar::~UITabBar()
{
    alive.reset();
    for (auto& item : barItems)
        item->setChangeHandler({});
}

void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items)
{
    for (auto& item : barItems)
        item->setChangeHandler({});
    barItems = std::move(items);
    barItems.erase(std::remove(barItems.begin(), barItems.end(), nullptr), barItems.end());
    if (std::none_of(barItems.begin(), barItems.end(), [&](const auto& i) { return i.get() == selected; }))
        selected = nullptr;
    for (auto& tab : tabs)
        tab.view->removeFromSuperview();
    tabs.clear();
    for (size_t i = 0; i < barItems.size(); ++i) {
        Tab tab;
        tab.view = UIView::create();
        tab.view->setBackgroundColor(std::nullopt);
        tab.view->setOpaque(false);
        tab.view->setUserInteractionEnabled(false); // the bar takes the touches
        tab.image = UIImageView::create();
        tab.image->setContentMode(UIViewContentModeScaleAspectFit);
        tab.title = UILabel::create();
        tab.title->setTextAlignment(NSTextAlignmentCenter);
        tab.view->addSubview(tab.image);
        tab.view->addSubview(tab.title);
        addSubview(tab.view);
        tabs.push_back(std::move(tab));
        std::weak_ptr<bool> stillAlive = alive;
        barItems[i]->setChangeHandler([this, stillAlive] {
            if (!stillAlive.expired())
                reloadItems();
        });
    }
    reloadItems();
}

void UITabBar::setSelectedItem(UITabBarItem* item)
{
    if (item != nullptr &&
        std::none_of(barItems.begin(), barItems.end(), [&](const auto& i) { return i.get() == item; }))
        return;
    if (selected == item)
        return;
    selected = item;
    reloadItems();
}

void UITabBar::setBarTintColor(std::optional<UIColor> color)
{
    barTint = color;
    setNeedsDisplay();
}

void UITabBar::setUnselectedItemTintColor(std::optional<UIColor> color)
{
    unselectedTint = color;
    reloadItems();
}

void UITabBar::setTintColor(std::optional<UIColor> color)
{
    UIView::setTintColor(color);
    reloadItems();
}

void UITabBar::setTranslucent(bool value)
{
    translucent = value;
    setNeedsDisplay();
}

CGRect UITabBar::rectForItemAtIndex(size_t index) const
{
    const CGRect b = bounds();
    if (barItems.empty())
        return CGRectZero;
    // Whole points, so that the tabs tile the bar without gaps.
    const double width = b.size.width / (double)barItems.size();
    const double x0 = std::round(b.origin.x + width * (double)index);
    const double x1 = std::round(b.origin.x + width * (double)(index + 1));
    return CGRectMake(x0, b.origin.y, x1 - x0, b.size.height);
}

UIImageView* UITabBar::imageViewForItemAtIndex(size_t index) const
{
    return index < tabs.size() ? tabs[index].image.get() : nullptr;
}

UILabel* UITabBar::titleLabelForItemAtIndex(size_t index) const
{
    return index < tabs.size() ? tabs[index].title.get() : nullptr;
}

UIColor UITabBar::colorForItemAtIndex(size_t index) const
{
    if (index >= barItems.size())
        return defaultUnselectedColour;
    const auto& item = *barItems[index];
    const bool isSelected = &item == selected;
    const unsigned itemState = !item.isEnabled() ? UIBarItemStateDisabled
                               : isSelected      ? UIBarItemStateSelected
                                                 : UIBarItemStateNormal;
    if (auto attributes = item.titleTextAttributes(itemState); attributes && attributes->foregroundColor)
        return *attributes->foregroundColor;
    return isSelected ? tintColor() : unselectedTint.value_or(defaultUnselectedColour);
}

void UITabBar::styleTab(size_t index)
{
    const auto& item = *barItems[index];
    Tab& tab = tabs[index];
    const bool isSelected = &item == selected;
    const unsigned itemState = !item.isEnabled() ? UIBarItemStateDisabled
                               : isSelected      ? UIBarItemStateSelected
                                                 : UIBarItemStateNormal;
    const UIColor colour = colorForItemAtIndex(index);
    // Images take the bar's colours; text attributes are for titles only.
    const UIColor imageColour = isSelected ? tintColor() : unselectedTint.value_or(defaultUnselectedColour);

    auto image = isSelected && item.selectedImage() ? item.selectedImage() : item.image();
    // Bar images are templates unless they ask to keep their own colours.
    if (image && image->renderingMode() == UIImageRenderingModeAutomatic)
        image = image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
    tab.image->setImage(image);
    tab.image->setTintColor(imageColour);

    std::shared_ptr<UIFont> font;
    if (auto attributes = item.titleTextAttributes(itemState); attributes && attributes->font)
        font = attributes->font;
    tab.title->setFont(font ? font : UIFont::systemFontOfSize(titleFontSize));
    tab.title->setTextColor(colour);
    tab.title->setText(item.title());
    tab.view->setAlpha(item.isEnabled() ? 1.0 : disabledAlpha);
}

void UITabBar::reloadItems()
{
    setNeedsLayout();
    layoutIfNeeded();
    setNeedsDisplay();
}

void UITabBar::layoutSubviews()
{
    for (size_t i = 0; i < tabs.size(); ++i) {
        styleTab(i); // picks up tint colours inherited from above, too
        const CGRect r = rectForItemAtIndex(i);
        Tab& tab = tabs[i];
        tab.view->setFrame(r);
        const auto image = tab.image->image();
        CGSize size = image ? image->size() : CGSizeMake(0, 0);
        // Large images are fitted into the image box, keeping their shape.
        const double fit = std::min(
            {1.0, size.width > 0 ? imageSize / size.width : 1.0, size.height > 0 ? imageSize / size.height : 1.0});
        size = {size.width * fit, size.height * fit};
        const bool hasTitle = !barItems[i]->title().empty();
        const double y = hasTitle ? imageTop + (imageSize - size.height) / 2 : (r.size.height - size.height) / 2;
        tab.image->setFrame(CGRectMake(std::round((r.size.width - size.width) / 2), y, size.width, size.height));
        tab.title->setHidden(!hasTitle);
        tab.title->setFrame(CGRectMake(0, r.size.height - titleBottom - titleHeight, r.size.width, titleHeight));
    }
}

void UITabBar::drawRect(const CGRect&)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr)
        return;
    const CGRect b = bounds();
    UIColor background = barTint.value_or(defaultBarColour);
    if (translucent)
        background = background.colorWithAlphaComponent(background.alpha() * 0.94);
    context->setFillColor(background);
    context->fillRect(b);
    // The hairline along the top edge.
    context->setFillColor(tabHairlineColour);
    context->fillRect(CGRectMake(b.origin.x, b.origin.y, b.size.width, 0.5));
}

long UITabBar::indexAtPoint(CGPoint point) const
{
    if (!CGRectContainsPoint(bounds(), point))
        return -1;
    for (size_t i = 0; i < barItems.size(); ++i)
        if (CGRectContainsPoint(rectForItemAtIndex(i), point))
            return (long)i;
    return -1;
}

void UITabBar::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    touchedIndex = touches.empty() ? -1 : indexAtPoint((*touches.begin())->locationInView(this));
}

void UITabBar::touchesMoved(const UITouchSet&, UIEvent*) {}

void UITabBar::touchesCancelled(const UITouchSet&, UIEvent*)
{
    touchedIndex = -1;
}

void UITabBar::touchesEnded(const UITouchSet& touches, UIEvent*)
{
    const long began = touchedIndex;
    touchedIndex = -1;
    if (touches.empty() || began < 0)
        return;
    // A tap selects the tab it began and ended on.
    const long index = indexAtPoint((*touches.begin())->locationInView(this));
    if (index != began || index >= (long)barItems.size())
        return;
    auto item = barItems[(size_t)index]; // kept while the delegate runs
    if (!item->isEnabled())
        return;
    if (delegatePtr != nullptr && !delegatePtr->tabBarShouldSelectItem(this, item.get()))
        return;
    setSelectedItem(item.get());
    if (delegatePtr != nullptr)
        delegatePtr->tabBarDidSelectItem(this, item.get());
}
