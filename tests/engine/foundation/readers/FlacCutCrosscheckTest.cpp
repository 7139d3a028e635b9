// FLAC files cut short (a copy that stopped, a file still being written, a file cut while it plays): the reader
// delivers exactly what the reference decoders (flac -d, ffmpeg) decode of the cut file, sample for sample, then
// reports the end of its data instead of playing silence for the rest of the length STREAMINFO states; that
// length stays what the reader tells. Cuts at a frame boundary, inside a frame, inside the metadata, and while
// the reader reads.
#include "engine/foundation/readers/CFlacFileRead.h"

#include "tests/engine/foundation/readers/FlacTestHelpers.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{

constexpr int kRate = 192000;
constexpr int64_t kBlockFrames = 4096; // what one read asks for

// A 24-bit stereo FLAC at 192 kHz made by the reference encoder, with a seek table, a 3000-byte picture block
// and padding.
std::filesystem::path makeSource(const TempDir& dir, double seconds)
{
    const auto wav = dir.file("source.wav");
    const auto flac = dir.file("source.flac");
    const auto picture = dir.file("picture.bin");
    const std::vector<uint8_t> pictureBytes(3000, 0xA5);
    if (!makeToneWav(wav, kRate, 24, 2, seconds) || !writeFile(picture, pictureBytes.data(), pictureBytes.size()))
        return {};
    if (runCommand("flac --totally-silent --channel-map=none -f --picture='3|image/jpeg||8x8x24/0|" + picture.string() +
                   "' -o " + shellQuoted(flac) + " " + shellQuoted(wav)) != 0)
        return {};
    return flac;
}

// Interleaved stereo samples, left-justified in 32 bits, from raw little-endian samples of `bytes` bytes each.
std::vector<int32_t> leftJustified(const std::vector<uint8_t>& raw, int bytes)
{
    std::vector<int32_t> samples;
    for (size_t i = 0; i + static_cast<size_t>(bytes) <= raw.size(); i += static_cast<size_t>(bytes)) {
        uint32_t v = 0;
        for (int b = 0; b < bytes; ++b)
            v |= static_cast<uint32_t>(raw[i + static_cast<size_t>(b)]) << (8 * (4 - bytes + b));
        samples.push_back(static_cast<int32_t>(v));
    }
    return samples;
}

// What the reference FLAC decoder decodes of a file, going on past errors (empty when it decodes nothing).
std::vector<int32_t> decodeWithFlac(const TempDir& dir, const std::filesystem::path& flac)
{
    const auto raw = dir.file("flac.raw");
    std::filesystem::remove(raw);
    runCommand("flac --totally-silent -d -F -f --force-raw-format --endian=little --sign=signed -o " +
               shellQuoted(raw) + " " + shellQuoted(flac) + " 2>/dev/null");
    return std::filesystem::exists(raw) ? leftJustified(readAll(raw), 3) : std::vector<int32_t>{};
}

// What FFmpeg decodes of a file, as signed 32-bit samples (24-bit samples come left-justified).
std::vector<int32_t> decodeWithFfmpeg(const TempDir& dir, const std::filesystem::path& flac)
{
    const auto raw = dir.file("ffmpeg.raw");
    std::filesystem::remove(raw);
    runCommand("ffmpeg -nostdin -v quiet -y -i " + shellQuoted(flac) + " -f s32le -c:a pcm_s32le " + shellQuoted(raw));
    return std::filesystem::exists(raw) ? leftJustified(readAll(raw), 4) : std::vector<int32_t>{};
}

struct Read {
    std::vector<int32_t> samples; // interleaved stereo
    int64_t lastAsked = 0;
    int64_t lastGot = 0;
    bool restZero = true; // the last read zeroed its block after what it delivered
};

// Reads blocks from the reader's position until one comes back short.
Read readUntilShort(CFlacFileRead& r)
{
    Read result;
    std::vector<int32_t> left(kBlockFrames), right(kBlockFrames);
    int32_t* planes[2] = {left.data(), right.data()};
    for (;;) {
        std::fill(left.begin(), left.end(), 0x5A5A5A5A);
        std::fill(right.begin(), right.end(), 0x5A5A5A5A);
        result.lastAsked = std::min(kBlockFrames, r.getFrameCount() - r.getPosition());
        result.lastGot = r.readFramesRaw(planes, kBlockFrames, 0);
        for (int64_t i = 0; i < result.lastGot; ++i) {
            result.samples.push_back(left[static_cast<size_t>(i)]);
            result.samples.push_back(right[static_cast<size_t>(i)]);
        }
        if (result.lastGot < kBlockFrames) {
            for (int64_t i = result.lastGot; i < kBlockFrames; ++i)
                result.restZero =
                    result.restZero && left[static_cast<size_t>(i)] == 0 && right[static_cast<size_t>(i)] == 0;
            return result;
        }
    }
}

enum class Where {
    FrameBoundary,     // right after a whole frame
    InsideFrame,       // in the middle of a frame's data
    InsideFrameHeader, // three bytes into a frame
    InsideStreamInfo,  // within the stream's first metadata block
    InsidePicture,     // within the PICTURE block, after STREAMINFO
    AtAudioStart,      // the metadata whole, no frame
};

struct CutCase {
    const char* name;
    Where where;
    int opens; // the open result
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

size_t cutOffset(Where where, const flactest::FrameLayout& layout, const std::vector<uint8_t>& bytes)
{
    constexpr size_t kFrame = 20; // a frame in the middle of the file
    const size_t frameStart = layout.frameEnds[kFrame - 1];
    switch (where) {
    case Where::FrameBoundary:
        return frameStart;
    case Where::InsideFrame:
        return frameStart + (layout.frameEnds[kFrame] - frameStart) / 2;
    case Where::InsideFrameHeader:
        return frameStart + 3;
    case Where::InsideStreamInfo:
        return 4 + 4 + 17;
    case Where::InsidePicture: {
        // Walk the metadata blocks (type and size in each 4-byte header) to the PICTURE block.
        size_t at = 4;
        while (at + 4 <= bytes.size()) {
            const int type = bytes[at] & 0x7F;
            const size_t size = (size_t{bytes[at + 1]} << 16) | (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
            if (type == 6)
                return at + 4 + size / 2;
            if ((bytes[at] & 0x80) != 0)
                break;
            at += 4 + size;
        }
        return 0;
    }
    case Where::AtAudioStart:
        return layout.audioStart;
    }
    return 0;
}

class FlacCutCrosscheck : public ::testing::TestWithParam<CutCase>
{
protected:
    // One source file for every case.
    static void SetUpTestSuite()
    {
        sourceDir = new TempDir;
        source = makeSource(*sourceDir, 1.0);
    }
    static void TearDownTestSuite()
    {
        delete sourceDir;
        sourceDir = nullptr;
    }

    static TempDir* sourceDir;
    static std::filesystem::path source;
    TempDir dir;
};

TempDir* FlacCutCrosscheck::sourceDir = nullptr;
std::filesystem::path FlacCutCrosscheck::source;

TEST_P(FlacCutCrosscheck, EndsWhereTheDataEnds)
{
    const CutCase& c = GetParam();
    ASSERT_FALSE(source.empty());
    const auto layout = flactest::frameLayout(source);
    ASSERT_GT(layout.frameEnds.size(), 30u);
    const std::vector<uint8_t> bytes = readAll(source);
    const size_t cut = cutOffset(c.where, layout, bytes);
    ASSERT_GT(cut, 8u);
    ASSERT_LT(cut, bytes.size());
    const auto path = dir.file("cut.flac");
    ASSERT_TRUE(writeFile(path, bytes.data(), cut));

    // Both reference decoders agree on what decodes of the cut file.
    const std::vector<int32_t> reference = decodeWithFlac(dir, path);
    EXPECT_EQ(decodeWithFfmpeg(dir, path), reference);
    const auto decodable = static_cast<int64_t>(reference.size() / 2);

    CFlacFileRead r;
    ASSERT_EQ(r.open(path.wstring()), c.opens);
    if (c.opens != 0)
        return;
    const int64_t stated = kRate; // one second
    EXPECT_EQ(r.getFrameCount(), stated) << "the length STREAMINFO states";
    EXPECT_LT(decodable, stated);

    const Read first = readUntilShort(r);
    EXPECT_EQ(static_cast<int64_t>(first.samples.size() / 2), decodable);
    EXPECT_TRUE(first.samples == reference) << "the decodable part as the reference decoders give it";
    EXPECT_LT(first.lastGot, first.lastAsked);
    EXPECT_TRUE(first.restZero);
    EXPECT_TRUE(r.isEndOfData());
    EXPECT_EQ(r.getPosition(), decodable);
    // Further reads find nothing more, and the end stays reported.
    std::vector<int32_t> left(64, 7), right(64, 7);
    int32_t* planes[2] = {left.data(), right.data()};
    EXPECT_EQ(r.readFramesRaw(planes, 64, 0), 0);
    EXPECT_EQ(left, std::vector<int32_t>(64, 0));
    EXPECT_TRUE(r.isEndOfData());

    // A seek back into the decodable part clears the end and reads the same samples up to the cut again.
    if (decodable > 0) {
        const int64_t back = std::max<int64_t>(decodable - 5000, 0);
        ASSERT_EQ(r.seek(back), back);
        EXPECT_FALSE(r.isEndOfData());
        const Read again = readUntilShort(r);
        EXPECT_TRUE(
            std::equal(again.samples.begin(), again.samples.end(), reference.begin() + 2 * back, reference.end()) &&
            static_cast<int64_t>(again.samples.size() / 2) == decodable - back);
        EXPECT_TRUE(r.isEndOfData());
    }
    // A seek past the cut reads nothing and reports the end.
    const int64_t past = decodable + (stated - decodable) / 2;
    ASSERT_EQ(r.seek(past), past);
    EXPECT_FALSE(r.isEndOfData());
    std::vector<float> fl(256, 1.0f), fr(256, 1.0f);
    float* floats[2] = {fl.data(), fr.data()};
    EXPECT_EQ(r.readFramesFloat(floats, 256, 0), 0);
    EXPECT_EQ(fl, std::vector<float>(256, 0.0f));
    EXPECT_TRUE(r.isEndOfData());
}

INSTANTIATE_TEST_SUITE_P(Cuts, FlacCutCrosscheck,
                         ::testing::Values(CutCase{"AtAFrameBoundary", Where::FrameBoundary, 0},
                                           CutCase{"InsideAFrame", Where::InsideFrame, 0},
                                           CutCase{"InsideAFrameHeader", Where::InsideFrameHeader, 0},
                                           CutCase{"InsideStreamInfo", Where::InsideStreamInfo, 3},
                                           CutCase{"InsideThePicture", Where::InsidePicture, 0},
                                           CutCase{"AtTheFirstFrame", Where::AtAudioStart, 0}),
                         byName);

// The file shrinks under an open reader, as when a file that plays is cut: the reader ends where the data now
// ends, exactly as a reader opened on the cut file does.
TEST(FlacCutWhileReadingCrosscheck, EndsWhereTheDataNowEnds)
{
    TempDir dir;
    const auto source = makeSource(dir, 5.0);
    ASSERT_FALSE(source.empty());

    CFlacFileRead r;
    ASSERT_EQ(r.open(source.wstring()), 0);
    const int64_t stated = r.getFrameCount();
    std::vector<int32_t> left(kRate), right(kRate);
    int32_t* planes[2] = {left.data(), right.data()};
    ASSERT_EQ(r.readFramesRaw(planes, kRate, 0), kRate); // the first second
    EXPECT_FALSE(r.isEndOfData());

    std::filesystem::resize_file(source, std::filesystem::file_size(source) * 4 / 10);
    const std::vector<int32_t> reference = decodeWithFlac(dir, source);
    const auto decodable = static_cast<int64_t>(reference.size() / 2);
    ASSERT_GT(decodable, kRate + kRate / 2); // beyond what the decoder can have read ahead
    ASSERT_LT(decodable, stated);

    const Read rest = readUntilShort(r);
    ASSERT_EQ(kRate + static_cast<int64_t>(rest.samples.size() / 2), decodable);
    EXPECT_TRUE(std::equal(rest.samples.begin(), rest.samples.end(), reference.begin() + 2 * kRate));
    EXPECT_TRUE(rest.restZero);
    EXPECT_TRUE(r.isEndOfData());
    EXPECT_EQ(r.getFrameCount(), stated);
}

} // namespace
