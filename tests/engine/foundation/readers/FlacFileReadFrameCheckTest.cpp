// FLAC reader on streams with a frame that disagrees with the STREAMINFO block (other channel count, other sample
// size, a block larger than the declared maximum): the frames before it read exactly as the reference decoder
// gives them, and the stream ends at it, as a cut file does. The streams are spliced from whole frames of files
// made by the flac encoder. The sanitizer builds run these, so a read outside a frame's buffers fails them.
// Also the frame reader's seeks in a stream whose frames lie past 2 GiB (its metadata holds that much padding).
#include "engine/foundation/readers/CFlacFileRead.h"
#include "engine/foundation/readers/CFlacFrameReader.h"

#include "tests/engine/foundation/readers/FlacTestHelpers.h"

#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace testsupport;
using flactest::FrameLayout;
using flactest::frameLayout;

namespace
{

constexpr int kBlock = 1152;
constexpr int kGoodFrames = 2; // frames of the base file before the foreign one

// A file made by the encoder: tone, format and a fixed block size; no seek table (a spliced stream would
// carry wrong offsets in it).
std::filesystem::path encode(const TempDir& dir, const std::string& name, int bits, int channels, int block,
                             double seconds)
{
    const auto wav = dir.file(name + ".wav");
    const auto flac = dir.file(name + ".flac");
    if (!makeToneWav(wav, 44100, bits, channels, seconds))
        return {};
    if (runCommand("flac --totally-silent --channel-map=none --no-padding --no-seektable -f -b " +
                   std::to_string(block) + " -o " + shellQuoted(flac) + " " + shellQuoted(wav)) != 0)
        return {};
    return flac;
}

// The reference decoder's samples of a 16-bit stereo file, left-justified in 32 bits, one vector per channel.
std::vector<std::vector<int32_t>> referenceSamples(const TempDir& dir, const std::filesystem::path& flac)
{
    const auto raw = dir.file("reference.raw");
    std::vector<std::vector<int32_t>> planes(2);
    if (runCommand("flac --totally-silent -d -f --force-raw-format --endian=little --sign=signed -o " +
                   shellQuoted(raw) + " " + shellQuoted(flac)) != 0)
        return planes;
    const std::vector<uint8_t> bytes = readAll(raw);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
        planes[(i / 2) % 2].push_back(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16));
    }
    return planes;
}

struct ForeignFrame {
    const char* name;
    int bits, channels, block;
};

void PrintTo(const ForeignFrame& f, std::ostream* os)
{
    *os << f.name << " (" << f.channels << " channels, " << f.bits << " bits, block " << f.block << ")";
}

class FlacFileReadFrameCheck : public ::testing::TestWithParam<ForeignFrame>
{
protected:
    TempDir dir;
};

TEST_P(FlacFileReadFrameCheck, StreamEndsAtTheForeignFrame)
{
    const ForeignFrame foreign = GetParam();
    // The base: 16-bit stereo in blocks of 1152, five whole frames and a short one.
    const auto base = encode(dir, "base", 16, 2, kBlock, 0.15);
    const auto other = encode(dir, "other", foreign.bits, foreign.channels, foreign.block, 0.15);
    ASSERT_FALSE(base.empty());
    ASSERT_FALSE(other.empty());
    const FrameLayout baseLayout = frameLayout(base);
    const FrameLayout otherLayout = frameLayout(other);
    ASSERT_GE(baseLayout.frameEnds.size(), 5u);
    ASSERT_GE(otherLayout.frameEnds.size(), 1u);

    // Base metadata and its first frames, the other file's first frame, then the rest of the base.
    const std::vector<uint8_t> baseBytes = readAll(base);
    const std::vector<uint8_t> otherBytes = readAll(other);
    const size_t cut = baseLayout.frameEnds[kGoodFrames - 1];
    std::vector<uint8_t> spliced(baseBytes.begin(), baseBytes.begin() + static_cast<std::ptrdiff_t>(cut));
    spliced.insert(spliced.end(), otherBytes.begin() + static_cast<std::ptrdiff_t>(otherLayout.audioStart),
                   otherBytes.begin() + static_cast<std::ptrdiff_t>(otherLayout.frameEnds[0]));
    spliced.insert(spliced.end(), baseBytes.begin() + static_cast<std::ptrdiff_t>(cut), baseBytes.end());
    const auto path = dir.file("spliced.flac");
    ASSERT_TRUE(writeFile(path, spliced.data(), spliced.size()));

    const auto reference = referenceSamples(dir, base);
    const auto frames = static_cast<int64_t>(reference[0].size());
    ASSERT_EQ(frames, 6615);

    CFlacFileRead r;
    ASSERT_EQ(r.open(path.wstring()), 0);
    EXPECT_EQ(r.getChannelCount(), 2u);
    EXPECT_EQ(r.getBitsPerSample(), 16u);
    ASSERT_EQ(r.getFrameCount(), frames); // the length told by STREAMINFO

    // Reads deliver the frames before the foreign one, then stop there and report the end of the data; the
    // short read zeroes the rest of its block.
    std::vector<int32_t> left(static_cast<size_t>(frames), 7), right(static_cast<size_t>(frames), 7);
    int32_t* planes[2] = {left.data(), right.data()};
    const int64_t good = int64_t{kGoodFrames} * kBlock;
    int64_t done = 0;
    int64_t shortAt = -1;
    while (done < frames) {
        const int64_t asked = std::min<int64_t>(777, frames - done);
        const int64_t got = r.readFramesRaw(planes, asked, done);
        ASSERT_LE(got, asked);
        if (got < asked) {
            shortAt = done + got;
            done += asked;
            break;
        }
        done += got;
        ASSERT_FALSE(r.isEndOfData());
    }
    ASSERT_EQ(shortAt, good) << "the reads end where the foreign frame starts";
    EXPECT_TRUE(r.isEndOfData());
    EXPECT_EQ(r.getPosition(), good);
    EXPECT_EQ(r.getFrameCount(), frames);
    for (int64_t f = 0; f < done; ++f) {
        const auto i = static_cast<size_t>(f);
        if (f < good) {
            ASSERT_EQ(left[i], reference[0][i]) << "frame " << f;
            ASSERT_EQ(right[i], reference[1][i]) << "frame " << f;
        } else {
            ASSERT_EQ(left[i], 0) << "frame " << f;
            ASSERT_EQ(right[i], 0) << "frame " << f;
        }
    }
    std::vector<int32_t> l2(500, 7), r2(500, 7);
    int32_t* p2[2] = {l2.data(), r2.data()};
    EXPECT_EQ(r.readFramesRaw(p2, 500, 0), 0) << "nothing past the foreign frame";
    EXPECT_TRUE(r.isEndOfData());

    // The frames before the foreign one still read after a seek back; past it the stream stays ended.
    ASSERT_EQ(r.seek(1000), 1000);
    EXPECT_FALSE(r.isEndOfData());
    ASSERT_EQ(r.readFramesRaw(p2, 500, 0), 500);
    EXPECT_FALSE(r.isEndOfData());
    for (size_t i = 0; i < 500; ++i)
        ASSERT_EQ(l2[i], reference[0][1000 + i]) << "frame " << 1000 + i;
    ASSERT_EQ(r.seek(good + 1500), good + 1500);
    ASSERT_EQ(r.readFramesRaw(p2, 500, 0), 0);
    EXPECT_TRUE(r.isEndOfData());
    for (size_t i = 0; i < 500; ++i)
        ASSERT_EQ(l2[i], 0) << "frame " << good + 1500 + static_cast<int64_t>(i);
}

TEST_P(FlacFileReadFrameCheck, SeekingFirstReadsNothingOutsideAFrame)
{
    // A seek before any read sends the decoder's search over the foreign frame; whatever it lands on, a read
    // delivers what it was asked or ends early with the end of the data reported, zeroes the rest of its
    // block, and the format stays.
    const ForeignFrame foreign = GetParam();
    const auto base = encode(dir, "base", 16, 2, kBlock, 0.15);
    const auto other = encode(dir, "other", foreign.bits, foreign.channels, foreign.block, 0.15);
    ASSERT_FALSE(base.empty());
    ASSERT_FALSE(other.empty());
    const FrameLayout baseLayout = frameLayout(base);
    const FrameLayout otherLayout = frameLayout(other);
    ASSERT_GE(baseLayout.frameEnds.size(), 5u);
    const std::vector<uint8_t> baseBytes = readAll(base);
    const std::vector<uint8_t> otherBytes = readAll(other);
    // Foreign frames in place of every second base frame.
    std::vector<uint8_t> spliced(baseBytes.begin(),
                                 baseBytes.begin() + static_cast<std::ptrdiff_t>(baseLayout.audioStart));
    size_t from = baseLayout.audioStart;
    for (size_t k = 0; k < baseLayout.frameEnds.size(); ++k) {
        if (k % 2 == 1)
            spliced.insert(spliced.end(), otherBytes.begin() + static_cast<std::ptrdiff_t>(otherLayout.audioStart),
                           otherBytes.begin() + static_cast<std::ptrdiff_t>(otherLayout.frameEnds[0]));
        else
            spliced.insert(spliced.end(), baseBytes.begin() + static_cast<std::ptrdiff_t>(from),
                           baseBytes.begin() + static_cast<std::ptrdiff_t>(baseLayout.frameEnds[k]));
        from = baseLayout.frameEnds[k];
    }
    const auto path = dir.file("alternating.flac");
    ASSERT_TRUE(writeFile(path, spliced.data(), spliced.size()));

    CFlacFileRead r;
    ASSERT_EQ(r.open(path.wstring()), 0);
    const int64_t total = r.getFrameCount();
    ASSERT_EQ(total, 6615);
    std::vector<int32_t> a(2000), b(2000);
    int32_t* planes[2] = {a.data(), b.data()};
    for (const int64_t at : {int64_t{5000}, int64_t{1200}, int64_t{2400}, int64_t{0}, total - 5, int64_t{3500}}) {
        ASSERT_EQ(r.seek(at), at);
        const int64_t asked = std::min<int64_t>(2000, total - at);
        const int64_t got = r.readFramesRaw(planes, 2000, 0);
        ASSERT_GE(got, 0);
        ASSERT_LE(got, asked);
        EXPECT_EQ(r.isEndOfData(), got < asked) << "a read that ends early reports the end of the data";
        EXPECT_EQ(r.getPosition(), at + got);
        for (int64_t k = got; k < 2000; ++k)
            ASSERT_EQ(a[static_cast<size_t>(k)], 0);
    }
    EXPECT_EQ(r.getChannelCount(), 2u);
    EXPECT_EQ(r.getBitsPerSample(), 16u);
}

// A stream of the given length that holds the given segments at their offsets and zeros everywhere else: a file
// of several GiB without the disk space or the time to write it.
class SparseStream : public juce::InputStream
{
public:
    struct Segment {
        int64_t offset;
        std::vector<uint8_t> bytes;
    };
    SparseStream(std::vector<Segment> p, int64_t length) : segments(std::move(p)), total(length) {}

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64 p) override
    {
        position = std::clamp<juce::int64>(p, 0, total);
        return true;
    }
    int read(void* destination, int maxBytes) override
    {
        const int64_t n = std::min<int64_t>(maxBytes, total - position);
        if (n <= 0)
            return 0;
        auto* out = static_cast<uint8_t*>(destination);
        std::memset(out, 0, static_cast<size_t>(n));
        for (const Segment& segment : segments) {
            const int64_t from = std::max(position, segment.offset);
            const int64_t to = std::min(position + n, segment.offset + static_cast<int64_t>(segment.bytes.size()));
            if (from < to)
                std::memcpy(out + (from - position), segment.bytes.data() + (from - segment.offset),
                            static_cast<size_t>(to - from));
        }
        position += n;
        return static_cast<int>(n);
    }

private:
    std::vector<Segment> segments;
    int64_t total;
    int64_t position = 0;
};

TEST(FlacFrameReader, SeeksToFramesPastTwoGibibytes)
{
    TempDir dir;
    const auto base = encode(dir, "base", 16, 2, kBlock, 0.15);
    ASSERT_FALSE(base.empty());
    const std::vector<uint8_t> bytes = readAll(base);
    const FrameLayout layout = frameLayout(base);
    ASSERT_GE(layout.frameEnds.size(), 5u);

    // The encoder's metadata blocks, none marked last, then padding blocks of the largest size up to past
    // 2 GiB, the last one marked last, then the frames.
    std::vector<SparseStream::Segment> segments;
    segments.push_back(
        {0, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(layout.audioStart))});
    for (size_t at = 4; at + 4 <= layout.audioStart;) {
        segments[0].bytes[at] &= 0x7F;
        at += 4 + ((size_t{bytes[at + 1]} << 16) | (size_t{bytes[at + 2]} << 8) | bytes[at + 3]);
    }
    constexpr int kPaddingBlocks = 130; // 130 x 16 MiB: past 2 GiB
    auto offset = static_cast<int64_t>(layout.audioStart);
    for (int i = 0; i < kPaddingBlocks; ++i) {
        segments.push_back({offset, {static_cast<uint8_t>(i == kPaddingBlocks - 1 ? 0x81 : 0x01), 0xFF, 0xFF, 0xFF}});
        offset += 4 + 0xFFFFFF;
    }
    ASSERT_GT(offset, int64_t{1} << 31);
    segments.push_back(
        {offset, std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(layout.audioStart), bytes.end())});
    const int64_t length = offset + static_cast<int64_t>(bytes.size() - layout.audioStart);

    const auto reference = referenceSamples(dir, base);
    CFlacFrameReader reader(new SparseStream(std::move(segments), length));
    ASSERT_TRUE(reader.isOpen());
    ASSERT_EQ(reader.lengthInSamples, static_cast<juce::int64>(reference[0].size()));
    std::vector<int> l(500), r(500);
    int* planes[2] = {l.data(), r.data()};
    // Backward and forward seeks: each one a search among frames that lie past 2 GiB.
    for (const int64_t at : {int64_t{4000}, int64_t{100}, int64_t{5800}, int64_t{2500}}) {
        ASSERT_TRUE(reader.read(planes, 2, at, 500, false));
        for (size_t i = 0; i < 500; ++i) {
            ASSERT_EQ(l[i], reference[0][static_cast<size_t>(at) + i]) << "frame " << at + static_cast<int64_t>(i);
            ASSERT_EQ(r[i], reference[1][static_cast<size_t>(at) + i]) << "frame " << at + static_cast<int64_t>(i);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, FlacFileReadFrameCheck,
                         ::testing::Values(ForeignFrame{"MonoFrame", 16, 1, kBlock},
                                           ForeignFrame{"ThreeChannelFrame", 16, 3, kBlock},
                                           ForeignFrame{"TwentyFourBitFrame", 24, 2, kBlock},
                                           ForeignFrame{"BlockLargerThanDeclared", 16, 2, 4 * kBlock},
                                           ForeignFrame{"LargerMonoBlock", 16, 1, 4 * kBlock}),
                         testsupport::byName);

} // namespace
