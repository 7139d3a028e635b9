/*
 * Searches the media library's songs and converts the matches to song infos, the form the importer
 * takes, so a tap needs no further conversion. Rows and taps go back from the info to its media
 * item, and both allow for that item being absent.
 */
#include "app/browser/VLRSearchResultiPodLibrarySong.h"

#include "app/browser/VRLSearchResultCells.h"
#include "app/browser/VRLiPodLibraryImporter.h"
#include "app/library/MPMediaItemNelto.h"

using VRLSearchResultiPodLibrary::textOf;

void VLRSearchResultiPodLibrarySong::searchByQuery(const std::optional<std::string>& query)
{
    const VRLSearchMatcher matcher(query);
    // The search returns collections even for songs; each one stands for a single song, reached
    // below through its representative item.
    std::vector<VRLMediaList::Collection> songs = VRLSearchResultiPodLibrary::search(
        matcher, MPMediaQuery::songsQuery(),
        [&matcher](const MPMediaItem& item) {
            return matcher.matches(textOf(item.title())) || matcher.matches(textOf(item.albumTitle())) ||
                   matcher.matches(textOf(item.artist()));
        },
        [](const MPMediaItem& item) { return textOf(item.title()); });
    std::vector<VRLSongInfo> infos;
    infos.reserve(songs.size());
    for (const VRLMediaList::Collection& song : songs)
        infos.push_back(VRLMediaList::songEntry(song->representativeItem(), VRLSongListTypeSongs));
    // The new list is swapped in only once it is complete; with no matches it is empty and clears
    // the old rows.
    found = std::move(infos);
}

std::shared_ptr<UITableViewCell> VLRSearchResultiPodLibrarySong::setupSearchTableCell(UITableView& tableView,
                                                                                      NSInteger row)
{
    auto cell =
        VRLSearchResultCells::dequeue<VRLSongTableViewCell>(tableView, UITableViewCellStyleValue1, kReuseIdentifier);
    // An info without a media item leaves its cell unfilled, though the row still counts.
    if (row >= 0 && row < countResult())
        if (const std::shared_ptr<const MPMediaItem> item = found[static_cast<size_t>(row)].mediaItem())
            VRLSearchResultCells::fillMediaSong(*cell, *item);
    return cell;
}

void VLRSearchResultiPodLibrarySong::selectSearchTableCell(NSInteger row, UIViewController* viewController)
{
    if (row < 0 || row >= countResult())
        return;
    const VRLSongInfo& song = found[static_cast<size_t>(row)];
    const std::shared_ptr<const MPMediaItem> item = song.mediaItem();
    // A missing item and one that is not exportable end the same way, in the alert. With no view
    // controller to present it, the tap does nothing.
    if (item != nullptr && MPMediaItemNelto::isExportable(*item))
        VRLiPodLibraryImporter::import(song, {song});
    else if (viewController != nullptr)
        VRLiPodLibraryImporter::showAlertUnimportableSong(*viewController);
}
