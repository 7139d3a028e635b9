/*
 * Shows the genres or composers list by joining the categories data to the artist cell layout. The
 * options built from the kind go to the list base, which asks for cells through makeCell and has
 * them filled by setupCell from the row's data. A tap turns the row into filtered albums data and
 * pushes an albums screen that owns it.
 */
#include "app/browser/VRLiPodLibraryCategoriesViewController.h"

#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLiPodLibraryAlbumsViewController.h"

namespace
{

// Each kind has its own identifier, so genre cells and composer cells are never reused for one
// another.
const char* reuseIdentifierOf(VRLiPodLibraryCategoriesData::Kind kind)
{
    return kind == VRLiPodLibraryCategoriesData::Kind::Genres ? "iPML-GenreCell" : "iPML-ComposerCell";
}

VRLLibraryListViewController::Options categoriesOptions(VRLiPodLibraryCategoriesData::Kind kind)
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLiPodLibraryCategoriesViewController::kRowHeight;
    options.reuseIdentifier = reuseIdentifierOf(kind);
    options.cellStyle = UITableViewCellStyleSubtitle;
    // Goes with the loadData override, which rebuilds the sections through the data's reload.
    options.loadsOnAppearance = true;
    return options;
}

} // namespace

VRLiPodLibraryCategoriesViewController::VRLiPodLibraryCategoriesViewController(VRLiPodLibraryCategoriesData::Kind kind,
                                                                               VRLListSections heads)
    : VRLiPodLibraryListViewController(std::make_unique<VRLiPodLibraryCategoriesData>(kind, std::move(heads)),
                                       categoriesOptions(kind))
{
}

std::shared_ptr<UITableViewCell> VRLiPodLibraryCategoriesViewController::makeCell()
{
    return VRLArtistTableViewCell::create(UITableViewCellStyleSubtitle, options().reuseIdentifier);
}

void VRLiPodLibraryCategoriesViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    // The unchecked cast relies on makeCell creating nothing but VRLArtistTableViewCell for this
    // list.
    auto& cell = static_cast<VRLArtistTableViewCell&>(base);
    const std::optional<VRLiPodLibraryCategoriesData::Row> row = data().rowAt(indexPath.section(), indexPath.row());
    // Without a row the cell keeps whatever it showed before.
    if (!row.has_value())
        return;
    cell.artistLabel()->setText(row->name);
    cell.descriptionLabel()->setText(row->description);
    VRLiPodLibraryListScreen::setArtwork(*cell.artwork(), data().retrieveArtworkImage(row->artworkItem.get()));
}

void VRLiPodLibraryCategoriesViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    std::unique_ptr<VRLiPodLibraryAlbumsData> filtered =
        data().selectTableByIndex(indexPath.section(), indexPath.row());
    // Tested before the title is read, since an empty title alone doesn't mean the row is missing:
    // an untagged row has one too.
    if (filtered == nullptr)
        return;
    const std::string title = data().titleForRow(indexPath.section(), indexPath.row());
    pushChild(std::make_shared<VRLiPodLibraryAlbumsViewController>(std::move(filtered)), title);
}
