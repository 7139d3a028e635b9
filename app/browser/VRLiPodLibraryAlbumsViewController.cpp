/*
 * Connects the album data to a table screen: it chooses the list options, fills the cells and
 * pushes the tracks screen for a tapped row. One class serves both albums and compilations, and
 * the kind given at construction sets both the data and the options. Texts and artwork are written
 * in one step and the now-playing mark in another, so the mark can change without the row being
 * filled again.
 */
#include "app/browser/VRLiPodLibraryAlbumsViewController.h"

#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"
#include "app/host/VRLHost.h"

namespace
{

VRLLibraryListViewController::Options albumsOptions(VRLiPodLibraryAlbumsData::Kind kind)
{
    const bool compilations = kind == VRLiPodLibraryAlbumsData::Kind::Compilations;
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLiPodLibraryAlbumsViewController::kRowHeight;
    options.reuseIdentifier = VRLiPodLibraryAlbumsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    options.nowPlayingMarks = true;
    options.modeSwipe =
        compilations ? VRLLibraryListViewController::ModeSwipe::None : VRLLibraryListViewController::ModeSwipe::Left;
    // Matches the data class, which loads an albums list at creation but leaves a compilations
    // list empty until it is asked to load.
    options.loadsOnAppearance = compilations;
    return options;
}

} // namespace

VRLiPodLibraryAlbumsViewController::VRLiPodLibraryAlbumsViewController(VRLListSections heads)
    : VRLiPodLibraryAlbumsViewController(VRLiPodLibraryAlbumsData::Kind::Albums, std::move(heads))
{
}

VRLiPodLibraryAlbumsViewController::VRLiPodLibraryAlbumsViewController(VRLiPodLibraryAlbumsData::Kind kind,
                                                                       VRLListSections heads)
    : VRLiPodLibraryListViewController(std::make_unique<VRLiPodLibraryAlbumsData>(kind, std::move(heads)),
                                       albumsOptions(kind))
{
}

// Takes data made, and perhaps filtered, by the caller. The options are those of an albums list
// whatever the data's kind, so albums data is expected.
VRLiPodLibraryAlbumsViewController::VRLiPodLibraryAlbumsViewController(std::unique_ptr<VRLiPodLibraryAlbumsData> albums)
    : VRLiPodLibraryListViewController(std::move(albums), albumsOptions(VRLiPodLibraryAlbumsData::Kind::Albums))
{
}

void VRLiPodLibraryAlbumsViewController::libraryDidChange()
{
    popToRoot();
    const bool tableExists = tableView() != nullptr;
    data().libraryDidChange(tableExists);
    // The data is rebuilt before this, so the table reads the new sections and not the old ones.
    if (tableExists)
        reloadTable();
}

std::shared_ptr<UITableViewCell> VRLiPodLibraryAlbumsViewController::makeCell()
{
    return VRLAlbumTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
}

void VRLiPodLibraryAlbumsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    // The cast is unchecked and relies on makeCell making this type for the reuse identifier.
    auto& cell = static_cast<VRLAlbumTableViewCell&>(base);
    const std::optional<VRLiPodLibraryAlbumsData::Row> row = data().rowAt(indexPath.section(), indexPath.row());
    if (!row.has_value())
        return;
    cell.albumTitleLabel()->setText(row->albumTitle);
    cell.albumArtistLabel()->setText(row->albumArtist);
    cell.descriptionLabel()->setText(row->description);
    VRLiPodLibraryListScreen::setArtwork(*cell.artwork(), data().retrieveArtworkImage(row->item.get()));
}

void VRLiPodLibraryAlbumsViewController::setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath)
{
    // A false mark is passed on too, which clears one left on a reused cell; only a row without an
    // album leaves the cell alone.
    if (const std::optional<bool> mark = data().isNowPlaying(indexPath.section(), indexPath.row(),
                                                             VRLMediaList::NowPlaying::of(VRLHost::getInstance())))
        static_cast<VRLAlbumTableViewCell&>(cell).setNowPlaying(*mark);
}

void VRLiPodLibraryAlbumsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> albums =
        data().selectTableByIndex(indexPath.section(), indexPath.row());
    if (albums == nullptr)
        return;
    // Copied before the data is moved into the new screen, because the pointer is null afterwards.
    const std::string title = albums->title;
    pushChild(std::make_shared<VRLiPodLibraryArtistsAlbumsViewController>(std::move(albums)), title);
}
