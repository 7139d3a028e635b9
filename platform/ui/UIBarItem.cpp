/*
 * Holds the values that bars read and reports changes to them. The setters of bar button, tab bar
 * and navigation items store the new value first and then run notifyChanged(), so a handler that
 * reads the item back sees the new state before the setter returns. The factory functions build an
 * item and fill its private fields directly, as no handler can be attached yet. Per-state values
 * sit in maps keyed by the whole state mask, and the lookups differ in how they fall back to the
 * normal state.
 */
#include "platform/ui/UIBarItem.h"

#include "platform/ui/UIView.h"

void UIBarItem::setTitle(std::string title)
{
    itemTitle = std::move(title);
    notifyChanged();
}

void UIBarItem::setImage(std::shared_ptr<UIImage> image)
{
    itemImage = std::move(image);
    notifyChanged();
}

void UIBarItem::setEnabled(bool value)
{
    // Setting the value it already has does not call the handler; the other setters here notify
    // even when nothing differs.
    if (enabled == value)
        return;
    enabled = value;
    notifyChanged();
}

void UIBarItem::setTitleTextAttributes(TextAttributes value, unsigned state)
{
    attributes[state] = std::move(value);
    notifyChanged();
}

std::optional<TextAttributes> UIBarItem::titleTextAttributes(unsigned state) const
{
    // The mask must match exactly: highlighted plus disabled (3) does not find entries stored for
    // 1 or 2 and goes on to the normal entry (0). A found entry is returned whole, so a font
    // missing from it is not filled in from the normal one.
    if (auto it = attributes.find(state); it != attributes.end())
        return it->second;
    if (auto it = attributes.find(UIBarItemStateNormal); it != attributes.end())
        return it->second;
    return std::nullopt;
}

// No handler is called here, so a bar already on screen is not told about the new image.
void UIBarButtonItemAppearance::setBackButtonBackgroundImage(std::shared_ptr<UIImage> image, unsigned state)
{
    backBackgrounds[state] = std::move(image);
}

std::shared_ptr<UIImage> UIBarButtonItemAppearance::backButtonBackgroundImage(unsigned state) const
{
    // A null image stored for a state counts as none, so storing null brings the normal image
    // back.
    if (auto it = backBackgrounds.find(state); it != backBackgrounds.end() && it->second)
        return it->second;
    if (auto it = backBackgrounds.find(UIBarItemStateNormal); it != backBackgrounds.end())
        return it->second;
    return nullptr;
}

UIBarButtonItemAppearance& UIBarButtonItem::appearance()
{
    // Built on the first call and then the same object for every caller.
    static UIBarButtonItemAppearance shared;
    return shared;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withTitle(std::string title, UIBarButtonItemStyle style,
                                                            Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->setTitle(std::move(title));
    item->itemStyle = style;
    item->itemAction = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withImage(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                                            Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->setImage(std::move(image));
    item->itemStyle = style;
    item->itemAction = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withSystemItem(UIBarButtonSystemItem systemItem, Action action)
{
    auto item = std::make_shared<UIBarButtonItem>();
    item->system = systemItem;
    // Only the Done system item gets the Done style; Cancel, Add and the rest are plain.
    item->itemStyle = systemItem == UIBarButtonSystemItemDone ? UIBarButtonItemStyleDone : UIBarButtonItemStylePlain;
    item->itemAction = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withCustomView(std::shared_ptr<UIView> view)
{
    auto item = std::make_shared<UIBarButtonItem>();
    // No action is set, so performAction() does nothing on such an item until setAction() supplies
    // one.
    item->custom = std::move(view);
    return item;
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style)
{
    itemStyle = style;
    notifyChanged();
}

void UIBarButtonItem::setCustomView(std::shared_ptr<UIView> view)
{
    custom = std::move(view);
    notifyChanged();
}

void UIBarButtonItem::setTintColor(std::optional<UIColor> color)
{
    tint = color;
    notifyChanged();
}

void UIBarButtonItem::setWidth(double width)
{
    itemWidth = width;
    notifyChanged();
}

void UIBarButtonItem::setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state)
{
    backgrounds[state] = std::move(image);
    notifyChanged();
}

std::shared_ptr<UIImage> UIBarButtonItem::backgroundImage(unsigned state) const
{
    // Unlike the back button image, this has no fallback: with only a normal image set, asking for
    // the highlighted state gives null.
    auto it = backgrounds.find(state);
    return it != backgrounds.end() ? it->second : nullptr;
}

void UIBarButtonItem::performAction()
{
    // Calling an empty std::function would throw, hence the second test. The action receives this
    // item by reference, so the item must stay alive until the action returns.
    if (isEnabled() && itemAction)
        itemAction(*this);
}

void UINavigationItem::setTitle(std::string title)
{
    itemTitle = std::move(title);
    notifyChanged();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view)
{
    itemTitleView = std::move(view);
    notifyChanged();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const
{
    return left.empty() ? nullptr : left.front();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    left.clear();
    // Null means no item: the list ends up empty instead of holding a null entry.
    if (item)
        left.push_back(std::move(item));
    notifyChanged();
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    left = std::move(items);
    notifyChanged();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const
{
    return right.empty() ? nullptr : right.front();
}

// Replaces the whole right-hand list, not just its first entry.
void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    right.clear();
    if (item)
        right.push_back(std::move(item));
    notifyChanged();
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    right = std::move(items);
    notifyChanged();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    back = std::move(item);
    notifyChanged();
}

void UINavigationItem::setHidesBackButton(bool hides)
{
    hidesBack = hides;
    notifyChanged();
}

UITabBarItem::UITabBarItem(std::string title, std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> selectedImage)
    : selected(std::move(selectedImage))
{
    // The title and image are private to the base class, so they go through its setters; no
    // handler exists yet to be called.
    setTitle(std::move(title));
    setImage(std::move(image));
}

void UITabBarItem::setSelectedImage(std::shared_ptr<UIImage> image)
{
    selected = std::move(image);
    notifyChanged();
}

void UITabBarItem::setBadgeValue(std::string value)
{
    badge = std::move(value);
    notifyChanged();
}
