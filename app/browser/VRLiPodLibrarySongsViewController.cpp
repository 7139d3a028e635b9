/*
 * Shows the songs in sections with a count footer and now-playing marks, both switched on by the
 * options given to the base class. Cells are made and filled here from the data object's answers,
 * and a tap's result is presented from this screen. After a library change the data has to be
 * rebuilt before the table asks for it again.
 */
#include "app/browser/VRLiPodLibrarySongsViewController.h"

#include "app/browser/VRLSongTableViewCell.h"
#include "app/host/VRLHost.h"

namespace
{

VRLLibraryListViewController::Options iPodSongsOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLiPodLibrarySongsViewController::kRowHeight;
    options.reuseIdentifier = VRLiPodLibrarySongsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleValue1;
    options.countFooter = true;
    options.nowPlayingMarks = true;
    options.modeSwipe = VRLLibraryListViewController::ModeSwipe::Left;
    return options;
}

} // namespace

VRLiPodLibrarySongsViewController::VRLiPodLibrarySongsViewController(VRLListSections heads)
    : VRLiPodLibraryListViewController(std::make_unique<VRLiPodLibrarySongsData>(std::move(heads)), iPodSongsOptions())
{
}

void VRLiPodLibrarySongsViewController::libraryDidChange()
{
    // The order matters: reloading first would show rows of the old sections, whose numbers may no
    // longer fit after the rebuild.
    data().libraryDidChange();
    reloadTable();
}

std::shared_ptr<UITableViewCell> VRLiPodLibrarySongsViewController::makeCell()
{
    return VRLSongTableViewCell::create(UITableViewCellStyleValue1, kReuseIdentifier);
}

void VRLiPodLibrarySongsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    // Relies on makeCell, which creates cells of this very type.
    auto& cell = static_cast<VRLSongTableViewCell&>(base);
    const VRLSongInfo* song = data().retrieveSongInfo(indexPath.section(), indexPath.row());
    const std::optional<VRLMediaList::SongRow> row = data().rowAt(indexPath.section(), indexPath.row());
    // The second test also covers a song without a media item. In both cases the cell is left
    // untouched.
    if (song == nullptr || !row.has_value())
        return;
    fillSongRow(cell, indexPath, *song, *row);
}

void VRLiPodLibrarySongsViewController::setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath)
{
    // The playing song is read from the host anew for each cell, so marks follow the host's state
    // at that moment.
    if (const std::optional<bool> mark = data().isNowPlaying(indexPath.section(), indexPath.row(),
                                                             VRLMediaList::NowPlaying::of(VRLHost::getInstance())))
        static_cast<VRLSongTableViewCell&>(cell).setNowPlaying(*mark);
}

void VRLiPodLibrarySongsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    VRLiPodLibraryListScreen::present(data().selectTableByIndex(indexPath.section(), indexPath.row()), *this);
}
