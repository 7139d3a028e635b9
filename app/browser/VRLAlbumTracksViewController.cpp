#include "app/browser/VRLAlbumTracksViewController.h"

#include "app/browser/VRLAlbumSongTableViewCell.h"

namespace
{

VRLLibraryListViewController::Options albumTracksOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLAlbumTracksViewController::kRowHeight;
    options.reuseIdentifier = VRLAlbumTracksViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleValue1;
    options.nowPlayingMarks = true;
    return options;
}

} // namespace

VRLAlbumTracksViewController::VRLAlbumTracksViewController() : VRLLibraryListViewController(albumTracksOptions()) {}

std::shared_ptr<UIView> VRLAlbumTracksViewController::makeHeaderView(NSInteger section)
{
    VRLAlbumTracksHeaderView::Header header =
        VRLAlbumTracksHeaderView::make(view()->bounds().size.width, headerHeight(section), headerTexts(section));
    if (header.artwork != nullptr)
        loadHeaderArtwork(section, header.artwork);
    return header.view;
}

std::shared_ptr<UITableViewCell> VRLAlbumTracksViewController::makeCell()
{
    return VRLAlbumSongTableViewCell::create(UITableViewCellStyleValue1, kReuseIdentifier);
}

void VRLAlbumTracksViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    auto& cell = static_cast<VRLAlbumSongTableViewCell&>(base);
    const std::optional<RowTexts> texts = rowTexts(indexPath);
    if (!texts.has_value())
        return;
    cell.songTitleLabel()->setText(texts->title);
    cell.trackNumberLabel()->setText(texts->trackNumber);
    cell.durationLabel()->setText(texts->duration);
    cell.formatLabel()->setText(texts->format);
    cell.layoutLabels();
}

void VRLAlbumTracksViewController::setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath)
{
    static_cast<VRLAlbumSongTableViewCell&>(cell).setNowPlaying(isCurrentSong(indexPath));
}

void VRLAlbumTracksViewController::didDeleteRow(const NSIndexPath& indexPath)
{
    // A header out of sight is made with the new texts when it comes into sight.
    UIView* header = tableView()->headerViewForSection(indexPath.section());
    if (header == nullptr)
        return;
    if (std::shared_ptr<UIImageView> artwork =
            VRLAlbumTracksHeaderView::update(*header, headerTexts(indexPath.section())))
        loadHeaderArtwork(indexPath.section(), artwork);
}
