// Records are read by screens on one thread while the library regroups (writing album and artist identifiers)
// on another; under TSan this shows that those reads and writes do not race.
#include "app/library/SongProperty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

TEST(SongPropertyThreads, IdentifiersReadWhileGroupingWritesThem)
{
    SongArray songs;
    for (int i = 0; i < 64; ++i)
        songs.push_back(std::make_shared<SongProperty>());
    std::vector<uint64_t> identifiers;
    for (const auto& song : songs)
        identifiers.push_back(song->identifier());

    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                for (size_t i = 0; i < songs.size(); ++i) {
                    if (songs[i]->identifier() != identifiers[i])
                        mismatches.fetch_add(1);
                    (void)songs[i]->albumIdentifier();
                    (void)songs[i]->artistIdentifier();
                }
            }
        });
    for (uint64_t round = 1; round <= 2000; ++round)
        for (const auto& song : songs) {
            song->setAlbumIdentifier(round);
            song->setArtistIdentifier(round + 1);
        }
    stop.store(true);
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(songs[0]->albumIdentifier(), 2000u);
}

} // namespace
