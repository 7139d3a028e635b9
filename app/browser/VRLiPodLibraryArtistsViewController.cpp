/*
 * Shows the album artists as a table and opens the album tracks screen for the one tapped. The
 * data object loads itself while it is being constructed, so the list is filled before the table
 * first asks for rows. Cells are made here and filled from the data by section and row, and a
 * library change runs pop, load and table reload in that order.
 */
#include "app/browser/VRLiPodLibraryArtistsViewController.h"

#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"

namespace
{

VRLLibraryListViewController::Options iPodArtistsOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLiPodLibraryArtistsViewController::kRowHeight;
    options.reuseIdentifier = VRLiPodLibraryArtistsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    options.modeSwipe = VRLLibraryListViewController::ModeSwipe::Left;
    return options;
}

} // namespace

VRLiPodLibraryArtistsViewController::VRLiPodLibraryArtistsViewController(VRLListSections heads)
    : VRLiPodLibraryListViewController(std::make_unique<VRLiPodLibraryArtistsData>(std::move(heads)),
                                       iPodArtistsOptions())
{
}

void VRLiPodLibraryArtistsViewController::libraryDidChange()
{
    // Popping comes first because a pushed album screen holds collections taken from the library
    // before the change. The table is reloaded last, as its rows come from the data just rebuilt.
    popToRoot();
    data().libraryDidChange();
    reloadTable();
}

std::shared_ptr<UITableViewCell> VRLiPodLibraryArtistsViewController::makeCell()
{
    return VRLArtistTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
}

void VRLiPodLibraryArtistsViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    // The cast is valid because makeCell creates this type under the same reuse identifier.
    auto& cell = static_cast<VRLArtistTableViewCell&>(base);
    const std::optional<VRLiPodLibraryArtistsData::Row> row = data().rowAt(indexPath.section(), indexPath.row());
    if (!row.has_value())
        return;
    cell.artistLabel()->setText(row->name);
    cell.descriptionLabel()->setText(row->description);
    VRLiPodLibraryListScreen::setArtwork(*cell.artwork(), data().retrieveArtworkImage(row->item.get()));
}

void VRLiPodLibraryArtistsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> albums =
        data().selectTableByIndex(indexPath.section(), indexPath.row());
    if (albums == nullptr)
        return;
    // Copied before the push, because the move empties the albums pointer and the order in which
    // call arguments are evaluated is not fixed.
    const std::string title = albums->title;
    pushChild(std::make_shared<VRLiPodLibraryArtistsAlbumsViewController>(std::move(albums)), title);
}
