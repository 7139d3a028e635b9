// The media library follows its folder: a file copied in reaches the queries after the settle delay and the
// change notification is posted on the main queue while notifications are generated; the default library is
// made over the XDG Music folder with its index in the caches folder.
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaQuery.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <atomic>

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
