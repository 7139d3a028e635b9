/*
 * Keeps the album groups a section's search found and answers the table from them. Once keepAlbums
 * has ordered them, a row number is a plain index into the result, both for filling a cell and for
 * opening the album.
 */
#include "app/browser/VRLSearchResultHiResAlbumGroups.h"

#include "app/browser/VRLHiResArtistsAlbumsViewController.h"
#include "app/browser/VRLSearchResultCells.h"

// The reuse identifier is kept as a bare pointer, so the text must outlive this object, as a
// string literal does.
VRLSearchResultHiResAlbumGroups::VRLSearchResultHiResAlbumGroups(const std::string& section,
                                                                 const char* reuseIdentifier, SongLibrary& library)
    : VRLSearchResultHiResLibrary(section, library), reuse_identifier(reuseIdentifier)
{
}

void VRLSearchResultHiResAlbumGroups::keepAlbums(std::vector<SongArray> albums)
{
    for (SongArray& album : albums)
        sortByDiscAndTrack(album);
    // Must follow the loop: the sort key of a group is read from its first song, which is settled
    // only now. For the same reason no group may be empty.
    sortAlbums(albums);
    found = std::move(albums);
}

std::shared_ptr<UITableViewCell> VRLSearchResultHiResAlbumGroups::setupSearchTableCell(UITableView& tableView,
                                                                                       NSInteger row)
{
    auto cell =
        VRLSearchResultCells::dequeue<VRLAlbumTableViewCell>(tableView, UITableViewCellStyleSubtitle, reuse_identifier);
    // A row outside the result still returns a cell, only without filling it.
    if (row >= 0 && row < countResult())
        VRLSearchResultCells::fillHiResAlbum(*cell, found[static_cast<size_t>(row)], serialQueue(), library());
    return cell;
}

void VRLSearchResultHiResAlbumGroups::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    const SongArray& album = found[static_cast<size_t>(row)];
    push(VRLHiResArtistsAlbumsViewController::initWithAlbums({album}, library()),
         album.front()->validatedAlbumArtist());
}
