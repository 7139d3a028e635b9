#pragma once
// The compilations list of the hi-res More page: the compilation albums under the index heads, each with its
// artwork, album artist and songs with minutes; the album that plays from an album list marked; an album's files
// deleted by swipe; built on each appearance and on each library change, dropped when the screen disappears; a
// tap opens the album's tracks, one screen at a time.
#include "app/browser/VRLHiResCompilationsData.h"
#include "app/browser/VRLHiResListViewController.h"

#include "app/library/HighResolutionSongLibrary.h"

class VRLHiResCompilationsViewController : public VRLHiResListViewController<VRLHiResCompilationsData>
{
public:
    static constexpr double kRowHeight = 64;
    static constexpr const char* kReuseIdentifier = "VRLAlbumTableViewCell";

    explicit VRLHiResCompilationsViewController(SongLibrary& library = HighResolutionSongLibrary::sharedInstance());
    VRLHiResCompilationsViewController(SongLibrary& library, bool kanaHeads);

    void selectTableByIndex(const NSIndexPath& indexPath) override;

protected:
    std::shared_ptr<UITableViewCell> makeCell() override;
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    void setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath) override;
    bool isDeletable(const NSIndexPath& indexPath) const override;
    bool deleteRow(const NSIndexPath& indexPath) override;
};
