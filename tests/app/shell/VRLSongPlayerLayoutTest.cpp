// The player screen's frames at the common phone sizes, worked out by hand from the layout's formulas (single-
// precision factors in double arithmetic), and every frame inside the screen for the window shapes allowed.
#include "app/shell/VRLSongPlayerLayout.h"

#include "platform/ui/UIWindow.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// Compares the rectangles VRLSongPlayerLayout computes from the window bounds with fixed tables,
// and then checks rules that hold between them. The layout is built from bounds alone and asked
// for one frame at a time, so no views are needed. The table pins exact values at four phone
// sizes, the shape tests check limits at many more, and single tests cover the small-screen
// switch, the artwork side, the icons, the moved volume view and the image insets. The play,
// fast-forward and rewind frames are relative to the transport band, while the other frames are in
// screen coordinates.
struct Frames {
    // The tables fill these by position, so a new or moved member shifts the values of each row.
    // The rows can be checked by stacking: at 320 x 480 the time labels end at 309 + 9 = 318,
    // where the position slider starts, and that ends at 318 + 28 = 346, where the band starts.
    CGRect footer0, footer3, device, app, band, play, ff, rew, position, time, deviceLine, deviceIcon, formatLine,
        album, title, artwork;
};

// One row of the table: the window size, then the expected fonts and margin, then the frames,
// again filled by position.
struct LayoutCase {
    double width, height;
    // The margin is a factor, 0.5 on a small screen and 1 otherwise.
    double titleFont, albumFont, formatFont, timeFont, margin;
    // The left edge of the first footer cell, not of the button inside it: at 320 x 480 the cell
    // starts at 24 and its button at 35.
    double footerCell0X;
    Frames frames;
};

class PlayerLayoutTable : public ::testing::TestWithParam<LayoutCase>
{
};

// Compares side by side with a tolerance of a few rounding steps. The checks are not fatal, so one
// run reports each side that differs, and the name tells which frame failed, since the reported
// line is always in this helper.
void expectRect(const CGRect& actual, const CGRect& expected, const char* what)
{
    EXPECT_DOUBLE_EQ(actual.origin.x, expected.origin.x) << what;
    EXPECT_DOUBLE_EQ(actual.origin.y, expected.origin.y) << what;
    EXPECT_DOUBLE_EQ(actual.size.width, expected.size.width) << what;
    EXPECT_DOUBLE_EQ(actual.size.height, expected.size.height) << what;
}

TEST_P(PlayerLayoutTable, FramesFollowTheFormulas)
{
    const LayoutCase& c = GetParam();
    // The bounds start at 0, 0, so the expected values need no offset.
    const VRLSongPlayerLayout L(CGRectMake(0, 0, c.width, c.height));
    EXPECT_EQ(L.songTitleFontSize(), c.titleFont);
    EXPECT_EQ(L.artistFontSize(), c.albumFont);
    EXPECT_EQ(L.formatFontSize(), c.formatFont);
    EXPECT_EQ(L.timeFontSize(), c.timeFont);
    EXPECT_EQ(L.marginScale(), c.margin);
    EXPECT_EQ(L.calcUtilsButtonCell(0).origin.x, c.footerCell0X);
    const Frames& f = c.frames;
    // Checking the first and last button also fixes the spacing: at 320 x 480 they are 238 - 35 =
    // 203 apart, three cells of about 67.7.
    expectRect(L.calcUtilsButtonFrame(0), f.footer0, "footer 0");
    expectRect(L.calcUtilsButtonFrame(3), f.footer3, "footer 3");
    expectRect(L.calcDeviceVolumeSliderFrame(), f.device, "system volume");
    // Overlaps the system slider on purpose of the table: it has the same size and sits 4 points
    // higher, for example 407 against 411.
    expectRect(L.calcAppVolumeSliderFrame(), f.app, "application volume");
    expectRect(L.calcTransportViewFrame(), f.band, "transport band");
    // This and the next two are relative to the band. At 320 x 480 the play button has y 0, which
    // is 346 on the screen.
    expectRect(L.calcPlayButtonFrame(), f.play, "play");
    // On the small screen the scan buttons are three quarters of their usual size: 54 x 43 becomes
    // 40.5 x 32.25.
    expectRect(L.calcFFButtonFrame(), f.ff, "fast-forward");
    expectRect(L.calcRewindButtonFrame(), f.rew, "rewind");
    expectRect(L.calcPositionViewFrame(), f.position, "position slider");
    expectRect(L.calcTimeLabelFrame(), f.time, "time labels");
    // The text starts where the icon ends: at 375 x 667 the icon covers 37 to 51 and the line
    // begins at 51. Both text lines end at 337, level with the album and title lines.
    expectRect(L.calcDeviceInfoLabelFrame(), f.deviceLine, "device line");
    expectRect(L.calcDeviceInfoIconFrame(), f.deviceIcon, "device icon");
    expectRect(L.calcFormatLabelFrame(), f.formatLine, "format line");
    expectRect(L.calcAlbumLabelFrame(), f.album, "album line");
    expectRect(L.calcTitleLabelFrame(), f.title, "title line");
    expectRect(L.calcArtworkFrame(), f.artwork, "artwork");
}

// 320 x 480 is small: the band is trunc(480 x 0.12375) = 59 and the play button fills it; margins halve. At 568
// and above the row of footer cells (0.564 x H) is wider than the screen and is held to it: cell 0 at x 0. The
// artwork's band starts trunc(18 x margin) + 2 below the top edge (the window has no status bar above it).
const LayoutCase kLayoutCases[] = {
    {320,
     480,
     20,
     15,
     10,
     10,
     0.5,
     24,
     {{35, 435, 44, 44},
      {238, 435, 44, 44},
      {42, 411, 236, 24},
      {42, 407, 236, 24},
      {0, 346, 320, 59},
      {130, 0, 59, 59},
      {214, 13, 40.5, 32.25},
      {64, 13, 40.5, 32.25},
      {14, 318, 291, 28},
      {17, 309, 285, 9},
      {44, 288, 244, 12},
      {32, 288.25, 12, 12},
      {44, 274, 244, 12},
      {32, 251, 256, 19},
      {32, 226, 256, 24},
      {54, 11, 211, 211}}},
    {320,
     568,
     34,
     12,
     12,
     12,
     1,
     0,
     {{14, 515, 52, 52},
      {254, 515, 52, 52},
      {42, 491, 236, 24},
      {42, 487, 236, 24},
      {0, 392, 320, 93},
      {118, 5, 83, 83},
      {213, 25, 54, 43},
      {52, 25, 54, 43},
      {14, 364, 291, 28},
      {17, 354, 285, 10},
      {46, 314, 242, 14},
      {32, 314.25, 14, 14},
      {46, 296, 242, 14},
      {32, 273, 256, 15},
      {32, 230, 256, 41},
      {59, 20, 202, 202}}},
    {375,
     667,
     34,
     12,
     12,
     12,
     1,
     0,
     {{16, 605, 61, 61},
      {297, 605, 61, 61},
      {49, 581, 277, 24},
      {49, 577, 277, 24},
      {0, 465, 375, 110},
      {138, 6, 98, 98},
      {255, 33, 54, 43},
      {65, 33, 54, 43},
      {16, 437, 342, 28},
      {19, 427, 336, 10},
      {51, 387, 286, 14},
      {37, 387.25, 14, 14},
      {51, 369, 286, 14},
      {37, 346, 300, 15},
      {37, 303, 300, 41},
      {50, 20, 275, 275}}},
    {414,
     736,
     34,
     12,
     12,
     12,
     1,
     0,
     {{18, 668, 67, 67},
      {328, 668, 67, 67},
      {54, 644, 306, 24},
      {54, 640, 306, 24},
      {0, 517, 414, 121},
      {153, 6, 108, 108},
      {284, 38, 54, 43},
      {75, 38, 54, 43},
      {18, 489, 377, 28},
      {21, 479, 371, 10},
      {55, 439, 317, 14},
      {41, 439.25, 14, 14},
      {55, 421, 317, 14},
      {41, 398, 331, 15},
      {41, 355, 331, 41},
      {43, 20, 327, 327}}},
};

// The name joins the row index and the size, such as 320x480, so a failure points at its row.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, PlayerLayoutTable, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return testsupport::paramName(info.index, {std::to_string((int)info.param.width) + "x" +
                                                                        std::to_string((int)info.param.height)});
                         });

TEST(PlayerLayout, SmallScreenRuleSwitchesBetween480And481)
{
    // A fractional height of 480.9 still counts as small; the full-size rule starts at 481.
    EXPECT_EQ(VRLSongPlayerLayout(CGRectMake(0, 0, 320, 480.9)).isSmallScreen(), 1.0);
    EXPECT_EQ(VRLSongPlayerLayout(CGRectMake(0, 0, 320, 481)).isSmallScreen(), 0.0);
    EXPECT_EQ(VRLSongPlayerLayout(CGRectMake(0, 0, 320, 481)).titleLineHeight(), 41);
    EXPECT_EQ(VRLSongPlayerLayout(CGRectMake(0, 0, 320, 481)).albumLineHeight(), 15);
    // The album line is taller on the small screen, 19 against 15, in step with its font of 15
    // against 12. The title line goes the other way, 24 against 41.
    EXPECT_EQ(VRLSongPlayerLayout(CGRectMake(0, 0, 320, 480)).albumLineHeight(), 19);
}

TEST(PlayerLayout, ArtworkSideIsTheBandOnWideViewsAndFourFifthsOfTheWidthOnTallOnes)
{
    // Wide: the band between the top margin and the title line is shorter than 0.8 W.
    const VRLSongPlayerLayout wide(CGRectMake(0, 0, 480, 520));
    // Repeats the band's height by hand: from the artwork top at 20 down to 8 points above the
    // title. At 375 x 667 the same sum is 303 - 8 - 20 = 275, the side in the table.
    const double band = std::trunc(wide.calcTitleLabelFrame().origin.y - 8) - 20;
    EXPECT_EQ(wide.calcArtworkFrame().size.width, band);
    // Guards the choice of the window: the band must be below 480 - 96 = 384, or this case would
    // test the width limit instead.
    EXPECT_LT(band, 480 - 2 * 48);
    // Tall: W - 2 x trunc(W) x 0.1 (single precision) = 256 at 320.
    const VRLSongPlayerLayout tall(CGRectMake(0, 0, 320, 900));
    // With a height of 900 the band is no longer the limit, so the side comes from the width: 320
    // - 2 x 32 = 256.
    EXPECT_EQ(tall.calcArtworkFrame().size.width, 256);
}

TEST(PlayerLayout, BackAndShareButtonsSitTwentyPointsBelowTheTopEdge)
{
    const VRLSongPlayerLayout L(CGRectMake(0, 0, 375, 667));
    expectRect(L.calcBackButtonFrame(), {12, 20, 28, 28}, "back");
    // The button starts at 336 and ends at 336 + 19 = 355, which leaves 20 points to the right
    // edge.
    expectRect(L.calcShareButtonFrame(), {375 - 39, 20, 19, 27}, "share");
    // Level with the artwork's top on screens with full margins.
    EXPECT_EQ(L.calcArtworkFrame().origin.y, 20);
}

TEST(PlayerLayout, LoudspeakersHugTheSystemVolumeFrame)
{
    const VRLSongPlayerLayout L(CGRectMake(0, 0, 375, 667));
    const CGRect V = L.calcDeviceVolumeSliderFrame();
    const CGRect small = L.calcMinLevelImageViewFrame();
    const CGRect large = L.calcMaxLevelImageViewFrame();
    // The slider starts at 49, so the icon should end near 41. The one-point tolerance is there
    // because the icon is 9.8 wide and its edge need not fall on a whole point.
    EXPECT_NEAR(CGRectGetMaxX(small), CGRectGetMinX(V) - 8, 1.0);
    // The large icon has no gap: it starts at 49 + 277 = 326, exactly where the slider ends.
    EXPECT_EQ(CGRectGetMinX(large), CGRectGetMaxX(V));
    EXPECT_DOUBLE_EQ(small.size.width, 9.8);
    EXPECT_DOUBLE_EQ(large.size.height, 16.1);
    // The application slider is 4 points higher; the icons stay with the system frame.
    EXPECT_EQ(L.calcAppVolumeSliderFrame().origin.y, V.origin.y - 4);
}

class PlayerLayoutShapes : public ::testing::TestWithParam<CGSize>
{
};

TEST_P(PlayerLayoutShapes, EveryFrameStaysOnScreen)
{
    // The parameter is a requested window size; the layout and the limits below use what
    // portraitSize() makes of it. A shape such as 5000 x 100 therefore tests both functions
    // together.
    const CGSize size = UIWindow::portraitSize(GetParam());
    const CGRect B = CGRectMake(0, 0, size.width, size.height);
    const VRLSongPlayerLayout L(B);
    const CGRect band = L.calcTransportViewFrame();
    // Moves a frame from the band's coordinates to the screen's. Without it the three buttons
    // would be compared with the wrong edges and could pass while lying off the screen.
    auto inBand = [&](CGRect r) { return CGRectOffset(r, band.origin.x, band.origin.y); };
    const std::pair<const char*, CGRect> frames[] = {
        {"footer 0", L.calcUtilsButtonFrame(0)},
        {"footer 1", L.calcUtilsButtonFrame(1)},
        {"footer 2", L.calcUtilsButtonFrame(2)},
        {"footer 3", L.calcUtilsButtonFrame(3)},
        {"system volume", L.calcDeviceVolumeSliderFrame()},
        {"application volume", L.calcAppVolumeSliderFrame()},
        {"small icon", L.calcMinLevelImageViewFrame()},
        {"large icon", L.calcMaxLevelImageViewFrame()},
        {"band", band},
        {"play", inBand(L.calcPlayButtonFrame())},
        {"fast-forward", inBand(L.calcFFButtonFrame())},
        {"rewind", inBand(L.calcRewindButtonFrame())},
        {"position", L.calcPositionViewFrame()},
        {"time", L.calcTimeLabelFrame()},
        {"device line", L.calcDeviceInfoLabelFrame()},
        {"format line", L.calcFormatLabelFrame()},
        {"album", L.calcAlbumLabelFrame()},
        {"title", L.calcTitleLabelFrame()},
        {"artwork", L.calcArtworkFrame()},
        {"back", L.calcBackButtonFrame()},
        {"share", L.calcShareButtonFrame()},
    };
    for (const auto& [name, r] : frames) {
        EXPECT_GE(r.origin.x, 0) << name;
        EXPECT_GE(r.origin.y, 0) << name;
        // The tiny allowance absorbs rounding in the double sums; a frame may touch the edge but
        // not cross it.
        EXPECT_LE(CGRectGetMaxX(r), size.width + 1e-9) << name;
        EXPECT_LE(CGRectGetMaxY(r), size.height + 1e-9) << name;
        // Zero is accepted, so a frame may collapse in a tight window but never turn negative.
        EXPECT_GE(r.size.width, 0) << name;
    }
    // The footer buttons stay side by side without overlapping.
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(CGRectGetMaxX(L.calcUtilsButtonFrame(i)), CGRectGetMinX(L.calcUtilsButtonFrame(i + 1)));
}

// The names show the requested size, not the one portraitSize() returns.
INSTANTIATE_TEST_SUITE_P(WindowShapes, PlayerLayoutShapes,
                         ::testing::Values(CGSize{320, 480}, CGSize{320, 568}, CGSize{320, 1366}, CGSize{375, 667},
                                           CGSize{414, 736}, CGSize{480, 480}, CGSize{600, 700}, CGSize{768, 1024},
                                           CGSize{1024, 1024}, CGSize{1024, 1366}, CGSize{5000, 100}),
                         [](const ::testing::TestParamInfo<CGSize>& info) {
                             return testsupport::paramName(info.index, {std::to_string((int)info.param.width) + "x" +
                                                                        std::to_string((int)info.param.height)});
                         });

} // namespace

TEST(PlayerLayoutRules, SystemVolumeViewMovesOffTheScreenWhileDisabled)
{
    for (const CGSize size : {CGSizeMake(320, 480), CGSizeMake(375, 667), CGSizeMake(414, 736)}) {
        const VRLSongPlayerLayout L(CGRectMake(0, 0, size.width, size.height));
        const CGRect shown = L.calcDeviceVolumeSliderFrame();
        // The argument true stands for the enabled state and must leave the frame untouched.
        EXPECT_TRUE(CGRectEqualToRect(L.calcPlacedDeviceVolumeSliderFrame(true), shown));
        const CGRect away = L.calcPlacedDeviceVolumeSliderFrame(false);
        // Both axes move by 5000 and the size stays: at 375 x 667 the origin 49, 581 becomes
        // -4951, -4419. The right edge is then at -4674, far from the visible area.
        EXPECT_EQ(away.origin.x, shown.origin.x - 5000);
        EXPECT_EQ(away.origin.y, shown.origin.y - 5000);
        EXPECT_EQ(away.size, shown.size);
        EXPECT_FALSE(CGRectIntersectsRect(away, L.bounds()));
    }
}

TEST(PlayerLayoutRules, FooterImagesAreInsetBy15PercentOfTheButton)
{
    // The footer buttons of the table above (44, 52, 61 and 67 points wide) and 15 % of each, truncated.
    const struct {
        CGSize size;
        // Truncated, not rounded: 15 % of 44 is 6.6 and gives 6, and 15 % of 52 is 7.8 and gives
        // 7.
        double inset;
    } cases[] = {
        {CGSizeMake(320, 480), 6}, {CGSizeMake(320, 568), 7}, {CGSizeMake(375, 667), 9}, {CGSizeMake(414, 736), 10}};
    for (const auto& c : cases) {
        const VRLSongPlayerLayout L(CGRectMake(0, 0, c.size.width, c.size.height));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(L.calcUtilsButtonImageInset(i), c.inset) << c.size.height << " button " << i;
    }
}
