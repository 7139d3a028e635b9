// Cross-check of the WSD reader with FFmpeg's wsd demuxer: the demuxer's payload (bytes interleaved by
// channel, most significant bit first, from the data offset) must equal our planes interleaved again, and
// the text blocks that ffprobe reports must match ours (ffprobe keeps the blocks' trailing blanks).
#include "readers/CWsdFileRead.h"

#include "support/TempDir.h"
#include "support/TestDeltaSigma.h"
#include "support/WsdWriter.h"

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

std::string trimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::map<std::string, std::string> probe(const TempDir& dir, const std::filesystem::path& file)
{
    const auto out = dir.file("probe.txt");
    EXPECT_EQ(runCommand("ffprobe -v error -f wsd -show_entries format_tags:stream=sample_rate,channels "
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
            m[line.substr(0, eq)] = trimRight(line.substr(eq + 1));
    }
    return m;
}

std::vector<uint8_t> ffmpegPayload(const TempDir& dir, const std::filesystem::path& file)
{
    const auto out = dir.file("payload.bin");
    EXPECT_EQ(runCommand("ffmpeg -v error -y -f wsd -i '" + file.string() + "' -map 0:a -c:a copy -f data '" +
                         out.string() + "'"),
              0);
    return readBytes(out);
}

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

} // namespace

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
    if (!haveProgram("ffmpeg") || !haveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    const auto& c = GetParam();
    WsdSpec s;
    s.channels = c.channels;
    s.sampleRate = c.rate;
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
    for (const auto& [key, field] : std::map<std::string, int>{{"title", kMetaTitle},
                                                               {"artist", kMetaArtist},
                                                               {"album", kMetaAlbum},
                                                               {"genre", kMetaGenre},
                                                               {"location", kMetaLocation},
                                                               {"comment", kMetaComment}})
        EXPECT_EQ(tag.getField(field), wide(info.at(key))) << key;
    const std::string d = info.at("date"); // the raw digits YYYYMMDDhhmmss
    ASSERT_EQ(d.size(), 14u);
    EXPECT_EQ(tag.getField(kMetaDate), wide(d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2)));
    EXPECT_EQ(tag.getField(kMetaTime), wide(d.substr(8, 2) + ":" + d.substr(10, 2) + ":" + d.substr(12, 2)));
}

INSTANTIATE_TEST_SUITE_P(Table, WsdCrosscheck,
                         ::testing::Values(WsdCrossCase{2, 2822400, 200000}, WsdCrossCase{1, 2822400, 80000},
                                           WsdCrossCase{2, 5644800, 300000}, WsdCrossCase{1, 5644800, 120008},
                                           WsdCrossCase{2, 22579200, 400000}));
