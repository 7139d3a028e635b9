// The browser's table cells: frames worked out from the content view's bounds at the row heights the screens
// use, the now-playing mark, and the dimming of a song that cannot be played.
#include "app/browser/VRLAlbumSongTableViewCell.h"
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLSongTableViewCell.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

void expectRect(const CGRect& r, double x, double y, double w, double h)
{
    EXPECT_DOUBLE_EQ(r.origin.x, x);
    EXPECT_DOUBLE_EQ(r.origin.y, y);
    EXPECT_DOUBLE_EQ(r.size.width, w);
    EXPECT_DOUBLE_EQ(r.size.height, h);
}

template <typename Cell> std::shared_ptr<Cell> sized(UITableViewCellStyle style, double width, double height)
{
    auto cell = Cell::create(style, "Test");
    cell->setFrame(CGRectMake(0, 0, width, height));
    cell->layoutIfNeeded();
    return cell;
}

TEST(VRLBrowserTableCellsTest, NewCellsShowNoMarkAndAreFullyOpaque)
{
    auto song = VRLSongTableViewCell::create(UITableViewCellStyleValue1, "S");
    EXPECT_FALSE(song->nowPlaying());
    EXPECT_TRUE(song->playable());
    EXPECT_TRUE(song->nowPlayingView()->isHidden());
    for (UIView* v :
         {(UIView*)song->artwork().get(), (UIView*)song->songTitleLabel().get(), (UIView*)song->formatLabel().get(),
          (UIView*)song->artistLabel().get(), (UIView*)song->albumLabel().get()})
        EXPECT_DOUBLE_EQ(v->alpha(), 1.0);

    auto track = VRLAlbumSongTableViewCell::create(UITableViewCellStyleValue1, "T");
    EXPECT_TRUE(track->nowPlayingView()->isHidden());
    EXPECT_FALSE(track->trackNumberLabel()->isHidden());

    auto album = VRLAlbumTableViewCell::create(UITableViewCellStyleSubtitle, "A");
    EXPECT_TRUE(album->nowPlayingView()->isHidden());
    EXPECT_NE(album->nowPlayingView()->image(), nullptr) << "the NowPlaying image is in the bundle";
}

TEST(VRLBrowserTableCellsTest, UnplayableSongDimsItsContentButNeverTheMark)
{
    auto song = VRLSongTableViewCell::create(UITableViewCellStyleValue1, "S");
    song->setNowPlaying(true);
    song->setPlayable(false);
    for (UIView* v :
         {(UIView*)song->artwork().get(), (UIView*)song->songTitleLabel().get(), (UIView*)song->formatLabel().get(),
          (UIView*)song->artistLabel().get(), (UIView*)song->albumLabel().get()})
        EXPECT_FLOAT_EQ(v->alpha(), 0.6f);
    EXPECT_DOUBLE_EQ(song->nowPlayingView()->alpha(), 1.0);
    EXPECT_FALSE(song->nowPlayingView()->isHidden());
    song->setPlayable(true);
    EXPECT_DOUBLE_EQ(song->albumLabel()->alpha(), 1.0);

    auto track = VRLAlbumSongTableViewCell::create(UITableViewCellStyleValue1, "T");
    track->setPlayable(false);
    for (UIView* v : {(UIView*)track->trackNumberLabel().get(), (UIView*)track->songTitleLabel().get(),
                      (UIView*)track->durationLabel().get(), (UIView*)track->formatLabel().get()})
        EXPECT_FLOAT_EQ(v->alpha(), 0.6f);
    EXPECT_DOUBLE_EQ(track->nowPlayingView()->alpha(), 1.0);
}

TEST(VRLBrowserTableCellsTest, PlayingTrackShowsTheMarkInPlaceOfItsNumber)
{
    auto track = sized<VRLAlbumSongTableViewCell>(UITableViewCellStyleValue1, 375, 36);
    track->setNowPlaying(true);
    EXPECT_TRUE(track->trackNumberLabel()->isHidden());
    EXPECT_FALSE(track->nowPlayingView()->isHidden());
    expectRect(track->nowPlayingView()->frame(), 5, 6, 24, 24); // trunc(18 - 12)
    track->setNowPlaying(false);
    EXPECT_FALSE(track->trackNumberLabel()->isHidden());
    EXPECT_TRUE(track->nowPlayingView()->isHidden());
}

TEST(VRLBrowserTableCellsTest, SongRowFramesFollowTheContentBounds)
{
    auto cell = sized<VRLSongTableViewCell>(UITableViewCellStyleValue1, 375, 56);
    cell->songTitleLabel()->setText("Title");
    cell->formatLabel()->setText("DSF 2.8MHz");
    cell->artistLabel()->setText("Artist");
    cell->albumLabel()->setText("Album");
    cell->layoutLabels();
    const double xR = CGRectGetMaxX(cell->contentView()->bounds());
    expectRect(cell->artwork()->frame(), 2, 2, 52, 52);
    expectRect(cell->songTitleLabel()->frame(), 62, 6, xR - 62, 24);
    const CGRect format = cell->formatLabel()->frame();
    EXPECT_GT(format.size.width, 0);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(format), xR - 12);
    EXPECT_DOUBLE_EQ(format.origin.y, 56 - 22);
    const CGRect artist = cell->artistLabel()->frame();
    EXPECT_DOUBLE_EQ(artist.origin.x, 62);
    EXPECT_DOUBLE_EQ(artist.origin.y, 56 - 24);
    EXPECT_LT(artist.size.width, 100); // fitted to the short text
    const CGRect album = cell->albumLabel()->frame();
    EXPECT_DOUBLE_EQ(album.origin.x, CGRectGetMaxX(artist) + 4);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(album), CGRectGetMinX(format) - 10);
    EXPECT_EQ(cell->nowPlayingView()->frame(), cell->artwork()->frame());

    // A long artist stops 60 points before the format; an empty one puts the album at the text column's edge.
    cell->artistLabel()->setText(std::string(200, 'W'));
    cell->layoutLabels();
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(cell->artistLabel()->frame()), CGRectGetMinX(cell->formatLabel()->frame()) - 60);
    cell->artistLabel()->setText("");
    cell->layoutLabels();
    EXPECT_DOUBLE_EQ(cell->albumLabel()->frame().origin.x, 62 + 4);
}

TEST(VRLBrowserTableCellsTest, FractionalRowHeightGivesAWholeArtworkSide)
{
    auto cell = sized<VRLSongTableViewCell>(UITableViewCellStyleValue1, 320, 56.7);
    expectRect(cell->artwork()->frame(), 2, 2, 52, 52); // trunc(56.7) = 56, inset by 2
}

TEST(VRLBrowserTableCellsTest, AlbumAndArtistRowsCentreTheirTextsBesideTheArtwork)
{
    auto album = sized<VRLAlbumTableViewCell>(UITableViewCellStyleSubtitle, 375, 64);
    const double xR = CGRectGetMaxX(album->contentView()->bounds());
    expectRect(album->artwork()->frame(), 2, 2, 60, 60);
    expectRect(album->albumTitleLabel()->frame(), 70, 8, std::trunc(xR) - 70, 18);
    expectRect(album->albumArtistLabel()->frame(), 70, 24, std::trunc(xR) - 70, 18);
    expectRect(album->descriptionLabel()->frame(), 70, 38, std::trunc(xR) - 70, 18);
    EXPECT_EQ(album->nowPlayingView()->frame(), album->artwork()->frame());

    auto artist = sized<VRLArtistTableViewCell>(UITableViewCellStyleSubtitle, 375, 64);
    expectRect(artist->artwork()->frame(), 2, 2, 60, 60);
    expectRect(artist->artistLabel()->frame(), 70, 11, xR - 70, 24);
    expectRect(artist->descriptionLabel()->frame(), 70, 35, xR - 70, 18);
}

TEST(VRLBrowserTableCellsTest, AlbumTrackTitleEndsBeforeTheFormatLeftOfTheDuration)
{
    auto cell = sized<VRLAlbumSongTableViewCell>(UITableViewCellStyleValue1, 375, 36);
    cell->trackNumberLabel()->setText("12");
    cell->songTitleLabel()->setText("A Track");
    cell->durationLabel()->setText("4:05");
    cell->formatLabel()->setText("FLAC");
    cell->layoutLabels();
    const double xR = CGRectGetMaxX(cell->contentView()->bounds());
    expectRect(cell->trackNumberLabel()->frame(), 0, 0, 24, 36);
    expectRect(cell->durationLabel()->frame(), 0, 0, xR - 14, 36);
    const CGRect format = cell->formatLabel()->frame();
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(format), xR - 58);
    EXPECT_DOUBLE_EQ(format.origin.y, 11);
    expectRect(cell->songTitleLabel()->frame(), 36, 0, CGRectGetMinX(format) - 46, 36);
    EXPECT_EQ(cell->trackNumberLabel()->textAlignment(), NSTextAlignmentRight);
}

} // namespace
