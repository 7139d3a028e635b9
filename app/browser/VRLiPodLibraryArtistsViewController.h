#pragma once
// The Artists page of the media-library browser: the album artists of the songs on the device in sections,
// each row with the name, "A album(s), S song(s)" and artwork; a tap pushes the album tracks screen with that
// artist's albums; a library change returns the page to its list and reloads it; the swipe to the left switches
// to the hi-res library.
#include "app/browser/VRLLibraryChangeReceiver.h"
#include "app/browser/VRLiPodLibraryArtistsData.h"
#include "app/browser/VRLiPodLibraryListViewController.h"

class VRLiPodLibraryArtistsViewController : public VRLiPodLibraryListViewController<VRLiPodLibraryArtistsData>,
                                            public VRLLibraryChangeReceiver
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "VRLArtistTableViewCell";

    /// Loads at once.
    explicit VRLiPodLibraryArtistsViewController(VRLListSections heads = VRLListSections());
    static std::shared_ptr<VRLiPodLibraryArtistsViewController> create(VRLListSections heads = VRLListSections())
    {
        return std::make_shared<VRLiPodLibraryArtistsViewController>(std::move(heads));
    }

    void loadData() override { data().loadArtists(); }
    /// Pops to the list without animation, loads again and reloads the table.
    void libraryDidChange() override;
    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};
