#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"

#include "app/browser/VRLAlbumSongTableViewCell.h"
#include "app/browser/VRLAlbumTracksHeaderView.h"

namespace
{

VRLLibraryListViewController::Options albumTracksOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLiPodLibraryArtistsAlbumsViewController::kRowHeight;
    options.reuseIdentifier = VRLiPodLibraryArtistsAlbumsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleValue1;
    options.nowPlayingMarks = true;
    return options;
}

} // namespace

VRLiPodLibraryArtistsAlbumsViewController::VRLiPodLibraryArtistsAlbumsViewController(
    std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> albums)
    : VRLiPodLibraryListViewController(std::move(albums), albumTracksOptions())
{
    setTitle(data().title);
}

std::shared_ptr<VRLiPodLibraryArtistsAlbumsViewController> VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums(
    std::vector<VRLMediaList::Collection> albums)
{
    return std::make_shared<VRLiPodLibraryArtistsAlbumsViewController>(
        std::make_unique<VRLiPodLibraryArtistsAlbumsData>(std::move(albums)));
}

double VRLiPodLibraryArtistsAlbumsViewController::headerHeight(NSInteger) const
{
    return VRLiPodLibraryArtistsAlbumsData::kHeaderHeight;
}

std::shared_ptr<UIView> VRLiPodLibraryArtistsAlbumsViewController::makeHeaderView(NSInteger section)
{
    const std::optional<VRLiPodLibraryArtistsAlbumsData::Header> found = data().headerAt(section);
    std::optional<VRLAlbumTracksHeaderView::Texts> texts;
    if (found.has_value())
        texts = VRLAlbumTracksHeaderView::Texts{found->title, std::nullopt, found->description, found->year};
    VRLAlbumTracksHeaderView::Header header = VRLAlbumTracksHeaderView::make(
        view()->bounds().size.width, VRLiPodLibraryArtistsAlbumsData::kHeaderHeight, texts);
    // The header's artwork is fetched at once, on the main thread, each time the header is built.
    if (header.artwork != nullptr && found.has_value())
        VRLiPodLibraryListScreen::setArtwork(*header.artwork, data().retrieveArtworkImage(found->item.get()));
    return header.view;
}

std::shared_ptr<UITableViewCell> VRLiPodLibraryArtistsAlbumsViewController::makeCell()
{
    return VRLAlbumSongTableViewCell::create(UITableViewCellStyleValue1, kReuseIdentifier);
}

void VRLiPodLibraryArtistsAlbumsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    auto& cell = static_cast<VRLAlbumSongTableViewCell&>(base);
    const VRLMediaList::Item item = data().retrieveItem(indexPath.section(), indexPath.row());
    const std::optional<VRLiPodLibraryArtistsAlbumsData::Row> row = data().rowAt(indexPath.section(), indexPath.row());
    if (item == nullptr || !row.has_value())
        return;
    cell.trackNumberLabel()->setText(row->trackNumber);
    cell.songTitleLabel()->setText(row->title);
    cell.durationLabel()->setText(row->duration);
    cell.setPlayable(row->playable);
    showFormat(cell, indexPath, item->persistentID());
    cell.layoutLabels();
}

void VRLiPodLibraryArtistsAlbumsViewController::setupCellsNowPlaying(UITableViewCell& cell,
                                                                     const NSIndexPath& indexPath)
{
    if (const std::optional<bool> mark = data().isNowPlaying(indexPath.section(), indexPath.row()))
        static_cast<VRLAlbumSongTableViewCell&>(cell).setNowPlaying(*mark);
}

void VRLiPodLibraryArtistsAlbumsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    VRLiPodLibraryListScreen::present(data().selectTableByIndexPath(indexPath.section(), indexPath.row()), *this);
}
