/*
 * Draws a cover picture with a transparent disc, through which the artwork beneath shows, and
 * keeps it in a layer on the artwork view. A screen calls attach first, since layout and update do
 * nothing without the layer; layout then supplies picture and frame, and update applies the shared
 * flag. Changing or loading the flag touches memory only, so a layer follows it at its next
 * update, and the defaults follow at the next save.
 */
#include "app/shell/VRLSongPlayerArtworkCover.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIScreen.h"

namespace
{

/// The flag that every player screen of the process shares.
bool& sharedCoverHidden()
{
    static bool hidden = false;
    return hidden;
}

} // namespace

bool VRLSongPlayerArtworkCover::coverHidden()
{
    return sharedCoverHidden();
}

void VRLSongPlayerArtworkCover::loadCoverHiddenFlag()
{
    auto& defaults = platform::UserDefaults::standard();
    // Reset first, so that a missing key gives false instead of leaving the value from before.
    sharedCoverHidden() = false;
    if (defaults.objectForKey(coverHiddenKey).has_value())
        sharedCoverHidden() = defaults.boolForKey(coverHiddenKey);
}

bool VRLSongPlayerArtworkCover::setSharedCoverHidden(bool hidden)
{
    if (hidden == sharedCoverHidden())
        return false;
    sharedCoverHidden() = hidden;
    return true;
}

void VRLSongPlayerArtworkCover::saveCoverHiddenFlag()
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(sharedCoverHidden(), coverHiddenKey);
    defaults.synchronize();
}

std::shared_ptr<UIImage> VRLSongPlayerArtworkCover::createImage(const CGRect& frame, const CGSize& screen,
                                                                const std::shared_ptr<UIImage>& background)
{
    const auto window = UIImage::imageNamed("DiscWindow");
    // Not opaque: the cleared disc needs an alpha channel to let the artwork through.
    UIGraphicsBeginImageContextWithOptions(frame.size, false, UIScreen::mainScreen().scale());
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        // The context's origin is the frame's corner, so the screen is shifted back by it: a frame
        // at (50, 20) draws the screen from (-50, -20), and the background lines up with the one
        // around the artwork.
        const CGRect under = CGRectMake(-frame.origin.x, -frame.origin.y, screen.width, screen.height);
        c->setFillColor(UIColor::blackColor());
        c->fillRect(under);
        if (background != nullptr)
            background->drawInRect(*c, under);
        // A frame 243 points wide gets an inset of about 13 on each side, hence a disc about 217
        // across.
        const double k = static_cast<double>(13.0f / 243.0f);
        const CGRect bounds = CGRectMake(0, 0, frame.size.width, frame.size.height);
        c->saveGState();
        // Clear mode erases what was painted instead of adding to it. The saved state confines it
        // to the disc; otherwise the disc window below would erase too.
        c->setBlendMode(kCGBlendModeClear);
        c->fillEllipseInRect(CGRectInset(bounds, frame.size.width * k, frame.size.height * k));
        c->restoreGState();
        if (window != nullptr)
            window->drawInRect(*c, bounds);
    }
    // The image has to be taken before the context ends.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

void VRLSongPlayerArtworkCover::attach(UIView& artworkView)
{
    cover = CALayer::layer();
    cover->setRasterizationScale(UIScreen::mainScreen().scale());
    artworkView.layer().addSublayer(cover);
}

void VRLSongPlayerArtworkCover::layout(const CGRect& artworkFrame, const CGRect& artworkBounds, const CGSize& screen,
                                       const std::shared_ptr<UIImage>& background)
{
    if (cover == nullptr)
        return;
    // The null start value makes the first call draw. The origin counts as well as the size,
    // because a moved frame lies over another part of the background.
    if (CGRectIsNull(lastArtworkFrame) || !CGRectEqualToRect(artworkFrame, lastArtworkFrame)) {
        lastArtworkFrame = artworkFrame;
        cover->setContents(createImage(artworkFrame, screen, background));
    }
    cover->setFrame(artworkBounds);
}

void VRLSongPlayerArtworkCover::update()
{
    if (cover == nullptr)
        return;
    // Changing a layer's hidden property animates implicitly unless actions are disabled.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    cover->setHidden(sharedCoverHidden());
    CATransaction::commit();
}
