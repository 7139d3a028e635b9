#pragma once
// The disc-window cover over the player screen's artwork: a layer that shows the screen's background with a
// clear disc cut out and the disc window drawn over it, and the flag that hides it. The flag is shared by every
// player screen of the process and kept in the user defaults, so the cover stays as the user left it.
#include "platform/ui/CALayer.h"
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

#include <memory>

class VRLSongPlayerArtworkCover
{
public:
    /// The user defaults key of the shared flag.
    static constexpr const char* coverHiddenKey = "Player:ArtworkCoverHidden";

    /// The shared flag.
    static bool coverHidden();
    /// Reads the shared flag from the user defaults (NO when none is stored).
    static void loadCoverHiddenFlag();
    /// Sets the shared flag in memory; false when it already had that value.
    static bool setSharedCoverHidden(bool hidden);
    /// Writes the shared flag to the user defaults.
    static void saveCoverHiddenFlag();

    /// The picture over an artwork frame of a screen of `screen` size: the screen's background (on black) as it
    /// lies under the frame, a clear disc inset by 13/243 of the frame, and the disc window drawn over it.
    static std::shared_ptr<UIImage> createImage(const CGRect& frame, const CGSize& screen,
                                                const std::shared_ptr<UIImage>& background);

    /// Makes the cover layer over the artwork view.
    void attach(UIView& artworkView);
    /// The layer, null before attach.
    CALayer* layer() const { return cover.get(); }
    /// Fills the artwork view's bounds with the layer; a new picture is drawn only when the artwork frame changed.
    void layout(const CGRect& artworkFrame, const CGRect& artworkBounds, const CGSize& screen,
                const std::shared_ptr<UIImage>& background);
    /// Shows or hides the layer by the shared flag, without animation.
    void update();

private:
    std::shared_ptr<CALayer> cover;
    CGRect lastArtworkFrame = CGRectNull;
};
