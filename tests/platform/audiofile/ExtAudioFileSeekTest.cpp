// Seeks of the audio file services land sample-exactly: after seeks forwards and backwards, near and far, the
// samples equal those of a straight decode from the start, also once the file was deleted and another written under
// its name. Far seeks jump by timestamp and decode only a pre-roll; these files make the decoders carry state from
// frame to frame (an MP3 bit reservoir under pink noise, low bit rates where the reservoir spans many frames). AAC
// files are encoded without noise substitution, whose noise a jump cannot reproduce.
#include "platform/audiofile/ExtAudioFile.h"

#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace audiofile;
using namespace testsupport;

namespace
{

struct SeekCase {
    const char* name;
    int rate;
    int channels;
    std::string encode; // command with {in} and {out}
    const char* file;
};

struct Decoded {
    std::vector<std::vector<int32_t>> planes;
    int64_t frames = 0;
};

ExtAudioFileRef openForReading(const std::filesystem::path& path, unsigned& channels)
{
    ExtAudioFileRef f = nullptr;
    if (extAudioFileOpenUrl(fileUrlForPath(path.string()), &f) != kNoErr)
        return nullptr;
    StreamDescription d;
    extAudioFileGetFileDataFormat(f, &d);
    StreamDescription c;
    c.sampleRate = d.sampleRate;
    c.formatId = kFormatLinearPcm;
    c.formatFlags = kFlagIsSignedInteger | kFlagIsPacked | kFlagIsNonInterleaved;
    c.bytesPerPacket = c.bytesPerFrame = 4;
    c.framesPerPacket = 1;
    c.channelsPerFrame = d.channelsPerFrame;
    c.bitsPerChannel = 32;
    EXPECT_EQ(extAudioFileSetClientDataFormat(f, c), kNoErr);
    channels = d.channelsPerFrame;
    return f;
}

// Reads up to `frames` frames into the planes from index `at`; the frames delivered.
int64_t readInto(ExtAudioFileRef f, std::vector<std::vector<int32_t>>& planes, int64_t at, int64_t frames)
{
    AudioBufferList list;
    list.count = static_cast<uint32_t>(planes.size());
    for (size_t c = 0; c < planes.size(); ++c)
        list.buffers[c] = {1, static_cast<uint32_t>(frames * 4), planes[c].data() + at};
    uint32_t n = static_cast<uint32_t>(frames);
    EXPECT_EQ(extAudioFileRead(f, &n, &list), kNoErr);
    return n;
}

Decoded decodeAll(const std::filesystem::path& path)
{
    Decoded out;
    unsigned channels = 0;
    ExtAudioFileRef f = openForReading(path, channels);
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return out;
    out.planes.assign(channels, std::vector<int32_t>(4096));
    for (;;) {
        for (auto& p : out.planes)
            p.resize(static_cast<size_t>(out.frames) + 4096);
        const int64_t n = readInto(f, out.planes, out.frames, 4096);
        if (n == 0)
            break;
        out.frames += n;
    }
    extAudioFileDispose(f);
    return out;
}

class ExtAudioFileSeek : public ::testing::TestWithParam<SeekCase>
{
};

TEST_P(ExtAudioFileSeek, LandsWhereAStraightDecodeIs)
{
    const SeekCase& c = GetParam();
    TempDir dir;
    const auto wav = dir.file("in.wav");
    // Left a sine sweep, right pink noise (a mono file keeps the sweep).
    ASSERT_EQ(runCommand("sox -n -r " + std::to_string(c.rate) + " -b 16 -c 2 " + shellQuoted(wav) +
                         " synth 12 sine 100-9000 pinknoise vol 0.4" + (c.channels == 1 ? " remix 1" : "")),
              0);
    const auto file = dir.file(c.file);
    std::string command = c.encode;
    for (size_t at; (at = command.find("{in}")) != std::string::npos;)
        command.replace(at, 4, shellQuoted(wav));
    for (size_t at; (at = command.find("{out}")) != std::string::npos;)
        command.replace(at, 5, shellQuoted(file));
    ASSERT_EQ(runCommand(command), 0);

    const Decoded straight = decodeAll(file);
    ASSERT_GT(straight.frames, 11 * 8000); // eleven seconds at least (lame may lower the rate)
    unsigned channels = 0;
    ExtAudioFileRef f = openForReading(file, channels);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(channels, straight.planes.size());
    // The file is deleted and another one written under its name (the uncompressed original): the handle reads on
    // from the file it opened, also where a seek starts its decoder again.
    ASSERT_TRUE(std::filesystem::remove(file));
    ASSERT_TRUE(std::filesystem::copy_file(wav, file));

    std::mt19937 random(7);
    const int64_t total = straight.frames;
    std::vector<int64_t> targets = {
        total / 2, total - 1, 12345, total / 3, 3 * total / 4, 0, total - 5000, total / 7, total / 2 + total / 5};
    for (int i = 0; i < 20; ++i)
        targets.push_back(std::uniform_int_distribution<int64_t>(0, total - 1)(random));
    constexpr int64_t kCompare = 3000;
    std::vector<std::vector<int32_t>> got(channels, std::vector<int32_t>(kCompare));
    for (const int64_t target : targets) {
        ASSERT_EQ(extAudioFileSeek(f, target), kNoErr) << "seek to " << target;
        int64_t at = -1;
        ASSERT_EQ(extAudioFileTell(f, &at), kNoErr);
        ASSERT_EQ(at, target);
        const int64_t want = std::min(kCompare, total - target);
        ASSERT_EQ(readInto(f, got, 0, kCompare), want) << "at " << target;
        for (unsigned ch = 0; ch < channels; ++ch)
            for (int64_t i = 0; i < want; ++i)
                ASSERT_EQ(got[ch][static_cast<size_t>(i)], straight.planes[ch][static_cast<size_t>(target + i)])
                    << "channel " << ch << " at " << target << " + " << i;
    }
    // The end of the data is a valid target; nothing is read there.
    ASSERT_EQ(extAudioFileSeek(f, total), kNoErr);
    EXPECT_EQ(readInto(f, got, 0, 16), 0);
    extAudioFileDispose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, ExtAudioFileSeek,
    ::testing::Values(
        SeekCase{"Mp3Cbr320", 44100, 2, "lame --quiet -b 320 {in} {out}", "a.mp3"},
        SeekCase{"Mp3Vbr48k", 48000, 2, "lame --quiet -V 4 {in} {out}", "b.mp3"},
        SeekCase{"Mp3NoEncoderHeader", 44100, 2, "lame --quiet -t -b 128 {in} {out}", "c.mp3"},
        SeekCase{"Mp3Mpeg2Mono32k", 22050, 1, "lame --quiet -b 32 {in} {out}", "d.mp3"},
        SeekCase{"Mp3Mpeg25At8k", 8000, 1, "lame --quiet -b 8 {in} {out}", "e.mp3"},
        SeekCase{"AacLcM4a", 44100, 2, "ffmpeg -v error -y -i {in} -c:a aac -aac_pns 0 -b:a 128k {out}", "f.m4a"},
        SeekCase{"AacLcMono48k", 48000, 1, "ffmpeg -v error -y -i {in} -c:a aac -aac_pns 0 {out}", "g.m4a"},
        SeekCase{"AacAdts", 44100, 2, "ffmpeg -v error -y -i {in} -c:a aac -aac_pns 0 {out}", "h.aac"},
        // Pieces joined by copying packets: the sample table holds a short packet inside each join, where the
        // decoder still gives a whole frame, so timestamps do not say where samples stand (no jumps).
        SeekCase{"AacJoinedByPacketCopy", 44100, 2,
                 "ffmpeg -v error -y -i {in} -t 2.5 -c:a aac -aac_pns 0 {out}.part.m4a && "
                 "ffmpeg -v error -y -stream_loop 4 -i {out}.part.m4a -c copy {out}",
                 "j.m4a"},
        SeekCase{"Alac", 44100, 2, "ffmpeg -v error -y -i {in} -c:a alac {out}", "i.m4a"}),
    testsupport::byName);

} // namespace
