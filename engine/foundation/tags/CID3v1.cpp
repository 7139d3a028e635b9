/*
 * Holds one ID3v1 trailer as raw bytes and decodes a field each time it is asked for. parse
 * accepts a block only if it begins with "TAG" and otherwise clears the record, so data from an
 * earlier tag never survives a failed parse. The text getters read fixed offsets of that record
 * and write into the caller's buffer, returning 0 when the buffer is null or has no size. Title,
 * artist, album and year pass through copyFixedString; the finished date, track and genre texts go
 * out through copyText.
 */
#include "engine/foundation/tags/CID3v1.h"

#include "engine/foundation/util/TextHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// The ID3v1 genre list with its common extension, as fixed 32-byte entries.
const char kGenres[CID3v1::kGenreCount][32] = {"Blues",
                                               "Classic Rock",
                                               "Country",
                                               "Dance",
                                               "Disco",
                                               "Funk",
                                               "Grunge",
                                               "Hip-Hop",
                                               "Jazz",
                                               "Metal",
                                               "New Age",
                                               "Oldies",
                                               "Other",
                                               "Pop",
                                               "R&B",
                                               "Rap",
                                               "Reggae",
                                               "Rock",
                                               "Techno",
                                               "Industrial",
                                               "Alternative",
                                               "Ska",
                                               "Death Metal",
                                               "Pranks",
                                               "Soundtrack",
                                               "Euro-Techno",
                                               "Ambient",
                                               "Trip-Hop",
                                               "Vocal",
                                               "Jazz+Funk",
                                               "Fusion",
                                               "Trance",
                                               "Classical",
                                               "Instrumental",
                                               "Acid",
                                               "House",
                                               "Game",
                                               "Sound Clip",
                                               "Gospel",
                                               "Noise",
                                               "AlternRock",
                                               "Bass",
                                               "Soul",
                                               "Punk",
                                               "Space",
                                               "Meditative",
                                               "Instrumental Pop",
                                               "Instrumental Rock",
                                               "Ethnic",
                                               "Gothic",
                                               "Darkwave",
                                               "Techno-Industrial",
                                               "Electronic",
                                               "Pop-Folk",
                                               "Eurodance",
                                               "Dream",
                                               "Southern Rock",
                                               "Comedy",
                                               "Cult",
                                               "Gangsta",
                                               "Top 40",
                                               "Christian Rap",
                                               "Pop/Funk",
                                               "Jungle",
                                               "Native American",
                                               "Cabaret",
                                               "New Wave",
                                               "Psychadelic",
                                               "Rave",
                                               "Showtunes",
                                               "Trailer",
                                               "Lo-Fi",
                                               "Tribal",
                                               "Acid Punk",
                                               "Acid Jazz",
                                               "Polka",
                                               "Retro",
                                               "Musical",
                                               "Rock & Roll",
                                               "Hard Rock",
                                               "Folk",
                                               "Folk-Rock",
                                               "National Folk",
                                               "Swing",
                                               "Fast Fusion",
                                               "Bebob",
                                               "Latin",
                                               "Revival",
                                               "Celtic",
                                               "Bluegrass",
                                               "Avantgarde",
                                               "Gothic Rock",
                                               "Progressive Rock",
                                               "Psychedelic Rock",
                                               "Symphonic Rock",
                                               "Slow Rock",
                                               "Big Band",
                                               "Chorus",
                                               "Easy Listening",
                                               "Acoustic",
                                               "Humour",
                                               "Speech",
                                               "Chanson",
                                               "Opera",
                                               "Chamber Music",
                                               "Sonata",
                                               "Symphony",
                                               "Booty Bass",
                                               "Primus",
                                               "Porn Groove",
                                               "Satire",
                                               "Slow Jam",
                                               "Club",
                                               "Tango",
                                               "Samba",
                                               "Folklore",
                                               "Ballad",
                                               "Power Ballad",
                                               "Rhythmic Soul",
                                               "Freestyle",
                                               "Duet",
                                               "Punk Rock",
                                               "Drum Solo",
                                               "Acapella",
                                               "Euro-House",
                                               "Dance Hall"};

// Byte offsets from the start of the trailer, with "TAG" in bytes 0 to 2. Title, artist and album
// take 30 bytes each, so 3 + 30 = 33 and 33 + 30 = 63; the year takes the 4 bytes from 93 to 96.
// The getters rely on these offsets matching the widths they pass.
constexpr int kTitleAt = 3;
constexpr int kArtistAt = 33;
constexpr int kAlbumAt = 63;
constexpr int kYearAt = 93;
constexpr int kV11MarkerAt = 125;
constexpr int kTrackAt = 126;
constexpr int kGenreAt = 127;

// Copies a text into the buffer, cut to size - 1 bytes.
size_t copyText(const char* text, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    // Clearing the whole buffer first supplies the terminating zero and leaves no old bytes behind
    // the text.
    std::memset(buffer, 0, size);
    // One byte is reserved for the terminator: "128" into a buffer of 3 bytes becomes "12" and
    // returns 2. The result counts the bytes copied, not the full length, so a caller can't tell
    // from it alone that the text was cut. text must not be null.
    const size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, n);
    return n;
}

} // namespace

CID3v1::CID3v1()
{
    // A new object starts as an empty record, so the getters have defined bytes to read before any
    // parse.
    reset();
}

CID3v1::~CID3v1() = default;

// An all-zero record is the "no tag held" state: it lacks the "TAG" mark, which getGenre tests
// for.
void CID3v1::reset()
{
    std::memset(record, 0, sizeof(record));
}

// Takes a copy, so the caller may release its bytes afterwards. The pointer must reach a complete
// trailer, as the length is not passed in and cannot be checked here.
bool CID3v1::parse(const uint8_t* bytes)
{
    // The null test has to come first, since memcmp would read through the pointer. Exactly three
    // bytes are compared because the mark has no terminator in the trailer; the title follows it
    // directly.
    if (bytes == nullptr || std::memcmp(bytes, "TAG", 3) != 0) {
        reset();
        return false;
    }
    std::memcpy(record, bytes, sizeof(record));
    return true;
}

size_t CID3v1::getTitle(char* buffer, size_t size) const
{
    if (buffer == nullptr || size == 0)
        return 0;
    // The width is passed explicitly because a title that fills all 30 bytes has no terminating
    // zero, and an ordinary string copy would run on into the artist.
    return copyFixedString(buffer, size, reinterpret_cast<const char*>(record + kTitleAt), 30, 1, 1, 0);
}

size_t CID3v1::getArtist(char* buffer, size_t size) const
{
    if (buffer == nullptr || size == 0)
        return 0;
    // Covers bytes 33 to 62; the album starts right behind.
    return copyFixedString(buffer, size, reinterpret_cast<const char*>(record + kArtistAt), 30, 1, 1, 0);
}

size_t CID3v1::getAlbum(char* buffer, size_t size) const
{
    if (buffer == nullptr || size == 0)
        return 0;
    // Covers bytes 63 to 92; the year starts right behind.
    return copyFixedString(buffer, size, reinterpret_cast<const char*>(record + kAlbumAt), 30, 1, 1, 0);
}

// Shapes the year like a full date with blank month and day, so that the dashes keep their places:
// "2004" is returned as "2004-  -".
size_t CID3v1::getDate(char* buffer, size_t size) const
{
    // Four characters of the year plus the terminating zero.
    char year[5] = {};
    const size_t yearLength =
        copyFixedString(year, sizeof(year), reinterpret_cast<const char*>(record + kYearAt), 4, 1, 1, 0);
    char date[16] = {};
    // Only a year that comes out as four characters is used; a shorter one would shift the dashes,
    // so blanks take its place and the text becomes "    -  -". Either form is 10 characters
    // before trimming and fits the 16 bytes.
    if (yearLength == 4)
        std::snprintf(date, sizeof(date), "%s-  -  ", year);
    else
        std::snprintf(date, sizeof(date), "    -  -  ");
    // Trailing blanks removed.
    size_t length = std::strlen(date);
    // The loop stops at the second dash, so only the blank day is removed, and the blank month
    // between the dashes stays: 10 characters become 8.
    while (length > 0 && date[length - 1] == ' ')
        date[--length] = '\0';
    return copyText(date, buffer, size);
}

size_t CID3v1::getTrack(char* buffer, size_t size) const
{
    // Only an ID3v1.1 trailer (zero at byte 125) holds a track number at byte 126; in ID3v1.0 both bytes belong
    // to the comment.
    const uint8_t track = record[kV11MarkerAt] == 0 ? record[kTrackAt] : 0;
    // A zero track number means none is given and yields the empty text rather than "0". A cleared
    // record takes this way too, as both its bytes are zero.
    if (track == 0)
        return copyText("", buffer, size);
    // A byte is at most 255, so three digits and the terminator always fit.
    char text[4] = {};
    std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(track));
    return copyText(text, buffer, size);
}

size_t CID3v1::getGenre(char* buffer, size_t size) const
{
    // An empty record (no tag held) has no genre, although its genre byte 0 would name one.
    if (std::memcmp(record, "TAG", 3) != 0)
        return copyText("", buffer, size);
    // The genre is stored as an index: byte 17 gives "Rock". An index outside the list yields a
    // null name, which must become the empty text because copyText measures its argument with
    // strlen.
    const char* name = getGenreName(record[kGenreAt]);
    return copyText(name != nullptr ? name : "", buffer, size);
}

// Returns null for an index outside the list, so callers have to check before using the name as
// text.
const char* CID3v1::getGenreName(int index)
{
    if (index < 0 || index >= kGenreCount)
        return nullptr;
    // Points into the constant table, which lasts as long as the program; the caller must not free
    // it. Each entry is zero-terminated, because a literal that did not fit the 32 bytes with its
    // terminator would not compile. The position in the table is the stored genre number, so
    // entries must not be reordered or removed.
    return kGenres[index];
}
