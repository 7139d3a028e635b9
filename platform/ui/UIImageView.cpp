#include "platform/ui/UIImageView.h"

namespace
{
const std::string& gravityFor(UIViewContentMode mode)
{
    switch (mode) {
    case UIViewContentModeScaleAspectFit:
        return kCAGravityResizeAspect;
    case UIViewContentModeScaleAspectFill:
        return kCAGravityResizeAspectFill;
    case UIViewContentModeCenter:
        return kCAGravityCenter;
    case UIViewContentModeTop:
        return kCAGravityTop;
    case UIViewContentModeBottom:
        return kCAGravityBottom;
    case UIViewContentModeLeft:
        return kCAGravityLeft;
    case UIViewContentModeRight:
        return kCAGravityRight;
    case UIViewContentModeTopLeft:
        return kCAGravityTopLeft;
    case UIViewContentModeTopRight:
        return kCAGravityTopRight;
    case UIViewContentModeBottomLeft:
        return kCAGravityBottomLeft;
    case UIViewContentModeBottomRight:
        return kCAGravityBottomRight;
    default:
        return kCAGravityResize;
    }
}
} // namespace

UIImageView::UIImageView(const CGRect& frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
    updateContents();
}

UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIImageView(image ? CGRectMake(0, 0, image->size().width, image->size().height) : CGRectZero)
{
    setImage(std::move(image));
}

void UIImageView::setImage(std::shared_ptr<UIImage> image)
{
    shown = std::move(image);
    updateContents();
}

void UIImageView::setHighlightedImage(std::shared_ptr<UIImage> image)
{
    highlightedShown = std::move(image);
    updateContents();
}

void UIImageView::setHighlighted(bool value)
{
    highlighted = value;
    updateContents();
}

void UIImageView::setContentMode(UIViewContentMode mode)
{
    UIView::setContentMode(mode);
    updateContents();
}

void UIImageView::setTintColor(std::optional<UIColor> color)
{
    UIView::setTintColor(color);
    updateContents();
}

void UIImageView::didMoveToSuperview()
{
    updateContents();
}

CGSize UIImageView::sizeThatFits(CGSize) const
{
    return shown ? shown->size() : CGSizeZero;
}

void UIImageView::updateContents()
{
    layer().setContents(highlighted && highlightedShown ? highlightedShown : shown);
    layer().setContentsGravity(gravityFor(contentMode()));
    layer().setContentsTint(tintColor());
}
