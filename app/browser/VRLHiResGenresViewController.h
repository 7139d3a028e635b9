#pragma once
// The genres list of the hi-res More page: one row per genre with its songs and minutes and the artwork of its
// first song, under the index heads; built on each appearance and on each library change, dropped when the
// screen disappears; a tap opens the albums of the genre, one screen at a time.
#include "app/browser/VRLHiResGenresData.h"
#include "app/browser/VRLHiResListViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResGenresViewController : public VRLHiResListViewController<VRLHiResGenresData>
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "HRL-GenreCell";

    explicit VRLHiResGenresViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());
    VRLHiResGenresViewController(SongLibrary& library, bool kanaHeads);

    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};
