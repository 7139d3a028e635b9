#pragma once
// The album tracks screen reached from the artists, albums, compilations and composers lists and from the
// artist, compilation and album searches.
#include "app/browser/VRLHiResAlbumTracksViewController.h"

class VRLHiResArtistsAlbumsViewController : public VRLHiResAlbumTracksViewController
{
public:
    /// One section per album (each the album's songs in row order), in the given order; the screen keeps its
    /// own copies.
    explicit VRLHiResArtistsAlbumsViewController(const std::vector<SongArray>& albums,
                                                 SongLibrary& library = HighResolutionSongLibrary::sharedInstance())
        : VRLHiResAlbumTracksViewController(library, VRLHiResAlbumTracksData::Variant::Artists, albums)
    {
    }
    static std::shared_ptr<VRLHiResArtistsAlbumsViewController>
    initWithAlbums(const std::vector<SongArray>& albums,
                   SongLibrary& library = HighResolutionSongLibrary::sharedInstance())
    {
        return std::make_shared<VRLHiResArtistsAlbumsViewController>(albums, library);
    }
};
