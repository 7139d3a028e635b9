#pragma once
// The album tracks screens of the hi-res library: the given albums, each under its header, a tap plays the song
// with every song of the screen as the album play list; a deletable song can be swiped away (its album's header
// follows at once); songs whose files went are dropped on a library change (observed from the view's load), and
// the screen stays on its stack through the change while it still has a song. The two screens differ only in their
// header (the formats variant adds the album artist).
#include "app/browser/VRLAlbumTracksViewController.h"
#include "app/browser/VRLHiResAlbumTracksData.h"
#include "app/browser/VRLHiResListViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResAlbumTracksViewController
    : public VRLHiResListViewController<VRLHiResAlbumTracksData, VRLAlbumTracksViewController>
{
public:
    void selectTableByIndex(const NSIndexPath& indexPath) override;
    /// The handler of "VRLHiResSongsUpdated": drops vanished songs and emptied albums, then reloads.
    void updateData()
    {
        loadData();
        reloadTable();
    }

protected:
    VRLHiResAlbumTracksViewController(SongLibrary& library, VRLHiResAlbumTracksData::Variant variant,
                                      const std::vector<SongArray>& albums);

    double headerHeight(NSInteger section) const override { return data().heightForHeader(section); }
    std::optional<VRLAlbumTracksHeaderView::Texts> headerTexts(NSInteger section) const override;
    void loadHeaderArtwork(NSInteger section, const std::shared_ptr<UIImageView>& view) override;
    std::optional<RowTexts> rowTexts(const NSIndexPath& indexPath) const override;
    bool isCurrentSong(const NSIndexPath& indexPath) const override;
    bool isDeletable(const NSIndexPath& indexPath) const override;
    bool deleteRow(const NSIndexPath& indexPath) override;
    bool staysOnLibraryChange() const override { return data().hasSongLeft(); }
};
