#include "app/browser/VLRSearchResultiPodLibraryAlbum.h"

#include "app/browser/VLRSearchResultCells.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"
#include "app/library/MPMediaItemNelto.h"

using VLRSearchResultiPodLibrary::textOf;

void VLRSearchResultiPodLibraryAlbum::searchByQuery(const std::optional<std::string>& query)
{
    const VLRSearchMatcher matcher(query);
    found = VLRSearchResultiPodLibrary::search(
        matcher, MPMediaQuery::albumsQuery(),
        [&matcher](const MPMediaItem& item) { return matcher.matches(textOf(item.albumTitle())); },
        [](const MPMediaItem& item) { return textOf(item.albumTitle()); });
}

std::shared_ptr<UITableViewCell> VLRSearchResultiPodLibraryAlbum::setupSearchTableCell(UITableView& tableView,
                                                                                       NSInteger row)
{
    auto cell =
        VLRSearchResultCells::dequeue<VRLAlbumTableViewCell>(tableView, UITableViewCellStyleSubtitle, kReuseIdentifier);
    if (row >= 0 && row < countResult())
        VLRSearchResultCells::fillMediaAlbum(*cell, *found[static_cast<size_t>(row)]);
    return cell;
}

void VLRSearchResultiPodLibraryAlbum::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    const VRLMediaList::Collection& album = found[static_cast<size_t>(row)];
    const std::shared_ptr<MPMediaItem> rep = album->representativeItem();
    push(VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums({album}),
         rep != nullptr ? MPMediaItemNelto::validatedAlbumTitle(*rep) : std::string());
}
