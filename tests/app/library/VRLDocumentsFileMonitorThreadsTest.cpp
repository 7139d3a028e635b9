// The Documents monitor on a temporary XDG tree: scans, the folder watch, settling of files being written,
// bursts, symbolic links, and the notifications it leads to.
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLDocumentFileNotifier.h"
#include "app/library/VRLDocumentsFileMonitor.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/ParamName.h"
#include "tests/support/SongFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::NotificationCenter;

namespace
{

constexpr double settle = 0.25; // the product waits 2 s

void writeBytes(const fs::path& p, size_t size)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << std::string(size, 'a');
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Records every post of a notification: the thread it came on and the monitor's list at that moment.
class PostRecorder
{
public:
    PostRecorder(const char* name, VRLDocumentsFileMonitor* monitor = nullptr)
        : token(NotificationCenter::defaultCenter().addObserver(name, [this, monitor](auto&&...) {
              std::lock_guard<std::mutex> lock(mutex);
              onMain.push_back(dispatch::isMainThread());
              lists.push_back(monitor != nullptr ? monitor->retrieve() : std::vector<std::string>{});
              if (check)
                  check(lists.back());
          }))
    {
    }
    ~PostRecorder() { NotificationCenter::defaultCenter().removeObserver(token); }

    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lists.size();
    }
    std::vector<std::string> last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lists.empty() ? std::vector<std::string>{} : lists.back();
    }
    bool allOnMainFrom(size_t first)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::all_of(onMain.begin() + static_cast<long>(first), onMain.end(), [](bool b) { return b; });
    }
    /// Pumps the main queue until a post after the first `already` ones satisfies the condition.
    bool waitForPost(size_t already, const std::function<bool(const std::vector<std::string>&)>& condition,
                     double seconds = 5.0)
    {
        return dispatch::runMainQueueUntil(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                for (size_t i = already; i < lists.size(); ++i)
                    if (condition(lists[i]))
                        return true;
                return false;
            },
            seconds);
    }

    std::function<void(const std::vector<std::string>&)> check; // set before posts can arrive

private:
    std::mutex mutex;
    std::vector<bool> onMain;
    std::vector<std::vector<std::string>> lists;
    NotificationCenter::Token token;
};

struct SupportsCase {
    const char* name;
    const char* path;
    bool supported;
};

void PrintTo(const SupportsCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLDocumentsFileMonitorSupports : public ::testing::TestWithParam<SupportsCase>
{
};

TEST_P(VRLDocumentsFileMonitorSupports, LooksOnlyAtTheLastExtension)
{
    EXPECT_EQ(VRLDocumentsFileMonitor::supportsFile(GetParam().path), GetParam().supported);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, VRLDocumentsFileMonitorSupports,
    ::testing::Values(SupportsCase{"UpperWav", "Track.WAV", true}, SupportsCase{"MixedFlac", "track.Flac", true},
                      SupportsCase{"InFolder", "Album/01 x.dsf", true}, SupportsCase{"Wave", "track.wave", false},
                      SupportsCase{"Ogg", "track.ogg", false}, SupportsCase{"NoExtension", "track", false},
                      SupportsCase{"LastOnly", "a.wav.txt", false}, SupportsCase{"FolderLike", "x.flac/", false},
                      SupportsCase{"DotInFolder", "x.flac/readme", false}, SupportsCase{"Empty", "", false},
                      SupportsCase{"Aac", "a.aac", true}, SupportsCase{"Fla", "a.FLA", true},
                      SupportsCase{"Aifc", "a.aifc", true}, SupportsCase{"UpperAifc", "Take.AIFC", true}),
    testsupport::byName);

// A file is the library's when a reader opens it, as the library opens a new file: a name alone is not enough.
TEST(VRLDocumentsFileMonitor, ReadsOnlyFilesThatAReaderOpens)
{
    testsupport::TempDir dir;
    for (const char* name : {"tone.wav", "tone.flac", "tone.dsf", "TONE.FLAC"}) {
        ASSERT_TRUE(testsupport::writeSongFile(dir.file(name), name));
        EXPECT_TRUE(VRLDocumentsFileMonitor::readsFile(dir.file(name).string())) << name;
    }
    std::ofstream(dir.file("broken.flac")) << "only the name of a FLAC file";
    EXPECT_FALSE(VRLDocumentsFileMonitor::readsFile(dir.file("broken.flac").string()));
    // A WAV file under a FLAC file's name is refused too: the reader of the name's type opens it.
    ASSERT_TRUE(testsupport::writeSongFile(dir.file("wave.wav"), "wave"));
    fs::rename(dir.file("wave.wav"), dir.file("wave.flac"));
    EXPECT_FALSE(VRLDocumentsFileMonitor::readsFile(dir.file("wave.flac").string()));
    // A song whose name the library does not read, and a path with nothing there.
    ASSERT_TRUE(testsupport::writeSongFile(dir.file("song.wav"), "song"));
    fs::rename(dir.file("song.wav"), dir.file("song.txt"));
    EXPECT_FALSE(VRLDocumentsFileMonitor::readsFile(dir.file("song.txt").string()));
    EXPECT_FALSE(VRLDocumentsFileMonitor::readsFile(dir.file("gone.flac").string()));
}

TEST(VRLDocumentsFileMonitor, ExtensionsInTheirOrder)
{
    EXPECT_EQ(VRLDocumentsFileMonitor::audioFileExtensions(),
              (std::vector<std::string>{"wav", "bwf", "aif", "aiff", "aifc", "dsf", "wsd", "dff", "flac", "fla", "mp3",
                                        "m4a", "mp4", "aac"}));
}

TEST(VRLDocumentsFileMonitor, ApplicationPathsFollowTheXdgFolders)
{
    testsupport::XdgSandbox xdg;
    EXPECT_EQ(VRLApplicationPaths::documentsDirectory(), (xdg.dataHome() / "virelo/Documents").string());
    EXPECT_EQ(VRLApplicationPaths::hiddenDataDirectory(),
              (xdg.dataHome() / "virelo/Library/Application Support").string());
    EXPECT_TRUE(fs::is_directory(VRLApplicationPaths::documentsDirectory()));

    const fs::path made = xdg.root() / "made/SongLibrary";
    VRLApplicationPaths::ensureDirectory(made.string());
    EXPECT_TRUE(fs::is_directory(made));
    writeBytes(xdg.root() / "file", 1);
    VRLApplicationPaths::ensureDirectory((xdg.root() / "file").string()); // a file is there: left alone
    EXPECT_TRUE(fs::is_regular_file(xdg.root() / "file"));
    VRLApplicationPaths::ensureDirectory((xdg.root() / "file/below").string()); // fails quietly
    VRLApplicationPaths::ensureDirectory("");
}

TEST(VRLDocumentsFileMonitorStartThreads, ScanListsCompleteRegularFilesByRelativePath)
{
    testsupport::XdgSandbox xdg;
    testsupport::TempDir outside;
    const fs::path docs = xdg.documents();
    writeBytes(docs / "b.flac", 10);
    writeBytes(docs / "Album/02 Two.WAV", 10);
    writeBytes(docs / "Album/Disc 2/01.dsf", 10);
    writeBytes(docs / "empty.dsf", 0);
    writeBytes(docs / "notes.txt", 10);
    fs::create_directories(docs / "a.flac");     // a folder named like an audio file
    writeBytes(docs / "a.flac/inside.aiff", 10); // ...whose content still counts
    writeBytes(outside.file("outside.flac"), 10);
    fs::create_symlink(outside.file("outside.flac"), docs / "out.flac"); // leads out of Documents
    fs::create_directory_symlink(outside.path(), docs / "Linked");       // folder outside: not entered
    writeBytes(outside.file("hidden.flac"), 10);
    fs::create_symlink(docs / "b.flac", docs / "alias.flac"); // inside: counts
    fs::create_symlink(docs / "missing.flac", docs / "dangling.flac");
    fs::create_symlink("../../../../../../../../etc/hostname", docs / "climb.flac");
    // Old enough to count as finished without a second look.
    const auto old = fs::file_time_type::clock::now() - std::chrono::seconds(10);
    for (const auto& e : fs::recursive_directory_iterator(docs))
        if (e.is_regular_file() && !e.is_symlink())
            fs::last_write_time(e.path(), old);

    VRLDocumentsFileMonitor monitor;
    EXPECT_TRUE(monitor.retrieve().empty()); // before the first scan
    monitor.setSettleDelay(settle);
    monitor.loadAudioFiles();
    EXPECT_EQ(monitor.retrieve(), (std::vector<std::string>{"Album/02 Two.WAV", "Album/Disc 2/01.dsf",
                                                            "a.flac/inside.aiff", "alias.flac", "b.flac"}));
}

TEST(VRLDocumentsFileMonitorStartThreads, StartScansOnTheGlobalQueueOnceAndPostsChanged)
{
    testsupport::XdgSandbox xdg;
    writeBytes(xdg.documents() / "x.flac", 10);
    fs::last_write_time(xdg.documents() / "x.flac", fs::file_time_type::clock::now() - std::chrono::seconds(10));
    VRLDocumentsFileMonitor monitor;
    monitor.setSettleDelay(settle);
    PostRecorder changed(VRLDocumentsFileMonitor::documentsChangedNotification, &monitor);
    EXPECT_FALSE(monitor.isMonitoring());
    monitor.startMonitor();
    const auto* source = monitor.dispatchSource();
    monitor.startMonitor(); // a second start does nothing
    EXPECT_EQ(monitor.dispatchSource(), source);
    EXPECT_TRUE(monitor.isMonitoring());
    EXPECT_EQ(monitor.dispatchQueue(), &dispatch::globalQueue());
    ASSERT_TRUE(changed.waitForPost(0, [](const auto& list) { return contains(list, "x.flac"); }));
    EXPECT_FALSE(changed.allOnMainFrom(0)); // the first scan runs on the global queue
    dispatch::runMainQueueUntil([] { return false; }, 3 * settle);
    EXPECT_EQ(changed.count(), 1u);
    monitor.stopMonitor();
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_EQ(monitor.dispatchSource(), source); // kept until a new start
}

class MonitorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        docs = xdg.documents();
        monitor.setSettleDelay(settle);
        monitor.startMonitor();
        ASSERT_TRUE(changed.waitForPost(0, [](const auto&) { return true; })); // the first scan
        firstPosts = changed.count();
    }

    testsupport::XdgSandbox xdg;
    fs::path docs;
    VRLDocumentsFileMonitor monitor;
    PostRecorder changed{VRLDocumentsFileMonitor::documentsChangedNotification, &monitor};
    size_t firstPosts = 0;
};

class VRLDocumentsFileMonitorThreads : public MonitorFixture
{
};

TEST_F(VRLDocumentsFileMonitorThreads, AddRemoveAndRenameAreSeenAndAnnouncedOnTheMainThread)
{
    writeBytes(docs / "new.flac", 100);
    ASSERT_TRUE(changed.waitForPost(firstPosts, [](const auto& l) { return contains(l, "new.flac"); }));
    fs::rename(docs / "new.flac", docs / "renamed.flac");
    ASSERT_TRUE(changed.waitForPost(
        firstPosts, [](const auto& l) { return contains(l, "renamed.flac") && !contains(l, "new.flac"); }));
    fs::remove(docs / "renamed.flac");
    ASSERT_TRUE(changed.waitForPost(firstPosts, [](const auto& l) { return l.empty(); }));
    EXPECT_TRUE(changed.allOnMainFrom(firstPosts));
}

TEST_F(VRLDocumentsFileMonitorThreads, FilesCopiedIntoANewSubFolderAreFound)
{
    fs::create_directories(docs / "New Album/Disc 1");
    // Let the folder's own change be scanned, so that only a watch on the new folder can see the file.
    ASSERT_TRUE(changed.waitForPost(firstPosts, [](const auto&) { return true; }));
    const size_t before = changed.count();
    writeBytes(docs / "New Album/Disc 1/01.dff", 100);
    EXPECT_TRUE(changed.waitForPost(before, [](const auto& l) { return contains(l, "New Album/Disc 1/01.dff"); }));
}

TEST_F(VRLDocumentsFileMonitorThreads, AFolderNamedLikeAnAudioFileIsNotListed)
{
    fs::create_directories(docs / "a.flac");
    writeBytes(docs / "marker.wav", 10);
    ASSERT_TRUE(changed.waitForPost(firstPosts, [](const auto& l) { return contains(l, "marker.wav"); }));
    EXPECT_FALSE(contains(monitor.retrieve(), "a.flac"));
}

struct SlowWriterCase {
    const char* name;
    const char* file;
    int chunks;
    double pauseInSettleDelays; // between chunks, with the file held open
    int minimumPostsWhileWriting;
};

void PrintTo(const SlowWriterCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLDocumentsFileMonitorSlowWriterThreads : public MonitorFixture,
                                                 public ::testing::WithParamInterface<SlowWriterCase>
{
};

// While its writer holds it open and keeps adding to it, a file is never listed; it appears once closed. With
// pauses shorter than the settle delay the burst rule holds the scans back; with longer ones the file is looked
// at, and left out, while it grows.
TEST_P(VRLDocumentsFileMonitorSlowWriterThreads, AppearsOnlyWhenComplete)
{
    const SlowWriterCase& c = GetParam();
    std::atomic<bool> complete{false};
    std::atomic<bool> listedEarly{false};
    std::atomic<int> postsWhileWriting{0};
    changed.check = [&](const std::vector<std::string>& list) {
        if (complete)
            return;
        ++postsWhileWriting;
        if (contains(list, c.file))
            listedEarly = true;
    };
    std::thread writer([&] {
        const int fd = ::open((docs / c.file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'd');
        for (int i = 0; i < c.chunks; ++i) {
            ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
            std::this_thread::sleep_for(std::chrono::duration<double>(c.pauseInSettleDelays * settle));
        }
        complete = true; // set before the close that lets the file count
        ::close(fd);
    });
    const bool appeared = changed.waitForPost(
        firstPosts, [&](const auto& l) { return contains(l, c.file); }, 10.0);
    writer.join();
    EXPECT_TRUE(appeared);
    EXPECT_FALSE(listedEarly);
    EXPECT_GE(postsWhileWriting.load(), c.minimumPostsWhileWriting);
    EXPECT_EQ(fs::file_size(docs / c.file), static_cast<uintmax_t>(c.chunks) * 4096u);
}

INSTANTIATE_TEST_SUITE_P(Writers, VRLDocumentsFileMonitorSlowWriterThreads,
                         ::testing::Values(SlowWriterCase{"Steady", "slow.dsf", 20, 0.24, 0},
                                           SlowWriterCase{"Stalling", "paused.wsd", 5, 1.5, 2}),
                         testsupport::byName);

TEST_F(VRLDocumentsFileMonitorThreads, ALaterChangeOfAListedFileIsAnnounced)
{
    writeBytes(docs / "song.wav", 100);
    ASSERT_TRUE(changed.waitForPost(firstPosts, [](const auto& l) { return contains(l, "song.wav"); }));
    dispatch::runMainQueueUntil([] { return false; }, 2 * settle);
    const size_t before = changed.count();
    {
        std::ofstream out(docs / "song.wav", std::ios::binary | std::ios::app);
        out << std::string(1000, 'b');
    }
    EXPECT_TRUE(changed.waitForPost(before, [](const auto& l) { return contains(l, "song.wav"); }));
}

TEST_F(VRLDocumentsFileMonitorThreads, ABurstOfFilesGivesOneScan)
{
    monitor.setSettleDelay(0.5); // room for a slow machine between two files of the burst
    // Straight into a watched folder: files that land in a new folder before its watch exists miss their close
    // event and are confirmed by a second look, one scan later.
    for (int i = 0; i < 200; ++i)
        writeBytes(docs / ("track " + std::to_string(i) + ".flac"), 512);
    ASSERT_TRUE(changed.waitForPost(firstPosts, [](const auto& l) { return l.size() == 200; }));
    dispatch::runMainQueueUntil([] { return false; }, 1.5); // any further scan would show up here
    EXPECT_EQ(changed.count() - firstPosts, 1u);
}

TEST_F(VRLDocumentsFileMonitorThreads, ADocumentsFolderDeletedAndMadeAgainIsWatched)
{
    writeBytes(docs / "before.flac", 10);
    ASSERT_TRUE(changed.waitForPost(firstPosts, [](const auto& l) { return contains(l, "before.flac"); }));
    fs::remove_all(docs);
    ASSERT_TRUE(changed.waitForPost(firstPosts, [](const auto& l) { return l.empty(); }));
    fs::create_directories(docs); // whether the monitor made it again already or not
    const size_t before = changed.count();
    writeBytes(docs / "after.flac", 10);
    EXPECT_TRUE(changed.waitForPost(before, [](const auto& l) { return contains(l, "after.flac"); }));
}

TEST_F(VRLDocumentsFileMonitorThreads, ReloadPostsRefreshedOnTheCallingThread)
{
    PostRecorder refreshed(VRLDocumentsFileMonitor::documentsRefreshedNotification, &monitor);
    writeBytes(docs / "r.aif", 10);
    ASSERT_TRUE(changed.waitForPost(firstPosts, [](const auto& l) { return contains(l, "r.aif"); }));
    std::thread worker([&] { monitor.reload(); });
    worker.join();
    ASSERT_EQ(refreshed.count(), 1u);
    EXPECT_FALSE(refreshed.allOnMainFrom(0));
    EXPECT_EQ(refreshed.last(), (std::vector<std::string>{"r.aif"}));
}

TEST(VRLDocumentsFileMonitorStartThreads, AReloadAsTheFirstScanListsTheFilesAlreadyThere)
{
    testsupport::XdgSandbox xdg;
    writeBytes(xdg.documents() / "kept.dsf", 10);
    writeBytes(xdg.documents() / "fresh.dsf", 10); // written just now: may still be being written
    fs::last_write_time(xdg.documents() / "kept.dsf", fs::file_time_type::clock::now() - std::chrono::seconds(10));
    VRLDocumentsFileMonitor monitor;
    monitor.setSettleDelay(settle);
    PostRecorder refreshed(VRLDocumentsFileMonitor::documentsRefreshedNotification, &monitor);
    monitor.reload();
    ASSERT_EQ(refreshed.count(), 1u);
    EXPECT_EQ(refreshed.last(), (std::vector<std::string>{"kept.dsf"}));
    // Unchanged at the next look: now it counts.
    monitor.loadAudioFiles();
    EXPECT_EQ(monitor.retrieve(), (std::vector<std::string>{"fresh.dsf", "kept.dsf"}));
}

TEST(VRLDocumentsFileMonitorStartThreads, WithoutASettleDelayEveryFileCountsAtOnce)
{
    testsupport::XdgSandbox xdg;
    VRLDocumentsFileMonitor monitor;
    monitor.setSettleDelay(0);
    monitor.loadAudioFiles();
    writeBytes(xdg.documents() / "just written.flac", 10);
    monitor.loadAudioFiles();
    EXPECT_EQ(monitor.retrieve(), (std::vector<std::string>{"just written.flac"}));
}

TEST(VRLDocumentsFileMonitorStartThreads, DestroyingWithAScanPendingIsSafe)
{
    testsupport::XdgSandbox xdg;
    PostRecorder changed(VRLDocumentsFileMonitor::documentsChangedNotification);
    PostRecorder refreshed(VRLDocumentsFileMonitor::documentsRefreshedNotification);
    {
        VRLDocumentsFileMonitor monitor;
        monitor.setSettleDelay(0.05);
        monitor.startMonitor();
        writeBytes(xdg.documents() / "pending.flac", 10);
        dispatch::runMainQueueUntil([] { return false; }, 0.02);
    }
    // Counted once the monitor is gone: its first scan may still have been running on the global queue, and the
    // destructor waits for it to post.
    const size_t changedAtEnd = changed.count(), refreshedAtEnd = refreshed.count();
    dispatch::runMainQueueUntil([] { return false; }, 0.2); // the pending timer fires into a closed gate
    EXPECT_EQ(changed.count(), changedAtEnd) << "no change is posted once the monitor is gone";
    EXPECT_EQ(refreshed.count(), refreshedAtEnd);
}

TEST(VRLDocumentFileNotifierThreads, ChangesBecomeSongsUpdatedOnTheMainThread)
{
    PostRecorder updated(VRLDocumentFileNotifier::hiResSongsUpdatedNotification);
    {
        VRLDocumentFileNotifier notifier;
        std::thread poster([] {
            NotificationCenter::defaultCenter().post(VRLDocumentsFileMonitor::documentsChangedNotification);
            NotificationCenter::defaultCenter().post(VRLDocumentsFileMonitor::documentsRefreshedNotification);
        });
        poster.join();
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return updated.count() == 2; }, 5.0));
        EXPECT_TRUE(updated.allOnMainFrom(0));
    }
    // Once the notifier is gone, nothing more comes.
    NotificationCenter::defaultCenter().post(VRLDocumentsFileMonitor::documentsChangedNotification);
    dispatch::runMainQueueUntil([] { return false; }, 0.1);
    EXPECT_EQ(updated.count(), 2u);
}

} // namespace
