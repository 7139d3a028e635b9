/*
 * Keeps titles, colours and images per state and resolves them into three subviews: background,
 * image and label. The setters and stateDidChange() all end in refresh(), which looks up the
 * values for the current state, pushes them into the subviews and lays them out at once, so frames
 * are up to date when a setter returns. Lookups fall back to the normal state, and a highlighted
 * custom button may swap in a darkened copy that is cached per source image. sizeThatFits()
 * measures from the same current values without touching the subviews.
 */
#include "platform/ui/UIButton.h"

#include <algorithm>

namespace
{
// How much of its brightness a highlighted custom button's image keeps.
constexpr float highlightedBrightness = 0.6f;
// The alpha of a system button's title while highlighted.
constexpr double systemHighlightedAlpha = 0.2;
} // namespace

UIButton::UIButton(const CGRect& frame, UIButtonType buttonType)
    : UIControl(frame), type(buttonType), background(UIImageView::create()), image(UIImageView::create()),
      label(UILabel::create())
{
    // The subviews take no touches themselves, which leaves them to the button.
    background->setUserInteractionEnabled(false);
    image->setUserInteractionEnabled(false);
    label->setUserInteractionEnabled(false);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setBackgroundColor(std::nullopt);
    // Order matters: the background goes in first so that the image and the title are drawn over
    // it.
    addSubview(background);
    addSubview(image);
    addSubview(label);
    // Needs all three subviews in place. During construction the virtual layoutSubviews() it calls
    // is this class's own, even when a subclass is being built.
    refresh();
}

template <typename T> T UIButton::lookup(const std::map<unsigned, T>& values, unsigned state)
{
    // The last test skips a null image or an empty optional, so storing either for a state
    // restores the normal value. An optional holding "" still counts as a value: a highlighted
    // title of "" shows blank, while nullopt shows the normal title.
    if (auto it = values.find(state); it != values.end() && it->second)
        return it->second;
    if (auto it = values.find(UIControlStateNormal); it != values.end())
        return it->second;
    return T{};
}

std::optional<std::string> UIButton::titleForState(unsigned s) const
{
    return lookup(titles, s);
}
void UIButton::setTitle(std::optional<std::string> title, unsigned s)
{
    titles[s] = std::move(title);
    refresh();
}
std::optional<UIColor> UIButton::titleColorForState(unsigned s) const
{
    return lookup(titleColors, s);
}
void UIButton::setTitleColor(std::optional<UIColor> color, unsigned s)
{
    titleColors[s] = color;
    refresh();
}
std::shared_ptr<UIImage> UIButton::imageForState(unsigned s) const
{
    return lookup(images, s);
}
void UIButton::setImage(std::shared_ptr<UIImage> img, unsigned s)
{
    images[s] = std::move(img);
    refresh();
}
std::shared_ptr<UIImage> UIButton::backgroundImageForState(unsigned s) const
{
    return lookup(backgrounds, s);
}
void UIButton::setBackgroundImage(std::shared_ptr<UIImage> img, unsigned s)
{
    backgrounds[s] = std::move(img);
    refresh();
}

std::string UIButton::currentTitle() const
{
    return titleForState(state()).value_or("");
}

UIColor UIButton::currentTitleColor() const
{
    if (auto c = titleColorForState(state()))
        return *c;
    // The defaults depend on the type: a custom button stays white even when disabled, and only a
    // system button goes grey or uses the tint.
    if (type == UIButtonTypeCustom)
        return UIColor::whiteColor();
    if (!isEnabled())
        return UIColor::colorWithWhite(0.6, 1);
    const UIColor tint = tintColor();
    // The fade multiplies the tint's own alpha, so a tint at 0.5 is drawn at 0.1 while
    // highlighted.
    return isHighlighted() ? tint.colorWithAlphaComponent(tint.alpha() * systemHighlightedAlpha) : tint;
}

std::shared_ptr<UIImage> UIButton::currentImage() const
{
    return imageForState(state());
}
std::shared_ptr<UIImage> UIButton::currentBackgroundImage() const
{
    return backgroundImageForState(state());
}

void UIButton::setAdjustsImageWhenHighlighted(bool value)
{
    darkenWhenHighlighted = value;
    refresh();
}
void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets)
{
    imageInsets = insets;
    refresh();
}
void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets)
{
    titleInsets = insets;
    refresh();
}

std::shared_ptr<UIImage> UIButton::darkenedImage(const std::shared_ptr<UIImage>& img)
{
    if (!img)
        return nullptr;
    juce::Image pixels = img->juceImage().convertedToFormat(juce::Image::ARGB);
    // The conversion can hand back the same shared pixels when the image is already ARGB; without
    // this copy the loop would darken the source image too.
    pixels.duplicateIfShared();
    juce::Image::BitmapData data(pixels, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x) {
            const auto c = data.getPixelColour(x, y);
            data.setPixelColour(x, y, c.withMultipliedBrightness(highlightedBrightness));
        }
    // Passing on the source's scale keeps the copy the same size in the layout.
    return UIImage::imageWithJuceImage(pixels, img->scale());
}

std::shared_ptr<UIImage> UIButton::shown(const std::shared_ptr<UIImage>& img, bool ownHighlighted) const
{
    // A custom button darkens an image that is not its own highlighted one while highlighted.
    if (!img || !isHighlighted() || ownHighlighted || !darkenWhenHighlighted || type != UIButtonTypeCustom)
        return img;
    // The key is a bare address, which a new image may reuse after the old one is freed. The weak
    // pointer detects that, and the copy is then made again; it also keeps the cache from holding
    // source images alive.
    auto& slot = darkened[img.get()];
    if (slot.first.lock() != img || !slot.second)
        slot = {img, darkenedImage(img)};
    return slot.second;
}

void UIButton::stateDidChange()
{
    refresh();
}

void UIButton::refresh()
{
    const unsigned s = state();
    // Tells whether the current state has a value of its own rather than one borrowed from normal.
    // An image made for the highlighted state is shown as given, while a borrowed one may be
    // darkened.
    auto has = [s](const auto& values) {
        auto it = values.find(s);
        return s != UIControlStateNormal && it != values.end() && it->second;
    };
    background->setImage(shown(currentBackgroundImage(), has(backgrounds)));
    image->setImage(shown(currentImage(), has(images)));
    label->setText(currentTitle());
    label->setTextColor(currentTitleColor());
    label->setHidden(currentTitle().empty());
    // Tested after the images are set above, since it asks the views what they now hold.
    image->setHidden(!image->image());
    background->setHidden(!background->image());
    layoutSubviews();
    setNeedsDisplay();
}

void UIButton::layoutSubviews()
{
    const CGRect b = bounds();
    background->setFrame(b);
    // Taken from the view, so the layout measures the image actually shown, darkened or not.
    const auto img = image->image();
    const CGSize imageSize = img ? img->size() : CGSize{0, 0};
    const std::string title = currentTitle();
    CGSize titleSize{0, 0};
    if (!title.empty() && label->numberOfLines() != 1) {
        // A title label of several lines wraps within the width its edge insets leave.
        const double room = std::max(0.0, b.size.width - imageSize.width - titleInsets.left - titleInsets.right);
        titleSize = label->sizeThatFits({room, 0});
        titleSize.width = std::min(titleSize.width, room);
    } else if (!title.empty()) {
        titleSize = sizeWithAttributes(title, label->font());
        // Rounded up so that a fraction of a point does not cut the text: 57.2 becomes 58. The
        // limit here is the width left beside the image; title insets are not subtracted, they
        // only shift the label later.
        titleSize.width = std::min(std::ceil(titleSize.width), std::max(0.0, b.size.width - imageSize.width));
        titleSize.height = std::ceil(titleSize.height);
    }
    // Image and title are aligned as one block. Centred in a width of 200, a 20 wide image and an
    // 80 wide title start at 50, which puts the title at 70 before insets.
    const double total = imageSize.width + titleSize.width;
    double x = b.origin.x;
    switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignmentLeft:
        break;
    case UIControlContentHorizontalAlignmentRight:
        x += b.size.width - total;
        break;
    case UIControlContentHorizontalAlignmentCenter:
    case UIControlContentHorizontalAlignmentFill:
        x += (b.size.width - total) / 2;
        break;
    }
    auto place = [&](CGSize size, double left, const UIEdgeInsets& in) {
        double y = b.origin.y;
        switch (contentVerticalAlignment()) {
        case UIControlContentVerticalAlignmentTop:
            y += in.top;
            break;
        case UIControlContentVerticalAlignmentBottom:
            y += b.size.height - size.height - in.bottom;
            break;
        case UIControlContentVerticalAlignmentCenter:
        case UIControlContentVerticalAlignmentFill:
            // Insets move a centred item by half their difference: top 10 and bottom 0 push it
            // down by 5.
            y += (b.size.height - size.height) / 2 + (in.top - in.bottom) / 2;
        }
        double dx = 0;
        switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignmentLeft:
            dx = in.left;
            break;
        case UIControlContentHorizontalAlignmentRight:
            dx = -in.right;
            break;
        default:
            // Centre and fill also use half the difference, so left 10 and right 4 give a shift of
            // 3; the size is untouched.
            dx = (in.left - in.right) / 2;
        }
        return CGRectMake(left + dx, y, size.width, size.height);
    };
    image->setFrame(place(imageSize, x, imageInsets));
    // Starts from the image's position before its insets, so moving the image with imageInsets
    // leaves the title where it is.
    label->setFrame(place(titleSize, x + imageSize.width, titleInsets));
}

// The offered size is ignored, so the result depends only on the content; edge insets are not
// added.
CGSize UIButton::sizeThatFits(CGSize) const
{
    CGSize size{0, 0};
    if (auto img = currentImage())
        size = img->size();
    const std::string title = currentTitle();
    if (!title.empty()) {
        const CGSize t = sizeWithAttributes(title, label->font());
        size.width += std::ceil(t.width);
        size.height = std::max(size.height, std::ceil(t.height));
    }
    if (auto bg = currentBackgroundImage()) {
        // The background acts as a minimum size: content of 71 by 20 over a 100 by 30 background
        // gives 100 by 30.
        size.width = std::max(size.width, bg->size().width);
        size.height = std::max(size.height, bg->size().height);
    }
    return size;
}
