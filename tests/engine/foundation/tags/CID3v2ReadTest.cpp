/*
 * Tests the ID3v2 readers by building tags in memory, writing them to a temporary file and reading
 * them back through createId3v2Read or a reader opened directly. Most tests make a tag with
 * Id3v2Writer, hand it to TagFile, and check values through the helpers get, title and
 * readPicture, which also enforce the buffer contract of the getters. Parameterised suites repeat
 * one check over tag versions, encodings, genres, dates and picture descriptions. Other tests
 * patch, cut or extend the finished tag bytes to reach damaged or unusual layouts. The last groups
 * copy a reader's values into a MetadataTag and compare tags of versions 2.2 and 2.3 field by
 * field.
 */
#include "engine/foundation/input/MetadataTag.h"
#include "engine/foundation/tags/CID3v2_4Read.h"

#include "tests/support/Id3Writer.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using testsupport::Bytes;
using testsupport::Id3Encoding;
using testsupport::Id3v2Writer;

namespace
{

// Writes prefix bytes, the tag and some audio-like bytes after it, and opens the tag at the prefix offset.
class TagFile
{
public:
    // The reader may be null after construction, because the factory returns null when it finds no
    // tag, so tests check it before use. Pass 0 for trailing when the file has to end exactly
    // where the tag bytes end.
    explicit TagFile(const Bytes& tag, size_t prefix = 0, size_t trailing = 64)
    {
        // The prefix bytes are 0xAB, so they can never look like the start of a tag.
        Bytes bytes(prefix, 0xAB);
        bytes.insert(bytes.end(), tag.begin(), tag.end());
        // Filling with 0xFF instead of zeros makes an overrun visible: a reader going past the tag
        // would pick up extra characters, while zeros would look like a terminator or padding and
        // hide the mistake.
        bytes.resize(bytes.size() + trailing, 0xFF);
        path = dir.file("tagged.bin").wstring();
        EXPECT_TRUE(testsupport::writeFile(dir.file("tagged.bin"), bytes.data(), bytes.size()));
        reader.reset(createId3v2Read(path, static_cast<int64_t>(prefix)));
    }
    // Declared before the reader, so it is destroyed after it: members go in reverse order, and
    // the reader is gone before the directory object's destructor runs.
    testsupport::TempDir dir;
    std::wstring path;
    std::unique_ptr<CID3v2Read> reader;
};

using Getter = std::function<size_t(CID3v2Read&, wchar_t*, size_t)>;

// Runs one getter against a buffer of the given size and checks three rules at once: nothing is
// written past the size, the text is terminated, and the returned count equals the text length
// without its terminator.
std::wstring get(CID3v2Read& r, const Getter& g, size_t size = 1024)
{
    // One element more than the getter is told about. It holds a '#' that must survive; with size
    // 4 the getter may touch elements 0 to 3 and element 4 is the guard.
    std::vector<wchar_t> buffer(size + 1, L'#');
    const size_t n = g(r, buffer.data(), size);
    EXPECT_EQ(buffer[size], L'#') << "written past the buffer";
    // Reads up to the first terminator, so a getter must write one even when it finds no frame.
    const std::wstring text(buffer.data());
    EXPECT_EQ(n, text.size());
    return text;
}

std::wstring title(CID3v2Read& r)
{
    return get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getTitle(b, s); });
}

// Copies one code point into one wchar_t. For characters above U+FFFF this gives the right text
// only where wchar_t has 32 bits; with 16 bits they would have to become two units.
std::wstring toWide(const std::u32string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Starts with the eight-byte PNG signature and goes on with a varying pattern, so that a shifted
// or shortened copy differs from the original. It is not a decodable image, and an n below 8 still
// gives the whole signature.
Bytes pngBytes(size_t n)
{
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (size_t i = b.size(); i < n; ++i)
        b.push_back(static_cast<uint8_t>(i * 7));
    return b;
}

// Same idea as pngBytes with the opening bytes of a JFIF file. The different multiplier keeps the
// two patterns apart, and the result has at least ten bytes.
Bytes jpegBytes(size_t n)
{
    Bytes b{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    for (size_t i = b.size(); i < n; ++i)
        b.push_back(static_cast<uint8_t>(i * 13));
    return b;
}

// Follows the two-step protocol of getAttachedPicture: a null buffer asks for the size, then a
// buffer of exactly that size receives the data. Returns an empty array when there is no picture
// that qualifies.
Bytes readPicture(CID3v2Read& r)
{
    const int64_t size = r.getAttachedPicture(nullptr, 0);
    Bytes out(static_cast<size_t>(size));
    if (size > 0) {
        EXPECT_EQ(r.getAttachedPicture(out.data(), size), size);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Factory and header

TEST(CreateId3v2Read, PicksTheReaderOfTheTagVersion)
{
    {
        TagFile f(Id3v2Writer(2).text("TT2", U"two").build());
        ASSERT_NE(f.reader, nullptr);
        // The version is the major number in the high byte and the revision in the low byte, so
        // 2.2.0 gives 0x0200.
        EXPECT_EQ(f.reader->getVersion(), 0x0200);
        // The 2.2 reader is not derived from CID3v2_3Read. Code that needs the getters of that
        // class must therefore cast and expect null for 2.2 tags.
        EXPECT_EQ(dynamic_cast<CID3v2_3Read*>(f.reader.get()), nullptr);
        EXPECT_EQ(title(*f.reader), L"two");
    }
    {
        TagFile f(Id3v2Writer(3).text("TIT2", U"three").build());
        ASSERT_NE(f.reader, nullptr);
        EXPECT_EQ(f.reader->getVersion(), 0x0300);
        EXPECT_NE(dynamic_cast<CID3v2_3Read*>(f.reader.get()), nullptr);
        // Both casts are needed because the 2.4 reader is itself a CID3v2_3Read: the first alone
        // would also accept a 2.4 reader here.
        EXPECT_EQ(dynamic_cast<CID3v2_4Read*>(f.reader.get()), nullptr);
        EXPECT_EQ(title(*f.reader), L"three");
    }
    {
        TagFile f(Id3v2Writer(4).text("TIT2", U"four").build());
        ASSERT_NE(f.reader, nullptr);
        EXPECT_EQ(f.reader->getVersion(), 0x0400);
        EXPECT_NE(dynamic_cast<CID3v2_4Read*>(f.reader.get()), nullptr);
        EXPECT_EQ(title(*f.reader), L"four");
    }
}

TEST(CreateId3v2Read, UnknownVersionsStayWithTheNewestReader)
{
    Bytes tag = Id3v2Writer(4).text("TIT2", U"x").build();
    // Bytes 3 and 4 of the header follow "ID3" and hold the major version and the revision, so 5
    // and 1 must come back as 0x0501.
    tag[3] = 5;
    tag[4] = 1;
    TagFile f(tag);
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(f.reader->getVersion(), 0x0501);
    EXPECT_NE(dynamic_cast<CID3v2_4Read*>(f.reader.get()), nullptr);
}

TEST(CreateId3v2Read, TagAtAnOffsetInsideTheFile)
{
    TagFile f(Id3v2Writer(3).text("TIT2", U"inside").build(), 1000);
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(f.reader->getTagOffset(), 1000);
    // Offsets count from the start of the file, not of the tag: 1000 prefix bytes plus the
    // ten-byte tag header give 1010.
    EXPECT_EQ(f.reader->getFramesStart(), 1010);
    EXPECT_EQ(title(*f.reader), L"inside");
    EXPECT_EQ(f.reader->getPath(), f.path);
}

TEST(CreateId3v2Read, NoTagGivesNull)
{
    // The tag sits at offset 10 on purpose, so that offsets 0 and 5 point into existing bytes that
    // hold no tag, which is a different case from the offsets outside the file below.
    TagFile f(Id3v2Writer(3).text("TIT2", U"x").build(), 10);
    EXPECT_EQ(createId3v2Read(f.path, 0), nullptr);       // no "ID3" at the offset
    EXPECT_EQ(createId3v2Read(f.path, 5), nullptr);       // inside the prefix
    EXPECT_EQ(createId3v2Read(f.path, -4), nullptr);      // before the file
    EXPECT_EQ(createId3v2Read(f.path, 1 << 20), nullptr); // past its end
    EXPECT_EQ(createId3v2Read(f.dir.file("none").wstring(), 0), nullptr);
}

TEST(CID3v2Read, OpenResultsAndClosedReader)
{
    TagFile f(Id3v2Writer(3).text("TIT2", U"t").build(), 4);
    // Constructed directly instead of through the factory, to see the return codes of open and the
    // behaviour of a reader that has no file yet.
    CID3v2_3Read r;
    EXPECT_EQ(title(r), L""); // closed: nothing found
    // The code is 2 both for a file that is missing and for one with no tag at the offset, so
    // callers cannot tell the two apart; 0 means success.
    EXPECT_EQ(r.open(f.dir.file("none").wstring(), 0), 2);
    EXPECT_EQ(r.open(f.path, 0), 2);
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(r.open(f.path, 4), 0);
    EXPECT_EQ(title(r), L"t");
    // Opening again closes the first file and reads the new header.
    EXPECT_EQ(r.open(f.path, 0), 2);
    // A failed open leaves no trace of the earlier tag: neither its title nor its version 0x0300
    // may still be reported.
    EXPECT_EQ(title(r), L"");
    EXPECT_EQ(r.getVersion(), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Text frames of every getter, per version

namespace
{

// Pairs a getter with the frame it reads. The three-letter identifier is used for 2.2 tags, the
// four-letter one for both 2.3 and 2.4.
struct GetterCase {
    const char* id22;
    const char* id23;
    Getter getter;
};

// One table shared by the tests below, built on the first call and returned by reference. The date
// and time rows use getDateFrame and getTimeFrame, which return the raw frame text, unlike getDate
// and getTime, which compose a formatted value.
const std::vector<GetterCase>& getterCases()
{
    static const std::vector<GetterCase> cases = {
        {"TAL", "TALB", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getAlbum(b, s); }},
        {"TP2", "TPE2", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getAlbumArtist(b, s); }},
        {"TT2", "TIT2", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getTitle(b, s); }},
        {"TP1", "TPE1", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getArtist(b, s); }},
        {"TCM", "TCOM", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getComposer(b, s); }},
        {"TBP", "TBPM", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getBpm(b, s); }},
        {"TT1", "TIT1", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getContentGroup(b, s); }},
        {"TRK", "TRCK", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getTrack(b, s); }},
        {"TPA", "TPOS", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getDisc(b, s); }},
        {"TCP", "TCMP", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getCompilation(b, s); }},
        {"TSP", "TSOP", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getSortArtist(b, s); }},
        {"TSA", "TSOA", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getSortAlbum(b, s); }},
        {"TS2", "TSO2", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getSortAlbumArtist(b, s); }},
        {"TST", "TSOT", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getSortTitle(b, s); }},
        {"TSC", "TSOC", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getSortComposer(b, s); }},
        {"TCO", "TCON", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getGenre(b, s); }},
        {"TYE", "TYER", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getYear(b, s); }},
        {"TDA", "TDAT", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getDateFrame(b, s); }},
        {"TIM", "TIME", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getTimeFrame(b, s); }},
        {"TSS", "TSSE", [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getEncoder(b, s); }},
    };
    return cases;
}

// The parameter is the major version of the tag to build.
class Id3TextFrames : public ::testing::TestWithParam<int>
{
};

} // namespace

// All frames go into a single tag, and each value contains its own identifier. A getter that picks
// a neighbouring frame therefore returns the wrong name and fails, which equal values would not
// reveal.
TEST_P(Id3TextFrames, EveryGetterReadsItsFrame)
{
    const int major = GetParam();
    Id3v2Writer w(major);
    const auto& cases = getterCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string id = major == 2 ? cases[i].id22 : cases[i].id23;
        // The text has no parentheses, so the genre getter passes it through unchanged and can
        // share this check with the plain getters. Widening the identifier character by character
        // works because it is ASCII.
        std::u32string value = U"value of " + std::u32string(id.begin(), id.end());
        // Version 2.4 is written as UTF-8 because that encoding was introduced with it; the older
        // versions get Latin-1.
        w.text(id, value, major == 4 ? Id3Encoding::Utf8 : Id3Encoding::Latin1);
    }
    TagFile f(w.padding(32).build());
    ASSERT_NE(f.reader, nullptr);
    for (const auto& c : cases) {
        const std::string id = major == 2 ? c.id22 : c.id23;
        EXPECT_EQ(get(*f.reader, c.getter), L"value of " + std::wstring(id.begin(), id.end())) << id;
    }
}

TEST_P(Id3TextFrames, MissingFramesGiveEmptyTexts)
{
    // The tag holds nothing but padding. Going through get also proves that a missing frame gives
    // a terminated empty string and the count 0, not an untouched buffer.
    TagFile f(Id3v2Writer(GetParam()).padding(100).build());
    ASSERT_NE(f.reader, nullptr);
    for (const auto& c : getterCases())
        EXPECT_EQ(get(*f.reader, c.getter), L"");
}

// Yields the suffixes V2_2, V2_3 and V2_4, so a failure names the version.
INSTANTIATE_TEST_SUITE_P(Versions, Id3TextFrames, ::testing::Values(2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "V2_" + std::to_string(info.param); });

TEST(CID3v2Read, EncoderFallsBackToEncodedBy)
{
    TagFile f(Id3v2Writer(3).text("TENC", U"encoded by").build());
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getEncoder(b, s); }), L"encoded by");
    // "TEN" is written first, yet "TSS" wins: the choice depends on the identifier, not on the
    // position in the tag.
    TagFile g(Id3v2Writer(2).text("TEN", U"by").text("TSS", U"settings").build());
    EXPECT_EQ(get(*g.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getEncoder(b, s); }), L"settings");
}

TEST(CID3v2_3Read, PublisherIsrcAndUrls)
{
    // A 2.4 tag is used although the getters belong to CID3v2_3Read. The cast below succeeds
    // through inheritance, so this covers the getters as 2.4 sees them.
    Id3v2Writer w(4);
    w.text("TPUB", U"Label").text("TSRC", U"USRC17607839");
    const std::string url = "https://example.org/a";
    w.frame("WOAF", Bytes(url.begin(), url.end()));
    Bytes withZero(url.begin(), url.end());
    withZero.push_back(0);
    // The byte after the zero shows whether the URL really ends there; without the stop, an "x" or
    // its substitute would follow the address.
    withZero.push_back('x');
    w.frame("WOAR", withZero);
    // URL frames carry no encoding byte, so 'p' is already text. The control byte 0x01 must become
    // an underscore, and 0xE9 is read as Latin-1, giving U+00E9.
    w.frame("WPUB", Bytes{'p', 0x01, 0xE9});
    TagFile f(w.build());
    auto* r = dynamic_cast<CID3v2_3Read*>(f.reader.get());
    ASSERT_NE(r, nullptr);
    wchar_t b[64];
    // Counts exclude the terminator, here and for the twelve characters of the ISRC below.
    EXPECT_EQ(r->getPublisher(b, 64), 5u);
    EXPECT_STREQ(b, L"Label");
    EXPECT_EQ(r->getIsrc(b, 64), 12u);
    EXPECT_STREQ(b, L"USRC17607839");
    r->getFileUrl(b, 64);
    EXPECT_STREQ(b, L"https://example.org/a");
    r->getArtistUrl(b, 64); // ends at the zero byte
    EXPECT_STREQ(b, L"https://example.org/a");
    r->getPublisherUrl(b, 64);
    EXPECT_STREQ(b, L"p_\u00E9");
    // Cut to the buffer.
    EXPECT_EQ(r->getFileUrl(b, 6), 5u);
    // A buffer of 6 leaves room for five characters and the terminator, hence "https" and a count
    // of 5.
    EXPECT_STREQ(b, L"https");
}

TEST(CID3v2_3Read, UrlFrameWithFormatFlagsGivesNothing)
{
    // The flag 0x40 marks the frame as encrypted in version 2.3, and the last argument is the
    // extra byte that goes with it. The content cannot be read as plain text, so the getter must
    // give an empty, terminated string.
    TagFile f(Id3v2Writer(3).frame("WPUB", Bytes{'u', 'r', 'l'}, 0x40, 0, Bytes{1}).build());
    auto* r = dynamic_cast<CID3v2_3Read*>(f.reader.get());
    ASSERT_NE(r, nullptr);
    wchar_t b[16];
    EXPECT_EQ(r->getPublisherUrl(b, 16), 0u);
    EXPECT_STREQ(b, L"");
}

// ---------------------------------------------------------------------------------------------------------------
// Encodings

namespace
{

// One way of writing the text of a frame. The mark's byte order is chosen with bigEndianMark,
// which matters for Utf16Bom; plain Utf16BE has no mark and a fixed order.
struct EncodingCase {
    const char* name;
    Id3Encoding encoding;
    bool bigEndianMark;
    std::u32string text;
};

class Id3Encodings : public ::testing::TestWithParam<EncodingCase>
{
};

} // namespace

// The expected value is the same text that went in, so a row needs no separate expectation.
// Version 2.4 is used because it allows all four encodings.
TEST_P(Id3Encodings, DecodeToTheSameText)
{
    const EncodingCase& c = GetParam();
    TagFile f(Id3v2Writer(4).text("TIT2", c.text, c.encoding, c.bigEndianMark).build());
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(title(*f.reader), toWide(c.text));
}

// U+1D11E and U+1F3B5 lie above U+FFFF. In the UTF-16 rows they are surrogate pairs, D834 DD1E for
// the first, which must be joined into one character; in UTF-8 they take four bytes. The first row
// covers the upper end of Latin-1 with U+00FF.
INSTANTIATE_TEST_SUITE_P(
    Table, Id3Encodings,
    ::testing::Values(EncodingCase{"latin1", Id3Encoding::Latin1, false, U"Caf\u00E9 \u00FF"},
                      EncodingCase{"utf16le", Id3Encoding::Utf16Bom, false, U"K\u00F6ln \u65E5\u672C"},
                      EncodingCase{"utf16be", Id3Encoding::Utf16Bom, true, U"K\u00F6ln \u65E5\u672C"},
                      EncodingCase{"utf16pair", Id3Encoding::Utf16Bom, false, U"clef \U0001D11E!"},
                      EncodingCase{"utf16bePlain", Id3Encoding::Utf16BE, false, U"\u00C5ngstr\u00F6m \U0001F3B5"},
                      EncodingCase{"utf8", Id3Encoding::Utf8, false, U"\u00E9t\u00E9 \u97F3\u697D \U0001F3B5"}),
    testsupport::byName);

TEST(CID3v2Read, Latin1ControlBytesBecomeUnderscores)
{
    // The leading 0 selects Latin-1. The bytes 0x09 and 0x85 come from the two control ranges,
    // below 0x20 and from 0x80 to 0x9F, and each becomes one underscore, while 0xE9 stays a
    // letter.
    TagFile f(Id3v2Writer(3).frame("TIT2", Bytes{0, 'A', 0x09, 0x85, 0xE9}).build());
    EXPECT_EQ(title(*f.reader), L"A__\u00E9");
}

TEST(CID3v2Read, UnknownEncodingAndEmptyFramesGiveNothing)
{
    // Encoding bytes run from 0 to 3, so 4 is undefined and its text is dropped rather than
    // guessed. The other two frames consist of the encoding byte alone; with 1, even the byte
    // order mark is missing.
    TagFile f(Id3v2Writer(3).frame("TIT2", Bytes{4, 'a', 'b'}).frame("TALB", Bytes{0}).frame("TPE1", Bytes{1}).build());
    EXPECT_EQ(title(*f.reader), L"");
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getAlbum(b, s); }), L"");
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getArtist(b, s); }), L"");
}

TEST(CID3v2Read, TextStopsAtTheFirstTerminator)
{
    // Version 2.4 separates several values with a terminator; the first is the frame's text.
    Bytes data{3, 'o', 'n', 'e', 0, 't', 'w', 'o'};
    TagFile f(Id3v2Writer(4).frame("TIT2", data).build());
    EXPECT_EQ(title(*f.reader), L"one");
    // After the mark come 61 00 and then 00 00. The terminator has to be searched in whole
    // two-byte units: a byte-wise search would already find a pair of zeros starting at the high
    // byte of 'a'. The second value begins with its own mark.
    Bytes wide{1, 0xFF, 0xFE, 'a', 0, 0, 0, 0xFF, 0xFE, 'b', 0};
    TagFile g(Id3v2Writer(4).frame("TIT2", wide).build());
    EXPECT_EQ(title(*g.reader), L"a");
}

TEST(CID3v2Read, TextIsCutToTheCallersBuffer)
{
    TagFile f(Id3v2Writer(3).text("TIT2", U"abcdefgh").build());
    // The size counts the terminator, so 4 gives three characters and 1 gives none. get also
    // checks the element behind the buffer each time.
    EXPECT_EQ(get(
                  *f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getTitle(b, s); }, 4),
              L"abc");
    EXPECT_EQ(get(
                  *f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getTitle(b, s); }, 1),
              L"");
    // With size 0 not even a terminator can be written, so the null pointer must not be touched.
    EXPECT_EQ(f.reader->getTitle(nullptr, 0), 0u);
}

// Long texts: 511 bytes at most are decoded, cut on a character boundary.
TEST(CID3v2Read, LongLatin1TextYieldsItsFirst511Bytes)
{
    // The helper's buffer takes 1024 characters, so the cut at 511 can only come from the reader's
    // own limit.
    const std::u32string text(600, U'x');
    TagFile f(Id3v2Writer(3).text("TIT2", text).build());
    EXPECT_EQ(title(*f.reader), std::wstring(511, L'x'));
}

TEST(CID3v2Read, LongUtf8TextIsCutOnACharacterBoundary)
{
    // 200 three-byte characters: 511 bytes hold 170 whole characters and one byte of the next.
    const std::u32string text(200, U'\u3042');
    TagFile f(Id3v2Writer(4).text("TIT2", text, Id3Encoding::Utf8).build());
    // 170 characters take 510 bytes. The one byte left over starts a character that cannot be
    // completed, and it is dropped without a substitute.
    EXPECT_EQ(title(*f.reader), std::wstring(170, L'\u3042'));
    // Four-byte characters: 127 whole ones (508 bytes) and three bytes of the next.
    const std::u32string emoji(150, U'\U0001F3B5');
    TagFile g(Id3v2Writer(4).text("TIT2", emoji, Id3Encoding::Utf8).build());
    // The same character as one wide literal, which again relies on a 32-bit wchar_t.
    EXPECT_EQ(title(*g.reader), std::wstring(127, L'\U0001F3B5'));
}

TEST(CID3v2Read, LongUtf16TextDoesNotSplitASurrogatePair)
{
    // After the mark, 511 bytes hold 255 units: 254 letters and the first half of a pair.
    std::u32string text(254, U'a');
    // The twenty pairs push the text well past the limit: 254 + 40 units make 588 bytes. What
    // matters is the unit right after the letters, a high half whose partner lies beyond the cut.
    text += std::u32string(20, U'\U0001D11E');
    TagFile f(Id3v2Writer(4).text("TIT2", text, Id3Encoding::Utf16Bom).build());
    // The lone half must vanish entirely, leaving exactly the letters.
    EXPECT_EQ(title(*f.reader), std::wstring(254, L'a'));
    // Without a mark (UTF-16BE) the 255 units are 253 letters and one whole pair.
    std::u32string be(253, U'b');
    // One letter fewer moves the first pair so that it ends exactly at the limit, 253 + 2 = 255
    // units, and it must then be kept whole.
    be += std::u32string(20, U'\U0001D11E');
    TagFile g(Id3v2Writer(4).text("TIT2", be, Id3Encoding::Utf16BE).build());
    EXPECT_EQ(title(*g.reader), std::wstring(253, L'b') + L"\U0001D11E");
}

// ---------------------------------------------------------------------------------------------------------------
// Genres

namespace
{

// The genre text as stored in the frame and the name that getGenre should return for it.
struct V2GenreCase {
    std::u32string text;
    std::wstring expected;
};

class Id3Genres : public ::testing::TestWithParam<V2GenreCase>
{
};

} // namespace

TEST_P(Id3Genres, ResolvedByTheId3v1List)
{
    // The same table has to hold for each reader, so the versions are looped here instead of
    // multiplying the parameter rows. The streamed version number tells which one failed.
    for (int major : {2, 3, 4}) {
        TagFile f(Id3v2Writer(major).text(major == 2 ? "TCO" : "TCON", GetParam().text).build());
        EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getGenre(b, s); }),
                  GetParam().expected)
            << major;
    }
}

// Only a closed parenthesis at the start is resolved; "17", "((17)" and "(1" stay as written.
// Numbers 0 to 125 map to names, and 126, 200, -1 or a number too large for an integer return the
// original text. A plus sign is accepted, so "(+8)" is Jazz, and "(x)" has no digits, counts as 0
// and gives Blues. The codes RX and CR stand for Remix and Cover.
INSTANTIATE_TEST_SUITE_P(Table, Id3Genres,
                         ::testing::Values(V2GenreCase{U"(17)", L"Rock"}, V2GenreCase{U"(17)Rock", L"Rock"},
                                           V2GenreCase{U"(0)", L"Blues"}, V2GenreCase{U"(125)", L"Dance Hall"},
                                           V2GenreCase{U"(67)", L"Psychadelic"}, V2GenreCase{U"(RX)", L"Remix"},
                                           V2GenreCase{U"(CR)", L"Cover"}, V2GenreCase{U"(200)", L"(200)"},
                                           V2GenreCase{U"(126)", L"(126)"}, V2GenreCase{U"(-1)", L"(-1)"},
                                           V2GenreCase{U"(99999999999999999999)", L"(99999999999999999999)"},
                                           V2GenreCase{U"Jazz", L"Jazz"}, V2GenreCase{U"17", L"17"},
                                           V2GenreCase{U"((17)", L"((17)"}, V2GenreCase{U"(1", L"(1"},
                                           V2GenreCase{U"(+8)", L"Jazz"}, V2GenreCase{U"(x)", L"Blues"}),
                         [](const ::testing::TestParamInfo<V2GenreCase>& info) {
                             // GoogleTest requires unique names made of letters, digits and
                             // underscores, and texts such as "(17)" and "17" do not meet that by
                             // themselves; the index is therefore passed along.
                             return testsupport::paramName(info.index, {testsupport::asciiOf(info.param.text)});
                         });

// ---------------------------------------------------------------------------------------------------------------
// Header variants: extended headers, unsynchronisation, compression, footer, padding

TEST(CID3v2_3Read, ExtendedHeaderOfSixBytesIsSkipped)
{
    TagFile f(Id3v2Writer(3).extendedHeader(6).text("TIT2", U"after ext").build());
    ASSERT_NE(f.reader, nullptr);
    // In version 2.3 the size of the extended header does not count its own four bytes, so the
    // frames start at 10 + 4 + 6 = 20.
    EXPECT_EQ(f.reader->getFramesStart(), 10 + 4 + 6);
    EXPECT_EQ(title(*f.reader), L"after ext");
}

TEST(CID3v2_4Read, ExtendedHeaderWithSyncsafeSizeIsSkipped)
{
    TagFile f(Id3v2Writer(4).extendedHeader(2).text("TIT2", U"after ext").build());
    ASSERT_NE(f.reader, nullptr);
    // In version 2.4 the size covers the whole extended header including the size field, so six
    // bytes are skipped and the frames start at 16. Applying the 2.3 rule here would overshoot by
    // four bytes.
    EXPECT_EQ(f.reader->getFramesStart(), 10 + 6);
    EXPECT_EQ(title(*f.reader), L"after ext");
}

TEST(CID3v2_4Read, FrameOf200BytesUsesASyncsafeSize)
{
    // 199 letters plus the encoding byte make 200, the interesting case because a size below 128
    // looks the same in both notations.
    const std::u32string text(199, U'z');
    // The second frame proves the step: 00 00 01 48 is 1 * 128 + 72 = 200 with seven bits per
    // byte, but read as a plain number it would be 328 and the search would land past "TALB".
    const Bytes tag = Id3v2Writer(4).text("TIT2", text).text("TALB", U"next").build();
    // The size field of the first frame: 00 00 01 48.
    EXPECT_EQ(Bytes(tag.begin() + 14, tag.begin() + 18), (Bytes{0, 0, 1, 0x48}));
    TagFile f(tag);
    EXPECT_EQ(title(*f.reader), toWide(text));
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getAlbum(b, s); }), L"next");
}

// Such a tag is still recognised, and its flags can be read, but each lookup behaves as if the tag
// were empty. Callers see missing values, not a failed open.
TEST(CID3v2Read, UnsynchronisedTagsOpenButYieldNoFrames)
{
    for (int major : {2, 3, 4}) {
        TagFile f(Id3v2Writer(major).text(major == 2 ? "TT2" : "TIT2", U"hidden\u00FF").unsynchronised().build());
        ASSERT_NE(f.reader, nullptr) << major;
        EXPECT_EQ(f.reader->getFlags() & 0x80, 0x80);
        EXPECT_EQ(title(*f.reader), L"") << major;
        EXPECT_EQ(f.reader->getAttachedPicture(nullptr, 0), 0);
    }
}

TEST(CID3v2Read, CompressedVersion22TagYieldsNoFrames)
{
    // In a 2.2 header the bit 0x40 means that the whole tag is compressed; in 2.3 and 2.4 the same
    // bit announces an extended header, so its meaning has to depend on the version.
    TagFile f(Id3v2Writer(2).text("TT2", U"packed").headerFlags(0x40).build());
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(title(*f.reader), L"");
}

TEST(CID3v2_4Read, FooterChangesNothing)
{
    // The footer is a ten-byte copy of header data behind the frames, announced by a header flag;
    // neither may disturb the search for a frame.
    TagFile f(Id3v2Writer(4).text("TIT2", U"with footer").footer().build());
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(title(*f.reader), L"with footer");
}

TEST(CID3v2Read, PaddingEndsTheSearch)
{
    // A frame written after the padding is not found.
    Bytes tag = Id3v2Writer(3).text("TALB", U"a").padding(20).build();
    const Bytes late = Id3v2Writer(3).text("TIT2", U"late").build();
    // Drops the ten-byte header of the second tag, so that only its frame is appended behind the
    // padding.
    tag.insert(tag.end(), late.begin() + 10, late.end());
    // The size field must cover the appended frame. Otherwise the frame would lie outside the tag,
    // and the test would pass because of the tag's end instead of the padding. The size excludes
    // the ten header bytes and is stored in bytes 6 to 9.
    const Bytes size = testsupport::syncsafe(static_cast<uint32_t>(tag.size() - 10));
    std::copy(size.begin(), size.end(), tag.begin() + 6);
    TagFile f(tag);
    EXPECT_EQ(title(*f.reader), L"");
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getAlbum(b, s); }), L"a");
}

TEST(CID3v2Read, FramesWithFormatFlagsAreNotReadButSteppedOver)
{
    // 2.3: encryption (0x40) adds one byte, counted in the frame size.
    TagFile f(Id3v2Writer(3)
                  .frame("TIT2", Bytes{0, 's', 'e', 'c', 'r', 'e', 't'}, 0x40, 0, Bytes{0x80})
                  .text("TALB", U"visible")
                  .build());
    // The flagged frame occupies eight bytes, seven of data and one added. The title is withheld,
    // yet the size must be used in full to land on the next frame, which the album check confirms.
    EXPECT_EQ(title(*f.reader), L"");
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getAlbum(b, s); }), L"visible");
    // 2.4: a data length indicator (0x01) adds four bytes.
    TagFile g(Id3v2Writer(4)
                  .frame("TPE1", Bytes{0, 'x', 'y'}, 0x01, 0, testsupport::syncsafe(3))
                  .text("TIT2", U"after")
                  .build());
    // Here the frame holds four added bytes and three of data. Finding "after" shows that the step
    // covers all seven.
    EXPECT_EQ(get(*g.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getArtist(b, s); }), L"");
    EXPECT_EQ(title(*g.reader), L"after");
}

TEST(CID3v2Read, TagClaimingMoreThanTheFileIsClamped)
{
    // The header claims 200 MB; the file ends within the last frame.
    Bytes tag = Id3v2Writer(3).text("TALB", U"whole").text("TIT2", U"truncated text").claimedSize(200000000).build();
    // The five bytes removed are " text", which leaves "truncated" as the part still in the file.
    tag.erase(tag.end() - 5, tag.end());
    // No trailing bytes, so the file ends inside the frame as intended.
    TagFile f(tag, 0, 0);
    ASSERT_NE(f.reader, nullptr);
    // The end is the file size and not the claimed 200 MB, so later reads and searches are bounded
    // by bytes that exist.
    EXPECT_EQ(f.reader->getTagEnd(), static_cast<int64_t>(tag.size()));
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getAlbum(b, s); }), L"whole");
    EXPECT_EQ(title(*f.reader), L"truncated");
}

TEST(CID3v2Read, FrameLongerThanTheTagIsReadAsFarAsTheTagGoes)
{
    Bytes tag = Id3v2Writer(3).text("TIT2", U"abcdef").build();
    // Byte 17 is the low byte of the frame size: ten header bytes, four of the identifier, then
    // the size in bytes 14 to 17. The true size is 7, one encoding byte and six letters.
    tag[17] = 100; // frame size 100 inside a tag of 17 bytes
    // The 50 bytes of 0xFF after the tag would show up as extra characters if the reader trusted
    // the frame size or stopped only at the end of the file.
    TagFile f(tag, 0, 50);
    EXPECT_EQ(title(*f.reader), L"abcdef");
}

TEST(CID3v2Read, TruncatedHeaderAtTheEndOfTheFile)
{
    // The file stops after the major version, so revision, flags and size are all absent. A short
    // header does not count as an error as long as "ID3" is there.
    TagFile f(Bytes{'I', 'D', '3', 3}, 0, 0);
    // The missing bytes read as zeros: an empty tag with no frames.
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(f.reader->getVersion(), 0x0300);
    EXPECT_EQ(title(*f.reader), L"");
}

// ---------------------------------------------------------------------------------------------------------------
// User texts

TEST(CID3v2Read, UserTextsAreMatchedByDescription)
{
    // "guitarist" is also the end of "sort guitarist", and both are present, so the whole
    // description has to match and not a part of it. The lower-case gain comes first in the tag,
    // where a comparison ignoring case would take it by mistake.
    Id3v2Writer w(3);
    w.userText("TXXX", U"replaygain_track_gain", U"-1.00 dB"); // case differs
    w.userText("TXXX", U"REPLAYGAIN_TRACK_GAIN", U"-6.48 dB");
    w.userText("TXXX", U"REPLAYGAIN_TRACK_PEAK", U"0.988");
    w.userText("TXXX", U"REPLAYGAIN_ALBUM_GAIN", U"-7.01 dB");
    w.userText("TXXX", U"REPLAYGAIN_ALBUM_PEAK", U"1.000");
    w.userText("TXXX", U"guitarist", U"Someone");
    w.userText("TXXX", U"sort guitarist", U"One, Some");
    TagFile f(w.build());
    auto& r = *f.reader;
    EXPECT_EQ(get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getTrackGain(b, s); }), L"-6.48 dB");
    EXPECT_EQ(get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getTrackPeak(b, s); }), L"0.988");
    EXPECT_EQ(get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getAlbumGain(b, s); }), L"-7.01 dB");
    EXPECT_EQ(get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getAlbumPeak(b, s); }), L"1.000");
    EXPECT_EQ(get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getGuitarist(b, s); }), L"Someone");
    EXPECT_EQ(get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getSortGuitarist(b, s); }), L"One, Some");
}

TEST(CID3v2Read, OnlyLatin1UserTextsAreUnderstood)
{
    // The descriptions are spelled correctly in both frames; only their encoding differs from
    // Latin-1, and that alone makes the lookups come back empty.
    Id3v2Writer w(4);
    w.userText("TXXX", U"REPLAYGAIN_TRACK_GAIN", U"-6.48 dB", Id3Encoding::Utf16Bom);
    w.userText("TXXX", U"REPLAYGAIN_ALBUM_GAIN", U"-1 dB", Id3Encoding::Utf8);
    // A format-flagged frame is passed over, and the search goes on to the next.
    w.frame("TXXX", Bytes{0,   'R', 'E', 'P', 'L', 'A', 'Y', 'G', 'A', 'I', 'N', '_',
                          'T', 'R', 'A', 'C', 'K', '_', 'P', 'E', 'A', 'K', 0,   '9'},
            0x04, 0, Bytes{1});
    // The flagged frame before this one has the same description and the value "9", so getting
    // "0.5" proves that the search neither used it nor gave up at it.
    w.userText("TXXX", U"REPLAYGAIN_TRACK_PEAK", U"0.5");
    TagFile f(w.build());
    auto& r = *f.reader;
    EXPECT_EQ(get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getTrackGain(b, s); }), L"");
    EXPECT_EQ(get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getAlbumGain(b, s); }), L"");
    EXPECT_EQ(get(r, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getTrackPeak(b, s); }), L"0.5");
}

TEST(CID3v2Read, Version22UserTexts)
{
    // Version 2.2 keeps the same content, encoding byte, description, zero, value, under the
    // three-letter identifier "TXX".
    TagFile f(Id3v2Writer(2).userText("TXX", U"REPLAYGAIN_ALBUM_PEAK", U"0.75").build());
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getAlbumPeak(b, s); }), L"0.75");
}

TEST(CID3v2Read, UserTextWithoutValueOrTerminator)
{
    // The description matches but fills the frame to its last byte, with neither the separating
    // zero nor a value. The result must be empty, not the bytes that follow the frame.
    TagFile f(Id3v2Writer(3)
                  .frame("TXXX", Bytes{0,   'R', 'E', 'P', 'L', 'A', 'Y', 'G', 'A', 'I', 'N',
                                       '_', 'T', 'R', 'A', 'C', 'K', '_', 'G', 'A', 'I', 'N'})
                  .build());
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& x, wchar_t* b, size_t s) { return x.getTrackGain(b, s); }), L"");
}

// ---------------------------------------------------------------------------------------------------------------
// Composed date and time

namespace
{

// Frames to write and the composed texts expected from them. Unknown parts stay as blanks between
// fixed separators, so an empty date is ten characters wide and an empty time eight.
struct DateCase {
    int major;
    std::vector<std::pair<std::string, std::u32string>> frames;
    std::wstring date;
    std::wstring time;
};

class Id3DateTime : public ::testing::TestWithParam<DateCase>
{
};

} // namespace

TEST_P(Id3DateTime, Composed)
{
    const DateCase& c = GetParam();
    Id3v2Writer w(c.major);
    for (const auto& [id, text] : c.frames)
        w.text(id, text);
    TagFile f(w.build());
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getDate(b, s); }), c.date);
    EXPECT_EQ(get(*f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getTime(b, s); }), c.time);
}

// "TDAT" stores day before month, so "0304" becomes 04-03 in the date. "TIME" has no seconds, and
// the older versions fill in 00, whereas 2.4 leaves seconds missing from "TDRC" blank. A 2.3 year
// shorter than four characters is returned as it stands and the day is ignored, giving "99"; a
// longer one is cut to four. In 2.4 a "TDRC" that is too short gives the blank date.
INSTANTIATE_TEST_SUITE_P(
    Table, Id3DateTime,
    ::testing::Values(DateCase{3, {{"TYER", U"2001"}, {"TDAT", U"0304"}}, L"2001-04-03", L"  :  :  "},
                      DateCase{3, {{"TYER", U"2001"}}, L"2001-  -  ", L"  :  :  "},
                      DateCase{3, {{"TDAT", U"0304"}, {"TIME", U"1234"}}, L"    -04-03", L"12:34:00"},
                      DateCase{3, {}, L"    -  -  ", L"  :  :  "},
                      DateCase{3, {{"TYER", U"99"}, {"TDAT", U"0304"}}, L"99", L"  :  :  "},
                      DateCase{3, {{"TYER", U"20011"}}, L"2001-  -  ", L"  :  :  "},
                      // A 2.3 reader takes the year from "TDRC" when "TYER" is missing.
                      DateCase{3, {{"TDRC", U"1999-12-31"}}, L"1999-  -  ", L"  :  :  "},
                      DateCase{2, {{"TYE", U"1987"}, {"TDA", U"2512"}, {"TIM", U"0905"}}, L"1987-12-25", L"09:05:00"},
                      DateCase{4, {{"TDRC", U"2001-04-03T12:34:56"}}, L"2001-04-03", L"12:34:56"},
                      DateCase{4, {{"TDRC", U"2001-04-03T12:34"}}, L"2001-04-03", L"12:34:  "},
                      DateCase{4, {{"TDRC", U"2001-04"}}, L"2001-04-  ", L"  :  :  "},
                      DateCase{4, {{"TDRC", U"2001"}}, L"2001-  -  ", L"  :  :  "},
                      DateCase{4, {{"TDRC", U"99"}}, L"    -  -  ", L"  :  :  "},
                      // 2.4 ignores the 2.3 frames.
                      DateCase{4, {{"TYER", U"2001"}, {"TDAT", U"0304"}}, L"    -  -  ", L"  :  :  "}),
    [](const ::testing::TestParamInfo<DateCase>& info) {
        const auto& c = info.param;
        // The composed texts contain blanks, colons and dashes and repeat between rows, so the
        // index is needed to keep the names distinct.
        return testsupport::paramName(
            info.index, {"V2_" + std::to_string(c.major), testsupport::asciiOf(c.date), testsupport::asciiOf(c.time)});
    });

TEST(CID3v2Read, ComposedDateIsCutToTheBuffer)
{
    TagFile f(Id3v2Writer(4).text("TDRC", U"2001-04-03").build());
    // Composed values follow the same rule as frame texts: size 5 holds "2001" and the terminator.
    EXPECT_EQ(get(
                  *f.reader, [](CID3v2Read& r, wchar_t* b, size_t s) { return r.getDate(b, s); }, 5),
              L"2001");
}

// ---------------------------------------------------------------------------------------------------------------
// Pictures

TEST(CID3v2Read, ApicWithUtf16DescriptionGivesThePngData)
{
    const Bytes png = pngBytes(300);
    TagFile f(Id3v2Writer(3).text("TIT2", U"t").apic("image/png", 3, U"Cover", png, Id3Encoding::Utf16Bom).build());
    // The size covers the image bytes alone; encoding, MIME type, picture type and description in
    // front of them are not counted.
    EXPECT_EQ(f.reader->getAttachedPicture(nullptr, 0), 300);
    EXPECT_EQ(readPicture(*f.reader), png);
}

namespace
{

// A tag version with the encoding and text of a picture description. The description decides where
// the image data begins.
struct PictureCase {
    const char* name;
    int major;
    Id3Encoding encoding;
    std::u32string description;
};

class Id3Pictures : public ::testing::TestWithParam<PictureCase>
{
};

} // namespace

// A wrong end of the description shifts the image, so comparing all bytes exposes it. The row with
// "A" in UTF-16BE is the sharp one: it is stored as 00 41 00 00, and a search for a single zero
// byte would stop at its first byte. Empty descriptions must still have their terminator skipped.
TEST_P(Id3Pictures, DescriptionIsSkippedInEveryEncoding)
{
    const PictureCase& c = GetParam();
    const Bytes jpeg = jpegBytes(257);
    Id3v2Writer w(c.major);
    // Version 2.2 names the format with three letters, while later versions use a MIME type, so
    // the two frames have different layouts in front of the description.
    if (c.major == 2)
        w.pic("JPG", 3, c.description, jpeg, c.encoding);
    else
        w.apic("image/jpeg", 3, c.description, jpeg, c.encoding);
    TagFile f(w.build());
    EXPECT_EQ(readPicture(*f.reader), jpeg);
}

INSTANTIATE_TEST_SUITE_P(Table, Id3Pictures,
                         ::testing::Values(PictureCase{"v22latin1", 2, Id3Encoding::Latin1, U"front"},
                                           PictureCase{"v22utf16", 2, Id3Encoding::Utf16Bom, U"front"},
                                           PictureCase{"v23latin1", 3, Id3Encoding::Latin1, U""},
                                           PictureCase{"v23utf16", 3, Id3Encoding::Utf16Bom, U"Cover"},
                                           PictureCase{"v23utf16empty", 3, Id3Encoding::Utf16Bom, U""},
                                           PictureCase{"v24utf16be", 4, Id3Encoding::Utf16BE, U"A"},
                                           PictureCase{"v24utf8", 4, Id3Encoding::Utf8, U"\u00E9cran"}),
                         testsupport::byName);

TEST(CID3v2Read, Version22PicturesMustBeJpegOrPng)
{
    const Bytes png = pngBytes(64);
    // The GIF is passed over although it comes first and has picture type 3. The PNG is taken with
    // type 0, so the type does not stand in its way.
    TagFile f(Id3v2Writer(2).pic("GIF", 3, U"", Bytes(40, 1)).pic("PNG", 0, U"", png).build());
    EXPECT_EQ(readPicture(*f.reader), png);
    TagFile g(Id3v2Writer(2).pic("BMP", 3, U"", Bytes(40, 1)).build());
    EXPECT_EQ(g.reader->getAttachedPicture(nullptr, 0), 0);
}

// The size passed in must equal the picture size exactly. Any caller therefore has to ask for the
// size first, as readPicture does; guessing a generous buffer yields no picture.
TEST(CID3v2Read, PictureBufferRules)
{
    const Bytes png = pngBytes(100);
    TagFile f(Id3v2Writer(4).apic("image/png", 3, U"", png).build());
    auto& r = *f.reader;
    // A larger buffer is zero-filled and receives nothing.
    Bytes larger(150, 0xEE);
    EXPECT_EQ(r.getAttachedPicture(larger.data(), 150), 0);
    EXPECT_EQ(larger, Bytes(150, 0));
    // A smaller buffer is never written past its size.
    Bytes guarded(60, 0xEE);
    EXPECT_EQ(r.getAttachedPicture(guarded.data(), 50), 0);
    // The array has 60 bytes but only 50 are announced, so the last ten act as a guard. What the
    // first 50 contain is left open here.
    EXPECT_EQ(Bytes(guarded.begin() + 50, guarded.end()), Bytes(10, 0xEE));
    // The exact size receives the data.
    Bytes exact(100, 0);
    EXPECT_EQ(r.getAttachedPicture(exact.data(), 100), 100);
    EXPECT_EQ(exact, png);
}

TEST(CID3v2Read, NoPictureZeroFillsTheBuffer)
{
    TagFile f(Id3v2Writer(3).text("TIT2", U"t").build());
    // Filled with 0xEE beforehand, so that the check for zeros shows the buffer was really cleared
    // and old content cannot be mistaken for an image.
    Bytes buffer(16, 0xEE);
    EXPECT_EQ(f.reader->getAttachedPicture(buffer.data(), 16), 0);
    EXPECT_EQ(buffer, Bytes(16, 0));
}

TEST(CID3v2Read, PictureFramesWithFormatFlagsArePassedOver)
{
    const Bytes png = pngBytes(80);
    Bytes flagged{0};
    const std::string mime = "image/jpeg";
    flagged.insert(flagged.end(), mime.begin(), mime.end());
    // These three bytes are the end of the MIME type, picture type 3 and an empty description. The
    // frame is complete and well formed, so only the format flag can disqualify it.
    flagged.insert(flagged.end(), {0, 3, 0});
    const Bytes jpeg = jpegBytes(50);
    flagged.insert(flagged.end(), jpeg.begin(), jpeg.end());
    // The flag 0x80 means compression in version 2.3 and brings four extra bytes with the
    // uncompressed size. The reader must go on to the second picture instead of returning
    // compressed data.
    TagFile f(Id3v2Writer(3)
                  .frame("APIC", flagged, 0x80, 0, testsupport::bigEndian(60, 4))
                  .apic("image/png", 4, U"", png)
                  .build());
    EXPECT_EQ(readPicture(*f.reader), png);
}

TEST(CID3v2Read, MimeOrDescriptionRunningPastTheFrameDoesNotQualify)
{
    // The MIME type has no terminator inside its frame; the bytes of the next frame must not be taken for it.
    Bytes noMimeEnd{0, 'i', 'm', 'a', 'g', 'e'};
    const Bytes png = pngBytes(40);
    // The unterminated frame comes first, with a good picture behind it: the search has to reject
    // the one and still find the other.
    TagFile f(Id3v2Writer(3).frame("APIC", noMimeEnd).apic("image/png", 3, U"", png).build());
    EXPECT_EQ(readPicture(*f.reader), png);
    // A description without terminator.
    Bytes noDescEnd{1, 'i', 'm', 'g', 0, 3, 0xFF, 0xFE, 'a', 0, 'b'};
    // After the mark there is one whole unit and a single leftover byte, so no two-byte terminator
    // exists inside the frame. It is the only picture, hence the size 0.
    TagFile g(Id3v2Writer(4).frame("APIC", noDescEnd).build());
    EXPECT_EQ(g.reader->getAttachedPicture(nullptr, 0), 0);
}

TEST(CID3v2Read, PictureIsClampedToTheEndOfATruncatedFile)
{
    const Bytes jpeg = jpegBytes(1000);
    Bytes tag = Id3v2Writer(3).apic("image/jpeg", 3, U"", jpeg).build();
    tag.erase(tag.end() - 400, tag.end()); // the file ends inside the picture
    TagFile f(tag, 0, 0);
    // The size query already reports what the file can deliver, 1000 - 400 = 600, rather than the
    // size in the frame. The two-step protocol then works unchanged on a truncated file.
    const int64_t size = f.reader->getAttachedPicture(nullptr, 0);
    EXPECT_EQ(size, 600);
    Bytes out(static_cast<size_t>(size));
    EXPECT_EQ(f.reader->getAttachedPicture(out.data(), size), size);
    EXPECT_EQ(out, Bytes(jpeg.begin(), jpeg.begin() + 600));
}

TEST(CID3v2Read, PicturesOver16MiBAreRefused)
{
    // One byte more than 16 MiB, 16777217. A picture of exactly 16 MiB is not tried here.
    const size_t big = 16 * 1024 * 1024 + 1;
    Bytes picture(big, 0x55);
    // The data begins like a JPEG, so that the size is the only reason left to refuse it.
    picture[0] = 0xFF;
    picture[1] = 0xD8;
    const Bytes small = pngBytes(32);
    TagFile f(Id3v2Writer(4).apic("image/jpeg", 3, U"", picture).apic("image/png", 3, U"", small).build(), 0, 0);
    // The oversized picture is passed over; the next one qualifies.
    EXPECT_EQ(readPicture(*f.reader), small);
    TagFile g(Id3v2Writer(4).apic("image/jpeg", 3, U"", picture).build(), 0, 0);
    EXPECT_EQ(g.reader->getAttachedPicture(nullptr, 0), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Filling a tag record

TEST(MetadataTagFromId3, EveryFieldFromAVersion23Tag)
{
    // Fills nearly all fields at once, so a value that lands in the wrong field shows up. The two
    // blanks after "Album" check that trailing blanks are trimmed.
    Id3v2Writer w(3);
    w.text("TALB", U"Album  ").text("TPE1", U"Artist").text("TIT2", U"Title").text("TCON", U"(17)");
    w.text("TCMP", U"1").text("TCOM", U"Composer").text("TSOC", U"Composer, The").text("TSSE", U"LAME");
    w.text("TYER", U"2001").text("TDAT", U"0304").text("TIME", U"1234").text("TPE2", U"Band");
    w.text("TRCK", U"3/12").text("TPOS", U"1/2").text("TSOA", U"sort album").text("TSOT", U"sort title");
    w.text("TSO2", U"sort band").text("TSOP", U"sort artist").text("TSRC", U"ISRC1").text("TPUB", U"Pub");
    w.userText("TXXX", U"REPLAYGAIN_TRACK_GAIN", U"-1 dB").userText("TXXX", U"REPLAYGAIN_TRACK_PEAK", U"0.9");
    w.userText("TXXX", U"REPLAYGAIN_ALBUM_GAIN", U"-2 dB").userText("TXXX", U"REPLAYGAIN_ALBUM_PEAK", U"0.8");
    w.frame("WPUB", Bytes{'w', 'w', 'w'});
    TagFile f(w.build());
    MetadataTag tag;
    // No frame supplies a location, so setFromTagReader must leave the value that was set before.
    tag.setField(kMetaLocation, L"untouched", false);
    tag.setFromTagReader(*f.reader);
    // Some entries are less obvious: the encoder text lands in the comment, the year stays empty
    // although "TYER" is present because it goes into the date, and the publisher URL is not
    // filled by this call.
    const std::vector<std::pair<int, std::wstring>> expected = {{kMetaTitle, L"Title"},
                                                                {kMetaArtist, L"Artist"},
                                                                {kMetaAlbum, L"Album"},
                                                                {kMetaGenre, L"Rock"},
                                                                {kMetaCompilation, L"1"},
                                                                {kMetaLocation, L"untouched"},
                                                                {kMetaDate, L"2001-04-03"},
                                                                {kMetaTime, L"12:34:00"},
                                                                {kMetaArtworkPath, L""},
                                                                {kMetaComment, L"LAME"},
                                                                {kMetaAlbumArtist, L"Band"},
                                                                {kMetaSortAlbum, L"sort album"},
                                                                {kMetaSortTitle, L"sort title"},
                                                                {kMetaSortAlbumArtist, L"sort band"},
                                                                {kMetaSortArtist, L"sort artist"},
                                                                {kMetaTrack, L"3/12"},
                                                                {kMetaDisc, L"1/2"},
                                                                {kMetaTrackGain, L"-1 dB"},
                                                                {kMetaTrackPeak, L"0.9"},
                                                                {kMetaAlbumGain, L"-2 dB"},
                                                                {kMetaAlbumPeak, L"0.8"},
                                                                {kMetaIsrc, L"ISRC1"},
                                                                {kMetaPublisher, L"Pub"},
                                                                {kMetaPublisherUrl, L""},
                                                                {kMetaComposer, L"Composer"},
                                                                {kMetaSortComposer, L"Composer, The"},
                                                                {kMetaYear, L""}};
    // Guards the table itself: a row lost or added by accident fails here instead of silently
    // changing what is covered.
    ASSERT_EQ(expected.size(), 27u);
    for (const auto& [index, text] : expected)
        EXPECT_EQ(tag.getField(index), text) << index;
    // A separate call fills the publisher URL, so both calls are needed to get all values of a
    // reader.
    tag.setFieldFromTagReader(f.reader.get());
    EXPECT_EQ(tag.getField(kMetaPublisherUrl), L"www");
}

TEST(MetadataTagFromId3, MissingFramesKeepFieldsAndTheMasksAreTrimmed)
{
    TagFile f(Id3v2Writer(4).text("TIT2", U"only title").build());
    MetadataTag tag;
    tag.setField(kMetaArtist, L"kept", false);
    tag.setFromTagReader(*f.reader);
    EXPECT_EQ(tag.getField(kMetaTitle), L"only title");
    EXPECT_EQ(tag.getField(kMetaArtist), L"kept");
    // The date is the blank mask with its trailing blanks trimmed, while the leading ones remain.
    // Unlike missing text frames, a missing date therefore still writes something into the field.
    EXPECT_EQ(tag.getField(kMetaDate), L"    -  -");
    EXPECT_EQ(tag.getField(kMetaTime), L"  :  :");
    // The blank mask counts as a valid date, so this result does not mean that a date is known.
    EXPECT_TRUE(tag.isDateValid());
}

TEST(MetadataTagFromId3, Version22ReaderLeavesIsrcPublisherAndUrl)
{
    // The ISRC and publisher frames do exist in the tag. The fields keep their values
    // nevertheless, because the getters for them belong to CID3v2_3Read, which the 2.2 reader is
    // not.
    TagFile f(Id3v2Writer(2).text("TT2", U"t").text("TRC", U"isrc").text("TPB", U"pub").build());
    MetadataTag tag;
    tag.setField(kMetaIsrc, L"i", false);
    tag.setField(kMetaPublisher, L"p", false);
    tag.setField(kMetaPublisherUrl, L"u", false);
    tag.setFromTagReader(*f.reader);
    tag.setFieldFromTagReader(f.reader.get());
    EXPECT_EQ(tag.getField(kMetaTitle), L"t");
    EXPECT_EQ(tag.getField(kMetaIsrc), L"i");
    EXPECT_EQ(tag.getField(kMetaPublisher), L"p");
    EXPECT_EQ(tag.getField(kMetaPublisherUrl), L"u");
}

// ---------------------------------------------------------------------------------------------------------------
// Versions 2.2 and 2.3 read alike

namespace
{

// One field of a tag: the frame identifier in each version, the value written and what the getter returns.
struct SameField {
    const char* id22;
    const char* id23;
    const char* description; // user texts only
    std::u32string value;
    std::wstring expected;
    const char* getterName;
    Getter getter;
};

// Rows may depend on each other, since they all end up in one tag: the date 1999-12-31 needs the
// year row as well as "3112", and the encoder row relies on no "TSS" or "TSSE" being present. The
// user texts share one identifier and are told apart by their description.
std::vector<SameField> sameFields()
{
    using R = CID3v2Read;
    return {
        {"TAL", "TALB", nullptr, U"Album \u00E9", L"Album \u00E9", "album",
         [](R& r, wchar_t* b, size_t s) { return r.getAlbum(b, s); }},
        {"TP2", "TPE2", nullptr, U"Band", L"Band", "albumArtist",
         [](R& r, wchar_t* b, size_t s) { return r.getAlbumArtist(b, s); }},
        {"TT2", "TIT2", nullptr, U"Title", L"Title", "title",
         [](R& r, wchar_t* b, size_t s) { return r.getTitle(b, s); }},
        {"TP1", "TPE1", nullptr, U"Singer", L"Singer", "artist",
         [](R& r, wchar_t* b, size_t s) { return r.getArtist(b, s); }},
        {"TCM", "TCOM", nullptr, U"Writer", L"Writer", "composer",
         [](R& r, wchar_t* b, size_t s) { return r.getComposer(b, s); }},
        {"TEN", "TENC", nullptr, U"Encoded by", L"Encoded by", "encoder",
         [](R& r, wchar_t* b, size_t s) { return r.getEncoder(b, s); }},
        {"TBP", "TBPM", nullptr, U"120", L"120", "bpm", [](R& r, wchar_t* b, size_t s) { return r.getBpm(b, s); }},
        {"TT1", "TIT1", nullptr, U"Group", L"Group", "contentGroup",
         [](R& r, wchar_t* b, size_t s) { return r.getContentGroup(b, s); }},
        {"TRK", "TRCK", nullptr, U"3/12", L"3/12", "track",
         [](R& r, wchar_t* b, size_t s) { return r.getTrack(b, s); }},
        {"TPA", "TPOS", nullptr, U"1/2", L"1/2", "disc", [](R& r, wchar_t* b, size_t s) { return r.getDisc(b, s); }},
        {"TCP", "TCMP", nullptr, U"1", L"1", "compilation",
         [](R& r, wchar_t* b, size_t s) { return r.getCompilation(b, s); }},
        {"TSP", "TSOP", nullptr, U"Singer, The", L"Singer, The", "sortArtist",
         [](R& r, wchar_t* b, size_t s) { return r.getSortArtist(b, s); }},
        {"TSA", "TSOA", nullptr, U"Album", L"Album", "sortAlbum",
         [](R& r, wchar_t* b, size_t s) { return r.getSortAlbum(b, s); }},
        {"TS2", "TSO2", nullptr, U"Band, The", L"Band, The", "sortAlbumArtist",
         [](R& r, wchar_t* b, size_t s) { return r.getSortAlbumArtist(b, s); }},
        {"TST", "TSOT", nullptr, U"Title, A", L"Title, A", "sortTitle",
         [](R& r, wchar_t* b, size_t s) { return r.getSortTitle(b, s); }},
        {"TSC", "TSOC", nullptr, U"Writer, W", L"Writer, W", "sortComposer",
         [](R& r, wchar_t* b, size_t s) { return r.getSortComposer(b, s); }},
        {"TCO", "TCON", nullptr, U"(17)", L"Rock", "genre",
         [](R& r, wchar_t* b, size_t s) { return r.getGenre(b, s); }},
        {"TYE", "TYER", nullptr, U"1999", L"1999", "year", [](R& r, wchar_t* b, size_t s) { return r.getYear(b, s); }},
        {"TDA", "TDAT", nullptr, U"3112", L"1999-12-31", "date",
         [](R& r, wchar_t* b, size_t s) { return r.getDate(b, s); }},
        {"TIM", "TIME", nullptr, U"2359", L"23:59:00", "time",
         [](R& r, wchar_t* b, size_t s) { return r.getTime(b, s); }},
        {"TXX", "TXXX", "guitarist", U"Player", L"Player", "guitarist",
         [](R& r, wchar_t* b, size_t s) { return r.getGuitarist(b, s); }},
        {"TXX", "TXXX", "sort guitarist", U"Player, P", L"Player, P", "sortGuitarist",
         [](R& r, wchar_t* b, size_t s) { return r.getSortGuitarist(b, s); }},
        {"TXX", "TXXX", "REPLAYGAIN_TRACK_GAIN", U"-6.48 dB", L"-6.48 dB", "trackGain",
         [](R& r, wchar_t* b, size_t s) { return r.getTrackGain(b, s); }},
        {"TXX", "TXXX", "REPLAYGAIN_ALBUM_GAIN", U"-7.01 dB", L"-7.01 dB", "albumGain",
         [](R& r, wchar_t* b, size_t s) { return r.getAlbumGain(b, s); }},
        {"TXX", "TXXX", "REPLAYGAIN_TRACK_PEAK", U"0.988", L"0.988", "trackPeak",
         [](R& r, wchar_t* b, size_t s) { return r.getTrackPeak(b, s); }},
        {"TXX", "TXXX", "REPLAYGAIN_ALBUM_PEAK", U"1.000", L"1.000", "albumPeak",
         [](R& r, wchar_t* b, size_t s) { return r.getAlbumPeak(b, s); }},
    };
}

// The same fields, in the same order and encoding, as a tag of the given version.
Bytes sameFieldsTag(int major, const Bytes& jpeg, Id3Encoding encoding)
{
    Id3v2Writer w(major);
    for (const SameField& f : sameFields()) {
        const std::string id = major == 2 ? f.id22 : f.id23;
        const std::u32string& value = f.value;
        // The chosen encoding is not passed on for user texts, because the readers understand
        // those in Latin-1 only; in the UTF-16 run they would otherwise come back empty.
        if (f.description != nullptr) {
            const std::string d = f.description;
            w.userText(id, std::u32string(d.begin(), d.end()), value);
        } else {
            w.text(id, value, encoding);
        }
    }
    if (major == 2)
        w.pic("JPG", 3, U"Front", jpeg, encoding);
    else
        w.apic("image/jpeg", 3, U"Front", jpeg, encoding);
    // The padding gives the search a regular end behind the last frame.
    return w.padding(64).build();
}

class Id3SameFields : public ::testing::TestWithParam<Id3Encoding>
{
};

} // namespace

// Both readers are compared with the expected value and not just with each other, so a mistake
// they share does not go unnoticed.
TEST_P(Id3SameFields, Version22And23GiveTheSameValues)
{
    const Bytes jpeg = jpegBytes(300);
    TagFile v22(sameFieldsTag(2, jpeg, GetParam()));
    TagFile v23(sameFieldsTag(3, jpeg, GetParam()));
    ASSERT_NE(v22.reader, nullptr);
    ASSERT_NE(v23.reader, nullptr);
    ASSERT_EQ(v22.reader->getVersion(), 0x0200);
    ASSERT_EQ(v23.reader->getVersion(), 0x0300);
    for (const SameField& f : sameFields()) {
        const std::wstring from22 = get(*v22.reader, f.getter);
        const std::wstring from23 = get(*v23.reader, f.getter);
        EXPECT_EQ(from22, f.expected) << f.getterName << " of 2.2";
        EXPECT_EQ(from23, f.expected) << f.getterName << " of 2.3";
    }
    EXPECT_EQ(readPicture(*v22.reader), jpeg);
    EXPECT_EQ(readPicture(*v23.reader), jpeg);
}

// Limited to the two encodings that 2.2 and 2.3 define; UTF-8 and UTF-16BE without a mark arrived
// with version 2.4.
INSTANTIATE_TEST_SUITE_P(Encodings, Id3SameFields, ::testing::Values(Id3Encoding::Latin1, Id3Encoding::Utf16Bom),
                         [](const ::testing::TestParamInfo<Id3Encoding>& info) {
                             return testsupport::paramName(info.index,
                                                           {info.param == Id3Encoding::Latin1 ? "Latin1" : "Utf16"});
                         });
