/*
 * Lists the playlists and opens one on a tap. Row texts come from the data object, while the fixed
 * look of a cell is set when it is made. A tap asks the data for a new playlist object, which then
 * belongs to the pushed screen. A library change first leaves that screen, then reloads the data
 * and, if there is one, the table.
 */
#include "app/browser/VRLiPodLibraryPlaylistsViewController.h"

#include "app/browser/VRLiPodLibraryPlaylistViewController.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"

namespace
{

VRLLibraryListViewController::Options playlistsOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLiPodLibraryPlaylistsViewController::kRowHeight;
    options.reuseIdentifier = VRLiPodLibraryPlaylistsViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    return options;
}

} // namespace

VRLiPodLibraryPlaylistsViewController::VRLiPodLibraryPlaylistsViewController()
    : VRLiPodLibraryListViewController(std::make_unique<VRLiPodLibraryPlaylistsData>(), playlistsOptions())
{
}

void VRLiPodLibraryPlaylistsViewController::viewWillAppear(bool animated)
{
    VRLiPodLibraryListViewController::viewWillAppear(animated);
    // The page is always a tab's root: its bar stays hidden.
    if (UINavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void VRLiPodLibraryPlaylistsViewController::libraryDidChange()
{
    // The pushed playlist screen keeps the entries it was built with, so it is left before the
    // list beneath it is loaded again.
    popToRoot();
    data().libraryDidChange();
    // Before the page has been shown there is no table to refresh; the data just loaded serves
    // when the table is made.
    if (tableView() != nullptr)
        reloadTable();
}

std::shared_ptr<UITableViewCell> VRLiPodLibraryPlaylistsViewController::makeCell()
{
    auto cell = UITableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
    cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(16));
    cell->textLabel()->setTextColor(VRLBrowserTheme::labelColor());
    cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(12));
    cell->detailTextLabel()->setTextColor(VRLBrowserTheme::descriptionLabelColor());
    return cell;
}

void VRLiPodLibraryPlaylistsViewController::setupCell(UITableViewCell& cell, const NSIndexPath& indexPath)
{
    // The pattern gives new cells no accessory; every playlist row leads on.
    cell.setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    // Without a playlist both texts are empty, so a reused cell does not keep the former row's
    // words.
    const VRLiPodLibraryPlaylistsData::Row row = data().rowAt(indexPath.section(), indexPath.row());
    cell.textLabel()->setText(row.name);
    cell.detailTextLabel()->setText(row.description);
}

void VRLiPodLibraryPlaylistsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    std::unique_ptr<VRLiPodLibraryPlaylistData> playlist =
        data().selectTableByIndex(indexPath.section(), indexPath.row());
    if (playlist == nullptr)
        return;
    // Copied before the move. Argument evaluation order is not fixed, so reading playlist->title
    // inside the call below could go through a pointer already emptied by std::move.
    const std::string title = playlist->title;
    pushChild(std::make_shared<VRLiPodLibraryPlaylistViewController>(std::move(playlist)), title);
}
