#include "app/browser/VLRSearchResultHiResLibraryCompilation.h"

#include "app/browser/VLRSearchResultCells.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"

VLRSearchResultHiResLibraryCompilation::VLRSearchResultHiResLibraryCompilation(SongLibrary& library)
    : VLRSearchResultHiResLibrary("compilations", library)
{
}

void VLRSearchResultHiResLibraryCompilation::searchByQuery(const std::optional<std::string>& query)
{
    const VLRSearchMatcher matcher(query);
    Grouping<std::pair<std::string, std::string>> grouping;
    if (!matcher.isEmpty())
        for (const SongPropertyPtr& song : presentSongs(library()))
            if (song->compilation() && (matcher.matches(song->albumTitle()) || matcher.matches(song->albumArtist())))
                grouping.add({song->albumTitle(), song->albumArtist()}, song);
    std::vector<SongArray> albums = grouping.take();
    for (SongArray& album : albums)
        sortByDiscAndTrack(album);
    sortAlbums(albums);
    found = std::move(albums);
}

std::shared_ptr<UITableViewCell> VLRSearchResultHiResLibraryCompilation::setupSearchTableCell(UITableView& tableView,
                                                                                              NSInteger row)
{
    auto cell =
        VLRSearchResultCells::dequeue<VRLAlbumTableViewCell>(tableView, UITableViewCellStyleSubtitle, kReuseIdentifier);
    if (row >= 0 && row < countResult())
        VLRSearchResultCells::fillHiResAlbum(*cell, found[static_cast<size_t>(row)], serialQueue(), library());
    return cell;
}

void VLRSearchResultHiResLibraryCompilation::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    const SongArray& album = found[static_cast<size_t>(row)];
    push(VRLHiResArtistsAlbumsViewController::initWithAlbums({album}, library()),
         album.front()->validatedAlbumArtist());
}
