// Cross-check of the system-decoded reader with FFmpeg's own decode (`ffmpeg -f s32le`): lengths, every
// sample, and the samples after seeks forwards and backwards. For AAC in MP4 the reference decode keeps the
// encoder's end padding; the reader stops at the stream's duration (ffprobe's duration_ts). A far seek into
// AAC jumps: bands the encoder coded as noise (noise substitution, which FFmpeg's encoder uses by default)
// then hold other noise than a decode from the start, so those files are compared within -80 dBFS (the sines
// leave only the quantisation noise of their 16-bit source to such bands); without noise substitution the
// samples are exact.
#include "engine/foundation/readers/CAExtAudioFileRead.h"

#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{

struct DecodedCase {
    const char* name;
    const char* file;
    std::string encode; // command tail after the input: options and output
    int rate, bits, channels;
    bool referencePadded; // the reference decode carries end padding beyond the encoded length
    bool exactAfterSeeks = true;
};

std::vector<int32_t> referenceDecode(const TempDir& dir, const std::filesystem::path& file)
{
    const auto raw = dir.file("ref.raw");
    EXPECT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(file) + " -f s32le " + shellQuoted(raw)), 0);
    const std::vector<uint8_t> bytes = readAll(raw);
    std::vector<int32_t> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

int64_t probedDurationTs(const TempDir& dir, const std::filesystem::path& file)
{
    const auto out = dir.file("probe.txt");
    EXPECT_EQ(runCommand("ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 " +
                         shellQuoted(file) + " > " + shellQuoted(out)),
              0);
    std::ifstream in(out);
    int64_t v = -1;
    in >> v;
    return v;
}

class SystemDecodedCrosscheck : public ::testing::TestWithParam<DecodedCase>
{
};

TEST_P(SystemDecodedCrosscheck, MatchesFfmpeg)
{
    const DecodedCase& c = GetParam();
    TempDir dir;
    const auto wav = dir.file("in.wav");
    ASSERT_TRUE(makeToneWav(wav, c.rate, c.bits, c.channels, 1.37));
    const auto file = dir.file(c.file);
    const std::string tool = std::string(c.file).ends_with(".mp3") ? "lame --quiet " : "ffmpeg -v error -y -i ";
    ASSERT_EQ(runCommand(tool + shellQuoted(wav) + " " + c.encode + " " + shellQuoted(file)), 0);

    const std::vector<int32_t> ref = referenceDecode(dir, file);
    const int ch = c.channels;
    int64_t refFrames = static_cast<int64_t>(ref.size()) / ch;
    if (c.referencePadded) {
        const int64_t duration = probedDurationTs(dir, file);
        ASSERT_GT(duration, 0);
        ASSERT_GE(refFrames, duration);
        refFrames = duration;
    }
    EXPECT_EQ(refFrames, static_cast<int64_t>(1.37 * c.rate + 0.5)); // the encoded length, exactly

    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(file.wstring()), 0);
    ASSERT_EQ(r.getFrameCount(), refFrames);
    std::vector<int32_t> left(static_cast<size_t>(refFrames) + 5000), right(left.size());
    int32_t* planes[2] = {left.data(), right.data()};
    int64_t done = 0;
    for (;;) {
        const int64_t got = r.readFramesRaw(planes, 1000, done);
        if (got == 0)
            break;
        done += got;
    }
    ASSERT_EQ(done, refFrames);
    for (int64_t f = 0; f < refFrames; ++f) {
        ASSERT_EQ(left[static_cast<size_t>(f)], ref[static_cast<size_t>(f * ch)]) << "frame " << f;
        if (ch == 2) {
            ASSERT_EQ(right[static_cast<size_t>(f)], ref[static_cast<size_t>(f * ch + 1)]) << "frame " << f;
        }
    }

    // Seeks forwards and backwards land sample-exactly.
    for (const int64_t at : {refFrames / 2, int64_t{777}, refFrames - 300, int64_t{0}, refFrames / 3 + 1,
                             refFrames - 5000, int64_t{5000}, refFrames - 1}) {
        ASSERT_EQ(r.seek(at), at);
        EXPECT_EQ(r.getPosition(), at);
        std::vector<int32_t> l(256), rr(256);
        int32_t* p[2] = {l.data(), rr.data()};
        const int64_t want = std::min<int64_t>(256, refFrames - at);
        ASSERT_EQ(r.readFramesRaw(p, 256, 0), want) << "at " << at;
        constexpr int64_t kNoiseBandTolerance = 214748; // -80 dBFS
        for (int64_t i = 0; i < want; ++i) {
            const int64_t expected = ref[static_cast<size_t>((at + i) * ch)];
            if (c.exactAfterSeeks)
                ASSERT_EQ(l[static_cast<size_t>(i)], expected) << "at " << at << "+" << i;
            else
                ASSERT_LE(std::abs(l[static_cast<size_t>(i)] - expected), kNoiseBandTolerance)
                    << "at " << at << "+" << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SystemDecodedCrosscheck,
    ::testing::Values(DecodedCase{"Mp3Cbr", "a.mp3", "-b 192", 44100, 16, 2, false},
                      DecodedCase{"Mp3Vbr", "b.mp3", "-V 4", 48000, 16, 2, false},
                      DecodedCase{"Mp3Mono", "c.mp3", "-b 96", 44100, 16, 1, false},
                      DecodedCase{"AacM4a", "d.m4a", "-c:a aac -b:a 128k", 44100, 16, 2, true, false},
                      DecodedCase{"AacMono48k", "e.m4a", "-c:a aac", 48000, 16, 1, true, false},
                      DecodedCase{"AacNoNoiseBands", "h.m4a", "-c:a aac -aac_pns 0 -b:a 128k", 44100, 16, 2, true},
                      DecodedCase{"Alac16", "f.m4a", "-c:a alac", 44100, 16, 2, false},
                      DecodedCase{"Alac24", "g.m4a", "-c:a alac", 96000, 24, 2, false}),
    testsupport::byName);

} // namespace
