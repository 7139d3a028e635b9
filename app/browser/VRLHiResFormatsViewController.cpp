/*
 * Shows the format rows and opens the albums of a format. The list base class drives loading and
 * cells, while this class provides the options, fills cells from VRLHiResFormatsData and pushes
 * the screen made from the data's request.
 */
#include "app/browser/VRLHiResFormatsViewController.h"

#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResListPush.h"

namespace
{

VRLLibraryListViewController::Options formatsOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLHiResFormatsViewController::kRowHeight;
    options.reuseIdentifier = VRLHiResFormatsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    // Needed because the data is constructed without rows and is emptied again by its dropAll().
    options.loadsOnAppearance = true;
    return options;
}

} // namespace

VRLHiResFormatsViewController::VRLHiResFormatsViewController(SongLibrary& library)
    : VRLHiResListViewController(std::make_unique<VRLHiResFormatsData>(library), formatsOptions())
{
}

std::shared_ptr<UITableViewCell> VRLHiResFormatsViewController::makeCell()
{
    return VRLArtistTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
}

void VRLHiResFormatsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    // Valid only while makeCell() returns this cell class under the shared reuse identifier.
    auto& cell = static_cast<VRLArtistTableViewCell&>(base);
    cell.artistLabel()->setText(data().retrieveFormatName(indexPath.section(), indexPath.row()).value_or(""));
    cell.descriptionLabel()->setText(data().retrieveFormatDescription(indexPath.section(), indexPath.row()));
    // Held in a local so that the song outlives the raw pointer passed to loadArtwork(); it is
    // null for a row without songs.
    SongPropertyPtr rep = data().representativeSong(indexPath.section(), indexPath.row());
    loadArtwork(cell.artworkTicket(), cell.artwork(), rep.get(), "ArtworkFormats", true, true);
}

void VRLHiResFormatsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    // Nothing is pushed when the row is out of range or the format has no albums with songs. The
    // request's title also names the pushed screen.
    if (const std::optional<VRLHiResPushRequest> request =
            data().selectTableByIndex(indexPath.section(), indexPath.row()))
        pushChild(VRLHiResListPush::makeScreen(*request, data().library()), request->title);
}
