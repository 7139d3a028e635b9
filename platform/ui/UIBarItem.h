#pragma once
// What a screen puts into the bars of its containers: bar button items (title, image, a system item or a custom
// view, with an action), the navigation item a navigation bar shows for a screen, and the tab bar item a tab bar
// shows for it. These are plain descriptions; the bars that draw them read them when they lay out, and a change
// calls the item's change handler so that a bar showing it can redraw.
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIView;

/// Text attributes of a bar item's title for one state: font and colour (either may be left to the bar).
struct TextAttributes {
    std::shared_ptr<UIFont> font;
    std::optional<UIColor> foregroundColor;
};

enum UIBarButtonItemStyle { UIBarButtonItemStylePlain = 0, UIBarButtonItemStyleDone = 2 };

/// The system items the screens use; the bars draw their glyphs.
enum UIBarButtonSystemItem {
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel = 1,
    UIBarButtonSystemItemAdd = 4,
    UIBarButtonSystemItemFlexibleSpace = 5,
    UIBarButtonSystemItemFixedSpace = 6,
    UIBarButtonSystemItemSearch = 12,
    UIBarButtonSystemItemPlay = 17,
};

/// Control states for per-state text attributes (the same bits as the controls' states).
enum UIBarItemState : unsigned {
    UIBarItemStateNormal = 0,
    UIBarItemStateHighlighted = 1 << 0,
    UIBarItemStateDisabled = 1 << 1,
    UIBarItemStateSelected = 1 << 2,
};

/// The part that bar button items and tab bar items share: title, image, enabled, tag, per-state text attributes.
class UIBarItem
{
public:
    virtual ~UIBarItem() = default;

    const std::string& title() const { return itemTitle; }
    void setTitle(std::string title);
    std::shared_ptr<UIImage> image() const { return itemImage; }
    void setImage(std::shared_ptr<UIImage> image);
    bool isEnabled() const { return enabled; }
    void setEnabled(bool value);
    int tag() const { return itemTag; }
    void setTag(int tag) { itemTag = tag; }

    /// Text attributes for a state; the normal state's stand in for a state that has none.
    void setTitleTextAttributes(TextAttributes attributes, unsigned state);
    std::optional<TextAttributes> titleTextAttributes(unsigned state) const;

    /// Called after any change (the bar that shows the item redraws); one handler at a time.
    void setChangeHandler(std::function<void()> handler) { changed = std::move(handler); }

protected:
    void notifyChanged() const
    {
        if (changed)
            changed();
    }

private:
    std::string itemTitle;
    std::shared_ptr<UIImage> itemImage;
    bool enabled = true;
    int itemTag = 0;
    std::map<unsigned, TextAttributes> attributes;
    std::function<void()> changed;
};

/// Looks shared by every bar button item of the application: the background image of back buttons, by state.
class UIBarButtonItemAppearance
{
public:
    void setBackButtonBackgroundImage(std::shared_ptr<UIImage> image, unsigned state);
    /// The image for a state; the normal state's stands in for a state that has none (null when unset).
    std::shared_ptr<UIImage> backButtonBackgroundImage(unsigned state) const;

private:
    std::map<unsigned, std::shared_ptr<UIImage>> backBackgrounds;
};

class UIBarButtonItem : public UIBarItem
{
public:
    /// The looks shared by all bar button items (set once, before bars show items).
    static UIBarButtonItemAppearance& appearance();

    using Action = std::function<void(UIBarButtonItem& sender)>;

    UIBarButtonItem() = default;
    static std::shared_ptr<UIBarButtonItem> withTitle(std::string title, UIBarButtonItemStyle style, Action action);
    static std::shared_ptr<UIBarButtonItem> withImage(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                                      Action action);
    static std::shared_ptr<UIBarButtonItem> withSystemItem(UIBarButtonSystemItem item, Action action);
    static std::shared_ptr<UIBarButtonItem> withCustomView(std::shared_ptr<UIView> view);

    UIBarButtonItemStyle style() const { return itemStyle; }
    void setStyle(UIBarButtonItemStyle style);
    /// The system item, when the item is one.
    std::optional<UIBarButtonSystemItem> systemItem() const { return system; }
    std::shared_ptr<UIView> customView() const { return custom; }
    void setCustomView(std::shared_ptr<UIView> view);
    std::optional<UIColor> tintColor() const { return tint; }
    void setTintColor(std::optional<UIColor> color);
    /// Width of a fixed space (0: the bar's default).
    double width() const { return itemWidth; }
    void setWidth(double width);
    void setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> backgroundImage(unsigned state) const;

    const Action& action() const { return itemAction; }
    void setAction(Action action) { itemAction = std::move(action); }
    /// What a tap on the item does: the action, when the item is enabled.
    void performAction();

    /// The view a bar shows the item in (its custom view for custom items); null while no bar shows it.
    std::shared_ptr<UIView> shownView() const { return shown.lock(); }
    /// Set by the bar that shows the item.
    void setShownView(std::weak_ptr<UIView> view) { shown = std::move(view); }

private:
    UIBarButtonItemStyle itemStyle = UIBarButtonItemStylePlain;
    std::optional<UIBarButtonSystemItem> system;
    std::shared_ptr<UIView> custom;
    std::optional<UIColor> tint;
    double itemWidth = 0;
    std::map<unsigned, std::shared_ptr<UIImage>> backgrounds;
    Action itemAction;
    std::weak_ptr<UIView> shown;
};

/// What a navigation bar shows while a screen is on top of its navigation controller.
class UINavigationItem
{
public:
    const std::string& title() const { return itemTitle; }
    void setTitle(std::string title);
    std::shared_ptr<UIView> titleView() const { return itemTitleView; }
    void setTitleView(std::shared_ptr<UIView> view);

    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return left; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return right; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items);
    /// The item the next screen's back button shows for this screen (its title may be empty: an arrow only).
    std::shared_ptr<UIBarButtonItem> backBarButtonItem() const { return back; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    bool hidesBackButton() const { return hidesBack; }
    void setHidesBackButton(bool hides);
    /// The same changes as screens ask for them animated: the bar shows them at once.
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated)
    {
        (void)animated;
        setLeftBarButtonItem(std::move(item));
    }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated)
    {
        (void)animated;
        setRightBarButtonItem(std::move(item));
    }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated)
    {
        (void)animated;
        setLeftBarButtonItems(std::move(items));
    }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated)
    {
        (void)animated;
        setRightBarButtonItems(std::move(items));
    }

    /// Called after any change; one handler at a time (the navigation bar that shows the item).
    void setChangeHandler(std::function<void()> handler) { changed = std::move(handler); }

private:
    void notifyChanged() const
    {
        if (changed)
            changed();
    }

    std::string itemTitle;
    std::shared_ptr<UIView> itemTitleView;
    std::vector<std::shared_ptr<UIBarButtonItem>> left, right;
    std::shared_ptr<UIBarButtonItem> back;
    bool hidesBack = false;
    std::function<void()> changed;
};

/// What a tab bar shows for one of its screens: the title and the images for the unselected and selected tab.
class UITabBarItem : public UIBarItem
{
public:
    UITabBarItem() = default;
    UITabBarItem(std::string title, std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> selectedImage);

    std::shared_ptr<UIImage> selectedImage() const { return selected; }
    void setSelectedImage(std::shared_ptr<UIImage> image);
    const std::string& badgeValue() const { return badge; }
    void setBadgeValue(std::string value);

private:
    std::shared_ptr<UIImage> selected;
    std::string badge;
};
