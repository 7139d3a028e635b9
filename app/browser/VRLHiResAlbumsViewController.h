#pragma once
// The Albums page of the hi-res browser (also the albums of one genre): albums in sections with the index bar,
// each with its artwork, album artist and songs with minutes; the album that plays from an album list marked;
// an album's files deleted by swipe; a tap opens the album's tracks.
#include "app/browser/VRLHiResAlbumsData.h"
#include "app/browser/VRLHiResListViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResAlbumsViewController : public VRLHiResListViewController<VRLHiResAlbumsData>
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "VRLAlbumTableViewCell";

    explicit VRLHiResAlbumsViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());
    VRLHiResAlbumsViewController(SongLibrary& library, bool kanaHeads);

    /// Lists only the albums of the genre (the genres list sets it before pushing the screen).
    void setGenreFiltered(std::optional<std::string> genre) { data().setGenreFiltered(std::move(genre)); }

    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    bool isDeletable(const NSIndexPath& indexPath) const override;
    bool deleteRow(const NSIndexPath& indexPath) override;
};
