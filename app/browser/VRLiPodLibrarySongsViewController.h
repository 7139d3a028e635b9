#pragma once
// The Songs page of the media-library browser: every song stored on the device in sections by title, the count
// footer, the song that plays marked, songs that cannot be played dimmed, each row's file format looked up in
// the background; a tapped song is handed with the whole list to the importer, one that cannot be played raises
// the alert; the swipe to the left switches to the hi-res library.
#include "app/browser/VRLLibraryChangeReceiver.h"
#include "app/browser/VRLiPodLibraryListViewController.h"
#include "app/browser/VRLiPodLibrarySongsData.h"

class VRLiPodLibrarySongsViewController : public VRLiPodLibraryListViewController<VRLiPodLibrarySongsData>,
                                          public VRLLibraryChangeReceiver
{
public:
    static constexpr double kRowHeight = 56;
    static constexpr const char* kReuseIdentifier = "VRLSongTableViewCell";

    /// Loads at once; the heads follow the user's first language unless given.
    explicit VRLiPodLibrarySongsViewController(VRLListSections heads = VRLListSections());
    static std::shared_ptr<VRLiPodLibrarySongsViewController> create(VRLListSections heads = VRLListSections())
    {
        return std::make_shared<VRLiPodLibrarySongsViewController>(std::move(heads));
    }

    void loadData() override { data().loadData(); }
    /// After a change of the media library: loads again, then the footer and the table.
    void libraryDidChange() override;
    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    std::string footerText() const override { return data().footerText(); }
};
