#pragma once
// The media-library genres and composers lists (one implementation, the kind as a parameter): the genres (or
// composers) of the songs on the device in sections, each row with the name, "N song(s)[, M min]" and the artwork
// of its most played song; a tap pushes the albums list filtered to that genre (or composer). Loaded on each
// appearance and dropped when the screen goes away; no marks, swipe or library-change handler.
#include "app/browser/VRLiPodLibraryCategoriesData.h"
#include "app/browser/VRLiPodLibraryListViewController.h"

class VRLiPodLibraryCategoriesViewController : public VRLiPodLibraryListViewController<VRLiPodLibraryCategoriesData>
{
public:
    static constexpr double kRowHeight = 64;

    void loadData() override { data().reload(); }
    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    VRLiPodLibraryCategoriesViewController(VRLiPodLibraryCategoriesData::Kind kind, VRLListSections heads);

    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};
