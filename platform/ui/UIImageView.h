#pragma once
// A view showing an image placed by its content mode (scaled to fill, aspect fit or fill, or at its own size
// against an edge); template images take the view's tint colour. The image is the layer's contents, so it
// extends past the bounds unless the view clips.
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

class UIImageView : public UIView
{
public:
    explicit UIImageView(const CGRect& frame = CGRectZero);
    /// A view the size of the image.
    explicit UIImageView(std::shared_ptr<UIImage> image);
    static std::shared_ptr<UIImageView> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<UIImageView>(frame);
    }
    static std::shared_ptr<UIImageView> createWithImage(std::shared_ptr<UIImage> image)
    {
        return std::make_shared<UIImageView>(std::move(image));
    }

    std::shared_ptr<UIImage> image() const { return shown; }
    void setImage(std::shared_ptr<UIImage> image);
    std::shared_ptr<UIImage> highlightedImage() const { return highlightedShown; }
    void setHighlightedImage(std::shared_ptr<UIImage> image);
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool value);

    void setContentMode(UIViewContentMode mode) override;
    void setTintColor(std::optional<UIColor> color);
    CGSize sizeThatFits(CGSize size) const override;
    void didMoveToSuperview() override;

private:
    void updateContents();

    std::shared_ptr<UIImage> shown;
    std::shared_ptr<UIImage> highlightedShown;
    bool highlighted = false;
};
