#pragma once
// The data side of every hi-res list screen, written once: the index heads and the records of each section,
// the record at an index path (null out of range), the header heights, the reaction to "VRLHiResSongsUpdated"
// (moved to the main queue, then the screen's own order of pop, load and table reload), the serial queue of the
// row artwork, and playing a song from a list. Each screen's data class says where its records come from, how
// each is filed and sorted, what a row shows and what a tap does; the screen itself is a thin view controller
// over it.
#include "app/browser/VRLListSections.h"

#include "app/library/SongLibrary.h"
#include "app/library/SongProperty.h"
#include "app/library/VRLSongIdentifier.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VRLHost;

/// What a tap on a row asks its screen to push.
struct VRLHiResPushRequest {
    enum class Screen {
        ArtistsAlbums, ///< the album tracks screen of artists, albums, compilations and composers
        FormatsAlbums, ///< the album tracks screen of formats and sample rates
        GenreAlbums    ///< the albums list filtered by a genre
    };
    Screen screen = Screen::ArtistsAlbums;
    /// The pushed screen's title.
    std::string title;
    /// The album tracks screens: one array of songs per album, in display order.
    std::vector<SongArray> albums;
    /// GenreAlbums: the genre to filter by.
    std::string genre;
};

class VRLHiResListDataBase
{
public:
    static constexpr const char* songSelectedNotification = "VRLHiResSongSelected";
    static constexpr double kHeaderHeight = 22.0;

    virtual ~VRLHiResListDataBase();
    VRLHiResListDataBase(const VRLHiResListDataBase&) = delete;
    VRLHiResListDataBase& operator=(const VRLHiResListDataBase&) = delete;

    /// Every head a record can be filed under, fixed at creation.
    const std::vector<std::string>& sectionTitles() const { return sections.sectionTitles(); }
    /// The library the records come from.
    SongLibrary& library() const { return lib; }
    /// The serial queue of the row artwork, labelled "<application identifier>.<screen>.artworkretriever" and
    /// drawing on the high-priority global queue.
    dispatch::Queue& serialQueue() const { return *serial_queue; }

    /// Rebuilds the data from the library (main thread).
    virtual void loadData() = 0;

    /// The screen's table actions, called on the main thread after a library change: popToRoot (screens that
    /// return to the root of their stack) before the data is rebuilt, reloadTable after it.
    void setPopToRootHandler(std::function<void()> handler) { popToRoot = std::move(handler); }
    void setReloadHandler(std::function<void()> handler) { reloadTable = std::move(handler); }

    /// Starts observing "VRLHiResSongsUpdated" (from any queue) until destruction or stopObservingLibrary;
    /// each post schedules songsUpdated on the main queue. Screens that observe from their creation call it in
    /// their constructor; the others when their view loads.
    void startObservingLibrary();
    void stopObservingLibrary();
    bool isObservingLibrary() const { return observing; }

    /// The index into sectionTitles of a key, as VRLListSections::sectionOfKey gives it, computed on the key's
    /// beginning only: the head depends on the first character left after punctuation and symbols are removed
    /// (and the one after it, which may join it in the width transform), so a long key need not be transformed
    /// whole.
    size_t sectionOfKey(const std::string& key) const;
    /// "N song(s)[, M min]" of the songs: their count and their summed minutes.
    static std::string describeSongs(const SongArray& songs);
    /// The play-list entry of a hi-res song for a list kind.
    static VRLSongIdentifier songEntry(const SongProperty& song, uint8_t songListType);
    /// True while there is a host and it plays (status 0).
    static bool hostIsPlaying(const VRLHost* host);
    /// The host's current song path: "" without a current song; the media-library song's own path; else the
    /// path of the one hi-res record with the current song's path ("" when the library has none).
    static std::string currentSongPath(const VRLHost* host, SongLibrary& library);
    /// Plays a song chosen from a list: the host starts it unless it already is the current song from the same
    /// kind of list; the whole list (in display order) becomes the host's song list either way; then
    /// "VRLHiResSongSelected" is posted. False when there is no host.
    static bool playFromList(VRLHost* host, SongLibrary& library, const SongProperty& tapped, const SongArray& list,
                             uint8_t songListType);

protected:
    /// The song of a row is playing: there is a host, it plays and its current song has the song's file path.
    static bool isPlayingSong(const VRLHost* host, const SongProperty* song);
    /// The song's file can be deleted through the library.
    bool isDeletable(const SongProperty* song) const;
    /// Deletes the song's file through the library; true when it went.
    bool deleteSongFile(const SongProperty* song);

    /// A screen named as in its queue label ("hiressongs", "albums"...), with or without the kana heads.
    VRLHiResListDataBase(const std::string& screenName, bool kanaHeads, SongLibrary& library);
    /// The same with a queue label given whole.
    VRLHiResListDataBase(bool kanaHeads, SongLibrary& library, const std::string& queueLabel);

    /// The reaction to a library change, on the main thread: pop (when the screen pops), load, reload.
    virtual void songsUpdated();
    bool popsOnLibraryChange = false;

    VRLListSections sections;
    SongLibrary& lib;
    std::shared_ptr<dispatch::Queue> serial_queue;
    std::function<void()> popToRoot;
    std::function<void()> reloadTable;

private:
    platform::ScopedObserver libraryObserver;
    bool observing = false;
    // Blocks queued on the main queue run only while this object lives (both on the main thread).
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

/// The sectioned records of a list screen: `sectionIndexTitles` and one array of records per section, parallel.
template <typename Record> class VRLHiResSectionedData : public VRLHiResListDataBase
{
public:
    const std::vector<std::string>& sectionIndexTitles() const { return indexTitles; }
    const std::vector<std::vector<Record>>& records() const { return data; }
    /// False until the first load and after dropData.
    bool isLoaded() const { return loaded; }

    int64_t numberOfSections() const { return static_cast<int64_t>(data.size()); }
    int64_t numberOfRows(int64_t section) const
    {
        return section >= 0 && section < numberOfSections() ? static_cast<int64_t>(data[section].size()) : 0;
    }
    /// 22 for a section that holds records, 0 otherwise.
    double heightForHeader(int64_t section) const { return numberOfRows(section) > 0 ? kHeaderHeight : 0.0; }
    /// The head of a section that holds records; none otherwise.
    std::optional<std::string> titleForHeader(int64_t section) const
    {
        if (numberOfRows(section) == 0 || section >= static_cast<int64_t>(indexTitles.size()))
            return std::nullopt;
        return indexTitles[section];
    }
    /// The record at (section, row); null when either is negative or out of range.
    const Record* retrieve(int64_t section, int64_t row) const
    {
        if (row < 0 || row >= numberOfRows(section))
            return nullptr;
        return &data[section][row];
    }
    /// Releases the data (screens that hold it only while shown).
    void dropData()
    {
        indexTitles.clear();
        data.clear();
        loaded = false;
    }

protected:
    using VRLHiResListDataBase::VRLHiResListDataBase;

    /// A record with the index of its section head and what it sorts by.
    struct Filed {
        Record record;
        size_t section = 0;
        std::string sortKey;
    };

    /// Files the records (in the order given) into their sections, sorts each section stably with less (none:
    /// the given order stays) and keeps the sections that hold records (all of them with keepEmpty).
    template <typename Less> void buildSections(std::vector<Filed>& filed, Less less, bool keepEmpty = false)
    {
        const std::vector<std::string>& heads = sectionTitles();
        std::vector<std::vector<Filed>> buckets(heads.size());
        for (Filed& f : filed)
            buckets[std::min(f.section, heads.size() - 1)].push_back(std::move(f));
        indexTitles.clear();
        data.clear();
        for (size_t i = 0; i < buckets.size(); ++i) {
            if (buckets[i].empty() && !keepEmpty)
                continue;
            if constexpr (!std::is_same_v<Less, std::nullptr_t>)
                std::stable_sort(buckets[i].begin(), buckets[i].end(), less);
            std::vector<Record> section;
            section.reserve(buckets[i].size());
            for (Filed& f : buckets[i])
                section.push_back(std::move(f.record));
            indexTitles.push_back(heads[i]);
            data.push_back(std::move(section));
        }
        loaded = true;
    }
    /// Removes the record at (section, row); the section stays, even when empty, until the next load.
    bool removeRecord(int64_t section, int64_t row)
    {
        if (retrieve(section, row) == nullptr)
            return false;
        data[section].erase(data[section].begin() + row);
        return true;
    }
    /// Every record in display order.
    std::vector<Record> allRecords() const
    {
        std::vector<Record> all;
        for (const auto& section : data)
            all.insert(all.end(), section.begin(), section.end());
        return all;
    }

    std::vector<std::string> indexTitles;
    std::vector<std::vector<Record>> data;
    bool loaded = false;
};

/// A list whose rows are songs (the Songs page, the album tracks screens): the now-playing mark of a row, whether
/// its file can be deleted, and its deletion, written once over the list's own song lookup and row removal; and
/// the host that a tap plays on and whose current song is marked (given by the screen; null: none).
template <typename Base> class VRLHiResSongRowsData : public Base
{
public:
    VRLHost* playbackHost() const { return host; }

    /// The song of a row; null out of range.
    virtual const SongProperty* retrieveSong(int64_t section, int64_t row) const = 0;
    /// The row's song is playing: the host plays and its current song has the row's file path.
    bool isCurrentSong(int64_t section, int64_t row) const
    {
        return VRLHiResListDataBase::isPlayingSong(host, retrieveSong(section, row));
    }
    bool isDeletableSong(int64_t section, int64_t row) const { return this->isDeletable(retrieveSong(section, row)); }
    /// Removes the song's file through the library and its row; true when the file went.
    bool deleteSong(int64_t section, int64_t row)
    {
        if (!this->deleteSongFile(retrieveSong(section, row)))
            return false;
        return removeSongRow(section, row);
    }

protected:
    /// The host, then what the base is made with.
    template <typename... Args>
    explicit VRLHiResSongRowsData(VRLHost* playback, Args&&... args) : Base(std::forward<Args>(args)...), host(playback)
    {
    }
    /// Removes the row of a song whose file went; the section stays, even when empty.
    virtual bool removeSongRow(int64_t section, int64_t row) = 0;

private:
    VRLHost* host;
};

/// Byte order of sort keys: the order of the localized standard comparison.
template <typename Filed> bool vrlSortKeyLess(const Filed& a, const Filed& b)
{
    return a.sortKey < b.sortKey;
}
