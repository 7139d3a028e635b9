#pragma once
// The tab bar: a 49-point strip of equal-width tabs, one per item, each showing the item's image above its title.
// The selected tab shows its item's selected image (else its image) and its title in the bar's tint colour; the
// others in a grey. Images in the automatic rendering mode are drawn as templates in those colours; images in the
// "always original" mode keep their own colours. Per-state title text attributes of an item (font, colour) take
// precedence over the bar's for the titles. A tap on an enabled tab asks the delegate and selects it; a disabled tab is
// drawn dimmed and takes no tap.
#include "platform/ui/UIBarItem.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <optional>
#include <vector>

class UITabBar;
class UIImageView;
class UILabel;

class UITabBarDelegate
{
public:
    virtual ~UITabBarDelegate() = default;
    /// Asked before a tapped tab is selected (the bar's own addition, for its controller).
    virtual bool tabBarShouldSelectItem(UITabBar* tabBar, UITabBarItem* item)
    {
        (void)tabBar;
        (void)item;
        return true;
    }
    /// A tap selected the item (also when it was selected already).
    virtual void tabBarDidSelectItem(UITabBar* tabBar, UITabBarItem* item) = 0;
};

class UITabBar : public UIView
{
public:
    static constexpr double height = 49;
    /// The size of the item images (points) and of the titles' font.
    static constexpr double imageSize = 30;
    static constexpr double titleFontSize = 10;

    explicit UITabBar(const CGRect& frame = CGRectZero);
    ~UITabBar() override;
    static std::shared_ptr<UITabBar> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<UITabBar>(frame);
    }

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return barItems; }
    /// Shows these items (the selection is kept when its item stays, else cleared).
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items);
    UITabBarItem* selectedItem() const { return selected; }
    /// Selects an item of the bar (null: none); calls no delegate.
    void setSelectedItem(UITabBarItem* item);

    /// The bar's background colour (none: the default light grey).
    std::optional<UIColor> barTintColor() const { return barTint; }
    void setBarTintColor(std::optional<UIColor> color);
    /// The colour of unselected tabs (none: the default grey).
    std::optional<UIColor> unselectedItemTintColor() const { return unselectedTint; }
    void setUnselectedItemTintColor(std::optional<UIColor> color);
    /// The selected tab's colour (the view's tint colour); restyles the tabs.
    void setTintColor(std::optional<UIColor> color);
    bool isTranslucent() const { return translucent; }
    void setTranslucent(bool value);

    UITabBarDelegate* delegate() const { return delegatePtr; }
    void setDelegate(UITabBarDelegate* d) { delegatePtr = d; }

    /// The area of the tab at an index (bounds coordinates).
    CGRect rectForItemAtIndex(size_t index) const;
    /// The views that show a tab's image and title (null for an index past the items).
    UIImageView* imageViewForItemAtIndex(size_t index) const;
    UILabel* titleLabelForItemAtIndex(size_t index) const;

    /// The colour a tab's title takes now (its item's text attributes for its state, else the bar's colour).
    UIColor colorForItemAtIndex(size_t index) const;

    /// Lays the tabs out again and restyles them (after an item or the tint changed).
    void reloadItems();

    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    struct Tab {
        std::shared_ptr<UIView> view;
        std::shared_ptr<UIImageView> image;
        std::shared_ptr<UILabel> title;
    };
    long indexAtPoint(CGPoint point) const;
    void styleTab(size_t index);

    std::vector<std::shared_ptr<UITabBarItem>> barItems;
    std::vector<Tab> tabs;
    UITabBarItem* selected = nullptr;
    std::optional<UIColor> barTint, unselectedTint;
    bool translucent = true;
    UITabBarDelegate* delegatePtr = nullptr;
    long touchedIndex = -1;
    std::shared_ptr<bool> alive;
};
