// Media item properties: the validated texts and their fixed fall-backs, the exportability tests, the year and
// sort keys (on records), and the format, rate, depth, bit rate and losslessness read from the assets of a
// Music folder made with the real tools.
#include "app/library/MPMediaItemNelto.h"

#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaQuery.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include "tests/support/MusicFolder.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using namespace testsupport;
using namespace MPMediaItemNelto;

namespace
{

// An item of a snapshot made in memory.
struct ItemOfRecord {
    std::shared_ptr<MediaLibraryContents> contents = std::make_shared<MediaLibraryContents>();
    std::unique_ptr<MPMediaItem> item;

    explicit ItemOfRecord(MediaItemRecord record)
    {
        record.extension = "mp3";
        record.persistentID = 42;
        contents->items.push_back(std::move(record));
        contents->finish();
        item = std::make_unique<MPMediaItem>(contents, &contents->items[0]);
    }
};

struct TextCase {
    const char* name;
    std::optional<std::string> title, artist, albumArtist, album;
    bool compilation;
    std::string validatedTitle, validatedArtist, validatedAlbumArtist, validatedAlbum;
};

class MediaItemTexts : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(MediaItemTexts, FallBackToTheFixedTexts)
{
    const TextCase& c = GetParam();
    MediaItemRecord r;
    r.title = c.title;
    r.artist = c.artist;
    r.albumArtist = c.albumArtist;
    r.albumTitle = c.album;
    r.compilation = c.compilation;
    const ItemOfRecord made(r);
    EXPECT_EQ(validatedTitle(*made.item), c.validatedTitle);
    EXPECT_EQ(validatedArtist(*made.item), c.validatedArtist);
    EXPECT_EQ(validatedAlbumArtist(*made.item), c.validatedAlbumArtist);
    EXPECT_EQ(validatedAlbumTitle(*made.item), c.validatedAlbum);
}

INSTANTIATE_TEST_SUITE_P(Texts, MediaItemTexts,
                         ::testing::Values(TextCase{"allPresent", "T", "A", "AA", "Al", false, "T", "A", "AA", "Al"},
                                           TextCase{"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                    false, "", "Unknown Artist", "Unknown Artist", "Unknown Album"},
                                           TextCase{"emptyTexts", "", "", "", "", false, "", "Unknown Artist",
                                                    "Unknown Artist", "Unknown Album"},
                                           TextCase{"compilationWithoutAlbumArtist", "T", "A", std::nullopt, "Al", true,
                                                    "T", "A", "Various Artists", "Al"},
                                           TextCase{"compilationWithAlbumArtist", "T", "A", "AA", "Al", true, "T", "A",
                                                    "AA", "Al"},
                                           TextCase{"artistStandsIn", "T", "A", "", "Al", false, "T", "A", "A", "Al"}),
                         testsupport::byName);

TEST(MediaItemProperties, YearAndSortKeys)
{
    MediaItemRecord r;
    r.year = int64_t(1987);
    r.sortTitle = "Title, The";
    r.sortAlbumArtist = "Beatles";
    EXPECT_EQ(year(*ItemOfRecord(r).item), 1987);
    const ItemOfRecord sorted(r);
    EXPECT_EQ(sortTitle(*sorted.item), "Title, The");
    EXPECT_EQ(sortAlbumArtist(*sorted.item), "Beatles");
    EXPECT_FALSE(sortArtist(*sorted.item).has_value());
    EXPECT_FALSE(sortAlbumTitle(*sorted.item).has_value());
    EXPECT_FALSE(sortComposer(*sorted.item).has_value());
    r.year = std::string("1987-ish");
    EXPECT_EQ(year(*ItemOfRecord(r).item), 0); // text, not a number
    r.year = MPMediaPropertyValue();
    EXPECT_EQ(year(*ItemOfRecord(r).item), 0);
}

TEST(MediaItemProperties, ExportableOnlyForLocalAudio)
{
    MediaItemRecord r;
    EXPECT_TRUE(canCopyToDocumentsFolder(*ItemOfRecord(r).item)); // never a cloud item here
    EXPECT_TRUE(isExportable(*ItemOfRecord(r).item));
    r.mediaType = MPMediaTypeMovie;
    EXPECT_FALSE(isExportable(*ItemOfRecord(r).item));
    EXPECT_TRUE(canCopyToDocumentsFolder(*ItemOfRecord(r).item));
    r.mediaType = 255;
    EXPECT_TRUE(isExportable(*ItemOfRecord(r).item));
}

TEST(MediaItemProperties, AnItemWhoseFileIsGoneHasNoFormat)
{
    MediaItemRecord r;
    r.relativePath = "gone.mp3";
    const ItemOfRecord made(r);
    TempDir dir;
    auto library = std::make_shared<MPMediaLibrary>(dir.path(), dir.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(library);
    EXPECT_EQ(format(*made.item), "Unknown");
    EXPECT_EQ(sampleRate(*made.item), 0u);
    EXPECT_EQ(bitDepth(*made.item), 0u);
    EXPECT_EQ(bitRate(*made.item), 0.0f);
    EXPECT_FALSE(isLossless(*made.item));
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}

// The stand-in texts (a missing artist or album, a compilation's album artist, an unreadable format) follow the
// user's language, as the rest of the screens do.
TEST(MediaItemProperties, StandInTextsFollowTheUsersLanguage)
{
    MediaItemRecord r;
    r.relativePath = "gone.mp3";
    const ItemOfRecord made(r);
    TempDir dir;
    auto library = std::make_shared<MPMediaLibrary>(dir.path(), dir.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(library);
    const char* old = std::getenv("LC_ALL");
    const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    const std::string japanese = format(*made.item);
    const std::string artist = validatedArtist(*made.item), album = validatedAlbumTitle(*made.item);
    MediaItemRecord compilation;
    compilation.compilation = true;
    const std::string various = validatedAlbumArtist(*ItemOfRecord(compilation).item);
    if (saved)
        setenv("LC_ALL", saved->c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(japanese, "不明");
    EXPECT_EQ(artist, "不明なアーティスト");
    EXPECT_EQ(album, "不明なアルバム");
    EXPECT_EQ(various, "複数のアーティスト");
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}

struct AssetCase {
    const char* name;
    const char* file;
    const char* format;
    uint32_t rate, depth;
    bool lossless;
    float minRate, maxRate; // bits per second
};

class MediaItemAssets : public ::testing::TestWithParam<AssetCase>
{
protected:
    void SetUp() override
    {
        folder = MusicFolder::shared();
        ASSERT_NE(folder, nullptr);
        library = std::make_shared<MPMediaLibrary>(folder->root, dir.file("index.sqlite"));
        MPMediaLibrary::setDefaultMediaLibrary(library);
        library->synchronize();
    }
    void TearDown() override { MPMediaLibrary::setDefaultMediaLibrary(nullptr); }

    const MusicFolder* folder = nullptr;
    TempDir dir;
    std::shared_ptr<MPMediaLibrary> library;
};

TEST_P(MediaItemAssets, DescribeTheFile)
{
    const AssetCase& c = GetParam();
    MPMediaQuery query;
    query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(mediaplayer::persistentIDForPath(c.file),
                                                                          MPMediaItemPropertyPersistentID));
    const auto items = query.items();
    ASSERT_EQ(items.size(), 1u);
    const MPMediaItem& item = *items[0];
    EXPECT_EQ(format(item), c.format);
    EXPECT_EQ(sampleRate(item), c.rate);
    EXPECT_EQ(bitDepth(item), c.depth);
    EXPECT_EQ(isLossless(item), c.lossless);
    const float rate = bitRate(item);
    EXPECT_TRUE(std::isfinite(rate));
    EXPECT_GE(rate, c.minRate);
    EXPECT_LE(rate, c.maxRate);
    EXPECT_EQ(isExportable(item), std::string(c.file) != "Loose/clip.mp4");
}

INSTANTIATE_TEST_SUITE_P(
    Files, MediaItemAssets,
    ::testing::Values(AssetCase{"flac", "Artist A/Album One/01 First.flac", "FLAC", 44100, 16, true, 100000, 1411200},
                      AssetCase{"mp3", "Artist A/Album One/02 Second.mp3", "MP3", 44100, 32, false, 192000, 192000},
                      AssetCase{"alac24", "Various/Comp/01 Alpha.m4a", "ALAC", 48000, 24, true, 100000, 2304000},
                      AssetCase{"aac", "Various/Comp/02 Beta.m4a", "AAC", 44100, 32, false, 64000, 200000},
                      AssetCase{"wav24", "Loose/untagged.wav", "WAV", 48000, 24, true, 1152000, 1152000},
                      AssetCase{"film", "Loose/clip.mp4", "AAC", 44100, 32, false, 1000, 400000}),
    testsupport::byName);

TEST(MediaItemProperties, LinearPcmIsNamedByTheAssetUrlsExtension)
{
    TempDir music, dir;
    ASSERT_TRUE(makeToneWav(music.file("a.aif"), 44100, 16, 2, 0.2));
    ASSERT_TRUE(makeToneWav(music.file("b.wav"), 44100, 16, 2, 0.2));
    std::filesystem::copy_file(music.file("b.wav"), music.file("c.bwf"));
    auto library = std::make_shared<MPMediaLibrary>(music.path(), dir.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(library);
    library->synchronize();
    std::map<std::string, std::string> formats;
    for (const auto& item : MPMediaQuery::songsQuery().items())
        formats[validatedTitle(*item)] = format(*item);
    EXPECT_EQ(formats, (std::map<std::string, std::string>{{"a", "AIFF"}, {"b", "WAV"}, {"c", "WAV"}}));
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
}

} // namespace
