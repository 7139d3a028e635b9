#pragma once
// The composers list of the hi-res More page: one row per composer with its songs and minutes and the artwork
// of its first song, under the index heads; built on each appearance and on each library change, dropped when the
// screen disappears; a tap opens the composer's songs grouped into albums, one screen at a time.
#include "app/browser/VRLHiResComposersData.h"
#include "app/browser/VRLHiResListViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResComposersViewController : public VRLHiResListViewController<VRLHiResComposersData>
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "HRL-ComposerCell";

    explicit VRLHiResComposersViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());
    VRLHiResComposersViewController(SongLibrary& library, bool kanaHeads);

    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};
