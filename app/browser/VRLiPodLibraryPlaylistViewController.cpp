/*
 * Shows one playlist as song rows: the data object answers by section and row, and this class
 * moves the answers into cells. The options fixed at construction and makeCell belong together, as
 * both name the same cell style and reuse identifier. A tap is decided by the data, and its result
 * is presented from this screen.
 */
#include "app/browser/VRLiPodLibraryPlaylistViewController.h"

#include "app/browser/VRLSongTableViewCell.h"
#include "app/host/VRLHost.h"

namespace
{

VRLLibraryListViewController::Options playlistOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLiPodLibraryPlaylistViewController::kRowHeight;
    options.reuseIdentifier = VRLiPodLibraryPlaylistViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleValue1;
    options.nowPlayingMarks = true;
    return options;
}

} // namespace

VRLiPodLibraryPlaylistViewController::VRLiPodLibraryPlaylistViewController(
    std::unique_ptr<VRLiPodLibraryPlaylistData> playlist)
    : VRLiPodLibraryListViewController(std::move(playlist), playlistOptions())
{
    // Read through data() because the constructor's pointer has been moved from by now. The title
    // is taken once, so it must be on the data before the data is handed over.
    setTitle(data().title);
}

std::shared_ptr<VRLiPodLibraryPlaylistViewController>
VRLiPodLibraryPlaylistViewController::initWithPlaylist(const MPMediaPlaylist& playlist)
{
    return std::make_shared<VRLiPodLibraryPlaylistViewController>(
        std::make_unique<VRLiPodLibraryPlaylistData>(playlist));
}

std::shared_ptr<UITableViewCell> VRLiPodLibraryPlaylistViewController::makeCell()
{
    // setupCell and setupCellsNowPlaying cast to this type without a check, so the type made here
    // and the two casts must change together.
    return VRLSongTableViewCell::create(UITableViewCellStyleValue1, kReuseIdentifier);
}

void VRLiPodLibraryPlaylistViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    auto& cell = static_cast<VRLSongTableViewCell&>(base);
    const VRLSongInfo* song = data().retrieveSongInfo(indexPath.section(), indexPath.row());
    const std::optional<VRLMediaList::SongRow> row = data().rowAt(indexPath.section(), indexPath.row());
    if (song == nullptr || !row.has_value()) {
        // A row without an entry is blanked and cannot be played.
        for (UILabel* label :
             {cell.songTitleLabel().get(), cell.formatLabel().get(), cell.artistLabel().get(), cell.albumLabel().get()})
            label->setText("");
        // A reused cell would otherwise go on showing the picture, playable state and format of
        // the song it held before.
        cell.artwork()->setImage(nullptr);
        cell.setPlayable(false);
        clearFormat(cell);
        return;
    }
    fillSongRow(cell, indexPath, *song, *row);
}

void VRLiPodLibraryPlaylistViewController::setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath)
{
    // No value means there is no entry to judge, and the cell's mark is left alone; false takes
    // the mark away.
    if (const std::optional<bool> mark = data().isNowPlaying(indexPath.section(), indexPath.row(),
                                                             VRLMediaList::NowPlaying::of(VRLHost::getInstance())))
        static_cast<VRLSongTableViewCell&>(cell).setNowPlaying(*mark);
}

void VRLiPodLibraryPlaylistViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    VRLiPodLibraryListScreen::present(data().selectTableByIndex(indexPath.section(), indexPath.row()), *this);
}
