// The hi-res genres and compilations over FLAC files made by flac and tagged by metaflac: a compilation whose
// tracks carry two genres lists, under each genre, exactly the songs tagged with it (the genre's count is what it
// opens on, song by song), and the compilation comment puts the album among the compilations.
#include "app/browser/VRLHiResAlbumsData.h"
#include "app/browser/VRLHiResCompilationsData.h"
#include "app/browser/VRLHiResGenresData.h"

#include "tests/app/library/HiResLibraryFixture.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using testsupport::runCommand;
using testsupport::shellQuoted;

std::set<std::string> titlesOf(const SongArray& songs)
{
    std::set<std::string> titles;
    for (const SongPropertyPtr& song : songs)
        titles.insert(song->title());
    return titles;
}

class HiResGenresOfACompilation : public librarytest::HiResLibraryFixture
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"sox", "flac", "metaflac"})
            if (!testsupport::haveProgram(tool))
                GTEST_SKIP() << tool << " missing";
        HiResLibraryFixture::SetUp();
        const auto wav = scratch.file("tone.wav");
        ASSERT_EQ(runCommand("sox -n -r 44100 -b 16 -c 2 " + shellQuoted(wav) + " synth 0.2 sine 440"), 0);
        // "Comp": tracks 1 and 3 of Genre1, 2 and 4 of Genre0, marked as a compilation of various artists.
        for (int track = 1; track <= 4; ++track)
            writeFlac(wav, "Comp/0" + std::to_string(track) + ".flac",
                      {"TITLE=Track " + std::to_string(track), "ARTIST=Artist " + std::to_string(track), "ALBUM=Comp",
                       "ALBUMARTIST=Various Artists", "COMPILATION=1", "TRACKNUMBER=" + std::to_string(track),
                       "GENRE=Genre" + std::to_string(track % 2)});
        // "Solo": one artist's album, all of Genre0.
        for (int track = 1; track <= 2; ++track)
            writeFlac(wav, "Solo/0" + std::to_string(track) + ".flac",
                      {"TITLE=Solo " + std::to_string(track), "ARTIST=Ann", "ALBUM=Solo",
                       "TRACKNUMBER=" + std::to_string(track), "GENRE=Genre0"});
        scanAndParse();
        ASSERT_EQ(library->songNumber(), 6u);
    }

    void writeFlac(const std::filesystem::path& wav, const std::string& relative, const std::vector<std::string>& tags)
    {
        const auto file = documents / relative;
        std::filesystem::create_directories(file.parent_path());
        std::string command =
            "flac -s -f -o " + shellQuoted(file) + " " + shellQuoted(wav) + " && metaflac --remove-all-tags";
        for (const std::string& tag : tags)
            command += " " + shellQuoted("--set-tag=" + tag);
        ASSERT_EQ(runCommand(command + " " + shellQuoted(file)), 0) << relative;
    }

    testsupport::TempDir scratch;
};

TEST_F(HiResGenresOfACompilation, EachGenreOpensOnTheSongsTaggedWithIt)
{
    // The songs tagged with each genre, as the library read them.
    std::map<std::string, SongArray> tagged;
    for (const SongPropertyPtr& song : library->allSongs())
        tagged[song->genre()].push_back(song);
    ASSERT_EQ(titlesOf(tagged["Genre1"]), (std::set<std::string>{"Track 1", "Track 3"}));

    VRLHiResGenresData genres(*library, false);
    genres.loadData();
    std::set<std::string> listed;
    for (int64_t s = 0; s < genres.numberOfSections(); ++s)
        for (int64_t r = 0; r < genres.numberOfRows(s); ++r) {
            const std::string name = genres.retrieveGenreName(s, r).value_or("");
            listed.insert(name);
            const auto request = genres.selectTableByIndex(s, r);
            ASSERT_TRUE(request.has_value()) << name;
            ASSERT_EQ(request->screen, VRLHiResPushRequest::Screen::GenreAlbums);

            // The albums screen the row opens: every album row and every album it opens hold the genre's songs.
            VRLHiResAlbumsData albums(*library, false, nullptr);
            albums.setGenreFiltered(request->genre);
            SongArray opened;
            for (int64_t as = 0; as < albums.numberOfSections(); ++as)
                for (int64_t ar = 0; ar < albums.numberOfRows(as); ++ar) {
                    const AlbumProperty* album = albums.retrieveAlbumByNSIndexPath(as, ar);
                    ASSERT_NE(album, nullptr);
                    const auto tracks = albums.selectTableByIndex(as, ar);
                    ASSERT_TRUE(tracks.has_value());
                    ASSERT_EQ(tracks->albums.size(), 1u);
                    EXPECT_EQ(titlesOf(tracks->albums[0]), titlesOf(album->songs())) << name;
                    for (const SongPropertyPtr& song : album->songs())
                        EXPECT_EQ(song->genre(), name) << song->title();
                    // Only a row of a whole album deletes its album.
                    const bool whole = album->albumTitle() == std::optional<std::string>("Solo");
                    EXPECT_EQ(albums.isDeletableAlbum(as, ar), whole) << *album->albumTitle() << " under " << name;
                    opened.insert(opened.end(), album->songs().begin(), album->songs().end());
                }
            EXPECT_EQ(titlesOf(opened), titlesOf(tagged[name])) << name;
            EXPECT_EQ(opened.size(), tagged[name].size()) << name;
            EXPECT_EQ(genres.retrieveGenreDescription(s, r), VRLHiResAlbumsData::createDescString(opened)) << name;
        }
    EXPECT_EQ(listed, (std::set<std::string>{"Genre0", "Genre1"}));

    // Under Genre0 the compilation holds its tracks 2 and 4, described by them.
    VRLHiResAlbumsData genre0(*library, false, nullptr);
    genre0.setGenreFiltered(std::string("Genre0"));
    std::map<std::string, std::set<std::string>> rows;
    for (int64_t s = 0; s < genre0.numberOfSections(); ++s)
        for (int64_t r = 0; r < genre0.numberOfRows(s); ++r) {
            const AlbumProperty* album = genre0.retrieveAlbumByNSIndexPath(s, r);
            rows[album->albumTitle().value_or("")] = titlesOf(album->songs());
        }
    EXPECT_EQ(rows, (std::map<std::string, std::set<std::string>>{{"Comp", {"Track 2", "Track 4"}},
                                                                  {"Solo", {"Solo 1", "Solo 2"}}}));
}

TEST_F(HiResGenresOfACompilation, TheCompilationCommentListsTheAlbumAmongTheCompilations)
{
    VRLHiResCompilationsData compilations(*library, false, nullptr);
    compilations.loadData();
    ASSERT_EQ(compilations.numberOfSections(), 1);
    ASSERT_EQ(compilations.numberOfRows(0), 1);
    const AlbumProperty* album = compilations.retrieveAlbumByNSIndexPath(0, 0);
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->albumTitle(), std::optional<std::string>("Comp"));
    EXPECT_EQ(titlesOf(album->songs()), (std::set<std::string>{"Track 1", "Track 2", "Track 3", "Track 4"}));
}

} // namespace
