#include "app/browser/VRLHiResAlbumsViewController.h"

#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLHiResListPush.h"

namespace
{

VRLLibraryListViewController::Options albumsOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLHiResAlbumsViewController::kRowHeight;
    options.reuseIdentifier = VRLHiResAlbumsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    options.nowPlayingMarks = true;
    options.modeSwipe = VRLLibraryListViewController::ModeSwipe::Right;
    return options;
}

} // namespace

VRLHiResAlbumsViewController::VRLHiResAlbumsViewController(SongLibrary& library)
    : VRLHiResListViewController(std::make_unique<VRLHiResAlbumsData>(library), albumsOptions())
{
}

VRLHiResAlbumsViewController::VRLHiResAlbumsViewController(SongLibrary& library, bool kanaHeads)
    : VRLHiResListViewController(std::make_unique<VRLHiResAlbumsData>(library, kanaHeads), albumsOptions())
{
}

std::shared_ptr<UITableViewCell> VRLHiResAlbumsViewController::makeCell()
{
    return VRLAlbumTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
}

void VRLHiResAlbumsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    auto& cell = static_cast<VRLAlbumTableViewCell&>(base);
    const AlbumProperty* album = data().retrieveAlbumByNSIndexPath(indexPath.section(), indexPath.row());
    if (album == nullptr)
        return;
    SongPropertyPtr rep = album->representativeSong();
    cell.albumTitleLabel()->setText(rep != nullptr ? rep->validatedAlbumTitle() : std::string());
    cell.albumArtistLabel()->setText(rep != nullptr ? rep->validatedAlbumArtist() : std::string());
    cell.descriptionLabel()->setText(VRLHiResAlbumsData::createDescString(album->songs()));
    loadArtwork(cell.artworkTicket(), cell.artwork(), rep.get(), "ArtworkAlbums", true, false);
}

void VRLHiResAlbumsViewController::setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath)
{
    // No album at the row leaves the mark as it is.
    if (const std::optional<bool> mark = data().isNowPlaying(indexPath.section(), indexPath.row()))
        static_cast<VRLAlbumTableViewCell&>(cell).setNowPlaying(*mark);
}

bool VRLHiResAlbumsViewController::isDeletable(const NSIndexPath& indexPath) const
{
    return data().isDeletableAlbum(indexPath.section(), indexPath.row());
}

bool VRLHiResAlbumsViewController::deleteRow(const NSIndexPath& indexPath)
{
    return data().deleteAlbum(indexPath.section(), indexPath.row());
}

void VRLHiResAlbumsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    if (const std::optional<VRLHiResPushRequest> request =
            data().selectTableByIndex(indexPath.section(), indexPath.row()))
        pushChild(VRLHiResListPush::makeScreen(*request, data().library()), request->title);
}
