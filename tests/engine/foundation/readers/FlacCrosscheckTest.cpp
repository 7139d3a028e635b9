// Cross-check of the FLAC reader with the reference decoder: `flac -d` output, sample for sample.
#include "engine/foundation/readers/CFlacFileRead.h"

#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace
{

struct Case {
    int rate, bits, channels;
    const char* encoderOptions = "";
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    std::string name =
        std::to_string(c.rate) + "Hz" + std::to_string(c.bits) + "Bit" + std::to_string(c.channels) + "Ch";
    for (const char* o = c.encoderOptions; *o != 0; ++o)
        if ((*o >= '0' && *o <= '9') || (*o >= 'a' && *o <= 'z') || (*o >= 'A' && *o <= 'Z'))
            name += *o;
    return name;
}

class FlacCrosscheck : public ::testing::TestWithParam<Case>
{
};

TEST_P(FlacCrosscheck, DecodesAsTheReferenceDecoder)
{
    const Case c = GetParam();
    TempDir dir;
    const auto wav = dir.file("in.wav");
    const auto flac = dir.file("in.flac");
    const auto raw = dir.file("out.raw");
    ASSERT_TRUE(makeToneWav(wav, c.rate, c.bits, c.channels, 0.37));
    ASSERT_EQ(runCommand(std::string("flac --totally-silent -f ") + c.encoderOptions + " -o " + shellQuoted(flac) +
                         " " + shellQuoted(wav)),
              0);
    ASSERT_EQ(runCommand("flac --totally-silent -d -f --force-raw-format --endian=little --sign=signed -o " +
                         shellQuoted(raw) + " " + shellQuoted(flac)),
              0);
    const std::vector<uint8_t> ref = readAll(raw);
    const int bytes = c.bits / 8;
    const int64_t frames = static_cast<int64_t>(ref.size()) / (bytes * c.channels);

    CFlacFileRead r;
    ASSERT_EQ(r.open(flac.wstring()), 0);
    ASSERT_EQ(r.getFrameCount(), frames);
    std::vector<int32_t> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    int32_t* planes[2] = {left.data(), right.data()};
    // Odd block sizes cross the decoder's block boundaries.
    int64_t done = 0;
    while (done < frames) {
        const int64_t got = r.readFramesRaw(planes, std::min<int64_t>(777, frames - done), done);
        ASSERT_GT(got, 0);
        done += got;
    }
    for (int64_t f = 0; f < frames; ++f) {
        for (int ch = 0; ch < c.channels; ++ch) {
            const uint8_t* p = ref.data() + (f * c.channels + ch) * bytes;
            int32_t v = 0;
            for (int b = 0; b < bytes; ++b)
                v |= static_cast<int32_t>(p[b]) << (8 * b);
            v = static_cast<int32_t>(static_cast<uint32_t>(v) << (32 - c.bits)); // left-justify
            ASSERT_EQ((ch == 0 ? left : right)[static_cast<size_t>(f)], v) << "frame " << f << " channel " << ch;
        }
    }
    // After a seek the same samples come again.
    const int64_t at = frames / 3;
    ASSERT_EQ(r.seek(at), at);
    std::vector<int32_t> l2(100), r2(100);
    int32_t* p2[2] = {l2.data(), r2.data()};
    ASSERT_EQ(r.readFramesRaw(p2, 100, 0), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(l2[static_cast<size_t>(i)], left[static_cast<size_t>(at + i)]);
}

INSTANTIATE_TEST_SUITE_P(Formats, FlacCrosscheck,
                         ::testing::Values(Case{44100, 16, 2}, Case{96000, 24, 2}, Case{48000, 16, 1},
                                           Case{192000, 24, 1},
                                           // Block sizes from the smallest to the largest, and the strongest
                                           // compression, all with seek tables.
                                           Case{44100, 16, 2, "--lax -b 16 -S 100x"},
                                           Case{96000, 24, 2, "--lax -b 65535 -S 10x"},
                                           Case{48000, 24, 1, "-8 -b 4608 -S 10x"}),
                         caseName);

} // namespace
