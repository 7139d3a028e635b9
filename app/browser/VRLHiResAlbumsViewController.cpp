#include "app/browser/VRLHiResAlbumsViewController.h"

#include "app/host/VRLHost.h"

VRLHiResAlbumsViewController::Options VRLHiResAlbumsViewController::albumsOptions()
{
    Options options = albumListOptions();
    options.modeSwipe = ModeSwipe::Right;
    return options;
}

VRLHiResAlbumsViewController::VRLHiResAlbumsViewController(SongLibrary& library)
    : VRLHiResAlbumListViewController(std::make_unique<VRLHiResAlbumsData>(library, VRLHost::getInstance()),
                                      albumsOptions(), "ArtworkAlbums")
{
}

VRLHiResAlbumsViewController::VRLHiResAlbumsViewController(SongLibrary& library, bool kanaHeads)
    : VRLHiResAlbumListViewController(std::make_unique<VRLHiResAlbumsData>(library, kanaHeads, VRLHost::getInstance()),
                                      albumsOptions(), "ArtworkAlbums")
{
}

std::string VRLHiResAlbumsViewController::descriptionOf(const AlbumProperty& album, const NSIndexPath&) const
{
    return VRLHiResAlbumsData::createDescString(album.songs());
}
