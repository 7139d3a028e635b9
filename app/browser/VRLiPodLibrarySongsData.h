#pragma once
// The data of the media-library Songs page: every song stored on the device, filed under the head of its sort
// title (else its title) in upper case, in the query's order inside a section; the count footer; the rows'
// texts, dimming, format and now-playing marks; and the tap, which hands the whole list to the importer.
#include "app/browser/VRLMediaListData.h"

#include <optional>

class VRLiPodLibrarySongsData : public VRLMediaListData<VRLSongInfo>
{
public:
    /// Loads at once (the page has its songs before it is first shown).
    explicit VRLiPodLibrarySongsData(VRLListSections heads = VRLListSections());

    /// Rebuilds the sections from the media library.
    void loadData();
    /// After a change of the media library: loads again (the screen then refreshes its footer and table).
    void libraryDidChange() { loadData(); }

    int64_t numOfSongs() const { return count(); }
    /// "No Songs", "1 Song", "2 Songs".
    std::string footerText() const;

    /// The song at a row, or null.
    const VRLSongInfo* retrieveSongInfo(int64_t section, int64_t row) const { return recordAt(section, row); }
    /// The texts of a row; none without a song.
    std::optional<VRLMediaList::SongRow> rowAt(int64_t section, int64_t row) const;
    /// The row's artwork (the default song image when the item has none).
    juce::Image retrieveArtworkImage(const MPMediaItem* item) const;
    /// The row's format text: the cached one of its song, else "Unknown".
    std::string formatText(int64_t section, int64_t row) const;
    /// Queues the row's format look-up (see VRLMediaFormatLookup).
    void lookUpFormat(int64_t section, int64_t row, std::function<bool(uint64_t)> stillShows,
                      std::function<void(const std::string&)> apply);

    /// The row's mark; none for a row without a song (its cell is left as it is).
    std::optional<bool> isNowPlaying(int64_t section, int64_t row, const VRLMediaList::NowPlaying& now) const;

    /// selectTableByIndex: a playable song goes to the importer with every song of the list.
    VRLMediaList::TapResult selectTableByIndex(int64_t section, int64_t row) const;

    const VRLMediaFormatLookup& formats() const { return formatLookup; }

private:
    VRLMediaFormatLookup formatLookup{"songs"};
};
