/*
 * Holds the parts of the media-library list screens that don't depend on their data type: fitting
 * artwork to its view and presenting the alert a tap may call for.
 */
#include "app/browser/VRLiPodLibraryListViewController.h"

#include "platform/ui/UIAlertController.h"

#include <algorithm>

namespace VRLiPodLibraryListScreen
{

void setArtwork(UIImageView& view, const juce::Image& image)
{
    if (!image.isValid()) {
        view.setImage(nullptr);
        return;
    }
    const double width = view.bounds().size.width;
    // Pixels per point: 128 pixels in a 64-point view give 2, while 32 pixels would give 0.5 and
    // are held at 1. A view without width also uses 1, avoiding a division by zero.
    const double scale = width > 0 ? std::max(1.0, image.getWidth() / width) : 1.0;
    view.setImage(UIImage::imageWithJuceImage(image, scale));
}

std::shared_ptr<UIAlertController> present(const VRLMediaList::TapResult& tap, UIViewController& presenter)
{
    if (tap.action != VRLMediaList::TapResult::Action::Alert)
        return nullptr;
    return VRLiPodLibraryImporter::showAlertUnimportableSong(presenter);
}

} // namespace VRLiPodLibraryListScreen
