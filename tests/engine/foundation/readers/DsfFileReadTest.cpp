// DSF reader: block groups, bit reversal, partial last block, play range, seek, float reads, ID3v2 tag and
// picture, refusals and bounded data ranges. Fixtures are written by the test-support DSF writer.
#include "engine/foundation/readers/CDsfFileRead.h"

#include "tests/engine/foundation/readers/DsdReaderTestHelpers.h"

#include "tests/support/DsfWriter.h"
#include "tests/support/Id3Writer.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

using namespace testsupport;
using namespace dsdtest;

namespace
{

DsfSpec makeDsfSpec(uint32_t channels, uint64_t sampleCount, uint32_t rate = 2822400)
{
    DsfSpec s;
    s.channels = channels;
    s.channelType = channels == 1 ? 1 : 2;
    s.sampleRate = rate;
    s.sampleCount = sampleCount;
    for (uint32_t c = 0; c < channels; ++c)
        s.dsd.push_back(patternBytes((sampleCount + 7) / 8, c + 1, 1));
    return s;
}

struct DsfFixture : ReaderFixture<DsfSpec, CDsfFileRead, writeDsf> {
    explicit DsfFixture(const DsfSpec& s, const std::string& name = "a.dsf") : ReaderFixture(s, name) {}
};

} // namespace

struct DsfLayoutCase {
    uint32_t channels;
    uint32_t rate;
    uint64_t sampleCount;
    int64_t frameCount;
};

class DsfLayout : public ::testing::TestWithParam<DsfLayoutCase>
{
};

TEST_P(DsfLayout, OpensAndDeliversEveryByteInOrder)
{
    const auto& c = GetParam();
    DsfFixture f(makeDsfSpec(c.channels, c.sampleCount, c.rate));
    ASSERT_EQ(f.open(), 0);
    EXPECT_STREQ(f.reader.getFormatName(), "DSF");
    EXPECT_EQ(f.reader.getSampleRate(), c.rate);
    EXPECT_EQ(f.reader.getChannelCount(), c.channels);
    EXPECT_EQ(f.reader.getBitsPerSample(), 1u);
    EXPECT_EQ(f.reader.getFrameCount(), c.frameCount);
    EXPECT_EQ(f.reader.getPlayRangeStart(), 0);
    EXPECT_EQ(f.reader.getPosition(), 0);

    // Chunk sizes that do and do not line up with the 4096-byte blocks.
    for (uint64_t chunk : {uint64_t{8 * 1000}, uint64_t{32768}, uint64_t{8 * 5001}}) {
        f.reader.seek(0);
        int64_t reported = 0;
        const Planes got = readAll(f.reader, chunk, &reported);
        EXPECT_GE(reported, c.frameCount);
        for (uint32_t ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(got[ch], slice(f.spec.dsd[ch], 0, static_cast<size_t>(c.frameCount / 8)))
                << "channel " << ch << " chunk " << chunk;
        EXPECT_EQ(f.reader.getPosition(), f.reader.getFrameCount()) << "chunk " << chunk;
        EXPECT_FALSE(f.reader.isEndOfData());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DsfLayout,
    ::testing::Values(DsfLayoutCase{2, 2822400, 65536, 65536},   // two whole block groups
                      DsfLayoutCase{2, 2822400, 40000, 40000},   // one whole group + 904 bytes
                      DsfLayoutCase{2, 2822400, 40001, 40000},   // the bit beyond a whole byte is dropped
                      DsfLayoutCase{1, 2822400, 40000, 40000},   // mono: 4096-byte groups
                      DsfLayoutCase{1, 5644800, 100000, 100000}, // DSD128
                      DsfLayoutCase{2, 5644800, 32768, 32768},   // exactly one group
                      DsfLayoutCase{2, 22579200, 70000, 70000},  // DSD512 rate header
                      DsfLayoutCase{2, 2822400, 8, 8},           // a single byte
                      DsfLayoutCase{2, 2822400, 0, 0}),
    [](const ::testing::TestParamInfo<DsfLayoutCase>& info) {
        const auto& c = info.param;
        return testsupport::paramName(info.index, {std::to_string(c.channels) + "Ch", std::to_string(c.rate) + "Hz",
                                                   std::to_string(c.sampleCount) + "Samples"});
    }); // empty

TEST(DsfFileRead, EveryByteIsBitReversed)
{
    DsfSpec s = makeDsfSpec(2, 64);
    s.dsd[0] = {0x80, 0x96, 0x01, 0xF0, 0x12, 0x34, 0x56, 0x78};
    s.dsd[1] = {0x96, 0x80, 0x0F, 0xAA, 0x00, 0xFF, 0xC3, 0x3C};
    DsfFixture f(s);
    // The file holds the least-significant-bit-first form: 0x80 is stored as 0x01, 0x96 as 0x69.
    const auto bytes = makeDsf(s);
    EXPECT_EQ(bytes[92], 0x01);
    EXPECT_EQ(bytes[93], 0x69);
    ASSERT_EQ(f.open(), 0);
    std::vector<uint8_t> a(8), b(8);
    uint8_t* planes[2] = {a.data(), b.data()};
    EXPECT_EQ(f.reader.readFramesRaw(planes, 64, 0), 64);
    EXPECT_EQ(a, s.dsd[0]);
    EXPECT_EQ(b, s.dsd[1]);
}

TEST(DsfFileRead, ReadPastRangeEndFillsSilenceWithoutEndOfData)
{
    DsfFixture f(makeDsfSpec(2, 40000));
    ASSERT_EQ(f.open(), 0);
    std::vector<uint8_t> a(8000, 0), b(8000, 0);
    uint8_t* planes[2] = {a.data(), b.data()};
    EXPECT_EQ(f.reader.readFramesRaw(planes, 8 * 6000, 8 * 100), 40000);
    EXPECT_EQ(slice(a, 100, 5100), slice(f.spec.dsd[0], 0, 5000));
    EXPECT_EQ(slice(b, 100, 5100), slice(f.spec.dsd[1], 0, 5000));
    for (size_t i = 5100; i < 6100; ++i) {
        ASSERT_EQ(a[i], 0x96) << i;
        ASSERT_EQ(b[i], 0x96) << i;
    }
    EXPECT_EQ(a[6100], 0); // nothing written beyond the request
    EXPECT_EQ(a[99], 0);   // nor before the offset
    EXPECT_FALSE(f.reader.isEndOfData());
    // The position never passes the frame count, also after the partial last group.
    EXPECT_EQ(f.reader.getPosition(), 40000);
    EXPECT_EQ(f.reader.readFramesRaw(planes, 64, 0), 0);
    EXPECT_EQ(a[0], 0x96);
}

TEST(DsfFileRead, PositionCountsDeliveredBytesInsidePartialGroup)
{
    DsfFixture f(makeDsfSpec(2, 40000));
    ASSERT_EQ(f.open(), 0);
    std::vector<uint8_t> a(5000), b(5000);
    uint8_t* planes[2] = {a.data(), b.data()};
    f.reader.readFramesRaw(planes, 8 * 4096, 0);
    EXPECT_EQ(f.reader.getPosition(), 32768);
    f.reader.readFramesRaw(planes, 8 * 100, 0);
    EXPECT_EQ(f.reader.getPosition(), 32768 + 800);
    EXPECT_EQ(f.reader.getRemainingFrames(), 40000 - 32768 - 800);
}

TEST(DsfFileRead, PlayRangeStartsInsideBlock)
{
    DsfFixture f(makeDsfSpec(2, 40000));
    ASSERT_EQ(f.open(), 0);
    ASSERT_TRUE(f.reader.setPlayRange(10000, -1));
    EXPECT_EQ(f.reader.getPlayRangeStart(), 10000);
    EXPECT_EQ(f.reader.getFrameCount(), 40000 - 10000);
    EXPECT_EQ(f.reader.seek(0), 0);
    const Planes got = readAll(f.reader, 8 * 777);
    EXPECT_EQ(got[0], slice(f.spec.dsd[0], 1250, 5000));
    EXPECT_EQ(got[1], slice(f.spec.dsd[1], 1250, 5000));
    EXPECT_EQ(f.reader.getAbsolutePosition(), 40000);
}

TEST(DsfFileRead, PlayRangeAcrossGroupsAndInsideOneGroup)
{
    DsfFixture f(makeDsfSpec(2, 200000));
    ASSERT_EQ(f.open(), 0);
    struct Range {
        int64_t start, end, first, last; // bytes delivered: [first, last)
    } ranges[] = {{40000, 150000, 5000, 18750}, {33000, 34000, 4125, 4250}, {0, 32768, 0, 4096}, {-5, 8, 0, 1},
                  {150000, 100, 18750, 25000},  {300000, -1, 25000, 25000}};
    for (const auto& r : ranges) {
        ASSERT_TRUE(f.reader.setPlayRange(r.start, r.end));
        EXPECT_EQ(f.reader.getPlayRangeStart(), r.first * 8);
        EXPECT_EQ(f.reader.getFrameCount(), (r.last - r.first) * 8) << r.start << ".." << r.end;
        const Planes got = readAll(f.reader, 8 * 3000);
        EXPECT_EQ(got[0], slice(f.spec.dsd[0], r.first, r.last)) << r.start << ".." << r.end;
        EXPECT_EQ(got[1], slice(f.spec.dsd[1], r.first, r.last));
    }
}

TEST(DsfFileRead, SeekClampsAndLandsOnTheRightByte)
{
    DsfFixture f(makeDsfSpec(1, 100000));
    ASSERT_EQ(f.open(), 0);
    std::vector<uint8_t> a(16);
    uint8_t* planes[2] = {a.data(), nullptr};
    for (int64_t frame : {int64_t{0}, int64_t{8}, int64_t{32760}, int64_t{32768}, int64_t{65536 + 800}}) {
        EXPECT_EQ(f.reader.seek(frame), frame);
        EXPECT_EQ(f.reader.readFramesRaw(planes, 128, 0), 128);
        EXPECT_EQ(a, slice(f.spec.dsd[0], frame / 8, frame / 8 + 16)) << frame;
        EXPECT_EQ(f.reader.getPosition(), frame + 128);
    }
    EXPECT_EQ(f.reader.seek(-100), 0);
    EXPECT_EQ(f.reader.seek(1 << 30), 100000);
    EXPECT_EQ(f.reader.readFramesRaw(planes, 64, 0), 0);
    EXPECT_EQ(a[0], 0x96);
}

TEST(DsfFileRead, FloatReadExpandsBitsAtTheOffset)
{
    DsfFixture f(makeDsfSpec(2, 40000));
    ASSERT_EQ(f.open(), 0);
    f.reader.seek(32000);
    const int64_t frames = 8 * 200, offset = 24;
    std::vector<float> l(frames + offset + 8, 7.0f), r(frames + offset + 8, 7.0f);
    float* planes[2] = {l.data(), r.data()};
    EXPECT_EQ(f.reader.readFramesFloat(planes, frames, offset), frames);
    for (int64_t i = 0; i < frames; ++i) {
        const uint64_t bit = 32000 + static_cast<uint64_t>(i);
        const bool setL = f.spec.dsd[0][bit / 8] & (0x80 >> (bit % 8));
        const bool setR = f.spec.dsd[1][bit / 8] & (0x80 >> (bit % 8));
        ASSERT_EQ(l[offset + i], setL ? 1.0f : -1.0f) << i;
        ASSERT_EQ(r[offset + i], setR ? 1.0f : -1.0f) << i;
    }
    EXPECT_EQ(l[offset - 1], 7.0f);
    EXPECT_EQ(l[offset + frames], 7.0f);
}

TEST(DsfFileRead, MonoFloatReadLeavesSecondPlaneAlone)
{
    DsfFixture f(makeDsfSpec(1, 8000));
    ASSERT_EQ(f.open(), 0);
    std::vector<float> l(64), r(64, 5.0f);
    float* planes[2] = {l.data(), r.data()};
    EXPECT_EQ(f.reader.readFramesFloat(planes, 64, 0), 64);
    for (float v : r)
        EXPECT_EQ(v, 5.0f);
    for (float v : l)
        EXPECT_TRUE(v == 1.0f || v == -1.0f);
}

TEST(DsfFileRead, ModulatedSineComesBackAsTheSine)
{
    // 1 kHz at half scale through a second-order modulator: the correlation of the +-1 stream with the sine
    // over whole periods gives back the amplitude.
    const uint32_t rate = 2822400;
    const uint64_t bits = rate / 10; // 100 periods
    DsfSpec s = makeDsfSpec(2, bits, rate);
    s.dsd[0] = TestDeltaSigma::sine(1000, 0.5, rate, bits);
    s.dsd[1] = TestDeltaSigma::sine(1000, 0.25, rate, bits, M_PI / 2);
    DsfFixture f(s);
    ASSERT_EQ(f.open(), 0);
    std::vector<float> l(bits), r(bits);
    float* planes[2] = {l.data(), r.data()};
    ASSERT_EQ(f.reader.readFramesFloat(planes, static_cast<int64_t>(bits), 0), static_cast<int64_t>(bits));
    double cl = 0, cr = 0;
    for (uint64_t i = 0; i < bits; ++i) {
        const double w = 2.0 * M_PI * 1000.0 * static_cast<double>(i) / rate;
        cl += l[i] * std::sin(w);
        cr += r[i] * std::sin(w + M_PI / 2);
    }
    EXPECT_NEAR(2.0 * cl / bits, 0.5, 0.01);
    EXPECT_NEAR(2.0 * cr / bits, 0.25, 0.01);
}

struct DsfRefusal {
    const char* name;
    void (*change)(DsfSpec&);
    int result;
};

class DsfRefused : public ::testing::TestWithParam<DsfRefusal>
{
};

TEST_P(DsfRefused, OpenFailsAndLeavesReaderClosed)
{
    DsfSpec s = makeDsfSpec(2, 40000);
    GetParam().change(s);
    DsfFixture f(s);
    EXPECT_EQ(f.open(), GetParam().result);
    expectClosedDefaults(f.reader);
}

INSTANTIATE_TEST_SUITE_P(Table, DsfRefused,
                         ::testing::Values(DsfRefusal{"BadFirstId", [](DsfSpec& s) { s.dsdId = "RIFF"; }, 4},
                                           DsfRefusal{"BadFmtId", [](DsfSpec& s) { s.fmtId = "fmt_"; }, 4},
                                           DsfRefusal{"BadDataId", [](DsfSpec& s) { s.dataId = "DATA"; }, 4},
                                           DsfRefusal{"EightBitsPerSample", [](DsfSpec& s) { s.bitsPerSample = 8; }, 4},
                                           DsfRefusal{"NoChannels", [](DsfSpec& s) { s.channels = 0; }, 4},
                                           DsfRefusal{"ThreeChannels", [](DsfSpec& s) { s.channels = 3; }, 4},
                                           DsfRefusal{"CompressedFormatId", [](DsfSpec& s) { s.formatId = 1; }, 4},
                                           DsfRefusal{"BlockSize2048", [](DsfSpec& s) { s.blockSize = 2048; }, 4},
                                           DsfRefusal{"SampleRateZero", [](DsfSpec& s) { s.sampleRate = 0; }, 3},
                                           DsfRefusal{"DataChunkSmallerThanHeader",
                                                      [](DsfSpec& s) { s.dataChunkSizeOverride = 11; }, 3},
                                           DsfRefusal{"HeaderCut", [](DsfSpec& s) { s.truncateTo = 60; }, 4}),
                         testsupport::byName);

TEST(DsfFileRead, MissingFileGives2)
{
    TempDir dir;
    CDsfFileRead r;
    EXPECT_EQ(r.open(dir.file("none.dsf").wstring()), 2);
    EXPECT_EQ(r.open(L""), 2);
}

TEST(DsfFileRead, DataChunkLargerThanFileIsBoundedByTheFile)
{
    DsfSpec s = makeDsfSpec(2, 65536);
    s.dataChunkSizeOverride = uint64_t{1} << 62;
    s.sampleCountField = uint64_t{1} << 40; // a "huge" count, a multiple of 32768
    DsfFixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.reader.getFrameCount(), 65536);
    const Planes got = readAll(f.reader, 8 * 4000);
    EXPECT_EQ(got[0], f.spec.dsd[0]);
    EXPECT_FALSE(f.reader.isEndOfData());
    // Play ranges stay inside the data too.
    ASSERT_TRUE(f.reader.setPlayRange(0, int64_t{1} << 40));
    EXPECT_EQ(f.reader.getFrameCount(), 65536);
}

TEST(DsfFileRead, CutFileKeepsOnlyWholeBytesOfEveryChannel)
{
    // The last group was meant to hold 904 bytes per channel but the file ends 100 bytes into the second
    // channel's block: only 100 bytes per channel of that group are in the file.
    DsfSpec s = makeDsfSpec(2, 40000);
    s.truncateTo = 92 + 8192 + 4096 + 100;
    DsfFixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.reader.getFrameCount(), (4096 + 100) * 8);
    const Planes got = readAll(f.reader, 8 * 1000);
    EXPECT_EQ(got[1], slice(f.spec.dsd[1], 0, 4196));
    EXPECT_FALSE(f.reader.isEndOfData());
}

TEST(DsfFileRead, SampleCountInsideBlockWithoutDataDoesNotUnderflow)
{
    // data chunk size 12 (no sound data) with a sample count that is not a multiple of 32768: the range end
    // must not move before the data start.
    DsfSpec s = makeDsfSpec(2, 40000);
    s.dataChunkSizeOverride = 12;
    s.truncateTo = 92;
    DsfFixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.reader.getFrameCount(), 0);
    std::vector<uint8_t> a(4), b(4);
    uint8_t* planes[2] = {a.data(), b.data()};
    EXPECT_EQ(f.reader.readFramesRaw(planes, 32, 0), 0);
    EXPECT_EQ(a, std::vector<uint8_t>(4, 0x96));
}

TEST(DsfFileRead, FileShrinkingUnderTheReaderSetsEndOfData)
{
    DsfFixture f(makeDsfSpec(2, 65536 * 2));
    ASSERT_EQ(f.open(), 0);
    std::filesystem::resize_file(f.path, 92 + 8192 + 1000);
    std::vector<uint8_t> a(16384), b(16384);
    uint8_t* planes[2] = {a.data(), b.data()};
    EXPECT_EQ(f.reader.readFramesRaw(planes, 8 * 8192, 0), 8 * 4096);
    EXPECT_TRUE(f.reader.isEndOfData());
    EXPECT_EQ(slice(a, 0, 4096), slice(f.spec.dsd[0], 0, 4096));
    EXPECT_EQ(a[4096], 0x96);
    EXPECT_EQ(a[8191], 0x96);
    f.reader.seek(0);
    EXPECT_FALSE(f.reader.isEndOfData());
}

TEST(DsfFileRead, CloseRestoresDefaults)
{
    DsfFixture f(makeDsfSpec(1, 40000, 5644800));
    ASSERT_EQ(f.open(), 0);
    f.reader.close();
    expectClosedDefaults(f.reader);
    EXPECT_EQ(f.reader.getBitsPerSample(), 1u);
    EXPECT_EQ(f.reader.getArtworkSize(), 0);
}

TEST(DsfFileRead, Id3TagFillsFieldsAndPicture)
{
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 3, 4, 5, 0xFF, 0xD9};
    DsfSpec s = makeDsfSpec(2, 40000);
    s.id3 = Id3v2Writer(3)
                .text("TIT2", U"Dsf Title")
                .text("TPE1", U"Dsf Artist")
                .text("TALB", U"Dsf Album")
                .apic("image/jpeg", 3, U"", jpeg)
                .build();
    DsfFixture f(s, "tagged.dsf");
    ASSERT_EQ(f.open(), 0);
    const MetadataTag& tag = f.reader.getMetadataTag();
    EXPECT_EQ(tag.getField(kMetaTitle), L"Dsf Title");
    EXPECT_EQ(tag.getField(kMetaArtist), L"Dsf Artist");
    EXPECT_EQ(tag.getField(kMetaAlbum), L"Dsf Album");
    EXPECT_EQ(tag.getField(kMetaArtworkPath), f.path.wstring());
    ASSERT_EQ(f.reader.getArtworkSize(), static_cast<int64_t>(jpeg.size()));
    Bytes got(jpeg.size());
    EXPECT_EQ(f.reader.readArtwork(got.data(), static_cast<int64_t>(got.size())), static_cast<int64_t>(jpeg.size()));
    EXPECT_EQ(got, jpeg);
    // The tag after the data does not disturb the sound.
    EXPECT_EQ(readAll(f.reader, 8 * 4096)[1], slice(f.spec.dsd[1], 0, 5000));
}

TEST(DsfFileRead, TagWithoutPictureLeavesArtworkEmpty)
{
    DsfSpec s = makeDsfSpec(2, 8000);
    s.id3 = Id3v2Writer(4).text("TIT2", U"Only Title").build();
    DsfFixture f(s);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.reader.getMetadataTag().getField(kMetaTitle), L"Only Title");
    EXPECT_TRUE(f.reader.getMetadataTag().getField(kMetaArtworkPath).empty());
    EXPECT_EQ(f.reader.getArtworkSize(), 0);
    uint8_t buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(f.reader.readArtwork(buf, 4), 0);
    EXPECT_EQ(buf[0] | buf[1] | buf[2] | buf[3], 0);
}

TEST(DsfFileRead, BadMetadataOffsetStillOpens)
{
    for (uint64_t offset : {uint64_t{100}, uint64_t{1} << 40}) {
        DsfSpec s = makeDsfSpec(2, 8000);
        s.metadataOffsetOverride = offset;
        DsfFixture f(s);
        ASSERT_EQ(f.open(), 0);
        EXPECT_TRUE(f.reader.getMetadataTag().getField(kMetaTitle).empty());
        EXPECT_EQ(f.reader.getMetadataTag().getField(kMetaDate), std::wstring(MetadataTag::kBlankDate));
        EXPECT_EQ(f.reader.getArtworkSize(), 0);
    }
}

TEST(DsfFileRead, ReopenKeepsPlayRange)
{
    DsfFixture f(makeDsfSpec(2, 100000));
    ASSERT_EQ(f.open(), 0);
    ASSERT_TRUE(f.reader.setPlayRange(8000, 80000));
    ASSERT_TRUE(f.reader.reopen());
    EXPECT_EQ(f.reader.getPlayRangeStart(), 8000);
    EXPECT_EQ(f.reader.getFrameCount(), 72000);
    EXPECT_EQ(f.reader.getPosition(), 0);
}

TEST(DsfFactory, OpensByExtensionAnyCaseAndWithoutExtension)
{
    expectFactoryOpensByName(makeDsfSpec(2, 40000), &writeDsf, "DSF", {"song.dsf", "SONG.DSF", "noextension"},
                             "wrong.wsd");
}
