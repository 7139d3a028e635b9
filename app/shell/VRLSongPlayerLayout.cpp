/*
 * Computes the player screen's frames from B and the status bar's height, stacking the rows from
 * the bottom up. The footer buttons stand on the bottom edge; volume slider, transport band,
 * position view, device and format lines, album and title each take their place from the row
 * below, and the artwork gets the space left at the top. A changed height or gap therefore shifts
 * the rows above it and can resize the artwork. Nothing is stored, so each call works out its
 * chain anew. The worked numbers below use a B of 375 by 667 at the origin without a status bar.
 */
#include "app/shell/VRLSongPlayerLayout.h"

#include "platform/ui/UIApplication.h"

#include <algorithm>
#include <cmath>

namespace
{

// The layout's fractional factors are single-precision constants used in double arithmetic.
constexpr double f(float v)
{
    // The widened value differs slightly from the decimal one, and truncation can turn that into a
    // whole point: 110 * 0.9f is just under 99 and truncates to 98, where a double 0.9 would give
    // 99.
    return static_cast<double>(v);
}
constexpr double kArtworkColumn = f(0.8f);
constexpr double kPositionWidth = f(0.912f);
constexpr double kVolumeWidth = f(0.74f);
constexpr double kFooterCell = f(0.141f);
constexpr double kFooterHeight = f(0.092f);
constexpr double kFooterRow = f(0.564f);
constexpr double kTransport = f(0.165f);
constexpr double kTransportSmall = f(0.12375f);
constexpr double kPlayButton = f(0.9f);
constexpr double kTitleLine = f(40.0f / 34.0f);
constexpr double kAlbumLine = f(6.0f / 5.0f);
constexpr double kFormatLine = f(7.0f / 6.0f);
constexpr double kTimeLine = f(5.0f / 6.0f);

// The top of the screen's own rows: the bottom of the status bar (none in this window).
double topBelowStatusBar(const CGRect& B)
{
    return CGRectGetMinY(B) + UIApplication::sharedApplication().statusBarFrame().size.height;
}

} // namespace

double VRLSongPlayerLayout::isSmallScreen() const
{
    // The height is truncated before the test, so 480.9 still counts as small and 481 does not.
    return std::trunc(B.size.height) < 481 ? 1.0 : 0.0;
}

double VRLSongPlayerLayout::marginScale() const
{
    return isSmallScreen() != 0 ? 0.5 : 1.0;
}

double VRLSongPlayerLayout::timeFontSize() const
{
    return isSmallScreen() != 0 ? 10 : 12;
}

double VRLSongPlayerLayout::songTitleFontSize() const
{
    return isSmallScreen() != 0 ? 20 : 34;
}

double VRLSongPlayerLayout::artistFontSize() const
{
    return isSmallScreen() != 0 ? 15 : 12;
}

double VRLSongPlayerLayout::formatFontSize() const
{
    return isSmallScreen() != 0 ? 10 : 12;
}

double VRLSongPlayerLayout::titleLineHeight() const
{
    // The rounded-up factor matters here: 34 * (40/34 as a float) lies just above 40, so the line
    // is 41 high; the small font of 20 gives 24.
    return std::ceil(songTitleFontSize() * kTitleLine);
}

double VRLSongPlayerLayout::albumLineHeight() const
{
    // A font of 12 gives 14.4 and so 15; the small screen's 15 gives just over 18 and so 19.
    return std::ceil(artistFontSize() * kAlbumLine);
}

double VRLSongPlayerLayout::formatLineHeight() const
{
    return std::ceil(formatFontSize() * kFormatLine);
}

double VRLSongPlayerLayout::timeLabelHeight() const
{
    return std::ceil(timeFontSize() * kTimeLine);
}

CGRect VRLSongPlayerLayout::calcUtilsButtonCell(int index) const
{
    const double W = B.size.width, H = B.size.height;
    const double b = kFooterHeight * H;
    double u = kFooterCell * H;
    double offset = (W - kFooterRow * H) / 2;
    // The row is four cells of 0.141 H. At 320 by 480 it is about 270.7 wide and is centred from
    // 24.6; at 375 by 667 it would need 376.2, so this branch makes the cells 93.75 wide.
    if (kFooterRow * H > W) {
        // Narrow screen: the row fills the width instead of running off both sides.
        u = W / 4;
        offset = 0;
    }
    return CGRectMake(std::trunc(CGRectGetMinX(B) + u * index + offset), CGRectGetMaxY(B) - b, u, b);
}

CGRect VRLSongPlayerLayout::calcUtilsButtonFrame(int index) const
{
    const CGRect cell = calcUtilsButtonCell(index);
    // The largest whole-point square that fits the cell, centred in it: a cell of 93.75 by 61.36
    // gives 61, and button 0 lands at (16, 605).
    const double s = std::min(std::trunc(cell.size.height), std::trunc(cell.size.width));
    return CGRectMake(std::trunc(CGRectGetMidX(cell) - s / 2), std::trunc(CGRectGetMidY(cell) - s / 2), s, s);
}

double VRLSongPlayerLayout::calcUtilsButtonImageInset(int index) const
{
    return std::trunc(calcUtilsButtonFrame(index).size.width * 0.15);
}

CGRect VRLSongPlayerLayout::calcDeviceVolumeSliderFrame() const
{
    const double w = std::trunc(B.size.width * kVolumeWidth);
    // The vertical position does not depend on the button index, so button 0 stands for the whole
    // footer. Here the slider is 277 wide at (49, 581).
    return CGRectMake(std::trunc(CGRectGetMidX(B) - w / 2), std::trunc(CGRectGetMinY(calcUtilsButtonFrame(0))) - 24, w,
                      24);
}

CGRect VRLSongPlayerLayout::calcPlacedDeviceVolumeSliderFrame(bool enabled) const
{
    const CGRect frame = calcDeviceVolumeSliderFrame();
    // A disabled slider keeps its size but goes far off screen. The other rows measure from the
    // unplaced frame, so they stay where they are.
    return enabled ? frame : CGRectOffset(frame, -5000, -5000);
}

CGRect VRLSongPlayerLayout::calcAppVolumeSliderFrame() const
{
    const double w = std::trunc(B.size.width * kVolumeWidth);
    // Sits 4 points higher than the device slider (577 against 581). The rows above are stacked on
    // the device slider, not on this one.
    return CGRectMake(std::trunc(CGRectGetMidX(B) - w / 2), std::trunc(CGRectGetMinY(calcUtilsButtonFrame(0)) - 4) - 24,
                      w, 24);
}

CGRect VRLSongPlayerLayout::calcMinLevelImageViewFrame() const
{
    const CGRect V = calcDeviceVolumeSliderFrame();
    // 7.35 is half the image height, which centres it on the slider before the lift of 2 points;
    // 17.8 is its width of 9.8 plus a gap of 8.
    return CGRectMake(std::trunc(CGRectGetMinX(V) - 17.8), std::trunc(CGRectGetMidY(V) - 7.35) - 2, 9.8, 14.7);
}

CGRect VRLSongPlayerLayout::calcMaxLevelImageViewFrame() const
{
    const CGRect V = calcDeviceVolumeSliderFrame();
    return CGRectMake(std::trunc(CGRectGetMaxX(V)), std::trunc(CGRectGetMidY(V) - 8.05) - 2, 20.65, 16.1);
}

CGRect VRLSongPlayerLayout::calcTransportViewFrame() const
{
    const double H = B.size.height;
    // 667 * 0.165 truncates to 110, and the band starts at 581 - 6 - 110 = 465.
    const double t = std::trunc(H * (isSmallScreen() != 0 ? kTransportSmall : kTransport));
    const CGRect V = calcDeviceVolumeSliderFrame();
    return CGRectMake(CGRectGetMinX(B), std::trunc(CGRectGetMinY(V) - 6) - t, B.size.width, t);
}

CGRect VRLSongPlayerLayout::calcPlayButtonFrame() const
{
    const CGRect band = calcTransportViewFrame();
    // The band is moved to the origin: the play, forward and rewind frames are relative to the
    // transport band, not to B.
    const CGRect T = CGRectMake(0, 0, band.size.width, band.size.height);
    const double p = isSmallScreen() != 0 ? std::trunc(T.size.height) : std::trunc(T.size.height * kPlayButton);
    return CGRectMake(std::trunc(CGRectGetMidX(T) - p / 2), std::trunc(CGRectGetMidY(T) - p / 2), p, p);
}

CGRect VRLSongPlayerLayout::calcFFButtonFrame() const
{
    const double scale = isSmallScreen() != 0 ? f(0.75f) : 1.0;
    const CGRect band = calcTransportViewFrame();
    const CGRect R = CGRectInset(CGRectMake(0, 0, band.size.width, band.size.height), band.size.width / 8, 0);
    const CGRect P = calcPlayButtonFrame();
    const double w = 54 * scale, h = 43 * scale;
    // Centred in the gap between the play button and a margin of an eighth of the width: the gap
    // runs from 236 to 328.125, so the 54-point button starts at 255. 21.5 is half its height.
    return CGRectMake(std::trunc(CGRectGetMaxX(P) + (CGRectGetMaxX(R) - CGRectGetMaxX(P) - w) / 2),
                      std::trunc(CGRectGetMidY(P) - 21.5 * scale), w, h);
}

CGRect VRLSongPlayerLayout::calcRewindButtonFrame() const
{
    const double scale = isSmallScreen() != 0 ? f(0.75f) : 1.0;
    const CGRect band = calcTransportViewFrame();
    const CGRect R = CGRectInset(CGRectMake(0, 0, band.size.width, band.size.height), band.size.width / 8, 0);
    const CGRect P = calcPlayButtonFrame();
    const double w = 54 * scale, h = 43 * scale;
    // The mirror case, in the gap from 46.875 to the play button's left edge at 138, which gives
    // 65.
    return CGRectMake(std::trunc(CGRectGetMinX(R) + (CGRectGetMinX(P) - CGRectGetMinX(R) - w) / 2),
                      std::trunc(CGRectGetMidY(P) - 21.5 * scale), w, h);
}

CGRect VRLSongPlayerLayout::calcPositionViewFrame() const
{
    const double w = std::trunc(B.size.width * kPositionWidth);
    return CGRectMake(std::trunc(CGRectGetMidX(B) - w / 2), std::trunc(CGRectGetMinY(calcTransportViewFrame())) - 28, w,
                      28);
}

CGRect VRLSongPlayerLayout::calcTimeLabelFrame() const
{
    const CGRect S = calcPositionViewFrame();
    const double ht = timeLabelHeight();
    // Rests directly on the position view, inside the gap that the device line leaves above that
    // view.
    return CGRectMake(CGRectGetMinX(S) + 3, CGRectGetMinY(S) - ht, S.size.width - 6, ht);
}

CGRect VRLSongPlayerLayout::columnLine(double base) const
{
    const double w8 = std::trunc(B.size.width * kArtworkColumn);
    const double h = formatLineHeight();
    // The base is the line's bottom edge. The text gives up one line height on the left for the
    // square icon: the column is 300 wide, so with a height of 14 the icon starts at 37 and the
    // text at 51, 286 wide.
    return CGRectMake(std::trunc(CGRectGetMidX(B) - w8 / 2 + h), base - h, w8 - h, h);
}

CGRect VRLSongPlayerLayout::columnIcon(double base) const
{
    const double w8 = std::trunc(B.size.width * kArtworkColumn);
    const double h = formatLineHeight();
    return CGRectMake(std::trunc(CGRectGetMidX(B) - w8 / 2), base - h + 0.25, h, h);
}

CGRect VRLSongPlayerLayout::calcDeviceInfoLabelFrame() const
{
    return columnLine(std::trunc(CGRectGetMinY(calcPositionViewFrame()) - 36 * marginScale()));
}

CGRect VRLSongPlayerLayout::calcDeviceInfoIconFrame() const
{
    // Must use the same base as the device label, or icon and text drift apart; the format pair
    // below follows the same rule.
    return columnIcon(std::trunc(CGRectGetMinY(calcPositionViewFrame()) - 36 * marginScale()));
}

CGRect VRLSongPlayerLayout::calcFormatLabelFrame() const
{
    return columnLine(std::trunc(CGRectGetMinY(calcDeviceInfoLabelFrame()) - 4 * marginScale()));
}

CGRect VRLSongPlayerLayout::calcFormatIconFrame() const
{
    return columnIcon(std::trunc(CGRectGetMinY(calcDeviceInfoLabelFrame()) - 4 * marginScale()));
}

CGRect VRLSongPlayerLayout::calcAlbumLabelFrame() const
{
    const double w8 = std::trunc(B.size.width * kArtworkColumn);
    const double ha = albumLineHeight();
    // With the format line's top at 369 the album line covers 346 to 361, and the title above it
    // starts at 303.
    return CGRectMake(std::trunc(CGRectGetMidX(B) - w8 / 2),
                      std::trunc(CGRectGetMinY(calcFormatLabelFrame()) - 8 * marginScale()) - ha, w8, ha);
}

CGRect VRLSongPlayerLayout::calcTitleLabelFrame() const
{
    const double w8 = std::trunc(B.size.width * kArtworkColumn);
    const double hti = titleLineHeight();
    return CGRectMake(std::trunc(CGRectGetMidX(B) - w8 / 2),
                      std::trunc(CGRectGetMinY(calcAlbumLabelFrame()) - 2 * marginScale()) - hti, w8, hti);
}

CGRect VRLSongPlayerLayout::calcArtworkFrame() const
{
    const double m = marginScale();
    const double top = std::trunc(CGRectGetMinY(calcTitleLabelFrame()) - 8 * m);
    // The artwork band starts 18 margins and 2 points below the status bar.
    const double y0 = std::trunc(topBelowStatusBar(B) + 18 * m) + 2;
    // The free height: the title at 303 puts the band's end at 295, and from 20 that leaves 275.
    const double a = top - y0;
    const double r = static_cast<double>(static_cast<float>(std::trunc(B.size.width)) * 0.1f);
    // A band squeezed to nothing gives an empty square rather than a negative one.
    const double side = std::max(0.0, std::min(a, B.size.width - 2 * r));
    return CGRectMake(std::trunc(CGRectGetMidX(B) - side / 2), std::trunc(y0 + a / 2 - side / 2), std::trunc(side),
                      std::trunc(side));
}

CGRect VRLSongPlayerLayout::calcBackButtonFrame() const
{
    return CGRectMake(CGRectGetMinX(B) + 12, topBelowStatusBar(B) + 20, 28, 28);
}

CGRect VRLSongPlayerLayout::calcShareButtonFrame() const
{
    // Starting 39 points in with a width of 19 leaves 20 points to the right edge.
    return CGRectMake(CGRectGetMaxX(B) - 39, topBelowStatusBar(B) + 20, 19, 27);
}
