/*
 * Checks how the 128-byte ID3v1 trailer at the end of a music file is decoded into texts. Most
 * tests build a trailer in memory, parse it and read the fields back through one helper that also
 * guards the buffer. The last two write files to a temporary directory and let the file reader
 * find the trailer and report a result code. Parsing replaces the whole record, so a failed parse
 * or read must leave nothing of an earlier tag behind.
 */
#include "engine/foundation/tags/CID3v1FileRead.h"

#include "tests/support/Id3Writer.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::Bytes;

namespace
{

// Calls the given getter with a buffer of the stated size, which includes the terminating null.
// One extra "#" behind the buffer shows any write past the end, and the returned count must equal
// the length of the text without its null.
std::string text(const CID3v1& tag, size_t (CID3v1::*getter)(char*, size_t) const, size_t size = 32)
{
    std::string buffer(size + 1, '#');
    const size_t n = (tag.*getter)(buffer.data(), size);
    EXPECT_EQ(buffer[size], '#') << "written past the buffer";
    const std::string out(buffer.c_str());
    EXPECT_EQ(n, out.size());
    return out;
}

// Uses EXPECT because the ASSERT macros work only in functions that return void. Callers often
// pass a temporary trailer and read the tag later, so the tag has to hold its own copy of the
// bytes.
CID3v1 parsed(const Bytes& trailer)
{
    CID3v1 tag;
    EXPECT_TRUE(tag.parse(trailer.data()));
    return tag;
}

} // namespace

TEST(CID3v1, FieldsAreTrimmedTexts)
{
    const CID3v1 tag =
        parsed(testsupport::id3v1Trailer("Song", "The Artist", "An Album", "1998", "comment", 7, 17, ' '));
    EXPECT_EQ(text(tag, &CID3v1::getTitle), "Song");
    EXPECT_EQ(text(tag, &CID3v1::getArtist), "The Artist");
    EXPECT_EQ(text(tag, &CID3v1::getAlbum), "An Album");
    // ID3v1 knows only a year. The month and day places stay blank, and the text ends after the
    // second dash.
    EXPECT_EQ(text(tag, &CID3v1::getDate), "1998-  -");
    EXPECT_EQ(text(tag, &CID3v1::getTrack), "7");
    EXPECT_EQ(text(tag, &CID3v1::getGenre), "Rock");
}

TEST(CID3v1, ThirtyCharacterFieldsAndSmallBuffers)
{
    // Thirty characters fill the title field completely and leave no null in the record, so the
    // getter has to stop at the field width by itself.
    const std::string full(30, 'T');
    const CID3v1 tag = parsed(testsupport::id3v1Trailer(full, "ab  cd", "", "", "", 1, 0));
    EXPECT_EQ(text(tag, &CID3v1::getTitle, 64), full);
    // A size of 5 leaves room for four characters and the null. Text that does not fit is cut, not
    // refused.
    EXPECT_EQ(text(tag, &CID3v1::getTitle, 5), "TTTT");
    EXPECT_EQ(text(tag, &CID3v1::getArtist), "ab  cd"); // inner blanks stay
    EXPECT_EQ(text(tag, &CID3v1::getAlbum), "");
    EXPECT_EQ(text(tag, &CID3v1::getGenre, 4), "Blu");
    EXPECT_EQ(text(tag, &CID3v1::getDate, 3), "  ");
}

namespace
{

struct YearCase {
    std::string year;
    std::string date;
};

class CID3v1Date : public ::testing::TestWithParam<YearCase>
{
};

} // namespace

TEST_P(CID3v1Date, FourCharacterYearsOnly)
{
    // The year counts only when all four places are filled, and its characters are not checked for
    // being digits: "abcd" is taken over, while "199" leaves the year blank.
    const CID3v1 tag = parsed(testsupport::id3v1Trailer("", "", "", GetParam().year, "", 0, 0, ' '));
    EXPECT_EQ(text(tag, &CID3v1::getDate), GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(Table, CID3v1Date,
                         ::testing::Values(YearCase{"1998", "1998-  -"}, YearCase{"98", "    -  -"},
                                           YearCase{"", "    -  -"}, YearCase{"abcd", "abcd-  -"},
                                           YearCase{"199", "    -  -"}),
                         [](const ::testing::TestParamInfo<YearCase>& info) {
                             // gtest needs a unique name for each case. The year can be empty, so
                             // the index is passed along with it.
                             return testsupport::paramName(info.index, {"Year", info.param.year});
                         });

namespace
{

struct GenreCase {
    uint8_t genre;
    std::string name;
};

class CID3v1Genre : public ::testing::TestWithParam<GenreCase>
{
};

} // namespace

TEST_P(CID3v1Genre, NamesOfTheList)
{
    const CID3v1 tag = parsed(testsupport::id3v1Trailer("", "", "", "", "", 0, GetParam().genre));
    EXPECT_EQ(text(tag, &CID3v1::getGenre), GetParam().name);
}

// Names are compared letter by letter, so changing a spelling in the list breaks this table. The
// last name is at 125; 126 and 255 stand for no genre and give an empty text.
INSTANTIATE_TEST_SUITE_P(Table, CID3v1Genre,
                         ::testing::Values(GenreCase{0, "Blues"}, GenreCase{17, "Rock"}, GenreCase{40, "AlternRock"},
                                           GenreCase{67, "Psychadelic"}, GenreCase{85, "Bebob"},
                                           GenreCase{123, "Acapella"}, GenreCase{125, "Dance Hall"}, GenreCase{126, ""},
                                           GenreCase{255, ""}),
                         [](const ::testing::TestParamInfo<GenreCase>& info) {
                             const auto& c = info.param;
                             return testsupport::paramName(info.index, {"Genre" + std::to_string(c.genre), c.name});
                         });

TEST(CID3v1, GenreListBounds)
{
    EXPECT_STREQ(CID3v1::getGenreName(0), "Blues");
    EXPECT_STREQ(CID3v1::getGenreName(125), "Dance Hall");
    // Outside the list this function returns null, unlike getGenre, which turns the same case into
    // an empty text.
    EXPECT_EQ(CID3v1::getGenreName(-1), nullptr);
    EXPECT_EQ(CID3v1::getGenreName(126), nullptr);
    for (int i = 0; i < CID3v1::kGenreCount; ++i) {
        ASSERT_NE(CID3v1::getGenreName(i), nullptr);
        EXPECT_GT(std::string(CID3v1::getGenreName(i)).size(), 0u) << i;
        // Under 32 characters, so that each name and its null fit the default buffer of the text
        // helper.
        EXPECT_LT(std::string(CID3v1::getGenreName(i)).size(), 32u) << i;
    }
}

TEST(CID3v1, TrackNumberOnlyInVersion11Trailers)
{
    EXPECT_EQ(text(parsed(testsupport::id3v1Trailer("", "", "", "", "c", 7, 0)), &CID3v1::getTrack), "7");
    EXPECT_EQ(text(parsed(testsupport::id3v1Trailer("", "", "", "", "c", 255, 0)), &CID3v1::getTrack), "255");
    EXPECT_EQ(text(parsed(testsupport::id3v1Trailer("", "", "", "", "c", 0, 0)), &CID3v1::getTrack), "");
    // ID3v1.0: a 30-byte comment whose last bytes are text, not a track number.
    const std::string comment(30, 'x');
    EXPECT_EQ(text(parsed(testsupport::id3v1Trailer("", "", "", "", comment, -1, 0)), &CID3v1::getTrack), "");
    Bytes v10 = testsupport::id3v1Trailer("", "", "", "", "", -1, 0);
    // A track number counts only if byte 125 is zero. With a blank there, the 5 in byte 126 is
    // part of the comment and must not be reported as a track.
    v10[125] = ' ';
    v10[126] = 5;
    EXPECT_EQ(text(parsed(v10), &CID3v1::getTrack), "");
}

TEST(CID3v1, WithoutTagEverythingIsEmpty)
{
    Bytes trailer = testsupport::id3v1Trailer("Title", "Artist", "Album", "2000", "", 3, 17);
    // Spoils the first letter of the "TAG" mark and leaves every field filled, so any text that
    // still appears was read without checking the mark.
    trailer[0] = 'X';
    CID3v1 tag;
    // Fills the record first, so that the failing parse below has something to clear.
    ASSERT_TRUE(tag.parse(testsupport::id3v1Trailer("a", "b", "c", "1999", "", 1, 1).data()));
    EXPECT_FALSE(tag.parse(trailer.data()));
    EXPECT_EQ(text(tag, &CID3v1::getTitle), "");
    EXPECT_EQ(text(tag, &CID3v1::getArtist), "");
    EXPECT_EQ(text(tag, &CID3v1::getAlbum), "");
    EXPECT_EQ(text(tag, &CID3v1::getTrack), "");
    EXPECT_EQ(text(tag, &CID3v1::getDate), "    -  -");
    // The zero record's genre byte would name "Blues"; without a tag there is no genre.
    EXPECT_EQ(text(tag, &CID3v1::getGenre), "");
    tag.reset();
    EXPECT_EQ(text(tag, &CID3v1::getTitle), "");
}

TEST(CID3v1FileRead, ReadsTheTrailerOfAFile)
{
    testsupport::TempDir dir;
    Bytes bytes(1000, 0x33);
    const Bytes trailer = testsupport::id3v1Trailer("Title", "Artist", "Album", "2000", "", 3, 17);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    ASSERT_TRUE(testsupport::writeFile(dir.file("a.mp3"), bytes.data(), bytes.size()));
    CID3v1FileRead r;
    EXPECT_EQ(r.read(dir.file("a.mp3").wstring()), 0);
    EXPECT_EQ(text(r, &CID3v1::getTitle), "Title");
    EXPECT_EQ(text(r, &CID3v1::getTrack), "3");
    // Exactly 128 bytes.
    ASSERT_TRUE(testsupport::writeFile(dir.file("b.mp3"), trailer.data(), trailer.size()));
    // The trailer starts at offset 0 here, the smallest file that can hold a tag.
    EXPECT_EQ(r.read(dir.file("b.mp3").wstring()), 0);
    EXPECT_EQ(text(r, &CID3v1::getArtist), "Artist");
}

TEST(CID3v1FileRead, ResultCodes)
{
    testsupport::TempDir dir;
    CID3v1FileRead r;
    // The codes seen here are 0 for a tag that was read, 2 for a file that does not exist and 4
    // for one without a tag, whether it is empty, too short or lacks the mark.
    EXPECT_EQ(r.read(dir.file("missing").wstring()), 2);
    const Bytes trailer = testsupport::id3v1Trailer("Title", "", "", "", "", 1, 1);
    // Leaves out the first byte, so the file is one short of a full trailer.
    ASSERT_TRUE(testsupport::writeFile(dir.file("short"), trailer.data() + 1, 127));
    EXPECT_EQ(r.read(dir.file("short").wstring()), 4);
    // Filled with "T" so that the first letter of the mark matches; a check of that letter alone
    // would wrongly accept this file.
    Bytes noTag(300, 'T');
    ASSERT_TRUE(testsupport::writeFile(dir.file("notag"), noTag.data(), noTag.size()));
    // Read a tag first, then a file without one: the record is cleared.
    ASSERT_TRUE(testsupport::writeFile(dir.file("tag"), trailer.data(), trailer.size()));
    EXPECT_EQ(r.read(dir.file("tag").wstring()), 0);
    EXPECT_EQ(r.read(dir.file("notag").wstring()), 4);
    EXPECT_EQ(text(r, &CID3v1::getTitle), "");
    ASSERT_TRUE(testsupport::writeFile(dir.file("empty"), "", 0));
    EXPECT_EQ(r.read(dir.file("empty").wstring()), 4);
}
