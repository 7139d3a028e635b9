#pragma once
// A hi-res library on its own Documents monitor inside a private XDG sandbox, with counters of the library's
// notifications.
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "tests/support/LibraryFixtures.h"

#include "platform/foundation/NotificationCenter.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace librarytest
{

class HiResLibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        updatedObserver = platform::ScopedObserver(
            center, center.addObserver(HighResolutionSongLibrary::songsUpdatedNotification,
                                       [this](const std::string& name, const void*, const auto&) { record(name); }));
        refreshedObserver = platform::ScopedObserver(
            center, center.addObserver(HighResolutionSongLibrary::allSongsRefreshedNotification,
                                       [this](const std::string& name, const void*, const auto&) { record(name); }));
        monitor = std::make_unique<VRLDocumentsFileMonitor>();
        monitor->setSettleDelay(0);
        library = std::make_unique<HighResolutionSongLibrary>(*monitor);
    }
    void TearDown() override
    {
        library.reset();
        monitor.reset();
        updatedObserver.reset();
        refreshedObserver.reset();
    }

    /// A scan of the folder and one parse, on this thread. The monitor lists a file written after its first
    /// scan once two looks found it unchanged (no folder watch runs here), so the folder is looked at twice.
    void scanAndParse()
    {
        monitor->loadAudioFiles();
        monitor->loadAudioFiles();
        library->parse();
    }
    SongPropertyPtr song(const std::string& relative)
    {
        return library->queryOneSong(SongQuery::initWithFilePath(relative));
    }
    std::vector<std::string> posted()
    {
        std::lock_guard<std::mutex> lock(postsMutex);
        return posts;
    }
    size_t postCount(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(postsMutex);
        return static_cast<size_t>(std::count(posts.begin(), posts.end(), name));
    }
    void clearPosts()
    {
        std::lock_guard<std::mutex> lock(postsMutex);
        posts.clear();
    }

    testsupport::XdgSandbox sandbox;
    const std::filesystem::path documents = sandbox.documents();
    std::unique_ptr<VRLDocumentsFileMonitor> monitor;
    std::unique_ptr<HighResolutionSongLibrary> library;

private:
    void record(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(postsMutex);
        posts.push_back(name);
    }

    std::mutex postsMutex;
    std::vector<std::string> posts;
    platform::ScopedObserver updatedObserver;
    platform::ScopedObserver refreshedObserver;
};

} // namespace librarytest
