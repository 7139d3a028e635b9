#pragma once
// The hi-res library: one song record per audio file in the Documents folder, grouped into albums and
// artists, kept in the catalogue cache ("HighResolution") and re-read when the folder changes.
//
// Threads: every operation may be called from any thread. A recursive mutex guards the lists and is held only
// briefly; files are read, tested and grouped without it, so queries never wait for a parse. Parses, rebuilds
// and regroups run one at a time. Notifications ("VRLHiResSongsUpdated", "VRLHiResSongsAllSongsRefreshed") are
// posted on the thread that did the work (a global-queue thread), without the mutex held.
#include "app/library/SongLibrary.h"

#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class VRLDocumentsFileMonitor;
namespace dispatch
{
class CallGate;
}

class HighResolutionSongLibrary : public SongLibrary
{
public:
    static constexpr const char* songsUpdatedNotification = "VRLHiResSongsUpdated";
    static constexpr const char* allSongsRefreshedNotification = "VRLHiResSongsAllSongsRefreshed";
    /// The name of the library's cache entity.
    static constexpr const char* entityName = "HighResolution";

    /// The one library, made on first use (with the shared Documents monitor) and never released.
    static HighResolutionSongLibrary& sharedInstance();
    /// Makes sharedInstance() answer with another library until called with null (tests). The library must
    /// outlive its use as the shared one.
    static void setSharedInstanceForTesting(HighResolutionSongLibrary* library);

    /// A library on the shared Documents monitor.
    HighResolutionSongLibrary();
    /// A library on a given monitor (tests and tools).
    explicit HighResolutionSongLibrary(VRLDocumentsFileMonitor& monitor);
    /// Waits for a parse or regroup that is running; queued ones then do nothing.
    ~HighResolutionSongLibrary() override;

    VRLDocumentsFileMonitor& monitor() { return monitor_; }

    /// 2.
    int32_t category() override;
    /// Loads the cache, groups its records and starts the Documents monitor. Called once at launch. A cache
    /// written before the readers took a tag they take now has that tag read again from its files once (see
    /// tagRevision).
    void setupLibrary();
    /// What the readers take from files, as far as the records keep it: 2 since FLAC's COMPILATION comment is
    /// read. Kept beside the cache (tagRevisionPath) once the cache's records carry it.
    static constexpr int tagRevision = 2;
    /// The file that holds the tag revision of the cache's records; empty when there is no cache folder.
    static std::string tagRevisionPath();
    /// Parses on the default global queue; returns at once. Runs on "VRLDocumentsChanged".
    void reload();
    /// Rebuilds the whole library from the folder on the default global queue (every file read again, every
    /// song a new identifier), then posts "VRLHiResSongsAllSongsRefreshed"; returns at once. Runs on
    /// "VRLDocumentsRefreshed". The notification follows every call, also when the library went away before
    /// the re-scan could run.
    void refreshAllSongs();
    /// True from a call of refreshAllSongs until its "VRLHiResSongsAllSongsRefreshed" has been posted (any thread).
    bool isRefreshing() const { return refreshes->load() > 0; }
    /// Adds a record for every listed file that has none, regroups, posts "VRLHiResSongsUpdated" when songs
    /// were added, and saves the cache. Runs on the calling thread.
    void parse();
    /// Rebuilds the albums and artists from the songs whose files exist.
    void setupSupplementaryObjects();

    uint64_t songNumber() override;
    /// The records, those of vanished files included, in the order they were loaded or added.
    SongArray allSongs() override;
    SongArray querySongs(const SongQuery& query) override;
    uint64_t albumNumber() override;
    AlbumArray allAlbums() override;
    /// Copies of the matching albums (sharing their song records).
    AlbumArray queryAlbums(const AlbumQuery& query) override;
    uint64_t artistNumber() override;
    ArtistArray allArtists() override;
    /// Exactly one record has the identifier and its file exists beneath Documents, not as a folder.
    bool existSong(uint64_t identifier) override;
    /// Removes the song's file (never a folder, never through a symbolic link). The record stays.
    bool deleteSong(uint64_t identifier) override;
    bool isDeletableSong(uint64_t identifier) override;
    /// The song's artwork: from its artwork path, else from its file in Documents (the size is not used).
    /// Reads files: call it off the main thread.
    juce::Image retrieveSongArtwork(uint64_t identifier, ArtworkSize preferredSize) override;
    bool existAlbum(uint64_t albumIdentifier) override;
    /// Deletes every song file of the album; when one went, regroups and announces on the global queue.
    bool deleteAlbum(uint64_t albumIdentifier) override;
    bool isDeletableAlbum(uint64_t albumIdentifier) override;

private:
    struct Groups;

    SongPropertyPtr songWithIdentifierLocked(uint64_t identifier);
    /// Applies the action to every song of the album under the mutex; true when it held for at least one.
    /// False without such an album.
    bool anySongOfAlbum(uint64_t albumIdentifier, bool (HighResolutionSongLibrary::*action)(uint64_t));
    /// Snapshot of the songs.
    SongArray songsSnapshot();
    /// Replaces the songs and their identifier index.
    void publishSongsLocked(SongArray newSongs);
    /// Groups a snapshot (reads the file system, takes no lock) and publishes the result under the mutex.
    void regroup();
    void publishGroupsLocked(Groups& groups);
    /// The parse; with rebuild, every listed file is read again and the result replaces the catalogue.
    void parseSerialized(bool rebuild);
    /// Records loaded from a cache of an older tag revision take what the readers read now: the compilation
    /// flag of FLAC files (the records, and so the identifiers, stay). Then stores the revision.
    void readTagsNewToOlderRecords();
    void post(const char* name);

    VRLDocumentsFileMonitor& monitor_;
    ArtistArray artists;
    AlbumArray albums;
    SongArray songs;
    std::unordered_multimap<uint64_t, SongPropertyPtr> songsByIdentifier;
    std::shared_ptr<std::recursive_mutex> m;
    // One parse, rebuild or regroup at a time; taken before m, never while m is held. Recursive, so that an
    // observer of a notification posted under it may call back into the library.
    std::recursive_mutex work;
    std::shared_ptr<dispatch::CallGate> gate;
    // Re-scans asked for and not yet reported; shared with their blocks, which outlive a library that goes.
    std::shared_ptr<std::atomic<int>> refreshes = std::make_shared<std::atomic<int>>(0);
    platform::ScopedObserver documentsChanged;
    platform::ScopedObserver documentsRefreshed;
};
