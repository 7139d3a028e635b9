#pragma once
// Buttons: a control showing a title, an image and a background image chosen by its state (a state without its
// own value takes the normal state's). Custom buttons show exactly what they are given (titles white by default,
// images darkened while highlighted when adjustsImageWhenHighlighted); system buttons draw their title in the tint
// colour and fade it while highlighted. Image and title sit side by side, placed by the content alignment and
// shifted by their edge insets; a title label allowed several lines wraps within the width its insets leave.
#include "platform/ui/UIControl.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

enum UIButtonType { UIButtonTypeCustom = 0, UIButtonTypeSystem = 1, UIButtonTypeRoundedRect = UIButtonTypeSystem };

class UIButton : public UIControl
{
public:
    explicit UIButton(const CGRect& frame = CGRectZero, UIButtonType type = UIButtonTypeCustom);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type)
    {
        return std::make_shared<UIButton>(CGRectZero, type);
    }

    UIButtonType buttonType() const { return type; }

    std::optional<std::string> titleForState(unsigned state) const;
    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<UIColor> titleColorForState(unsigned state) const;
    void setTitleColor(std::optional<UIColor> color, unsigned state);
    std::shared_ptr<UIImage> imageForState(unsigned state) const;
    void setImage(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> backgroundImageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state);

    /// What the button shows in its current state.
    std::string currentTitle() const;
    UIColor currentTitleColor() const;
    std::shared_ptr<UIImage> currentImage() const;
    std::shared_ptr<UIImage> currentBackgroundImage() const;

    /// The label that shows the title (its font is the title's font) and the view that shows the image.
    UILabel* titleLabel() const { return label.get(); }
    UIImageView* imageView() const { return image.get(); }

    bool adjustsImageWhenHighlighted() const { return darkenWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool value);
    UIEdgeInsets imageEdgeInsets() const { return imageInsets; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets titleEdgeInsets() const { return titleInsets; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets);

    /// The image darkened as a highlighted custom button shows it (alpha kept).
    static std::shared_ptr<UIImage> darkenedImage(const std::shared_ptr<UIImage>& image);

    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override { return sizeThatFits(bounds().size); }

protected:
    void stateDidChange() override;

private:
    template <typename T> static T lookup(const std::map<unsigned, T>& values, unsigned state);
    void refresh();
    std::shared_ptr<UIImage> shown(const std::shared_ptr<UIImage>& img, bool ownHighlighted) const;

    UIButtonType type;
    std::map<unsigned, std::optional<std::string>> titles;
    std::map<unsigned, std::optional<UIColor>> titleColors;
    std::map<unsigned, std::shared_ptr<UIImage>> images;
    std::map<unsigned, std::shared_ptr<UIImage>> backgrounds;
    std::shared_ptr<UIImageView> background;
    std::shared_ptr<UIImageView> image;
    std::shared_ptr<UILabel> label;
    bool darkenWhenHighlighted = true;
    UIEdgeInsets imageInsets = UIEdgeInsetsZero;
    UIEdgeInsets titleInsets = UIEdgeInsetsZero;
    mutable std::map<const UIImage*, std::pair<std::weak_ptr<UIImage>, std::shared_ptr<UIImage>>> darkened;
};
