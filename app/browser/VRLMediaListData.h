#pragma once
// What every list of the media-library browser shares below its screen: the sections of its records (index
// heads, header heights and titles, the record at a row), the query every list starts from (cloud items left
// out), the song entries its rows hand to the importer, the now-playing rules, the artwork song of a group,
// and the background format look-up of the track lists with its cache. Main thread, except where noted.
#include "app/browser/VRLListSections.h"
#include "app/browser/VRLiPodLibraryImporter.h"
#include "app/library/VRLSongIdentifier.h"
#include "app/library/VRLSongInfo.h"
#include "app/services/VRLPlaybackStates.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaItemCollection.h"
#include "platform/mediaplayer/MPMediaQuery.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VRLHost;

namespace VRLMediaList
{

using Collection = std::shared_ptr<MPMediaItemCollection>;
using Item = std::shared_ptr<MPMediaItem>;

/// The height of a section header that holds records.
inline constexpr double kSectionHeaderHeight = 22.0;

/// Adds the filter every media-library list carries (cloud items left out) and returns the collections.
std::vector<Collection> collectionsOf(MPMediaQuery query);

/// The entry of a row: an identifier of the item with the list kind and, for a playlist, its position and ID.
VRLSongInfo songEntry(const Item& item, uint8_t listType, uint64_t playOrder = 0, uint64_t playlistID = 0);

/// The host's current song and play state, read once for a pass over the rows (the empty identifier and Stop
/// when there is no host). The screens read it from the host they show and hand it to their list data.
struct NowPlaying {
    VRLSongIdentifier current;
    VRLPlayerStatus status = VRLPlayerStatus::Stop;
    static NowPlaying of(VRLHost* host);
};

/// Song and playlist rows: marked while playing when the row's entry and the current song agree in
/// isiPodLibrary, songID, play order and playlist ID (the list kind is not compared).
bool songRowIsNowPlaying(const VRLSongIdentifier& row, const NowPlaying& now);
/// Album track rows: the current song is a media-library song with that persistent ID, play order 0 and
/// playlist 0, and it plays.
bool albumTrackIsNowPlaying(uint64_t persistentID, const NowPlaying& now);
/// Album rows: the current song is a media-library song started from an album list, one of the album's items,
/// and it plays.
bool albumRowIsNowPlaying(const MPMediaItemCollection& album, const NowPlaying& now);

/// The song whose artwork a group shows: the most played one, the later one on a tie (the last one when none
/// was played); null for an empty group.
Item mostPlayedItem(const MPMediaItemCollection& group);

/// Sum of the items' playing time in seconds.
double totalDuration(const std::vector<Item>& items);

/// "N song(s)[, M min]" of a group's items.
std::string songsAndMinutes(const std::vector<Item>& items);

/// Upper-cased text (Unicode aware), as the section keys use it.
std::string upperCased(const std::string& text);

/// The texts of a song row of a track list (songs, playlist): never-empty title, artist and album, and
/// whether it can be played (a row that cannot is dimmed).
struct SongRow {
    std::string title;
    std::string artist;
    std::string album;
    bool playable = false;
};
SongRow songRowOf(const MPMediaItem& item);

/// The artwork of a row at 60 x 60 points, or the given default when the item has none.
juce::Image rowArtwork(const MPMediaItem* item, juce::Image (*defaultArtwork)());

/// What a tap on a song row led to.
struct TapResult {
    enum class Action {
        None,         ///< no song at that row
        Imported,     ///< handed to the importer, which announced the choice
        ImportFailed, ///< handed to the importer, but the host could not load the song
        Alert         ///< the song cannot be played: the screen shows `alert`
    };
    Action action = Action::None;
    VRLUnimportableSongAlert alert;
};
/// A tap on the row of `song` in a list of `list`: the importer for a playable song, the alert otherwise.
TapResult selectSong(const VRLSongInfo* song, const std::vector<VRLSongInfo>& list);

} // namespace VRLMediaList

/// The records of one list in its alphabetical sections, with the table answers every list screen gives.
/// Sections and rows are signed so that the screen's index paths can be passed as they come; out-of-range
/// positions give no record.
template <typename Record> class VRLMediaListData
{
public:
    explicit VRLMediaListData(VRLListSections heads) : heads(std::move(heads)) {}
    virtual ~VRLMediaListData() = default;

    const std::vector<std::string>& sectionTitles() const { return heads.sectionTitles(); }
    const std::vector<std::string>& sectionIndexTitles() const { return sections.sectionIndexTitles; }
    /// Records filed by the last load, all sections together.
    int64_t count() const { return sections.count; }

    int64_t numberOfSections() const { return static_cast<int64_t>(sections.data.size()); }
    int64_t numberOfRows(int64_t section) const
    {
        return section >= 0 && section < numberOfSections()
                   ? static_cast<int64_t>(sections.data[static_cast<size_t>(section)].size())
                   : 0;
    }
    /// 22 points for a section that holds records, 0 otherwise.
    double heightForHeader(int64_t section) const
    {
        return numberOfRows(section) > 0 ? VRLMediaList::kSectionHeaderHeight : 0.0;
    }
    /// The section's head when it holds records.
    std::optional<std::string> titleForHeader(int64_t section) const
    {
        if (numberOfRows(section) == 0)
            return std::nullopt;
        return sections.sectionIndexTitles[static_cast<size_t>(section)];
    }
    /// The record at a row; null when the section or the row is out of range.
    const Record* recordAt(int64_t section, int64_t row) const
    {
        if (section < 0 || row < 0)
            return nullptr;
        return sections.at(static_cast<size_t>(section), static_cast<size_t>(row));
    }
    /// Every record, section after section and row after row, in display order.
    std::vector<Record> allRecords() const
    {
        std::vector<Record> all;
        for (const auto& section : sections.data)
            all.insert(all.end(), section.begin(), section.end());
        return all;
    }

protected:
    /// Files the records (in the source's order, which each section keeps) under the heads of their keys.
    template <typename KeyOf> void fill(const std::vector<Record>& records, KeyOf keyOf)
    {
        sections = heads.build(records, keyOf, nullptr);
    }
    void clear() { sections = {}; }

    VRLListSections heads;
    typename VRLListSections::Sections<Record> sections;
};

/// The file-format texts of a track list's rows, looked up one at a time on the list's serial queue and cached
/// by the song's persistent ID (a row's position says nothing once the library changed). The still-same-row
/// check runs on the main thread, where the cell lives.
class VRLMediaFormatLookup
{
public:
    /// `name` forms the queue's label: "<application identifier>.<name>.formatretriever".
    explicit VRLMediaFormatLookup(const std::string& name);
    ~VRLMediaFormatLookup();

    const std::string& queueLabel() const;

    /// The cached text of a song, or "Unknown".
    std::string cachedFormat(uint64_t persistentID) const;
    bool hasCachedFormat(uint64_t persistentID) const;

    /// Queues the look-up of an item's format. On the main queue the result is cached and, when
    /// stillShows(persistentID) holds there, handed to apply. The callbacks run on the main thread only.
    void lookUp(std::shared_ptr<const MPMediaItem> item, std::function<bool(uint64_t)> stillShows,
                std::function<void(const std::string&)> apply);

private:
    struct State {
        std::map<uint64_t, std::string> cache; // main thread only
    };
    std::shared_ptr<State> state;
    std::shared_ptr<dispatch::Queue> queue;
};
