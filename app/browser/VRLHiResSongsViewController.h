#pragma once
// The Songs page of the hi-res browser: every present song in sections by title, the count footer, the song that
// plays marked, a song's file deleted by swipe, a tapped song played with the whole list, and the swipe to the
// right that switches to the media library.
#include "app/browser/VRLHiResListViewController.h"
#include "app/browser/VRLHiResSongsData.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLSongTableViewCell;

class VRLHiResSongsViewController : public VRLHiResListViewController<VRLHiResSongsData>
{
public:
    static constexpr double kRowHeight = 56;
    static constexpr const char* kReuseIdentifier = "VRLSongTableViewCell";

    /// Loads at once; the heads follow the user's first language.
    explicit VRLHiResSongsViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());
    /// With or without the kana heads.
    VRLHiResSongsViewController(SongLibrary& library, bool kanaHeads);
    static std::shared_ptr<VRLHiResSongsViewController>
    create(SongLibrary& library = HighResolutionSongLibrary::sharedInstance())
    {
        return std::make_shared<VRLHiResSongsViewController>(library);
    }

    void viewDidLoad() override;
    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    bool isDeletable(const NSIndexPath& indexPath) const override;
    bool deleteRow(const NSIndexPath& indexPath) override;
    std::string footerText() const override;
};
