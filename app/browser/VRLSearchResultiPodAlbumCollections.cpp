/*
 * Turns the album collections a search section has found into table rows and, on a tap, into a
 * pushed tracks screen. Both methods index the same list, which the section fills through
 * keepAlbums, so a row number holds until the next search replaces that list.
 */
#include "app/browser/VRLSearchResultiPodAlbumCollections.h"

#include "app/browser/VRLSearchResultCells.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"
#include "app/library/MPMediaItemNelto.h"

std::shared_ptr<UITableViewCell> VRLSearchResultiPodAlbumCollections::setupSearchTableCell(UITableView& tableView,
                                                                                           NSInteger row)
{
    auto cell =
        VRLSearchResultCells::dequeue<VRLAlbumTableViewCell>(tableView, UITableViewCellStyleSubtitle, reuse_identifier);
    // A row outside the list still gets a cell, left without album data.
    if (row >= 0 && row < countResult())
        VRLSearchResultCells::fillMediaAlbum(*cell, *found[static_cast<size_t>(row)]);
    return cell;
}

void VRLSearchResultiPodAlbumCollections::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    const VRLMediaList::Collection& album = found[static_cast<size_t>(row)];
    const std::shared_ptr<MPMediaItem> rep = album->representativeItem();
    std::string title;
    // With no representative item the tracks screen opens under an empty title.
    if (rep != nullptr)
        title = title_by == TitleBy::AlbumTitle ? MPMediaItemNelto::validatedAlbumTitle(*rep)
                                                : MPMediaItemNelto::validatedAlbumArtist(*rep);
    push(VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums({album}), title);
}
