#include "app/browser/VLRSearchResultHiResLibraryAlbum.h"

#include "app/browser/VLRSearchResultCells.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"

VLRSearchResultHiResLibraryAlbum::VLRSearchResultHiResLibraryAlbum(SongLibrary& library)
    : VLRSearchResultHiResLibrary("albums", library)
{
}

std::pair<std::string, std::string> VLRSearchResultHiResLibraryAlbum::albumOf(const SongProperty& song)
{
    const std::string& artist = song.compilation() || !song.albumArtist().empty() ? song.albumArtist() : song.artist();
    return {song.albumTitle(), artist};
}

void VLRSearchResultHiResLibraryAlbum::searchByQuery(const std::optional<std::string>& query)
{
    const VLRSearchMatcher matcher(query);
    Grouping<std::pair<std::string, std::string>> grouping;
    if (!matcher.isEmpty())
        for (const SongPropertyPtr& song : presentSongs(library()))
            if (matcher.matches(song->albumTitle()))
                grouping.add(albumOf(*song), song);
    std::vector<SongArray> albums = grouping.take();
    for (SongArray& album : albums)
        sortByDiscAndTrack(album);
    sortAlbums(albums);
    found = std::move(albums);
}

std::shared_ptr<UITableViewCell> VLRSearchResultHiResLibraryAlbum::setupSearchTableCell(UITableView& tableView,
                                                                                        NSInteger row)
{
    auto cell =
        VLRSearchResultCells::dequeue<VRLAlbumTableViewCell>(tableView, UITableViewCellStyleSubtitle, kReuseIdentifier);
    if (row >= 0 && row < countResult())
        VLRSearchResultCells::fillHiResAlbum(*cell, found[static_cast<size_t>(row)], serialQueue(), library());
    return cell;
}

void VLRSearchResultHiResLibraryAlbum::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    const SongArray& album = found[static_cast<size_t>(row)];
    push(VRLHiResArtistsAlbumsViewController::initWithAlbums({album}, library()),
         album.front()->validatedAlbumArtist());
}
