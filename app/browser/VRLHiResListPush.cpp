/*
 * Turns a push request into the view controller to show, leaving the push itself to the caller.
 * The screen kind decides which request fields are read: the albums for the two track screens, the
 * genre for the albums list.
 */
#include "app/browser/VRLHiResListPush.h"

#include "app/browser/VRLHiResAlbumsViewController.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"
#include "app/browser/VRLHiResFormatsAlbumsViewController.h"

namespace VRLHiResListPush
{

std::shared_ptr<UIViewController> makeScreen(const VRLHiResPushRequest& request, SongLibrary& library)
{
    switch (request.screen) {
    case VRLHiResPushRequest::Screen::ArtistsAlbums:
        return VRLHiResArtistsAlbumsViewController::initWithAlbums(request.albums, library);
    case VRLHiResPushRequest::Screen::FormatsAlbums:
        return VRLHiResFormatsAlbumsViewController::initWithAlbums(request.albums, library);
    case VRLHiResPushRequest::Screen::GenreAlbums: {
        auto albums = std::make_shared<VRLHiResAlbumsViewController>(library);
        // The filter is set before the screen is returned, so the caller receives it already
        // narrowed to the genre.
        albums->setGenreFiltered(request.genre);
        return albums;
    }
    }
    // Reached only with a value outside the enum, as each case above returns.
    return nullptr;
}

} // namespace VRLHiResListPush
