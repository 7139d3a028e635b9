#include "app/browser/VRLHiResArtistsViewController.h"

#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResListPush.h"

namespace
{

VRLLibraryListViewController::Options artistsOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLHiResArtistsViewController::kRowHeight;
    options.reuseIdentifier = VRLHiResArtistsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    options.modeSwipe = VRLLibraryListViewController::ModeSwipe::Right;
    return options;
}

} // namespace

VRLHiResArtistsViewController::VRLHiResArtistsViewController(SongLibrary& library)
    : VRLHiResListViewController(std::make_unique<VRLHiResArtistsData>(library), artistsOptions())
{
}

VRLHiResArtistsViewController::VRLHiResArtistsViewController(SongLibrary& library, bool kanaHeads)
    : VRLHiResListViewController(std::make_unique<VRLHiResArtistsData>(library, kanaHeads), artistsOptions())
{
}

std::shared_ptr<UITableViewCell> VRLHiResArtistsViewController::makeCell()
{
    return VRLArtistTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
}

void VRLHiResArtistsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    auto& cell = static_cast<VRLArtistTableViewCell&>(base);
    cell.artistLabel()->setText(data().retrieveRowText(indexPath.section(), indexPath.row()));
    cell.descriptionLabel()->setText(data().descriptionOf(indexPath.section(), indexPath.row()));
    SongPropertyPtr rep = data().representativeSong(indexPath.section(), indexPath.row());
    loadArtwork(cell.artworkTicket(), cell.artwork(), rep.get(), "ArtworkArtists", true, false);
}

void VRLHiResArtistsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    if (const std::optional<VRLHiResPushRequest> request =
            data().selectTableByIndex(indexPath.section(), indexPath.row()))
        pushChild(VRLHiResListPush::makeScreen(*request, data().library()), request->title);
}
