// DSDIFF reader: properties, sound data de-interleaving, play range, seek, texts, comments, markers,
// refusals and bounded data ranges. Fixtures are written by the test-support DSDIFF writer.
#include "engine/foundation/readers/CDsdiffFileRead.h"

#include "tests/engine/foundation/readers/DsdReaderTestHelpers.h"

#include "tests/support/DsdiffWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using namespace dsdtest;

namespace
{

// Builds a spec whose channels differ, since the channel number goes into the seed; this way a
// test that compares one plane also notices a channel mix-up. What is not set here keeps the
// writer's defaults, and a test changes the returned spec before it constructs a Fixture.
DsdiffSpec makeSpec(uint16_t channels, size_t bytesPerChannel, uint32_t rate = 2822400)
{
    DsdiffSpec s;
    s.channels = channels;
    s.sampleRate = rate;
    for (uint16_t c = 0; c < channels; ++c)
        s.dsd.push_back(patternBytes(bytesPerChannel, c + 11, 7));
    return s;
}

// The constructor has already written the file when a test calls open(), so later changes to the
// test's own spec do not reach the file. Taking just the spec is what lets expectBytesNotReversed
// build this type.
struct Fixture : ReaderFixture<DsdiffSpec, CDsdiffFileRead, writeDsdiff> {
    explicit Fixture(const DsdiffSpec& s) : ReaderFixture(s, "a.dff") {}
};

} // namespace

// One file layout; bytesPerChannel times 8 is the frame count that the reader must report.
struct DsdiffLayoutCase {
    uint16_t channels;
    uint32_t rate;
    size_t bytesPerChannel;
    bool tagsBeforeSound;
    bool extraChunks;
};

class DsdiffLayout : public ::testing::TestWithParam<DsdiffLayoutCase>
{
};

TEST_P(DsdiffLayout, OpensAndDeliversEveryByteInOrder)
{
    const auto& c = GetParam();
    DsdiffSpec s = makeSpec(c.channels, c.bytesPerChannel, c.rate);
    s.tagsBeforeSound = c.tagsBeforeSound;
    s.extraChunks = c.extraChunks;
    s.title = "T";
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_STREQ(f.reader.getFormatName(), "DSDIFF");
    EXPECT_EQ(f.reader.getSampleRate(), c.rate);
    EXPECT_EQ(f.reader.getChannelCount(), c.channels);
    EXPECT_EQ(f.reader.getBitsPerSample(), 1u);
    EXPECT_EQ(f.reader.getFrameCount(), static_cast<int64_t>(c.bytesPerChannel * 8));
    // The chunk sizes split the data differently: 10000 bytes per channel take ten even reads of
    // 1000, four of 3072 with 784 bytes in the last, or two of 7001 with 2999 in the last. A
    // reader that loses or repeats bytes between two calls fails at least one of them.
    expectEveryChunkingDeliversAll(f.reader, f.spec.dsd, c.channels,
                                   {uint64_t{8 * 1000}, uint64_t{8 * 3072}, uint64_t{8 * 7001}});
}

// The sizes probe edges: 10001 bytes in mono give a sound chunk of odd length, while 3072 and 6144
// bytes are exactly one and two of the 3072-byte reads, so no short read follows.
INSTANTIATE_TEST_SUITE_P(Table, DsdiffLayout,
                         ::testing::Values(DsdiffLayoutCase{2, 2822400, 10000, false, false},
                                           DsdiffLayoutCase{1, 2822400, 10001, false, false},
                                           DsdiffLayoutCase{2, 5644800, 9000, true, true},
                                           DsdiffLayoutCase{1, 5644800, 3072, true, false},
                                           DsdiffLayoutCase{2, 22579200, 6144, false, true}),
                         [](const ::testing::TestParamInfo<DsdiffLayoutCase>& info) {
                             const auto& c = info.param;
                             return testsupport::paramName(info.index, {std::to_string(c.channels) + "Ch",
                                                                        std::to_string(c.rate) + "Hz",
                                                                        std::to_string(c.bytesPerChannel) + "Bytes",
                                                                        c.tagsBeforeSound ? "TagsFirst" : "",
                                                                        c.extraChunks ? "ExtraChunks" : ""});
                         });

TEST(DsdiffFileRead, EmptySoundChunkCountsAsMissing)
{
    // The chunk search ends at a chunk size below 1, so a sound chunk of size 0 is not found.
    Fixture f(makeSpec(2, 0));
    // 4 is also the result for a file written without a sound chunk, as the NoSoundChunk row below
    // shows.
    EXPECT_EQ(f.open(), 4);
}

TEST(DsdiffFileRead, OneSecondStereo)
{
    // 352800 bytes hold 2822400 bits per channel, one second at the default rate of makeSpec.
    Fixture f(makeSpec(2, 352800));
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.reader.getFrameCount(), 2822400);
    EXPECT_DOUBLE_EQ(f.reader.getLengthSeconds(), 1.0);
}

TEST(DsdiffFileRead, BytesAreNotReversedAndPositionFollowsDelivery)
{
    expectBytesNotReversed<Fixture>(makeSpec(2, 100));
}

TEST(DsdiffFileRead, PlayRangeDropsBitsBelowByteBoundary)
{
    Fixture f(makeSpec(2, 1000));
    ASSERT_EQ(f.open(), 0);
    // Bit 12 lies inside byte 1, so the start falls back to bit 8; the end of -1 stands for the
    // end of the data.
    ASSERT_TRUE(f.reader.setPlayRange(12, -1));
    EXPECT_EQ(f.reader.getPlayRangeStart(), 8);
    EXPECT_EQ(f.reader.getFrameCount(), 8000 - 8);
    // readAll does not seek, and the offsets it passes are positions in the output buffer. The
    // comparison therefore also proves that setPlayRange moves the read position to the start of
    // the new range.
    const Planes got = readAll(f.reader, 8 * 100);
    EXPECT_EQ(got[1], slice(f.spec.dsd[1], 1, 1000));

    // The end drops to a byte boundary too: 1605 becomes 1600, which leaves 800 frames, bytes 100
    // to 199 of the plane.
    ASSERT_TRUE(f.reader.setPlayRange(800, 1605));
    EXPECT_EQ(f.reader.getPlayRangeStart(), 800);
    EXPECT_EQ(f.reader.getFrameCount(), 800);
    // 33-byte reads do not divide the 100 bytes: three full reads are followed by one that may
    // deliver a single byte and must stop at the range end.
    EXPECT_EQ(readAll(f.reader, 8 * 33)[0], slice(f.spec.dsd[0], 100, 200));

    ASSERT_TRUE(f.reader.setPlayRange(4000, 100)); // an end before the start means the end of the data
    EXPECT_EQ(f.reader.getFrameCount(), 4000);
}

TEST(DsdiffFileRead, SeekAndReadPastEnd)
{
    Fixture f(makeSpec(2, 20000));
    ASSERT_EQ(f.open(), 0);
    std::vector<uint8_t> a(64, 0), b(64, 0);
    uint8_t* planes[2] = {a.data(), b.data()};
    // A seek inside a byte goes to that byte's first bit, and the return value is the position
    // reached, not the one asked for.
    EXPECT_EQ(f.reader.seek(8 * 12345 + 5), 8 * 12345);
    // The last argument is a destination offset in frames: 8 * 4 puts the first byte at index 4 of
    // the buffer.
    EXPECT_EQ(f.reader.readFramesRaw(planes, 8 * 16, 8 * 4), 8 * 16);
    EXPECT_EQ(slice(a, 4, 20), slice(f.spec.dsd[0], 12345, 12361));
    EXPECT_EQ(f.reader.seek(8 * 19990), 8 * 19990);
    // Only 10 of the 30 bytes asked for are left. The return value counts the 80 real bits, and
    // the other 20 bytes are filled with 0x96, so the caller never plays stale buffer content.
    EXPECT_EQ(f.reader.readFramesRaw(planes, 8 * 30, 0), 8 * 10);
    EXPECT_EQ(slice(b, 0, 10), slice(f.spec.dsd[1], 19990, 20000));
    EXPECT_EQ(slice(b, 10, 30), std::vector<uint8_t>(20, 0x96));
    // Reaching the end of the range is not an end-of-data condition; that flag is for a file that
    // delivers less than the range promises, as in the shrinking-file test below.
    EXPECT_FALSE(f.reader.isEndOfData());
    // Targets outside the range are clamped to its ends: -1 gives 0, and 2^50 gives the frame
    // count of 160000.
    EXPECT_EQ(f.reader.seek(-1), 0);
    EXPECT_EQ(f.reader.seek(int64_t{1} << 50), 8 * 20000);
}

TEST(DsdiffFileRead, FloatReadExpandsBits)
{
    Fixture f(makeSpec(2, 500));
    ASSERT_EQ(f.open(), 0);
    // 3.0 is a value the expansion cannot yield, so a sample left unwritten, or one written ahead
    // of the offset, stands out.
    std::vector<float> l(8 * 100 + 16, 3.0f), r(8 * 100 + 16, 3.0f);
    float* planes[2] = {l.data(), r.data()};
    EXPECT_EQ(f.reader.readFramesFloat(planes, 800, 16), 800);
    for (int i = 0; i < 800; ++i) {
        // The most significant bit comes first in time: frame 9 is mask 0x40 of byte 1. A set bit
        // becomes 1.0 and a clear bit -1.0.
        ASSERT_EQ(l[16 + i], (f.spec.dsd[0][i / 8] & (0x80 >> (i % 8))) ? 1.0f : -1.0f);
        ASSERT_EQ(r[16 + i], (f.spec.dsd[1][i / 8] & (0x80 >> (i % 8))) ? 1.0f : -1.0f);
    }
    EXPECT_EQ(l[15], 3.0f);
}

TEST(DsdiffFileRead, TitleAndArtist)
{
    DsdiffSpec s = makeSpec(2, 100);
    // The two trailing blanks must be gone from the field after reading.
    s.title = "A Title  ";
    s.artist = "The Artist";
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.field(kMetaTitle), L"A Title");
    EXPECT_EQ(f.field(kMetaArtist), L"The Artist");
}

TEST(DsdiffFileRead, LongTitleIsCutLikeAnyEightBitText)
{
    DsdiffSpec s = makeSpec(1, 100);
    // The title is far over the limit of 1023 characters and gets cut; the artist has exactly 1023
    // and must survive whole.
    s.title = std::string(3000, 'x');
    s.artist = std::string(1023, 'y');
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    // The expected values pass through the tag's own text conversion, so whatever that does to a
    // long text applies to both sides of the comparison.
    MetadataTag expected;
    expected.setFieldFromText(kMetaTitle, std::string(1023, 'x').c_str(), true);
    expected.setFieldFromText(kMetaArtist, std::string(1023, 'y').c_str(), true);
    EXPECT_EQ(f.field(kMetaTitle), expected.getField(kMetaTitle));
    EXPECT_EQ(f.field(kMetaArtist), expected.getField(kMetaArtist));
}

TEST(DsdiffFileRead, MissingTextsStayEmpty)
{
    DsdiffSpec s = makeSpec(2, 100);
    s.artist = "Only Artist";
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_TRUE(f.field(kMetaTitle).empty());
    EXPECT_EQ(f.field(kMetaArtist), L"Only Artist");
}

// The date and time stored in a comment, and the two field texts expected from them.
struct DsdiffDateCase {
    uint16_t year;
    uint8_t month, day, hour, minutes;
    const wchar_t* date;
    const wchar_t* time;
};

class DsdiffDate : public ::testing::TestWithParam<DsdiffDateCase>
{
};

TEST_P(DsdiffDate, FirstCommentGivesDateAndTime)
{
    const auto& c = GetParam();
    DsdiffSpec s = makeSpec(2, 100);
    s.comments.push_back({c.year, c.month, c.day, c.hour, c.minutes, 0, 0, "first"});
    // A later comment with a complete date must not replace what the first one gave, not even
    // where the first was incomplete.
    s.comments.push_back({1999, 1, 1, 1, 1, 0, 0, "second"});
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.field(kMetaDate), c.date);
    EXPECT_EQ(f.field(kMetaTime), c.time);
}

// The date is filled in the order year, month, day and stops at the first zero. Month 0 leaves
// "2015-  -" although the day is 14, and an incomplete date also keeps the time at its blank mask
// although 09:30 was stored.
INSTANTIATE_TEST_SUITE_P(
    Table, DsdiffDate,
    ::testing::Values(DsdiffDateCase{2015, 3, 14, 9, 30, L"2015-03-14", L"09:30:00"},
                      DsdiffDateCase{2015, 3, 0, 9, 30, L"2015-03-", L"  :  :"},
                      DsdiffDateCase{2015, 0, 14, 9, 30, L"2015-  -", L"  :  :"},
                      DsdiffDateCase{0, 3, 14, 9, 30, L"    -  -", L"  :  :"}),
    [](const ::testing::TestParamInfo<DsdiffDateCase>& info) {
        const auto& c = info.param;
        return testsupport::paramName(info.index, {testsupport::asciiOf(c.date), testsupport::asciiOf(c.time)});
    });

TEST(DsdiffFileRead, NoCommentsKeepsTheMasks)
{
    // Without a comment the date and time hold their blank masks instead of being empty, unlike
    // the comment field, so code that tests for a missing date must compare with the mask.
    Fixture f(makeSpec(2, 100));
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.field(kMetaDate), std::wstring(MetadataTag::kBlankDate));
    EXPECT_EQ(f.field(kMetaTime), std::wstring(MetadataTag::kBlankTime));
    EXPECT_TRUE(f.field(kMetaComment).empty());
}

TEST(DsdiffFileRead, LastCreatingMachineCommentWins)
{
    DsdiffSpec s = makeSpec(2, 100);
    // The two numbers before the text are the comment's type and reference. Only the pair 3, 2
    // reaches the comment field: 3, 1 and 0, 2 are passed over, although the last of them comes
    // after the winning comment. If the pad byte after the odd-length text were not skipped, the
    // comments behind it would be read out of step.
    s.comments.push_back({2020, 1, 2, 3, 4, 3, 2, "Machine One"}); // odd length: padded
    s.comments.push_back({2020, 1, 2, 3, 4, 3, 1, "An operator"});
    s.comments.push_back({2020, 1, 2, 3, 4, 3, 2, "Machine Two!"});
    s.comments.push_back({2020, 1, 2, 3, 4, 0, 2, "general text"});
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.field(kMetaComment), L"Machine Two!");
}

TEST(DsdiffFileRead, CommentCountBeyondChunkIsBounded)
{
    // A comment count of 65535 in a chunk that holds one comment: the walk stops at the chunk's end.
    DsdiffSpec s = makeSpec(2, 100);
    s.comments.push_back({2021, 5, 6, 7, 8, 3, 2, "Box"});
    auto bytes = makeDsdiff(s);
    // Find "COMT" and overwrite its count.
    for (size_t i = 0; i + 14 < bytes.size(); ++i)
        if (std::string(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i) + 4) == "COMT") {
            bytes[i + 12] = 0xFF;
            bytes[i + 13] = 0xFF;
        }
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("c.dff"), bytes.data(), bytes.size()));
    CDsdiffFileRead r;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(r.open(dir.file("c.dff").wstring()), 0);
    // The time limit catches a walk that runs on for the claimed count; the checks below show that
    // the one real comment is still used.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(r.getMetadataTag().getField(kMetaComment), L"Box");
    EXPECT_EQ(r.getMetadataTag().getField(kMetaDate), L"2021-05-06");
    EXPECT_EQ(r.getFrameCount(), 800);
}

TEST(DsdiffFileRead, MarkersBecomeFramesOfThePlayRange)
{
    DsdiffSpec s = makeSpec(2, 352800 * 3 / 2);                  // 1.5 s
    s.markers.push_back({0, 0, 1, 0, 0, 0, 0, 0, "one second"}); // track start at 1 s (odd text: pad byte)
    s.markers.push_back({0, 0, 0, 100, 0, 1, 0, 0, ""});         // track stop: ignored
    s.markers.push_back({0, 0, 0, 200, 0, 2, 0, 0, "prog"});     // program start: ignored
    s.markers.push_back({0, 0, 0, 1000, -10, 4, 0, 0, "idx"});   // index at 990
    s.markers.push_back({0, 0, 0, 700000, 0, 0, 0, 0, ""});      // track start at 700000
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    // A marker's frame is its time at the sampling rate plus samples plus offset, so 1000 - 10
    // gives 990. The list keeps the order of the file and is not sorted.
    EXPECT_EQ(f.reader.getMarkerFrames(), (std::vector<int64_t>{2822400, 990, 700000}));
    // Markers are counted from the range start, and those before it drop out: 2822400 - 1411200
    // leaves 1411200, while 990 and 700000 are gone.
    ASSERT_TRUE(f.reader.setPlayRange(1411200, -1));
    EXPECT_EQ(f.reader.getMarkerFrames(), (std::vector<int64_t>{1411200}));
    ASSERT_TRUE(f.reader.setPlayRange(0, 2822400)); // the range end itself is outside
    EXPECT_EQ(f.reader.getMarkerFrames(), (std::vector<int64_t>{990, 700000}));
    // Through the input view.
    CAudioPlayerInput& in = f.reader;
    EXPECT_EQ(in.getMarkerFrames().size(), 2u);
}

TEST(DsdiffFileRead, MarkersNeedDiin)
{
    // This spec has no markers; the file opens normally and the list is just empty.
    Fixture f(makeSpec(2, 1000));
    ASSERT_EQ(f.open(), 0);
    EXPECT_TRUE(f.reader.getMarkerFrames().empty());
}

// One way to spoil a good file: change edits the spec before it is written, and result is what
// open() must return. A lambda used here must capture nothing, because change is a plain function
// pointer.
struct DsdiffRefusal {
    const char* name;
    void (*change)(DsdiffSpec&);
    int result;
};

class DsdiffRefused : public ::testing::TestWithParam<DsdiffRefusal>
{
};

TEST_P(DsdiffRefused, OpenFailsAndLeavesReaderClosed)
{
    // The file is valid apart from the one change, so the refusal can be put down to that change.
    DsdiffSpec s = makeSpec(2, 1000);
    GetParam().change(s);
    Fixture f(s);
    EXPECT_EQ(f.open(), GetParam().result);
    expectClosedDefaults(f.reader);
}

// The results fall into two groups: 4 for a wrong outer form or an absent sound chunk, 3 for an
// absent version chunk and for properties that are missing or unsupported. Callers can tell both
// from 2, a file that cannot be found.
INSTANTIATE_TEST_SUITE_P(
    Table, DsdiffRefused,
    ::testing::Values(DsdiffRefusal{"NotFrm8", [](DsdiffSpec& s) { s.formId = "FORM"; }, 4},
                      DsdiffRefusal{"OtherFormType", [](DsdiffSpec& s) { s.formType = "DST "; }, 4},
                      DsdiffRefusal{"NoFver", [](DsdiffSpec& s) { s.writeFver = false; }, 3},
                      DsdiffRefusal{"NoProp", [](DsdiffSpec& s) { s.writeProp = false; }, 3},
                      DsdiffRefusal{"NoFs", [](DsdiffSpec& s) { s.writeFs = false; }, 3},
                      DsdiffRefusal{"NoChnl", [](DsdiffSpec& s) { s.writeChnl = false; }, 3},
                      DsdiffRefusal{"NoCmpr", [](DsdiffSpec& s) { s.writeCmpr = false; }, 3},
                      DsdiffRefusal{"NoChannels", [](DsdiffSpec& s) { s.channels = 0; }, 3},
                      DsdiffRefusal{"SixChannels", [](DsdiffSpec& s) { s.channels = 6; }, 3},
                      DsdiffRefusal{"DstCompressed",
                                    [](DsdiffSpec& s) {
                                        s.compression = "DST ";
                                        s.compressionName = "DST Encoded";
                                    },
                                    3},
                      DsdiffRefusal{"OtherCompression", [](DsdiffSpec& s) { s.compression = "ABCD"; }, 3},
                      DsdiffRefusal{"SampleRateZero", [](DsdiffSpec& s) { s.sampleRate = 0; }, 3},
                      DsdiffRefusal{"NoSoundChunk", [](DsdiffSpec& s) { s.writeSound = false; }, 4}),
    testsupport::byName);

TEST(DsdiffFileRead, MissingFileGives2)
{
    TempDir dir;
    CDsdiffFileRead r;
    EXPECT_EQ(r.open(dir.file("none.dff").wstring()), 2);
}

TEST(DsdiffFileRead, SoundChunkLargerThanFileIsBoundedByTheFile)
{
    // The claims range from merely too large to extreme: INT64_MAX - 12 plus the file offset of
    // the sound data no longer fits a signed 64-bit number, so an end computed by plain addition
    // would overflow.
    for (uint64_t claimed : {uint64_t{2000000}, uint64_t{1} << 62, uint64_t{INT64_MAX} - 12}) {
        DsdiffSpec s = makeSpec(2, 1000);
        s.soundSizeOverride = claimed;
        Fixture f(s);
        ASSERT_EQ(f.open(), 0) << claimed;
        EXPECT_EQ(f.reader.getFrameCount(), 8000) << claimed;
        EXPECT_EQ(readAll(f.reader, 8 * 300)[1], f.spec.dsd[1]);
        // The length was bounded when the file was opened, so reading it to the end never comes up
        // short.
        EXPECT_FALSE(f.reader.isEndOfData());
        // A range end beyond the data is clamped to the 8000 frames that exist.
        ASSERT_TRUE(f.reader.setPlayRange(0, int64_t{1} << 60));
        EXPECT_EQ(f.reader.getFrameCount(), 8000);
    }
}

TEST(DsdiffFileRead, CutFileKeepsWholeFramesOnly)
{
    DsdiffSpec s = makeSpec(2, 1000);
    auto bytes = makeDsdiff(s);
    // Sound data starts after FRM8 header (16), FVER (16), PROP and the "DSD " header; cut 3 bytes into it.
    const auto full = bytes.size();
    // The 2000 sound bytes are the last in this file, so this keeps the headers and 3 bytes of
    // sound.
    bytes.resize(full - 2000 + 3);
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("cut.dff"), bytes.data(), bytes.size()));
    CDsdiffFileRead r;
    ASSERT_EQ(r.open(dir.file("cut.dff").wstring()), 0);
    EXPECT_EQ(r.getFrameCount(), 8); // 3 bytes: one whole stereo frame byte pair
}

TEST(DsdiffFileRead, FileShrinkingUnderTheReaderSetsEndOfData)
{
    DsdiffSpec s = makeSpec(2, 20000);
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    const auto size = std::filesystem::file_size(f.path);
    std::filesystem::resize_file(f.path, size - 40000 + 7001); // 3500 whole frames and one stray byte remain
    std::vector<uint8_t> a(8000), b(8000);
    uint8_t* planes[2] = {a.data(), b.data()};
    // The frame count from open() still covers 20000 bytes per channel, so the request lies within
    // the range and the file itself runs short. 7001 / 2 gives 3500 whole byte pairs; the stray
    // byte is not delivered.
    EXPECT_EQ(f.reader.readFramesRaw(planes, 8 * 8000, 0), 8 * 3500);
    EXPECT_TRUE(f.reader.isEndOfData());
    EXPECT_EQ(slice(a, 0, 3500), slice(f.spec.dsd[0], 0, 3500));
    EXPECT_EQ(slice(b, 0, 3500), slice(f.spec.dsd[1], 0, 3500));
    // The missing part is filled with 0x96, just as for a read past the range end.
    EXPECT_EQ(slice(b, 3500, 8000), std::vector<uint8_t>(4500, 0x96));
}

TEST(DsdiffFileRead, CloseRestoresDefaults)
{
    // Mono at 5644800 Hz differs from the defaults in both channel count and rate, so a close()
    // that left either alone would be noticed.
    DsdiffSpec s = makeSpec(1, 1000, 5644800);
    s.markers.push_back({0, 0, 0, 8, 0, 0, 0, 0, ""});
    Fixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.reader.getMarkerFrames().size(), 1u);
    f.reader.close();
    expectClosedDefaults(f.reader);
    EXPECT_TRUE(f.reader.getMarkerFrames().empty());
}

TEST(DsdiffFileRead, ReopenKeepsPlayRange)
{
    Fixture f(makeSpec(2, 10000));
    ASSERT_EQ(f.open(), 0);
    ASSERT_TRUE(f.reader.setPlayRange(800, 40000));
    // The range must outlive the reopening: 40000 - 800 leaves 39200 frames, not the file's 80000.
    ASSERT_TRUE(f.reader.reopen());
    EXPECT_EQ(f.reader.getPlayRangeStart(), 800);
    EXPECT_EQ(f.reader.getFrameCount(), 39200);
}

TEST(DsdiffFactory, OpensByExtensionAnyCaseAndWithoutExtension)
{
    expectFactoryOpensByName(makeSpec(2, 1000), &writeDsdiff, "DSDIFF", {"song.dff", "SONG.DFF", "noextension"},
                             "wrong.dsf");
}
