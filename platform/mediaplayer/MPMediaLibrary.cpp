#include "mediaplayer/MPMediaLibrary.h"

#include "dispatch/Dispatch.h"
#include "foundation/AppFolders.h"
#include "foundation/NotificationCenter.h"
#include "mediaplayer/MediaLibraryContents.h"

namespace
{

std::mutex defaultMutex;
std::shared_ptr<MPMediaLibrary> defaultLibrary;

} // namespace

std::shared_ptr<MPMediaLibrary> MPMediaLibrary::defaultMediaLibrary()
{
    std::lock_guard<std::mutex> lock(defaultMutex);
    if (defaultLibrary == nullptr) {
        defaultLibrary = std::make_shared<MPMediaLibrary>(
            platform::AppFolders::music(), platform::AppFolders::caches() / "media-library.sqlite");
        std::weak_ptr<MPMediaLibrary> weak = defaultLibrary;
        dispatch::globalQueue().async([weak] {
            if (auto library = weak.lock())
                library->synchronize();
        });
    }
    return defaultLibrary;
}

void MPMediaLibrary::setDefaultMediaLibrary(std::shared_ptr<MPMediaLibrary> library)
{
    std::lock_guard<std::mutex> lock(defaultMutex);
    defaultLibrary = std::move(library);
}

MPMediaLibrary::MPMediaLibrary(std::filesystem::path musicFolder, std::filesystem::path indexFile)
    : folder(musicFolder), index(std::move(musicFolder), std::move(indexFile)), current(index.load())
{
}

MPMediaLibrary::~MPMediaLibrary() = default;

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
        current = std::move(fresh);
    }
    postChangeNotification();
    return report;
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

bool MPMediaLibrary::fileForPersistentID(uint64_t persistentID, const std::string& extension, std::string& path) const
{
    const std::shared_ptr<const MediaLibraryContents> snapshot = contents();
    const MediaItemRecord* record = snapshot->findItem(persistentID);
    return record != nullptr && record->extension == extension && snapshot->fileOf(*record, path);
}
