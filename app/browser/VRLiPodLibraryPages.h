#pragma once
// The screens of the media-library browser's pages: Playlists, Artists, Songs and Albums, and the genres,
// compilations and composers lists of its More page, each made when the browser first needs it.
#include "app/browser/VRLiPodLibraryBrowserViewController.h"

#include <memory>

namespace VRLiPodLibraryPages
{

/// The factories of the seven media-library screens (the heads follow the user's first language).
VRLiPodLibraryBrowserViewController::PageScreens pageScreens();

/// The media-library browser with its five pages.
std::shared_ptr<VRLiPodLibraryBrowserViewController> makeBrowser();

} // namespace VRLiPodLibraryPages
