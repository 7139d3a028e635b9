#pragma once
// A row of a table. The cell's styles lay out a text label, an optional detail label and an optional image in the
// content view (default: image and text; value-1: text on the left, detail right-aligned; subtitle: text over
// detail); custom cells add their own views to the content view. An accessory (disclosure chevron, checkmark,
// or a view of the owner's) sits at the right edge. While highlighted or selected the cell shows its selected
// background (unless its selection style is none). Cells are reused by identifier: prepareForReuse runs when the
// table hands a cell out again. A change of the text or detail label's text or font lays the cell out again, so that
// the labels share the row by what they now hold.
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <string>

class UIButton;
class UITableView;

enum UITableViewCellStyle {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleSubtitle = 3
};

enum UITableViewCellAccessoryType {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryCheckmark = 3
};

enum UITableViewCellSelectionStyle { UITableViewCellSelectionStyleNone = 0, UITableViewCellSelectionStyleDefault = 3 };

enum UITableViewCellEditingStyle { UITableViewCellEditingStyleNone = 0, UITableViewCellEditingStyleDelete = 1 };

enum UITableViewCellSeparatorStyle {
    UITableViewCellSeparatorStyleNone = 0,
    UITableViewCellSeparatorStyleSingleLine = 1,
    UITableViewCellSeparatorStyleSingleLineEtched = 2
};

class UITableViewCell : public UIView
{
public:
    UITableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    ~UITableViewCell() override;
    static std::shared_ptr<UITableViewCell> create(UITableViewCellStyle style, const std::string& reuseIdentifier)
    {
        return std::make_shared<UITableViewCell>(style, reuseIdentifier);
    }

    /// Row height of a cell that no table has sized yet.
    static constexpr CGFloat defaultHeight = 44;

    UITableViewCellStyle style() const { return cellStyle; }
    const std::string& reuseIdentifier() const { return identifier; }

    /// The view that custom cells add their views to; the style's labels and image live here too.
    UIView* contentView() const { return content.get(); }
    UILabel* textLabel() const { return text.get(); }
    /// Null for the default style.
    UILabel* detailTextLabel() const { return detail.get(); }
    /// Shown (and given room) only while it has an image.
    UIImageView* imageView() const { return image.get(); }

    UITableViewCellAccessoryType accessoryType() const { return accessory; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    /// A view of the owner's shown in place of the accessory type.
    std::shared_ptr<UIView> accessoryView() const { return customAccessory; }
    void setAccessoryView(std::shared_ptr<UIView> view);

    UITableViewCellSelectionStyle selectionStyle() const { return selection; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);
    /// Behind the content (null: none).
    std::shared_ptr<UIView> backgroundView() const { return background; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    /// Shown behind the content while highlighted or selected; the cell makes a light grey one when none is set.
    std::shared_ptr<UIView> selectedBackgroundView() const;
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    bool isSelected() const { return selected; }
    void setSelected(bool value) { setSelected(value, false); }
    /// Animated: the selected background fades in or out on the animation clock.
    virtual void setSelected(bool value, bool animated);
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool value) { setHighlighted(value, false); }
    virtual void setHighlighted(bool value, bool animated);

    /// Insets of the line under the cell (only left and right are used).
    UIEdgeInsets separatorInset() const { return separatorInsets; }
    void setSeparatorInset(const UIEdgeInsets& insets);

    /// Called by the table just before it hands the cell out again: clears highlight, selection and a revealed
    /// delete button. Subclasses reset their own state and call this.
    virtual void prepareForReuse();

    void layoutSubviews() override;

    /// The accessory's frame in the cell (an empty rectangle without accessory).
    CGRect accessoryFrame() const;

private:
    friend class UITableView;
    class Glyph;
    class StyleLabel;

    void updateBackgrounds(bool animated);
    /// Table-driven look: the separator line and its colour, and the room left on the right for the index bar.
    void setSeparator(UITableViewCellSeparatorStyle style, const UIColor& color, bool topLine, bool fullWidthBottom);
    void setTrailingInset(CGFloat inset);
    /// Slides the content and accessory left by `offset` points and shows that much of the delete button at the right
    /// end of the content area, left of the index bar (0 hides it).
    void setDeleteReveal(CGFloat offset, std::shared_ptr<UIButton> button);
    CGFloat deleteReveal() const { return revealOffset; }
    UIButton* deleteButton() const { return deleteControl.get(); }

    UITableViewCellStyle cellStyle;
    std::string identifier;
    std::shared_ptr<UIView> content;
    std::shared_ptr<UILabel> text, detail;
    std::shared_ptr<UIImageView> image;
    UITableViewCellAccessoryType accessory = UITableViewCellAccessoryNone;
    std::shared_ptr<UIView> customAccessory, glyph;
    UITableViewCellSelectionStyle selection = UITableViewCellSelectionStyleDefault;
    std::shared_ptr<UIView> background, selectedBackground, defaultSelectedBackground;
    std::shared_ptr<UIView> separatorLine, topSeparatorLine;
    std::shared_ptr<UIButton> deleteControl;
    UIEdgeInsets separatorInsets{0, 15, 0, 0};
    bool selected = false, highlighted = false;
    bool fullBottomLine = false;
    bool separatorSet = false, topLineShown = false;
    UITableViewCellSeparatorStyle separatorStyleShown = UITableViewCellSeparatorStyleSingleLine;
    UIColor separatorColour;
    CGFloat trailingInset = 0;
    CGFloat revealOffset = 0;
};
