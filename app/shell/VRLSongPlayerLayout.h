#pragma once
// The frames of the player screen, computed from the screen's bounds alone, from the bottom edge upward: the
// footer row of four buttons, the volume controls with their loudspeaker icons, the transport band with its
// three buttons, the position slider and its time labels, the device and format lines, the artist-and-album
// and title lines, and the square artwork in what is left; the back and share buttons sit at the top.
//
// Short screens (under 481 points) halve the margins, shrink most fonts and the transport band. The footer row
// is 0.564 x H wide on tall screens; on screens narrower than that it is held to the screen's width (and its
// buttons to their cells), so no element leaves the screen in any window shape the window allows.
#include "platform/ui/CGGeometry.h"

class VRLSongPlayerLayout
{
public:
    explicit VRLSongPlayerLayout(const CGRect& bounds) : B(bounds) {}

    const CGRect& bounds() const { return B; }

    // Size rules.
    double isSmallScreen() const;
    double marginScale() const;
    double timeFontSize() const;
    double songTitleFontSize() const;
    double artistFontSize() const;
    double formatFontSize() const;
    double titleLineHeight() const;
    double albumLineHeight() const;
    double formatLineHeight() const;
    double timeLabelHeight() const;

    // Frames in the screen's coordinates (the transport buttons in the band's own).
    CGRect calcUtilsButtonCell(int index) const;
    CGRect calcUtilsButtonFrame(int index) const;
    /// The inset of a footer button's image on each side: 15 % of the button's width, truncated.
    double calcUtilsButtonImageInset(int index) const;
    CGRect calcDeviceVolumeSliderFrame() const;
    /// Where the system volume view goes: its frame while it is enabled, else that frame moved 5000 points up
    /// and left, off the screen (the view stays in the hierarchy).
    CGRect calcPlacedDeviceVolumeSliderFrame(bool enabled) const;
    CGRect calcAppVolumeSliderFrame() const;
    CGRect calcMinLevelImageViewFrame() const;
    CGRect calcMaxLevelImageViewFrame() const;
    CGRect calcTransportViewFrame() const;
    CGRect calcPlayButtonFrame() const;
    CGRect calcFFButtonFrame() const;
    CGRect calcRewindButtonFrame() const;
    CGRect calcPositionViewFrame() const;
    CGRect calcTimeLabelFrame() const;
    CGRect calcDeviceInfoLabelFrame() const;
    CGRect calcDeviceInfoIconFrame() const;
    CGRect calcFormatLabelFrame() const;
    CGRect calcFormatIconFrame() const;
    CGRect calcAlbumLabelFrame() const;
    CGRect calcTitleLabelFrame() const;
    CGRect calcArtworkFrame() const;
    CGRect calcBackButtonFrame() const;
    CGRect calcShareButtonFrame() const;

private:
    /// A line of the info column (icon square at its left, text the rest) whose bottom is at `base`.
    CGRect columnLine(double base) const;
    CGRect columnIcon(double base) const;

    CGRect B;
};
