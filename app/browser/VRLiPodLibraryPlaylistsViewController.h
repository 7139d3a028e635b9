#pragma once
// The Playlists page of the media-library browser: one plain list of the playlists, each row with its name and
// its number of songs stored on the device with their minutes; a tap pushes the playlist's own screen. A
// library change returns the page to its list and reloads it once the page has been shown. No sections, index,
// footer or swipe.
#include "app/browser/VRLLibraryChangeReceiver.h"
#include "app/browser/VRLiPodLibraryListViewController.h"
#include "app/browser/VRLiPodLibraryPlaylistsData.h"

class VRLiPodLibraryPlaylistsViewController : public VRLiPodLibraryListViewController<VRLiPodLibraryPlaylistsData>,
                                              public VRLLibraryChangeReceiver
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "iPML-PlaylistCell";

    /// Loads at once.
    VRLiPodLibraryPlaylistsViewController();
    static std::shared_ptr<VRLiPodLibraryPlaylistsViewController> create()
    {
        return std::make_shared<VRLiPodLibraryPlaylistsViewController>();
    }

    void viewWillAppear(bool animated) override;
    void loadData() override { data().loadData(); }
    /// Pops to the list without animation and loads again; reloads the table once the page has been shown.
    void libraryDidChange() override;
    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};
