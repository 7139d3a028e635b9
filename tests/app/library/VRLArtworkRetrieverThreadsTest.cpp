// Eight threads retrieve artwork at once: the asset path and its shared cache, the image readers, the default
// images and the hi-res library's artwork. Under TSan this checks the cache and the decoders for races.
#include "app/library/VRLArtworkRetriever.h"
#include "tests/app/library/HiResLibraryFixture.h"

#include "platform/audiofile/ExtAudioFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using ArtworkRetrieverThreads = librarytest::HiResLibraryFixture;

TEST_F(ArtworkRetrieverThreads, EightThreadsShareTheCacheAndTheReaders)
{
    // More distinct asset pictures than the cache holds, so that lookups, insertions and evictions mix.
    constexpr int kAssets = 72;
    std::vector<std::string> urls;
    std::vector<int> widths;
    for (int i = 0; i < kAssets; ++i) {
        const auto file = documents / ("a" + std::to_string(i) + ".aif");
        librarytest::writeAiffWithPicture(file,
                                          librarytest::pngPicture(4 + i % 9, 6, 0xFF000000u | (0x0F0F0Fu * (i + 1))));
        urls.push_back(audiofile::fileUrlForPath(file.string()));
        widths.push_back(4 + i % 9);
    }
    librarytest::writeTaggedDsf(documents / "d.dsf", {{"TIT2", "d"}}, librarytest::pngPicture(21, 9, 0xFFAA5500));
    scanAndParse();
    const SongPropertyPtr dsf = song("d.dsf");
    ASSERT_NE(dsf, nullptr);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const int i = (t * 13 + round * 7) % kAssets;
                const juce::Image asset = VRLArtworkRetriever::retrieveArtwork_iOS(urls[static_cast<size_t>(i)]);
                if (!asset.isValid() || asset.getWidth() != widths[static_cast<size_t>(i)])
                    wrong.fetch_add(1);
                if (round % 8 == t % 8) {
                    if (library->retrieveSongArtwork(dsf->identifier(), {}).getWidth() != 21)
                        wrong.fetch_add(1);
                    if (!VRLArtworkRetriever::defaultArtworkAlbums().isValid())
                        wrong.fetch_add(1);
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(VRLArtworkRetriever::artworkCacheCount(), VRLArtworkRetriever::artworkCacheLimit);
}

} // namespace
