/*
 * Checks the cache of decoded artwork with a decoder that counts its calls and can be held back. A
 * request is decoded on a background queue, and its result is delivered on the main queue, which
 * the tests run by hand until it has come. A lookup then tells three states apart: nothing stored,
 * stored as a song without artwork, and a stored picture. Keys come from the song and, where it
 * matters, the size, and they decide whether a request needs a decode.
 */
#include "app/shell/VRLArtworkImageCache.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/UIImage.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{

// A decoder that counts its calls and paints a picture whose width tells the song (songID + 1 pixels).
struct CountingDecoder {
    // Shared, so that the copies inside the returned function and the test count in the same
    // place; atomic, because the decode runs on another thread than the checks.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> offMain = std::make_shared<std::atomic<int>>(0);
    VRLArtworkImageCache::Decoder get() const
    {
        return [calls = calls, offMain = offMain](const VRLSongIdentifier& song, ArtworkSize) {
            ++*calls;
            if (!dispatch::isMainThread())
                ++*offMain;
            if (song.songID == 0)
                return juce::Image(); // no artwork
            // The width lets a test recognise the song in the result: song 7 gives a picture 8
            // pixels wide.
            return juce::Image(juce::Image::ARGB, static_cast<int>(song.songID) + 1, 4, true);
        };
    }
};

/// Asks for the artwork and runs the main queue until it is stored; what is stored then (nullopt: it never came).
std::optional<std::shared_ptr<UIImage>> decoded(VRLArtworkImageCache& cache, const VRLSongIdentifier& s,
                                                ArtworkSize size)
{
    const std::string key = VRLArtworkImageCache::keyFor(s, size);
    cache.request(s, size);
    // Waits for both the stored result and an empty queue, so that a later count of decodes is
    // final. A timeout is not reported here but shows as nullopt from the lookup below.
    dispatch::runMainQueueUntil([&] { return cache.lookup(key).has_value() && cache.queuedDecodes() == 0; }, 10.0);
    return cache.lookup(key);
}

// Builds a song that differs by ID and path only. The flag selects a media library item, whose
// artwork depends on the size, or a file in the documents folder.
VRLSongIdentifier song(uint64_t id, bool mediaLibrary = false)
{
    VRLSongIdentifier s;
    s.isEmpty = false;
    s.isiPodLibrary = mediaLibrary;
    s.songID = id;
    s.filePath = mediaLibrary ? "ipod-library://item/" + std::to_string(id) : "Album/" + std::to_string(id) + ".flac";
    return s;
}

struct SizeCase {
    std::string name;
    bool mediaLibrary;
    int expectedDecodes; // for the same song at two sizes
};

class ArtworkCacheSizes : public ::testing::TestWithParam<SizeCase>
{
};

// A media item's artwork is drawn at the size asked for; a hi-res song's picture is the same at any size.
TEST_P(ArtworkCacheSizes, DecodesOncePerSongAndSizeThatMatters)
{
    CountingDecoder decoder;
    VRLArtworkImageCache cache("test.artwork", decoder.get());
    const auto s = song(7, GetParam().mediaLibrary);
    // Ten requests in all, two sizes in five passes, yet only one or two decodes are expected; the
    // rest must come from the cache.
    for (int pass = 0; pass < 5; ++pass) {
        // value_or turns a result that never came into null, so it fails in the same way as a song
        // without artwork.
        EXPECT_NE(decoded(cache, s, {300, 300}).value_or(nullptr), nullptr);
        EXPECT_NE(decoded(cache, s, {320, 340}).value_or(nullptr), nullptr);
    }
    EXPECT_EQ(decoder.calls->load(), GetParam().expectedDecodes);
    EXPECT_EQ(decoder.offMain->load(), GetParam().expectedDecodes) << "every decode ran on the queue";
    EXPECT_EQ(decoded(cache, s, {300, 300}).value_or(nullptr)->size().width, 8);
}

const SizeCase kSizeCases[] = {
    {"HiResSongOnceAtAnySize", false, 1},
    {"MediaItemOncePerSize", true, 2},
};

INSTANTIATE_TEST_SUITE_P(VRLArtworkImageCache, ArtworkCacheSizes, ::testing::ValuesIn(kSizeCases), testsupport::byName);

TEST(VRLArtworkImageCache, SongWithoutArtworkIsKeptAsNone)
{
    CountingDecoder decoder;
    VRLArtworkImageCache cache("test.artwork", decoder.get());
    // The expected value is an optional that holds a null pointer. An empty optional would mean
    // that nothing was stored, and the two do not compare equal.
    EXPECT_EQ(decoded(cache, song(0), {100, 100}), std::optional<std::shared_ptr<UIImage>>(nullptr));
    EXPECT_EQ(decoded(cache, song(0), {100, 100}), std::optional<std::shared_ptr<UIImage>>(nullptr));
    EXPECT_EQ(decoder.calls->load(), 1) << "a song without artwork is not read again";
    const auto kept = cache.lookup(VRLArtworkImageCache::keyFor(song(0), {100, 100}));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, nullptr);
}

TEST(VRLArtworkImageCache, QueuedDecodeRunsOffTheMainThreadAndArrivesOnce)
{
    CountingDecoder decoder;
    VRLArtworkImageCache cache("test.artwork", decoder.get());
    std::vector<std::string> arrivals;
    cache.setArrival([&](const std::string& key) {
        EXPECT_TRUE(dispatch::isMainThread());
        arrivals.push_back(key);
    });
    const auto s = song(3);
    const std::string key = VRLArtworkImageCache::keyFor(s, {200, 200});
    cache.request(s, {200, 200});
    cache.request(s, {200, 200}); // already on its way
    // Nothing is stored yet, however fast the decode was, because the main queue has not run since
    // the request.
    EXPECT_FALSE(cache.lookup(key).has_value());
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !arrivals.empty(); }, 10.0));
    // The condition is never true, so this runs the main queue for another 0.05 seconds and gives
    // a wrongly repeated arrival time to show up.
    dispatch::runMainQueueUntil([] { return false; }, 0.05);
    EXPECT_EQ(arrivals, std::vector<std::string>{key});
    EXPECT_EQ(decoder.calls->load(), 1);
    EXPECT_EQ(decoder.offMain->load(), 1);
    ASSERT_TRUE(cache.lookup(key).has_value());
    EXPECT_EQ(cache.queuedDecodes(), 0);
    cache.request(s, {200, 200}); // kept: nothing to do
    EXPECT_EQ(cache.queuedDecodes(), 0);
}

TEST(VRLArtworkImageCache, ForgottenKeysAreNeitherKeptNorDecoded)
{
    CountingDecoder decoder;
    auto gate = std::make_shared<std::mutex>();
    // Locked before the first request, so the decoder cannot get past the gate until the test lets
    // go.
    std::unique_lock<std::mutex> held(*gate);
    VRLArtworkImageCache cache("test.artwork",
                               [gate, inner = decoder.get()](const VRLSongIdentifier& s, ArtworkSize size) {
                                   std::lock_guard<std::mutex> pass(*gate);
                                   return inner(s, size);
                               });
    int arrivals = 0;
    cache.setArrival([&](const std::string&) { ++arrivals; });
    const auto kept = song(1), dropped = song(2), never = song(3);
    cache.request(kept, {50, 50});    // blocks the serial queue until released
    cache.request(dropped, {50, 50}); // waits behind it
    cache.request(never, {50, 50});
    // Called while the first decode is still held back, so the other two songs are forgotten
    // before their turn comes.
    cache.retainOnly({VRLArtworkImageCache::keyFor(kept, {50, 50})});
    held.unlock();
    // Waits for both, as forgotten requests leave the queue without an arrival: the queue must be
    // empty and the one kept song delivered.
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return cache.queuedDecodes() == 0 && arrivals == 1; }, 10.0));
    dispatch::runMainQueueUntil([] { return false; }, 0.05);
    EXPECT_EQ(decoder.calls->load(), 1) << "the forgotten songs were skipped before their decode";
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_TRUE(cache.lookup(VRLArtworkImageCache::keyFor(kept, {50, 50})).has_value());
}

} // namespace
