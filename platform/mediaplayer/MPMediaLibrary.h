#pragma once
// The media library: the audio files and .m3u/.m3u8 playlists of the user's Music folder, indexed with
// FFmpeg into an SQLite file in the caches folder. Queries (MPMediaQuery) read the default library's current
// snapshot; synchronisation replaces the snapshot and, while change notifications are generated, posts
// MPMediaLibraryDidChangeNotification on the main queue.
//
// The default library is made on first use over platform::AppFolders::music(), with its index at
// caches/media-library.sqlite. It answers at once from the index of the last run, watches the folder, and brings
// the index in step with the folder on a global queue: at once, and again 2 seconds after the last change of each
// burst. A change seen while a synchronisation runs is read by one more synchronisation after it, so the last one
// always reads the folder as it was after its last change. Every method may be called from any thread.
//
// Screens that stop observing the change notification for a while (while covered by another screen) compare
// lastModifiedDate with the one they last read when they look again.
//
// The Music folder holds local files, so no item is a cloud item or protected. Play counts are the library's
// own: the player tells it when a media item played to its end (mediaItemPlayedToEnd), the index keeps the count,
// and queries made afterwards see it. A count alone posts no change notification.
#include "platform/mediaplayer/MediaLibraryIndex.h"

#include "platform/dispatch/FolderWatch.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct MediaLibraryContents;

class MPMediaLibrary : public std::enable_shared_from_this<MPMediaLibrary>
{
public:
    /// The library of the user's Music folder, made on first use (see above).
    static std::shared_ptr<MPMediaLibrary> defaultMediaLibrary();
    /// Replaces the default library (tests and tools); null drops it, so that the next use makes it again from
    /// the user's folders.
    static void setDefaultMediaLibrary(std::shared_ptr<MPMediaLibrary> library);

    /// A library of `musicFolder` indexed in `indexFile`, answering from what the index holds; nothing is read
    /// from the folder until synchronize().
    MPMediaLibrary(std::filesystem::path musicFolder, std::filesystem::path indexFile);
    ~MPMediaLibrary();
    MPMediaLibrary(const MPMediaLibrary&) = delete;
    MPMediaLibrary& operator=(const MPMediaLibrary&) = delete;

    /// Counted: notifications are posted while more begins than ends were called.
    void beginGeneratingLibraryChangeNotifications();
    void endGeneratingLibraryChangeNotifications();

    /// Brings the index in step with the folder on the calling thread (one synchronisation at a time); when
    /// anything changed, queries see the new contents, lastModifiedDate moves on, and then the change
    /// notification is posted.
    MediaLibraryIndex::Report synchronize();
    /// Synchronises on a global queue. Requests made while a synchronisation requested this way runs are served
    /// by one more synchronisation after it (however many they were), which reads the folder afresh.
    void requestSynchronization();

    /// When what queries see last changed: a synchronisation that found changes, or prepared contents. Each
    /// change gives a later date than the one before; play counts leave it alone.
    std::chrono::system_clock::time_point lastModifiedDate() const;

    /// Watches the Music folder and its sub-folders: `settleSeconds` after the last change of a burst the
    /// library synchronises on a global queue. The folder itself is followed too: made after the start (its
    /// parents too), or removed and made again, it is synchronised like any other change; removed, its songs
    /// leave the library. So is the way to it: a link on it made, pointed elsewhere or removed, a missing link
    /// target made, a file system mounted or unmounted on or above the folder or its target. False when neither
    /// the folder nor any folder on the way to it can be watched.
    bool startWatching(double settleSeconds = 2.0);
    /// Stops watching; a synchronisation already scheduled still runs.
    void stopWatching();

    /// Counts one play to the end of the item with that persistent ID on the calling thread; false when the
    /// library does not know the item or the index cannot be written.
    bool itemPlayedToEnd(uint64_t persistentID);
    /// What the player calls when a media item played to its end: counted in the default library on a global
    /// queue (the index is written off the caller's thread).
    static void mediaItemPlayedToEnd(uint64_t persistentID);

    /// The current snapshot.
    std::shared_ptr<const MediaLibraryContents> contents() const;
    /// Replaces the snapshot with prepared contents (tests and tools: items that a local folder cannot give,
    /// such as cloud or protected items). The next synchronisation that finds changes replaces it again.
    void setContents(std::shared_ptr<const MediaLibraryContents> contents);
    /// The file of the item with that persistent ID when the library knows it, its extension is `extension`,
    /// and the file lies inside the Music folder.
    bool fileForPersistentID(uint64_t persistentID, const std::string& extension, std::string& path) const;
    const std::filesystem::path& musicFolder() const { return folder; }

    /// Called by each synchronisation on its own thread after it has listed the folder and before it writes
    /// the index (tests: a pause in which the folder changes and further synchronisations are requested). Null
    /// removes it.
    void setListedHookForTesting(std::function<void()> hook);

private:
    void folderChanged();
    void settleTimerFired();
    void runRequestedSynchronizations();
    void postChangeNotification();
    /// Makes `fresh` the current snapshot and moves lastModifiedDate on; called with contentsMutex held.
    void replaceContentsLocked(std::shared_ptr<const MediaLibraryContents> fresh);

    const std::filesystem::path folder;
    std::mutex syncMutex; // guards index
    MediaLibraryIndex index;
    mutable std::mutex contentsMutex; // guards current and modified
    std::shared_ptr<const MediaLibraryContents> current;
    std::chrono::system_clock::time_point modified;
    std::atomic<int> notificationClients{0};

    std::mutex requestMutex; // guards the two flags below
    bool requestedSyncRunning = false;
    bool syncRequestedAgain = false;

    std::mutex watchMutex; // guards the members below
    std::unique_ptr<dispatch::FolderWatch> watch;
    std::shared_ptr<dispatch::Queue> eventQueue;
    double settle = 2.0;
    bool syncScheduled = false;
    std::chrono::steady_clock::time_point lastChange;
};
