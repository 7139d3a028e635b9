/*
 * Checks where artwork comes from and when a decoded image is shared. The tests write small audio
 * files holding pictures of known size and colour, fetch them back and compare size, pixels or
 * image identity. Two routes are told apart: the asset path, which takes URLs and caches decoded
 * images by their picture bytes, and the image readers, which take paths and decode afresh. The
 * library tests then go through song records and media items. The image cache and the shared
 * library instance outlive a single test, so tests must not assume an empty cache and must clear
 * the instance.
 */
#include "app/library/VRLArtworkRetriever.h"
#include "app/library/SongLibraryHelper.h"
#include "platform/imageio/BoundedImageDecoder.h"
#include "tests/app/library/HiResLibraryFixture.h"
#include "tests/app/library/MediaLibraryFixture.h"

#include "platform/audiofile/ExtAudioFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

using librarytest::pngPicture;
using librarytest::writeAiffWithPicture;
using librarytest::writeTaggedDsf;

// The asset path answers to URLs and not to plain paths, so the tests convert through this.
std::string fileUrl(const std::filesystem::path& path)
{
    return audiofile::fileUrlForPath(path.string());
}

TEST(VRLArtworkRetriever, DefaultImagesAreLoadedOnce)
{
    const std::vector<juce::Image> images = {VRLArtworkRetriever::defaultArtwork(),
                                             VRLArtworkRetriever::defaultArtworkPlaylists(),
                                             VRLArtworkRetriever::defaultArtworkArtists(),
                                             VRLArtworkRetriever::defaultArtworkAlbums(),
                                             VRLArtworkRetriever::defaultArtworkSongs(),
                                             VRLArtworkRetriever::defaultArtworkGenres(),
                                             VRLArtworkRetriever::defaultArtworkCompilations(),
                                             VRLArtworkRetriever::defaultArtworkComposers(),
                                             VRLArtworkRetriever::defaultArtworkFormats(),
                                             VRLArtworkRetriever::defaultArtworkSampleRates()};
    for (const auto& image : images) {
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), 200);
        EXPECT_EQ(image.getHeight(), 200);
    }
    // juce::Image compares by shared pixel data, not by content. Equality therefore proves that a
    // second call returned the same loaded image, and two separately loaded copies differ even
    // when their pixels match.
    EXPECT_TRUE(VRLArtworkRetriever::defaultArtworkAlbums() == VRLArtworkRetriever::defaultArtworkAlbums());
    // Two image objects of the same picture.
    EXPECT_FALSE(images[0] == images[4]);
    EXPECT_EQ(images[0].getPixelAt(100, 100), images[4].getPixelAt(100, 100));
    EXPECT_FALSE(images[3] == images[6]);
}

TEST(VRLArtworkRetriever, EmptyTextGivesNone)
{
    EXPECT_FALSE(VRLArtworkRetriever::retrieveWithFilePath("").isValid());
    EXPECT_FALSE(VRLArtworkRetriever::retrieveArtwork_iOS("").isValid());
    EXPECT_FALSE(VRLArtworkRetriever::retrieveArtwork_MV("").isValid());
    // A null item gives an invalid image, even with a preferred size that could have been drawn.
    EXPECT_FALSE(VRLArtworkRetriever::retrieveWithMPMediaItem(nullptr, {100, 100}).isValid());
}

TEST(VRLArtworkRetriever, AssetPictureOfAnId3ChunkIsFoundByUrl)
{
    testsupport::TempDir dir;
    const auto file = dir.file("pictured.aif");
    // The colour is ARGB, so the blue channel read back below must be 0xC0; PNG is lossless and
    // allows an exact comparison.
    writeAiffWithPicture(file, pngPicture(40, 30, 0xFF2040C0));
    const juce::Image image = VRLArtworkRetriever::retrieveArtwork_iOS(fileUrl(file));
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 40);
    EXPECT_EQ(image.getHeight(), 30);
    EXPECT_EQ(image.getPixelAt(3, 3).getBlue(), 0xC0);
    // A plain path is no URL: the asset path gives none, the image readers find the picture.
    EXPECT_FALSE(VRLArtworkRetriever::retrieveArtwork_iOS(file.string()).isValid());
    const juce::Image own = VRLArtworkRetriever::retrieveWithFilePath(file.string());
    ASSERT_TRUE(own.isValid());
    EXPECT_EQ(own.getWidth(), 40);
}

TEST(VRLArtworkRetriever, SamePictureBytesShareOneCachedImage)
{
    testsupport::TempDir dir;
    const auto picture = pngPicture(16, 16, 0xFF102030);
    writeAiffWithPicture(dir.file("a.aif"), picture);
    writeAiffWithPicture(dir.file("b.aif"), picture);
    // One step of blue is enough to change the picture bytes, so this file must get an image of
    // its own although its size is the same.
    writeAiffWithPicture(dir.file("c.aif"), pngPicture(16, 16, 0xFF102031));
    const juce::Image a = VRLArtworkRetriever::retrieveArtwork_iOS(fileUrl(dir.file("a.aif")));
    const juce::Image b = VRLArtworkRetriever::retrieveArtwork_iOS(fileUrl(dir.file("b.aif")));
    const juce::Image c = VRLArtworkRetriever::retrieveArtwork_iOS(fileUrl(dir.file("c.aif")));
    ASSERT_TRUE(a.isValid());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // The own-reader path decodes every time.
    EXPECT_FALSE(VRLArtworkRetriever::retrieveArtwork_MV(dir.file("a.aif").string()) ==
                 VRLArtworkRetriever::retrieveArtwork_MV(dir.file("a.aif").string()));
}

TEST(VRLArtworkRetriever, CacheKeepsSixtyFourImagesAndDropsTheLeastRecentlyUsed)
{
    testsupport::TempDir dir;
    std::vector<std::string> urls;
    for (int i = 0; i < 65; ++i) {
        const auto file = dir.file("p" + std::to_string(i) + ".aif");
        // Each picture needs its own bytes, or files would share a cache entry and the count would
        // fall short. The blue byte is 3 * (i + 7), running from 21 to 213, so no two colours
        // match and nothing carries into the alpha byte.
        writeAiffWithPicture(file, pngPicture(8, 8, 0xFF000000u | static_cast<uint32_t>(0x010203 * (i + 7))));
        urls.push_back(fileUrl(file));
    }
    // Holding these images keeps their pixel data alive after eviction, so a freshly decoded image
    // cannot compare equal to an old one by accident.
    std::vector<juce::Image> first;
    for (int i = 0; i < 64; ++i)
        first.push_back(VRLArtworkRetriever::retrieveArtwork_iOS(urls[static_cast<size_t>(i)]));
    EXPECT_EQ(VRLArtworkRetriever::artworkCacheCount(), 64u);
    // Picture 0 is used again, so picture 1 is now the least recently used one and goes for picture 64.
    EXPECT_TRUE(VRLArtworkRetriever::retrieveArtwork_iOS(urls[0]) == first[0]);
    ASSERT_TRUE(VRLArtworkRetriever::retrieveArtwork_iOS(urls[64]).isValid());
    EXPECT_EQ(VRLArtworkRetriever::artworkCacheCount(), 64u);
    // Pictures 0 and 2 must be checked before picture 1 is fetched, because that fetch evicts once
    // more. At this point 2 is the oldest entry; using it here moves the loss on to picture 3.
    EXPECT_TRUE(VRLArtworkRetriever::retrieveArtwork_iOS(urls[0]) == first[0]);
    EXPECT_TRUE(VRLArtworkRetriever::retrieveArtwork_iOS(urls[2]) == first[2]);
    const juce::Image again = VRLArtworkRetriever::retrieveArtwork_iOS(urls[1]);
    ASSERT_TRUE(again.isValid());
    // A different image with the same pixels shows that picture 1 had been dropped and was decoded
    // again from its file.
    EXPECT_FALSE(again == first[1]);
    EXPECT_EQ(again.getPixelAt(1, 1), first[1].getPixelAt(1, 1));
}

TEST(VRLArtworkRetriever, DsfPictureComesFromTheImageReaders)
{
    testsupport::TempDir dir;
    writeTaggedDsf(dir.file("a.dsf"), {{"TIT2", "x"}}, pngPicture(24, 12, 0xFFFF0000));
    // The asset path finds nothing in a DSF file even when it carries a picture, so the next call
    // has to succeed through the image readers.
    EXPECT_FALSE(VRLArtworkRetriever::retrieveArtwork_iOS(fileUrl(dir.file("a.dsf"))).isValid());
    const juce::Image image = VRLArtworkRetriever::retrieveWithFilePath(dir.file("a.dsf").string());
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 24);
    EXPECT_EQ(image.getPixelAt(2, 2).getRed(), 255);
    writeTaggedDsf(dir.file("none.dsf"), {{"TIT2", "x"}});
    EXPECT_FALSE(VRLArtworkRetriever::retrieveWithFilePath(dir.file("none.dsf").string()).isValid());
}

TEST(VRLArtworkRetriever, OversizedPicturesAreRefusedBeforeDecoding)
{
    testsupport::TempDir dir;
    // A PNG whose header states 9000 x 9000 pixels.
    std::vector<uint8_t> wide = pngPicture(8, 8, 0xFF00FF00);
    // In a PNG the width stands at byte 16 and the height at byte 20, after the signature and the
    // IHDR chunk's length and type. Both are big-endian: 0x2328 = 9000.
    for (const size_t offset : {size_t{16}, size_t{20}}) {
        wide[offset] = 0;
        wide[offset + 1] = 0;
        wide[offset + 2] = 0x23;
        wide[offset + 3] = 0x28;
    }
    writeTaggedDsf(dir.file("wide.dsf"), {{"TIT2", "x"}}, wide);
    writeAiffWithPicture(dir.file("wide.aif"), wide);
    // More than 16 MiB of picture.
    std::vector<uint8_t> heavy = pngPicture(8, 8, 0xFF00FF00);
    // The zeros go after the end of the 8 x 8 picture, so its stated dimensions stay small and the
    // byte count alone is over the limit.
    heavy.resize(BoundedImageDecoder::maxBytes + 100, 0);
    writeTaggedDsf(dir.file("heavy.dsf"), {{"TIT2", "x"}}, heavy);
    writeAiffWithPicture(dir.file("heavy.aif"), heavy);
    // Both containers are tried by path and by URL, so that the limits hold whichever way the
    // picture is reached.
    for (const char* name : {"wide.dsf", "wide.aif", "heavy.dsf", "heavy.aif"}) {
        EXPECT_FALSE(VRLArtworkRetriever::retrieveWithFilePath(dir.file(name).string()).isValid()) << name;
        EXPECT_FALSE(VRLArtworkRetriever::retrieveWithFilePath(fileUrl(dir.file(name))).isValid()) << name;
    }
}

using HiResArtwork = librarytest::HiResLibraryFixture;

TEST_F(HiResArtwork, LibraryArtworkFromTheArtworkPathOrTheFile)
{
    // The shared instance is a plain pointer that owns nothing; the fixture keeps the library. It
    // has to be set again whenever the library is replaced, and cleared at the end.
    HighResolutionSongLibrary::setSharedInstanceForTesting(library.get());
    writeTaggedDsf(documents / "Alb" / "a.dsf", {{"TIT2", "a"}}, pngPicture(20, 10, 0xFF0000FF));
    writeTaggedDsf(documents / "Alb" / "plain.dsf", {{"TIT2", "plain"}});
    scanAndParse();
    const SongPropertyPtr a = song("Alb/a.dsf");
    ASSERT_NE(a, nullptr);
    // A missing path and an empty one fail alike. This makes sure that the first retrieval below
    // starts from a record with an artwork path.
    ASSERT_FALSE(a->artworkPath().value_or("").empty());
    EXPECT_EQ(library->retrieveSongArtwork(a->identifier(), {}).getWidth(), 20);
    EXPECT_FALSE(library->retrieveSongArtwork(song("Alb/plain.dsf")->identifier(), {}).isValid());
    EXPECT_FALSE(library->retrieveSongArtwork(424242, {}).isValid());

    // Loaded from the cache the record has no artwork path: the file itself is read.
    const uint64_t id = a->identifier();
    // The library was built on a reference to the monitor, so it goes first, and the new monitor
    // has to exist before the new library.
    library.reset();
    monitor.reset();
    monitor = std::make_unique<VRLDocumentsFileMonitor>();
    library = std::make_unique<HighResolutionSongLibrary>(*monitor);
    HighResolutionSongLibrary::setSharedInstanceForTesting(library.get());
    library->setupLibrary();
    monitor->stopMonitor();
    // Finding the song under its old identifier shows that the record survived the restart.
    const SongPropertyPtr cached = library->queryOneSong(SongQuery::initWithIdentifier(id));
    ASSERT_NE(cached, nullptr);
    EXPECT_FALSE(cached->artworkPath().has_value());
    EXPECT_EQ(library->retrieveSongArtwork(id, {}).getWidth(), 20);

    // By song identifier: through the file while it exists.
    VRLSongIdentifier identifier;
    identifier.isEmpty = false;
    identifier.songID = id;
    identifier.filePath = "Alb/a.dsf";
    // The picture keeps its own width of 20: the preferred size does not scale a picture read from
    // the song's file.
    EXPECT_EQ(VRLArtworkRetriever::retrieveWithSongInfo(identifier, {100, 100}).getWidth(), 20);
    // The file still exists here, so the path alone is not enough without a song identifier.
    identifier.songID = 0;
    EXPECT_FALSE(VRLArtworkRetriever::retrieveWithSongInfo(identifier).isValid());
    identifier.songID = id;
    // Now the identifier is valid again but the file is gone, and the library's record by itself
    // yields no picture.
    std::filesystem::remove(documents / "Alb" / "a.dsf");
    EXPECT_FALSE(VRLArtworkRetriever::retrieveWithSongInfo(identifier).isValid());
    HighResolutionSongLibrary::setSharedInstanceForTesting(nullptr);
}

using MediaArtwork = librarytest::MediaLibraryFixture;

TEST_F(MediaArtwork, ItemArtworkAtThePreferredSizeAndThroughTheSongsFile)
{
    const auto item = itemTitled("Second");
    ASSERT_NE(item, nullptr);
    // An empty size asks for the artwork as stored, 8 pixels wide; the 100 x 100 request below has
    // it drawn at that size.
    const juce::Image own = VRLArtworkRetriever::retrieveWithMPMediaItem(item.get(), {});
    ASSERT_TRUE(own.isValid());
    EXPECT_EQ(own.getWidth(), 8);
    const juce::Image sized = VRLArtworkRetriever::retrieveWithMPMediaItem(item.get(), {100, 100});
    EXPECT_EQ(sized.getWidth(), 100);
    EXPECT_EQ(sized.getHeight(), 100);

    VRLSongIdentifier identifier;
    identifier.isEmpty = false;
    identifier.isiPodLibrary = true;
    identifier.songID = item->persistentID();
    // For a media item the identifier carries the asset URL, where a hi-res song has a path
    // relative to Documents.
    identifier.filePath = item->assetURL().value_or("");
    const juce::Image bySong = VRLArtworkRetriever::retrieveWithSongInfo(identifier, {100, 100});
    ASSERT_TRUE(bySong.isValid());
    // The file's own picture, found before the item's artwork would be drawn at the preferred size.
    EXPECT_EQ(bySong.getWidth(), 8);
    EXPECT_TRUE(VRLArtworkRetriever::retrieveWithFilePath(identifier.filePath).isValid());

    const auto untagged = itemTitled("untagged");
    ASSERT_NE(untagged, nullptr);
    // An item without artwork gives no image, not an empty one drawn at the preferred size.
    EXPECT_FALSE(VRLArtworkRetriever::retrieveWithMPMediaItem(untagged.get(), {50, 50}).isValid());
}

} // namespace
