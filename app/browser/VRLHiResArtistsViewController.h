#pragma once
// The Artists page of the hi-res browser: one row per album artist with its albums and songs, in sections with
// the index bar; a tap opens the artist's albums, oldest first.
#include "app/browser/VRLHiResArtistsData.h"
#include "app/browser/VRLHiResListViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResArtistsViewController : public VRLHiResListViewController<VRLHiResArtistsData>
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "VRLArtistTableViewCell";

    explicit VRLHiResArtistsViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());
    VRLHiResArtistsViewController(SongLibrary& library, bool kanaHeads);

    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
};
