#pragma once
// The data of one media-library playlist: its kept songs (not only in the cloud) in the playlist's order, each
// entry carrying its 1-based position among them and the playlist's persistent ID; rows like the Songs page's;
// the now-playing mark of the one position that plays; and the tap, which hands the playlist to the importer.
#include "app/browser/VRLMediaListData.h"

#include "platform/mediaplayer/MPMediaPlaylist.h"

#include <optional>

class VRLiPodLibraryPlaylistData
{
public:
    /// initWithPlaylist: the entries are built once and kept for the screen's life.
    explicit VRLiPodLibraryPlaylistData(const MPMediaPlaylist& playlist);

    /// The title the opening screen gives (the playlist's name).
    std::string title;

    const std::vector<VRLSongInfo>& songList() const { return entries; }
    int64_t numberOfRows(int64_t section) const;
    /// The entry of a row of section 0, or null.
    const VRLSongInfo* retrieveSongInfo(int64_t section, int64_t row) const;

    /// The texts of a row; none without an entry (the screen then blanks the row and shows it not playable).
    std::optional<VRLMediaList::SongRow> rowAt(int64_t section, int64_t row) const;
    /// The row's artwork (the default playlist image when the item has none).
    juce::Image retrieveArtworkImage(const MPMediaItem* item) const;
    std::string formatText(int64_t section, int64_t row) const;
    void lookUpFormat(int64_t section, int64_t row, std::function<bool(uint64_t)> stillShows,
                      std::function<void(const std::string&)> apply);

    /// Marked only at the playlist position that plays; none for a row without an entry.
    std::optional<bool> isNowPlaying(int64_t section, int64_t row, const VRLMediaList::NowPlaying& now) const;
    /// selectTableByIndex: a playable entry goes to the importer with the whole playlist.
    VRLMediaList::TapResult selectTableByIndex(int64_t section, int64_t row) const;

    const VRLMediaFormatLookup& formats() const { return formatLookup; }

private:
    std::vector<VRLSongInfo> entries;
    VRLMediaFormatLookup formatLookup{"playlist"};
};
