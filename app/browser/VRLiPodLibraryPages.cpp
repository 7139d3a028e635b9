/*
 * Hands the browser one factory per list screen, so building the browser through makeBrowser makes
 * none of these screens itself. Nothing is cached here: calling a factory twice runs its create()
 * twice.
 */
#include "app/browser/VRLiPodLibraryPages.h"

#include "app/browser/VRLiPodLibraryAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryArtistsViewController.h"
#include "app/browser/VRLiPodLibraryCompilationsViewController.h"
#include "app/browser/VRLiPodLibraryComposersViewController.h"
#include "app/browser/VRLiPodLibraryGenresViewController.h"
#include "app/browser/VRLiPodLibraryPlaylistsViewController.h"
#include "app/browser/VRLiPodLibrarySongsViewController.h"

namespace VRLiPodLibraryPages
{

// The lambdas capture nothing, so the returned factories depend on no object and may be kept as
// long as the browser likes.
VRLiPodLibraryBrowserViewController::PageScreens pageScreens()
{
    VRLiPodLibraryBrowserViewController::PageScreens screens;
    screens.playlists = [] { return VRLiPodLibraryPlaylistsViewController::create(); };
    screens.artists = [] { return VRLiPodLibraryArtistsViewController::create(); };
    // create() runs with its default argument, so a Songs page made this way takes its section
    // heads from a default VRLListSections.
    screens.songs = [] { return VRLiPodLibrarySongsViewController::create(); };
    screens.albums = [] { return VRLiPodLibraryAlbumsViewController::create(); };
    screens.genres = [] { return VRLiPodLibraryGenresViewController::create(); };
    screens.compilations = [] { return VRLiPodLibraryCompilationsViewController::create(); };
    screens.composers = [] { return VRLiPodLibraryComposersViewController::create(); };
    return screens;
}

std::shared_ptr<VRLiPodLibraryBrowserViewController> makeBrowser()
{
    return std::make_shared<VRLiPodLibraryBrowserViewController>(pageScreens());
}

} // namespace VRLiPodLibraryPages
