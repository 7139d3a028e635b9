/*
 * Shows the composer rows and opens a composer's albums. The list base class drives loading and
 * cells; this class supplies the options, fills each cell from VRLHiResComposersData by index
 * path, and turns a push request from the data into a child screen.
 */
#include "app/browser/VRLHiResComposersViewController.h"

#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResListPush.h"

namespace
{

VRLLibraryListViewController::Options listOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLHiResComposersViewController::kRowHeight;
    options.reuseIdentifier = VRLHiResComposersViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    // The data object starts empty, so the rows depend on this load.
    options.loadsOnAppearance = true;
    return options;
}

} // namespace

VRLHiResComposersViewController::VRLHiResComposersViewController(SongLibrary& library)
    : VRLHiResListViewController(std::make_unique<VRLHiResComposersData>(library), listOptions())
{
}

VRLHiResComposersViewController::VRLHiResComposersViewController(SongLibrary& library, bool kanaHeads)
    : VRLHiResListViewController(std::make_unique<VRLHiResComposersData>(library, kanaHeads), listOptions())
{
}

std::shared_ptr<UITableViewCell> VRLHiResComposersViewController::makeCell()
{
    return VRLArtistTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
}

void VRLHiResComposersViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    // The cast relies on makeCell() creating this cell class for the reuse identifier; change both
    // together.
    auto& cell = static_cast<VRLArtistTableViewCell&>(base);
    cell.artistLabel()->setText(data().retrieveComposerName(indexPath.section(), indexPath.row()).value_or(""));
    cell.descriptionLabel()->setText(data().retrieveComposerDescription(indexPath.section(), indexPath.row()));
    // The local shared pointer keeps the song alive during the call below, which receives a raw
    // pointer. That pointer is null when the row has no song.
    SongPropertyPtr first = data().representativeSong(indexPath.section(), indexPath.row());
    loadArtwork(cell.artworkTicket(), cell.artwork(), first.get(), "ArtworkComposers", true, false);
}

void VRLHiResComposersViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    // An empty request, from a row out of range or a composer without songs left, leaves the
    // current screen in place. The child reads the same library as this list.
    if (const std::optional<VRLHiResPushRequest> request =
            data().selectTableByIndex(indexPath.section(), indexPath.row()))
        pushChild(VRLHiResListPush::makeScreen(*request, data().library()), request->title);
}
