#pragma once
// The sample-rates list of the hi-res More page: one row per rate of the present songs, highest first, with its
// songs and minutes and the artwork of its first song, in one block without headers or index bar; built on each
// appearance and on each library change, dropped when the screen disappears; a tap opens the albums recorded at
// that rate, one screen at a time.
#include "app/browser/VRLHiResListViewController.h"
#include "app/browser/VRLHiResSampleRatesData.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResSampleRatesViewController : public VRLHiResListViewController<VRLHiResSampleRatesData>
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "HRL-SampleRateCell";

    explicit VRLHiResSampleRatesViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());

    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    /// The rows stand in one block: no index bar.
    std::vector<std::string> indexTitles() const override { return {}; }
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};
