#pragma once
// The data of the media-library Playlists page: the playlists in the query's order, each row with its name
// and "no songs" or "N song(s)[, M min]" over its kept songs (those not only in the cloud), and the data of
// the playlist a tap opens.
#include "app/browser/VRLMediaListData.h"
#include "app/browser/VRLiPodLibraryPlaylistData.h"

#include "platform/mediaplayer/MPMediaPlaylist.h"

#include <memory>
#include <optional>

class VRLiPodLibraryPlaylistsData
{
public:
    /// Loads at once.
    VRLiPodLibraryPlaylistsData();

    /// The playlists of the library, in the query's order.
    void loadData();
    /// After a change of the media library: loads again at once, shown or not (a page made before the Music
    /// folder was indexed would otherwise keep the playlists of its creation until the next change).
    void libraryDidChange() { loadData(); }

    const std::vector<std::shared_ptr<MPMediaPlaylist>>& playlists() const { return playlistList; }
    int64_t numberOfRows(int64_t section) const;
    /// The playlist of a row of section 0, or null.
    std::shared_ptr<MPMediaPlaylist> retrievePlaylist(int64_t section, int64_t row) const;
    /// The kept songs of a row's playlist, in its order; empty without a playlist.
    std::vector<VRLMediaList::Item> retrieveValidSongList(int64_t section, int64_t row) const;
    /// The name, or "" when it has none.
    static std::string validatePlaylistName(const std::optional<std::string>& name);

    struct Row {
        std::string name;
        std::string description;
    };
    /// The row's texts; both empty without a playlist.
    Row rowAt(int64_t section, int64_t row) const;

    /// selectTableByIndex: the data of the playlist screen to push, titled with the playlist's name; null
    /// without a playlist.
    std::unique_ptr<VRLiPodLibraryPlaylistData> selectTableByIndex(int64_t section, int64_t row) const;

private:
    std::vector<std::shared_ptr<MPMediaPlaylist>> playlistList;
};
