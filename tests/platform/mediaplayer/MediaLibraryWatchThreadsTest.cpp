// The media library follows its folder: a file copied in reaches the queries after the settle delay and the
// change notification is posted on the main queue while notifications are generated; a change seen while a
// synchronisation runs is read by one more after it; a few hundred files copied at once into new folders all
// arrive; a Music folder made after the start is listed; a Music folder reached through links follows them as
// they are made, changed and removed, and follows disks mounted and unmounted on or above it; the default library
// is made over the XDG Music folder with its index in the caches folder.
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaQuery.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace
{

size_t songCount()
{
    return MPMediaQuery::songsQuery().items().size();
}

using Songs = std::vector<std::string>;

// The songs the default library lists, by their paths in the Music folder, in order.
Songs listedSongs()
{
    const std::shared_ptr<const MediaLibraryContents> contents = MPMediaLibrary::defaultMediaLibrary()->contents();
    Songs songs;
    for (const MediaItemRecord& item : contents->items)
        songs.push_back(item.relativePath);
    std::sort(songs.begin(), songs.end());
    return songs;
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

// Records, on the main thread, how many songs the queries list at each change notification, and which.
class PostRecorder
{
public:
    PostRecorder()
        : observer(centre(), centre().addObserver(MPMediaLibraryDidChangeNotification,
                                                  [this](const std::string&, const void*, const auto&) {
                                                      std::lock_guard<std::mutex> lock(mutex);
                                                      counts.push_back(songCount());
                                                      songs = listedSongs();
                                                  }))
    {
    }
    /// The songs listed at the last notification (none before the first).
    Songs lastSongs()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return songs;
    }
    /// Waits until a notification finds the library listing `expected`.
    bool waitForSongs(const Songs& expected)
    {
        return dispatch::runMainQueueUntil([&] { return lastSongs() == expected; }, 20.0);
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
    Songs songs;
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

// A home folder, a library over a Music folder in it that watches with a short settle delay and announces its
// changes, and a tone to copy in as songs. The test lays out the folder and its links before it starts the library.
class HomeWithLibrary
{
public:
    HomeWithLibrary() { toneMade = makeToneWav(scratch.file("tone.wav"), 8000, 16, 1, 0.1); }
    ~HomeWithLibrary()
    {
        if (library == nullptr)
            return;
        library->endGeneratingLibraryChangeNotifications();
        library->stopWatching();
        MPMediaLibrary::setDefaultMediaLibrary(nullptr);
    }
    fs::path file(const std::string& relative) const { return home.file(relative); }
    /// Copies the tone into `folder` (made when missing) as `name`.
    void addSong(const fs::path& folder, const std::string& name) const
    {
        fs::create_directories(folder);
        fs::copy_file(scratch.file("tone.wav"), folder / name);
    }
    /// A link at `at` (relative to home) to `target` as written, or, for a target that starts with "~/", to that
    /// place in home written as an absolute path.
    void link(const std::string& at, const std::string& target) const
    {
        fs::create_directories(home.file(at).parent_path());
        fs::create_symlink(target.starts_with("~/") ? home.file(target.substr(2)) : fs::path(target), home.file(at));
    }
    /// Makes the library over `musicFolder` (relative to home), synchronises it once and starts watching.
    bool start(const std::string& musicFolder)
    {
        library = std::make_shared<MPMediaLibrary>(home.file(musicFolder), cache.file("index.sqlite"));
        MPMediaLibrary::setDefaultMediaLibrary(library);
        library->synchronize();
        library->beginGeneratingLibraryChangeNotifications();
        return toneMade && library->startWatching(0.2);
    }

    TempDir home, cache, scratch;
    bool toneMade = false;
    std::shared_ptr<MPMediaLibrary> library;
    PostRecorder posts;
};

// A Music folder whose path leads through links to Disk/Music in home, which is missing when the library starts
// watching (a disk not yet there): made later with a song, the song is listed and announced; removed, the song
// leaves; made again with another song, that one is listed.
struct LinkedFolderCase {
    const char* name;
    const char* musicFolder;                                // relative to home
    std::vector<std::pair<std::string, std::string>> links; // made in this order (see HomeWithLibrary::link)
};

const LinkedFolderCase kLinkedFolderCases[] = {
    {"AbsoluteLink", "Music", {{"Music", "~/Disk/Music"}}},
    {"RelativeLink", "Music", {{"Music", "Disk/Music"}}},
    {"LinkToALink", "Music", {{"Music", "Links/Music"}, {"Links/Music", "../Disk/Music"}}},
    {"LinkAboveTheFolder", "Media/Music", {{"Media", "Disk"}}},
};

void PrintTo(const LinkedFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class MediaLibraryLinkThreads : public testing::TestWithParam<LinkedFolderCase>
{
};

TEST_P(MediaLibraryLinkThreads, TheFolderTheLinksLeadToIsListedWhenItIsMade)
{
    const LinkedFolderCase& c = GetParam();
    HomeWithLibrary home;
    for (const auto& [at, target] : c.links)
        home.link(at, target);
    ASSERT_TRUE(home.start(c.musicFolder));
    EXPECT_EQ(listedSongs(), Songs{});

    home.addSong(home.file("Disk/Music/Album"), "first.wav");
    EXPECT_TRUE(home.posts.waitForSongs({"Album/first.wav"}));
    EXPECT_EQ(listedSongs(), Songs{"Album/first.wav"});

    fs::remove_all(home.file("Disk"));
    EXPECT_TRUE(home.posts.waitForSongs({}));

    home.addSong(home.file("Disk/Music"), "second.wav");
    EXPECT_TRUE(home.posts.waitForSongs({"second.wav"}));
    EXPECT_EQ(listedSongs(), Songs{"second.wav"});
}

INSTANTIATE_TEST_SUITE_P(Cases, MediaLibraryLinkThreads, testing::ValuesIn(kLinkedFolderCases), byName);

// The Music folder is a link that `ln -sfn` points at another folder: that folder's songs replace the first one's;
// that folder removed, its songs leave; made again with another song, that one is listed.
TEST(MediaLibraryWatchThreads, ALinkPointedAtAnotherFolderIsFollowed)
{
    HomeWithLibrary home;
    home.addSong(home.file("A"), "a.wav");
    home.addSong(home.file("B"), "b.wav");
    home.link("Music", "A");
    ASSERT_TRUE(home.start("Music"));
    ASSERT_EQ(listedSongs(), Songs{"a.wav"});

    ASSERT_EQ(runCommand("ln -sfn B " + shellQuoted(home.file("Music"))), 0);
    EXPECT_TRUE(home.posts.waitForSongs({"b.wav"}));

    fs::remove_all(home.file("B"));
    EXPECT_TRUE(home.posts.waitForSongs({}));

    home.addSong(home.file("B"), "c.wav");
    EXPECT_TRUE(home.posts.waitForSongs({"c.wav"}));
    EXPECT_EQ(listedSongs(), Songs{"c.wav"});
}

// The Music folder is a link: removed, its songs leave the library; a folder made in its place is listed.
TEST(MediaLibraryWatchThreads, ARemovedLinkTakesItsSongsAway)
{
    HomeWithLibrary home;
    home.addSong(home.file("Elsewhere"), "linked.wav");
    home.link("Music", "~/Elsewhere");
    ASSERT_TRUE(home.start("Music"));
    ASSERT_EQ(listedSongs(), Songs{"linked.wav"});

    fs::remove(home.file("Music"));
    EXPECT_TRUE(home.posts.waitForSongs({}));

    home.addSong(home.file("Music"), "own.wav");
    EXPECT_TRUE(home.posts.waitForSongs({"own.wav"}));
    EXPECT_EQ(listedSongs(), Songs{"own.wav"});
}

// A disk mounted on or above the Music folder while the library watches: its songs are listed and announced;
// unmounted, the library lists what the folder holds without it; another disk mounted there, its songs are listed.
// Mounting needs a mount namespace of the test's own: the test runs itself again inside a new one (unshare), where
// the library under test sees the mounts the test makes. This variable names the outer run's namespace to the
// inner run, which does the work.
constexpr const char* kOuterMountNamespace = "VIRELO_TEST_OUTER_MOUNT_NAMESPACE";

struct MountCase {
    const char* name;
    const char* link;       // the Music folder in home is a link to this (relative), or "" for a folder
    const char* mountPoint; // relative to home
    const char* diskMusic;  // where the Music folder's songs lie on the disk
    Songs bare;             // what the Music folder lists without the disk
};

const MountCase kMountCases[] = {
    {"OnTheMusicFolder", "", "Music", "", {"bare.wav"}},
    {"AboveTheLinkTarget", "media/disk/Music", "media/disk", "Music", {}},
};

void PrintTo(const MountCase& c, std::ostream* os)
{
    *os << c.name;
}

class MediaLibraryMountThreads : public testing::TestWithParam<MountCase>
{
};

std::string mountNamespace()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/ns/mnt", ec).string();
}

// Runs this test again in a private mount namespace of its own (as root, or as root of a new user namespace).
void runInPrivateMountNamespace()
{
    if (!haveProgram("unshare"))
        GTEST_SKIP() << "unshare (util-linux) is not installed";
    std::string unshare;
    for (const char* options : {"--mount", "--user --map-root-user --mount"})
        if (runCommand(std::string("unshare ") + options + " --propagation private true >/dev/null 2>&1") == 0) {
            unshare = std::string("unshare ") + options + " --propagation private";
            break;
        }
    if (unshare.empty())
        GTEST_SKIP() << "no private mount namespace can be made here (it needs root, or user namespaces)";
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    TempDir logs;
    const int status = runCommand("env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_OUTPUT " +
                                  std::string(kOuterMountNamespace) + "=" + shellQuoted(mountNamespace()) + " " +
                                  unshare + " " + shellQuoted(self) + " --gtest_filter=" + shellQuoted(test) + " >" +
                                  shellQuoted(logs.file("log")) + " 2>&1");
    const std::string log = readTextFile(logs.file("log"));
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test."), std::string::npos) << log;
}

TEST_P(MediaLibraryMountThreads, ADiskMountedLaterIsListedAndLeavesWhenUnmounted)
{
    const char* outer = std::getenv(kOuterMountNamespace);
    if (outer == nullptr) {
        runInPrivateMountNamespace();
        return;
    }
    // Never mount in the namespace the test was started in.
    ASSERT_NE(mountNamespace(), outer) << "not in a mount namespace of its own";

    const MountCase& c = GetParam();
    HomeWithLibrary home;
    const fs::path mountPoint = home.file(c.mountPoint);
    fs::create_directories(mountPoint);
    if (*c.link != 0)
        home.link("Music", c.link);
    else
        home.addSong(home.file("Music"), "bare.wav");
    ASSERT_TRUE(home.start("Music"));
    ASSERT_EQ(listedSongs(), c.bare);

    // A disk is made on a file system mounted beside, then moved to the mount point whole, so that its song is
    // there the moment the disk is.
    const fs::path staging = home.scratch.file("disk");
    const auto mountDisk = [&](const std::string& song) {
        fs::create_directories(staging);
        if (::mount("tmpfs", staging.c_str(), "tmpfs", 0, "size=4m") != 0)
            return false;
        home.addSong(staging / c.diskMusic, song);
        return ::mount(staging.c_str(), mountPoint.c_str(), nullptr, MS_MOVE, nullptr) == 0;
    };
    ASSERT_TRUE(mountDisk("first.wav")) << std::strerror(errno);
    EXPECT_TRUE(home.posts.waitForSongs({"first.wav"}));

    ASSERT_EQ(::umount2(mountPoint.c_str(), MNT_DETACH), 0) << std::strerror(errno);
    EXPECT_TRUE(home.posts.waitForSongs(c.bare));

    ASSERT_TRUE(mountDisk("second.wav")) << std::strerror(errno);
    EXPECT_TRUE(home.posts.waitForSongs({"second.wav"}));
    EXPECT_EQ(listedSongs(), Songs{"second.wav"});
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

INSTANTIATE_TEST_SUITE_P(Cases, MediaLibraryMountThreads, testing::ValuesIn(kMountCases), byName);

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
