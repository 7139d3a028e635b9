// Cross-check of the DSDIFF reader with FFmpeg's iff demuxer: the demuxer's payload (bytes interleaved by
// channel, most significant bit first) must equal our planes interleaved again, and the title, artist,
// creating-machine comment and comment time that ffprobe reports must match ours.
#include "engine/foundation/readers/CDsdiffFileRead.h"

#include "tests/engine/foundation/readers/DsdCrosscheckHelpers.h"
#include "tests/engine/foundation/readers/DsdReaderTestHelpers.h"

#include "tests/support/DsdiffWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace testsupport;
using namespace dsdtest;

// One table row. The bits field is the length of one channel, so the rows use multiples of 8;
// 120008 bits in mono make 15001 bytes, a sound payload of odd length.
struct DsdiffCrossCase {
    uint16_t channels;
    uint32_t rate;
    uint64_t bits;
    bool tagsBeforeSound;
};

class DsdiffCrosscheck : public ::testing::TestWithParam<DsdiffCrossCase>
{
};

// The writer's file goes to our reader and to both FFmpeg tools, so an error shared by writer and
// reader shows up as a difference from FFmpeg.
TEST_P(DsdiffCrosscheck, PayloadAndTagsMatchFfmpeg)
{
    if (!haveProgram("ffmpeg") || !haveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    const auto& c = GetParam();
    DsdiffSpec s;
    s.channels = c.channels;
    s.sampleRate = c.rate;
    // The channels carry different tones, 800 Hz and 1600 Hz, so swapped channels cannot pass as
    // equal.
    for (uint16_t ch = 0; ch < c.channels; ++ch)
        s.dsd.push_back(TestDeltaSigma::sine(800.0 * (ch + 1), 0.5, c.rate, c.bits));
    s.title = "Cross Title";
    s.artist = "Cross Artist";
    // The pair 3, 2 after the minutes marks the comment as the creating-machine kind that fills
    // the comment field; its date and time are compared as well.
    s.comments.push_back({2015, 3, 14, 9, 30, 3, 2, "Cross Machine"});
    s.markers.push_back({0, 0, 0, 4000, 0, 0, 0, 0, "m"});
    s.tagsBeforeSound = c.tagsBeforeSound;
    TempDir dir;
    const auto path = dir.file("x.dff");
    ASSERT_TRUE(writeDsdiff(path, s));

    CDsdiffFileRead r;
    ASSERT_EQ(r.open(path.wstring()), 0);
    // A frame is one bit per channel, so an eighth of the frame count is the number of bytes per
    // channel.
    const uint64_t bytes = static_cast<uint64_t>(r.getFrameCount()) / 8;
    Planes ours;
    ASSERT_EQ(readWhole(r, c.channels, ours), static_cast<int64_t>(bytes * 8));

    const auto payload = ffmpegPayload(dir, path, "iff");
    // The size must be asserted first: interleavedMismatches indexes the planes by payload
    // position without a bounds check.
    ASSERT_EQ(payload.size(), bytes * c.channels);
    EXPECT_EQ(interleavedMismatches(payload, ours), 0u);

    const auto info = probe(dir, path, "iff", "format_tags:stream_tags:stream=sample_rate,channels");
    // ffprobe counts bytes of eight DSD bits as samples, so it reports 352800 for a rate of
    // 2822400.
    EXPECT_EQ(std::stoul(info.at("sample_rate")) * 8, c.rate);
    EXPECT_EQ(std::stoul(info.at("channels")), c.channels);
    const MetadataTag& tag = r.getMetadataTag();
    EXPECT_EQ(tag.getField(kMetaTitle), wide(info.at("title")));
    EXPECT_EQ(tag.getField(kMetaArtist), wide(info.at("artist")));
    EXPECT_EQ(tag.getField(kMetaComment), wide(info.at("creating_machine")));
    // ffprobe gives the comment's time stamp as "YYYY-MM-DD hh:mm".
    const std::string stamp = info.at("comment_time");
    EXPECT_EQ(tag.getField(kMetaDate), wide(stamp.substr(0, 10)));
    // The stamp holds no seconds: characters 11 to 15 are "09:30", and ours reads "09:30:00".
    EXPECT_EQ(tag.getField(kMetaTime), wide(stamp.substr(11, 5) + ":00"));
    // The marker is checked against the spec, not ffprobe: 4000 samples after time zero is frame
    // 4000.
    EXPECT_EQ(r.getMarkerFrames(), (std::vector<int64_t>{4000}));
}

INSTANTIATE_TEST_SUITE_P(Table, DsdiffCrosscheck,
                         ::testing::Values(DsdiffCrossCase{2, 2822400, 200000, false},
                                           DsdiffCrossCase{1, 2822400, 80000, true},
                                           DsdiffCrossCase{2, 5644800, 300000, true},
                                           DsdiffCrossCase{1, 5644800, 120008, false},
                                           DsdiffCrossCase{2, 22579200, 400000, false}),
                         [](const ::testing::TestParamInfo<DsdiffCrossCase>& info) {
                             const auto& c = info.param;
                             return testsupport::paramName(
                                 info.index, {std::to_string(c.channels) + "Ch", std::to_string(c.rate) + "Hz",
                                              std::to_string(c.bits) + "Bits", c.tagsBeforeSound ? "TagsFirst" : ""});
                         });
