/*
 * Keeps the library's playlists in a vector and works out row texts and the opened playlist's data
 * from it on demand. loadData replaces the vector as a whole, so row numbers hold until the next
 * load. Row lookups pass through retrievePlaylist, whose null becomes an empty list, empty texts
 * or no data to open.
 */
#include "app/browser/VRLiPodLibraryPlaylistsData.h"

#include "app/library/MPMediaItemNelto.h"

VRLiPodLibraryPlaylistsData::VRLiPodLibraryPlaylistsData()
{
    loadData();
}

void VRLiPodLibraryPlaylistsData::loadData()
{
    playlistList.clear();
    for (const VRLMediaList::Collection& collection : VRLMediaList::collectionsOf(MPMediaQuery::playlistsQuery())) {
        // The cast gives null for a null collection as well as for one that is not a playlist, so
        // the vector holds no null entries.
        if (auto playlist = std::dynamic_pointer_cast<MPMediaPlaylist>(collection))
            playlistList.push_back(std::move(playlist));
    }
}

int64_t VRLiPodLibraryPlaylistsData::numberOfRows(int64_t section) const
{
    return section == 0 ? static_cast<int64_t>(playlistList.size()) : 0;
}

std::shared_ptr<MPMediaPlaylist> VRLiPodLibraryPlaylistsData::retrievePlaylist(int64_t section, int64_t row) const
{
    if (section != 0 || row < 0 || row >= static_cast<int64_t>(playlistList.size()))
        return nullptr;
    return playlistList[static_cast<size_t>(row)];
}

std::vector<VRLMediaList::Item> VRLiPodLibraryPlaylistsData::retrieveValidSongList(int64_t section, int64_t row) const
{
    std::vector<VRLMediaList::Item> kept;
    if (auto playlist = retrievePlaylist(section, row)) {
        for (const VRLMediaList::Item& item : playlist->items()) {
            // The same test as in the constructor of VRLiPodLibraryPlaylistData. Both must stay
            // alike, or the count in a row would differ from the number of songs on the screen it
            // opens.
            if (item != nullptr && MPMediaItemNelto::canCopyToDocumentsFolder(*item))
                kept.push_back(item);
        }
    }
    return kept;
}

std::string VRLiPodLibraryPlaylistsData::validatePlaylistName(const std::optional<std::string>& name)
{
    return name.value_or("");
}

VRLiPodLibraryPlaylistsData::Row VRLiPodLibraryPlaylistsData::rowAt(int64_t section, int64_t row) const
{
    Row texts;
    auto playlist = retrievePlaylist(section, row);
    if (playlist == nullptr)
        return texts;
    texts.name = validatePlaylistName(playlist->name());
    const std::vector<VRLMediaList::Item> kept = retrieveValidSongList(section, row);
    texts.description = kept.empty() ? "no songs" : VRLMediaList::songsAndMinutes(kept);
    return texts;
}

std::unique_ptr<VRLiPodLibraryPlaylistData> VRLiPodLibraryPlaylistsData::selectTableByIndex(int64_t section,
                                                                                            int64_t row) const
{
    auto playlist = retrievePlaylist(section, row);
    if (playlist == nullptr)
        return nullptr;
    auto data = std::make_unique<VRLiPodLibraryPlaylistData>(*playlist);
    // Set here, before the data reaches its screen, because that screen reads the title in its
    // constructor.
    data->title = validatePlaylistName(playlist->name());
    return data;
}
