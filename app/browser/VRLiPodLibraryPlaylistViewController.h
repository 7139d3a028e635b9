#pragma once
// The songs of one media-library playlist in its order (items only in the cloud left out), rows like the Songs
// page's; only the playlist position that plays is marked; a tapped song is handed with the whole playlist to the
// importer (each entry with its 1-based position and the playlist's ID), one that cannot be played raises the
// alert. No sections, index, footer or swipe.
#include "app/browser/VRLiPodLibraryListViewController.h"
#include "app/browser/VRLiPodLibraryPlaylistData.h"

class VRLiPodLibraryPlaylistViewController : public VRLiPodLibraryListViewController<VRLiPodLibraryPlaylistData>
{
public:
    static constexpr double kRowHeight = 56;
    static constexpr const char* kReuseIdentifier = "VRLSongTableViewCell";

    /// initWithPlaylist: over the playlist's data (its entries are kept for the screen's life).
    explicit VRLiPodLibraryPlaylistViewController(std::unique_ptr<VRLiPodLibraryPlaylistData> playlist);
    static std::shared_ptr<VRLiPodLibraryPlaylistViewController> initWithPlaylist(const MPMediaPlaylist& playlist);

    /// The entries never change after creation.
    void loadData() override {}
    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};
