/*
 * Keeps the matching hi-res songs as one flat sorted list that serves both as the table's rows and
 * as the play list of a tap. Since playback receives the same list the rows are read from, the
 * play list holds exactly the songs shown.
 */
#include "app/browser/VLRSearchResultHiResLibrarySong.h"

#include "app/browser/VRLHiResListData.h"
#include "app/browser/VRLSearchResultCells.h"

#include "app/host/VRLHost.h"

VLRSearchResultHiResLibrarySong::VLRSearchResultHiResLibrarySong(SongLibrary& library)
    : VRLSearchResultHiResLibrary("songs", library)
{
}

void VLRSearchResultHiResLibrarySong::searchByQuery(const std::optional<std::string>& query)
{
    const VRLSearchMatcher matcher(query);
    SongArray matches;
    // Runs parallel to matches: keys[i] is the sort key of matches[i], so both must grow together.
    std::vector<std::string> keys;
    if (!matcher.isEmpty()) {
        for (SongPropertyPtr& song : presentSongs(library())) {
            // One field is enough: a song found by its title is not tested again.
            if (matcher.matches(song->title()) || matcher.matches(song->albumTitle()) ||
                matcher.matches(song->artist())) {
                // The key has to be taken before the next line moves the song pointer away, after
                // which song no longer points to anything.
                keys.push_back(VRLSearchMatcher::articleFreeSortKey(song->title()));
                matches.push_back(std::move(song));
            }
        }
        VRLSearchMatcher::sortByKeys(matches, keys);
    }
    // Reached for an empty query as well, with no matches, so the old rows are dropped.
    found = std::move(matches);
}

std::shared_ptr<UITableViewCell> VLRSearchResultHiResLibrarySong::setupSearchTableCell(UITableView& tableView,
                                                                                       NSInteger row)
{
    auto cell =
        VRLSearchResultCells::dequeue<VRLSongTableViewCell>(tableView, UITableViewCellStyleValue1, kReuseIdentifier);
    if (row >= 0 && row < countResult())
        VRLSearchResultCells::fillHiResSong(*cell, cell->artworkTicket(), *found[static_cast<size_t>(row)],
                                            serialQueue(), library());
    return cell;
}

void VLRSearchResultHiResLibrarySong::selectSearchTableCell(NSInteger row, UIViewController*)
{
    if (row < 0 || row >= countResult())
        return;
    // Passes the tapped song together with the whole result list, so playback is not limited to
    // the one row.
    VRLHiResListDataBase::playFromList(VRLHost::getInstance(), library(), *found[static_cast<size_t>(row)], found,
                                       VRLSongListTypeSongs);
}
