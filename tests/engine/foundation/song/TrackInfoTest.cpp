// The track information record: building from each reader family, tag import rules, text normalisation,
// copying, format comparison and refreshing through a song reader.
#include "engine/foundation/song/TrackInfo.h"
#include "engine/foundation/song/CSongRead.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"

#include "tests/engine/foundation/song/SongTestFixtures.h"
#include "tests/support/AiffWriter.h"
#include "tests/support/DsdiffWriter.h"
#include "tests/support/Id3Writer.h"
#include "tests/support/WsdWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace songtest;
using Melvane::TrackInfo;

namespace
{

using ReaderPtr = std::unique_ptr<CAudioFileReadBase>;

// The factory hands back a raw pointer that the caller owns, so it goes straight into a
// unique_ptr. Tests assert that it is not null before they dereference it to build a TrackInfo.
ReaderPtr openTrackReader(const std::filesystem::path& path)
{
    return ReaderPtr(createAudioFileRead(wide(path)));
}

// The plain char constructor of juce::String is meant for ASCII, so expected texts with bytes
// above 127 have to go through fromUTF8.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Single quotes stop the shell from splitting or expanding a path. The path itself must not
// contain a single quote.
std::string shellQuoted(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

// An input whose tag and marker frames the test sets directly.
class StubInput : public CAudioPlayerInput
{
public:
    // At 44100 frames a second, marker frames 44100 and 88200 lie at 1.0 and 2.0 seconds, which is
    // what the marker test expects.
    uint32_t getSampleRate() override { return 44100; }
    uint32_t getBitsPerSample() override { return 16; }
    uint32_t getChannelCount() override { return 2; }
    int64_t getFrameCount() override { return 0; }
    int64_t getPosition() override { return 0; }
    int64_t seek(int64_t) override { return 0; }
    bool isOnOpticalDisc() override { return false; }
    bool reopen() override { return false; }
    const std::vector<int64_t>& getMarkerFrames() override { return frames; }
    // Gives tests write access to the inherited tag, so that fields set here are the ones
    // importTags finds when the stub is passed to it.
    MetadataTag& tag() { return metadataTag; }
    std::vector<int64_t> frames;
};

// Each test starts from a TrackInfo built on a real WAV file written without tags or markers, then
// feeds it the stub through importTags. Values seen afterwards therefore come from the stub. gtest
// makes a new fixture object for each test, so nothing carries over between them.
class TrackInfoTags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes gtest skip the test body, so the tests can use info
        // without checking it for null.
        ASSERT_TRUE(writeWav16(dir.file("plain.wav"), rampSamples(441, 2, 0), 2));
        reader = openTrackReader(dir.file("plain.wav"));
        ASSERT_TRUE(reader);
        info = std::make_unique<TrackInfo>(*reader);
    }
    // Declared first and so destroyed last: the reader on plain.wav is gone before the directory
    // object that holds the file.
    testsupport::TempDir dir;
    ReaderPtr reader;
    std::unique_ptr<TrackInfo> info;
    StubInput input;
};

TEST_F(TrackInfoTags, DateAndTimeSplitIntoParts)
{
    input.tag().setField(kMetaDate, L"2014-05-07", false);
    input.tag().setField(kMetaTime, L"09:30:15", false);
    info->importTags(input);
    const char* expected[] = {"2014", "05", "07", "09", "30", "15"};
    // Relies on the six field indexes from year to second being consecutive. Reordering that
    // enumeration breaks this loop and the one in the broadcast wave test.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(info->getField(Melvane::kFieldYear + i), expected[i]) << i;
}

// A part that the text does not reach comes out empty, and one that it reaches only partly keeps
// what is there. "2014" fills the year alone; "09:3" gives hour "09", minute "3" and no second.
TEST_F(TrackInfoTags, ShortDateLeavesLaterPartsEmpty)
{
    input.tag().setField(kMetaDate, L"2014", false);
    input.tag().setField(kMetaTime, L"09:3", false);
    info->importTags(input);
    EXPECT_EQ(info->getField(Melvane::kFieldYear), "2014");
    EXPECT_EQ(info->getField(Melvane::kFieldMonth), "");
    EXPECT_EQ(info->getField(Melvane::kFieldDay), "");
    EXPECT_EQ(info->getField(Melvane::kFieldHour), "09");
    EXPECT_EQ(info->getField(Melvane::kFieldMinute), "3"); // cut short
    EXPECT_EQ(info->getField(Melvane::kFieldSecond), "");
}

TEST_F(TrackInfoTags, BlankMasksGiveBlankParts)
{
    info->importTags(input); // a fresh tag holds the blank date and time masks
    // A blank part is not an empty one: an untouched tag yields four blanks for the year and two
    // for each other part, while a short text yields "". Code that tests for a missing date has to
    // expect both.
    EXPECT_EQ(info->getField(Melvane::kFieldYear), "    ");
    for (int f = Melvane::kFieldMonth; f <= Melvane::kFieldSecond; ++f)
        EXPECT_EQ(info->getField(f), "  ") << f;
}

TEST_F(TrackInfoTags, TrackAndDiscTextsSplitAtFirstSlash)
{
    struct Case {
        const wchar_t* text;
        const char* number;
        const char* total;
    };
    // All cases run on the same info object, so each import must also overwrite the result of the
    // one before. After "/9" has left a total of "9", the empty text has to clear it again. Only
    // the first slash splits, so "3/12/1" keeps "12/1" as its total.
    for (const Case c : {Case{L"3/12", "3", "12"}, Case{L"3", "3", ""}, Case{L"3/12/1", "3", "12/1"},
                         Case{L"/9", "", "9"}, Case{L"", "", ""}}) {
        input.tag().setField(kMetaTrack, c.text, false);
        input.tag().setField(kMetaDisc, c.text, false);
        info->importTags(input);
        EXPECT_EQ(info->getField(Melvane::kFieldTrackNumber), c.number);
        EXPECT_EQ(info->getField(Melvane::kFieldTrackTotal), c.total);
        EXPECT_EQ(info->getField(Melvane::kFieldDiscNumber), c.number);
        EXPECT_EQ(info->getField(Melvane::kFieldDiscTotal), c.total);
    }
}

TEST_F(TrackInfoTags, WholeFieldsMapToTheirIndexesAndOthersAreLeftOut)
{
    // Each pair holds the TrackInfo index first and the tag index second. The two numberings are
    // separate, so neither can stand in for the other.
    const std::pair<int, int> mapping[] = {
        {Melvane::kFieldTitle, kMetaTitle},
        {Melvane::kFieldArtist, kMetaArtist},
        {Melvane::kFieldAlbum, kMetaAlbum},
        {Melvane::kFieldGenre, kMetaGenre},
        {Melvane::kFieldLocation, kMetaLocation},
        {Melvane::kFieldAlbumArtist, kMetaAlbumArtist},
        {Melvane::kFieldSortAlbum, kMetaSortAlbum},
        {Melvane::kFieldSortTitle, kMetaSortTitle},
        {Melvane::kFieldSortAlbumArtist, kMetaSortAlbumArtist},
        {Melvane::kFieldSortArtist, kMetaSortArtist},
        {Melvane::kFieldIsrc, kMetaIsrc},
        {Melvane::kFieldPublisher, kMetaPublisher},
        {Melvane::kFieldPublisherUrl, kMetaPublisherUrl},
        {Melvane::kFieldCompilation, kMetaCompilation},
        {Melvane::kFieldComposer, kMetaComposer},
        {Melvane::kFieldSortComposer, kMetaSortComposer},
        {Melvane::kFieldYearText, kMetaYear},
    };
    // Every field gets a text that contains its own index, so a swapped or misdirected mapping
    // shows up as the wrong number. Date, time, track and disc are skipped because they are split
    // into parts and have their own tests.
    for (int t = 0; t < MetadataTag::kFieldCount; ++t)
        if (t != kMetaDate && t != kMetaTime && t != kMetaTrack && t != kMetaDisc)
            input.tag().setField(t, L"tag" + std::to_wstring(t), false);
    info->importTags(input);
    for (const auto& [field, tag] : mapping)
        EXPECT_EQ(info->getField(field), "tag" + juce::String(tag)) << field;
    EXPECT_EQ(info->getField(Melvane::kFieldUnused), "");
    // The text of tag field 8 goes to the filePath member and not to a numbered field, which is
    // why it is missing from the table above.
    EXPECT_EQ(info->filePath, "tag8");
    // Comment, gains and peaks are not taken over anywhere.
    for (int f = 0; f < Melvane::kFieldCount; ++f)
        for (const int left : {kMetaComment, kMetaTrackGain, kMetaTrackPeak, kMetaAlbumGain, kMetaAlbumPeak})
            EXPECT_NE(info->getField(f), "tag" + juce::String(left));
}

TEST_F(TrackInfoTags, FullWidthTitleBecomesAsciiButKanaTitleStays)
{
    // Full-width "ＡＢＣ１２３" with an ideographic space.
    input.tag().setField(kMetaTitle, L"\uFF21\uFF22\uFF23\u3000\uFF11\uFF12\uFF13", false);
    // The conversion is all or nothing. The title holds only characters with an ASCII counterpart
    // and becomes "ABC 123", its wide space included. One kana letter in the artist keeps the
    // whole text as it was, so the two full-width letters before it stay wide too.
    input.tag().setField(kMetaArtist, L"\uFF21\uFF22\u304B", false); // with a kana letter
    info->importTags(input);
    EXPECT_EQ(info->getField(Melvane::kFieldTitle), "ABC 123");
    EXPECT_EQ(info->getField(Melvane::kFieldArtist), utf8("\xEF\xBC\xA1\xEF\xBC\xA2\xE3\x81\x8B"));
}

TEST_F(TrackInfoTags, DecomposedTextsAreStoredComposed)
{
    input.tag().setField(kMetaTitle, L"Cafe\u0301 Bjo\u0308rk", false);
    input.tag().setField(kMetaAlbum, L"\u304B\u3099", false); // ka + combining voiced mark
    info->importTags(input);
    // A hex escape runs on until the first character that is not a hex digit. These literals work
    // because a blank and an "r" follow the escapes; a letter from a to f there would be
    // swallowed.
    EXPECT_EQ(info->getField(Melvane::kFieldTitle), utf8("Caf\xC3\xA9 Bj\xC3\xB6rk"));
    EXPECT_EQ(info->getField(Melvane::kFieldAlbum), utf8("\xE3\x81\x8C")); // ga
    // Composition also applies to direct calls of setField, not just to imported tags: A plus the
    // combining ring U+030A is stored as the single letter U+00C5.
    info->setField(Melvane::kFieldComposer, L"A\u030A");
    EXPECT_EQ(info->getField(Melvane::kFieldComposer), utf8("\xC3\x85"));
}

// Reading outside the range gives an empty text and writing does nothing. The upper bound is
// written as the literal 28, so a new field at that index would make this test fail.
TEST_F(TrackInfoTags, FieldIndexesOutsideRangeAreEmptyAndIgnored)
{
    EXPECT_EQ(info->getField(28), "");
    EXPECT_EQ(info->getField(-1), "");
    info->setField(28, L"x");
    info->setField(-1, L"x");
    // Looks through all valid fields to catch a write that was clamped or wrapped into range
    // instead of being dropped.
    for (int f = 0; f < Melvane::kFieldCount; ++f)
        EXPECT_NE(info->getField(f), "x");
}

TEST_F(TrackInfoTags, MarkerFramesBecomeSecondsAndReplaceSongMarkers)
{
    // The last two frames are 10 apart, about 0.23 ms at 44100 Hz. The song keeps the raw list of
    // three, while the marker list in seconds drops the third as a duplicate, so the two lists can
    // differ in length.
    input.frames = {44100, 88200, 88210};
    info->importTags(input);
    EXPECT_EQ(info->song.markerFrames, (std::vector<uint64_t>{44100, 88200, 88210}));
    ASSERT_EQ(info->markers.getCount(), 2u); // 88210 lies within 1 ms of 88200
    EXPECT_DOUBLE_EQ(info->markers.get(0), 1.0);
    EXPECT_DOUBLE_EQ(info->markers.get(1), 2.0);
    EXPECT_TRUE(info->addMarker(3.0));
    // A marker 0.4 ms after an existing one is refused, and the false result tells the caller so.
    // The 1 ms rule thus holds for single additions as well as for imports.
    EXPECT_FALSE(info->addMarker(3.0004));
}

TEST(TrackInfo, WavFileGivesNumbersStructureTagsAndMarkers)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeWav16(dir.file("w.wav"), rampSamples(3 * 44100, 1, 0), 1, 44100, {44100, 88200},
                           {{"INAM", "Wave Title"}, {"IART", "Wave Artist"}, {"ICRD", "2014-05-07"}}));
    auto reader = openTrackReader(dir.file("w.wav"));
    ASSERT_TRUE(reader);
    TrackInfo info(*reader);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.formatName, "WAV");
    EXPECT_EQ(info.bitsPerSample, 16u);
    // Exact comparison is fine here because a float holds whole numbers of this size without
    // rounding.
    EXPECT_EQ(info.sampleRate, 44100.0f);
    EXPECT_EQ(info.channelCount, 1u);
    EXPECT_EQ(info.frameCount, 3u * 44100u);
    // For uncompressed sound the bit rate is rate times bits times channels: 44100 * 16 * 1 =
    // 705600 bits per second.
    EXPECT_EQ(info.bitRate, 44100u * 16u);
    EXPECT_FALSE(info.compressed);
    EXPECT_TRUE(info.lossless);
    EXPECT_FALSE(info.variableBitRate);
    EXPECT_EQ(info.hours, 0);
    EXPECT_EQ(info.minutes, 0);
    EXPECT_FLOAT_EQ(info.seconds, 3.0f);
    // A single reader becomes a song of one section with one track and one file. The counts are
    // asserted, not merely expected, because the chained calls below dereference these objects.
    ASSERT_EQ(info.song.getSectionCount(), 1u);
    ASSERT_EQ(info.song.getSection(0)->getTrackCount(), 1u);
    ASSERT_EQ(info.song.getSection(0)->getTrack(0)->getFileCount(), 1u);
    const CPlaylistFile* file = info.song.getSection(0)->getTrack(0)->getFile(0);
    EXPECT_EQ(file->getPath(), wide(dir.file("w.wav")));
    EXPECT_EQ(file->getStart(), 0u);
    // The end is exclusive: a whole file of 132300 frames runs from 0 to 132300.
    EXPECT_EQ(file->getEnd(), 3u * 44100u);
    EXPECT_EQ(file->getId(), 0u);
    EXPECT_EQ(info.getField(Melvane::kFieldTitle), "Wave Title");
    EXPECT_EQ(info.getField(Melvane::kFieldArtist), "Wave Artist");
    EXPECT_EQ(info.getField(Melvane::kFieldYear), "2014");
    EXPECT_EQ(info.getField(Melvane::kFieldMonth), "05");
    EXPECT_EQ(info.getField(Melvane::kFieldDay), "07");
    ASSERT_EQ(info.markers.getCount(), 2u);
    EXPECT_DOUBLE_EQ(info.markers.get(0), 1.0);
    EXPECT_DOUBLE_EQ(info.markers.get(1), 2.0);
    // The same markers are kept twice, as frame numbers in the song and as seconds in the marker
    // list.
    EXPECT_EQ(info.song.markerFrames, (std::vector<uint64_t>{44100, 88200}));
}

TEST(TrackInfo, PlayRangeSetsSegmentStartAndEnd)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeWav16(dir.file("r.wav"), rampSamples(1000, 2, 0), 2));
    auto reader = openTrackReader(dir.file("r.wav"));
    ASSERT_TRUE(reader);
    // The range has to be set before the TrackInfo is built, since the constructor takes the
    // segment and the frame count from the reader as it stands then. With an exclusive end, 400 -
    // 100 gives 300 frames.
    ASSERT_TRUE(reader->setPlayRange(100, 400));
    TrackInfo info(*reader);
    const CPlaylistFile* file = info.song.getSection(0)->getTrack(0)->getFile(0);
    EXPECT_EQ(file->getStart(), 100u);
    EXPECT_EQ(file->getEnd(), 400u);
    EXPECT_EQ(info.frameCount, 300u);
    // Refreshing opens the same range again.
    EXPECT_TRUE(info.refresh());
    // Had the refresh opened the whole file, the count would now be 1000.
    EXPECT_EQ(info.frameCount, 300u);
}

TEST(TrackInfo, LengthSplitsIntoHoursMinutesSeconds)
{
    testsupport::TempDir dir;
    // 3 min 5.5 s at 8 kHz mono.
    ASSERT_TRUE(writeWav16(dir.file("l.wav"), std::vector<int32_t>(185500 * 8, 0), 1, 8000));
    auto reader = openTrackReader(dir.file("l.wav"));
    ASSERT_TRUE(reader);
    TrackInfo info(*reader);
    EXPECT_EQ(info.hours, 0);
    // 185500 ms at 8 frames per ms are 1484000 frames, or 185.5 seconds. The minutes take 180 of
    // them and the seconds field keeps just the remaining 5.5, while getLengthSeconds returns the
    // undivided length.
    EXPECT_EQ(info.minutes, 3);
    EXPECT_FLOAT_EQ(info.seconds, 5.5f);
    EXPECT_DOUBLE_EQ(info.getLengthSeconds(), 185.5);
}

TEST(TrackInfo, BroadcastWaveDateAndTime)
{
    testsupport::TempDir dir;
    testsupport::BextFields bext;
    bext.description = "Broadcast";
    bext.originator = "Station";
    bext.originationDate = "2014-05-07";
    bext.originationTime = "09:30:15";
    ASSERT_TRUE(testsupport::RiffWriter()
                    .chunk("bext", testsupport::makeBextChunkData(bext))
                    .chunk("fmt ", testsupport::makeFmtChunkData({}))
                    .chunk("data", testsupport::packPcmLE(rampSamples(100, 2, 0), 16))
                    .write(dir.file("b.wav")));
    auto reader = openTrackReader(dir.file("b.wav"));
    ASSERT_TRUE(reader);
    TrackInfo info(*reader);
    // The bext chunk makes the difference: the WAV files in the other tests have none and report
    // "WAV". Its description and originator arrive as title and artist, and its date and time are
    // split like those of a tag.
    EXPECT_EQ(info.formatName, "BWF");
    EXPECT_EQ(info.getField(Melvane::kFieldTitle), "Broadcast");
    EXPECT_EQ(info.getField(Melvane::kFieldArtist), "Station");
    const char* expected[] = {"2014", "05", "07", "09", "30", "15"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(info.getField(Melvane::kFieldYear + i), expected[i]) << i;
}

TEST(TrackInfo, AiffFileWithId3Chunk)
{
    testsupport::TempDir dir;
    testsupport::AiffComm comm;
    comm.channels = 2;
    // Has to match the number of frames packed into the SSND chunk below, because COMM states the
    // length separately from the sound data.
    comm.frames = 100;
    comm.sampleRate = 48000.0;
    ASSERT_TRUE(testsupport::IffWriter("AIFF")
                    .chunk("COMM", testsupport::makeCommChunkData(comm))
                    .chunk("SSND", testsupport::makeSsndChunkData(testsupport::packPcmBE(rampSamples(100, 2, 0), 16)))
                    .chunk("ID3 ", testsupport::Id3v23Builder().text("TIT2", "Aiff Title").text("TRCK", "4/9").bytes())
                    .write(dir.file("a.aiff")));
    auto reader = openTrackReader(dir.file("a.aiff"));
    ASSERT_TRUE(reader);
    TrackInfo info(*reader);
    EXPECT_EQ(info.formatName, "AIFF");
    EXPECT_EQ(info.sampleRate, 48000.0f);
    EXPECT_EQ(info.frameCount, 100u);
    EXPECT_EQ(info.getField(Melvane::kFieldTitle), "Aiff Title");
    EXPECT_EQ(info.getField(Melvane::kFieldTrackNumber), "4");
    EXPECT_EQ(info.getField(Melvane::kFieldTrackTotal), "9");
}

TEST(TrackInfo, DsfFileWithId3Tag)
{
    testsupport::TempDir dir;
    testsupport::DsfSpec spec;
    spec.channels = 2;
    // DSD stores one bit per sample, so 4096 bytes per channel hold 32768 samples. That is exactly
    // one DSF block for each channel, so no padding is needed.
    spec.sampleCount = 4096 * 8;
    spec.dsd = {dsdBytes(4096, 1), dsdBytes(4096, 2)};
    // The title is written as UTF-16 because the combining accent does not exist in Latin-1. It is
    // stored decomposed, so the check below also shows that tags read from a file get composed.
    spec.id3 = testsupport::Id3v2Writer(3)
                   .text("TIT2", U"Cafe\u0301", testsupport::Id3Encoding::Utf16Bom)
                   .text("TPE1", U"DSD Artist")
                   .text("TALB", U"DSD Album")
                   .text("TRCK", U"3/12")
                   .text("TPOS", U"1/2")
                   .text("TCOM", U"Composer")
                   .build();
    ASSERT_TRUE(testsupport::writeDsf(dir.file("d.dsf"), spec));
    auto reader = openTrackReader(dir.file("d.dsf"));
    ASSERT_TRUE(reader);
    TrackInfo info(*reader);
    EXPECT_EQ(info.formatName, "DSF");
    EXPECT_EQ(info.bitsPerSample, 1u);
    EXPECT_EQ(info.sampleRate, 2822400.0f);
    EXPECT_EQ(info.channelCount, 2u);
    // A frame is one 1-bit sample per channel here, not one byte, so the count is eight times the
    // bytes per channel.
    EXPECT_EQ(info.frameCount, 4096u * 8u);
    EXPECT_EQ(info.getField(Melvane::kFieldTitle), utf8("Caf\xC3\xA9"));
    EXPECT_EQ(info.getField(Melvane::kFieldArtist), "DSD Artist");
    EXPECT_EQ(info.getField(Melvane::kFieldAlbum), "DSD Album");
    EXPECT_EQ(info.getField(Melvane::kFieldTrackNumber), "3");
    EXPECT_EQ(info.getField(Melvane::kFieldTrackTotal), "12");
    EXPECT_EQ(info.getField(Melvane::kFieldDiscNumber), "1");
    EXPECT_EQ(info.getField(Melvane::kFieldDiscTotal), "2");
    EXPECT_EQ(info.getField(Melvane::kFieldComposer), "Composer");
}

TEST(TrackInfo, DsdiffAndWsdFiles)
{
    testsupport::TempDir dir;
    testsupport::DsdiffSpec dff;
    // 1000 bytes per channel at 8 samples each give the 8000 frames expected below; the WSD file
    // uses the same size.
    dff.dsd = {dsdBytes(1000, 1), dsdBytes(1000, 2)};
    dff.title = "Dff Title";
    dff.artist = "Dff Artist";
    ASSERT_TRUE(testsupport::writeDsdiff(dir.file("d.dff"), dff));
    auto dffReader = openTrackReader(dir.file("d.dff"));
    ASSERT_TRUE(dffReader);
    TrackInfo dffInfo(*dffReader);
    EXPECT_EQ(dffInfo.formatName, "DSDIFF");
    EXPECT_EQ(dffInfo.bitsPerSample, 1u);
    EXPECT_EQ(dffInfo.frameCount, 8000u);
    EXPECT_EQ(dffInfo.getField(Melvane::kFieldTitle), "Dff Title");
    EXPECT_EQ(dffInfo.getField(Melvane::kFieldArtist), "Dff Artist");

    testsupport::WsdSpec wsd;
    wsd.dsd = {dsdBytes(1000, 3), dsdBytes(1000, 4)};
    wsd.title = "Wsd Title";
    wsd.album = "Wsd Album";
    wsd.genre = "Jazz";
    ASSERT_TRUE(testsupport::writeWsd(dir.file("w.wsd"), wsd));
    auto wsdReader = openTrackReader(dir.file("w.wsd"));
    ASSERT_TRUE(wsdReader);
    TrackInfo wsdInfo(*wsdReader);
    EXPECT_EQ(wsdInfo.formatName, "WSD");
    EXPECT_EQ(wsdInfo.frameCount, 8000u);
    EXPECT_EQ(wsdInfo.getField(Melvane::kFieldTitle), "Wsd Title");
    EXPECT_EQ(wsdInfo.getField(Melvane::kFieldAlbum), "Wsd Album");
    EXPECT_EQ(wsdInfo.getField(Melvane::kFieldGenre), "Jazz");
}

// A FLAC file made by the reference encoder from a WAV file, tagged with metaflac.
std::filesystem::path makeFlac(const testsupport::TempDir& dir, const std::string& name, uint32_t rate, int bits,
                               int channels, const std::string& tags)
{
    // Every failure returns an empty path, which callers must check before opening it. The command
    // line tools flac and metaflac have to be installed.
    const auto wav = dir.file(name + ".wav");
    testsupport::WavFmt fmt;
    fmt.channels = static_cast<uint16_t>(channels);
    fmt.sampleRate = rate;
    fmt.bitsPerSample = static_cast<uint16_t>(bits);
    // A tenth of a second: 9600 frames at 96000 Hz.
    const auto samples = rampSamples(rate / 10, channels, 0);
    if (!testsupport::RiffWriter()
             .chunk("fmt ", testsupport::makeFmtChunkData(fmt))
             .chunk("data", testsupport::packPcmLE(samples, bits))
             .write(wav))
        return {};
    const auto flac = dir.file(name + ".flac");
    if (testsupport::runCommand("flac --totally-silent -f -o " + shellQuoted(flac) + " " + shellQuoted(wav)) != 0)
        return {};
    // The tags are passed unquoted so that the shell splits them into separate options. For that
    // reason a tag value cannot contain blanks.
    if (!tags.empty() && testsupport::runCommand("metaflac " + tags + " " + shellQuoted(flac)) != 0)
        return {};
    return flac;
}

TEST(TrackInfo, FlacFileAndFormatComparison)
{
    testsupport::TempDir dir;
    const auto a = makeFlac(dir, "a", 96000, 24, 2,
                            "--set-tag=TITLE=Flac --set-tag=TRACKNUMBER=3/12 "
                            "--set-tag=DATE=2014-05-07");
    const auto b = makeFlac(dir, "b", 96000, 24, 2, "");
    const auto mono = makeFlac(dir, "m", 96000, 24, 1, "");
    ASSERT_FALSE(a.empty() || b.empty() || mono.empty());
    auto ra = openTrackReader(a), rb = openTrackReader(b), rm = openTrackReader(mono);
    ASSERT_TRUE(ra && rb && rm);
    TrackInfo ia(*ra), ib(*rb), im(*rm);
    EXPECT_EQ(ia.formatName, "FLAC");
    EXPECT_EQ(ia.bitsPerSample, 24u);
    EXPECT_EQ(ia.sampleRate, 96000.0f);
    EXPECT_EQ(ia.frameCount, 9600u);
    // Compared with the reader's own answer instead of a fixed value, so the test holds whichever
    // way the reader classifies FLAC. The isSameFormat check without compressed sources follows
    // the same flag.
    EXPECT_EQ(ia.compressed, ra->isCompressed());
    EXPECT_TRUE(ia.lossless);
    EXPECT_EQ(ia.getField(Melvane::kFieldTitle), "Flac");
    EXPECT_EQ(ia.getField(Melvane::kFieldTrackNumber), "3");
    EXPECT_EQ(ia.getField(Melvane::kFieldTrackTotal), "12");
    EXPECT_EQ(ia.getField(Melvane::kFieldYear), "2014");

    // The two files differ in tags and path but share rate, bits and channels, so the comparison
    // must look at the format alone and give the same answer in both directions.
    EXPECT_TRUE(ia.isSameFormat(&ib, true));
    EXPECT_TRUE(ib.isSameFormat(&ia, true));
    EXPECT_FALSE(ia.isSameFormat(&im, true));
    EXPECT_FALSE(ia.isSameFormat(nullptr, true));
    // Compressed sources compare equal only when allowed.
    EXPECT_EQ(ia.isSameFormat(&ib, false), !ia.compressed);
    // Copied from a record that has just compared equal, so the cleared valid flag is the only
    // possible cause of the mismatch. An invalid record does not even match itself.
    TrackInfo invalid(ib);
    invalid.valid = false;
    EXPECT_FALSE(ia.isSameFormat(&invalid, true));
    EXPECT_FALSE(invalid.isSameFormat(&ia, true));
    EXPECT_FALSE(invalid.isSameFormat(&invalid, true));
}

TEST(TrackInfo, SystemDecodedMp3File)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeWav16(dir.file("src.wav"), toneSamples(0, 44100, 2), 2));
    const auto mp3 = dir.file("s.mp3");
    ASSERT_EQ(testsupport::runCommand("lame --quiet --tt 'Mp3 Title' --ta 'Mp3 Artist' --tn 3/12 " +
                                      shellQuoted(dir.file("src.wav")) + " " + shellQuoted(mp3)),
              0);
    auto reader = openTrackReader(mp3);
    ASSERT_TRUE(reader);
    TrackInfo info(*reader);
    // The name is taken from the reader, not written out here, so the test does not depend on what
    // the decoder calls the format.
    EXPECT_STREQ(reader->getFormatName(), info.formatName.toRawUTF8());
    EXPECT_TRUE(info.compressed);
    EXPECT_FALSE(info.lossless);
    EXPECT_EQ(info.sampleRate, 44100.0f);
    EXPECT_EQ(info.channelCount, 2u);
    // MP3 encoding adds delay and padding, so the decoded length need not be the 44100 frames that
    // went in.
    EXPECT_GT(info.frameCount, 0u);
    EXPECT_EQ(info.getField(Melvane::kFieldTitle), "Mp3 Title");
    EXPECT_EQ(info.getField(Melvane::kFieldArtist), "Mp3 Artist");
    EXPECT_EQ(info.getField(Melvane::kFieldTrackNumber), "3");
    EXPECT_EQ(info.getField(Melvane::kFieldTrackTotal), "12");
}

TEST(TrackInfo, CopyIsIndependent)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeWav16(dir.file("c.wav"), rampSamples(44100, 2, 0), 2, 44100, {22050}, {{"INAM", "Orig"}}));
    auto reader = openTrackReader(dir.file("c.wav"));
    ASSERT_TRUE(reader);
    TrackInfo original(*reader);
    TrackInfo copy(original);
    EXPECT_EQ(copy.getField(Melvane::kFieldTitle), "Orig");
    EXPECT_EQ(copy.markers.getCount(), 1u);
    EXPECT_EQ(copy.song.getSectionCount(), 1u);
    // Different section addresses show that the song tree was cloned. With shared sections, the
    // edits below would reach the original.
    EXPECT_NE(copy.song.getSection(0), original.song.getSection(0));

    // Changes one thing in each separately held part: fields, markers, the file entry deep in the
    // tree, the section list and the marker frames. The checks on the original then go through the
    // same parts.
    copy.setField(Melvane::kFieldTitle, L"Changed");
    copy.addMarker(0.75);
    copy.song.getSection(0)->getTrack(0)->getFile(0)->set(L"/elsewhere", 0, 1, 0);
    copy.song.addSection();
    copy.song.markerFrames.push_back(1);
    EXPECT_EQ(original.getField(Melvane::kFieldTitle), "Orig");
    EXPECT_EQ(original.markers.getCount(), 1u);
    EXPECT_EQ(original.song.getSectionCount(), 1u);
    EXPECT_EQ(original.song.getSection(0)->getTrack(0)->getFile(0)->getPath(), wide(dir.file("c.wav")));
    EXPECT_EQ(original.song.markerFrames, std::vector<uint64_t>{22050});

    TrackInfo assigned(original);
    // The target already holds a section and a marker of its own, so the counts of 2 show that
    // assignment replaces the old content instead of adding to it.
    assigned = copy;
    EXPECT_EQ(assigned.getField(Melvane::kFieldTitle), "Changed");
    EXPECT_EQ(assigned.song.getSectionCount(), 2u);
    EXPECT_EQ(assigned.markers.getCount(), 2u);
    const TrackInfo& self = assigned; // through a reference, so compilers don't flag the self-assignment
    // An assignment that cleared the target before copying would leave no sections here.
    assigned = self;
    EXPECT_EQ(assigned.song.getSectionCount(), 2u);
}

TEST(TrackInfo, UpdateFromSongReadComposesOrKeepsNumbersOnFailure)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeWav16(dir.file("x.wav"), rampSamples(1000, 2, 0), 2, 44100, {}, {{"INAM", "X"}}));
    ASSERT_TRUE(writeWav16(dir.file("y.wav"), rampSamples(500, 2, 0), 2));
    auto x = openTrackReader(dir.file("x.wav"));
    ASSERT_TRUE(x);
    TrackInfo info(*x);
    // Adding to the song does not touch the numbers by itself. They describe x.wav alone until
    // updateFromSongRead opens both sections and adds up 1000 + 500 frames.
    addSection(info.song, {wide(dir.file("y.wav"))});

    CSongRead reader;
    EXPECT_TRUE(info.updateFromSongRead(reader));
    EXPECT_EQ(info.frameCount, 1500u);
    EXPECT_EQ(reader.getSectionCount(), 2u); // the reader stays open for playing
    EXPECT_EQ(info.getField(Melvane::kFieldTitle), "X");

    std::filesystem::remove(dir.file("y.wav"));
    // Refreshing opens the files of the song again, so one missing section is enough to make the
    // whole call fail.
    EXPECT_FALSE(info.refresh());
    EXPECT_FALSE(info.valid);
    // After a failure the numbers are those of the last success, so code that uses them has to
    // look at valid first.
    EXPECT_EQ(info.frameCount, 1500u); // the earlier numbers stay
    EXPECT_EQ(info.formatName, "WAV");
}

TEST(TrackInfo, PathIsComposedOnlyWhenThatNamesTheFile)
{
    testsupport::TempDir dir;
    // A file named in decomposed form: that name must stay reachable.
    const std::filesystem::path decomposed = dir.path() / std::string("Cafe\xCC\x81.wav");
    ASSERT_TRUE(writeWav16(decomposed, rampSamples(100, 2, 0), 2));
    auto reader = openTrackReader(decomposed);
    ASSERT_TRUE(reader);
    TrackInfo info(*reader);
    // No file exists under the composed name yet, so composing the path as is done with tag texts
    // would store a name that cannot be opened. This assumes a file system that keeps the two
    // spellings apart.
    EXPECT_EQ(info.song.getSection(0)->getTrack(0)->getFile(0)->getPath(), wide(decomposed));
    EXPECT_TRUE(info.refresh());

    // A decomposed path under which the composed name also reaches the same file is stored composed.
    const std::filesystem::path composedName = dir.path() / std::string("Caf\xC3\xA9.wav");
    // The link target is a bare file name, which is resolved relative to the directory of the
    // link.
    std::filesystem::create_symlink(decomposed.filename(), composedName); // different name, same file
    // Built from the same reader as before, so the new link alone explains the different path. The
    // lookup therefore happens each time a TrackInfo is constructed.
    TrackInfo again(*reader);
    EXPECT_EQ(again.song.getSection(0)->getTrack(0)->getFile(0)->getPath(), wide(composedName));
    EXPECT_TRUE(again.refresh());
}

} // namespace
