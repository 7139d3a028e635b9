#include "platform/mediaplayer/MPMediaLibrary.h"

#include "platform/audiofile/MediaAssetURL.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include <algorithm>

namespace
{

std::mutex defaultMutex;
std::shared_ptr<MPMediaLibrary> defaultLibrary;

bool fileOfAssetInDefaultLibrary(uint64_t persistentID, const std::string& extension, std::string& path)
{
    return MPMediaLibrary::defaultMediaLibrary()->fileForPersistentID(persistentID, extension, path);
}

// Asset URLs resolve through the default media library in every program the library is part of (the file
// readers below it know the scheme, not the library).
const bool assetResolverInstalled = (audiofile::setAssetResolver(&fileOfAssetInDefaultLibrary), true);

} // namespace

std::shared_ptr<MPMediaLibrary> MPMediaLibrary::defaultMediaLibrary()
{
    std::lock_guard<std::mutex> lock(defaultMutex);
    if (defaultLibrary == nullptr) {
        defaultLibrary = std::make_shared<MPMediaLibrary>(platform::AppFolders::music(),
                                                          platform::AppFolders::caches() / "media-library.sqlite");
        // Watched before the first synchronisation lists the folder, so that nothing added meanwhile goes unseen.
        defaultLibrary->startWatching();
        defaultLibrary->requestSynchronization();
    }
    return defaultLibrary;
}

void MPMediaLibrary::setDefaultMediaLibrary(std::shared_ptr<MPMediaLibrary> library)
{
    std::lock_guard<std::mutex> lock(defaultMutex);
    defaultLibrary = std::move(library);
}

MPMediaLibrary::MPMediaLibrary(std::filesystem::path musicFolder, std::filesystem::path indexFile)
    : folder(musicFolder), index(std::move(musicFolder), std::move(indexFile)), current(index.load()),
      modified(std::chrono::system_clock::now())
{
}

MPMediaLibrary::~MPMediaLibrary()
{
    stopWatching();
}

bool MPMediaLibrary::startWatching(double settleSeconds)
{
    std::lock_guard<std::mutex> lock(watchMutex);
    if (watch != nullptr && watch->isRunning())
        return true;
    settle = std::max(settleSeconds, 0.0);
    if (eventQueue == nullptr)
        eventQueue = dispatch::createSerialQueue("MPMediaLibrary.events", &dispatch::globalQueue());
    std::weak_ptr<MPMediaLibrary> weak = weak_from_this();
    watch = std::make_unique<dispatch::FolderWatch>(
        folder, *eventQueue,
        [weak](const std::vector<dispatch::FolderWatch::Event>&) {
            if (auto library = weak.lock())
                library->folderChanged();
        },
        // A Music folder made after the start, or removed and made again, is listed as it appears; so is one
        // that links lead to or a disk mounted later holds.
        dispatch::FolderWatch::MissingRoot::Await);
    return watch->start();
}

void MPMediaLibrary::stopWatching()
{
    dispatch::FolderWatch* running = nullptr;
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        running = watch.get();
    }
    // Joined outside the lock: a handler in progress may take it.
    if (running != nullptr)
        running->stop();
}

// One synchronisation a settle delay after the last change: the timer is set once per burst and, when it fires
// while changes still come, set again for the rest of the delay.
void MPMediaLibrary::folderChanged()
{
    double delay = 0;
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        lastChange = std::chrono::steady_clock::now();
        if (syncScheduled)
            return;
        syncScheduled = true;
        delay = settle;
    }
    std::weak_ptr<MPMediaLibrary> weak = weak_from_this();
    dispatch::globalQueue().after(delay, [weak] {
        if (auto library = weak.lock())
            library->settleTimerFired();
    });
}

void MPMediaLibrary::settleTimerFired()
{
    double remaining = 0;
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        const std::chrono::duration<double> quiet = std::chrono::steady_clock::now() - lastChange;
        remaining = settle - quiet.count();
        if (remaining <= 0)
            syncScheduled = false;
    }
    if (remaining > 0) {
        std::weak_ptr<MPMediaLibrary> weak = weak_from_this();
        dispatch::globalQueue().after(remaining, [weak] {
            if (auto library = weak.lock())
                library->settleTimerFired();
        });
        return;
    }
    requestSynchronization();
}

// One synchronisation runs at a time; requests that come while it runs are folded into one more after it.
// Waiting requests thus hold no worker thread, and the last synchronisation starts after the last request.
void MPMediaLibrary::requestSynchronization()
{
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        if (requestedSyncRunning) {
            syncRequestedAgain = true;
            return;
        }
        requestedSyncRunning = true;
    }
    std::weak_ptr<MPMediaLibrary> weak = weak_from_this();
    dispatch::globalQueue().async([weak] {
        if (auto library = weak.lock())
            library->runRequestedSynchronizations();
    });
}

void MPMediaLibrary::runRequestedSynchronizations()
{
    for (;;) {
        synchronize();
        std::lock_guard<std::mutex> lock(requestMutex);
        if (!syncRequestedAgain) {
            requestedSyncRunning = false;
            return;
        }
        syncRequestedAgain = false;
    }
}

void MPMediaLibrary::beginGeneratingLibraryChangeNotifications()
{
    ++notificationClients;
}

void MPMediaLibrary::endGeneratingLibraryChangeNotifications()
{
    int clients = notificationClients.load();
    while (clients > 0 && !notificationClients.compare_exchange_weak(clients, clients - 1)) {
    }
}

MediaLibraryIndex::Report MPMediaLibrary::synchronize()
{
    MediaLibraryIndex::Report report;
    {
        std::lock_guard<std::mutex> lock(syncMutex);
        report = index.synchronize();
        if (!report.changed)
            return report;
        std::shared_ptr<const MediaLibraryContents> fresh = index.load();
        std::lock_guard<std::mutex> contentsLock(contentsMutex);
        replaceContentsLocked(std::move(fresh));
    }
    // Posted once the new contents are in place: whoever reacts reads them.
    postChangeNotification();
    return report;
}

void MPMediaLibrary::replaceContentsLocked(std::shared_ptr<const MediaLibraryContents> fresh)
{
    current = std::move(fresh);
    modified = std::max(std::chrono::system_clock::now(), modified + std::chrono::system_clock::duration(1));
}

std::chrono::system_clock::time_point MPMediaLibrary::lastModifiedDate() const
{
    std::lock_guard<std::mutex> lock(contentsMutex);
    return modified;
}

void MPMediaLibrary::setListedHookForTesting(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(syncMutex);
    index.setListedHook(std::move(hook));
}

void MPMediaLibrary::postChangeNotification()
{
    if (notificationClients.load() <= 0)
        return;
    dispatch::mainQueue().async(
        [] { platform::NotificationCenter::defaultCenter().post(MPMediaLibraryDidChangeNotification); });
}

std::shared_ptr<const MediaLibraryContents> MPMediaLibrary::contents() const
{
    std::lock_guard<std::mutex> lock(contentsMutex);
    return current;
}

void MPMediaLibrary::setContents(std::shared_ptr<const MediaLibraryContents> prepared)
{
    if (prepared == nullptr)
        return;
    std::lock_guard<std::mutex> lock(contentsMutex);
    replaceContentsLocked(std::move(prepared));
}

bool MPMediaLibrary::itemPlayedToEnd(uint64_t persistentID)
{
    std::lock_guard<std::mutex> lock(syncMutex);
    const std::shared_ptr<const MediaLibraryContents> snapshot = contents();
    const auto found = snapshot->itemByPersistentID.find(persistentID);
    if (found == snapshot->itemByPersistentID.end())
        return false;
    const int64_t count = index.addPlay(snapshot->items[found->second].relativePath);
    if (count < 0)
        return false;
    // Snapshots never change: the next one is a copy with the new count. Synchronisation holds the same lock,
    // so no newer snapshot is replaced by this copy.
    auto next = std::make_shared<MediaLibraryContents>(*snapshot);
    next->items[found->second].playCount = static_cast<uint64_t>(count);
    std::lock_guard<std::mutex> contentsLock(contentsMutex);
    current = std::move(next);
    return true;
}

void MPMediaLibrary::mediaItemPlayedToEnd(uint64_t persistentID)
{
    std::shared_ptr<MPMediaLibrary> library = defaultMediaLibrary();
    dispatch::globalQueue().async([library, persistentID] { library->itemPlayedToEnd(persistentID); });
}

bool MPMediaLibrary::fileForPersistentID(uint64_t persistentID, const std::string& extension, std::string& path) const
{
    const std::shared_ptr<const MediaLibraryContents> snapshot = contents();
    const MediaItemRecord* record = snapshot->findItem(persistentID);
    return record != nullptr && record->extension == extension && snapshot->fileOf(*record, path);
}
