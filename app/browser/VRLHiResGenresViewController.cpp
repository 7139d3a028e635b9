/*
 * Feeds genre records into a list of subtitle-style rows and turns a tap into a pushed screen.
 * Both constructors hand a newly made data object and the same options to the base, which owns the
 * data from then on. Cells are made and filled separately, and the two steps must agree on the
 * cell class.
 */
#include "app/browser/VRLHiResGenresViewController.h"

#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResListPush.h"

namespace
{

VRLLibraryListViewController::Options genreListOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLHiResGenresViewController::kRowHeight;
    options.reuseIdentifier = VRLHiResGenresViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    options.loadsOnAppearance = true;
    return options;
}

} // namespace

VRLHiResGenresViewController::VRLHiResGenresViewController(SongLibrary& library)
    : VRLHiResListViewController(std::make_unique<VRLHiResGenresData>(library), genreListOptions())
{
}

VRLHiResGenresViewController::VRLHiResGenresViewController(SongLibrary& library, bool kanaHeads)
    : VRLHiResListViewController(std::make_unique<VRLHiResGenresData>(library, kanaHeads), genreListOptions())
{
}

std::shared_ptr<UITableViewCell> VRLHiResGenresViewController::makeCell()
{
    return VRLArtistTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
}

void VRLHiResGenresViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    // The cast is unchecked and relies on makeCell building this list's cells as
    // VRLArtistTableViewCell, so change the two together.
    auto& cell = static_cast<VRLArtistTableViewCell&>(base);
    cell.artistLabel()->setText(data().retrieveGenreName(indexPath.section(), indexPath.row()).value_or(""));
    cell.descriptionLabel()->setText(data().retrieveGenreDescription(indexPath.section(), indexPath.row()));
    SongPropertyPtr first = data().representativeSong(indexPath.section(), indexPath.row());
    // A null song still gets the default image, and its ticket is invalidated so artwork requested
    // for the cell's earlier row cannot land here.
    loadArtwork(cell.artworkTicket(), cell.artwork(), first.get(), "ArtworkGenres", true, true);
}

void VRLHiResGenresViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    // Without a request for the index path, nothing is pushed.
    if (const std::optional<VRLHiResPushRequest> request =
            data().selectTableByIndex(indexPath.section(), indexPath.row()))
        pushChild(VRLHiResListPush::makeScreen(*request, data().library()), request->title);
}
