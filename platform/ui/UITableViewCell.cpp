/*
 * Builds a table row's view tree, swaps its accessory, backgrounds, separators and delete button,
 * and computes their frames. Setters store state, add or remove views and ask for a layout;
 * layoutSubviews then derives the frames from that state, so a setter that skipped setNeedsLayout
 * would leave old frames standing. The selected and highlighted flags and the selection style meet
 * in updateBackgrounds, which puts the selected background under the content or takes it away.
 * While the delete button is out, one offset, revealOffset, shifts content, accessory and
 * backgrounds together.
 */
#include "platform/ui/UITableViewCell.h"

#include "platform/ui/CGContext.h"
#include "platform/ui/SystemGlyphs.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"

#include <algorithm>

namespace
{
constexpr CGFloat margin = 15;        // left and right padding of the style's views
constexpr CGFloat accessoryGap = 5;   // between the content and the accessory
constexpr CGFloat labelGap = 8;       // between the text and the detail of the value-1 style
constexpr CGFloat cellHairline = 0.5; // one device pixel at scale 2
constexpr double fadeDuration = 0.25;

const UIColor detailGrey = UIColor::colorWithRed(142 / 255.0, 142 / 255.0, 147 / 255.0, 1);
const UIColor selectedGrey = UIColor::colorWithWhite(217 / 255.0, 1);
const UIColor chevronGrey = UIColor::colorWithRed(199 / 255.0, 199 / 255.0, 204 / 255.0, 1);
const UIColor defaultSeparator = UIColor::colorWithRed(200 / 255.0, 199 / 255.0, 204 / 255.0, 1);
} // namespace

// The disclosure chevron (light grey) and the checkmark (in the cell's tint colour), drawn in code at their
// natural sizes.
class UITableViewCell::Glyph : public UIView
{
public:
    // Any type but the checkmark gives the chevron, None included, so setAccessoryType makes no
    // glyph for None.
    explicit Glyph(UITableViewCellAccessoryType t)
        : glyph(t == UITableViewCellAccessoryCheckmark ? platform::ui::SystemGlyph::Checkmark
                                                       : platform::ui::SystemGlyph::DisclosureChevron)
    {
        setOpaque(false);
        setUserInteractionEnabled(false);
        const CGSize size = platform::ui::SystemGlyphs::naturalSize(glyph);
        // layoutSubviews takes an accessory's size from its frame and only moves it, so the size
        // has to be set here.
        setFrame(CGRectMake(0, 0, size.width, size.height));
    }
    void drawRect(const CGRect&) override
    {
        if (auto* c = UIGraphicsGetCurrentContext())
            platform::ui::SystemGlyphs::draw(*c, glyph, bounds(),
                                             glyph == platform::ui::SystemGlyph::Checkmark ? tintColor() : chevronGrey);
    }

private:
    const platform::ui::SystemGlyph glyph;
};

// The text and detail labels of the cell's styles: their frames depend on what they hold (the value-1 style gives
// the detail its natural width), so a new text or font lays the cell out again, wherever the change comes from (a
// reused cell given another row's texts, a value changed in place).
class UITableViewCell::StyleLabel : public UILabel
{
public:
    // Walks up from the label to the nearest cell. A label that is not in a cell yet, as while the
    // constructor sets its font, finds none and does nothing.
    void invalidateIntrinsicContentSize() override
    {
        for (UIView* v = superview(); v != nullptr; v = v->superview())
            if (auto* cell = dynamic_cast<UITableViewCell*>(v)) {
                cell->setNeedsLayout();
                return;
            }
    }
};

UITableViewCell::UITableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, defaultHeight)), cellStyle(style), identifier(reuseIdentifier)
{
    setBackgroundColor(UIColor::whiteColor());
    content = UIView::create(bounds());
    // No fill, so that the backgrounds inserted below the content view show through.
    content->setBackgroundColor(std::nullopt);
    addSubview(content);
    image = UIImageView::create();
    image->setHidden(true);
    content->addSubview(image);
    text = std::make_shared<StyleLabel>();
    text->setFont(UIFont::systemFontOfSize(17));
    text->setBackgroundColor(std::nullopt);
    content->addSubview(text);
    // The default style leaves detail null, which is why layoutSubviews tests it before use.
    if (style == UITableViewCellStyleValue1 || style == UITableViewCellStyleSubtitle) {
        detail = std::make_shared<StyleLabel>();
        detail->setBackgroundColor(std::nullopt);
        if (style == UITableViewCellStyleValue1) {
            detail->setFont(UIFont::systemFontOfSize(17));
            detail->setTextColor(detailGrey);
            detail->setTextAlignment(NSTextAlignmentRight);
        } else {
            detail->setFont(UIFont::systemFontOfSize(12));
        }
        content->addSubview(detail);
    }
    separatorLine = UIView::create();
    separatorLine->setUserInteractionEnabled(false);
    separatorLine->setBackgroundColor(defaultSeparator);
    addSubview(separatorLine);
}

UITableViewCell::~UITableViewCell() = default;

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type)
{
    if (type == accessory)
        return;
    accessory = type;
    if (glyph)
        glyph->removeFromSuperview();
    // A glyph is made even while a custom accessory is shown, but stays out of the tree;
    // setAccessoryView(nullptr) then puts it in.
    glyph = type == UITableViewCellAccessoryNone ? nullptr : std::make_shared<Glyph>(type);
    if (glyph && !customAccessory)
        addSubview(glyph);
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view)
{
    if (customAccessory)
        customAccessory->removeFromSuperview();
    customAccessory = std::move(view);
    if (customAccessory) {
        if (glyph)
            glyph->removeFromSuperview();
        addSubview(customAccessory);
    } else if (glyph) {
        addSubview(glyph);
    }
    setNeedsLayout();
}

// Gives the frame as last laid out: it lags behind a setter until the next layout, and includes
// the leftward shift of a revealed delete button.
CGRect UITableViewCell::accessoryFrame() const
{
    const UIView* shown = customAccessory ? customAccessory.get() : glyph.get();
    return shown != nullptr ? shown->frame() : CGRectZero;
}

// Acts at once on a selected row: None hides the selected background while isSelected stays true.
void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style)
{
    selection = style;
    updateBackgrounds(false);
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view)
{
    if (background)
        background->removeFromSuperview();
    background = std::move(view);
    // Index 0 lies below everything, including a selected background already in place.
    if (background)
        insertSubview(background, 0);
    setNeedsLayout();
}

std::shared_ptr<UIView> UITableViewCell::selectedBackgroundView() const
{
    return selectedBackground;
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view)
{
    if (selectedBackground)
        selectedBackground->removeFromSuperview();
    selectedBackground = std::move(view);
    // Shows the new view, or the default one after null, if the row's current state calls for it.
    updateBackgrounds(false);
    setNeedsLayout();
}

// The background stays while either flag holds: after setSelected(true), setHighlighted(false)
// leaves it up.
void UITableViewCell::setSelected(bool value, bool animated)
{
    selected = value;
    updateBackgrounds(animated);
}

void UITableViewCell::setHighlighted(bool value, bool animated)
{
    highlighted = value;
    updateBackgrounds(animated);
}

void UITableViewCell::updateBackgrounds(bool animated)
{
    const bool show = (selected || highlighted) && selection != UITableViewCellSelectionStyleNone;
    std::shared_ptr<UIView> view = selectedBackground;
    if (!view) {
        if (!defaultSelectedBackground) {
            defaultSelectedBackground = UIView::create();
            defaultSelectedBackground->setBackgroundColor(selectedGrey);
            defaultSelectedBackground->setUserInteractionEnabled(false);
        }
        view = defaultSelectedBackground;
    }
    if (show) {
        // A view already in place keeps its position and frame; a newly inserted one needs a
        // layout to get its frame.
        if (view->superview() != this) {
            // Above the background view, below the content.
            insertSubviewBelow(view, content.get());
            setNeedsLayout();
        }
        auto appear = [view] { view->setAlpha(1); };
        // The fade starts only from below full alpha, as after a fade-out has set it to 0.
        // Otherwise alpha becomes 1 at once, even inside a caller's animation block.
        if (animated && view->alpha() < 1)
            UIView::animateWithDuration(fadeDuration, appear);
        else
            UIView::performWithoutAnimation(appear);
        return;
    }
    if (view->superview() != this)
        return;
    if (!animated) {
        view->removeFromSuperview();
        return;
    }
    // The completion may run after the cell is gone, so it touches members only once self proves
    // alive. That needs a cell owned by a shared_ptr, as create() makes it; for any other, self is
    // expired from the start and the faded view stays in the tree.
    std::weak_ptr<UIView> weak = view;
    UIView::animateWithDuration(
        fadeDuration, [view] { view->setAlpha(0); },
        [self = weak_from_this(), this, weak](bool) {
            // Still hidden (no new highlight or selection came meanwhile): take the background away.
            auto v = weak.lock();
            if (self.expired())
                return;
            // The superview test covers a view that was taken out or moved elsewhere during the
            // fade.
            if (v && v->superview() == this &&
                !((selected || highlighted) && selection != UITableViewCellSelectionStyleNone))
                v->removeFromSuperview();
        });
}

void UITableViewCell::setSeparatorInset(const UIEdgeInsets& insets)
{
    separatorInsets = insets;
    setNeedsLayout();
}

void UITableViewCell::setSeparator(UITableViewCellSeparatorStyle style, const UIColor& color, bool topLine,
                                   bool fullWidthBottom)
{
    // separatorSet lets the first call through even if its values equal the fields' initial ones,
    // since the line still has the constructor's colour then.
    if (separatorSet && style == separatorStyleShown && color == separatorColour && topLine == topLineShown &&
        fullWidthBottom == fullBottomLine)
        return;
    separatorSet = true;
    separatorStyleShown = style;
    separatorColour = color;
    topLineShown = topLine;
    const bool shown = style != UITableViewCellSeparatorStyleNone;
    separatorLine->setHidden(!shown);
    separatorLine->setBackgroundColor(color);
    // The top line is made on first need and afterwards only hidden, so a reused cell can show it
    // again.
    if (topLine && shown) {
        if (!topSeparatorLine) {
            topSeparatorLine = UIView::create();
            topSeparatorLine->setUserInteractionEnabled(false);
            addSubview(topSeparatorLine);
        }
        topSeparatorLine->setBackgroundColor(color);
        topSeparatorLine->setHidden(false);
    } else if (topSeparatorLine) {
        topSeparatorLine->setHidden(true);
    }
    fullBottomLine = fullWidthBottom;
    setNeedsLayout();
}

void UITableViewCell::setTrailingInset(CGFloat inset)
{
    if (inset != trailingInset) {
        trailingInset = inset;
        setNeedsLayout();
    }
}

// A negative offset counts as 0. A positive offset with a null button keeps the present button and
// only moves it; offset 0 removes and releases it.
void UITableViewCell::setDeleteReveal(CGFloat offset, std::shared_ptr<UIButton> button)
{
    revealOffset = std::max<CGFloat>(0, offset);
    if (revealOffset > 0 && button) {
        if (deleteControl != button) {
            if (deleteControl)
                deleteControl->removeFromSuperview();
            deleteControl = std::move(button);
        }
        if (deleteControl->superview() != this)
            addSubview(deleteControl);
    } else if (revealOffset <= 0 && deleteControl) {
        deleteControl->removeFromSuperview();
        deleteControl.reset();
    }
    // The sliding content must not show outside the row while the button is out.
    setClipsToBounds(revealOffset > 0);
    setNeedsLayout();
    // Frames take the new offset before the call returns, so a caller's animation block can
    // animate the slide.
    layoutIfNeeded();
}

void UITableViewCell::prepareForReuse()
{
    // Sets the flags directly, so one update covers both and no subclass setter runs. Texts, image
    // and accessory are left as they are for the next row to replace.
    highlighted = selected = false;
    updateBackgrounds(false);
    if (revealOffset > 0 || deleteControl)
        setDeleteReveal(0, nullptr);
    setAlpha(1);
}

void UITableViewCell::layoutSubviews()
{
    const CGRect b = bounds();
    const CGFloat w = b.size.width, h = b.size.height;
    // The trailing inset narrows the content and accessory only; backgrounds and separators keep
    // the full width w.
    const CGFloat usable = std::max<CGFloat>(0, w - trailingInset);
    const CGFloat dx = -revealOffset;

    if (background)
        background->setFrame(CGRectMake(dx, 0, w, h));
    for (const auto& v : {selectedBackground, defaultSelectedBackground})
        if (v && v->superview() == this)
            v->setFrame(CGRectMake(dx, 0, w, h));

    UIView* shownAccessory = customAccessory ? customAccessory.get() : glyph.get();
    CGFloat contentWidth = usable, rightPad = margin;
    if (shownAccessory != nullptr) {
        const CGSize s = shownAccessory->frame().size;
        // With w 320, no inset and an accessory 10 wide, ax is 295 and the content gets 290.
        const CGFloat ax = usable - margin - s.width;
        shownAccessory->setFrame(CGRectMake(ax + dx, std::round((h - s.height) / 2), s.width, s.height));
        contentWidth = std::max<CGFloat>(0, ax - accessoryGap);
        rightPad = accessoryGap;
    }
    content->setFrame(CGRectMake(dx, 0, contentWidth, h));

    // The style's views.
    CGFloat x = margin;
    const bool hasImage = image->image() != nullptr;
    image->setHidden(!hasImage);
    if (hasImage) {
        CGSize s = image->image()->size();
        // Only a taller image is scaled, keeping its proportions: 88 x 88 in a 44 point row
        // becomes 44 x 44, and the text then starts at 74.
        if (s.height > h && s.height > 0)
            s = {s.width * h / s.height, h};
        image->setFrame(CGRectMake(margin, std::round((h - s.height) / 2), s.width, s.height));
        x = margin + s.width + margin;
    }
    const CGFloat avail = std::max<CGFloat>(0, contentWidth - x - rightPad);
    const bool hasDetail = detail && !detail->text().empty();
    if (cellStyle == UITableViewCellStyleValue1 && hasDetail) {
        const CGFloat textWidth = text->sizeThatFits({avail, h}).width;
        const CGFloat detailWidth = detail->sizeThatFits({avail, h}).width;
        // The detail gets its natural width up to what the text leaves, but may claim half the row
        // from a long text. With avail 270 and a detail 200 wide, a text of 100 leaves it 162; a
        // text of 250 leaves only 12, so it takes 135 and the text is cut to 127.
        const CGFloat dw = std::min(detailWidth, std::max(avail - textWidth - labelGap, avail / 2));
        detail->setFrame(CGRectMake(x + avail - dw, 0, dw, h));
        text->setFrame(CGRectMake(x, 0, std::max<CGFloat>(0, avail - dw - labelGap), h));
    } else if (cellStyle == UITableViewCellStyleSubtitle && hasDetail) {
        const CGFloat th = text->font()->lineHeight(), dh = detail->font()->lineHeight();
        // Centres both lines as one block: heights 20 and 14 in a 44 point row put the text at 5
        // and the detail at 25.
        const CGFloat top = std::round((h - th - dh) / 2);
        text->setFrame(CGRectMake(x, top, avail, th));
        detail->setFrame(CGRectMake(x, top + th, avail, dh));
    } else {
        // An empty detail gives the text the whole width, and the detail's old frame is collapsed
        // to zero width.
        text->setFrame(CGRectMake(x, 0, avail, h));
        if (detail)
            detail->setFrame(CGRectMake(x, 0, 0, h));
    }

    const CGFloat left = fullBottomLine ? 0 : separatorInsets.left;
    const CGFloat right = fullBottomLine ? 0 : separatorInsets.right;
    separatorLine->setFrame(CGRectMake(left, h - cellHairline, std::max<CGFloat>(0, w - left - right), cellHairline));
    // Raised on each layout, so that views added to the cell later don't cover the line.
    bringSubviewToFront(separatorLine.get());
    if (topSeparatorLine)
        topSeparatorLine->setFrame(CGRectMake(0, 0, w, cellHairline));

    // With w 320, inset 15 and offset 80, the button spans 225 to 305; content without an
    // accessory is 305 wide from -80, so it ends exactly where the button begins. Raising the
    // button after the separator keeps the line from crossing it.
    if (deleteControl) {
        // The revealed part of the button, beside the slid content: it ends where the content area does, so with the
        // table's index bar shown it lies wholly left of the bar.
        deleteControl->setFrame(CGRectMake(usable - revealOffset, 0, revealOffset, h));
        bringSubviewToFront(deleteControl.get());
    }
}
