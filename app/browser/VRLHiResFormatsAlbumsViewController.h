#pragma once
// The album tracks screen reached from the formats list and the sample-rate list; its headers also show the
// album artist.
#include "app/browser/VRLHiResAlbumTracksViewController.h"

class VRLHiResFormatsAlbumsViewController : public VRLHiResAlbumTracksViewController
{
public:
    /// One section per album (each the album's songs in row order), in the given order; the screen keeps its
    /// own copies.
    explicit VRLHiResFormatsAlbumsViewController(const std::vector<SongArray>& albums,
                                                 SongLibrary& library = HighResolutionSongLibrary::sharedInstance())
        : VRLHiResAlbumTracksViewController(library, VRLHiResAlbumTracksData::Variant::Formats, albums)
    {
    }
    static std::shared_ptr<VRLHiResFormatsAlbumsViewController>
    initWithAlbums(const std::vector<SongArray>& albums,
                   SongLibrary& library = HighResolutionSongLibrary::sharedInstance())
    {
        return std::make_shared<VRLHiResFormatsAlbumsViewController>(albums, library);
    }
};
