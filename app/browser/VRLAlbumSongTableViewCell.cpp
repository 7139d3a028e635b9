/*
 * Builds one track row from four labels and a now-playing mark, and keeps its look in step with
 * two flags. The setters store a flag and reapply only what depends on it: playing swaps the track
 * number for the mark, playable changes the labels' opacity. Positions are handled apart from
 * both, by layoutLabels, which runs on each layout pass and can be called after a text change.
 */
#include "app/browser/VRLAlbumSongTableViewCell.h"

#include "app/browser/VRLListCellStyle.h"

#include <cmath>

VRLAlbumSongTableViewCell::VRLAlbumSongTableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier)
{
    nowPlayingImage = VRLListCellStyle::nowPlayingView(false);
    trackNumber = VRLListCellStyle::label("HelveticaNeue", 12, VRLBrowserTheme::descriptionLabelColor());
    trackNumber->setTextAlignment(NSTextAlignmentRight);
    // The number's column is only 24 points wide, so a long number shrinks to fit.
    trackNumber->setAdjustsFontSizeToFitWidth(true);
    title = VRLListCellStyle::label("HelveticaNeue-Light", 14, VRLBrowserTheme::labelColor());
    duration = VRLListCellStyle::label("HelveticaNeue", 12, VRLBrowserTheme::descriptionLabelColor());
    duration->setTextAlignment(NSTextAlignmentRight);
    duration->setAdjustsFontSizeToFitWidth(true);
    format = VRLListCellStyle::label("HelveticaNeue", 12, VRLBrowserTheme::descriptionLabelColor());
    format->setTextAlignment(NSTextAlignmentRight);

    for (const std::shared_ptr<UIView>& view :
         std::initializer_list<std::shared_ptr<UIView>>{nowPlayingImage, trackNumber, title, duration, format})
        contentView()->addSubview(view);
    // Applies the default flags, so a new cell starts with the mark hidden and the labels at full
    // opacity.
    update();
    updateAlpha();
}

void VRLAlbumSongTableViewCell::setNowPlaying(bool value)
{
    isNowPlaying = value;
    update();
}

void VRLAlbumSongTableViewCell::setPlayable(bool value)
{
    isPlayable = value;
    updateAlpha();
}

void VRLAlbumSongTableViewCell::update()
{
    nowPlayingImage->setHidden(!isNowPlaying);
    trackNumber->setHidden(isNowPlaying);
}

void VRLAlbumSongTableViewCell::updateAlpha()
{
    // Only the labels are dimmed; the mark keeps its own opacity.
    const double alpha = isPlayable ? 1.0 : VRLListCellStyle::kDimmedAlpha;
    for (UIView* view : std::initializer_list<UIView*>{trackNumber.get(), title.get(), duration.get(), format.get()})
        view->setAlpha(alpha);
}

void VRLAlbumSongTableViewCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    layoutLabels();
}

void VRLAlbumSongTableViewCell::layoutLabels()
{
    // The title ends before the format, which is sized to its text first.
    trackNumber->setFrame(calcTrackNumberLabelFrame());
    duration->setFrame(calcDurationLabelFrame());
    format->setFrame(calcFormatLabelFrame());
    title->setFrame(calcTitleLabelFrame());
    nowPlayingImage->setFrame(calcNowPlayingViewFrame());
}

CGRect VRLAlbumSongTableViewCell::calcTrackNumberLabelFrame() const
{
    const CGRect b = contentView()->bounds();
    return CGRectMake(CGRectGetMinX(b), CGRectGetMinY(b), 24, b.size.height);
}

CGRect VRLAlbumSongTableViewCell::calcDurationLabelFrame() const
{
    const CGRect b = contentView()->bounds();
    // The label spans almost the whole row, and its right alignment puts the text at the edge: in
    // a row 320 wide starting at 0, the text ends at 306.
    return CGRectMake(CGRectGetMinX(b), CGRectGetMinY(b), CGRectGetMaxX(b) - CGRectGetMinX(b) - 14, b.size.height);
}

CGRect VRLAlbumSongTableViewCell::calcFormatLabelFrame() const
{
    const CGRect b = contentView()->bounds();
    const double width = VRLListCellStyle::fittedWidth(*format);
    // The right edge is fixed 58 points from the row's end and the label grows leftwards: at width
    // 320 a text 40 wide runs from 222 to 262.
    return CGRectMake(CGRectGetMaxX(b) - 58 - width, CGRectGetMinY(b) + 11, width, b.size.height);
}

CGRect VRLAlbumSongTableViewCell::calcTitleLabelFrame() const
{
    const CGRect b = contentView()->bounds();
    const double x = CGRectGetMinX(b) + 36;
    // Starting 36 in and taking 46 off the format's left edge leaves a gap of 10. With the format
    // at 222 the title is 176 wide and ends at 212. The format's frame must already be current.
    return CGRectMake(x, CGRectGetMinY(b), CGRectGetMinX(format->frame()) - CGRectGetMinX(b) - 46, b.size.height);
}

CGRect VRLAlbumSongTableViewCell::calcNowPlayingViewFrame() const
{
    const CGRect b = contentView()->bounds();
    // Half of 24 centres the mark, and truncation keeps its offset whole: a row 45 high from 0
    // gives 22.5 - 12 = 10.5, so y is 10.
    return CGRectMake(CGRectGetMinX(b) + 5, std::trunc(CGRectGetMidY(b) - 12), 24, 24);
}
