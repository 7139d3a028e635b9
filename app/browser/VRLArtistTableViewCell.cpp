#include "app/browser/VRLArtistTableViewCell.h"

#include "app/browser/VRLListCellStyle.h"

#include <cmath>

VRLArtistTableViewCell::VRLArtistTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier)
{
    artist = VRLListCellStyle::label("HelveticaNeue-Light", 20, VRLListCellStyle::titleColor());
    description = VRLListCellStyle::label("HelveticaNeue", 14, VRLBrowserTheme::descriptionLabelColor());
    artworkView = VRLListCellStyle::artworkView();
    for (const std::shared_ptr<UIView>& view :
         std::initializer_list<std::shared_ptr<UIView>>{artist, description, artworkView})
        contentView()->addSubview(view);
}

void VRLArtistTableViewCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    artworkView->setFrame(calcArtworkViewFrame());
    artist->setFrame(calcArtistLabelFrame());
    description->setFrame(calcDescriptionLabelFrame());
}

CGRect VRLArtistTableViewCell::calcArtworkViewFrame() const
{
    const CGRect b = contentView()->bounds();
    const double side = std::trunc(b.size.height - 4);
    return CGRectMake(CGRectGetMinX(b) + 2, CGRectGetMinY(b) + 2, side, side);
}

CGRect VRLArtistTableViewCell::calcLabelFrame() const
{
    const CGRect b = contentView()->bounds();
    const double x = CGRectGetMaxX(calcArtworkViewFrame()) + 8;
    return CGRectMake(x, std::trunc(CGRectGetMidY(b) - 21), CGRectGetMaxX(b) - x, 42);
}

CGRect VRLArtistTableViewCell::calcArtistLabelFrame() const
{
    const CGRect block = calcLabelFrame();
    return CGRectMake(block.origin.x, block.origin.y, block.size.width, 24);
}

CGRect VRLArtistTableViewCell::calcDescriptionLabelFrame() const
{
    const CGRect block = calcLabelFrame();
    return CGRectMake(block.origin.x, block.origin.y + 24, block.size.width, 18);
}
