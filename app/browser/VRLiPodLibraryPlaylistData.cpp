/*
 * Turns one playlist into a fixed vector of song entries and answers the screen's questions by
 * section and row. The vector is filled in the constructor and not changed afterwards. The row
 * methods go through retrieveSongInfo, which holds the range check, and turn its null into their
 * own empty answer. A tap passes the whole vector on with the chosen entry.
 */
#include "app/browser/VRLiPodLibraryPlaylistData.h"

#include "app/library/MPMediaItemNelto.h"
#include "app/library/VRLArtworkRetriever.h"

VRLiPodLibraryPlaylistData::VRLiPodLibraryPlaylistData(const MPMediaPlaylist& playlist)
{
    // Skipped items take no number: positions run 1, 2, 3 over the kept songs.
    uint64_t order = 0;
    for (const VRLMediaList::Item& item : playlist.items()) {
        if (item == nullptr || !MPMediaItemNelto::canCopyToDocumentsFolder(*item))
            continue;
        // Counted after the filter: of items A, B, C with B left out, A gets 1 and C gets 2, so an
        // entry's position is its row plus one.
        ++order;
        entries.push_back(VRLMediaList::songEntry(item, VRLSongListTypePlaylist, order, playlist.persistentID()));
    }
}

int64_t VRLiPodLibraryPlaylistData::numberOfRows(int64_t section) const
{
    return section == 0 ? static_cast<int64_t>(entries.size()) : 0;
}

// The pointer leads into entries and stays valid as long as this object lives, since nothing
// refills the vector.
const VRLSongInfo* VRLiPodLibraryPlaylistData::retrieveSongInfo(int64_t section, int64_t row) const
{
    // A negative row has to be refused before the cast to size_t, which would turn -1 into a huge
    // index.
    if (section != 0 || row < 0 || row >= static_cast<int64_t>(entries.size()))
        return nullptr;
    return &entries[static_cast<size_t>(row)];
}

std::optional<VRLMediaList::SongRow> VRLiPodLibraryPlaylistData::rowAt(int64_t section, int64_t row) const
{
    const VRLSongInfo* song = retrieveSongInfo(section, row);
    if (song == nullptr || song->mediaItem() == nullptr)
        return std::nullopt;
    return VRLMediaList::songRowOf(*song->mediaItem());
}

juce::Image VRLiPodLibraryPlaylistData::retrieveArtworkImage(const MPMediaItem* item) const
{
    return VRLMediaList::rowArtwork(item, &VRLArtworkRetriever::defaultArtworkPlaylists);
}

std::string VRLiPodLibraryPlaylistData::formatText(int64_t section, int64_t row) const
{
    const VRLSongInfo* song = retrieveSongInfo(section, row);
    return formatLookup.cachedFormat(song != nullptr ? song->songInfo().songID : 0);
}

void VRLiPodLibraryPlaylistData::lookUpFormat(int64_t section, int64_t row, std::function<bool(uint64_t)> stillShows,
                                              std::function<void(const std::string&)> apply)
{
    // A row without an entry queues nothing, and neither callback is used.
    if (const VRLSongInfo* song = retrieveSongInfo(section, row))
        formatLookup.lookUp(song->mediaItem(), std::move(stillShows), std::move(apply));
}

std::optional<bool> VRLiPodLibraryPlaylistData::isNowPlaying(int64_t section, int64_t row,
                                                             const VRLMediaList::NowPlaying& now) const
{
    const VRLSongInfo* song = retrieveSongInfo(section, row);
    if (song == nullptr)
        return std::nullopt;
    return VRLMediaList::songRowIsNowPlaying(song->songInfo(), now);
}

VRLMediaList::TapResult VRLiPodLibraryPlaylistData::selectTableByIndex(int64_t section, int64_t row) const
{
    const VRLSongInfo* song = retrieveSongInfo(section, row);
    if (song == nullptr)
        return {};
    return VRLMediaList::selectSong(song, entries);
}
