// Cross-check of the DSF reader with FFmpeg's dsf demuxer: the demuxer's payload (planar 4096-byte blocks,
// least significant bit first) must equal our bytes after bit reversal and de-blocking, and the ID3v2 tags
// that mutagen writes and ffprobe reads must match ours.
#include "engine/foundation/readers/CDsfFileRead.h"

#include "tests/engine/foundation/readers/DsdCrosscheckHelpers.h"
#include "tests/engine/foundation/readers/DsdReaderTestHelpers.h"

#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace testsupport;
using namespace dsdtest;

namespace
{

// Both programs are needed: ffmpeg copies the payload out and ffprobe reports the properties and
// tags.
bool haveTools()
{
    return haveProgram("ffmpeg") && haveProgram("ffprobe");
}

} // namespace

// One table row; sampleCount is in bits per channel and need not be a multiple of 8 or fill the
// last block.
struct DsfCrossCase {
    uint32_t channels;
    uint32_t rate;
    uint64_t sampleCount;
};

class DsfCrosscheck : public ::testing::TestWithParam<DsfCrossCase>
{
};

TEST_P(DsfCrosscheck, PayloadMatchesFfmpeg)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg not installed";
    const auto& c = GetParam();
    DsfSpec s;
    s.channels = c.channels;
    // The channel type has to agree with the channel count: 1 goes with mono and 2 with stereo.
    s.channelType = c.channels == 1 ? 1 : 2;
    s.sampleRate = c.rate;
    s.sampleCount = c.sampleCount;
    for (uint32_t ch = 0; ch < c.channels; ++ch)
        s.dsd.push_back(TestDeltaSigma::sine(1000.0 * (ch + 1), 0.5, c.rate, c.sampleCount));
    TempDir dir;
    const auto path = dir.file("x.dsf");
    ASSERT_TRUE(writeDsf(path, s));

    CDsfFileRead r;
    ASSERT_EQ(r.open(path.wstring()), 0);
    // Only whole bytes are compared: 70001 samples give 8750 bytes per channel, and the odd bit is
    // left out.
    const uint64_t bytes = static_cast<uint64_t>(r.getFrameCount()) / 8;
    Planes ours;
    ASSERT_EQ(readWhole(r, c.channels, ours), static_cast<int64_t>(bytes * 8));

    // De-block FFmpeg's payload: whole groups of 4096 bytes per channel, then the valid bytes of the last one.
    const auto payload = ffmpegPayload(dir, path, "dsf");
    std::vector<std::vector<uint8_t>> theirs(c.channels);
    size_t at = 0;
    while (at < payload.size()) {
        const size_t left = payload.size() - at;
        // The last group may be shorter, and its bytes are split evenly between the channels. With
        // 100000 samples in stereo the payload is 25000 bytes: three groups of 8192, then 424
        // bytes, 212 for each channel.
        const size_t per = left >= c.channels * 4096u ? 4096 : left / c.channels;
        // With fewer bytes left than channels, the position would no longer advance and the loop
        // would not end.
        if (per == 0)
            break;
        for (uint32_t ch = 0; ch < c.channels; ++ch)
            for (size_t i = 0; i < per; ++i)
                theirs[ch].push_back(reverseBits(payload[at + ch * per + i]));
        at += per * c.channels;
    }
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
        // Equal lengths show that the padding of the last block was left out on both sides.
        ASSERT_EQ(theirs[ch].size(), bytes) << "channel " << ch;
        EXPECT_TRUE(theirs[ch] == ours[ch]) << "channel " << ch;
    }

    const auto info = probe(dir, path, "dsf", "format_tags:stream=sample_rate,channels");
    EXPECT_EQ(std::stoul(info.at("sample_rate")) * 8, c.rate);
    EXPECT_EQ(std::stoul(info.at("channels")), c.channels);
}

// 65536 and 131072 samples fill exactly two and four blocks per channel; the other rows end inside
// a block, for example 40000 samples after 4096 + 904 bytes.
INSTANTIATE_TEST_SUITE_P(Table, DsfCrosscheck,
                         ::testing::Values(DsfCrossCase{2, 2822400, 100000}, DsfCrossCase{1, 2822400, 65536},
                                           DsfCrossCase{2, 5644800, 40000}, DsfCrossCase{1, 5644800, 70001},
                                           DsfCrossCase{2, 22579200, 131072}),
                         [](const ::testing::TestParamInfo<DsfCrossCase>& info) {
                             const auto& c = info.param;
                             return testsupport::paramName(info.index, {std::to_string(c.channels) + "Ch",
                                                                        std::to_string(c.rate) + "Hz",
                                                                        std::to_string(c.sampleCount) + "Samples"});
                         });

TEST(DsfCrosscheckTags, MutagenTagReadsLikeFfprobe)
{
    // The import is tried with the same interpreter that runs the script later, so a mutagen
    // installed for another Python does not count.
    if (!haveTools() || runCommand("/usr/bin/python3 -c 'import mutagen.dsf' 2>/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg or python3-mutagen not installed";
    DsfSpec s;
    s.sampleCount = 50000;
    s.dsd = {TestDeltaSigma::sine(500, 0.5, 2822400, 50000), TestDeltaSigma::sine(700, 0.5, 2822400, 50000)};
    TempDir dir;
    const auto path = dir.file("tagged.dsf");
    ASSERT_TRUE(writeDsf(path, s));
    const auto script = dir.file("tag.py");
    {
        std::ofstream py(script);
        // The text frames use three ID3v2 encodings, 3 for UTF-8, 1 for UTF-16 and 0 for Latin-1,
        // so the reader's handling of each is compared with FFmpeg's.
        py << "import sys\n"
              "from mutagen.dsf import DSF\n"
              "from mutagen.id3 import TIT2, TPE1, TALB, TCON, APIC\n"
              "f = DSF(sys.argv[1])\n"
              "f.add_tags()\n"
              "f.tags.add(TIT2(encoding=3, text='Cross Title'))\n"
              "f.tags.add(TPE1(encoding=1, text='Cross Artist'))\n"
              "f.tags.add(TALB(encoding=0, text='Cross Album'))\n"
              "f.tags.add(TCON(encoding=3, text='Jazz'))\n"
              "f.tags.add(APIC(encoding=0, mime='image/jpeg', type=3, desc='',\n"
              "    data=b'\\xff\\xd8\\xff\\xe0\\x00\\x10JFIF\\x00\\x01\\x02\\x03\\xff\\xd9'))\n"
              "f.save()\n";
    }
    ASSERT_EQ(runCommand("/usr/bin/python3 '" + script.string() + "' '" + path.string() + "'"), 0);

    CDsfFileRead r;
    // The reader is opened only after mutagen has saved, since the tags and the file size change
    // with that.
    ASSERT_EQ(r.open(path.wstring()), 0);
    const auto info = probe(dir, path, "dsf", "format_tags:stream=sample_rate,channels");
    const MetadataTag& tag = r.getMetadataTag();
    for (const auto& [key, field] : std::map<std::string, int>{
             {"title", kMetaTitle}, {"artist", kMetaArtist}, {"album", kMetaAlbum}, {"genre", kMetaGenre}}) {
        // This has to be an assertion: at() would throw on the next line if ffprobe had not
        // reported the key.
        ASSERT_TRUE(info.count(key)) << key;
        EXPECT_EQ(tag.getField(field), wide(info.at(key))) << key;
    }
    // The picture data in the script is 16 bytes long: 6 up to the length field, 4 for JFIF, 4
    // counting bytes and 2 at the end.
    EXPECT_EQ(r.getArtworkSize(), 16);
    // The picture is embedded, so the artwork path names the sound file itself.
    EXPECT_EQ(tag.getField(kMetaArtworkPath), path.wstring());
    // The tag mutagen appended does not change the sound.
    EXPECT_EQ(r.getFrameCount(), 50000);
}
