#pragma once
// The bar at the top of a navigation controller's view: it shows the navigation item of the screen on top, its
// title (or title view) centred, its left and right bar button items at the edges, and a back button that names
// the screen beneath (its back item's title, else its title; an empty title shows only the chevron) unless the
// top item hides it or puts its own left items in its place. The bar draws its background (an image, the bar
// tint colour or the default light grey) with a hairline along its bottom edge; items draw in the tint colour.
#include "platform/ui/SystemGlyphs.h"
#include "platform/ui/UIBarItem.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UILabel;

/// One bar button item shown in a bar: its title, image or system glyph in the item's colour, greyed while the
/// item is disabled; a tap sends the item's action. The back button is one of these with a chevron.
class UIBarButtonItemView : public UIControl
{
public:
    UIBarButtonItemView(std::shared_ptr<UIBarButtonItem> item, bool isBackButton);

    const std::shared_ptr<UIBarButtonItem>& item() const { return barItem; }
    bool isBackButton() const { return back; }

    /// Reads the item again (title, enabled) and redraws.
    void refresh();

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

    /// The glyph a system item shows (Add, Search, Play); none for the items that show text or nothing.
    static std::optional<platform::ui::SystemGlyph> glyphFor(UIBarButtonSystemItem item);
    /// The text of the system items that show one ("Done", "Cancel"); empty for the others.
    static std::string systemTitle(UIBarButtonSystemItem item);

    static constexpr double minimumWidth = 30;
    static constexpr double chevronWidth = 13;
    static constexpr double highlightedAlpha = 0.2;
    static constexpr double glyphSize = 22;

protected:
    void stateDidChange() override { setNeedsDisplay(); }

private:
    std::string shownTitle() const;
    std::shared_ptr<UIImage> shownImage() const;
    std::shared_ptr<UIFont> titleFont() const;
    UIColor itemColor() const;
    std::shared_ptr<UIImage> backgroundForState() const;

    std::shared_ptr<UIBarButtonItem> barItem;
    bool back;
};

class UINavigationBar : public UIView
{
public:
    explicit UINavigationBar(const CGRect& frame = CGRectZero);
    ~UINavigationBar() override;
    static std::shared_ptr<UINavigationBar> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<UINavigationBar>(frame);
    }

    /// The bar's height in points.
    static constexpr double height = 44;
    /// Distance of the outermost items from the bar's edges, and between items.
    static constexpr double edgeMargin = 8;
    static constexpr double itemSpacing = 8;

    // Items: the stack of navigation items, the top one shown (the navigation controller keeps them in step
    // with its screens; the items belong to the screens and must outlive their place here).
    const std::vector<UINavigationItem*>& items() const { return navItems; }
    void setItems(std::vector<UINavigationItem*> items, bool animated);
    UINavigationItem* topItem() const { return navItems.empty() ? nullptr : navItems.back(); }
    /// The item beneath the top one (the one the back button names); null with fewer than two.
    UINavigationItem* backItem() const { return navItems.size() < 2 ? nullptr : navItems[navItems.size() - 2]; }
    /// Called when the back button is tapped (the navigation controller pops).
    void setBackAction(std::function<void()> action) { backAction = std::move(action); }

    // Look.
    /// The colour of the items (and the back chevron); unset: the inherited tint.
    void setTintColor(std::optional<UIColor> color);
    std::optional<UIColor> barTintColor() const { return barTint; }
    void setBarTintColor(std::optional<UIColor> color);
    /// The title's font and colour (bold system 17 and black when unset).
    std::optional<TextAttributes> titleTextAttributes() const { return titleAttributes; }
    void setTitleTextAttributes(std::optional<TextAttributes> attributes);
    /// Translucent bars let the content extend beneath them (when the screen asks for it) and show their
    /// background slightly see-through.
    bool isTranslucent() const { return translucent; }
    void setTranslucent(bool value);
    std::shared_ptr<UIImage> backgroundImage() const { return background; }
    void setBackgroundImage(std::shared_ptr<UIImage> image);

    // What is shown now (for the navigation controller, hit tests and tests).
    UIBarButtonItemView* backButtonView() const { return backView.get(); }
    UILabel* titleLabel() const { return title.get(); }
    /// The title text shown (empty while a title view is shown).
    std::string shownTitle() const;
    /// The views of the left and right items, outermost first.
    const std::vector<std::shared_ptr<UIView>>& leftItemViews() const { return leftViews; }
    const std::vector<std::shared_ptr<UIView>>& rightItemViews() const { return rightViews; }
    /// The view showing an item (its custom view for custom items); null when the item is not shown.
    UIView* viewForItem(const UIBarButtonItem* item) const;

    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    CGSize sizeThatFits(CGSize size) const override;

    /// The colour of the bar's background without a bar tint colour, and of its bottom hairline.
    static UIColor defaultBarColor();
    static UIColor shadowColor();

private:
    void rebuild();
    void watchItems();
    void unwatchItems();
    std::shared_ptr<UIView> viewFor(const std::shared_ptr<UIBarButtonItem>& item);

    std::vector<UINavigationItem*> navItems;
    std::function<void()> backAction;
    std::optional<UIColor> barTint;
    std::optional<TextAttributes> titleAttributes;
    bool translucent = true;
    std::shared_ptr<UIImage> background;

    std::shared_ptr<UIBarButtonItemView> backView;
    std::shared_ptr<UIBarButtonItem> titleBackItem; // the back item for a screen that names none
    std::shared_ptr<UILabel> title;
    std::shared_ptr<UIView> titleView;
    std::vector<std::shared_ptr<UIView>> leftViews, rightViews;
    std::vector<std::shared_ptr<UIBarButtonItem>> watched;
    std::shared_ptr<bool> alive;
};
