// CAiffFileRead and CAifcSowtFileRead on files built by the test-support IFF writer.
#include "engine/foundation/readers/CAifcSowtFileRead.h"
#include "engine/foundation/readers/CAiffFileRead.h"
#include "engine/foundation/readers/CAiffFormat.h"

#include "tests/support/AiffWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include "tests/engine/foundation/readers/WavAiffTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using namespace wavaifftest;

namespace
{

// Builds repeatable pseudo-random samples, interleaved frame by frame, that cover the signed range
// of the bit depth. The product is not negative, so the remainder runs from 0 to range - 1 and
// subtracting half the range centres it. The first 16-bit sample has remainder 23097 and becomes
// 23097 - 32768 = -9671. The product must fit in 64 bits, which holds up to about 578,000 mono
// frames; the longest test here uses 441,000.
std::vector<int32_t> makeSamples(int64_t frames, int channels, int bits)
{
    std::vector<int32_t> s;
    const int64_t range = int64_t{1} << bits;
    for (int64_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            s.push_back(static_cast<int32_t>(((i * 6007 + ch * 99991 + 777) * 2654435761LL) % range - range / 2));
    return s;
}

// Two files written to one directory under the default name replace each other, so tests that need
// several pass their own names.
std::wstring writeTemp(const TempDir& dir, const Bytes& bytes, const std::string& name = "t.aif")
{
    const auto p = dir.file(name);
    EXPECT_TRUE(writeFile(p, bytes.data(), bytes.size()));
    return p.wstring();
}

// An empty compression is what the AIFF files use; in an AIFC form it serves as the case of a
// missing compression type.
AiffComm comm(uint16_t channels, uint32_t frames, uint16_t bits, double rate = 44100.0, std::string compression = "")
{
    AiffComm c;
    c.channels = channels;
    c.frames = frames;
    c.bits = bits;
    c.sampleRate = rate;
    c.compression = std::move(compression);
    return c;
}

// An AIFF file of big-endian samples.
Bytes makeAiff(const AiffComm& c, const std::vector<int32_t>& samples, uint32_t ssndOffset = 0)
{
    return IffWriter("AIFF")
        .chunk("COMM", makeCommChunkData(c))
        .chunk("SSND", makeSsndChunkData(packPcmBE(samples, c.bits), ssndOffset))
        .bytes();
}

// An AIFF-C file; "sowt" data little-endian, anything else big-endian.
Bytes makeAifc(const AiffComm& c, const std::vector<int32_t>& samples)
{
    const Bytes data = c.compression == "sowt" ? packPcmLE(samples, c.bits) : packPcmBE(samples, c.bits);
    return IffWriter("AIFC")
        .chunk("FVER", {0xA2, 0x80, 0x51, 0x40})
        .chunk("COMM", makeCommChunkData(c))
        .chunk("SSND", makeSsndChunkData(data))
        .bytes();
}

// The smallest JPEG-looking data the picture readers accept.
Bytes fakeJpeg(size_t size)
{
    Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    // The filler is the current length times 31, cut to a byte, so byte 10 is 310 - 256 = 54. A
    // size below 10 still returns the ten header bytes.
    while (b.size() < size)
        b.push_back(static_cast<uint8_t>(b.size() * 31));
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Header record and 80-bit rates

TEST(AiffFormat, Defaults)
{
    CAiffFormat f;
    EXPECT_EQ(0, std::memcmp(f.formId, "FORM", 4));
    // 46 is the form type (4 bytes), the COMM chunk with its header (8 + 18) and an SSND chunk
    // without samples (8 + 8).
    EXPECT_EQ(46u, f.formSize);
    EXPECT_EQ(0, std::memcmp(f.formType, "AIFF", 4));
    EXPECT_EQ(0, std::memcmp(f.commId, "COMM", 4));
    EXPECT_EQ(18u, f.commSize);
    EXPECT_EQ(2, f.channels);
    EXPECT_EQ(0u, f.sampleFrames);
    EXPECT_EQ(16, f.sampleSize);
    // The exponent 0x400E less the bias 0x3FFF is 15, so the top 16 mantissa bits read as a whole
    // number: 0xAC44 is 44100.
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(f.sampleRate, rate, 10));
    EXPECT_EQ(0, std::memcmp(f.ssndId, "SSND", 4));
    EXPECT_EQ(8u, f.ssndSize);
    EXPECT_EQ(44100u, f.getSampleRate());
    EXPECT_EQ(4u, f.getFrameBytes());
}

TEST(AiffFormat, ExtendedRatesToIntegers)
{
    // The first and last values are the limits of the accepted range, 2 Hz and 2^30 - 1 Hz.
    const double rates[] = {2,      8000,   11025,  22050,  44100,  48000,  88200,   96000,
                            176400, 192000, 352800, 384000, 705600, 768000, 2822400, 1073741823.0};
    CAiffFormat f;
    for (double r : rates) {
        const auto bytes = encodeExtended80(r);
        std::memcpy(f.sampleRate, bytes.data(), 10);
        EXPECT_EQ(static_cast<uint32_t>(r), f.getSampleRate()) << r;
    }
    // The published encodings of three common rates.
    const uint8_t r96[10] = {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
    // Both mantissas start with 0xBB80, which is 48000. Exponent 0x400F doubles it to 96000 and
    // 0x4010 makes it four times as large, 192000.
    const uint8_t r192[10] = {0x40, 0x10, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
    std::memcpy(f.sampleRate, r96, 10);
    EXPECT_EQ(96000u, f.getSampleRate());
    std::memcpy(f.sampleRate, r192, 10);
    EXPECT_EQ(192000u, f.getSampleRate());
    // Fractions are dropped.
    auto frac = encodeExtended80(44100.75);
    std::memcpy(f.sampleRate, frac.data(), 10);
    EXPECT_EQ(44100u, f.getSampleRate());
    // Out of range: below 2 Hz, 2^30 Hz and more, zero, negative.
    for (double r : {1.5, 1073741824.0, 0.0, 5e9}) {
        const auto b = encodeExtended80(r);
        std::memcpy(f.sampleRate, b.data(), 10);
        EXPECT_EQ(0u, f.getSampleRate()) << r;
    }
    // This is the 44100 Hz encoding with the sign bit set, which turns 0x40 into 0xC0.
    uint8_t negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    std::memcpy(f.sampleRate, negative, 10);
    EXPECT_EQ(0u, f.getSampleRate());
}

// ---------------------------------------------------------------------------------------------------------
// Accepted and refused formats

namespace
{
// One file image and the result each reader must give for it. In this table 0 means opened, 3 goes
// with a COMM chunk that is absent, too short or describes unsupported audio, and 4 with the wrong
// form type, an unusable SSND chunk or an empty file.
struct AiffCase {
    const char* name;
    Bytes bytes;
    int aiff; // result of CAiffFileRead::open
    int aifc; // result of CAifcSowtFileRead::open
};
} // namespace

class AiffOpenRules : public ::testing::TestWithParam<AiffCase>
{
};

TEST_P(AiffOpenRules, OpenResults)
{
    TempDir dir;
    const std::wstring path = writeTemp(dir, GetParam().bytes);
    CAiffFileRead a;
    EXPECT_EQ(GetParam().aiff, a.open(path));
    CAifcSowtFileRead c;
    EXPECT_EQ(GetParam().aifc, c.open(path));
    // A refused open must leave the reader in its default state, with no frames, 44100 Hz and no
    // path, rather than half filled from the bad file.
    if (GetParam().aiff != 0) {
        EXPECT_EQ(0, a.getFrameCount());
        EXPECT_EQ(44100u, a.getSampleRate());
        EXPECT_TRUE(a.getPath().empty());
    }
}

// The data size follows from the format: 2 channels of 10 frames at 16 bits give 40 zero bytes,
// and 0 channels give none, leaving a chunk without samples.
static Bytes silence(uint16_t channels, uint32_t frames, uint16_t bits)
{
    return makeSsndChunkData(Bytes(static_cast<size_t>(channels) * frames * (bits / 8), 0));
}

static Bytes aiffWith(const AiffComm& c)
{
    return IffWriter("AIFF")
        .chunk("COMM", makeCommChunkData(c))
        .chunk("SSND", silence(c.channels, c.frames, c.bits))
        .bytes();
}

static Bytes aifcWith(const AiffComm& c)
{
    return IffWriter("AIFC")
        .chunk("COMM", makeCommChunkData(c))
        .chunk("SSND", silence(c.channels, c.frames, c.bits))
        .bytes();
}

// Puts raw rate bytes into a copy of the COMM data, so a case can hold an encoding chosen byte by
// byte. The function pointer selects the AIFF or AIFC form.
static Bytes badRate(Bytes (*make)(const AiffComm&), AiffComm c, std::array<uint8_t, 10> raw)
{
    c.useRawRate = true;
    c.rawRate = raw;
    return make(c);
}

// No row is accepted by both readers: the plain one refuses the AIFC form and the other refuses
// the AIFF form, each with 4. The raw rate 0x3F 0xFF 0x80 encodes 1 Hz, below the 2 Hz limit. The
// 16-byte COMM misses the 18 bytes the format needs, and the 6-byte SSND cannot hold its offset
// and block size fields of 4 bytes each.
INSTANTIATE_TEST_SUITE_P(
    Table, AiffOpenRules,
    ::testing::Values(
        AiffCase{"aiff16 stereo", aiffWith(comm(2, 10, 16)), 0, 4},
        AiffCase{"aiff24 mono", aiffWith(comm(1, 10, 24, 96000)), 0, 4},
        AiffCase{"aiff8", aiffWith(comm(2, 10, 8)), 3, 4}, AiffCase{"aiff32", aiffWith(comm(2, 10, 32)), 3, 4},
        AiffCase{"aiff 6 channels", aiffWith(comm(6, 10, 16)), 3, 4},
        AiffCase{"aiff 0 channels", aiffWith(comm(0, 10, 16)), 3, 4},
        AiffCase{"aiff rate not 0x40", badRate(&aiffWith, comm(2, 10, 16), {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}), 3,
                 4},
        AiffCase{"aiff rate zero", badRate(&aiffWith, comm(2, 10, 16), {}), 3, 4},
        AiffCase{"aifc sowt", aifcWith(comm(2, 10, 16, 44100, "sowt")), 4, 0},
        AiffCase{"aifc twos", aifcWith(comm(2, 10, 24, 44100, "twos")), 4, 0},
        AiffCase{"aifc NONE", aifcWith(comm(2, 10, 16, 44100, "NONE")), 4, 3},
        AiffCase{"aifc fl32", aifcWith(comm(2, 10, 32, 44100, "fl32")), 4, 3},
        AiffCase{"aifc sowt 8-bit", aifcWith(comm(2, 10, 8, 44100, "sowt")), 4, 3},
        AiffCase{"aifc sowt rate zero", badRate(&aifcWith, comm(2, 10, 16, 44100, "sowt"), {}), 4, 3},
        AiffCase{"aifc without compression type", aifcWith(comm(2, 10, 16)), 4, 3},
        AiffCase{"no COMM", IffWriter("AIFF").chunk("SSND", silence(2, 10, 16)).bytes(), 3, 4},
        AiffCase{"short COMM", IffWriter("AIFF").chunk("COMM", Bytes(16, 0)).chunk("SSND", silence(2, 10, 16)).bytes(),
                 3, 4},
        AiffCase{"no SSND", IffWriter("AIFF").chunk("COMM", makeCommChunkData(comm(2, 10, 16))).bytes(), 4, 4},
        AiffCase{"short SSND",
                 IffWriter("AIFF").chunk("COMM", makeCommChunkData(comm(2, 10, 16))).chunk("SSND", Bytes(6, 0)).bytes(),
                 4, 4},
        AiffCase{"empty file", Bytes{}, 4, 4}),
    testsupport::byNameUnderscored);

TEST(AiffFileRead, NotFormHeader)
{
    TempDir dir;
    Bytes b = aiffWith(comm(2, 10, 16));
    // Changing just the first four bytes keeps the rest of the file well formed, so the outer ID
    // alone causes the 4. A file that does not exist gives 2 instead.
    std::memcpy(b.data(), "RIFF", 4);
    const std::wstring path = writeTemp(dir, b);
    CAiffFileRead a;
    EXPECT_EQ(4, a.open(path));
    CAifcSowtFileRead c;
    EXPECT_EQ(4, c.open(path));
    EXPECT_EQ(2, a.open(dir.file("absent.aif").wstring()));
}

// ---------------------------------------------------------------------------------------------------------
// Reading

namespace
{
struct AiffReadCase {
    int bits;
    int channels;
    int64_t frames;
    int64_t block;
};
} // namespace

class AiffReadBlocks : public ::testing::TestWithParam<AiffReadCase>
{
};

// Writes the same samples as big-endian AIFF, little-endian "sowt" and big-endian "twos", and
// expects equal output from all three. This pins down that byte order follows the compression type
// and that the block size of the reads does not change the result.
TEST_P(AiffReadBlocks, AiffSowtAndTwosDeliverTheSameSamples)
{
    const AiffReadCase& c = GetParam();
    TempDir dir;
    const auto samples = makeSamples(c.frames, c.channels, c.bits);
    // Raw reads return samples moved to the top of 32 bits, so a 16-bit value is compared after a
    // shift by 16: -9671 is delivered as -633798656.
    const auto expected = leftJustify(samples, c.bits);
    const AiffComm plain =
        comm(static_cast<uint16_t>(c.channels), static_cast<uint32_t>(c.frames), static_cast<uint16_t>(c.bits), 48000);

    CAiffFileRead a;
    ASSERT_EQ(0, a.open(writeTemp(dir, makeAiff(plain, samples), "a.aif")));
    EXPECT_STREQ("AIFF", a.getFormatName());
    EXPECT_EQ(48000u, a.getSampleRate());
    EXPECT_EQ(static_cast<uint32_t>(c.bits), a.getBitsPerSample());
    EXPECT_EQ(static_cast<uint32_t>(c.channels), a.getChannelCount());
    ASSERT_EQ(c.frames, a.getFrameCount());
    EXPECT_EQ(expected, readAllRaw(a, c.block));
    // Reaching the last frame does not set the end-of-data flag. It is raised when the file holds
    // less than the open found, as the shrunken file test shows.
    EXPECT_FALSE(a.isEndOfData());

    for (const char* type : {"sowt", "twos"}) {
        AiffComm compressed = plain;
        compressed.compression = type;
        compressed.compressionName = "not compressed";
        CAifcSowtFileRead s;
        ASSERT_EQ(0, s.open(writeTemp(dir, makeAifc(compressed, samples), std::string(type) + ".aifc"))) << type;
        EXPECT_STREQ("AIFF", s.getFormatName());
        ASSERT_EQ(c.frames, s.getFrameCount());
        EXPECT_EQ(expected, readAllRaw(s, c.block)) << type;
    }
}

// The block sizes leave uneven last reads: 5000 frames by 333 end with 5 frames, 4097 by 4096 with
// 1, and 2500 by 1024 with 452. A block of 1 reads frame by frame.
INSTANTIATE_TEST_SUITE_P(Table, AiffReadBlocks,
                         ::testing::Values(AiffReadCase{16, 2, 5000, 333}, AiffReadCase{16, 1, 4097, 4096},
                                           AiffReadCase{24, 2, 3001, 1}, AiffReadCase{24, 1, 2500, 1024}),
                         [](const ::testing::TestParamInfo<AiffReadCase>& info) {
                             const auto& c = info.param;
                             return testsupport::paramName(
                                 info.index, {std::to_string(c.bits) + "Bit", std::to_string(c.channels) + "Ch",
                                              std::to_string(c.frames) + "Frames", "By" + std::to_string(c.block)});
                         });

TEST(AiffFileRead, SsndOffsetMovesFirstFrame)
{
    TempDir dir;
    const auto samples = makeSamples(100, 2, 16);
    AiffComm c = comm(2, 100, 16);
    // The SSND offset of 4 bytes equals one 16-bit stereo frame. A reader that ignored it would
    // start one frame early and every sample would be shifted. The block size of 4096 must not
    // affect the result.
    const Bytes file = IffWriter("AIFF")
                           .chunk("COMM", makeCommChunkData(c))
                           .chunk("SSND", makeSsndChunkData(packPcmBE(samples, 16), 4, 4096))
                           .bytes();
    CAiffFileRead a;
    ASSERT_EQ(0, a.open(writeTemp(dir, file)));
    EXPECT_EQ(100, a.getFrameCount());
    EXPECT_EQ(leftJustify(samples, 16), readAllRaw(a, 64));
}

TEST(AiffFileRead, OddChunksBeforeCommArePadded)
{
    TempDir dir;
    const auto samples = makeSamples(50, 1, 24);
    AiffComm c = comm(1, 50, 24);
    // IFF chunks start on even offsets, so the 3-byte ANNO and the 1-byte NAME are each followed
    // by a pad byte that their size does not count. Without skipping it the next chunk ID would be
    // read one byte off. SSND also comes before COMM here, so the sample layout is not yet known
    // when the data is found.
    const Bytes file = IffWriter("AIFF")
                           .chunk("ANNO", Bytes{'a', 'b', 'c'})
                           .chunk("SSND", makeSsndChunkData(packPcmBE(samples, 24)))
                           .chunk("NAME", Bytes{'x'})
                           .chunk("COMM", makeCommChunkData(c))
                           .bytes();
    CAiffFileRead a;
    ASSERT_EQ(0, a.open(writeTemp(dir, file)));
    EXPECT_EQ(leftJustify(samples, 24), readAllRaw(a, 7));
}

TEST(AiffFileRead, FloatReadScalesSamples)
{
    TempDir dir;
    AiffComm c = comm(1, 3, 24);
    // Three big-endian 24-bit samples: 0x800000 is the lowest value and scales to -1.0, 0x400000
    // to 0.5, and 1 to 2^-23.
    const Bytes data = {0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01};
    const Bytes file =
        IffWriter("AIFF").chunk("COMM", makeCommChunkData(c)).chunk("SSND", makeSsndChunkData(data)).bytes();
    CAiffFileRead a;
    ASSERT_EQ(0, a.open(writeTemp(dir, file)));
    std::vector<float> mono(5, 3.0f);
    float* planes[1] = {mono.data()};
    // Asks for 4 frames starting at index 1 of the buffer when 3 exist. Index 0 keeps its 3.0,
    // indexes 1 to 3 receive samples, and index 4 is filled with zero.
    EXPECT_EQ(3, a.readFramesFloat(planes, 4, 1));
    EXPECT_EQ(3.0f, mono[0]);
    EXPECT_EQ(-1.0f, mono[1]);
    EXPECT_EQ(0.5f, mono[2]);
    EXPECT_EQ(static_cast<float>(std::ldexp(1.0, -23)), mono[3]);
    EXPECT_EQ(0.0f, mono[4]);
}

TEST(AiffFileRead, ShortReadFillsRestWithZeros)
{
    TempDir dir;
    const auto samples = makeSamples(1300, 2, 16);
    CAiffFileRead a;
    ASSERT_EQ(0, a.open(writeTemp(dir, makeAiff(comm(2, 1300, 16), samples))));
    a.seek(1000);
    std::vector<int32_t> l(1200, 77), r(1200, 77);
    int32_t* planes[2] = {l.data(), r.data()};
    // From frame 1000 of 1300 just 300 frames remain, and they land at indexes 200 to 499. The
    // other 700 requested places, 500 to 1199, become zero, while index 199 before the target
    // offset keeps its 77.
    EXPECT_EQ(300, a.readFramesRaw(planes, 1000, 200));
    EXPECT_EQ(77, l[199]);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(samples[(1000 + i) * 2] << 16, l[200 + i]);
        ASSERT_EQ(samples[(1000 + i) * 2 + 1] << 16, r[200 + i]);
    }
    for (int i = 500; i < 1200; ++i)
        ASSERT_EQ(0, l[i] | r[i]) << i;
    EXPECT_FALSE(a.isEndOfData());
    // At the end of the audio a read returns 0 without raising an error.
    EXPECT_EQ(0, a.readFramesRaw(planes, 5, 0));
}

TEST(AiffFileRead, CommFrameCountBeyondFileIsClamped)
{
    TempDir dir;
    const auto samples = makeSamples(100, 2, 16);
    CAiffFileRead a;
    // COMM claims a million frames but the data holds 400 bytes, which is 100 frames of 4 bytes.
    // The smaller number wins, and a play range end of 5000 is cut to it as well.
    ASSERT_EQ(0, a.open(writeTemp(dir, makeAiff(comm(2, 1000000, 16), samples))));
    EXPECT_EQ(100, a.getFrameCount());
    EXPECT_EQ(leftJustify(samples, 16), readAllRaw(a, 64));
    a.setPlayRange(50, 5000);
    EXPECT_EQ(50, a.getFrameCount());
}

TEST(AiffFileRead, SsndOffsetPastEndGivesNoFrames)
{
    TempDir dir;
    AiffComm c = comm(2, 10, 16);
    // The chunk holds its two header fields and no samples, with an offset far beyond the file.
    // Open still succeeds; the reader has no frames and reads give zeros.
    Bytes ssnd;
    putBE(ssnd, 0x7FFFFFF0, 4);
    putBE(ssnd, 0, 4);
    const Bytes file = IffWriter("AIFF").chunk("COMM", makeCommChunkData(c)).chunk("SSND", ssnd).bytes();
    CAiffFileRead a;
    ASSERT_EQ(0, a.open(writeTemp(dir, file)));
    EXPECT_EQ(0, a.getFrameCount());
    std::vector<int32_t> l(4, 1), r(4, 1);
    int32_t* planes[2] = {l.data(), r.data()};
    EXPECT_EQ(0, a.readFramesRaw(planes, 4, 0));
    EXPECT_EQ(0, l[3]);
}

TEST(AiffFileRead, FileShrunkAfterOpenSetsEndOfData)
{
    TempDir dir;
    const auto samples = makeSamples(5000, 2, 16);
    const std::wstring path = writeTemp(dir, makeAiff(comm(2, 5000, 16), samples));
    CAiffFileRead a;
    ASSERT_EQ(0, a.open(path));
    // The file is cut under the open reader from over 20000 bytes to 2000, so fewer than 500 of
    // the 5000 frames are left. The name must match the default of writeTemp, and the cut needs a
    // reader that does not block resizing, since resize_file throws on failure.
    std::filesystem::resize_file(dir.file("t.aif"), 2000);
    std::vector<int32_t> l(5000), r(5000);
    int32_t* planes[2] = {l.data(), r.data()};
    EXPECT_LT(a.readFramesRaw(planes, 5000, 0), 5000);
    EXPECT_TRUE(a.isEndOfData());
    // Seeking clears the flag even though the file is still short.
    a.seek(0);
    EXPECT_FALSE(a.isEndOfData());
}

TEST(AiffFileRead, PlayRangeAndSeek)
{
    TempDir dir;
    const auto samples = makeSamples(441000, 1, 16);
    CAiffFileRead a;
    ASSERT_EQ(0, a.open(writeTemp(dir, makeAiff(comm(1, 441000, 16), samples))));
    EXPECT_DOUBLE_EQ(10.0, a.getLengthSeconds());
    // The end of the range is exclusive, so 88200 - 44100 leaves 44100 frames. From here on seek
    // and getPosition count from the range start, and getAbsolutePosition counts from the start of
    // the audio.
    EXPECT_TRUE(a.setPlayRange(44100, 88200));
    EXPECT_EQ(44100, a.getFrameCount());
    EXPECT_EQ(44100, a.getPlayRangeStart());
    EXPECT_EQ(88200, a.getPlayRangeEnd());
    EXPECT_EQ(100, a.seek(100));
    std::vector<int32_t> m(10);
    int32_t* planes[1] = {m.data()};
    ASSERT_EQ(10, a.readFramesRaw(planes, 10, 0));
    // Relative frame 100 is absolute frame 44100 + 100 = 44200.
    EXPECT_EQ(samples[44200] << 16, m[0]);
    EXPECT_EQ(110, a.getPosition());
    EXPECT_EQ(44210, a.getAbsolutePosition());
    // Seeks outside the range stop at its ends: the frame count above and 0 below.
    EXPECT_EQ(44100, a.seek(1 << 30));
    EXPECT_EQ(0, a.seek(-1));

    a.setPlayRange(100, 50); // end before start: to the end of the data
    EXPECT_EQ(440900, a.getFrameCount());
    // A negative start becomes 0, and an end of -1 means the end of the data.
    a.setPlayRange(-5, -1);
    EXPECT_EQ(441000, a.getFrameCount());
    // A start past the data is moved to its end, 441000, which leaves an empty range.
    a.setPlayRange(500000, -1);
    EXPECT_EQ(441000, a.getPlayRangeStart());
    EXPECT_EQ(0, a.getFrameCount());
    EXPECT_TRUE(a.getMarkerFrames().empty());
}

TEST(AiffFileRead, CloseRestoresDefaults)
{
    TempDir dir;
    CAiffFileRead a;
    // The file differs from the defaults in rate, depth and channel count, so a value that close
    // left behind would be seen.
    ASSERT_EQ(0, a.open(writeTemp(dir, makeAiff(comm(1, 10, 24, 96000), makeSamples(10, 1, 24)))));
    EXPECT_EQ(96000u, a.getSampleRate());
    a.close();
    EXPECT_EQ(44100u, a.getSampleRate());
    EXPECT_EQ(16u, a.getBitsPerSample());
    EXPECT_EQ(2u, a.getChannelCount());
    EXPECT_EQ(0, a.getFrameCount());
    EXPECT_EQ(0, a.getArtworkSize());
}

// ---------------------------------------------------------------------------------------------------------
// ID3 chunk

TEST(AiffFileRead, Id3ChunkGivesTagsAndArtwork)
{
    TempDir dir;
    const Bytes cover = fakeJpeg(700);
    const Bytes tag = Id3v23Builder()
                          .text("TIT2", "Aiff Title")
                          .text("TPE1", "Aiff Artist")
                          .text("TALB", "Aiff Album")
                          .text("TYER", "2011")
                          .picture("image/jpeg", 3, cover)
                          .bytes(33);
    const auto samples = makeSamples(20, 2, 16);
    for (const char* form : {"AIFF", "AIFC"}) {
        AiffComm c = comm(2, 20, 16, 44100, std::string(form) == "AIFC" ? "sowt" : "");
        const Bytes data = c.compression == "sowt" ? packPcmLE(samples, 16) : packPcmBE(samples, 16);
        const Bytes file = IffWriter(form)
                               .chunk("COMM", makeCommChunkData(c))
                               .chunk("SSND", makeSsndChunkData(data))
                               .chunk("ID3 ", tag)
                               .bytes();
        const std::wstring path = writeTemp(dir, file, std::string(form) + ".aif");
        // Both readers are used through the plain AIFF type, so the sowt reader must work in its
        // place, including open.
        std::unique_ptr<CAiffFileRead> r;
        if (std::string(form) == "AIFF")
            r = std::make_unique<CAiffFileRead>();
        else
            r = std::make_unique<CAifcSowtFileRead>();
        ASSERT_EQ(0, r->open(path)) << form;
        const MetadataTag& t = r->getMetadataTag();
        EXPECT_EQ(L"Aiff Title", t.getField(kMetaTitle));
        EXPECT_EQ(L"Aiff Artist", t.getField(kMetaArtist));
        EXPECT_EQ(L"Aiff Album", t.getField(kMetaAlbum));
        // The year fills the first four places of the date mask. The blanks for the day are
        // trimmed from the end, which turns "2011-  -  " into "2011-  -".
        EXPECT_EQ(L"2011-  -", t.getField(kMetaDate));
        // The picture is embedded, so its path is that of the audio file itself.
        EXPECT_EQ(path, t.getField(kMetaArtworkPath));
        ASSERT_EQ(static_cast<int64_t>(cover.size()), r->getArtworkSize());
        std::vector<uint8_t> buf(cover.size());
        EXPECT_EQ(static_cast<int64_t>(cover.size()), r->readArtwork(buf.data(), static_cast<int64_t>(buf.size())));
        EXPECT_EQ(cover, buf);
        // The artwork read leaves the read position alone.
        EXPECT_EQ(leftJustify(samples, 16), readAllRaw(*r, 7));
    }
}

TEST(AiffFileRead, NoId3ChunkNoTagsNoArtwork)
{
    TempDir dir;
    CAiffFileRead a;
    ASSERT_EQ(0, a.open(writeTemp(dir, makeAiff(comm(2, 10, 16), makeSamples(10, 2, 16)))));
    EXPECT_EQ(0, a.getArtworkSize());
    std::vector<uint8_t> buf(16, 0xAA);
    // Without artwork the call returns 0 and still clears the buffer, so the 0xAA bytes must be
    // gone.
    EXPECT_EQ(0, a.readArtwork(buf.data(), 16));
    EXPECT_EQ(std::vector<uint8_t>(16, 0), buf);
    EXPECT_TRUE(a.getMetadataTag().getField(kMetaTitle).empty());
    EXPECT_TRUE(a.getMetadataTag().getField(kMetaArtworkPath).empty());
    EXPECT_EQ(L"    -  -  ", a.getMetadataTag().getField(kMetaDate));
    EXPECT_EQ(L"  :  :  ", a.getMetadataTag().getField(kMetaTime));
}

TEST(AiffFileRead, BrokenId3ChunkIsIgnored)
{
    TempDir dir;
    // The chunk has the right ID, but its content starts with "XYZ" where a tag starts with "ID3".
    // It stands before SSND, so the reader must pass over it and still find the audio.
    const Bytes file = IffWriter("AIFF")
                           .chunk("COMM", makeCommChunkData(comm(2, 10, 16)))
                           .chunk("ID3 ", Bytes{'X', 'Y', 'Z', 3, 0, 0, 0, 0, 0, 0})
                           .chunk("SSND", silence(2, 10, 16))
                           .bytes();
    CAiffFileRead a;
    ASSERT_EQ(0, a.open(writeTemp(dir, file)));
    EXPECT_EQ(10, a.getFrameCount());
    EXPECT_EQ(0, a.getArtworkSize());
    EXPECT_TRUE(a.getMetadataTag().getField(kMetaTitle).empty());
}
