// Cross-check of the WSD reader with FFmpeg's wsd demuxer: the demuxer's payload (bytes interleaved by
// channel, most significant bit first, from the data offset) must equal our planes interleaved again, and
// the text blocks that ffprobe reports must match ours (ffprobe keeps the blocks' trailing blanks).
#include "engine/foundation/readers/CWsdFileRead.h"

#include "tests/engine/foundation/readers/DsdCrosscheckHelpers.h"
#include "tests/engine/foundation/readers/DsdReaderTestHelpers.h"

#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"
#include "tests/support/WsdWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace testsupport;
using namespace dsdtest;

// One generated recording: channel count, bit rate per channel in Hz, and length in bits per
// channel. The test writes it as a WSD file, reads it through CWsdFileRead and FFmpeg, and
// compares audio and tags.
struct WsdCrossCase {
    uint8_t channels;
    uint32_t rate;
    uint64_t bits;
};

class WsdCrosscheck : public ::testing::TestWithParam<WsdCrossCase>
{
};

TEST_P(WsdCrosscheck, PayloadAndTagsMatchFfmpeg)
{
    // Both tools are needed, ffmpeg for the payload and ffprobe for the tags. GTEST_SKIP returns
    // from the body, so a machine without them reports a skip and not a failure.
    if (!haveProgram("ffmpeg") || !haveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    const auto& c = GetParam();
    WsdSpec s;
    s.channels = c.channels;
    s.sampleRate = c.rate;
    // Each channel gets its own tone, 600 Hz for the first and 1200 Hz for the second, so swapped
    // planes would show up as mismatches.
    for (uint8_t ch = 0; ch < c.channels; ++ch)
        s.dsd.push_back(TestDeltaSigma::sine(600.0 * (ch + 1), 0.45, c.rate, c.bits));
    s.title = "Cross Title";
    s.artist = "Cross Artist";
    s.album = "Cross Album";
    s.genre = "Classical";
    s.dateTime = "20150314093000";
    s.location = "Hall";
    s.comment = "Recorded live";
    TempDir dir;
    const auto path = dir.file("x.wsd");
    ASSERT_TRUE(writeWsd(path, s));

    CWsdFileRead r;
    ASSERT_EQ(r.open(path.wstring()), 0);
    // A frame is one bit per channel, so eight frames make one byte in each plane: 200000 frames
    // give 25000 bytes per channel.
    const uint64_t bytes = static_cast<uint64_t>(r.getFrameCount()) / 8;
    Planes ours;
    ASSERT_EQ(readWhole(r, c.channels, ours), static_cast<int64_t>(bytes * 8));

    const auto payload = ffmpegPayload(dir, path, "wsd");
    // Stops the test on a length difference, so the byte comparison below runs only on payloads of
    // the expected size.
    ASSERT_EQ(payload.size(), bytes * c.channels);
    EXPECT_EQ(interleavedMismatches(payload, ours), 0u);

    const auto info = probe(dir, path, "wsd", "format_tags:stream=sample_rate,channels", true);
    // ffprobe gives the DSD rate in bytes per second per channel: 352800 * 8 = 2822400.
    EXPECT_EQ(std::stoul(info.at("sample_rate")) * 8, c.rate);
    EXPECT_EQ(std::stoul(info.at("channels")), c.channels);
    const MetadataTag& tag = r.getMetadataTag();
    // Pairs ffprobe's tag names with our field ids. A tag that ffprobe does not report makes at()
    // throw, which also fails the test.
    for (const auto& [key, field] : std::map<std::string, int>{{"title", kMetaTitle},
                                                               {"artist", kMetaArtist},
                                                               {"album", kMetaAlbum},
                                                               {"genre", kMetaGenre},
                                                               {"location", kMetaLocation},
                                                               {"comment", kMetaComment}})
        EXPECT_EQ(tag.getField(field), wide(info.at(key))) << key;
    const std::string d = info.at("date"); // the raw digits YYYYMMDDhhmmss
    // Has to be an ASSERT, because the substr calls below rely on all 14 digits.
    ASSERT_EQ(d.size(), 14u);
    // Our reader splits the stamp into two formatted fields: 20150314093000 becomes 2015-03-14 and
    // 09:30:00.
    EXPECT_EQ(tag.getField(kMetaDate), wide(d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2)));
    EXPECT_EQ(tag.getField(kMetaTime), wide(d.substr(8, 2) + ":" + d.substr(10, 2) + ":" + d.substr(12, 2)));
}

// All lengths are multiples of 8, so planes hold whole bytes. 120008 bits give 15001 bytes, the
// one odd byte count in the table.
INSTANTIATE_TEST_SUITE_P(Table, WsdCrosscheck,
                         ::testing::Values(WsdCrossCase{2, 2822400, 200000}, WsdCrossCase{1, 2822400, 80000},
                                           WsdCrossCase{2, 5644800, 300000}, WsdCrossCase{1, 5644800, 120008},
                                           WsdCrossCase{2, 22579200, 400000}),
                         [](const ::testing::TestParamInfo<WsdCrossCase>& info) {
                             const auto& c = info.param;
                             return testsupport::paramName(info.index, {std::to_string(c.channels) + "Ch",
                                                                        std::to_string(c.rate) + "Hz",
                                                                        std::to_string(c.bits) + "Bits"});
                         });
