// Cross-check of the DSDIFF reader with FFmpeg's iff demuxer: the demuxer's payload (bytes interleaved by
// channel, most significant bit first) must equal our planes interleaved again, and the title, artist,
// creating-machine comment and comment time that ffprobe reports must match ours.
#include "readers/CDsdiffFileRead.h"

#include "support/DsdiffWriter.h"
#include "support/TempDir.h"
#include "support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{

std::vector<uint8_t> readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> probe(const TempDir& dir, const std::filesystem::path& file)
{
    const auto out = dir.file("probe.txt");
    EXPECT_EQ(runCommand("ffprobe -v error -f iff -show_entries format_tags:stream_tags:stream=sample_rate,channels "
                         "-of default=nw=1 '" +
                         file.string() + "' > '" + out.string() + "'"),
              0);
    std::map<std::string, std::string> m;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("TAG:", 0) == 0)
            line = line.substr(4);
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

std::vector<uint8_t> ffmpegPayload(const TempDir& dir, const std::filesystem::path& file)
{
    const auto out = dir.file("payload.bin");
    EXPECT_EQ(runCommand("ffmpeg -v error -y -f iff -i '" + file.string() + "' -map 0:a -c:a copy -f data '" +
                         out.string() + "'"),
              0);
    return readBytes(out);
}

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

} // namespace

struct DsdiffCrossCase {
    uint16_t channels;
    uint32_t rate;
    uint64_t bits;
    bool tagsBeforeSound;
};

class DsdiffCrosscheck : public ::testing::TestWithParam<DsdiffCrossCase>
{
};

TEST_P(DsdiffCrosscheck, PayloadAndTagsMatchFfmpeg)
{
    if (!haveProgram("ffmpeg") || !haveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    const auto& c = GetParam();
    DsdiffSpec s;
    s.channels = c.channels;
    s.sampleRate = c.rate;
    for (uint16_t ch = 0; ch < c.channels; ++ch)
        s.dsd.push_back(TestDeltaSigma::sine(800.0 * (ch + 1), 0.5, c.rate, c.bits));
    s.title = "Cross Title";
    s.artist = "Cross Artist";
    s.comments.push_back({2015, 3, 14, 9, 30, 3, 2, "Cross Machine"});
    s.markers.push_back({0, 0, 0, 4000, 0, 0, 0, 0, "m"});
    s.tagsBeforeSound = c.tagsBeforeSound;
    TempDir dir;
    const auto path = dir.file("x.dff");
    ASSERT_TRUE(writeDsdiff(path, s));

    CDsdiffFileRead r;
    ASSERT_EQ(r.open(path.wstring()), 0);
    const uint64_t bytes = static_cast<uint64_t>(r.getFrameCount()) / 8;
    std::vector<std::vector<uint8_t>> ours(c.channels, std::vector<uint8_t>(bytes));
    uint8_t* planes[2] = {ours[0].data(), c.channels > 1 ? ours[1].data() : nullptr};
    ASSERT_EQ(r.readFramesRaw(planes, static_cast<int64_t>(bytes * 8), 0), static_cast<int64_t>(bytes * 8));

    const auto payload = ffmpegPayload(dir, path);
    ASSERT_EQ(payload.size(), bytes * c.channels);
    size_t mismatches = 0;
    for (size_t i = 0; i < payload.size(); ++i)
        mismatches += payload[i] != ours[i % c.channels][i / c.channels];
    EXPECT_EQ(mismatches, 0u);

    const auto info = probe(dir, path);
    EXPECT_EQ(std::stoul(info.at("sample_rate")) * 8, c.rate);
    EXPECT_EQ(std::stoul(info.at("channels")), c.channels);
    const MetadataTag& tag = r.getMetadataTag();
    EXPECT_EQ(tag.getField(kMetaTitle), wide(info.at("title")));
    EXPECT_EQ(tag.getField(kMetaArtist), wide(info.at("artist")));
    EXPECT_EQ(tag.getField(kMetaComment), wide(info.at("creating_machine")));
    // ffprobe gives the comment's time stamp as "YYYY-MM-DD hh:mm".
    const std::string stamp = info.at("comment_time");
    EXPECT_EQ(tag.getField(kMetaDate), wide(stamp.substr(0, 10)));
    EXPECT_EQ(tag.getField(kMetaTime), wide(stamp.substr(11, 5) + ":00"));
    EXPECT_EQ(r.getMarkerFrames(), (std::vector<int64_t>{4000}));
}

INSTANTIATE_TEST_SUITE_P(Table, DsdiffCrosscheck,
                         ::testing::Values(DsdiffCrossCase{2, 2822400, 200000, false},
                                           DsdiffCrossCase{1, 2822400, 80000, true},
                                           DsdiffCrossCase{2, 5644800, 300000, true},
                                           DsdiffCrossCase{1, 5644800, 120008, false},
                                           DsdiffCrossCase{2, 22579200, 400000, false}));
