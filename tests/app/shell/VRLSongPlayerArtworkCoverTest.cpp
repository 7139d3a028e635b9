// The player's artwork cover on its own: the shared flag read from, changed in and written to the user defaults,
// the layer over the artwork view that the flag hides and that is redrawn only when the artwork frame changes,
// and the picture with the screen's background around a clear disc.
#include "app/shell/VRLSongPlayerArtworkCover.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIImage.h"

#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

namespace
{

// Checks the cover at three levels: the static flag with its stored copy, the layer one cover
// object attaches to an artwork view, and the picture createImage() draws. The flag belongs to the
// process and not to a cover, so SetUp reloads it from the defaults and TearDown puts it back.
// Changing the flag, storing it and showing it are separate steps: setSharedCoverHidden() alters
// memory, saveCoverHiddenFlag() writes the defaults and update() brings a layer in line.
class ArtworkCover : public ::testing::Test
{
protected:
    void SetUp() override { reload(); }
    void TearDown() override
    {
        // Leave the process's shared flag as a fresh launch has it.
        VRLSongPlayerArtworkCover::setSharedCoverHidden(false);
        platform::UserDefaults::resetStandardForTesting();
    }
    /// A new process's view of the user defaults and of the flag.
    static void reload()
    {
        // The defaults are dropped before the flag is loaded; in the other order the flag would be
        // read from the old in-memory defaults.
        platform::UserDefaults::resetStandardForTesting();
        VRLSongPlayerArtworkCover::loadCoverHiddenFlag();
    }
    // As a member it exists before SetUp runs and outlives TearDown, so each reload happens inside
    // it.
    testsupport::XdgSandbox sandbox;
};

// Returns an image filled with one colour; its scale of 1.0 makes one point one pixel.
std::shared_ptr<UIImage> solidImage(CGSize size, UIColor colour)
{
    UIGraphicsBeginImageContextWithOptions(size, true, 1.0);
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        c->setFillColor(colour);
        c->fillRect(CGRectMake(0, 0, size.width, size.height));
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    // Balances the Begin call above, and comes after the image is taken because the context is
    // gone afterwards.
    UIGraphicsEndImageContext();
    return image;
}

} // namespace

TEST_F(ArtworkCover, FlagIsNoUntilStoredAndReadBackAfterARestart)
{
    EXPECT_FALSE(VRLSongPlayerArtworkCover::coverHidden());
    // The result tells whether the value changed, here from false to true.
    EXPECT_TRUE(VRLSongPlayerArtworkCover::setSharedCoverHidden(true));
    EXPECT_TRUE(VRLSongPlayerArtworkCover::coverHidden());
    reload();
    EXPECT_FALSE(VRLSongPlayerArtworkCover::coverHidden()) << "set in memory only, not stored";

    // Counts as a change again, since the reload put the flag back to false.
    EXPECT_TRUE(VRLSongPlayerArtworkCover::setSharedCoverHidden(true));
    VRLSongPlayerArtworkCover::saveCoverHiddenFlag();
    // Reads the stored key directly, so the check does not depend on the flag in memory.
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(VRLSongPlayerArtworkCover::coverHiddenKey));
    reload();
    EXPECT_TRUE(VRLSongPlayerArtworkCover::coverHidden());
}

TEST_F(ArtworkCover, SettingTheSameValueChangesNothing)
{
    // The flag starts false, so the four calls give unchanged, changed, unchanged, changed.
    EXPECT_FALSE(VRLSongPlayerArtworkCover::setSharedCoverHidden(false));
    EXPECT_TRUE(VRLSongPlayerArtworkCover::setSharedCoverHidden(true));
    EXPECT_FALSE(VRLSongPlayerArtworkCover::setSharedCoverHidden(true));
    EXPECT_TRUE(VRLSongPlayerArtworkCover::setSharedCoverHidden(false));
}

TEST_F(ArtworkCover, LayerFollowsTheFlagAndIsRedrawnOnlyForANewFrame)
{
    VRLSongPlayerArtworkCover cover;
    EXPECT_EQ(cover.layer(), nullptr);
    // Both update() and layout() have to be harmless before attach(), even with a null background.
    cover.update(); // nothing to update yet
    cover.layout(CGRectMake(0, 0, 10, 10), CGRectMake(0, 0, 10, 10), CGSizeMake(100, 100), nullptr);

    auto artwork = UIView::create(CGRectMake(20, 30, 200, 200));
    cover.attach(*artwork);
    ASSERT_NE(cover.layer(), nullptr);
    ASSERT_EQ(artwork->layer().sublayers().size(), 1u);
    EXPECT_EQ(artwork->layer().sublayers()[0].get(), cover.layer());

    const auto background = solidImage(CGSizeMake(375, 667), UIColor::colorWithRed(1, 0, 0, 1));
    // The first rectangle places the artwork on the screen and picks the part of the background to
    // copy. The second is the frame the layer takes inside the artwork view, hence its origin of
    // 0, 0.
    cover.layout(CGRectMake(20, 30, 200, 200), CGRectMake(0, 0, 200, 200), CGSizeMake(375, 667), background);
    // Kept to tell a redraw from a reuse in the two layouts that follow.
    const auto first = cover.layer()->contents();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(cover.layer()->frame(), CGRectMake(0, 0, 200, 200)));
    cover.layout(CGRectMake(20, 30, 200, 200), CGRectMake(0, 0, 200, 200), CGSizeMake(375, 667), background);
    EXPECT_EQ(cover.layer()->contents(), first) << "the same frame draws nothing";
    cover.layout(CGRectMake(10, 30, 150, 150), CGRectMake(0, 0, 150, 150), CGSizeMake(375, 667), background);
    EXPECT_NE(cover.layer()->contents(), first);
    EXPECT_TRUE(CGRectEqualToRect(cover.layer()->frame(), CGRectMake(0, 0, 150, 150)));

    EXPECT_FALSE(cover.layer()->isHidden());
    VRLSongPlayerArtworkCover::setSharedCoverHidden(true);
    // The flag is static and knows nothing of the covers; each one picks it up at its next
    // update().
    EXPECT_FALSE(cover.layer()->isHidden()) << "until updated";
    cover.update();
    EXPECT_TRUE(cover.layer()->isHidden());
    VRLSongPlayerArtworkCover::setSharedCoverHidden(false);
    cover.update();
    EXPECT_FALSE(cover.layer()->isHidden());
}

TEST_F(ArtworkCover, PictureIsTheBackgroundUnderTheFrameAroundAClearDisc)
{
    // A background whose left half is red and right half blue: a frame over the right half shows blue.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(400, 600), true, 1.0);
    CGContext* c = UIGraphicsGetCurrentContext();
    // Fatal, because the context is dereferenced right below.
    ASSERT_NE(c, nullptr);
    c->setFillColor(UIColor::colorWithRed(1, 0, 0, 1));
    c->fillRect(CGRectMake(0, 0, 200, 600));
    c->setFillColor(UIColor::colorWithRed(0, 0, 1, 1));
    c->fillRect(CGRectMake(200, 0, 200, 600));
    const auto background = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    // A 200-point frame at x 0 covers just the red half, and one at x 200 covers just the blue
    // half up to 400.
    for (const double x : {0.0, 200.0}) {
        const auto picture =
            VRLSongPlayerArtworkCover::createImage(CGRectMake(x, 100, 200, 200), CGSizeMake(400, 600), background);
        ASSERT_NE(picture, nullptr);
        const juce::Image pixels = picture->juceImage();
        ASSERT_TRUE(pixels.isValid());
        // The picture may hold more pixels than points, so the sample positions are scaled from
        // the 200-point side.
        const double scale = pixels.getWidth() / 200.0;
        // The point 2, 2 lies about 139 points from the centre at 100, 100, so it is outside any
        // disc that fits the square of radius 100.
        const juce::Colour corner = pixels.getPixelAt(int(2 * scale), int(2 * scale));
        const juce::Colour centre = pixels.getPixelAt(pixels.getWidth() / 2, pixels.getHeight() / 2);
        EXPECT_EQ(corner.getAlpha(), 255) << "x " << x;
        if (x == 0) {
            // Compares the channels rather than exact values, which leaves room for small
            // differences from scaling.
            EXPECT_GT(corner.getRed(), corner.getBlue()) << "red under the left half";
        } else {
            EXPECT_GT(corner.getBlue(), corner.getRed()) << "blue under the right half";
        }
        // Only asks that the centre is not fully opaque; the exact transparency is left open.
        EXPECT_LT(centre.getAlpha(), 255) << "the artwork shows through the disc";
    }
}
