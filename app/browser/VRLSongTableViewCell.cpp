/*
 * Builds and lays out the views of one song row. The constructor makes the subviews once; after
 * that two independent flags drive them, one hiding or showing the mark, the other setting the
 * alpha of everything else. Each layout pass computes the frames again from right to left along
 * the bottom line: the format takes its width first, the artist stops short of it and the album
 * fills the space between.
 */
#include "app/browser/VRLSongTableViewCell.h"

#include "app/browser/VRLListCellStyle.h"

#include <algorithm>
#include <cmath>

VRLSongTableViewCell::VRLSongTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier)
{
    title = VRLListCellStyle::label("HelveticaNeue-Light", 20, VRLListCellStyle::titleColor());
    title->setOpaque(true);
    format = VRLListCellStyle::label("HelveticaNeue", 12, VRLBrowserTheme::descriptionLabelColor());
    artist = VRLListCellStyle::label("HelveticaNeue", 14, VRLBrowserTheme::labelColor());
    album = VRLListCellStyle::label("HelveticaNeue", 14, VRLBrowserTheme::descriptionLabelColor());
    artworkView = VRLListCellStyle::artworkView();
    nowPlayingImage = VRLListCellStyle::nowPlayingView(true);

    // Subviews added later are drawn above earlier ones, so the mark has to follow the artwork
    // whose frame it shares.
    for (const std::shared_ptr<UIView>& view :
         std::initializer_list<std::shared_ptr<UIView>>{artworkView, nowPlayingImage, title, format, artist, album})
        contentView()->addSubview(view);
    update();
    updateAlpha();
}

void VRLSongTableViewCell::setNowPlaying(bool value)
{
    isNowPlaying = value;
    update();
}

void VRLSongTableViewCell::setPlayable(bool value)
{
    isPlayable = value;
    updateAlpha();
}

void VRLSongTableViewCell::update()
{
    nowPlayingImage->setHidden(!isNowPlaying);
}

void VRLSongTableViewCell::updateAlpha()
{
    const double alpha = isPlayable ? 1.0 : VRLListCellStyle::kDimmedAlpha;
    for (UIView* view :
         std::initializer_list<UIView*>{artworkView.get(), title.get(), format.get(), artist.get(), album.get()})
        view->setAlpha(alpha);
}

void VRLSongTableViewCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    layoutLabels();
}

void VRLSongTableViewCell::layoutLabels()
{
    // In this order: the artist and album frames depend on the format's, sized to its text.
    artworkView->setFrame(calcArtworkViewFrame());
    title->setFrame(calcTitleLabelFrame());
    format->setFrame(calcFormatLabelFrame());
    artist->setFrame(calcArtistLabelFrame());
    album->setFrame(calcAlbumLabelFrame());
    nowPlayingImage->setFrame(calcNowPlayingViewFrame());
}

CGRect VRLSongTableViewCell::calcArtworkViewFrame() const
{
    const CGRect b = contentView()->bounds();
    // The side is the row height cut to whole points, then inset by 2 on each edge: a height of
    // 60.5 gives 60, so a 56 by 56 image.
    const double side = std::trunc(b.size.height);
    return CGRectInset(CGRectMake(b.origin.x, b.origin.y, side, side), 2, 2);
}

CGRect VRLSongTableViewCell::calcTitleLabelFrame() const
{
    const CGRect b = contentView()->bounds();
    const double x = CGRectGetMinX(b) + b.size.height + 6;
    return CGRectMake(x, CGRectGetMinY(b) + 6, CGRectGetMaxX(b) - x, 24);
}

CGRect VRLSongTableViewCell::calcFormatLabelFrame() const
{
    const CGRect b = contentView()->bounds();
    const double width = VRLListCellStyle::fittedWidth(*format);
    return CGRectMake(CGRectGetMaxX(b) - 12 - width, CGRectGetMaxY(b) - 22, width, 16);
}

CGRect VRLSongTableViewCell::calcArtistLabelFrame() const
{
    const CGRect b = contentView()->bounds();
    const double x = CGRectGetMinX(b) + b.size.height + 6;
    const double fitted = VRLListCellStyle::fittedWidth(*artist);
    // Leaves 60 points before the format for the album and its gaps: with x at 66 and the format
    // at 278, a long name is cut to 152.
    const double width = std::min(fitted, CGRectGetMinX(format->frame()) - x - 60);
    return CGRectMake(x, CGRectGetMaxY(b) - 24, width, 18);
}

CGRect VRLSongTableViewCell::calcAlbumLabelFrame() const
{
    const CGRect b = contentView()->bounds();
    const double x = CGRectGetMaxX(artist->frame()) + 4;
    // Starts 4 after the artist and ends 10 before the format. With the artist ending at 218 and
    // the format at 278, x is 222 and the width 46.
    return CGRectMake(x, CGRectGetMaxY(b) - 24, CGRectGetMinX(format->frame()) - CGRectGetMaxX(artist->frame()) - 14,
                      18);
}

CGRect VRLSongTableViewCell::calcNowPlayingViewFrame() const
{
    return artworkView->frame();
}
