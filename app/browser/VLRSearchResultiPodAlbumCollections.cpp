/*
 * Shared row and tap handling for the media library sections that list albums. Derived providers
 * fill the list by searching, and the title_by setting decides whether a tapped album's screen is
 * named after the album or its album artist.
 */
#include "app/browser/VLRSearchResultiPodAlbumCollections.h"

#include "app/browser/VLRSearchResultCells.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"
#include "app/library/MPMediaItemNelto.h"

std::shared_ptr<UITableViewCell> VLRSearchResultiPodAlbumCollections::setupSearchTableCell(UITableView& tableView,
                                                                                           NSInteger row)
{
    auto cell =
        VLRSearchResultCells::dequeue<VRLAlbumTableViewCell>(tableView, UITableViewCellStyleSubtitle, reuse_identifier);
    if (row >= 0 && row < countResult())
        VLRSearchResultCells::fillMediaAlbum(*cell, *found[static_cast<size_t>(row)]);
    return cell;
}

void VLRSearchResultiPodAlbumCollections::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    const VRLMediaList::Collection& album = found[static_cast<size_t>(row)];
    // The representative item is used for the title only. Without one the title stays empty, and
    // the album's screen is still pushed.
    const std::shared_ptr<MPMediaItem> rep = album->representativeItem();
    std::string title;
    if (rep != nullptr)
        title = title_by == TitleBy::AlbumTitle ? MPMediaItemNelto::validatedAlbumTitle(*rep)
                                                : MPMediaItemNelto::validatedAlbumArtist(*rep);
    // The braces wrap the tapped collection in a list of one album.
    push(VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums({album}), title);
}
