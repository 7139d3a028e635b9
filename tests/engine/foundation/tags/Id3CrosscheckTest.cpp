// ID3 tags written by real tools (id3lib's id3v2, mutagen's mid3v2, ffmpeg) read back by our readers.
#include "engine/foundation/input/MetadataTag.h"
#include "engine/foundation/tags/CID3v1FileRead.h"
#include "engine/foundation/tags/CID3v2_4Read.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
using GetterFn = size_t (CID3v2Read::*)(wchar_t*, size_t);

// Shared base for the tests that let an outside program write a tag and then read it back. The
// helpers build shell commands, create the input files below the temporary directory, and turn the
// readers' buffer-and-count getters into strings that can be compared in one line.
class Id3Crosscheck : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing program is
    // reported here by name, as a failure and not as a skipped test.
    void SetUp() override
    {
        for (const char* tool : {"ffmpeg", "id3v2", "mid3v2"})
            ASSERT_TRUE(testsupport::haveProgram(tool)) << tool << " is needed (scripts/install-deps)";
    }

    // The single quotes keep spaces and shell characters in the path from being interpreted. The
    // path itself must not contain a single quote, as that would end the quoting early.
    std::string quoted(const std::filesystem::path& p) const { return "'" + p.string() + "'"; }

    // ASSERT_EQ needs a function that returns void, and it leaves only this helper: after a failed
    // command the calling test goes on, and its later checks usually fail too. The first failure
    // shows the command; the program's own output is discarded.
    void run(const std::string& command)
    {
        ASSERT_EQ(testsupport::runCommand(command + " >/dev/null 2>&1"), 0) << command;
    }

    // A short MP3 without any tag.
    std::filesystem::path untaggedMp3(const std::string& name)
    {
        // Both tag writers of ffmpeg are switched off, because it adds an ID3v2 tag to MP3 files
        // by default. Otherwise a test could read ffmpeg's tag instead of the one from the tool it
        // is about.
        const auto path = dir.file(name);
        run("ffmpeg -nostdin -v error -y -f lavfi -i anullsrc=r=44100:cl=stereo -t 0.1 -c:a libmp3lame "
            "-id3v2_version 0 -write_id3v1 0 " +
            quoted(path));
        return path;
    }

    // A small PNG made by ffmpeg.
    std::filesystem::path coverPng()
    {
        const auto path = dir.file("cover.png");
        run("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x3366cc:s=24x16 -frames:v 1 " + quoted(path));
        return path;
    }

    // Binary mode matters since the result is compared byte for byte with a picture taken from a
    // tag. A file that cannot be opened gives an empty vector, not an error.
    static Bytes fileBytes(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The string is built from the returned count and not up to a terminator, so a getter that
    // reports a wrong length fails the comparison even if its text is right. The capacity is
    // passed in characters, not in bytes.
    static std::wstring get(CID3v2Read& r, GetterFn getter)
    {
        wchar_t buffer[1024];
        const size_t n = (r.*getter)(buffer, 1024);
        return std::wstring(buffer, n);
    }

    // For getters declared in CID3v2_3Read, which the base class pointer cannot reach. The cast is
    // checked with EXPECT_NE because the fatal ASSERT macros cannot be used in a function that
    // returns a value; a reader of another type therefore records a failure and gives an empty
    // text.
    static std::wstring get3(CID3v2Read& r, size_t (CID3v2_3Read::*getter)(wchar_t*, size_t))
    {
        auto* later = dynamic_cast<CID3v2_3Read*>(&r);
        EXPECT_NE(later, nullptr);
        if (later == nullptr)
            return L"";
        wchar_t buffer[1024];
        const size_t n = (later->*getter)(buffer, 1024);
        return std::wstring(buffer, n);
    }

    // Works in two calls: a null buffer with size 0 asks for the picture's size, then a buffer of
    // just that size is filled, and the second call must report the same size. A negative result
    // is raised to 0 first, since converting it to size_t would ask for a huge vector.
    static Bytes picture(CID3v2Read& r)
    {
        const int64_t size = r.getAttachedPicture(nullptr, 0);
        Bytes out(static_cast<size_t>(std::max<int64_t>(size, 0)));
        if (size > 0) {
            EXPECT_EQ(r.getAttachedPicture(out.data(), size), size);
        }
        return out;
    }

    // ID3v1 texts have at most 30 bytes, so 32 leaves room for a whole field and a terminator.
    static std::string v1(const CID3v1& tag, size_t (CID3v1::*getter)(char*, size_t) const)
    {
        char buffer[32];
        const size_t n = (tag.*getter)(buffer, sizeof(buffer));
        return std::string(buffer, n);
    }

    // GoogleTest creates a new fixture object for each test, so the tests do not share this member
    // even where they use the same file name.
    testsupport::TempDir dir;
};

} // namespace

// One command writes both tag kinds, and the test reads them through three routes: the ID3v2
// reader directly, MetadataTag filled from that reader, and the ID3v1 reader on the end of the
// same file.
TEST_F(Id3Crosscheck, Id3libVersion23AndId3v1Trailer)
{
    const auto mp3 = untaggedMp3("id3lib.mp3");
    run("id3v2 -a 'Artist A' -A 'Album A' -t 'Title A' -y 2001 -T 3/12 -g 17 --TPE2 'Band B' --TCOM 'Comp C' "
        "--TPOS 1/2 --TPUB 'Pub P' --TSRC USRC17607839 --TENC 'Encoder E' "
        "--TXXX 'REPLAYGAIN_TRACK_GAIN:-6.48 dB' " +
        quoted(mp3));
    std::unique_ptr<CID3v2Read> r(createId3v2Read(mp3.wstring(), 0));
    ASSERT_NE(r, nullptr);
    // The major version is in the high byte: 0x0300 is ID3v2.3, 0x0400 is ID3v2.4.
    EXPECT_EQ(r->getVersion(), 0x0300);
    EXPECT_EQ(get(*r, &CID3v2Read::getTitle), L"Title A");
    EXPECT_EQ(get(*r, &CID3v2Read::getArtist), L"Artist A");
    EXPECT_EQ(get(*r, &CID3v2Read::getAlbum), L"Album A");
    EXPECT_EQ(get(*r, &CID3v2Read::getAlbumArtist), L"Band B");
    EXPECT_EQ(get(*r, &CID3v2Read::getComposer), L"Comp C");
    EXPECT_EQ(get(*r, &CID3v2Read::getTrack), L"3/12");
    EXPECT_EQ(get(*r, &CID3v2Read::getDisc), L"1/2");
    EXPECT_EQ(get(*r, &CID3v2Read::getGenre), L"Rock"); // id3lib writes "(17)"
    EXPECT_EQ(get(*r, &CID3v2Read::getEncoder), L"Encoder E");
    EXPECT_EQ(get(*r, &CID3v2Read::getTrackGain), L"-6.48 dB");
    // Only the year was given. The reader keeps the fixed yyyy-mm-dd shape and puts two spaces
    // each for the unknown month and day.
    EXPECT_EQ(get(*r, &CID3v2Read::getDate), L"2001-  -  ");
    EXPECT_EQ(get3(*r, &CID3v2_3Read::getPublisher), L"Pub P");
    EXPECT_EQ(get3(*r, &CID3v2_3Read::getIsrc), L"USRC17607839");

    MetadataTag tag;
    tag.setFromTagReader(*r);
    EXPECT_EQ(tag.getField(kMetaTitle), L"Title A");
    EXPECT_EQ(tag.getField(kMetaGenre), L"Rock");
    // The same date loses its trailing blanks on the way into MetadataTag: "2001-  -  " becomes
    // "2001-  -". The inner blanks stay, and so do the leading ones of the time below.
    EXPECT_EQ(tag.getField(kMetaDate), L"2001-  -");
    EXPECT_EQ(tag.getField(kMetaTime), L"  :  :");
    // The command sets no comment; the text expected in this field is the one given as the encoder
    // with --TENC.
    EXPECT_EQ(tag.getField(kMetaComment), L"Encoder E");
    EXPECT_EQ(tag.getField(kMetaIsrc), L"USRC17607839");
    EXPECT_EQ(tag.getField(kMetaPublisher), L"Pub P");

    // id3lib also writes an ID3v1.1 trailer.
    CID3v1FileRead trailer;
    ASSERT_EQ(trailer.read(mp3.wstring()), 0);
    EXPECT_EQ(v1(trailer, &CID3v1::getTitle), "Title A");
    EXPECT_EQ(v1(trailer, &CID3v1::getArtist), "Artist A");
    EXPECT_EQ(v1(trailer, &CID3v1::getAlbum), "Album A");
    // Unlike the ID3v2 reader, the ID3v1 reader gives the date without the trailing blanks.
    EXPECT_EQ(v1(trailer, &CID3v1::getDate), "2001-  -");
    // ID3v1.1 has a single byte for the track, so of "3/12" only the 3 can be stored.
    EXPECT_EQ(v1(trailer, &CID3v1::getTrack), "3");
    EXPECT_EQ(v1(trailer, &CID3v1::getGenre), "Rock");
}

// A file with nothing but the trailer must give no ID3v2 reader at all, while the trailer is still
// read in full.
TEST_F(Id3Crosscheck, Id3libVersion1OnlyKeepsTheTagClearOfId3v2)
{
    const auto mp3 = untaggedMp3("v1only.mp3");
    // The title has exactly 30 characters and fills its field, so no terminator follows it in the
    // file. A reader that relied on one would run on into the artist.
    run("id3v2 -1 -a 'Only V1' -t 'Thirty Characters Long Title!!' -y 1987 -T 9 -g 8 " + quoted(mp3));
    EXPECT_EQ(createId3v2Read(mp3.wstring(), 0), nullptr);
    CID3v1FileRead trailer;
    ASSERT_EQ(trailer.read(mp3.wstring()), 0);
    EXPECT_EQ(v1(trailer, &CID3v1::getTitle), "Thirty Characters Long Title!!");
    EXPECT_EQ(v1(trailer, &CID3v1::getArtist), "Only V1");
    EXPECT_EQ(v1(trailer, &CID3v1::getTrack), "9");
    EXPECT_EQ(v1(trailer, &CID3v1::getGenre), "Jazz");
    EXPECT_EQ(v1(trailer, &CID3v1::getDate), "1987-  -");
}

// Covers non-ASCII text of two, three and four UTF-8 bytes per character. When changing the
// literals, mind that a hex escape takes in all hex digits that follow it: "\xB6rk" works because
// r is not one, but a letter from a to f there would need a split literal.
TEST_F(Id3Crosscheck, MutagenVersion24Utf8TextsDateAndPicture)
{
    const auto mp3 = untaggedMp3("mutagen.mp3");
    // The picture goes to mid3v2 as path:description:type:MIME type, where type 3 is the front
    // cover. The colons separate the parts, so the path should not have one.
    const auto png = coverPng();
    // Texts are passed as UTF-8 bytes; mutagen stores them as UTF-8 (encoding 3) in version 2.4.
    run("mid3v2 -a 'Bj\xC3\xB6rk \xE6\x97\xA5\xE6\x9C\xAC' -A 'Alb\xC3\xBCm' -t 'Titel \xF0\x9F\x8E\xB5' "
        "-y 2001-04-03 -T 3/12 -g Rock --TPE2 'Band' --TCOM 'Komponist' --TPOS 2/2 --TSOA 'Sort Album' "
        "--TSRC ISRC2 --TPUB 'Verlag' --WPUB 'https://example.org/pub' "
        "--TXXX 'REPLAYGAIN_TRACK_GAIN:-6.48 dB' -p " +
        quoted(png) + ":Cover:3:image/png " + quoted(mp3));
    std::unique_ptr<CID3v2Read> r(createId3v2Read(mp3.wstring(), 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getVersion(), 0x0400);
    EXPECT_EQ(get(*r, &CID3v2Read::getArtist), L"Bj\u00F6rk \u65E5\u672C");
    EXPECT_EQ(get(*r, &CID3v2Read::getAlbum), L"Alb\u00FCm");
    // This character lies outside the 16-bit range and takes four bytes in UTF-8. The literal
    // adapts to the platform: one wchar_t where that has 32 bits, a surrogate pair where it has
    // 16.
    EXPECT_EQ(get(*r, &CID3v2Read::getTitle), L"Titel \U0001F3B5");
    EXPECT_EQ(get(*r, &CID3v2Read::getTrack), L"3/12");
    EXPECT_EQ(get(*r, &CID3v2Read::getGenre), L"Rock");
    EXPECT_EQ(get(*r, &CID3v2Read::getAlbumArtist), L"Band");
    EXPECT_EQ(get(*r, &CID3v2Read::getComposer), L"Komponist");
    EXPECT_EQ(get(*r, &CID3v2Read::getDisc), L"2/2");
    EXPECT_EQ(get(*r, &CID3v2Read::getSortAlbum), L"Sort Album");
    EXPECT_EQ(get(*r, &CID3v2Read::getDate), L"2001-04-03");
    // The tag has a date but no time of day, so the time keeps its shape with blanks in place of
    // the digits.
    EXPECT_EQ(get(*r, &CID3v2Read::getTime), L"  :  :  ");
    EXPECT_EQ(get3(*r, &CID3v2_3Read::getIsrc), L"ISRC2");
    EXPECT_EQ(get3(*r, &CID3v2_3Read::getPublisher), L"Verlag");
    EXPECT_EQ(get3(*r, &CID3v2_3Read::getPublisherUrl), L"https://example.org/pub");
    // User texts are understood in ISO-8859-1 only; mutagen writes them in UTF-8.
    EXPECT_EQ(get(*r, &CID3v2Read::getTrackGain), L"");
    // The extracted picture must equal the PNG file byte for byte, so neither the picture's header
    // fields nor any padding may end up in it.
    EXPECT_EQ(picture(*r), fileBytes(png));

    MetadataTag tag;
    tag.setFromTagReader(*r);
    tag.setFieldFromTagReader(r.get());
    EXPECT_EQ(tag.getField(kMetaArtist), L"Bj\u00F6rk \u65E5\u672C");
    EXPECT_EQ(tag.getField(kMetaDate), L"2001-04-03");
    EXPECT_EQ(tag.getField(kMetaPublisherUrl), L"https://example.org/pub");
}

// The title has 200 characters of three bytes, 600 bytes in all. The expected 170 characters take
// 510 bytes, and one more would need 513; the cut must drop the whole character and not leave one
// or two of its bytes behind as a broken one.
TEST_F(Id3Crosscheck, MutagenLongUtf8TitleIsCutOnACharacterBoundary)
{
    const auto mp3 = untaggedMp3("long.mp3");
    std::string title;
    for (int i = 0; i < 200; ++i)
        title += "\xE6\x97\xA5"; // 600 bytes of three-byte characters
    run("mid3v2 -t '" + title + "' " + quoted(mp3));
    std::unique_ptr<CID3v2Read> r(createId3v2Read(mp3.wstring(), 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(get(*r, &CID3v2Read::getTitle), std::wstring(170, L'\u65E5'));
}

namespace
{

// Takes the helpers from the fixture above and adds the parameter, the ID3v2 minor version that
// ffmpeg is told to write: 3 or 4.
class Id3FfmpegCrosscheck : public Id3Crosscheck, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(Id3FfmpegCrosscheck, TextsDatePictureAndTrailer)
{
    const int version = GetParam();
    const auto png = coverPng();
    const auto mp3 = dir.file("ffmpeg.mp3");
    // The 2.4 run gets a full timestamp so that both the date and the time getter have something
    // to return; the 2.3 run gets the year alone.
    const std::string date = version == 3 ? "2001" : "2001-04-03T12:34:56";
    // Input 0 is the silent audio and input 1 the PNG, which attached_pic turns into the cover.
    // Copying the video stream keeps the PNG bytes as they are; encoding it again could break the
    // byte comparison further down.
    run("ffmpeg -nostdin -v error -y -f lavfi -i anullsrc=r=44100:cl=stereo -i " + quoted(png) +
        " -map 0:a -map 1 -t 0.1 -c:a libmp3lame -c:v copy -disposition:v attached_pic -id3v2_version " +
        std::to_string(version) +
        " -write_id3v1 1 -metadata 'title=T\xC3\xAFtle \xE6\x97\xA5\xE6\x9C\xAC' -metadata 'artist=The Artist' "
        "-metadata 'album=An Album' -metadata date=" +
        date +
        " -metadata track=3/12 -metadata genre=Rock -metadata 'album_artist=Band' -metadata composer=Comp "
        "-metadata disc=1/2 -metadata publisher=Pub -metadata 'REPLAYGAIN_TRACK_GAIN=-6.48 dB' " +
        quoted(mp3));
    std::unique_ptr<CID3v2Read> r(createId3v2Read(mp3.wstring(), 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getVersion(), version == 3 ? 0x0300 : 0x0400);
    // Version 2.3 stores the title in UTF-16 with a byte-order mark, version 2.4 in UTF-8.
    EXPECT_EQ(get(*r, &CID3v2Read::getTitle), L"T\u00EFtle \u65E5\u672C");
    EXPECT_EQ(get(*r, &CID3v2Read::getArtist), L"The Artist");
    EXPECT_EQ(get(*r, &CID3v2Read::getAlbum), L"An Album");
    EXPECT_EQ(get(*r, &CID3v2Read::getTrack), L"3/12");
    EXPECT_EQ(get(*r, &CID3v2Read::getGenre), L"Rock");
    EXPECT_EQ(get(*r, &CID3v2Read::getAlbumArtist), L"Band");
    EXPECT_EQ(get(*r, &CID3v2Read::getComposer), L"Comp");
    EXPECT_EQ(get(*r, &CID3v2Read::getDisc), L"1/2");
    EXPECT_EQ(get3(*r, &CID3v2_3Read::getPublisher), L"Pub");
    // A search backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the text depends on the installed ffmpeg.
    EXPECT_EQ(get(*r, &CID3v2Read::getEncoder).rfind(L"Lavf", 0), 0u);
    if (version == 3) {
        EXPECT_EQ(get(*r, &CID3v2Read::getDate), L"2001-  -  ");
        // ASCII user texts are ISO-8859-1 in 2.3.
        EXPECT_EQ(get(*r, &CID3v2Read::getTrackGain), L"-6.48 dB");
    } else {
        EXPECT_EQ(get(*r, &CID3v2Read::getDate), L"2001-04-03");
        EXPECT_EQ(get(*r, &CID3v2Read::getTime), L"12:34:56");
        EXPECT_EQ(get(*r, &CID3v2Read::getTrackGain), L""); // UTF-8 user text
    }
    EXPECT_EQ(picture(*r), fileBytes(png));

    CID3v1FileRead trailer;
    ASSERT_EQ(trailer.read(mp3.wstring()), 0);
    EXPECT_EQ(v1(trailer, &CID3v1::getArtist), "The Artist");
    EXPECT_EQ(v1(trailer, &CID3v1::getAlbum), "An Album");
    EXPECT_EQ(v1(trailer, &CID3v1::getTrack), "3");
    EXPECT_EQ(v1(trailer, &CID3v1::getGenre), "Rock");
    // The year field of ID3v1 has four characters, so both versions expect the same result, even
    // though the 2.4 run was given a full timestamp.
    EXPECT_EQ(v1(trailer, &CID3v1::getDate), "2001-  -");
}

// The lambda names the runs V2_3 and V2_4 in place of the default indexes. Such names may have
// only letters, digits and underscores, which rules out "2.3".
INSTANTIATE_TEST_SUITE_P(Versions, Id3FfmpegCrosscheck, ::testing::Values(3, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "V2_" + std::to_string(info.param); });

// Compares the genre table number by number with the list that the id3v2 program prints.
TEST_F(Id3Crosscheck, GenreListMatchesId3lib)
{
    FILE* pipe = popen("id3v2 -L", "r");
    ASSERT_NE(pipe, nullptr);
    std::map<int, std::string> names;
    char line[256];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        int number = -1;
        int consumed = 0;
        // %n is not counted in the result, so 1 means that the number was read, and consumed stays
        // 0 unless the colon matched too. For "  17: Rock" number is 17, consumed is 6 and the
        // name starts at "Rock". Lines of another form are skipped.
        if (std::sscanf(line, " %d: %n", &number, &consumed) == 1 && consumed > 0) {
            std::string name(line + consumed);
            // fgets keeps the line end, which would make each comparison fail.
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.pop_back();
            names[number] = name;
        }
    }
    pclose(pipe);
    // Stops here if the output could not be parsed, instead of reporting a mismatch for one genre
    // after another.
    ASSERT_GE(names.size(), 126u);
    // Our list keeps the historic spellings of two names that id3lib corrected.
    const std::map<int, std::string> spelledDifferently = {{67, "Psychadelic"}, {123, "Acapella"}};
    for (int i = 0; i < CID3v1::kGenreCount; ++i) {
        const auto different = spelledDifferently.find(i);
        // The two exceptions take priority over id3lib's name. For a number that id3lib did not
        // print, names[i] adds an empty string, so the check fails with that number and does not
        // crash.
        const std::string expected = different != spelledDifferently.end() ? different->second : names[i];
        EXPECT_EQ(CID3v1::getGenreName(i), expected) << i;
    }
}
