/*
 * Turns a query into groups of songs, one per stored artist name, and derives albums from a group
 * only when a row or a tap needs them. The search matches, groups and sorts by the name from
 * artistNameOf, while rows and screen titles show the validated album artist. Rows and taps both
 * split a group with convertToAlbumDict, so the album count in a row agrees with the albums a tap
 * opens.
 */
#include "app/browser/VLRSearchResultHiResLibraryArtist.h"

#include "app/browser/VRLHiResArtistsAlbumsViewController.h"
#include "app/browser/VRLListTexts.h"
#include "app/browser/VRLSearchResultCells.h"

VLRSearchResultHiResLibraryArtist::VLRSearchResultHiResLibraryArtist(SongLibrary& library)
    : VRLSearchResultHiResLibrary("artists", library)
{
}

// Search, grouping and sort keys must all use this one name; that is why the front song can speak
// for its whole group.
const std::string& VLRSearchResultHiResLibraryArtist::artistNameOf(const SongProperty& song)
{
    return song.albumArtist().empty() ? song.artist() : song.albumArtist();
}

std::map<std::string, SongArray> VLRSearchResultHiResLibraryArtist::convertToAlbumDict(const SongArray& songs)
{
    std::map<std::string, SongArray> albums;
    // The shown title alone is the key: songs from albums A, B, A give two entries, with A holding
    // two songs in their given order.
    for (const SongPropertyPtr& song : songs)
        albums[song->validatedAlbumTitle()].push_back(song);
    return albums;
}

std::vector<SongArray> VLRSearchResultHiResLibraryArtist::sortedAlbumsOf(const SongArray& group)
{
    std::vector<SongArray> albums;
    // The dictionary is a temporary that lives until the loop ends, so its song lists can be moved
    // out instead of copied.
    for (auto& [title, songs] : convertToAlbumDict(group))
        if (!songs.empty())
            albums.push_back(std::move(songs));
    std::vector<std::pair<int64_t, std::string>> keys;
    for (SongArray& album : albums) {
        sortByDiscAndTrack(album);
        // Read after the sort, so the first track supplies the album's year and title. The year is
        // compared first: an album of 1998 precedes one of 2004 whatever their titles.
        keys.emplace_back(album.front()->year(), VRLSearchMatcher::articleFreeSortKey(album.front()->albumTitle()));
    }
    VRLSearchMatcher::sortByKeys(albums, keys);
    return albums;
}

void VLRSearchResultHiResLibraryArtist::searchByQuery(const std::optional<std::string>& query)
{
    const VRLSearchMatcher matcher(query);
    Grouping<std::string> grouping;
    if (!matcher.isEmpty())
        for (const SongPropertyPtr& song : presentSongs(library())) {
            const std::string& name = artistNameOf(*song);
            if (matcher.matches(name))
                grouping.add(name, song);
        }
    std::vector<SongArray> groups = grouping.take();
    std::vector<std::string> keys;
    keys.reserve(groups.size());
    // keys[i] must belong to groups[i], so the keys are built in group order just before both go
    // to the sort.
    for (const SongArray& group : groups)
        keys.push_back(VRLSearchMatcher::articleFreeSortKey(artistNameOf(*group.front())));
    VRLSearchMatcher::sortByKeys(groups, keys);
    found = std::move(groups);
}

std::shared_ptr<UITableViewCell> VLRSearchResultHiResLibraryArtist::setupSearchTableCell(UITableView& tableView,
                                                                                         NSInteger row)
{
    auto cell = VRLSearchResultCells::dequeue<VRLArtistTableViewCell>(tableView, UITableViewCellStyleSubtitle,
                                                                      kReuseIdentifier);
    if (row < 0 || row >= countResult())
        return cell;
    const SongArray& group = found[static_cast<size_t>(row)];
    const auto albums = convertToAlbumDict(group);
    VRLSearchResultCells::fillHiResArtist(
        *cell, group.front()->validatedAlbumArtist(),
        VRLListTexts::albumsAndSongs(static_cast<int64_t>(albums.size()), static_cast<int64_t>(group.size())),
        *group.front(), serialQueue(), library());
    return cell;
}

void VLRSearchResultHiResLibraryArtist::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    const SongArray& group = found[static_cast<size_t>(row)];
    std::vector<SongArray> albums = sortedAlbumsOf(group);
    if (albums.empty())
        return;
    push(VRLHiResArtistsAlbumsViewController::initWithAlbums(albums, library()), group.front()->validatedAlbumArtist());
}
