#include "app/browser/VRLAlbumTracksHeaderView.h"

#include "app/browser/VRLListCellStyle.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"

namespace VRLAlbumTracksHeaderView
{

namespace
{

void addLine(UIView& header, double x, double y, double width, double height, const std::string& font, double size,
             const UIColor& color, const std::string& text)
{
    auto label = UILabel::create(CGRectMake(x, y, width, height));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextAlignment(NSTextAlignmentLeft);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::fontWithName(font, size));
    label->setTextColor(color);
    label->setText(text);
    header.addSubview(label);
}

/// Adds to a header that holds only its shade the artwork (the one given, else a new one showing the default
/// image), the text lines and the bottom line; gives the artwork view (null for texts none).
std::shared_ptr<UIImageView> fillHeader(UIView& header, std::shared_ptr<UIImageView> artwork,
                                        const std::optional<Texts>& texts)
{
    const double width = header.bounds().size.width, height = header.bounds().size.height;
    if (!texts.has_value()) {
        artwork.reset();
    } else {
        if (artwork == nullptr) {
            artwork = UIImageView::create(CGRectInset(CGRectMake(0, 0, height, height), 8, 8));
            artwork->setBackgroundColor(UIColor::clearColor());
            artwork->setImage(UIImage::imageNamed("ArtworkAlbums"));
            artwork->setContentMode(UIViewContentModeScaleAspectFill);
            artwork->setClipsToBounds(true);
        }
        header.addSubview(artwork);

        const CGRect art = artwork->frame();
        const double x = CGRectGetMaxX(art) + 8, y = CGRectGetMinY(art);
        const double lineWidth = width - x;
        addLine(header, x, y, lineWidth, 24, "HelveticaNeue-Light", 20, VRLListCellStyle::titleColor(),
                texts->albumTitle);
        if (texts->albumArtist.has_value()) {
            // The variant with the album artist: every line below it moves down by its height.
            addLine(header, x, y + 24, lineWidth, 18, "HelveticaNeue", 14, VRLBrowserTheme::labelColor(),
                    *texts->albumArtist);
            addLine(header, x, y + 42, lineWidth, 16, "HelveticaNeue", 12, VRLBrowserTheme::descriptionLabelColor(),
                    texts->songCountAndMinutes);
            if (texts->year.has_value())
                addLine(header, x, y + 58, lineWidth, 16, "HelveticaNeue", 12, VRLBrowserTheme::descriptionLabelColor(),
                        *texts->year);
        } else {
            addLine(header, x, y + 24, lineWidth, 16, "HelveticaNeue", 12, VRLBrowserTheme::descriptionLabelColor(),
                    texts->songCountAndMinutes);
            if (texts->year.has_value())
                addLine(header, x, y + 40, lineWidth, 16, "HelveticaNeue", 12, VRLBrowserTheme::labelColor(0.8),
                        *texts->year);
        }
    }

    auto line = UIView::create(CGRectMake(0, height - 1, width, 1));
    line->setBackgroundColor(VRLBrowserTheme::tableViewSeparatorColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    line->setAlpha(0.4);
    header.addSubview(line);
    return artwork;
}

} // namespace

Header make(double width, double height, const std::optional<Texts>& texts)
{
    Header result;
    result.view = UIView::create(CGRectMake(0, 0, width, height));
    // Opaque, so that the rows that scroll under the pinned header do not show through it: the header colour is
    // translucent, and the screen's background (which lies behind the clear table) is put under it, so that the
    // header looks as it always did.
    result.view->setBackgroundColor(VRLBrowserTheme::backgroundColor());
    result.view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto shade = UIView::create(CGRectMake(0, 0, width, height));
    shade->setBackgroundColor(VRLBrowserTheme::tableViewHeaderBackgroundColor());
    shade->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    result.view->addSubview(shade);
    result.artwork = fillHeader(*result.view, nullptr, texts);
    return result;
}

std::shared_ptr<UIImageView> update(UIView& header, const std::optional<Texts>& texts)
{
    // Everything above the shade (the first view) goes; the artwork is put back with its picture.
    const std::vector<std::shared_ptr<UIView>> views = header.subviews();
    std::shared_ptr<UIImageView> artwork;
    for (size_t i = 1; i < views.size(); ++i) {
        if (auto image = std::dynamic_pointer_cast<UIImageView>(views[i]))
            artwork = std::move(image);
        views[i]->removeFromSuperview();
    }
    return fillHeader(header, std::move(artwork), texts);
}

} // namespace VRLAlbumTracksHeaderView
