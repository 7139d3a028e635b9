#pragma once
// The formats list of the hi-res More page: one row per format text with its songs and minutes, "A" to "Z" and
// "#" heads; built on each appearance and dropped on disappearance; a tap opens every album of the format.
#include "app/browser/VRLHiResFormatsData.h"
#include "app/browser/VRLHiResListViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResFormatsViewController : public VRLHiResListViewController<VRLHiResFormatsData>
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "HRL-FormatCell";

    explicit VRLHiResFormatsViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());

    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};
