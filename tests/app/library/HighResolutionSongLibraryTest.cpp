/*
 * Runs a song library against real files: the tests write small tagged audio files below the
 * fixture's documents folder, let a monitor list them and the library parse them, then read back
 * songs, albums, artists and posted notifications. Parsing turns files into records, and a regroup
 * builds albums and artists from those records. Many expectations rest on the gap between the two,
 * since a record can outlive its file until albums are regrouped or the library is refreshed.
 * Files have to be in place before the scan, old posts cleared before new ones are counted, and
 * results of background work awaited. The last suite plants paths straight into the cache and
 * compares the whole folder tree before and after a delete.
 */
#include "app/library/SongLibraryHelper.h"
#include "tests/app/library/CacheTestSupport.h"
#include "tests/app/library/HiResLibraryFixture.h"

#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

namespace
{

using librarytest::HiResLibraryFixture;
using librarytest::writeTaggedDsf;
using librarytest::writeTaggedWav;

using HiResLibrary = HiResLibraryFixture;

// The artist, album artist and composer have sort names that differ from their display names, so
// reading one frame in place of the other shows up. Disc and track are written as number and
// total, which makes the parser cut at the slash: "2/3" must give 2 and "5/12" must give 5.
const librarytest::Id3Frames kFullTags = {{"TIT2", "Blue in Green"},
                                          {"TPE1", "Miles Davis"},
                                          {"TALB", "Kind of Blue"},
                                          {"TPE2", "Miles Davis Sextet"},
                                          {"TSOT", "Blue in Green"},
                                          {"TSOP", "Davis, Miles"},
                                          {"TSOA", "Kind of Blue"},
                                          {"TSO2", "Davis Sextet"},
                                          {"TCMP", "1"},
                                          {"TPOS", "2/3"},
                                          {"TRCK", "5/12"},
                                          {"TYER", "1959"},
                                          {"TCON", "Jazz"},
                                          {"TCOM", "Bill Evans"},
                                          {"TSOC", "Evans, Bill"}};

TEST_F(HiResLibrary, ParseFillsRecordsFromTheTags)
{
    writeTaggedDsf(documents / "Jazz" / "03 Blue.dsf", kFullTags);
    scanAndParse();
    ASSERT_EQ(library->songNumber(), 1u);
    const SongPropertyPtr s = song("Jazz/03 Blue.dsf");
    ASSERT_NE(s, nullptr);
    // Zero is ruled out as the identifier of a parsed song.
    EXPECT_NE(s->identifier(), 0u);
    EXPECT_EQ(s->category(), 2);
    EXPECT_EQ(s->title(), "Blue in Green");
    EXPECT_EQ(s->artist(), "Miles Davis");
    EXPECT_EQ(s->albumTitle(), "Kind of Blue");
    EXPECT_EQ(s->albumArtist(), "Miles Davis Sextet");
    EXPECT_EQ(s->sortTitle(), "Blue in Green");
    EXPECT_EQ(s->sortArtist(), "Davis, Miles");
    EXPECT_EQ(s->sortAlbumTitle(), "Kind of Blue");
    EXPECT_EQ(s->sortAlbumArtist(), "Davis Sextet");
    EXPECT_TRUE(s->compilation());
    EXPECT_EQ(s->discNumber(), 2);
    EXPECT_EQ(s->trackNumber(), 5);
    // Only the system-decoded reader fills the year text; a DSF file's date does not reach `year`.
    EXPECT_EQ(s->year(), 0);
    EXPECT_EQ(s->genre(), "Jazz");
    EXPECT_EQ(s->composer(), "Bill Evans");
    EXPECT_EQ(s->sortComposer(), std::optional<std::string>("Evans, Bill"));
    EXPECT_EQ(s->format(), "DSF");
    EXPECT_EQ(s->sampleRate(), 2822400u);
    EXPECT_EQ(s->bitDepth(), 1u);
    EXPECT_TRUE(s->isLossless());
    // At 2822400 samples per second, 0.01 s is 28224 samples; the tolerance of 0.0001 s allows a
    // difference of about 282 of them.
    EXPECT_NEAR(s->playbackDuration(), 0.01, 1e-4);
    EXPECT_EQ(s->artworkPath(), std::optional<std::string>(""));
    // Grouped at once: one album, one artist, the identifiers written back.
    ASSERT_EQ(library->albumNumber(), 1u);
    ASSERT_EQ(library->artistNumber(), 1u);
    // The song must carry the same identifiers as the single album and artist built from it, so a
    // caller can go from the song to its groups.
    EXPECT_EQ(s->albumIdentifier(), library->allAlbums()[0]->albumIdentifier());
    EXPECT_EQ(s->artistIdentifier(), library->allArtists()[0]->artistIdentifier());
    EXPECT_EQ(postCount(HighResolutionSongLibrary::songsUpdatedNotification), 1u);
}

TEST_F(HiResLibrary, EmbeddedPictureMakesTheFileItsOwnArtworkPath)
{
    // The picture is made in a folder of its own, outside documents, so the scan meets only the
    // DSF file.
    testsupport::TempDir scratch;
    const std::vector<uint8_t> jpeg = testsupport::makeJpeg(scratch.path());
    // Stops here if no picture could be made; otherwise the file would be written without one and
    // the artwork check would fail for an unrelated reason.
    ASSERT_FALSE(jpeg.empty());
    writeTaggedDsf(documents / "pic.dsf", {{"TIT2", "P"}}, jpeg);
    scanAndParse();
    const SongPropertyPtr s = song("pic.dsf");
    ASSERT_NE(s, nullptr);
    // The path names the audio file itself, not an extracted image, so whoever loads the artwork
    // has to read it out of the tags.
    EXPECT_EQ(s->artworkPath(), std::optional<std::string>((documents / "pic.dsf").string()));
}

TEST_F(HiResLibrary, UntaggedFileIsTitledByItsNameAndAlbumByItsFolder)
{
    writeTaggedWav(documents / "Disc 1" / "01 Intro.wav", {});
    // This file lies directly in documents and so has no album folder to borrow a name from. Its
    // two dots check that only the last extension is cut off: "x.y.wav" becomes "x.y".
    writeTaggedWav(documents / "x.y.wav", {});
    scanAndParse();
    const SongPropertyPtr intro = song("Disc 1/01 Intro.wav");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->title(), "01 Intro");
    // The folder name arrives through the validated accessor, which supplies a fallback where the
    // tag is absent. The same holds for the artist on the next line.
    EXPECT_EQ(intro->validatedAlbumTitle(), "Disc 1");
    EXPECT_EQ(intro->validatedAlbumArtist(), "Unknown Artist");
    EXPECT_EQ(intro->format(), "WAV");
    EXPECT_EQ(intro->sampleRate(), 44100u);
    EXPECT_EQ(intro->bitDepth(), 16u);
    EXPECT_EQ(intro->year(), 0);
    EXPECT_EQ(intro->trackNumber(), 0);
    ASSERT_NE(song("x.y.wav"), nullptr);
    EXPECT_EQ(song("x.y.wav")->title(), "x.y");
    // The documents folder's own name is not used as an album title; a file at the top level gets
    // the fixed text instead.
    EXPECT_EQ(song("x.y.wav")->validatedAlbumTitle(), "Unknown Album");
}

// One row of tag text and the values expected from it. An empty string means that the frame is not
// written at all, in which case the expected value is the default: false for the compilation flag,
// 0 for the track.
struct FieldCase {
    const char* name;
    std::string compilation;
    std::string track;
    bool expectedCompilation;
    int64_t expectedTrack;
};

// TEST_P needs a fixture that also carries the parameter, so the shared fixture is combined with
// it here instead of being used through its alias.
class TagNumbers : public HiResLibraryFixture, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(TagNumbers, AreReadAsDesigned)
{
    // The title is in every case; the two frames under test are added only when the row gives text
    // for them, so "frame absent" and "frame with odd text" stay separate situations.
    librarytest::Id3Frames frames{{"TIT2", "t"}};
    if (!GetParam().compilation.empty())
        frames["TCMP"] = GetParam().compilation;
    if (!GetParam().track.empty())
        frames["TRCK"] = GetParam().track;
    writeTaggedDsf(documents / "a.dsf", frames);
    scanAndParse();
    const SongPropertyPtr s = song("a.dsf");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->compilation(), GetParam().expectedCompilation);
    EXPECT_EQ(s->trackNumber(), GetParam().expectedTrack);
}

// Of the flag texts tried, only "1" counts as true; "01" has the same numeric value but is
// refused, so the text is not simply converted to a number. Track text is read leniently: "3/10"
// gives 3, "4.9" gives 4 and "abc" gives 0. A value beyond 32 bits is clamped, not wrapped:
// 99999999999 becomes 2147483647, although the field compared is 64 bits wide.
INSTANTIATE_TEST_SUITE_P(Cases, TagNumbers,
                         ::testing::Values(FieldCase{"CompilationOne", "1", "7", true, 7},
                                           FieldCase{"CompilationZero", "0", "", false, 0},
                                           FieldCase{"CompilationZeroOne", "01", "", false, 0},
                                           FieldCase{"CompilationYes", "yes", "", false, 0},
                                           FieldCase{"TrackOfTotal", "", "3/10", false, 3},
                                           FieldCase{"TrackNotANumber", "", "abc", false, 0},
                                           FieldCase{"TrackHuge", "", "99999999999", false, 2147483647},
                                           FieldCase{"TrackWithFraction", "", "4.9", false, 4}),
                         testsupport::byName);

TEST_F(HiResLibrary, ParseWithoutNewFilesPostsNothingButRegroupsAndSaves)
{
    writeTaggedWav(documents / "a.wav", {{"INAM", "A"}});
    scanAndParse();
    const std::string cache = SongLibraryHelper::pathForEntity(HighResolutionSongLibrary::entityName);
    ASSERT_TRUE(std::filesystem::exists(cache));
    const uint64_t albumBefore = library->allAlbums().at(0)->albumIdentifier();
    // Removing the cache makes its presence after the second parse proof that this parse wrote it,
    // not the first.
    std::filesystem::remove(cache);
    // The first parse has announced its new song, so that post must go before the check for
    // silence means anything.
    clearPosts();
    scanAndParse();
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(std::filesystem::exists(cache));
    // Regrouping builds new albums with new identifiers even when no song changed. An album
    // identifier kept from before a parse therefore cannot be relied on to find the album
    // afterwards.
    EXPECT_NE(library->allAlbums().at(0)->albumIdentifier(), albumBefore);
    EXPECT_EQ(library->songNumber(), 1u);
}

TEST_F(HiResLibrary, DamagedFileIsSkippedAndTriedAgainAtEveryParse)
{
    writeTaggedWav(documents / "good.wav", {{"INAM", "Good"}});
    {
        // The inner block closes the stream, so the bytes are on disk before the scan starts.
        std::ofstream bad(documents / "bad.flac", std::ios::binary);
        // The first four characters are the real FLAC stream marker, but no valid stream data
        // follows, so a look at the marker alone would accept the file.
        bad << "fLaC but nothing that a decoder accepts";
    }
    scanAndParse();
    // One unreadable file must not end the parse: the good one is still taken, and the bad one
    // leaves no record behind.
    EXPECT_EQ(library->songNumber(), 1u);
    EXPECT_EQ(song("bad.flac"), nullptr);
    // Repaired: the next parse takes it.
    std::filesystem::remove(documents / "bad.flac");
    writeTaggedWav(documents / "bad.wav", {{"INAM", "Now good"}});
    scanAndParse();
    EXPECT_EQ(library->songNumber(), 2u);
}

TEST_F(HiResLibrary, FileRemovedBetweenScanAndParseIsSkipped)
{
    writeTaggedWav(documents / "stays.wav", {});
    writeTaggedWav(documents / "goes.wav", {});
    // The scan and the parse are called separately here, in place of scanAndParse, to open the gap
    // in which the file disappears. The monitor has already listed both files when the parse
    // begins.
    monitor->loadAudioFiles();
    std::filesystem::remove(documents / "goes.wav");
    library->parse();
    EXPECT_EQ(library->songNumber(), 1u);
    EXPECT_NE(song("stays.wav"), nullptr);
}

TEST_F(HiResLibrary, MovedFileGetsANewRecordAndTheOldOneStays)
{
    writeTaggedWav(documents / "a.wav", {{"INAM", "A"}});
    scanAndParse();
    // Kept to tell a surviving record from a newly made one with the same path.
    const uint64_t oldId = song("a.wav")->identifier();
    // Copied in again under the same path: the first record stays.
    writeTaggedWav(documents / "a.wav", {{"INAM", "A changed"}});
    scanAndParse();
    // The path decides whether a file is already known. The new tag text is not read, so both the
    // identifier and the old title stay.
    EXPECT_EQ(song("a.wav")->identifier(), oldId);
    EXPECT_EQ(song("a.wav")->title(), "A");
    std::filesystem::rename(documents / "a.wav", documents / "b.wav");
    scanAndParse();
    // A rename looks like one file vanishing and another appearing: the record for a.wav stays
    // beside the new one for b.wav, giving two songs. existSong answers by the file as well as the
    // record, so it is false for the old identifier.
    EXPECT_EQ(library->songNumber(), 2u);
    EXPECT_FALSE(library->existSong(oldId));
    ASSERT_NE(song("b.wav"), nullptr);
    EXPECT_NE(song("b.wav")->identifier(), oldId);
    EXPECT_TRUE(library->existSong(song("b.wav")->identifier()));
    // The vanished song belongs to no album any more.
    ASSERT_EQ(library->albumNumber(), 1u);
    EXPECT_EQ(library->allAlbums()[0]->songs().size(), 1u);
}

TEST_F(HiResLibrary, AlbumsSplitByRateAndSortByTitleThenTieText)
{
    // These two files agree in album title and artist and differ only in sample rate, which is
    // enough to make two albums.
    writeTaggedWav(documents / "hi.wav", {{"INAM", "x"}, {"IPRD", "Same"}, {"IART", "A"}}, 96000);
    writeTaggedWav(documents / "lo.wav", {{"INAM", "y"}, {"IPRD", "Same"}, {"IART", "A"}}, 44100);
    writeTaggedWav(documents / "gate1.wav", {{"INAM", "g1"}, {"IPRD", "The Gate"}, {"IART", "B"}});
    writeTaggedWav(documents / "gate2.wav", {{"INAM", "g2"}, {"IPRD", "Gate"}, {"IART", "B"}});
    writeTaggedWav(documents / "z.wav", {{"INAM", "z"}, {"IPRD", "Album 10"}, {"IART", "C"}});
    writeTaggedWav(documents / "z2.wav", {{"INAM", "z"}, {"IPRD", "Album 9"}, {"IART", "C"}});
    scanAndParse();
    std::vector<std::string> order;
    for (const auto& album : library->allAlbums())
        order.push_back(album->albumTitle().value_or("?") + "@" + std::to_string(album->sampleRate()));
    // Numeric order of digits; "The Gate" and "Gate" are two albums next to each other; 44.1 kHz before 96.0 kHz.
    ASSERT_EQ(order.size(), 6u);
    // A plain text comparison would put "Album 10" first, because '1' sorts before '9'; the
    // expected order compares the digits as the numbers 9 and 10.
    EXPECT_EQ(order[0], "Album 9@44100");
    EXPECT_EQ(order[1], "Album 10@44100");
    // Without its article "The Gate" has the same sort text as "Gate", so either order is accepted
    // as long as the two are adjacent.
    EXPECT_TRUE((order[2] == "The Gate@44100" && order[3] == "Gate@44100") ||
                (order[2] == "Gate@44100" && order[3] == "The Gate@44100"));
    EXPECT_EQ(order[4], "Same@44100");
    EXPECT_EQ(order[5], "Same@96000");
}

TEST_F(HiResLibrary, AlbumSongsAreInDiscThenTrackOrder)
{
    // The file names run against the expected order: a.dsf belongs last, so neither name order nor
    // the order of writing can pass by accident.
    writeTaggedDsf(documents / "a.dsf", {{"TIT2", "d2t1"}, {"TALB", "Set"}, {"TPOS", "2"}, {"TRCK", "1"}});
    writeTaggedDsf(documents / "b.dsf", {{"TIT2", "d1t9"}, {"TALB", "Set"}, {"TPOS", "1"}, {"TRCK", "9"}});
    writeTaggedDsf(documents / "c.dsf", {{"TIT2", "d1t2"}, {"TALB", "Set"}, {"TPOS", "1"}, {"TRCK", "2"}});
    scanAndParse();
    ASSERT_EQ(library->albumNumber(), 1u);
    std::vector<std::string> titles;
    for (const auto& s : library->allAlbums()[0]->songs())
        titles.push_back(s->title());
    // Disc is compared before track: (1,2), (1,9), (2,1). By track alone, d2t1 would come first.
    EXPECT_EQ(titles, (std::vector<std::string>{"d1t2", "d1t9", "d2t1"}));
    // The representative is here the first song in that same order.
    EXPECT_EQ(library->allAlbums()[0]->representativeSong()->title(), "d1t2");
}

TEST_F(HiResLibrary, SongWithoutAlbumArtistJoinsItsTrackArtistsAlbumAndArtist)
{
    // This song has no album artist, so its track artist "Solo" stands in and it lands in the same
    // album as b.dsf, which names "Solo" outright.
    writeTaggedDsf(documents / "a.dsf", {{"TIT2", "1"}, {"TALB", "Alb"}, {"TPE1", "Solo"}});
    writeTaggedDsf(documents / "b.dsf", {{"TIT2", "2"}, {"TALB", "Alb"}, {"TPE1", "Solo"}, {"TPE2", "Solo"}});
    // The two "Mix" songs have different track artists and no album artist. The compilation flag
    // keeps them together; the track artist fallback would have split them into an album for X and
    // one for Y.
    writeTaggedDsf(documents / "c.dsf", {{"TIT2", "3"}, {"TALB", "Mix"}, {"TPE1", "X"}, {"TCMP", "1"}});
    writeTaggedDsf(documents / "d.dsf", {{"TIT2", "4"}, {"TALB", "Mix"}, {"TPE1", "Y"}, {"TCMP", "1"}});
    scanAndParse();
    EXPECT_EQ(library->albumNumber(), 2u);
    const AlbumArray soloAlbums = library->queryAlbums(AlbumQuery::initWithAlbumArtist("Solo"));
    ASSERT_EQ(soloAlbums.size(), 1u);
    EXPECT_EQ(soloAlbums[0]->songs().size(), 2u);
    const AlbumArray compilations = library->queryAlbums(AlbumQuery::initWithCompilation(true));
    ASSERT_EQ(compilations.size(), 1u);
    EXPECT_EQ(compilations[0]->albumArtist(), std::optional<std::string>("Various Artists"));
    EXPECT_EQ(compilations[0]->songs().size(), 2u);
    std::vector<std::string> artists;
    for (const auto& a : library->allArtists())
        artists.push_back(a->artist().value_or("?"));
    // X and Y do not appear as artists of their own, since artists follow the album artist, which
    // for a compilation is the shared text.
    EXPECT_EQ(artists, (std::vector<std::string>{"Solo", "Various Artists"}));
    EXPECT_EQ(library->queryAlbums(AlbumQuery::initWithFormat("DSF")).size(), 2u);
    EXPECT_EQ(library->queryAlbums(AlbumQuery::initWithSampleRate(2822400)).size(), 2u);
}

TEST_F(HiResLibrary, ArtistsSortWithoutUpToTwoArticles)
{
    for (const char* name : {"The A Team", "Beatles", "The Zombies", "a Flock", "Abba"})
        writeTaggedDsf(documents / (std::string(name) + ".dsf"), {{"TIT2", name}, {"TPE2", name}});
    scanAndParse();
    std::vector<std::string> artists;
    for (const auto& a : library->allArtists())
        artists.push_back(a->artist().value_or("?"));
    // The sort texts are Abba, Beatles, Flock, Team and Zombies. "The A Team" loses both "The" and
    // "A"; with only one article removed it would sort as "A Team" and move to the front. The
    // displayed names keep their articles and their case.
    EXPECT_EQ(artists, (std::vector<std::string>{"Abba", "Beatles", "a Flock", "The A Team", "The Zombies"}));
}

TEST_F(HiResLibrary, QueryAlbumsReturnsCopies)
{
    writeTaggedWav(documents / "a.wav", {{"IPRD", "Alb"}});
    scanAndParse();
    const AlbumArray found = library->queryAlbums(AlbumQuery::initWithCompilation(false));
    ASSERT_EQ(found.size(), 1u);
    // Both the title and the song list are changed, so a copy that still shared either with the
    // library would be caught.
    found[0]->setAlbumTitle(std::string("Changed"));
    found[0]->setSongs({});
    EXPECT_EQ(library->allAlbums()[0]->albumTitle(), std::optional<std::string>("Alb"));
    EXPECT_EQ(library->allAlbums()[0]->songs().size(), 1u);
    // The copy keeps the identifier, which is how a caller can refer back to the library's own
    // album.
    EXPECT_EQ(found[0]->albumIdentifier(), library->allAlbums()[0]->albumIdentifier());
    // The single-result lookup hands out a copy too.
    const AlbumPropertyPtr one =
        library->queryOneAlbum(AlbumQuery::initWithAlbumIdentifier(library->allAlbums()[0]->albumIdentifier()));
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one, library->allAlbums()[0]);
}

TEST_F(HiResLibrary, DeleteSongRemovesTheFileAndKeepsTheRecordUntilTheNextRegroup)
{
    writeTaggedWav(documents / "Alb" / "1.wav", {{"INAM", "1"}});
    writeTaggedWav(documents / "Alb" / "2.wav", {{"INAM", "2"}});
    scanAndParse();
    const uint64_t id = song("Alb/1.wav")->identifier();
    EXPECT_TRUE(library->isDeletableSong(id));
    EXPECT_TRUE(library->deleteSong(id));
    EXPECT_FALSE(std::filesystem::exists(documents / "Alb" / "1.wav"));
    EXPECT_TRUE(std::filesystem::exists(documents / "Alb" / "2.wav"));
    // The file goes at once, but the record and the album's song list stay as they were: two songs
    // in each. Only existSong and the delete calls notice the missing file, so code that walks an
    // album right after a delete can still meet the deleted song.
    EXPECT_EQ(library->songNumber(), 2u);
    EXPECT_FALSE(library->existSong(id));
    EXPECT_FALSE(library->deleteSong(id));
    EXPECT_FALSE(library->isDeletableSong(id));
    EXPECT_EQ(library->allAlbums()[0]->songs().size(), 2u);
    // The regroup leaves out songs whose files are gone, which brings the album from two songs
    // down to one.
    library->setupSupplementaryObjects();
    EXPECT_EQ(library->allAlbums()[0]->songs().size(), 1u);
    // An identifier that belongs to no record is answered with false, like one whose file is gone.
    EXPECT_FALSE(library->existSong(12345));
    EXPECT_FALSE(library->deleteSong(12345));
}

TEST_F(HiResLibrary, DeleteAlbumRemovesItsFilesThenRegroupsAndAnnounces)
{
    writeTaggedWav(documents / "Alb" / "1.wav", {{"INAM", "1"}});
    writeTaggedWav(documents / "Alb" / "2.wav", {{"INAM", "2"}});
    writeTaggedWav(documents / "Other" / "3.wav", {{"INAM", "3"}});
    scanAndParse();
    ASSERT_EQ(library->albumNumber(), 2u);
    const AlbumPropertyPtr alb = library->queryAlbums(AlbumQuery::initWithAlbumArtist("Unknown Artist"))[0];
    // Either branch has to yield the album of folder "Alb". Both albums have the unknown artist,
    // so the query may return the other one first, and an untagged album may have no title of its
    // own; the fallback takes the first album in title order, where "Alb" comes before "Other".
    const uint64_t albumId = alb->albumTitle() == std::optional<std::string>("Alb")
                                 ? alb->albumIdentifier()
                                 : library->allAlbums()[0]->albumIdentifier();
    EXPECT_TRUE(library->existAlbum(albumId));
    EXPECT_TRUE(library->isDeletableAlbum(albumId));
    clearPosts();
    EXPECT_TRUE(library->deleteAlbum(albumId));
    EXPECT_FALSE(std::filesystem::exists(documents / "Alb" / "1.wav"));
    EXPECT_FALSE(std::filesystem::exists(documents / "Alb" / "2.wav"));
    EXPECT_TRUE(std::filesystem::exists(documents / "Other" / "3.wav"));
    // The announcement may arrive after deleteAlbum has returned, so it is awaited before the
    // regrouped albums are checked.
    ASSERT_TRUE(
        librarytest::waitFor([&] { return postCount(HighResolutionSongLibrary::songsUpdatedNotification) == 1; }));
    EXPECT_EQ(library->albumNumber(), 1u);
    // All three records remain although two files are gone; deleting an album shrinks the album
    // list, not the song count.
    EXPECT_EQ(library->songNumber(), 3u);
    // Everything already gone: NO, nothing posted.
    clearPosts();
    EXPECT_FALSE(library->existAlbum(albumId));
    EXPECT_FALSE(library->deleteAlbum(albumId));
    EXPECT_FALSE(library->deleteAlbum(987654321));
    EXPECT_FALSE(library->isDeletableAlbum(987654321));
    // The absence of a post cannot be awaited by a condition, so a short pause gives a late one
    // time to show up before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(posted().empty());
}

TEST_F(HiResLibrary, DeleteAlbumWhoseFilesAreGoneReturnsNoAndPostsNothing)
{
    writeTaggedWav(documents / "Alb" / "1.wav", {{"INAM", "1"}});
    scanAndParse();
    const uint64_t albumId = library->allAlbums()[0]->albumIdentifier();
    std::filesystem::remove(documents / "Alb" / "1.wav");
    clearPosts();
    // No regroup has run since the file was removed, so the library still lists this album;
    // existAlbum says no because none of its songs has a file left.
    EXPECT_FALSE(library->existAlbum(albumId));
    EXPECT_FALSE(library->deleteAlbum(albumId));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(posted().empty());
}

TEST_F(HiResLibrary, StartUpFromACacheWhoseFolderChangedMeanwhile)
{
    writeTaggedWav(documents / "keep.wav", {{"INAM", "Keep"}});
    writeTaggedWav(documents / "gone.wav", {{"INAM", "Gone"}});
    writeTaggedWav(documents / "retag.wav", {{"INAM", "Old tag"}});
    scanAndParse();
    const uint64_t keepId = song("keep.wav")->identifier();
    const uint64_t goneId = song("gone.wav")->identifier();
    // The library was built on a reference to the monitor, so it has to be destroyed first.
    library.reset();
    monitor.reset();

    // While the program is not running.
    std::filesystem::remove(documents / "gone.wav");
    // Same path, new tag text: this tells whether a start from the cache reads known files again.
    writeTaggedWav(documents / "retag.wav", {{"INAM", "New tag"}});
    writeTaggedWav(documents / "new.wav", {{"INAM", "New"}});

    // A long settle delay keeps the just-written new file out of the monitor's first scan (it was modified
    // too recently), so the checks on the cached catalogue below see it whatever the first scan's timing.
    monitor = std::make_unique<VRLDocumentsFileMonitor>();
    monitor->setSettleDelay(600);
    library = std::make_unique<HighResolutionSongLibrary>(*monitor);
    clearPosts();
    library->setupLibrary();
    // The cached catalogue is there before any file is read; the vanished song is in no album.
    EXPECT_EQ(library->songNumber(), 3u);
    EXPECT_EQ(song("keep.wav")->identifier(), keepId);
    EXPECT_FALSE(library->existSong(goneId));
    EXPECT_EQ(library->albumNumber(), 1u);
    // The untagged album holds keep and retag; new.wav has not been taken yet.
    EXPECT_EQ(library->allAlbums()[0]->songs().size(), 2u);
    // A second look finds the new file unchanged, so it is complete; the parse that follows adds it.
    monitor->fetch();
    // Four records: the three cached ones, including the one whose file is gone, plus new.wav.
    ASSERT_TRUE(librarytest::waitFor([&] { return library->songNumber() == 4u; }));
    EXPECT_EQ(song("retag.wav")->title(), "Old tag");
    EXPECT_EQ(song("new.wav")->title(), "New");

    // A full rebuild reads everything again.
    ASSERT_TRUE(
        librarytest::waitFor([&] { return postCount(HighResolutionSongLibrary::songsUpdatedNotification) >= 1; }));
    clearPosts();
    library->refreshAllSongs();
    ASSERT_TRUE(
        librarytest::waitFor([&] { return postCount(HighResolutionSongLibrary::allSongsRefreshedNotification) == 1; }));
    // The whole list is compared, so the order counts and no further post is allowed.
    EXPECT_EQ(posted(), (std::vector<std::string>{HighResolutionSongLibrary::songsUpdatedNotification,
                                                  HighResolutionSongLibrary::allSongsRefreshedNotification}));
    // The rebuild starts from the files and not from old records: gone.wav drops out, retag.wav
    // shows its new tag, and keep.wav gets a new identifier. Song identifiers held from before a
    // refresh are no longer valid.
    EXPECT_EQ(library->songNumber(), 3u);
    EXPECT_EQ(song("gone.wav"), nullptr);
    EXPECT_EQ(song("retag.wav")->title(), "New tag");
    EXPECT_NE(song("keep.wav")->identifier(), keepId);
}

TEST_F(HiResLibrary, DocumentsChangedNotificationLeadsToAParse)
{
    writeTaggedWav(documents / "a.wav", {});
    // Nothing here calls parse: fetch makes the monitor look at the folder, and the library has to
    // react to the monitor's news by itself.
    monitor->fetch();
    ASSERT_TRUE(librarytest::waitFor([&] { return library->songNumber() == 1u; }));
    ASSERT_TRUE(
        librarytest::waitFor([&] { return postCount(HighResolutionSongLibrary::songsUpdatedNotification) == 1; }));
}

// Paths a damaged or hostile cache may hold. Nothing outside Documents may change; nothing but the one
// intended file inside it may be removed.
struct HostileCase {
    // The exists flag is the answer expected from existSong. The removed flag is expected from
    // both isDeletableSong and deleteSong, which must agree. The two can differ, as a song may be
    // found but not deletable.
    const char* name;
    // Stored as the record's file path, normally relative to Documents. The text "/ABSOLUTE" is a
    // marker that the test replaces with a real absolute path, because the sandbox root is not
    // known when the cases are declared.
    std::string cachePath;
    bool exists;
    bool removed; // the file at `removedPath` (relative to the sandbox root) is gone afterwards
    std::string removedPath;
};

class HostileCachePaths : public HiResLibraryFixture, public ::testing::WithParamInterface<HostileCase>
{
};

// Every regular file and link under a folder, with its bytes (or link target).
std::map<std::string, std::string> snapshotTree(const std::filesystem::path& root)
{
    std::map<std::string, std::string> tree;
    // This iterator does not follow folder links by default, so a linked folder is recorded as a
    // link, its content is not listed twice, and a link cannot cause a loop.
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto rel = it->path().lexically_relative(root).string();
        // The link test has to come first: the regular-file and folder tests follow links, so a
        // link would otherwise be recorded as its target and removing or replacing it could go
        // unnoticed.
        if (it->is_symlink())
            tree[rel] = "link:" + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            tree[rel] = librarytest::readText(it->path());
        else if (it->is_directory())
            tree[rel] = "dir";
    }
    return tree;
}

TEST_P(HostileCachePaths, TouchNothingOutsideDocuments)
{
    // Documents lies at data/virelo/Documents below this root. A cached "../x" therefore points at
    // data/virelo/x, and "folder.flac/../../x" leads to the same file, so a real file is put there
    // for a wrong delete to hit.
    const std::filesystem::path root = sandbox.root();
    // Outside Documents.
    librarytest::writeText(root / "data" / "virelo" / "x", "outside x");
    librarytest::writeText(root / "victim.wav", "outside victim");
    std::filesystem::create_directories(root / "outdir");
    librarytest::writeText(root / "outdir" / "victim.wav", "outside folder victim");
    // Inside Documents.
    librarytest::writeText(documents / "ok.wav", "inside ok");
    librarytest::writeText(documents / "target.wav", "inside target");
    // A folder with the extension of an audio file, so a check by name alone would take it for a
    // song.
    std::filesystem::create_directories(documents / "folder.flac" / "sub");
    librarytest::writeText(documents / "folder.flac" / "sub" / "keep.wav", "inside folder");
    // Four links follow, to a folder and to a file on each side of the Documents border, so that
    // where a link leads can be tested apart from what it leads to.
    std::filesystem::create_directory_symlink(root / "outdir", documents / "linkdir");
    std::filesystem::create_symlink(root / "victim.wav", documents / "linkfile.wav");
    std::filesystem::create_symlink(documents / "target.wav", documents / "inlink.wav");
    std::filesystem::create_directory_symlink(documents / "folder.flac", documents / "indirlink");

    auto record = std::make_shared<SongProperty>();
    record->setFilePath(GetParam().cachePath == "/ABSOLUTE" ? (root / "victim.wav").string() : GetParam().cachePath);
    const uint64_t id = record->identifier();
    // Saving the record directly bypasses the scan, so the library meets a path that it did not
    // find itself.
    ASSERT_TRUE(SongLibraryHelper::saveEntity({record}, HighResolutionSongLibrary::entityName));
    // Taken after the cache is written and before the library loads it, so whatever start-up does
    // to the tree is compared as well.
    const auto before = snapshotTree(root);
    library->setupLibrary();
    // The monitor is stopped so that its scanning does not run on while the song is deleted and
    // the tree is compared.
    monitor->stopMonitor();

    EXPECT_EQ(library->existSong(id), GetParam().exists);
    EXPECT_EQ(library->isDeletableSong(id), GetParam().removed);
    EXPECT_EQ(library->deleteSong(id), GetParam().removed);

    auto after = snapshotTree(root);
    // The expected tree is the earlier one minus at most one entry. Comparing whole maps also
    // catches files that were added, changed or removed elsewhere, and links that now point
    // somewhere else.
    auto expected = before;
    if (GetParam().removed)
        expected.erase(GetParam().removedPath);
    // The library's own cache file may have been rewritten; it is no user file.
    for (auto* tree : {&after, &expected})
        for (auto it = tree->begin(); it != tree->end();)
            it = it->first.find("SongLibrary") != std::string::npos ? tree->erase(it) : std::next(it);
    EXPECT_EQ(after, expected);
}

// Snapshot keys are relative to the sandbox root while cached paths are relative to Documents, so
// "ok.wav" has to be looked up as "data/virelo/Documents/ok.wav".
const std::string kDocsPrefix = "data/virelo/Documents/";

// "./ok.wav" and the path with a double slash lead to real files inside Documents, yet they are
// refused: a cached path must be in its plain form, as the PlainFile and FileInFolder rows show
// with the same two files. A path through a linked folder inside Documents counts as existing but
// may not be deleted. For a link to a file inside, only the link goes; target.wav must remain,
// since nothing else is dropped from the expected tree.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileCachePaths,
    ::testing::Values(
        HostileCase{"ParentOfDocuments", "../x", false, false, ""},
        HostileCase{"AbsolutePath", "/ABSOLUTE", false, false, ""},
        HostileCase{"DotDotInTheMiddle", "folder.flac/../../x", false, false, ""},
        HostileCase{"SymlinkToFolderOutside", "linkdir/victim.wav", false, false, ""},
        HostileCase{"SymlinkToFileOutside", "linkfile.wav", false, false, ""},
        HostileCase{"AFolder", "folder.flac", false, false, ""}, HostileCase{"EmptyPath", "", false, false, ""},
        HostileCase{"DoubleSlash", "folder.flac//sub/keep.wav", false, false, ""},
        HostileCase{"DotComponent", "./ok.wav", false, false, ""},
        HostileCase{"SymlinkedFolderInside", "indirlink/sub/keep.wav", true, false, ""},
        HostileCase{"SymlinkToFileInsideRemovesOnlyTheLink", "inlink.wav", true, true, kDocsPrefix + "inlink.wav"},
        HostileCase{"PlainFile", "ok.wav", true, true, kDocsPrefix + "ok.wav"},
        HostileCase{"FileInFolder", "folder.flac/sub/keep.wav", true, true, kDocsPrefix + "folder.flac/sub/keep.wav"}),
    testsupport::byName);

} // namespace
