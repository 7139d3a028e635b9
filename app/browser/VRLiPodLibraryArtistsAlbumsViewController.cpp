/*
 * Translates between the album tracks table and its data object: headers, rows, the playing mark
 * and taps are asked of the data by section and row, then repacked into the structures the table
 * shape expects. Missing headers or rows travel as empty optionals. The screen owns the data,
 * whose albums stay as given, so what changes between two drawings is the playing song, the
 * formats and what the library query for a header returns.
 */
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"

#include "app/browser/VRLAlbumSongTableViewCell.h"
#include "app/host/VRLHost.h"

VRLiPodLibraryArtistsAlbumsViewController::VRLiPodLibraryArtistsAlbumsViewController(
    std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> albums)
    : VRLiPodLibraryListViewController(std::move(albums))
{
    // The title is read once, here, so whoever prepares the data must set it before handing it
    // over. The artists list does so in its selectTableByIndex.
    setTitle(data().title);
}

std::shared_ptr<VRLiPodLibraryArtistsAlbumsViewController>
VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums(std::vector<VRLMediaList::Collection> albums)
{
    // Data made this way has been given no title when the constructor reads it.
    return std::make_shared<VRLiPodLibraryArtistsAlbumsViewController>(
        std::make_unique<VRLiPodLibraryArtistsAlbumsData>(std::move(albums)));
}

std::optional<VRLAlbumTracksHeaderView::Texts>
VRLiPodLibraryArtistsAlbumsViewController::headerTexts(NSInteger section) const
{
    std::optional<VRLiPodLibraryArtistsAlbumsData::Header> header = data().headerAt(section);
    if (!header.has_value())
        return std::nullopt;
    // The strings can be moved out because headerAt returns a fresh header on each call. The
    // second text is left out for these albums.
    return VRLAlbumTracksHeaderView::Texts{std::move(header->title), std::nullopt, std::move(header->description),
                                           std::move(header->year)};
}

// Calls headerAt again rather than sharing the result with headerTexts, so each of the two runs
// the song query. Without a header the view is left untouched.
void VRLiPodLibraryArtistsAlbumsViewController::loadHeaderArtwork(NSInteger section,
                                                                  const std::shared_ptr<UIImageView>& view)
{
    // Fetched at once, on the main thread, each time the header is built.
    if (const std::optional<VRLiPodLibraryArtistsAlbumsData::Header> header = data().headerAt(section))
        VRLiPodLibraryListScreen::setArtwork(*view, data().retrieveArtworkImage(header->item.get()));
}

std::optional<VRLAlbumTracksViewController::RowTexts>
VRLiPodLibraryArtistsAlbumsViewController::rowTexts(const NSIndexPath& indexPath) const
{
    std::optional<VRLiPodLibraryArtistsAlbumsData::Row> row = data().rowAt(indexPath.section(), indexPath.row());
    if (!row.has_value())
        return std::nullopt;
    // The format is whatever the lookup holds at this moment; setupCell then asks for it through
    // showFormat.
    return RowTexts{std::move(row->trackNumber), std::move(row->title), std::move(row->duration),
                    data().formatText(indexPath.section(), indexPath.row())};
}

bool VRLiPodLibraryArtistsAlbumsViewController::isCurrentSong(const NSIndexPath& indexPath) const
{
    // A row without an item gives no value and counts as not playing.
    return data()
        .isNowPlaying(indexPath.section(), indexPath.row(), VRLMediaList::NowPlaying::of(VRLHost::getInstance()))
        .value_or(false);
}

void VRLiPodLibraryArtistsAlbumsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    // The base call comes first, so the dimming and the format are applied on top of what it sets
    // up. The cast below relies on the table's cells being VRLAlbumSongTableViewCell.
    VRLiPodLibraryListViewController::setupCell(base, indexPath);
    const VRLMediaList::Item item = data().retrieveItem(indexPath.section(), indexPath.row());
    const std::optional<VRLiPodLibraryArtistsAlbumsData::Row> row = data().rowAt(indexPath.section(), indexPath.row());
    if (item == nullptr || !row.has_value())
        return;
    auto& cell = static_cast<VRLAlbumSongTableViewCell&>(base);
    cell.setPlayable(row->playable);
    showFormat(cell, indexPath, item->persistentID());
    cell.layoutLabels();
}

void VRLiPodLibraryArtistsAlbumsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    VRLiPodLibraryListScreen::present(data().selectTableByIndexPath(indexPath.section(), indexPath.row()), *this);
}
