#include "app/browser/VRLHiResCompilationsViewController.h"

#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLHiResListPush.h"

namespace
{

VRLLibraryListViewController::Options compilationsOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLHiResCompilationsViewController::kRowHeight;
    options.reuseIdentifier = VRLHiResCompilationsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    options.nowPlayingMarks = true;
    options.loadsOnAppearance = true;
    return options;
}

} // namespace

VRLHiResCompilationsViewController::VRLHiResCompilationsViewController(SongLibrary& library)
    : VRLHiResListViewController(std::make_unique<VRLHiResCompilationsData>(library), compilationsOptions())
{
}

VRLHiResCompilationsViewController::VRLHiResCompilationsViewController(SongLibrary& library, bool kanaHeads)
    : VRLHiResListViewController(std::make_unique<VRLHiResCompilationsData>(library, kanaHeads), compilationsOptions())
{
}

std::shared_ptr<UITableViewCell> VRLHiResCompilationsViewController::makeCell()
{
    return VRLAlbumTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
}

void VRLHiResCompilationsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    auto& cell = static_cast<VRLAlbumTableViewCell&>(base);
    const AlbumProperty* album = data().retrieveAlbumByNSIndexPath(indexPath.section(), indexPath.row());
    if (album == nullptr)
        return;
    SongPropertyPtr rep = album->representativeSong();
    cell.albumTitleLabel()->setText(rep != nullptr ? rep->validatedAlbumTitle() : std::string());
    cell.albumArtistLabel()->setText(rep != nullptr ? rep->validatedAlbumArtist() : std::string());
    cell.descriptionLabel()->setText(data().createDescString(indexPath.section(), indexPath.row()));
    loadArtwork(cell.artworkTicket(), cell.artwork(), rep.get(), "ArtworkCompilations", true, false);
}

void VRLHiResCompilationsViewController::setupCellsNowPlaying(UITableViewCell& cell, const NSIndexPath& indexPath)
{
    // No album at the row leaves the mark as it is.
    if (const std::optional<bool> mark = data().isNowPlaying(indexPath.section(), indexPath.row()))
        static_cast<VRLAlbumTableViewCell&>(cell).setNowPlaying(*mark);
}

bool VRLHiResCompilationsViewController::isDeletable(const NSIndexPath& indexPath) const
{
    return data().isDeletableAlbum(indexPath.section(), indexPath.row());
}

bool VRLHiResCompilationsViewController::deleteRow(const NSIndexPath& indexPath)
{
    return data().deleteAlbum(indexPath.section(), indexPath.row());
}

void VRLHiResCompilationsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    if (const std::optional<VRLHiResPushRequest> request =
            data().selectTableByIndex(indexPath.section(), indexPath.row()))
        pushChild(VRLHiResListPush::makeScreen(*request, data().library()), request->title);
}
