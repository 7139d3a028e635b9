#pragma once
// The album tracks screens of the hi-res library: one section per album under a 96-point header with its artwork
// and texts, one row per song. A tap plays the song with every song of the screen as the album play list; a
// deletable song can be swiped away; the song that plays is marked; songs whose files went are dropped on a
// library change. The two screens differ only in their header (the formats variant adds the album artist).
#include "app/browser/VRLHiResAlbumTracksData.h"
#include "app/browser/VRLHiResListViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResAlbumTracksViewController : public VRLHiResListViewController<VRLHiResAlbumTracksData>
{
public:
    static constexpr double kRowHeight = 36;
    static constexpr const char* kReuseIdentifier = "VRLAlbumSongTableViewCell";

    void selectTableByIndex(const NSIndexPath& indexPath) override;
    /// The handler of "VRLHiResSongsUpdated": drops vanished songs and emptied albums, then reloads.
    void updateData() { loadData(); reloadTable(); }

protected:
    VRLHiResAlbumTracksViewController(SongLibrary& library, VRLHiResAlbumTracksData::Variant variant,
                                      const std::vector<SongArray>& albums);

    std::shared_ptr<UIView> makeHeaderView(NSInteger section) override;
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    bool isDeletable(const NSIndexPath& indexPath) const override;
    bool deleteRow(const NSIndexPath& indexPath) override;
};
