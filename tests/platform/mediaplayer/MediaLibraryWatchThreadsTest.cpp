// The media library follows its folder: a file copied in reaches the queries after the settle delay and the
// change notification is posted on the main queue while notifications are generated; a change seen while a
// synchronisation runs is read by one more after it; a few hundred files copied at once into new folders all
// arrive; a Music folder made after the start is listed; the default library is made over the XDG Music folder
// with its index in the caches folder.
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaQuery.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace testsupport;

namespace
{

size_t songCount()
{
    return MPMediaQuery::songsQuery().items().size();
}

TEST(MediaLibraryWatchThreads, AFileCopiedInIsFoundAndAnnounced)
{
    TempDir music, cache, scratch;
    ASSERT_TRUE(makeToneWav(music.file("one.wav"), 44100, 16, 2, 0.2));
    ASSERT_TRUE(makeToneWav(scratch.file("two.wav"), 44100, 16, 2, 0.2));
    auto library = std::make_shared<MPMediaLibrary>(music.path(), cache.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(library);
    library->synchronize();
    ASSERT_EQ(songCount(), 1u);

    std::atomic<int> posts{0};
    std::atomic<bool> onMainThread{true};
    auto& centre = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(centre, centre.addObserver(MPMediaLibraryDidChangeNotification,
                                                                 [&](const std::string&, const void*, const auto&) {
                                                                     onMainThread =
                                                                         onMainThread && dispatch::isMainThread();
                                                                     ++posts;
                                                                 }));
    library->beginGeneratingLibraryChangeNotifications();
    ASSERT_TRUE(library->startWatching(0.2));
    std::filesystem::copy_file(scratch.file("two.wav"), music.file("two.wav"));
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return posts.load() > 0; }, 20.0));
    EXPECT_TRUE(onMainThread.load());
    EXPECT_EQ(songCount(), 2u);

    // Without clients nothing is posted, but the library still follows the folder.
    library->endGeneratingLibraryChangeNotifications();
    const int before = posts.load();
    std::filesystem::remove(music.file("one.wav"));
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return songCount() == 1; }, 20.0));
    dispatch::runMainQueueUntil([] { return false; }, 0.3);
    EXPECT_EQ(posts.load(), before);
    library->stopWatching();
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}

// Records, on the main thread, how many songs the queries list at each change notification.
class PostRecorder
{
public:
    PostRecorder()
        : observer(centre(), centre().addObserver(MPMediaLibraryDidChangeNotification,
                                                  [this](const std::string&, const void*, const auto&) {
                                                      std::lock_guard<std::mutex> lock(mutex);
                                                      counts.push_back(songCount());
                                                  }))
    {
    }
    std::vector<size_t> seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return counts;
    }
    size_t last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return counts.empty() ? 0 : counts.back();
    }

private:
    static platform::NotificationCenter& centre() { return platform::NotificationCenter::defaultCenter(); }
    std::mutex mutex;
    std::vector<size_t> counts;
    platform::ScopedObserver observer;
};

TEST(MediaLibraryWatchThreads, AChangeSeenDuringASynchronisationIsReadByOneMoreAfterIt)
{
    TempDir music, cache, scratch;
    ASSERT_TRUE(makeToneWav(scratch.file("tone.wav"), 44100, 16, 2, 0.1));
    std::filesystem::copy_file(scratch.file("tone.wav"), music.file("one.wav"));
    auto library = std::make_shared<MPMediaLibrary>(music.path(), cache.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(library);
    library->synchronize();
    ASSERT_EQ(songCount(), 1u);
    std::filesystem::copy_file(scratch.file("tone.wav"), music.file("two.wav"));

    // The first synchronisation has listed one.wav and two.wav when three.wav lands and the watch (here: the
    // test) asks for a synchronisation, three times over, before that one has written anything.
    // The recorder counts the songs when the main thread reads a notice, so the second synchronisation waits
    // (listed, not yet written) until the first one's notice has been read; else, on a loaded machine, both
    // could be read after the second one's contents are in place.
    PostRecorder posts;
    std::atomic<int> synchronisations{0};
    library->setListedHookForTesting([&] {
        if (synchronisations++ != 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (posts.seen().empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        std::filesystem::copy_file(scratch.file("tone.wav"), music.file("three.wav"));
        for (int i = 0; i < 3; ++i)
            library->requestSynchronization();
    });
    const auto before = library->lastModifiedDate();
    library->beginGeneratingLibraryChangeNotifications();
    library->requestSynchronization();
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return posts.last() == 3; }, 30.0));
    EXPECT_EQ(songCount(), 3u);
    // The notices were folded into one more synchronisation; each posted after its contents were in place.
    dispatch::runMainQueueUntil([] { return false; }, 0.3);
    EXPECT_EQ(synchronisations.load(), 2);
    EXPECT_EQ(posts.seen(), (std::vector<size_t>{2, 3}));
    EXPECT_GT(library->lastModifiedDate(), before);

    library->endGeneratingLibraryChangeNotifications();
    library->setListedHookForTesting(nullptr);
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}

TEST(MediaLibraryWatchThreads, LastModifiedDateMovesOnWithEachChangeOfContentsOnly)
{
    TempDir music, cache;
    ASSERT_TRUE(makeToneWav(music.file("one.wav"), 44100, 16, 2, 0.1));
    auto library = std::make_shared<MPMediaLibrary>(music.path(), cache.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(library);
    const auto created = library->lastModifiedDate();
    library->synchronize();
    const auto synchronised = library->lastModifiedDate();
    EXPECT_GT(synchronised, created);
    library->synchronize(); // nothing changed
    EXPECT_EQ(library->lastModifiedDate(), synchronised);
    ASSERT_EQ(songCount(), 1u);
    // A play counted changes what queries see, but no page needs to be read again for it.
    EXPECT_TRUE(library->itemPlayedToEnd(library->contents()->items.front().persistentID));
    EXPECT_EQ(library->lastModifiedDate(), synchronised);
    library->setContents(std::make_shared<MediaLibraryContents>(*library->contents()));
    EXPECT_GT(library->lastModifiedDate(), synchronised);
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}

// A few hundred small files copied as fast as the disk takes them into folders made meanwhile (so files land in
// folders before their watches exist) while the library watches: every one is listed, and the last notification
// says so.
TEST(MediaLibraryWatchThreads, AFastCopyOfManyFilesInNewFoldersIsListedWhole)
{
    TempDir music, cache, scratch;
    ASSERT_TRUE(makeToneWav(scratch.file("tone.wav"), 8000, 16, 1, 0.02));
    auto library = std::make_shared<MPMediaLibrary>(music.path(), cache.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(library);
    library->synchronize();
    PostRecorder posts;
    library->beginGeneratingLibraryChangeNotifications();
    ASSERT_TRUE(library->startWatching(0.3));

    constexpr int kArtists = 6, kAlbums = 5, kTracks = 10;
    std::thread copier([&] {
        for (int a = 0; a < kArtists; ++a)
            for (int b = 0; b < kAlbums; ++b) {
                const std::filesystem::path album =
                    music.path() / ("Artist " + std::to_string(a)) / ("Album " + std::to_string(b));
                std::filesystem::create_directories(album);
                for (int t = 0; t < kTracks; ++t)
                    std::filesystem::copy_file(scratch.file("tone.wav"), album / (std::to_string(t) + ".wav"));
            }
    });
    copier.join();
    const size_t all = kArtists * kAlbums * kTracks;
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return posts.last() == all; }, 120.0))
        << "listed " << songCount() << " of " << all;
    EXPECT_EQ(songCount(), all);

    library->endGeneratingLibraryChangeNotifications();
    library->stopWatching();
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}

// The Music folder, and the folder above it, are missing when the library starts watching: the folder made
// with a song is listed and announced; removed, its song leaves the library; made again with another song, that
// one is listed.
TEST(MediaLibraryWatchThreads, AMusicFolderMadeAfterTheStartIsListed)
{
    TempDir home, cache, scratch;
    ASSERT_TRUE(makeToneWav(scratch.file("first.wav"), 44100, 16, 2, 0.1));
    ASSERT_TRUE(makeToneWav(scratch.file("second.wav"), 8000, 16, 1, 0.1));
    const std::filesystem::path musicFolder = home.file("Media/Music");
    auto library = std::make_shared<MPMediaLibrary>(musicFolder, cache.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(library);
    library->synchronize();
    EXPECT_EQ(songCount(), 0u);
    PostRecorder posts;
    library->beginGeneratingLibraryChangeNotifications();
    ASSERT_TRUE(library->startWatching(0.2));
    const auto onlySong = [&] {
        const auto contents = library->contents();
        return contents->items.size() == 1 ? contents->items.front().relativePath : std::string();
    };

    std::filesystem::create_directories(musicFolder / "Album");
    std::filesystem::copy_file(scratch.file("first.wav"), musicFolder / "Album" / "first.wav");
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return posts.last() == 1; }, 20.0));
    EXPECT_EQ(onlySong(), "Album/first.wav");

    const size_t postsBefore = posts.seen().size();
    std::filesystem::remove_all(home.file("Media"));
    EXPECT_TRUE(
        dispatch::runMainQueueUntil([&] { return posts.seen().size() > postsBefore && posts.last() == 0; }, 20.0));
    EXPECT_EQ(songCount(), 0u);

    std::filesystem::create_directories(musicFolder);
    std::filesystem::copy_file(scratch.file("second.wav"), musicFolder / "second.wav");
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return posts.last() == 1; }, 20.0));
    EXPECT_EQ(onlySong(), "second.wav");

    library->endGeneratingLibraryChangeNotifications();
    library->stopWatching();
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}

TEST(MediaLibraryWatchThreads, TheDefaultLibraryIndexesTheXdgMusicFolder)
{
    XdgSandbox sandbox;
    ASSERT_TRUE(makeToneWav(sandbox.musicDir() / "song.wav", 44100, 16, 2, 0.2));
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
    const auto library = MPMediaLibrary::defaultMediaLibrary();
    EXPECT_EQ(library->musicFolder(), sandbox.musicDir());
    // The first synchronisation runs on a global queue.
    EXPECT_TRUE(dispatch::runMainQueueUntil([] { return songCount() == 1; }, 20.0));
    EXPECT_TRUE(std::filesystem::exists(sandbox.cacheHome() / "virelo" / "media-library.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}

} // namespace
