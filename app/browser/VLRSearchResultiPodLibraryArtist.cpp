/*
 * Lists media library artists as collections grouped by album artist, and looks up an artist's
 * albums separately when a row is filled or tapped. The name that links the two steps is the
 * representative item's album artist, read through textOf just as the search reads it. The albums
 * themselves are not stored, so each filled row and each tap runs the look-up again.
 */
#include "app/browser/VLRSearchResultiPodLibraryArtist.h"

#include "app/browser/VRLListTexts.h"
#include "app/browser/VRLSearchResultCells.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryArtistsData.h"
#include "app/library/MPMediaItemNelto.h"

using VRLSearchResultiPodLibrary::textOf;

std::vector<VRLMediaList::Collection>
VLRSearchResultiPodLibraryArtist::collectAlbumsByAlbumArtist(const std::string& albumArtist)
{
    // A found artist always has a name: the artists page's look-up gives exactly its albums.
    return VRLiPodLibraryArtistsData::collectAlbumsByAlbumArtist(albumArtist);
}

void VLRSearchResultiPodLibraryArtist::searchByQuery(const std::optional<std::string>& query)
{
    const VRLSearchMatcher matcher(query);
    MPMediaQuery artists = MPMediaQuery::artistsQuery();
    // Groups by album artist instead of the query's own artist grouping, so that one collection
    // matches one row. It has to be set before the query is moved into the search.
    artists.setGroupingType(MPMediaGroupingAlbumArtist);
    found = VRLSearchResultiPodLibrary::search(
        matcher, std::move(artists),
        [&matcher](const MPMediaItem& item) { return matcher.matches(textOf(item.albumArtist())); },
        [](const MPMediaItem& item) { return textOf(item.albumArtist()); });
}

std::shared_ptr<UITableViewCell> VLRSearchResultiPodLibraryArtist::setupSearchTableCell(UITableView& tableView,
                                                                                        NSInteger row)
{
    auto cell = VRLSearchResultCells::dequeue<VRLArtistTableViewCell>(tableView, UITableViewCellStyleSubtitle,
                                                                      kReuseIdentifier);
    if (row < 0 || row >= countResult())
        return cell;
    const VRLMediaList::Collection& artist = found[static_cast<size_t>(row)];
    const std::shared_ptr<MPMediaItem> rep = artist->representativeItem();
    // Without a representative item there is no name to look up, so the row counts 0 albums but
    // still shows the collection's own song count.
    const size_t albums = rep != nullptr ? collectAlbumsByAlbumArtist(textOf(rep->albumArtist())).size() : 0;
    VRLSearchResultCells::fillMediaArtist(
        *cell, *artist,
        VRLListTexts::albumsAndSongs(static_cast<int64_t>(albums), static_cast<int64_t>(artist->count())));
    return cell;
}

void VLRSearchResultiPodLibraryArtist::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    const std::shared_ptr<MPMediaItem> rep = found[static_cast<size_t>(row)]->representativeItem();
    // A row without a representative item is still shown, but a tap on it opens nothing, as
    // neither the look-up name nor the title can be read.
    if (rep == nullptr)
        return;
    // The look-up takes the stored name, while the screen title takes the validated one; the two
    // must not be swapped, or the look-up could miss the artist's albums.
    push(VRLiPodLibraryArtistsAlbumsViewController::initWithAlbums(
             collectAlbumsByAlbumArtist(textOf(rep->albumArtist()))),
         MPMediaItemNelto::validatedAlbumArtist(*rep));
}
