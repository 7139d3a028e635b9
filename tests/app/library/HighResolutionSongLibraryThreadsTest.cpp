// The library's lock is not held while files are read: queries from other threads go on during a parse.
// Parses started from several threads at once run one after another and add each file once. Under TSan
// this also checks the library's shared state for races.
#include "tests/app/library/HiResLibraryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{

class HighResolutionSongLibraryThreads : public librarytest::HiResLibraryFixture
{
protected:
    void writeFiles(int count)
    {
        for (int i = 0; i < count; ++i)
            librarytest::writeTaggedWav(
                documents / ("Album " + std::to_string(i % 7)) / (std::to_string(i) + ".wav"),
                {{"INAM", "Song " + std::to_string(i)}, {"IART", "Artist " + std::to_string(i % 3)}}, 44100, 0.01);
    }
};

TEST_F(HighResolutionSongLibraryThreads, QueriesAnswerWhileAParseReadsFiles)
{
    writeFiles(120);
    monitor->loadAudioFiles();
    std::atomic<bool> parsing{true};
    std::atomic<int> answeredDuringParse{0};
    std::atomic<int> readersRunning{0};
    std::atomic<bool> parseStarted{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            readersRunning.fetch_add(1);
            while (parsing.load()) {
                // Only a query asked after the parse began and answered before it ended counts.
                const bool askedDuringParse = parseStarted.load();
                const SongArray songs = library->allSongs();
                for (const auto& s : songs)
                    (void)library->existSong(s->identifier());
                (void)library->queryAlbums(AlbumQuery::initWithCompilation(false));
                (void)library->allArtists();
                if (askedDuringParse && parsing.load())
                    answeredDuringParse.fetch_add(1);
                std::this_thread::yield();
            }
        });
    // The readers are already asking when the parse starts, so even a loaded machine gives them the parse's
    // whole length to answer in.
    while (readersRunning.load() < 3)
        std::this_thread::yield();
    std::thread parser([&] {
        parseStarted.store(true);
        library->parse();
        parsing.store(false);
    });
    parser.join();
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(library->songNumber(), 120u);
    // With the lock held across the reads no query could finish before the parse ended.
    EXPECT_GT(answeredDuringParse.load(), 0);
}

TEST_F(HighResolutionSongLibraryThreads, ConcurrentParsesAddEachFileOnce)
{
    writeFiles(60);
    monitor->loadAudioFiles();
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] { library->parse(); });
    library->reload();
    library->reload();
    for (auto& t : threads)
        t.join();
    // The two queued parses find nothing new; wait until both have saved.
    ASSERT_TRUE(librarytest::waitFor([&] { return library->songNumber() == 60u; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::set<std::string> paths;
    std::set<uint64_t> identifiers;
    for (const auto& s : library->allSongs()) {
        paths.insert(*s->filePath());
        identifiers.insert(s->identifier());
    }
    EXPECT_EQ(paths.size(), 60u);
    EXPECT_EQ(identifiers.size(), 60u);
    EXPECT_EQ(library->songNumber(), 60u);
    EXPECT_EQ(postCount(HighResolutionSongLibrary::songsUpdatedNotification), 1u);
}

TEST_F(HighResolutionSongLibraryThreads, DeletionAndRebuildWhileScreensRead)
{
    writeFiles(40);
    monitor->loadAudioFiles();
    library->parse();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            for (const auto& album : library->allAlbums())
                for (const auto& s : album->songs()) {
                    (void)s->albumIdentifier();
                    (void)s->title();
                }
            std::this_thread::yield();
        }
    });
    const AlbumArray albums = library->allAlbums();
    ASSERT_FALSE(albums.empty());
    EXPECT_TRUE(library->deleteAlbum(albums.front()->albumIdentifier()));
    monitor->loadAudioFiles();
    library->refreshAllSongs();
    ASSERT_TRUE(
        librarytest::waitFor([&] { return postCount(HighResolutionSongLibrary::allSongsRefreshedNotification) == 1; }));
    done.store(true);
    reader.join();
    EXPECT_LT(library->songNumber(), 40u);
    for (const auto& s : library->allSongs())
        EXPECT_TRUE(library->existSong(s->identifier()));
}

} // namespace
