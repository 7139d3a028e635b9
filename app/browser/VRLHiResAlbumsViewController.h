#pragma once
// The Albums page of the hi-res browser (also the albums of one genre): albums in sections with the index bar,
// each with its artwork, album artist and songs with minutes; the album that plays from an album list marked;
// an album's files deleted by swipe; a tap opens the album's tracks.
#include "app/browser/VRLHiResAlbumListViewController.h"
#include "app/browser/VRLHiResAlbumsData.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResAlbumsViewController : public VRLHiResAlbumListViewController<VRLHiResAlbumsData>
{
public:
    explicit VRLHiResAlbumsViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());
    VRLHiResAlbumsViewController(SongLibrary& library, bool kanaHeads);

    /// Lists only the albums of the genre (the genres list sets it before pushing the screen).
    void setGenreFiltered(std::optional<std::string> genre) { data().setGenreFiltered(std::move(genre)); }

protected:
    std::string descriptionOf(const AlbumProperty& album, const NSIndexPath& indexPath) const override;

private:
    static Options albumsOptions();
};
