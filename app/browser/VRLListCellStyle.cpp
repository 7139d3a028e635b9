/*
 * Creates the colour, labels and image views that table cells have in common, and measures labels;
 * it keeps no state, so placing the views is left to the caller.
 */
#include "app/browser/VRLListCellStyle.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace VRLListCellStyle
{

UIColor titleColor()
{
    return UIColor::colorWithRed(78 / 255.0, 184 / 255.0, 236 / 255.0, 1);
}

std::shared_ptr<UILabel> label(const std::string& fontName, double size, const UIColor& color)
{
    auto label = UILabel::create();
    label->setFont(UIFont::fontWithName(fontName, size));
    label->setTextColor(color);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

std::shared_ptr<UIImageView> artworkView()
{
    auto view = UIImageView::create();
    view->setContentMode(UIViewContentModeScaleAspectFill);
    // Aspect-fill can scale an image beyond the view's edges; without clipping, the excess would
    // be drawn over neighbouring content.
    view->setClipsToBounds(true);
    return view;
}

std::shared_ptr<UIImageView> nowPlayingView(bool shaded)
{
    auto view = UIImageView::createWithImage(UIImage::imageNamed("NowPlaying"));
    view->setContentMode(UIViewContentModeScaleAspectFit);
    if (shaded)
        view->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.6));
    return view;
}

double fittedWidth(const UILabel& label)
{
    // The current frame size is the limit given to the measurement, so the frame has to be set
    // first.
    return label.sizeThatFits(label.frame().size).width;
}

} // namespace VRLListCellStyle
