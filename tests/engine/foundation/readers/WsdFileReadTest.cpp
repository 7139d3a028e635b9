// WSD reader: header fields, file-size word order, sound data de-interleaving, play range, seek, text
// blocks, refusals and bounded data ranges. Fixtures are written by the test-support WSD writer.
#include "engine/foundation/readers/CWsdFileRead.h"

#include "tests/engine/foundation/readers/DsdReaderTestHelpers.h"

#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"
#include "tests/support/WsdWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using namespace dsdtest;

namespace
{

// The second argument of patternBytes changes with the channel (21 for the first, 22 for the
// second), so the planes are told apart when a test compares them. With bytesPerChannel 0 there is
// still one plane per channel, just an empty one.
WsdSpec makeWsdSpec(uint8_t channels, size_t bytesPerChannel, uint32_t rate = 2822400)
{
    WsdSpec s;
    s.channels = channels;
    s.sampleRate = rate;
    for (uint8_t c = 0; c < channels; ++c)
        s.dsd.push_back(patternBytes(bytesPerChannel, c + 21u, 3));
    return s;
}

// Binds the shared fixture to the WSD spec, reader and writer. Tests go through spec for the
// expected bytes, open() for the result code and reader for the object under test.
struct WsdFixture : ReaderFixture<WsdSpec, CWsdFileRead, writeWsd> {
    explicit WsdFixture(const WsdSpec& s) : ReaderFixture(s, "a.wsd") {}
};

} // namespace

// One row of the layout table. bytesPerChannel counts the bytes of a single channel; a frame is
// one bit per channel, so the frame count is eight times as large.
struct WsdLayoutCase {
    uint8_t channels;
    uint32_t rate;
    size_t bytesPerChannel;
};

class WsdLayout : public ::testing::TestWithParam<WsdLayoutCase>
{
};

TEST_P(WsdLayout, OpensAndDeliversEveryByteInOrder)
{
    const auto& c = GetParam();
    WsdFixture f(makeWsdSpec(c.channels, c.bytesPerChannel, c.rate));
    ASSERT_EQ(f.open(), 0);
    EXPECT_STREQ(f.reader.getFormatName(), "WSD");
    EXPECT_EQ(f.reader.getSampleRate(), c.rate);
    EXPECT_EQ(f.reader.getChannelCount(), c.channels);
    EXPECT_EQ(f.reader.getBitsPerSample(), 1u);
    // For example 10000 bytes per channel give 80000 frames. The row with 0 bytes has to open with
    // result 0 as well and report 0 frames.
    EXPECT_EQ(f.reader.getFrameCount(), static_cast<int64_t>(c.bytesPerChannel * 8));
    // The chunk sizes are whole bytes, as frames are counted in bits. Against the table, 3072
    // bytes is exactly the length of one mono row, 6145 is one more than the 6144-byte row, and
    // 999 divides none of the lengths except zero.
    expectEveryChunkingDeliversAll(f.reader, f.spec.dsd, c.channels,
                                   {uint64_t{8 * 999}, uint64_t{8 * 3072}, uint64_t{8 * 6145}});
}

INSTANTIATE_TEST_SUITE_P(Table, WsdLayout,
                         ::testing::Values(WsdLayoutCase{2, 2822400, 10000}, WsdLayoutCase{1, 2822400, 10001},
                                           WsdLayoutCase{2, 5644800, 9000}, WsdLayoutCase{1, 5644800, 3072},
                                           WsdLayoutCase{2, 22579200, 6144}, WsdLayoutCase{2, 2822400, 0}),
                         [](const ::testing::TestParamInfo<WsdLayoutCase>& info) {
                             const auto& c = info.param;
                             // The row index goes into the name together with the values, as
                             // googletest needs every name in a suite to be unique.
                             return testsupport::paramName(info.index, {std::to_string(c.channels) + "Ch",
                                                                        std::to_string(c.rate) + "Hz",
                                                                        std::to_string(c.bytesPerChannel) + "Bytes"});
                         });

TEST(WsdFileRead, TwoSecondsStereo)
{
    WsdFixture f(makeWsdSpec(2, 705600));
    ASSERT_EQ(f.open(), 0);
    // 705600 bytes * 8 = 5644800 frames, and at 2822400 frames per second that is 2.0 seconds.
    EXPECT_EQ(f.reader.getFrameCount(), 5644800);
    EXPECT_DOUBLE_EQ(f.reader.getLengthSeconds(), 2.0);
}

TEST(WsdFileRead, FileSizeIsBigEndianHighWordFirst)
{
    // Stated size smaller than the file: the data ends where the header says (high word 0 at 12, size at 16).
    WsdSpec s = makeWsdSpec(2, 1000);
    // The sound data starts at byte 2048, so this stated end leaves 1200 bytes, 600 per channel,
    // although 1000 per channel are in the file.
    s.fileSizeOverride = 2048 + 2 * 600;
    WsdFixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.reader.getFrameCount(), 600 * 8);
    const auto bytes = makeWsd(s);
    EXPECT_EQ(bytes[12] | bytes[13] | bytes[14] | bytes[15], 0);
    // The total 3248 is 0x0CB0, so it fits in the last two bytes of the low word: 12 * 256 + 176.
    EXPECT_EQ((bytes[18] << 8) | bytes[19], 2048 + 1200);
}

TEST(WsdFileRead, LowWordFirstSizeIsBoundedByTheFile)
{
    // Written the other way round, the stated size reads as size << 32: far past the file. The data then
    // runs to the real end of the file instead of reporting a huge length.
    WsdSpec s = makeWsdSpec(2, 1000);
    s.fileSizeLowWordFirst = true;
    WsdFixture f(s);
    ASSERT_EQ(f.open(), 0);
    // The file really holds 1000 bytes per channel, hence 8000 frames.
    EXPECT_EQ(f.reader.getFrameCount(), 8000);
    EXPECT_EQ(readAll(f.reader, 8 * 512)[1], f.spec.dsd[1]);
    // Reading up to the announced length is a normal end and must not raise the flag. It is for
    // data that stops earlier than announced, as in the test with the shrinking file.
    EXPECT_FALSE(f.reader.isEndOfData());
}

TEST(WsdFileRead, HugeFileSizeIsBoundedByTheFile)
{
    WsdSpec s = makeWsdSpec(1, 1000);
    // As a signed 64-bit number this value would be -1, so the limit by the real file size must
    // come out right for sizes beyond the signed range too. The play range below asks for the
    // largest signed end and has to be cut back to the same 8000 frames.
    s.fileSizeOverride = UINT64_MAX;
    WsdFixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.reader.getFrameCount(), 8000);
    ASSERT_TRUE(f.reader.setPlayRange(0, INT64_MAX));
    EXPECT_EQ(f.reader.getFrameCount(), 8000);
}

TEST(WsdFileRead, BytesAreNotReversedAndPositionFollowsDelivery)
{
    expectBytesNotReversed<WsdFixture>(makeWsdSpec(2, 100));
}

TEST(WsdFileRead, PlayRangeAndSeek)
{
    WsdFixture f(makeWsdSpec(2, 5000));
    ASSERT_EQ(f.open(), 0);
    // Both ends are rounded down to whole bytes: 12 becomes 8 and 32007 becomes 32000. That leaves
    // 31992 frames, which is bytes 1 up to but not including 4000 of each channel.
    ASSERT_TRUE(f.reader.setPlayRange(12, 8 * 4000 + 7));
    EXPECT_EQ(f.reader.getPlayRangeStart(), 8);
    EXPECT_EQ(f.reader.getFrameCount(), 8 * 3999);
    EXPECT_EQ(readAll(f.reader, 8 * 700)[0], slice(f.spec.dsd[0], 1, 4000));
    // Seeks count from the start of the play range and are rounded down to a byte as well: 803
    // becomes 800. Byte 100 of the range is byte 101 of the channel, as the range starts one byte
    // in.
    EXPECT_EQ(f.reader.seek(8 * 100 + 3), 8 * 100);
    std::vector<uint8_t> a(10), b(10);
    uint8_t* planes[2] = {a.data(), b.data()};
    EXPECT_EQ(f.reader.readFramesRaw(planes, 80, 0), 80);
    EXPECT_EQ(b, slice(f.spec.dsd[1], 101, 111));
    // The absolute position counts from the start of the sound data: 8 for the range start plus
    // 110 bytes of 8 frames, so 888.
    EXPECT_EQ(f.reader.getAbsolutePosition(), 8 + 8 * 110);
    EXPECT_EQ(f.reader.seek(-4), 0);
    // A target outside the range is clamped, below to 0 and above to the end of the range.
    EXPECT_EQ(f.reader.seek(1 << 30), 8 * 3999);
    EXPECT_EQ(f.reader.readFramesRaw(planes, 80, 0), 0);
    // A read at the end delivers no frames but still fills the requested 10 bytes with the DSD
    // silence byte 0x96, so old samples do not stay in the buffer.
    EXPECT_EQ(a, std::vector<uint8_t>(10, 0x96));
}

TEST(WsdFileRead, FloatReadOfModulatedSine)
{
    const uint32_t rate = 2822400;
    const uint64_t bits = rate / 20; // 50 periods of 1 kHz
    WsdSpec s = makeWsdSpec(1, 0, rate);
    s.dsd = {TestDeltaSigma::sine(1000, 0.4, rate, bits)};
    WsdFixture f(s);
    ASSERT_EQ(f.open(), 0);
    // The value 9.0 cannot come from a one-bit signal, so it marks the floats the reader has not
    // written.
    std::vector<float> x(bits + 8, 9.0f), unused(8, 9.0f);
    float* planes[2] = {x.data(), unused.data()};
    // The last argument is the offset in the output plane, so the first sample lands in x[8].
    ASSERT_EQ(f.reader.readFramesFloat(planes, static_cast<int64_t>(bits), 8), static_cast<int64_t>(bits));
    double c = 0;
    for (uint64_t i = 0; i < bits; ++i) {
        ASSERT_TRUE(x[8 + i] == 1.0f || x[8 + i] == -1.0f);
        // Correlating with the same sine measures its amplitude. Over whole periods the sum is
        // amplitude * bits / 2, so 2 * c / bits gives back the 0.4 that was modulated; a part
        // period would leave an error.
        c += x[8 + i] * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / rate);
    }
    EXPECT_NEAR(2.0 * c / bits, 0.4, 0.01);
    EXPECT_EQ(x[7], 9.0f);
    // A mono file must leave a second plane alone even when the caller passes one.
    EXPECT_EQ(unused[0], 9.0f);
}

TEST(WsdFileRead, TextBlocksFillTheTag)
{
    WsdSpec s = makeWsdSpec(2, 100);
    s.title = "Wsd Title";
    s.composer = "not used";
    s.artist = "Wsd Artist";
    s.album = "Wsd Album";
    s.genre = "Jazz";
    // Fourteen digits without separators: the first eight become the date field and the last six
    // the time field.
    s.dateTime = "20150314093000";
    s.location = "Tokyo";
    s.comment = "A comment";
    WsdFixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.field(kMetaTitle), L"Wsd Title");
    EXPECT_EQ(f.field(kMetaArtist), L"Wsd Artist");
    EXPECT_EQ(f.field(kMetaAlbum), L"Wsd Album");
    EXPECT_EQ(f.field(kMetaGenre), L"Jazz");
    EXPECT_EQ(f.field(kMetaLocation), L"Tokyo");
    EXPECT_EQ(f.field(kMetaComment), L"A comment");
    EXPECT_EQ(f.field(kMetaDate), L"2015-03-14");
    EXPECT_EQ(f.field(kMetaTime), L"09:30:00");
    // The composer block is filled in the file, yet the reader leaves that field empty.
    EXPECT_TRUE(f.field(kMetaComposer).empty());
}

TEST(WsdFileRead, ZeroPaddedTextsAndMovedTextOffset)
{
    WsdSpec s = makeWsdSpec(2, 100);
    // With zero padding the text ends at the first zero byte instead of being trimmed of blanks.
    // The text block is moved too, so the reader has to find it by the offset.
    s.textPad = 0;
    s.textOffset = 100;
    s.title = "Zero";
    s.dateTime = "2001";
    WsdFixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.field(kMetaTitle), L"Zero");
    EXPECT_TRUE(f.field(kMetaArtist).empty());
    EXPECT_EQ(f.field(kMetaDate), L"2001-"); // a zero byte ends the text
    EXPECT_TRUE(f.field(kMetaTime).empty());
}

TEST(WsdFileRead, BlankAndZeroDateBlocks)
{
    // Blanks keep both masks (trimmed); zero bytes give an empty date, which is not valid, so the default
    // masks are set (also trimmed).
    for (uint8_t pad : {uint8_t{' '}, uint8_t{0}}) {
        // No text is set, so the blocks consist of padding alone.
        WsdSpec s = makeWsdSpec(2, 100);
        s.textPad = pad;
        WsdFixture f(s);
        ASSERT_EQ(f.open(), 0);
        // Only the blanks at the end are trimmed; the four in place of the year stay. The pad is
        // printed as a number, 32 or 0.
        EXPECT_EQ(f.field(kMetaDate), L"    -  -") << int(pad);
        EXPECT_EQ(f.field(kMetaTime), L"  :  :") << int(pad);
        EXPECT_TRUE(f.reader.getMetadataTag().isDateValid());
    }
}

TEST(WsdFileRead, FullTitleBlockIsPassedWhole)
{
    std::string title;
    for (int i = 0; i < 128; ++i)
        title += static_cast<char>('A' + i % 26);
    WsdSpec s = makeWsdSpec(2, 100);
    // A title of 128 characters leaves no room for padding or a closing zero. If the reader ran on
    // past the block, text from the composer would be added to the title.
    s.title = title;
    s.composer = "Next Block";
    WsdFixture f(s);
    ASSERT_EQ(f.open(), 0);
    MetadataTag expected;
    // The expected value goes through the tag class itself, so whatever it does to a long text
    // applies to both sides.
    expected.setFieldFromText(kMetaTitle, title.c_str(), true);
    EXPECT_EQ(f.field(kMetaTitle), expected.getField(kMetaTitle));
}

// A case takes a good spec, spoils one thing through change and names the code open() must return.
// The lambdas capture nothing, which is what lets them convert to a plain function pointer.
struct WsdRefusal {
    const char* name;
    void (*change)(WsdSpec&);
    int result;
};

class WsdRefused : public ::testing::TestWithParam<WsdRefusal>
{
};

TEST_P(WsdRefused, OpenFailsAndLeavesReaderClosed)
{
    WsdSpec s = makeWsdSpec(2, 1000);
    GetParam().change(s);
    WsdFixture f(s);
    EXPECT_EQ(f.open(), GetParam().result);
    // A refused file must leave nothing behind from the part of the header already read.
    expectClosedDefaults(f.reader);
}

// A wrong file id gives 4, and the other header faults give 3. The last two rows turn on the data
// start at 2048: in one the stated end of 1000 lies before it, in the other the file is cut to
// 1500 bytes and stops before it.
INSTANTIATE_TEST_SUITE_P(
    Table, WsdRefused,
    ::testing::Values(WsdRefusal{"NotOneBit", [](WsdSpec& s) { s.fileId = "2bit"; }, 4},
                      WsdRefusal{"FourChannels", [](WsdSpec& s) { s.channels = 4; }, 3},
                      WsdRefusal{"NoChannels", [](WsdSpec& s) { s.channels = 0; }, 3},
                      WsdRefusal{"SampleRateZero", [](WsdSpec& s) { s.sampleRate = 0; }, 3},
                      WsdRefusal{"DataEndBeforeStart", [](WsdSpec& s) { s.fileSizeOverride = 1000; }, 3},
                      WsdRefusal{"DataOffsetPastFileEnd", [](WsdSpec& s) { s.truncateTo = 1500; }, 3}),
    testsupport::byName);

TEST(WsdFileRead, MissingFileGives2)
{
    TempDir dir;
    CWsdFileRead r;
    EXPECT_EQ(r.open(dir.file("none.wsd").wstring()), 2);
}

TEST(WsdFileRead, FileShrinkingUnderTheReaderSetsEndOfData)
{
    WsdFixture f(makeWsdSpec(2, 20000));
    ASSERT_EQ(f.open(), 0);
    // The header was read before the cut, so the reader still expects 20000 bytes per channel. The
    // 7001 bytes left make 3500 byte pairs and one odd byte of the first channel, which is not
    // delivered because its partner is gone.
    std::filesystem::resize_file(f.path, 2048 + 7001);
    std::vector<uint8_t> a(8000), b(8000);
    uint8_t* planes[2] = {a.data(), b.data()};
    EXPECT_EQ(f.reader.readFramesRaw(planes, 8 * 8000, 0), 8 * 3500);
    EXPECT_TRUE(f.reader.isEndOfData());
    EXPECT_EQ(slice(a, 0, 3500), slice(f.spec.dsd[0], 0, 3500));
    // The part of the request that could not be read is filled with silence.
    EXPECT_EQ(slice(a, 3500, 8000), std::vector<uint8_t>(4500, 0x96));
}

TEST(WsdFileRead, CloseRestoresDefaults)
{
    WsdSpec s = makeWsdSpec(1, 1000, 5644800);
    s.title = "x";
    WsdFixture f(s);
    ASSERT_EQ(f.open(), 0);
    // After close the rate, the channel count and the title of this file must all be gone, so that
    // the reader shows the same state as after a refused open.
    f.reader.close();
    expectClosedDefaults(f.reader);
    EXPECT_TRUE(f.field(kMetaTitle).empty());
}

TEST(WsdFactory, OpensByExtensionAnyCaseAndWithoutExtension)
{
    expectFactoryOpensByName(makeWsdSpec(2, 1000), &writeWsd, "WSD", {"song.wsd", "SONG.WSD", "noextension"},
                             "wrong.dff");
}
