// The recursive folder watch on a temporary tree.
#include "platform/dispatch/FolderWatch.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

using dispatch::FolderWatch;
namespace fs = std::filesystem;

namespace
{

class Recorder
{
public:
    void add(const std::vector<FolderWatch::Event>& batch)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.insert(events.end(), batch.begin(), batch.end());
    }
    bool has(FolderWatch::Change change, const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& e : events)
            if (e.change == change && e.path == path)
                return true;
        return false;
    }
    bool waitFor(FolderWatch::Change change, const std::string& path)
    {
        return dispatch::runMainQueueUntil([&] { return has(change, path); }, 5.0);
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }

private:
    std::mutex mutex;
    std::vector<FolderWatch::Event> events;
};

void writeText(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

using C = FolderWatch::Change;

TEST(FolderWatchThreads, ReportsChangesAtEveryDepthIncludingNewFolders)
{
    testsupport::TempDir dir;
    fs::create_directories(dir.file("existing/inner"));
    Recorder rec;
    auto queue = dispatch::createSerialQueue("test.watch");
    FolderWatch watch(dir.path(), *queue, [&](const auto& batch) { rec.add(batch); });
    ASSERT_TRUE(watch.start());
    EXPECT_FALSE(watch.start());
    EXPECT_EQ(watch.watchedFolderCount(), 3u);

    writeText(dir.file("top.flac"), "abc");
    EXPECT_TRUE(rec.waitFor(C::Created, "top.flac"));
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "top.flac"));
    writeText(dir.file("existing/inner/deep.wav"), "abc");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "existing/inner/deep.wav"));

    // A folder tree made after the start, then a file written into its deepest folder once things are quiet.
    fs::create_directories(dir.file("New/A/B"));
    EXPECT_TRUE(rec.waitFor(C::Created, "New"));
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return watch.watchedFolderCount() == 6; }, 5.0));
    writeText(dir.file("New/A/B/late.dsf"), "abc");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "New/A/B/late.dsf"));

    fs::remove(dir.file("top.flac"));
    EXPECT_TRUE(rec.waitFor(C::Deleted, "top.flac"));
    fs::remove_all(dir.file("New"));
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return watch.watchedFolderCount() == 3; }, 5.0));
    watch.stop();
}

TEST(FolderWatchThreads, RenamedFoldersKeepReportingUnderTheirNewNameAndMovedOutFoldersStop)
{
    testsupport::TempDir dir;
    testsupport::TempDir outside;
    fs::create_directories(dir.file("Old/Sub"));
    Recorder rec;
    FolderWatch watch(dir.path(), dispatch::globalQueue(), [&](const auto& batch) { rec.add(batch); });
    ASSERT_TRUE(watch.start());

    fs::rename(dir.file("Old"), dir.file("Renamed"));
    EXPECT_TRUE(rec.waitFor(C::MovedTo, "Renamed"));
    writeText(dir.file("Renamed/Sub/a.flac"), "x");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "Renamed/Sub/a.flac"));

    fs::rename(dir.file("Renamed"), outside.file("Gone"));
    EXPECT_TRUE(rec.waitFor(C::Deleted, "Renamed"));
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return watch.watchedFolderCount() == 1; }, 5.0));

    // A tree moved in from outside is watched at once, with its contents reported as new.
    fs::create_directories(outside.file("Incoming/Disc 1"));
    writeText(outside.file("Incoming/Disc 1/01.wav"), "x");
    fs::rename(outside.file("Incoming"), dir.file("Incoming"));
    EXPECT_TRUE(rec.waitFor(C::MovedTo, "Incoming"));
    EXPECT_TRUE(rec.waitFor(C::Created, "Incoming/Disc 1/01.wav"));
    writeText(dir.file("Incoming/Disc 1/02.wav"), "x");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "Incoming/Disc 1/02.wav"));
    watch.stop();
}

TEST(FolderWatchThreads, LinkedFoldersAreNotEnteredAndStopEndsDelivery)
{
    testsupport::TempDir dir;
    testsupport::TempDir outside;
    fs::create_directory_symlink(outside.path(), dir.file("link"));
    Recorder rec;
    std::atomic<int> calls{0};
    FolderWatch watch(dir.path(), dispatch::globalQueue(), [&](const auto& batch) {
        ++calls;
        rec.add(batch);
    });
    ASSERT_TRUE(watch.start());
    EXPECT_EQ(watch.watchedFolderCount(), 1u);
    writeText(outside.file("x.flac"), "x");
    writeText(dir.file("marker.flac"), "x"); // events are in order: once this is seen, x.flac would have been
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "marker.flac"));
    EXPECT_FALSE(rec.has(C::Created, "link/x.flac"));

    watch.stop();
    EXPECT_FALSE(watch.isRunning());
    const int before = calls;
    writeText(dir.file("after.flac"), "x");
    dispatch::runMainQueueUntil([] { return false; }, 0.2);
    EXPECT_EQ(calls.load(), before);
    // It can start again.
    ASSERT_TRUE(watch.start());
    writeText(dir.file("again.flac"), "x");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "again.flac"));
}

// The watched folder itself may be a link to a folder elsewhere (a Music folder on another disk).
TEST(FolderWatchThreads, ALinkedRootIsWatchedThroughTheLink)
{
    testsupport::TempDir dir;
    testsupport::TempDir elsewhere;
    fs::create_directory_symlink(elsewhere.path(), dir.file("Music"));
    Recorder rec;
    FolderWatch watch(dir.file("Music"), dispatch::globalQueue(), [&](const auto& batch) { rec.add(batch); });
    ASSERT_TRUE(watch.start());
    writeText(elsewhere.file("song.flac"), "x");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "song.flac"));
    watch.stop();
}

TEST(FolderWatchThreads, MissingFolderCannotBeWatched)
{
    testsupport::TempDir dir;
    FolderWatch watch(dir.file("missing"), dispatch::globalQueue(), [](const auto&) {});
    EXPECT_FALSE(watch.start());
    EXPECT_FALSE(watch.isRunning());
    watch.stop(); // harmless
}

TEST(FolderWatchThreads, RootGoneIsReported)
{
    testsupport::TempDir dir;
    fs::create_directory(dir.file("root"));
    Recorder rec;
    FolderWatch watch(dir.file("root"), dispatch::globalQueue(), [&](const auto& batch) { rec.add(batch); });
    ASSERT_TRUE(watch.start());
    fs::remove(dir.file("root"));
    EXPECT_TRUE(rec.waitFor(C::RootGone, ""));
}

// A watch that awaits its folder, missing at the start with the folder above it: each time the folder appears
// (made, removed with its parent and made again) it is reported with what it holds and watched; moved away, its
// old tree reports nothing more.
TEST(FolderWatchThreads, AnAwaitedFolderIsWatchedEachTimeItAppears)
{
    testsupport::TempDir dir;
    Recorder rec;
    FolderWatch watch(
        dir.file("Home/Music"), dispatch::globalQueue(), [&](const auto& batch) { rec.add(batch); },
        FolderWatch::MissingRoot::Await);
    ASSERT_TRUE(watch.start());
    EXPECT_EQ(watch.watchedFolderCount(), 0u);

    fs::create_directories(dir.file("Home/Music/Album"));
    writeText(dir.file("Home/Music/Album/01.wav"), "x");
    EXPECT_TRUE(rec.waitFor(C::RootCreated, ""));
    EXPECT_TRUE(rec.waitFor(C::Created, "Album/01.wav"));
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return watch.watchedFolderCount() == 2; }, 5.0));
    writeText(dir.file("Home/Music/Album/02.wav"), "x");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "Album/02.wav"));

    rec.clear();
    fs::remove_all(dir.file("Home"));
    EXPECT_TRUE(rec.waitFor(C::RootGone, ""));
    EXPECT_EQ(watch.watchedFolderCount(), 0u);
    fs::create_directories(dir.file("Home/Music"));
    writeText(dir.file("Home/Music/again.wav"), "x");
    EXPECT_TRUE(rec.waitFor(C::RootCreated, ""));
    EXPECT_TRUE(rec.waitFor(C::Created, "again.wav"));
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return watch.watchedFolderCount() == 1; }, 5.0));
    writeText(dir.file("Home/Music/later.wav"), "x");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "later.wav"));

    // Moved away: once that is reported, a file written into the old tree is not, while one written into the
    // folder made in its place is (events arrive in order, so the first would have come before the second).
    rec.clear();
    fs::rename(dir.file("Home/Music"), dir.file("Home/Old"));
    EXPECT_TRUE(rec.waitFor(C::RootGone, ""));
    writeText(dir.file("Home/Old/moved.wav"), "x");
    fs::create_directory(dir.file("Home/Music"));
    EXPECT_TRUE(rec.waitFor(C::RootCreated, ""));
    writeText(dir.file("Home/Music/new.wav"), "x");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "new.wav"));
    EXPECT_FALSE(rec.has(C::Created, "moved.wav"));
    EXPECT_FALSE(rec.has(C::ClosedAfterWrite, "moved.wav"));
    watch.stop();
}

// An awaited folder that is a link pointed elsewhere (a new link renamed over it, as `ln -sfn` does): the old
// folder is reported gone and the new one created with what it holds; the old folder's tree reports nothing more
// (events arrive in order: a write into it would come before the write into the new folder that follows it).
TEST(FolderWatchThreads, AnAwaitedLinkPointedElsewhereIsFollowed)
{
    testsupport::TempDir dir;
    fs::create_directories(dir.file("A/Sub"));
    fs::create_directories(dir.file("B"));
    writeText(dir.file("B/b.wav"), "x");
    fs::create_directory_symlink("A", dir.file("Music"));
    Recorder rec;
    FolderWatch watch(
        dir.file("Music"), dispatch::globalQueue(), [&](const auto& batch) { rec.add(batch); },
        FolderWatch::MissingRoot::Await);
    ASSERT_TRUE(watch.start());
    EXPECT_EQ(watch.watchedFolderCount(), 2u);

    fs::create_directory_symlink("B", dir.file("Music.new"));
    fs::rename(dir.file("Music.new"), dir.file("Music"));
    EXPECT_TRUE(rec.waitFor(C::RootGone, ""));
    EXPECT_TRUE(rec.waitFor(C::RootCreated, ""));
    EXPECT_TRUE(rec.waitFor(C::Created, "b.wav"));
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return watch.watchedFolderCount() == 1; }, 5.0));
    writeText(dir.file("A/Sub/old.wav"), "x");
    writeText(dir.file("B/new.wav"), "x");
    EXPECT_TRUE(rec.waitFor(C::ClosedAfterWrite, "new.wav"));
    EXPECT_FALSE(rec.has(C::ClosedAfterWrite, "Sub/old.wav"));
    watch.stop();
}

} // namespace
