// CWavFileRead and CBwfFileRead on files built by the test-support RIFF writer.
#include "engine/foundation/readers/CBwfFileRead.h"
#include "engine/foundation/readers/CWavFileRead.h"
#include "engine/foundation/readers/CWavFormat.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include "tests/engine/foundation/readers/WavAiffTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using namespace wavaifftest;

namespace
{

// Deterministic interleaved samples covering the full range of a bit depth (both signs).
std::vector<int32_t> makeSamples(int64_t frames, int channels, int bits)
{
    std::vector<int32_t> s;
    const int64_t range = int64_t{1} << bits;
    for (int64_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            s.push_back(static_cast<int32_t>(((i * 7919 + ch * 104729 + 12345) * 2654435761LL) % range - range / 2));
    return s;
}

std::wstring writeTemp(const TempDir& dir, const Bytes& bytes, const std::string& name = "t.wav")
{
    const auto p = dir.file(name);
    EXPECT_TRUE(writeFile(p, bytes.data(), bytes.size()));
    return p.wstring();
}

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Header record

TEST(WavFormat, DefaultsAndDerivedValues)
{
    CWavFormat f;
    EXPECT_EQ(0, std::memcmp(f.riffId, "RIFF", 4));
    EXPECT_EQ(36u, f.riffSize);
    EXPECT_EQ(0, std::memcmp(f.waveId, "WAVE", 4));
    EXPECT_EQ(0, std::memcmp(f.fmtId, "fmt ", 4));
    EXPECT_EQ(16u, f.fmtSize);
    EXPECT_EQ(1, f.formatTag);
    EXPECT_EQ(2, f.channels);
    EXPECT_EQ(44100u, f.sampleRate);
    EXPECT_EQ(176400u, f.avgBytesPerSec);
    EXPECT_EQ(4, f.blockAlign);
    EXPECT_EQ(16, f.bitsPerSample);
    EXPECT_EQ(0, std::memcmp(f.dataId, "data", 4));
    EXPECT_EQ(0u, f.dataSize);
    EXPECT_EQ(176400u, f.getBytesPerSecond());
    EXPECT_EQ(4, f.getBlockAlign());

    f.dataSize = 4003;
    EXPECT_EQ(1000u, f.getNumFrames());
    f.blockAlign = 0;
    EXPECT_EQ(0u, f.getNumFrames());
    f.bitsPerSample = 24;
    f.channels = 1;
    f.sampleRate = 96000;
    EXPECT_EQ(3, f.getBlockAlign());
    EXPECT_EQ(288000u, f.getBytesPerSecond());
    f.reset();
    EXPECT_EQ(4, f.blockAlign);
    EXPECT_EQ(0u, f.dataSize);
}

// ---------------------------------------------------------------------------------------------------------
// Format chunk rules

namespace
{
struct FmtCase {
    const char* name;
    WavFmt fmt;
    int expected;
    bool floating;
};
} // namespace

class WavFmtRules : public ::testing::TestWithParam<FmtCase>
{
};

TEST_P(WavFmtRules, OpenResult)
{
    const FmtCase& c = GetParam();
    TempDir dir;
    const int bytesPerFrame = std::max(1, c.fmt.bitsPerSample / 8 * c.fmt.channels);
    const Bytes data(static_cast<size_t>(bytesPerFrame * 100), 0x11);
    const std::wstring path = writeTemp(dir, makeWav(c.fmt, data));
    CWavFileRead r;
    EXPECT_EQ(c.expected, r.open(path)) << c.name;
    if (c.expected == 0) {
        EXPECT_EQ(c.fmt.sampleRate, r.getSampleRate());
        EXPECT_EQ(c.fmt.bitsPerSample, r.getBitsPerSample());
        EXPECT_EQ(c.fmt.channels, r.getChannelCount());
        EXPECT_EQ(100, r.getFrameCount());
        EXPECT_EQ(c.floating, r.isFloatingPoint());
        EXPECT_STREQ("WAV", r.getFormatName());
    } else {
        // A refused file leaves the reader closed, at its defaults.
        EXPECT_EQ(44100u, r.getSampleRate());
        EXPECT_EQ(16u, r.getBitsPerSample());
        EXPECT_EQ(2u, r.getChannelCount());
        EXPECT_EQ(0, r.getFrameCount());
        EXPECT_TRUE(r.getPath().empty());
    }
}

static WavFmt fmtOf(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    WavFmt f;
    f.formatTag = tag;
    f.channels = channels;
    f.sampleRate = rate;
    f.bitsPerSample = bits;
    return f;
}

static WavFmt extensible(uint16_t channels, uint16_t bits, uint32_t subFormat)
{
    WavFmt f = fmtOf(0xFFFE, channels, 96000, bits);
    f.subFormat = subFormat;
    return f;
}

template <class F> static WavFmt with(WavFmt f, F change)
{
    change(f);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WavFmtRules,
    ::testing::Values(
        FmtCase{"pcm16 stereo", fmtOf(1, 2, 44100, 16), 0, false},
        FmtCase{"pcm16 mono 48k", fmtOf(1, 1, 48000, 16), 0, false},
        FmtCase{"pcm24 stereo 96k", fmtOf(1, 2, 96000, 24), 0, false},
        FmtCase{"pcm32", fmtOf(1, 2, 192000, 32), 0, false}, FmtCase{"float32", fmtOf(3, 2, 44100, 32), 0, true},
        FmtCase{"extensible pcm24", extensible(2, 24, 1), 0, false},
        FmtCase{"extensible pcm16 mono", extensible(1, 16, 1), 0, false},
        FmtCase{"extensible float32", extensible(2, 32, 3), 0, true}, FmtCase{"pcm8", fmtOf(1, 2, 44100, 8), 3, false},
        FmtCase{"float64", fmtOf(3, 2, 44100, 64), 3, false}, FmtCase{"float24", fmtOf(3, 2, 44100, 24), 3, false},
        FmtCase{"float16", fmtOf(3, 1, 44100, 16), 3, false}, FmtCase{"pcm20", fmtOf(1, 2, 44100, 20), 3, false},
        FmtCase{"adpcm tag", fmtOf(2, 2, 44100, 16), 3, false},
        FmtCase{"extensible float64", extensible(2, 64, 3), 3, false},
        FmtCase{"extensible other guid", extensible(2, 16, 2), 3, false},
        FmtCase{"extensible broken guid tail",
                with(extensible(2, 16, 1), [](WavFmt& f) { f.standardGuidTail = false; }), 3, false},
        FmtCase{"extensible size 18", with(extensible(2, 16, 1), [](WavFmt& f) { f.fmtSize = 18; }), 3, false},
        FmtCase{"block align wrong", with(fmtOf(1, 2, 44100, 16), [](WavFmt& f) { f.blockAlign = 8; }), 3, false},
        FmtCase{"byte rate wrong", with(fmtOf(1, 2, 44100, 16), [](WavFmt& f) { f.byteRate = 176399; }), 3, false},
        FmtCase{"six channels", fmtOf(1, 6, 44100, 16), 3, false},
        FmtCase{"zero channels", fmtOf(1, 0, 44100, 16), 3, false},
        FmtCase{"sample rate zero", fmtOf(1, 2, 0, 16), 3, false},
        FmtCase{"fmt size 14", with(fmtOf(1, 2, 44100, 16), [](WavFmt& f) { f.fmtSize = 14; }), 3, false}),
    testsupport::byNameUnderscored);

// ---------------------------------------------------------------------------------------------------------
// File structure

namespace
{
struct StructureCase {
    const char* name;
    Bytes bytes;
    int expected;
};
} // namespace

class WavStructure : public ::testing::TestWithParam<StructureCase>
{
};

TEST_P(WavStructure, OpenResult)
{
    TempDir dir;
    const std::wstring path = writeTemp(dir, GetParam().bytes);
    CWavFileRead wav;
    EXPECT_EQ(GetParam().expected, wav.open(path));
    CBwfFileRead bwf;
    // Without a "bext" chunk the broadcast reader refuses with 4 whatever the WAV reader said.
    EXPECT_EQ(GetParam().expected == 0 ? 4 : GetParam().expected, bwf.open(path));
}

static Bytes pcm16(int frames)
{
    return packPcmLE(makeSamples(frames, 2, 16), 16);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WavStructure,
    ::testing::Values(
        StructureCase{"canonical", makeWav(WavFmt{}, pcm16(10)), 0},
        StructureCase{
            "rifx", RiffWriter("WAVE", "RIFX").chunk("fmt ", makeFmtChunkData({})).chunk("data", pcm16(10)).bytes(), 4},
        StructureCase{
            "rf64", RiffWriter("WAVE", "RF64").chunk("fmt ", makeFmtChunkData({})).chunk("data", pcm16(10)).bytes(), 4},
        StructureCase{"avi", RiffWriter("AVI ").chunk("fmt ", makeFmtChunkData({})).chunk("data", pcm16(10)).bytes(),
                      4},
        StructureCase{"no fmt", RiffWriter().chunk("data", pcm16(10)).bytes(), 3},
        StructureCase{"no data", RiffWriter().chunk("fmt ", makeFmtChunkData({})).bytes(), 4},
        StructureCase{"zero-size data", RiffWriter().chunk("fmt ", makeFmtChunkData({})).chunk("data", {}).bytes(), 4},
        StructureCase{
            "zero-size chunk before data",
            RiffWriter().chunk("fmt ", makeFmtChunkData({})).chunk("JUNK", {}).chunk("data", pcm16(10)).bytes(), 4},
        StructureCase{
            "zero-size chunk before fmt",
            RiffWriter().chunk("JUNK", {}).chunk("fmt ", makeFmtChunkData({})).chunk("data", pcm16(10)).bytes(), 3},
        StructureCase{"data before fmt",
                      RiffWriter().chunk("data", pcm16(10)).chunk("fmt ", makeFmtChunkData({})).bytes(), 0},
        StructureCase{"odd chunks padded",
                      RiffWriter()
                          .chunk("junk", Bytes(5, 0x7F))
                          .chunk("fmt ", makeFmtChunkData({}))
                          .chunk("LIST", makeListData("adtl", {{"labl", "ab"}}))
                          .chunk("data", pcm16(10))
                          .bytes(),
                      0},
        StructureCase{"truncated header", bytesOf("RIFF\x10"), 4}, StructureCase{"empty file", Bytes{}, 4}),
    testsupport::byNameUnderscored);

TEST(WavFileRead, MissingFileGives2)
{
    TempDir dir;
    CWavFileRead r;
    EXPECT_EQ(2, r.open(dir.file("absent.wav").wstring()));
    CBwfFileRead b;
    EXPECT_EQ(2, b.open(dir.file("absent.wav").wstring()));
}

TEST(WavFileRead, DataAfterListIsFound)
{
    TempDir dir;
    const auto samples = makeSamples(64, 2, 16);
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData({}))
                                                 .chunk("LIST", makeInfoListData({{"INAM", "Odd"}}))
                                                 .chunk("data", packPcmLE(samples, 16))
                                                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ(64, r.getFrameCount());
    EXPECT_EQ(leftJustify(samples, 16), readAllRaw(r, 1000));
    EXPECT_EQ(L"Odd", r.getMetadataTag().getField(kMetaTitle));
}

// ---------------------------------------------------------------------------------------------------------
// Reading

namespace
{
struct ReadCase {
    int bits;
    int channels;
    int64_t frames;
    int64_t block;
};
} // namespace

class WavReadBlocks : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(WavReadBlocks, DeliversEverySampleLeftJustified)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    const auto samples = makeSamples(c.frames, c.channels, c.bits);
    WavFmt fmt = fmtOf(1, static_cast<uint16_t>(c.channels), 48000, static_cast<uint16_t>(c.bits));
    const std::wstring path = writeTemp(dir, makeWav(fmt, packPcmLE(samples, c.bits)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    ASSERT_EQ(c.frames, r.getFrameCount());
    EXPECT_EQ(leftJustify(samples, c.bits), readAllRaw(r, c.block));
    EXPECT_EQ(c.frames, r.getPosition());
    EXPECT_FALSE(r.isEndOfData());
}

INSTANTIATE_TEST_SUITE_P(Table, WavReadBlocks,
                         ::testing::Values(ReadCase{16, 2, 5000, 333}, ReadCase{16, 1, 7001, 4096},
                                           ReadCase{24, 2, 4099, 1}, ReadCase{24, 1, 3000, 2048},
                                           ReadCase{32, 2, 2500, 1537}, ReadCase{32, 1, 1, 1}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             const auto& c = info.param;
                             return testsupport::paramName(
                                 info.index, {std::to_string(c.bits) + "Bit", std::to_string(c.channels) + "Ch",
                                              std::to_string(c.frames) + "Frames", "By" + std::to_string(c.block)});
                         });

TEST(WavFileRead, ShortReadFillsRestWithZeros)
{
    TempDir dir;
    const auto samples = makeSamples(1300, 2, 16);
    const std::wstring path = writeTemp(dir, makeWav(WavFmt{}, packPcmLE(samples, 16)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    ASSERT_EQ(1000, r.seek(1000));
    std::vector<int32_t> left(1500, 0x5A5A5A5A), right(1500, 0x5A5A5A5A);
    int32_t* planes[2] = {left.data(), right.data()};
    EXPECT_EQ(300, r.readFramesRaw(planes, 1000, 500));
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(0x5A5A5A5A, left[i]) << i;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(samples[(1000 + i) * 2] << 16, left[500 + i]);
        ASSERT_EQ(samples[(1000 + i) * 2 + 1] << 16, right[500 + i]);
    }
    for (int i = 800; i < 1500; ++i) {
        ASSERT_EQ(0, left[i]) << i;
        ASSERT_EQ(0, right[i]) << i;
    }
    // The play end was reached, not the end of the file.
    EXPECT_FALSE(r.isEndOfData());
    EXPECT_EQ(0, r.readFramesRaw(planes, 10, 0));
    EXPECT_EQ(0, left[0]);
}

TEST(WavFileRead, NullPlaneSkipsChannel)
{
    TempDir dir;
    const auto samples = makeSamples(100, 2, 16);
    const std::wstring path = writeTemp(dir, makeWav(WavFmt{}, packPcmLE(samples, 16)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    std::vector<int32_t> right(100);
    int32_t* planes[2] = {nullptr, right.data()};
    EXPECT_EQ(100, r.readFramesRaw(planes, 100, 0));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(samples[i * 2 + 1] << 16, right[i]);
}

TEST(WavFileRead, FloatFileReadsStoredFloatsBitForBit)
{
    TempDir dir;
    std::vector<float> values;
    for (int i = 0; i < 2000; ++i)
        values.push_back(static_cast<float>(std::sin(i * 0.01) * (i % 3 == 0 ? 1.5 : 0.7)));
    values[10] = -0.0f;
    values[11] = 1e-30f;
    const std::wstring path = writeTemp(dir, makeWav(fmtOf(3, 2, 44100, 32), packFloatLE(values)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_TRUE(r.isFloatingPoint());
    std::vector<float> left(1000), right(1000);
    float* planes[2] = {left.data(), right.data()};
    ASSERT_EQ(1000, r.readFramesFloat(planes, 1000, 0));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(0, std::memcmp(&values[i * 2], &left[i], 4)) << i;
        ASSERT_EQ(0, std::memcmp(&values[i * 2 + 1], &right[i], 4)) << i;
    }
}

TEST(WavFileRead, IntegerFloatReadScalesByTwoToMinus31)
{
    TempDir dir;
    // 24-bit samples: 00 00 80 is the most negative value, 00 00 40 is one half.
    const Bytes data = {0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00};
    const std::wstring path = writeTemp(dir, makeWav(fmtOf(1, 1, 44100, 24), data));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    std::vector<float> mono(6, 9.0f);
    float* planes[1] = {mono.data()};
    ASSERT_EQ(4, r.readFramesFloat(planes, 4, 2));
    EXPECT_EQ(9.0f, mono[0]);
    EXPECT_EQ(9.0f, mono[1]);
    EXPECT_EQ(-1.0f, mono[2]);
    EXPECT_EQ(0.5f, mono[3]);
    EXPECT_FLOAT_EQ(static_cast<float>(0x7FFFFF00 * std::ldexp(1.0, -31)), mono[4]);
    EXPECT_EQ(0.0f, mono[5]);
}

TEST(WavFileRead, SeekAndPosition)
{
    TempDir dir;
    const auto samples = makeSamples(10000, 2, 16);
    const std::wstring path = writeTemp(dir, makeWav(WavFmt{}, packPcmLE(samples, 16)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ(0, r.getPosition());
    std::vector<int32_t> l(10), rr(10);
    int32_t* planes[2] = {l.data(), rr.data()};
    ASSERT_EQ(10, r.readFramesRaw(planes, 10, 0));
    // The buffer read ahead; the position still counts frames delivered.
    EXPECT_EQ(10, r.getPosition());
    EXPECT_EQ(4321, r.seek(4321));
    ASSERT_EQ(10, r.readFramesRaw(planes, 10, 0));
    EXPECT_EQ(samples[4321 * 2] << 16, l[0]);
    EXPECT_EQ(4331, r.getPosition());
    EXPECT_EQ(10000, r.seek(20000));
    EXPECT_EQ(0, r.seek(-5));
    EXPECT_DOUBLE_EQ(10000.0 / 44100.0, r.getLengthSeconds());
}

TEST(WavFileRead, CloseRestoresDefaults)
{
    TempDir dir;
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData(fmtOf(1, 1, 96000, 24)))
                                                 .chunk("LIST", makeInfoListData({{"INAM", "Title"}}))
                                                 .chunk("cue ", makeCueChunkData({1}))
                                                 .chunk("data", Bytes(300, 1))
                                                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ(96000u, r.getSampleRate());
    EXPECT_EQ(1u, r.getMarkerFrames().size());
    r.close();
    EXPECT_EQ(44100u, r.getSampleRate());
    EXPECT_EQ(16u, r.getBitsPerSample());
    EXPECT_EQ(2u, r.getChannelCount());
    EXPECT_EQ(0, r.getFrameCount());
    EXPECT_EQ(0, r.getPosition());
    EXPECT_TRUE(r.getMarkerFrames().empty());
    EXPECT_TRUE(r.getMetadataTag().getField(kMetaTitle).empty());
    EXPECT_EQ(L"    -  -  ", r.getMetadataTag().getField(kMetaDate));
    EXPECT_TRUE(r.getPath().empty());
}

// ---------------------------------------------------------------------------------------------------------
// Sizes the file does not back

TEST(WavFileRead, StreamedSizesAreClampedToTheFile)
{
    // A WAV written to a pipe: RIFF and data sizes 0xFFFFFFFF, plus half a frame at the end.
    TempDir dir;
    const auto samples = makeSamples(777, 2, 16);
    Bytes data = packPcmLE(samples, 16);
    data.push_back(0x12);
    data.push_back(0x34);
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .riffSize(0xFFFFFFFFu)
                                                 .chunk("fmt ", makeFmtChunkData({}))
                                                 .chunkWithSize("data", 0xFFFFFFFFu, data)
                                                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ(777, r.getFrameCount());
    EXPECT_EQ(leftJustify(samples, 16), readAllRaw(r, 100));
    EXPECT_FALSE(r.isEndOfData());
    EXPECT_EQ(777, r.getPosition());
    // The play range cannot reach past the file either.
    r.setPlayRange(700, 100000);
    EXPECT_EQ(77, r.getFrameCount());
}

TEST(WavFileRead, DataChunkLongerThanFileIsClamped)
{
    TempDir dir;
    const auto samples = makeSamples(100, 1, 24);
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData(fmtOf(1, 1, 44100, 24)))
                                                 .chunkWithSize("data", 3000000, packPcmLE(samples, 24))
                                                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ(100, r.getFrameCount());
    EXPECT_EQ(leftJustify(samples, 24), readAllRaw(r, 64));
}

TEST(WavFileRead, FileShrunkAfterOpenSetsEndOfData)
{
    TempDir dir;
    const auto samples = makeSamples(4000, 2, 16);
    const std::wstring path = writeTemp(dir, makeWav(WavFmt{}, packPcmLE(samples, 16)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    ASSERT_EQ(4000, r.getFrameCount());
    std::filesystem::resize_file(dir.file("t.wav"), 44 + 1000 * 4);
    std::vector<int32_t> l(4000, 7), rr(4000, 7);
    int32_t* planes[2] = {l.data(), rr.data()};
    const int64_t got = r.readFramesRaw(planes, 4000, 0);
    EXPECT_LT(got, 4000);
    EXPECT_TRUE(r.isEndOfData());
    for (int64_t i = got; i < 4000; ++i)
        ASSERT_EQ(0, l[static_cast<size_t>(i)]);
    // Seeking clears the flag.
    r.seek(0);
    EXPECT_FALSE(r.isEndOfData());
}

// ---------------------------------------------------------------------------------------------------------
// Play range

TEST(WavFileRead, PlayRangeRules)
{
    TempDir dir;
    const auto samples = makeSamples(1000, 2, 16);
    const std::wstring path = writeTemp(dir, makeWav(WavFmt{}, packPcmLE(samples, 16)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    struct Case {
        int64_t start, end, expectStart, expectCount;
    };
    const Case cases[] = {
        {0, -1, 0, 1000}, {100, 300, 100, 200}, {0, 0, 0, 1000},       {1000, -1, 1000, 0}, {100, 50, 100, 900},
        {-20, 10, 0, 10}, {5000, -1, 1000, 0},  {250, 5000, 250, 750}, {999, 1000, 999, 1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(r.setPlayRange(c.start, c.end));
        EXPECT_EQ(c.expectStart, r.getPlayRangeStart()) << c.start << ".." << c.end;
        EXPECT_EQ(c.expectCount, r.getFrameCount()) << c.start << ".." << c.end;
        EXPECT_EQ(0, r.getPosition());
        EXPECT_EQ(c.expectStart + c.expectCount, r.getPlayRangeEnd());
    }
    r.setPlayRange(100, 300);
    const auto got = readAllRaw(r, 64);
    ASSERT_EQ(400u, got.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(samples[200 + i] << 16, got[i]);
    EXPECT_EQ(200, r.getPosition());
    EXPECT_EQ(300, r.getAbsolutePosition());
}

TEST(WavFileRead, ReopenKeepsPlayRange)
{
    TempDir dir;
    const auto samples = makeSamples(6000, 2, 16);
    const std::wstring path = writeTemp(dir, makeWav(WavFmt{}, packPcmLE(samples, 16)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    r.setPlayRange(1000, 5000);
    r.seek(123);
    EXPECT_TRUE(r.reopen());
    EXPECT_EQ(1000, r.getPlayRangeStart());
    EXPECT_EQ(4000, r.getFrameCount());
    EXPECT_EQ(0, r.getPosition());
}

// ---------------------------------------------------------------------------------------------------------
// Markers

TEST(WavFileRead, CueMarkersInsidePlayRange)
{
    TempDir dir;
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData(fmtOf(1, 1, 44100, 16)))
                                                 .chunk("data", Bytes(88200 * 2, 0))
                                                 .chunk("cue ", makeCueChunkData({0, 44100, 88200, 500000, 44100}))
                                                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    // A point at the play end is not a marker; duplicates stay, in file order.
    EXPECT_EQ((std::vector<int64_t>{0, 44100, 44100}), r.getMarkerFrames());
    r.setPlayRange(22050, -1);
    EXPECT_EQ((std::vector<int64_t>{22050, 22050}), r.getMarkerFrames());
    r.setPlayRange(0, 44100);
    EXPECT_EQ((std::vector<int64_t>{0}), r.getMarkerFrames());
}

TEST(WavFileRead, HugeCueChunkIsBoundedByTheFile)
{
    // A cue chunk claiming 0xFFFFFFF0 bytes at the end of the file: only the points present count.
    TempDir dir;
    Bytes cue = makeCueChunkData({10, 20});
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData(fmtOf(1, 1, 44100, 16)))
                                                 .chunk("data", Bytes(200, 0))
                                                 .chunkWithSize("cue ", 0xFFFFFFF0u, cue)
                                                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ((std::vector<int64_t>{10, 20}), r.getMarkerFrames());
}

TEST(WavFileRead, TruncatedCuePointAddsNoMarker)
{
    TempDir dir;
    Bytes cue = makeCueChunkData({10, 20});
    const Bytes partial(cue.begin(), cue.end() - 6); // the second point loses its sample offset
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData(fmtOf(1, 1, 44100, 16)))
                                                 .chunk("data", Bytes(200, 0))
                                                 .chunkWithSize("cue ", static_cast<uint32_t>(cue.size()), partial)
                                                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ((std::vector<int64_t>{10}), r.getMarkerFrames());
}

// ---------------------------------------------------------------------------------------------------------
// INFO tags

TEST(WavFileRead, InfoTagsToFields)
{
    TempDir dir;
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData({}))
                                                 .chunk("LIST", makeListData("adtl", {{"INAM", "Wrong list"}}))
                                                 .chunk("LIST", makeInfoListData({{"INAM", "Song Title  "},
                                                                                  {"IART", "The Artist"},
                                                                                  {"IPRD", "An Album"},
                                                                                  {"IGNR", "Jazz"},
                                                                                  {"IARL", "Tokyo"},
                                                                                  {"ISFT", "Lavf60"},
                                                                                  {"ICRD", "2015-03-01"},
                                                                                  {"ICMT", "not used"}}))
                                                 .chunk("data", pcm16(4))
                                                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    const MetadataTag& t = r.getMetadataTag();
    EXPECT_EQ(L"Song Title", t.getField(kMetaTitle));
    EXPECT_EQ(L"The Artist", t.getField(kMetaArtist));
    EXPECT_EQ(L"An Album", t.getField(kMetaAlbum));
    EXPECT_EQ(L"Jazz", t.getField(kMetaGenre));
    EXPECT_EQ(L"Tokyo", t.getField(kMetaLocation));
    EXPECT_EQ(L"Lavf60", t.getField(kMetaComment));
    EXPECT_EQ(L"2015-03-01", t.getField(kMetaDate));
    EXPECT_EQ(L"  :  :  ", t.getField(kMetaTime));
}

TEST(WavFileRead, InfoTextRules)
{
    TempDir dir;
    const std::string longTitle(40, 'x');
    const std::wstring path = writeTemp(
        dir, RiffWriter()
                 .chunk("fmt ", makeFmtChunkData({}))
                 .chunk("LIST", makeInfoListData(
                                    {{"INAM", "Caf\xE9"}, {"IART", ""}, {"IPRD", longTitle}, {"IGNR", "Tab\there"}}))
                 .chunk("data", pcm16(4))
                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    const MetadataTag& t = r.getMetadataTag();
    EXPECT_TRUE(t.getField(kMetaTitle).empty());  // non-ASCII item ignored
    EXPECT_TRUE(t.getField(kMetaArtist).empty()); // empty item, empty field
    EXPECT_EQ(std::wstring(32, L'x'), t.getField(kMetaAlbum));
    EXPECT_TRUE(t.getField(kMetaGenre).empty()); // control character: not printable
}

TEST(WavFileRead, NoInfoKeepsBlankDateAndTime)
{
    TempDir dir;
    const std::wstring path = writeTemp(dir, makeWav(WavFmt{}, pcm16(4)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    const MetadataTag& t = r.getMetadataTag();
    EXPECT_TRUE(t.getField(kMetaTitle).empty());
    EXPECT_EQ(L"    -  -  ", t.getField(kMetaDate));
    EXPECT_EQ(L"  :  :  ", t.getField(kMetaTime));
    EXPECT_TRUE(t.isDateValid());
}

TEST(WavFileRead, InvalidDateIsReplacedByBlankMask)
{
    TempDir dir;
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData({}))
                                                 .chunk("LIST", makeInfoListData({{"ICRD", "-5"}}))
                                                 .chunk("data", pcm16(4))
                                                 .bytes());
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ(L"    -  -", r.getMetadataTag().getField(kMetaDate));
    EXPECT_EQ(L"  :  :", r.getMetadataTag().getField(kMetaTime));
}

// ---------------------------------------------------------------------------------------------------------
// Broadcast Wave

TEST(BextChunk, DefaultsAndTrimmedGetters)
{
    CBextChunk b;
    EXPECT_EQ(0, std::memcmp(b.id, "bext", 4));
    EXPECT_EQ(858u, b.size);
    char text[300];
    EXPECT_EQ(0u, b.getDescription(text, sizeof text));
    // A blank-filled field is trimmed; blanks followed by zero bytes stay.
    std::memset(b.originator, ' ', sizeof b.originator);
    std::memcpy(b.originator, "Studio A", 8);
    EXPECT_EQ(8u, b.getOriginator(text, sizeof text));
    EXPECT_STREQ("Studio A", text);
    std::memset(b.originationTime, 0, sizeof b.originationTime);
    std::memcpy(b.originationTime, "12 ", 3);
    EXPECT_EQ(3u, b.getOriginationTime(text, sizeof text));
    std::memset(b.description, 'd', sizeof b.description);
    EXPECT_EQ(256u, b.getDescription(text, sizeof text));
    EXPECT_EQ(9u, b.getDescription(text, 10)); // cut to the buffer
    EXPECT_STREQ("ddddddddd", text);
    b.reset();
    EXPECT_EQ(0u, b.getOriginator(text, sizeof text));
    EXPECT_EQ(858u, b.size);
}

TEST(BwfFileRead, TagsComeFromBext)
{
    TempDir dir;
    BextFields bext;
    bext.description = "Broadcast take 3";
    bext.originator = "Field Recorder";
    bext.originationDate = "2019-07-21";
    bext.originationTime = "13:45:10";
    bext.timeReference = 0x1234567890ULL;
    bext.codingHistory = "A=PCM,F=48000,W=24,M=stereo\r\n";
    const auto samples = makeSamples(300, 2, 24);
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("bext", makeBextChunkData(bext))
                                                 .chunk("fmt ", makeFmtChunkData(fmtOf(1, 2, 48000, 24)))
                                                 .chunk("LIST", makeInfoListData({{"INAM", "Info title"}}))
                                                 .chunk("data", packPcmLE(samples, 24))
                                                 .chunk("cue ", makeCueChunkData({100}))
                                                 .bytes());
    CBwfFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_STREQ("BWF", r.getFormatName());
    const MetadataTag& t = r.getMetadataTag();
    EXPECT_EQ(L"Broadcast take 3", t.getField(kMetaTitle));
    EXPECT_EQ(L"Field Recorder", t.getField(kMetaArtist));
    EXPECT_EQ(L"2019-07-21", t.getField(kMetaDate));
    EXPECT_EQ(L"13:45:10", t.getField(kMetaTime));
    // Control characters become '_' in 8-bit tag text.
    EXPECT_EQ(L"A=PCM,F=48000,W=24,M=stereo__", t.getField(kMetaComment));
    EXPECT_EQ(0x34567890u, r.getBextChunk().timeReferenceLow);
    EXPECT_EQ(0x12u, r.getBextChunk().timeReferenceHigh);
    EXPECT_EQ(1, r.getBextChunk().version);
    EXPECT_EQ((std::vector<int64_t>{100}), r.getMarkerFrames());
    EXPECT_EQ(0, r.getPosition());
    EXPECT_EQ(leftJustify(samples, 24), readAllRaw(r, 77));

    // The plain reader of the same file takes INFO.
    CWavFileRead w;
    ASSERT_EQ(0, w.open(path));
    EXPECT_EQ(L"Info title", w.getMetadataTag().getField(kMetaTitle));

    r.close();
    EXPECT_EQ(0u, r.getBextChunk().getDescription(nullptr, 0));
    char text[64];
    EXPECT_EQ(0u, r.getBextChunk().getOriginator(text, sizeof text));
}

TEST(BwfFileRead, BlankFilledFieldsAreTrimmed)
{
    TempDir dir;
    BextFields bext;
    bext.description = "Desc";
    bext.originator = "Orig";
    bext.fill = ' ';
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData({}))
                                                 .chunk("bext", makeBextChunkData(bext))
                                                 .chunk("data", pcm16(4))
                                                 .bytes());
    CBwfFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ(L"Desc", r.getMetadataTag().getField(kMetaTitle));
    EXPECT_EQ(L"Orig", r.getMetadataTag().getField(kMetaArtist));
    // A blank date is not a valid date: the masks are set.
    EXPECT_EQ(L"    -  -", r.getMetadataTag().getField(kMetaDate));
}

TEST(BwfFileRead, FixedSizeBextHasNoCodingHistory)
{
    TempDir dir;
    BextFields bext;
    bext.description = "D";
    const Bytes fixed = makeBextChunkData(bext);
    ASSERT_EQ(602u, fixed.size());
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData({}))
                                                 .chunk("bext", fixed)
                                                 .chunk("ISFT", bytesOf("text after the chunk"))
                                                 .chunk("data", pcm16(4))
                                                 .bytes());
    CBwfFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_TRUE(r.getMetadataTag().getField(kMetaComment).empty());
    EXPECT_EQ(L"D", r.getMetadataTag().getField(kMetaTitle));
}

TEST(BwfFileRead, ShortBextDoesNotReadTheNextChunk)
{
    TempDir dir;
    BextFields bext;
    bext.description = std::string(100, 'a');
    const Bytes full = makeBextChunkData(bext);
    const Bytes shortBext(full.begin(), full.begin() + 100);
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData({}))
                                                 .chunk("bext", shortBext)
                                                 .chunk("JUNK", Bytes(800, 'z'))
                                                 .chunk("data", pcm16(4))
                                                 .bytes());
    CBwfFileRead r;
    ASSERT_EQ(0, r.open(path));
    EXPECT_EQ(std::wstring(32, L'a'), r.getMetadataTag().getField(kMetaTitle));
    EXPECT_TRUE(r.getMetadataTag().getField(kMetaArtist).empty());
    EXPECT_TRUE(r.getMetadataTag().getField(kMetaComment).empty());
}

TEST(BwfFileRead, LongCodingHistoryKeeps256Bytes)
{
    TempDir dir;
    BextFields bext;
    bext.codingHistory = std::string(300, 'h');
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("fmt ", makeFmtChunkData({}))
                                                 .chunk("bext", makeBextChunkData(bext))
                                                 .chunk("data", pcm16(4))
                                                 .bytes());
    CBwfFileRead r;
    ASSERT_EQ(0, r.open(path));
    char text[1024];
    EXPECT_EQ(256u, r.getBextChunk().getCodingHistory(text, sizeof text));
    EXPECT_EQ(std::wstring(32, L'h'), r.getMetadataTag().getField(kMetaComment));
}

TEST(BwfFileRead, BadFormatStillGives3)
{
    TempDir dir;
    const std::wstring path = writeTemp(dir, RiffWriter()
                                                 .chunk("bext", makeBextChunkData({}))
                                                 .chunk("fmt ", makeFmtChunkData(fmtOf(1, 2, 44100, 8)))
                                                 .chunk("data", pcm16(4))
                                                 .bytes());
    CBwfFileRead r;
    EXPECT_EQ(3, r.open(path));
    EXPECT_EQ(0u, r.getBextChunk().getDescription(nullptr, 0));
}

TEST(WavFileRead, PlayerInputViewReadsTheSameFrames)
{
    TempDir dir;
    const auto samples = makeSamples(3000, 2, 24);
    const std::wstring path = writeTemp(dir, makeWav(fmtOf(1, 2, 96000, 24), packPcmLE(samples, 24)));
    CWavFileRead r;
    ASSERT_EQ(0, r.open(path));
    CAudioPlayerInput& input = r;
    EXPECT_EQ(96000u, input.getSampleRate());
    EXPECT_EQ(3000, input.getFrameCount());
    EXPECT_FALSE(input.isFloatingPoint());
    std::vector<int32_t> l(3000), rr(3000);
    int32_t* planes[2] = {l.data(), rr.data()};
    ASSERT_EQ(3000, input.readInt32(planes, 3000, 0));
    for (size_t i = 0; i < 3000; ++i)
        ASSERT_EQ(samples[2 * i] << 8, l[i]);
    input.seek(1500);
    std::vector<float> fl(10), fr(10);
    float* fplanes[2] = {fl.data(), fr.data()};
    ASSERT_EQ(10, input.readFloat(fplanes, 10, 0));
    EXPECT_EQ(static_cast<float>((samples[3000] << 8) * std::ldexp(1.0, -31)), fl[0]);
    EXPECT_EQ(1510, input.getPosition());
    EXPECT_EQ(1490, input.getRemainingFrames());
}
