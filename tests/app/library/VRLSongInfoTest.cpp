/*
 * Checks what VRLSongInfo reports for the sources it can stand on: nothing at all, a record of the
 * high-resolution library, or a media library item. Each test prepares its source, builds an info
 * from an identifier or an item, and compares the getters with literals or with the source's own
 * values. The high-resolution tests hand over just an identifier, so their library has to be the
 * shared instance while they run. Files are written before scanAndParse, and records are looked up
 * after it.
 */
#include "app/library/VRLSongInfo.h"
#include "app/library/MPMediaItemNelto.h"
#include "app/library/SongLibraryHelper.h"
#include "tests/app/library/HiResLibraryFixture.h"
#include "tests/app/library/MediaLibraryFixture.h"

#include "platform/dispatch/Dispatch.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

// The shared picture of an info with nothing behind it. It serves the default-constructed info as
// well as identifiers that lead to no record or item, so the three cases can't drift apart.
void expectEmptyValues(const VRLSongInfo& info)
{
    EXPECT_EQ(info.title(), "");
    EXPECT_EQ(info.artist(), "");
    EXPECT_EQ(info.validatedArtist(), "");
    EXPECT_EQ(info.albumArtist(), "");
    EXPECT_EQ(info.validatedAlbumArtist(), "");
    EXPECT_EQ(info.albumTitle(), "");
    EXPECT_EQ(info.validatedAlbumTitle(), "");
    EXPECT_FALSE(info.compilation());
    EXPECT_EQ(info.playbackDuration(), 0.0);
    EXPECT_EQ(info.discNumber(), 0);
    EXPECT_EQ(info.trackNumber(), 0);
    // Genre is optional: with no source it is absent, which differs from the empty string the
    // other texts give.
    EXPECT_FALSE(info.genre().has_value());
    EXPECT_EQ(info.composer(), "");
    EXPECT_EQ(info.year(), 0);
    EXPECT_EQ(info.format(), "");
    EXPECT_EQ(info.filePath(), "");
    EXPECT_EQ(info.sampleRate(), 0u);
    EXPECT_EQ(info.bitDepth(), 0u);
    EXPECT_EQ(info.bitRate(), 0u);
    // The odd one out: with no source this flag is true, while the other flags are false.
    EXPECT_TRUE(info.isLossless());
    EXPECT_EQ(info.sortTitle(), "");
    EXPECT_EQ(info.sortArtist(), "");
    EXPECT_EQ(info.sortAlbumTitle(), "");
    EXPECT_EQ(info.sortAlbumArtist(), "");
    EXPECT_FALSE(info.existAudioFile());
    EXPECT_FALSE(info.isDeletableAudioFile());
}

// Builds the identifier from a record as a song list would carry it. A record without a path gives
// an empty filePath, and isiPodLibrary keeps its default, unlike in the media library tests, which
// set it.
VRLSongIdentifier hiResIdentifier(const SongProperty& song)
{
    VRLSongIdentifier id;
    id.isEmpty = false;
    id.songID = song.identifier();
    id.filePath = song.filePath().value_or("");
    id.playlistInfo = {false, VRLSongListTypeSongs, 0, 0};
    return id;
}

class HiResSongInfo : public librarytest::HiResLibraryFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, because it provides the library whose raw pointer is
        // installed next.
        HiResLibraryFixture::SetUp();
        HighResolutionSongLibrary::setSharedInstanceForTesting(library.get());
    }
    void TearDown() override
    {
        // Withdrawn before the base tears down, so that the shared instance doesn't keep pointing
        // at a library that is going away.
        HighResolutionSongLibrary::setSharedInstanceForTesting(nullptr);
        HiResLibraryFixture::TearDown();
    }
};

TEST(VRLSongInfo, EmptyIdentifierGivesEmptyValues)
{
    const VRLSongInfo info;
    EXPECT_TRUE(info.songInfo().isEmpty);
    EXPECT_EQ(info.mediaItem(), nullptr);
    expectEmptyValues(info);
    // Without a source, deletion reports false.
    EXPECT_FALSE(info.deleteAudioFile());
}

TEST_F(HiResSongInfo, ShowsTheRecordsTextsAndFormat)
{
    // The blanks around the artist, album artist and album texts are deliberate: the expectations
    // below tell trimmed texts from untrimmed ones.
    librarytest::writeTaggedDsf(documents / "Jazz" / "a.dsf", {{"TIT2", "Blue in Green"},
                                                               {"TPE1", "  Miles Davis  "},
                                                               {"TPE2", " Sextet "},
                                                               {"TALB", "  Kind of Blue "},
                                                               {"TSOT", "Blue"},
                                                               {"TSOP", "Davis"},
                                                               {"TSOA", "Kind"},
                                                               {"TSO2", "Sext"},
                                                               {"TPOS", "1"},
                                                               {"TRCK", "3"},
                                                               {"TCON", "Jazz"},
                                                               {"TCOM", "Evans"}});
    scanAndParse();
    const SongPropertyPtr record = song("Jazz/a.dsf");
    ASSERT_NE(record, nullptr);
    const VRLSongInfo info(hiResIdentifier(*record));
    EXPECT_EQ(info.songPropertyHiRes(), record);
    // Where the expected value is the record's own, the check is that the info passes it on, not
    // how the tag was parsed.
    EXPECT_EQ(info.title(), record->title());
    EXPECT_EQ(info.artist(), "Miles Davis");
    EXPECT_EQ(info.validatedArtist(), "Miles Davis");
    EXPECT_EQ(info.albumArtist(), "Sextet");
    EXPECT_EQ(info.validatedAlbumArtist(), record->validatedAlbumArtist());
    // Album titles keep their blanks.
    EXPECT_EQ(info.albumTitle(), record->albumTitle());
    // The comparison above would also hold if both sides were trimmed; this shows that a leading
    // blank of the tag really survives.
    EXPECT_EQ(info.albumTitle().front(), ' ');
    EXPECT_EQ(info.validatedAlbumTitle(), record->validatedAlbumTitle());
    EXPECT_EQ(info.compilation(), record->compilation());
    EXPECT_EQ(info.playbackDuration(), record->playbackDuration());
    EXPECT_EQ(info.discNumber(), 1);
    EXPECT_EQ(info.trackNumber(), 3);
    EXPECT_EQ(info.genre(), std::optional<std::string>("Jazz"));
    EXPECT_EQ(info.composer(), "Evans");
    EXPECT_EQ(info.year(), record->year());
    EXPECT_EQ(info.format(), "DSF");
    EXPECT_EQ(info.filePath(), "Jazz/a.dsf");
    // 64 times 44100 Hz, the base DSD rate, which goes with one bit per sample.
    EXPECT_EQ(info.sampleRate(), 2822400u);
    EXPECT_EQ(info.bitDepth(), 1u);
    EXPECT_EQ(info.bitRate(), record->bitRate());
    EXPECT_TRUE(info.isLossless());
    EXPECT_EQ(info.sortTitle(), "Blue");
    EXPECT_EQ(info.sortArtist(), "Davis");
    EXPECT_EQ(info.sortAlbumTitle(), "Kind");
    EXPECT_EQ(info.sortAlbumArtist(), "Sext");
    EXPECT_TRUE(info.existAudioFile());
    EXPECT_TRUE(info.isDeletableAudioFile());
}

TEST_F(HiResSongInfo, NegativeNumbersOfARecordReadAsZero)
{
    auto record = std::make_shared<SongProperty>();
    record->setFilePath(std::string("x.dsf"));
    record->setDiscNumber(-1);
    record->setTrackNumber(-7);
    // Saved directly, with no audio file written, and before setupLibrary, so that the library can
    // find the record when the info asks for it.
    ASSERT_TRUE(SongLibraryHelper::saveEntity({record}, HighResolutionSongLibrary::entityName));
    library->setupLibrary();
    monitor->stopMonitor();
    const VRLSongInfo info(hiResIdentifier(*record));
    ASSERT_NE(info.songPropertyHiRes(), nullptr);
    // The record still holds -1, so the zero comes from the info's getter: -1 and -7 both read as
    // 0.
    EXPECT_EQ(info.songPropertyHiRes()->discNumber(), -1);
    EXPECT_EQ(info.discNumber(), 0);
    EXPECT_EQ(info.trackNumber(), 0);
    // Its file is not there.
    EXPECT_FALSE(info.existAudioFile());
    EXPECT_FALSE(info.deleteAudioFile());
}

TEST_F(HiResSongInfo, UnknownPathGivesEmptyValuesAndNoArtwork)
{
    VRLSongIdentifier id;
    id.isEmpty = false;
    id.songID = 99;
    // The identifier is not empty, yet it leads to no record. The info's filePath() then reads as
    // empty too, rather than repeating this path.
    id.filePath = "nowhere.dsf";
    const VRLSongInfo info(id);
    EXPECT_EQ(info.songPropertyHiRes(), nullptr);
    expectEmptyValues(info);
    EXPECT_FALSE(info.retrieveArtwork({100, 100}).isValid());
}

TEST_F(HiResSongInfo, ArtworkThroughTheFile)
{
    librarytest::writeTaggedDsf(documents / "p.dsf", {{"TIT2", "p"}}, librarytest::pngPicture(12, 34, 0xFF445566));
    scanAndParse();
    const VRLSongInfo info(hiResIdentifier(*song("p.dsf")));
    const juce::Image image = info.retrieveArtwork({100, 100});
    ASSERT_TRUE(image.isValid());
    // The picture is 12 by 34 and the request 100 by 100: the height stays 34, so a small picture
    // is not enlarged.
    EXPECT_EQ(image.getHeight(), 34);
}

TEST_F(HiResSongInfo, DeletingAnnouncesHalfASecondLaterOnTheMainQueue)
{
    librarytest::writeTaggedDsf(documents / "d.dsf", {{"TIT2", "d"}});
    scanAndParse();
    // Drops what the scan posted, so that the count of exactly one below belongs to the deletion.
    clearPosts();
    std::atomic<bool> onMain{false};
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(center, center.addObserver(HighResolutionSongLibrary::songsUpdatedNotification,
                                                                 [&](const std::string&, const void*, const auto&) {
                                                                     onMain.store(dispatch::isMainThread());
                                                                 }));
    const VRLSongInfo info(hiResIdentifier(*song("d.dsf")));
    // Taken before the deletion, so the measured time can't come out shorter than the real delay.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(info.deleteAudioFile());
    EXPECT_FALSE(std::filesystem::exists(documents / "d.dsf"));
    // The file is already gone when the call returns, but the announcement is still pending.
    EXPECT_TRUE(posted().empty());
    // The test has to run the main queue itself for the delayed post to arrive; it gives up after
    // five seconds.
    ASSERT_TRUE(dispatch::runMainQueueUntil(
        [&] { return postCount(HighResolutionSongLibrary::songsUpdatedNotification) == 1; }, 5.0));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Slightly under half a second, leaving 50 ms of tolerance for timers.
    EXPECT_GE(elapsed, 0.45);
    EXPECT_TRUE(onMain.load());
    // The info was built before the deletion and still notices that the file is gone.
    EXPECT_FALSE(info.existAudioFile());
}

using MediaSongInfo = librarytest::MediaLibraryFixture;

TEST_F(MediaSongInfo, ShowsTheItemWithTheLibrarysVocabulary)
{
    for (const char* title : {"First", "Second", "Alpha", "Beta"}) {
        SCOPED_TRACE(title);
        const auto item = itemTitled(title);
        ASSERT_NE(item, nullptr);
        // Built from the item itself, so the identifier checked below is derived from it, while
        // play order 3 and playlist 77 come from the second argument.
        const VRLSongInfo info(item, VRLPlaylistIdentifier{true, VRLSongListTypePlaylist, 3, 77});
        const VRLSongIdentifier id = info.songInfo();
        EXPECT_FALSE(id.isEmpty);
        EXPECT_TRUE(id.isiPodLibrary);
        EXPECT_EQ(id.songID, item->persistentID());
        EXPECT_EQ(id.filePath, item->assetURL().value_or(""));
        EXPECT_FALSE(id.playlistInfo.isEmpty);
        EXPECT_EQ(id.playlistInfo.playlistPlayOrder, 3u);
        EXPECT_EQ(id.playlistInfo.playlistID, 77u);
        EXPECT_EQ(info.mediaItem(), item);

        EXPECT_EQ(info.title(), item->title().value_or(""));
        EXPECT_EQ(info.validatedArtist(), MPMediaItemNelto::validatedArtist(*item));
        EXPECT_EQ(info.validatedAlbumArtist(), MPMediaItemNelto::validatedAlbumArtist(*item));
        EXPECT_EQ(info.validatedAlbumTitle(), MPMediaItemNelto::validatedAlbumTitle(*item));
        EXPECT_EQ(info.albumTitle(), item->albumTitle().value_or(""));
        EXPECT_EQ(info.compilation(), item->isCompilation());
        EXPECT_EQ(info.playbackDuration(), item->playbackDuration());
        EXPECT_EQ(info.trackNumber(), static_cast<int64_t>(item->albumTrackNumber()));
        EXPECT_EQ(info.genre(), item->genre());
        EXPECT_EQ(info.format(), MPMediaItemNelto::format(*item));
        EXPECT_EQ(info.sampleRate(), MPMediaItemNelto::sampleRate(*item));
        EXPECT_EQ(info.bitDepth(), MPMediaItemNelto::bitDepth(*item));
        EXPECT_EQ(info.bitRate(), static_cast<uint64_t>(MPMediaItemNelto::bitRate(*item)));
        EXPECT_EQ(info.isLossless(), MPMediaItemNelto::isLossless(*item));
        EXPECT_EQ(info.year(), MPMediaItemNelto::year(*item));
        EXPECT_EQ(info.filePath(), id.filePath);
        // A media library item never counts as a file of the player, even when its asset URL gives
        // a filePath.
        EXPECT_FALSE(info.existAudioFile());
        EXPECT_FALSE(info.isDeletableAudioFile());
        EXPECT_FALSE(info.deleteAudioFile());
        // Comparing two booleans checks both directions: First and Second must have artwork, Alpha
        // and Beta must not.
        EXPECT_TRUE(info.retrieveArtwork({64, 64}).isValid() ==
                    (std::string(title) == "First" || std::string(title) == "Second"));
    }
    const auto first = itemTitled("First");
    const VRLSongInfo info(first, {});
    // Literals for one item, since the loop compares the info with the same helpers and would miss
    // an error common to both.
    EXPECT_EQ(info.format(), "FLAC");
    EXPECT_EQ(info.sampleRate(), 44100u);
}

TEST_F(MediaSongInfo, ResolvedByPersistentIdentifierAndEmptyOnceTheItemIsGone)
{
    const auto item = itemTitled("Second");
    ASSERT_NE(item, nullptr);
    VRLSongIdentifier id;
    id.isEmpty = false;
    id.isiPodLibrary = true;
    id.songID = item->persistentID();
    id.filePath = item->assetURL().value_or("");
    VRLSongInfo info(id);
    ASSERT_NE(info.mediaItem(), nullptr);
    EXPECT_EQ(info.title(), "Second");
    // Only the ID changes; the path still names the old item. The info must drop that item and
    // read empty, so neither the path nor the earlier result may stand in for it.
    id.songID = 0xDEADBEEF;
    info.setSongInfo(id);
    EXPECT_EQ(info.mediaItem(), nullptr);
    expectEmptyValues(info);
}

} // namespace
