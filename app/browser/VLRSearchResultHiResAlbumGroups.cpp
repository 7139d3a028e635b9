/*
 * Shared half of the hi-res album sections: a derived provider passes its grouped songs to
 * keepAlbums, which orders them and replaces the list that the row and tap methods index. Both of
 * those check the row against countResult first, so a row left over from a longer list reads
 * nothing.
 */
#include "app/browser/VLRSearchResultHiResAlbumGroups.h"

#include "app/browser/VLRSearchResultCells.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"

VLRSearchResultHiResAlbumGroups::VLRSearchResultHiResAlbumGroups(const std::string& section,
                                                                 const char* reuseIdentifier, SongLibrary& library)
    : VLRSearchResultHiResLibrary(section, library), reuse_identifier(reuseIdentifier)
{
}

void VLRSearchResultHiResAlbumGroups::keepAlbums(std::vector<SongArray> albums)
{
    // Tracks are ordered before the album is stored because a tap titles its screen from front(),
    // which is then the album's first song by disc and track.
    for (SongArray& album : albums)
        sortByDiscAndTrack(album);
    sortAlbums(albums);
    found = std::move(albums);
}

std::shared_ptr<UITableViewCell> VLRSearchResultHiResAlbumGroups::setupSearchTableCell(UITableView& tableView,
                                                                                       NSInteger row)
{
    auto cell =
        VLRSearchResultCells::dequeue<VRLAlbumTableViewCell>(tableView, UITableViewCellStyleSubtitle, reuse_identifier);
    if (row >= 0 && row < countResult())
        VLRSearchResultCells::fillHiResAlbum(*cell, found[static_cast<size_t>(row)], serialQueue(), library());
    return cell;
}

void VLRSearchResultHiResAlbumGroups::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    const SongArray& album = found[static_cast<size_t>(row)];
    // The screen gets a list of this one album; front() needs the album to hold at least one song.
    push(VRLHiResArtistsAlbumsViewController::initWithAlbums({album}, library()),
         album.front()->validatedAlbumArtist());
}
