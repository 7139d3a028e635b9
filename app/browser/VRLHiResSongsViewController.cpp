/*
 * Shows the data's songs on the shared list screen, with footer, now-playing marks and deletion.
 * The data object loads in its own constructor, so the rows exist before the view does and
 * appearing does not load them again. The base class asks for cells, marks and deletions by path,
 * and each request is passed on to the data object.
 */
#include "app/browser/VRLHiResSongsViewController.h"

#include "app/browser/VRLSongTableViewCell.h"

#include "app/host/VRLHost.h"

namespace
{

VRLLibraryListViewController::Options songsOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLHiResSongsViewController::kRowHeight;
    options.reuseIdentifier = VRLHiResSongsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleValue1;
    options.countFooter = true;
    options.nowPlayingMarks = true;
    options.modeSwipe = VRLLibraryListViewController::ModeSwipe::Right;
    return options;
}

} // namespace

VRLHiResSongsViewController::VRLHiResSongsViewController(SongLibrary& library)
    : VRLHiResListViewController(std::make_unique<VRLHiResSongsData>(library, VRLHost::getInstance()), songsOptions())
{
}

VRLHiResSongsViewController::VRLHiResSongsViewController(SongLibrary& library, bool kanaHeads)
    : VRLHiResListViewController(std::make_unique<VRLHiResSongsData>(library, kanaHeads, VRLHost::getInstance()),
                                 songsOptions())
{
}

void VRLHiResSongsViewController::viewDidLoad()
{
    VRLHiResListViewController::viewDidLoad();
    // Keeps the content from extending under the navigation and tab bars.
    setEdgesForExtendedLayout(UIRectEdgeNone);
}

std::shared_ptr<UITableViewCell> VRLHiResSongsViewController::makeCell()
{
    return VRLSongTableViewCell::create(UITableViewCellStyleValue1, kReuseIdentifier);
}

void VRLHiResSongsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    auto& cell = static_cast<VRLSongTableViewCell&>(base);
    // Null when the path has no song; the cell then keeps what it shows.
    const SongProperty* song = data().retrieveSong(indexPath.section(), indexPath.row());
    if (song == nullptr)
        return;
    // A row filled again with the same song keeps its picture instead of flickering through the default.
    const bool sameTitle = cell.songTitleLabel()->text() == song->title();
    cell.songTitleLabel()->setText(song->title());
    cell.formatLabel()->setText(song->format());
    cell.artistLabel()->setText(song->validatedArtist());
    cell.albumLabel()->setText(song->validatedAlbumTitle());
    cell.layoutLabels();
    loadArtwork(cell.artworkTicket(), cell.artwork(), song, "ArtworkSongs", !sameTitle, true);
}

void VRLHiResSongsViewController::setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath)
{
    // Kept apart from setupCell so that a change of track can refresh the marks of visible cells
    // without filling them or loading artwork again.
    static_cast<VRLSongTableViewCell&>(cell).setNowPlaying(data().isCurrentSong(indexPath.section(), indexPath.row()));
}

bool VRLHiResSongsViewController::isDeletable(const NSIndexPath& indexPath) const
{
    return data().isDeletableSong(indexPath.section(), indexPath.row());
}

bool VRLHiResSongsViewController::deleteRow(const NSIndexPath& indexPath)
{
    // The result decides whether the base class also takes the row out of the table.
    return data().deleteSong(indexPath.section(), indexPath.row());
}

std::string VRLHiResSongsViewController::footerText() const
{
    return data().footerText();
}

void VRLHiResSongsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    data().selectTableByIndex(indexPath.section(), indexPath.row());
}
