#include "app/browser/VRLAlbumTableViewCell.h"

#include "app/browser/VRLListCellStyle.h"

#include <cmath>

VRLAlbumTableViewCell::VRLAlbumTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier)
{
    artworkView = VRLListCellStyle::artworkView();
    albumTitle = VRLListCellStyle::label("HelveticaNeue-Light", 16, VRLListCellStyle::titleColor());
    albumArtist = VRLListCellStyle::label("HelveticaNeue", 14, VRLBrowserTheme::labelColor());
    description = VRLListCellStyle::label("HelveticaNeue", 14, VRLBrowserTheme::descriptionLabelColor());
    nowPlayingImage = VRLListCellStyle::nowPlayingView(true);
    nowPlayingImage->setHidden(true);

    for (const std::shared_ptr<UIView>& view : std::initializer_list<std::shared_ptr<UIView>>{
             description, albumArtist, albumTitle, artworkView, nowPlayingImage})
        contentView()->addSubview(view);
}

void VRLAlbumTableViewCell::setNowPlaying(bool value)
{
    isNowPlaying = value;
    update();
}

void VRLAlbumTableViewCell::update()
{
    nowPlayingImage->setHidden(!isNowPlaying);
}

void VRLAlbumTableViewCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    artworkView->setFrame(calcArtworkViewFrame());
    albumTitle->setFrame(calcAlbumLabelFrame());
    albumArtist->setFrame(calcArtistLabelFrame());
    description->setFrame(calcDescriptionLabelFrame());
    nowPlayingImage->setFrame(calcNowPlayingViewFrame());
}

CGRect VRLAlbumTableViewCell::calcArtworkViewFrame() const
{
    const CGRect b = contentView()->bounds();
    const double side = std::trunc(b.size.height - 4);
    return CGRectMake(CGRectGetMinX(b) + 2, CGRectGetMinY(b) + 2, side, side);
}

std::pair<double, double> VRLAlbumTableViewCell::textColumn() const
{
    const double left = std::trunc(CGRectGetMaxX(calcArtworkViewFrame())) + 8;
    return {left, std::trunc(CGRectGetMaxX(contentView()->bounds())) - left};
}

CGRect VRLAlbumTableViewCell::calcAlbumLabelFrame() const
{
    const auto [left, width] = textColumn();
    return CGRectMake(left, std::trunc(CGRectGetMinY(contentView()->bounds())) + 8, width, 18);
}

CGRect VRLAlbumTableViewCell::calcArtistLabelFrame() const
{
    const auto [left, width] = textColumn();
    return CGRectMake(left, std::trunc(CGRectGetMaxY(contentView()->bounds())) - 40, width, 18);
}

CGRect VRLAlbumTableViewCell::calcDescriptionLabelFrame() const
{
    const auto [left, width] = textColumn();
    return CGRectMake(left, std::trunc(CGRectGetMaxY(contentView()->bounds())) - 26, width, 18);
}

CGRect VRLAlbumTableViewCell::calcNowPlayingViewFrame() const
{
    return calcArtworkViewFrame();
}
