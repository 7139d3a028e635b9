#include "app/browser/VRLHiResAlbumsViewController.h"

VRLHiResAlbumsViewController::Options VRLHiResAlbumsViewController::albumsOptions()
{
    Options options = albumListOptions();
    options.modeSwipe = ModeSwipe::Right;
    return options;
}

VRLHiResAlbumsViewController::VRLHiResAlbumsViewController(SongLibrary& library)
    : VRLHiResAlbumListViewController(std::make_unique<VRLHiResAlbumsData>(library), albumsOptions(), "ArtworkAlbums")
{
}

VRLHiResAlbumsViewController::VRLHiResAlbumsViewController(SongLibrary& library, bool kanaHeads)
    : VRLHiResAlbumListViewController(std::make_unique<VRLHiResAlbumsData>(library, kanaHeads), albumsOptions(),
                                      "ArtworkAlbums")
{
}

std::string VRLHiResAlbumsViewController::descriptionOf(const AlbumProperty& album, const NSIndexPath&) const
{
    return VRLHiResAlbumsData::createDescString(album.songs());
}
