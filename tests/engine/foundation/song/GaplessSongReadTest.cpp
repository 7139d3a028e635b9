// The gapless song reader: files cut from one continuous signal play back as that signal, per-track
// operations, the gapless test and the merged record.
#include "engine/foundation/song/CGaplessSongRead.h"
#include "engine/foundation/song/TrackInfo.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"

#include "tests/engine/foundation/song/SongTestFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

using namespace songtest;

namespace
{

using ReaderPtr = std::unique_ptr<CAudioFileReadBase>;

// Takes ownership of the reader the factory returns. The result can be null, so tests check it
// before use.
ReaderPtr openReader(const std::filesystem::path& path)
{
    return ReaderPtr(createAudioFileRead(wide(path)));
}

// Lends out the readers without giving up ownership, so the vector must outlive whatever uses the
// pointers. Its order becomes the track order.
std::vector<CAudioPlayerInput*> inputsOf(const std::vector<ReaderPtr>& readers)
{
    std::vector<CAudioPlayerInput*> inputs;
    for (const auto& r : readers)
        inputs.push_back(r.get());
    return inputs;
}

// Reads the whole input as left-justified integers in blocks of `block` frames; planes per channel.
std::vector<std::vector<int32_t>> readAllInt32(CAudioPlayerInput& input, int channels, int64_t block)
{
    std::vector<std::vector<int32_t>> out(static_cast<size_t>(channels));
    std::vector<std::vector<int32_t>> buf(static_cast<size_t>(channels),
                                          std::vector<int32_t>(static_cast<size_t>(block)));
    std::vector<int32_t*> p;
    for (auto& b : buf)
        p.push_back(b.data());
    // The guard allows for the smallest block in use: 22221 frames read one at a time take 22222
    // calls, well below the limit.
    for (int guard = 0; guard < 100000; ++guard) {
        // Only the frames reported as read are kept. The first short count ends the loop, which is
        // also how a limit set with setPlayThroughTrack shows up here.
        const int64_t got = input.readInt32(p.data(), block, 0);
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(), buf[static_cast<size_t>(c)].begin(),
                                               buf[static_cast<size_t>(c)].begin() + got);
        if (got < block)
            break;
    }
    return out;
}

// Builds the reference for one channel. The samples are shifted by left16, as the readers deliver
// 16-bit data left-justified in 32 bits.
std::vector<int32_t> channelOf(const std::vector<int32_t>& interleaved, int channels, int c)
{
    std::vector<int32_t> out;
    for (size_t i = static_cast<size_t>(c); i < interleaved.size(); i += static_cast<size_t>(channels))
        out.push_back(left16(interleaved[i]));
    return out;
}

TEST(GaplessSongRead, TwoWavFilesCutFromOneToneJoinExactly)
{
    testsupport::TempDir dir;
    // A cut that is not a multiple of any buffer size; the uncut tone is the reference.
    constexpr int64_t kFirst = 12345, kSecond = 9876;
    const auto uncut = toneSamples(0, kFirst + kSecond, 2);
    // Both parts come from the same generator, the second starting at frame 12345, so together
    // they repeat the uncut tone without a step.
    ASSERT_TRUE(writeWav16(dir.file("part1.wav"), toneSamples(0, kFirst, 2), 2));
    ASSERT_TRUE(writeWav16(dir.file("part2.wav"), toneSamples(kFirst, kSecond, 2), 2));

    std::vector<ReaderPtr> readers;
    readers.push_back(openReader(dir.file("part1.wav")));
    readers.push_back(openReader(dir.file("part2.wav")));
    ASSERT_TRUE(readers[0] && readers[1]);
    ASSERT_TRUE(CGaplessSongRead::canPlayGapless(inputsOf(readers)));

    CGaplessSongRead gapless;
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), false));
    EXPECT_EQ(gapless.getTrackCount(), 2);
    EXPECT_EQ(gapless.getFrameCount(), kFirst + kSecond);

    // The block sizes put the join in different places. With 441 it lies 438 frames into the 28th
    // read, with 4096 it lies 57 frames into the fourth, and with 1 it falls between two reads.
    for (const int64_t block : {int64_t{441}, int64_t{4096}, int64_t{1}}) {
        // Each pass leaves the reader at the end, so the next one has to go back first.
        gapless.seek(0);
        const auto planes = readAllInt32(gapless, 2, block);
        ASSERT_EQ(planes[0].size(), static_cast<size_t>(kFirst + kSecond)) << block;
        EXPECT_TRUE(planes[0] == channelOf(uncut, 2, 0)) << "left differs, block " << block;
        EXPECT_TRUE(planes[1] == channelOf(uncut, 2, 1)) << "right differs, block " << block;
    }

    // The host's way: copy the merged record and play it through its own reader.
    ASSERT_NE(gapless.getMergedInfo(), nullptr);
    // The copy must carry enough to open the whole group again in a second, fresh reader,
    // independent of the one that built the record.
    Melvane::TrackInfo current(*gapless.getMergedInfo());
    CGaplessSongRead host;
    ASSERT_TRUE(current.updateFromSongRead(host));
    EXPECT_EQ(current.frameCount, static_cast<uint64_t>(kFirst + kSecond));
    const auto planes = readAllInt32(host, 2, 1000);
    EXPECT_TRUE(planes[0] == channelOf(uncut, 2, 0));
}

TEST(GaplessSongRead, PlayThroughTrackEndsTheReadsWithItAndLiftingItJoinsOn)
{
    testsupport::TempDir dir;
    constexpr int64_t kFrames[] = {7000, 5000, 3000};
    int64_t first = 0;
    for (int i = 0; i < 3; ++i) {
        // The running start makes the three parts continue one another: they begin at 0, 7000 and
        // 12000 of a tone of 15000 frames.
        ASSERT_TRUE(writeWav16(dir.file("part" + std::to_string(i) + ".wav"), toneSamples(first, kFrames[i], 2), 2));
        first += kFrames[i];
    }
    const auto uncut = toneSamples(0, first, 2);
    std::vector<ReaderPtr> readers;
    for (int i = 0; i < 3; ++i)
        readers.push_back(openReader(dir.file("part" + std::to_string(i) + ".wav")));
    CGaplessSongRead gapless;
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), false));

    // Limited to track 1 from track 1: reads end exactly with it, as at the end of a song.
    gapless.seekTrack(1, 0);
    // The limit is set after the seek, because it is judged against the track being read at that
    // moment.
    gapless.setPlayThroughTrack(1);
    EXPECT_EQ(gapless.getPlayThroughTrack(), 1);
    // The remaining frames count up to the limit, 5000, and not to the end of the group, which
    // would be 8000.
    EXPECT_EQ(gapless.getRemainingFrames(), kFrames[1]);
    // 5000 frames are four reads of 1024 and a short one of 904. The short one must not be topped
    // up from track 2.
    auto planes = readAllInt32(gapless, 2, 1024);
    ASSERT_EQ(planes[0].size(), static_cast<size_t>(kFrames[1]));
    const auto left = channelOf(uncut, 2, 0);
    EXPECT_TRUE(std::equal(planes[0].begin(), planes[0].end(), left.begin() + kFrames[0]));
    // Nothing remains under the limit, although the group still has 3000 frames of track 2.
    EXPECT_EQ(gapless.getRemainingFrames(), 0);

    // Lifted: the next read goes on with track 2 from its first frame.
    gapless.setPlayThroughTrack(-1);
    // There is no seek in between: the read position stayed at frame 12000, and lifting the limit
    // is enough to go on from there.
    planes = readAllInt32(gapless, 2, 1024);
    ASSERT_EQ(planes[0].size(), static_cast<size_t>(kFrames[2]));
    EXPECT_TRUE(std::equal(planes[0].begin(), planes[0].end(), left.begin() + kFrames[0] + kFrames[1]));

    // A limit before the track being read counts as that track; the last track means no limit; close lifts it.
    gapless.seekTrack(1, 100);
    // The position is 100 frames into track 1, so a limit at track 0 would already lie behind it.
    // It is raised to 1, and 4900 frames remain.
    gapless.setPlayThroughTrack(0);
    EXPECT_EQ(gapless.getPlayThroughTrack(), 1);
    EXPECT_EQ(gapless.getRemainingFrames(), kFrames[1] - 100);
    // Playing through the last track is the same as playing to the end, so it is stored as -1, no
    // limit.
    gapless.setPlayThroughTrack(2);
    EXPECT_EQ(gapless.getPlayThroughTrack(), -1);
    // A real limit is set again first; otherwise the -1 after close would prove nothing.
    gapless.setPlayThroughTrack(1);
    gapless.close();
    EXPECT_EQ(gapless.getPlayThroughTrack(), -1);
}

TEST(GaplessSongRead, TwoDsfFilesCutFromOneStreamJoinExactly)
{
    testsupport::TempDir dir;
    // 5000 bytes: one whole 4096-byte block and a part block, so the join falls inside the file's last block.
    constexpr size_t kFirst = 5000, kSecond = 3000;
    // The second argument differs between the channels, so a swap of left and right at the join
    // would show.
    const auto left = dsdBytes(kFirst + kSecond, 1);
    const auto right = dsdBytes(kFirst + kSecond, 2);
    // Copies n bytes beginning at from. Both channels must be cut at the same byte to stay
    // together.
    const auto part = [](const std::vector<uint8_t>& v, size_t from, size_t n) {
        return std::vector<uint8_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n));
    };
    ASSERT_TRUE(writeDsf(dir.file("part1.dsf"), {part(left, 0, kFirst), part(right, 0, kFirst)}));
    ASSERT_TRUE(writeDsf(dir.file("part2.dsf"), {part(left, kFirst, kSecond), part(right, kFirst, kSecond)}));

    std::vector<ReaderPtr> readers;
    readers.push_back(openReader(dir.file("part1.dsf")));
    readers.push_back(openReader(dir.file("part2.dsf")));
    ASSERT_TRUE(readers[0] && readers[1]);
    ASSERT_TRUE(CGaplessSongRead::canPlayGapless(inputsOf(readers)));

    CGaplessSongRead gapless;
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), false));
    // DSD lengths count bits per channel: 8000 bytes are 64000 frames.
    EXPECT_EQ(gapless.getFrameCount(), static_cast<int64_t>((kFirst + kSecond) * 8));
    EXPECT_EQ(gapless.getSampleRate(), 2822400u);

    // With 777 bytes the join at byte 5000 lies 338 bytes into the seventh read; with 4096 it lies
    // 904 bytes into the second. A read has to carry on into the next file in both cases.
    for (const int64_t blockBytes : {int64_t{777}, int64_t{4096}}) {
        gapless.seek(0);
        std::vector<uint8_t> outL, outR;
        std::vector<uint8_t> bl(static_cast<size_t>(blockBytes)), br(static_cast<size_t>(blockBytes));
        uint8_t* p[2] = {bl.data(), br.data()};
        for (int guard = 0; guard < 1000; ++guard) {
            const int64_t bits = gapless.readDsd(p, blockBytes * 8, 0);
            // The join must keep whole bytes; the divisions by 8 below would drop any bits left
            // over.
            ASSERT_EQ(bits % 8, 0);
            outL.insert(outL.end(), bl.begin(), bl.begin() + bits / 8);
            outR.insert(outR.end(), br.begin(), br.begin() + bits / 8);
            // Only the last read is short. It holds 230 bytes with blocks of 777 and 3904 with
            // blocks of 4096.
            if (bits < blockBytes * 8) {
                // The rest of the last block is DSD silence.
                for (int64_t i = bits / 8; i < blockBytes; ++i)
                    ASSERT_EQ(bl[static_cast<size_t>(i)], 0x96);
                break;
            }
        }
        EXPECT_TRUE(outL == left) << "left differs, block " << blockBytes;
        EXPECT_TRUE(outR == right) << "right differs, block " << blockBytes;
    }
}

TEST(GaplessSongRead, DsfTruncatedWhilePlayingHandsOverToNextFile)
{
    testsupport::TempDir dir;
    // The first file is mono with 8192 bytes, two full blocks, so cutting it after one block takes
    // away exactly the second half.
    const auto a = dsdBytes(8192, 3), b = dsdBytes(4096, 4);
    ASSERT_TRUE(writeDsf(dir.file("a.dsf"), {a}));
    ASSERT_TRUE(writeDsf(dir.file("b.dsf"), {b}));
    std::vector<ReaderPtr> readers;
    readers.push_back(openReader(dir.file("a.dsf")));
    readers.push_back(openReader(dir.file("b.dsf")));
    CGaplessSongRead gapless;
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), false));
    // Header chunks take 92 bytes; keep only the first block of the first file.
    std::filesystem::resize_file(dir.file("a.dsf"), 92 + 4096);

    std::vector<uint8_t> out, buf(1000);
    uint8_t* p[2] = {buf.data(), nullptr};
    int calls = 0;
    // Unlike the other loops this one ends at 0 and not at a short read, since a read may come
    // back short where the cut file stops while the next file is still to come.
    for (;;) {
        ASSERT_LT(++calls, 100) << "reads never end";
        const int64_t bits = gapless.readDsd(p, 8000, 0);
        out.insert(out.end(), buf.begin(), buf.begin() + bits / 8);
        if (bits == 0)
            break;
    }
    // What is left of the first file is followed directly by the second, with no silence in place
    // of the lost 4096 bytes.
    std::vector<uint8_t> expected(a.begin(), a.begin() + 4096);
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_TRUE(out == expected);
}

// Opens three mono files of different lengths, so that a mixed-up track index gives a wrong
// number. At 8000 frames per second they hold 80000, 160000 and 240000 frames and begin at 0,
// 80000 and 240000 in the group.
class GaplessThreeSongs : public ::testing::Test
{
protected:
    static constexpr uint32_t kRate = 8000;
    // A failed ASSERT in here makes googletest skip the test body, so the tests can use the three
    // readers without checking them again.
    void SetUp() override
    {
        // 10 s, 20 s and 30 s of mono at 8 kHz; a marker at 5 s of the second file.
        const int seconds[3] = {10, 20, 30};
        for (int i = 0; i < 3; ++i) {
            const auto name = "song" + std::to_string(i) + ".wav";
            // Only the middle file gets a marker, at its frame 40000.
            const std::vector<uint32_t> cues = i == 1 ? std::vector<uint32_t>{5 * kRate} : std::vector<uint32_t>{};
            // Each ramp begins 1000 higher than the one before, so the first sample tells which
            // file a read came from. The INAM entry is the title in a WAV file.
            ASSERT_TRUE(writeWav16(dir.file(name), rampSamples(seconds[i] * kRate, 1, 1000 * i), 1, kRate, cues,
                                   {{"INAM", "Title " + std::to_string(i)}}));
            readers.push_back(openReader(dir.file(name)));
            ASSERT_TRUE(readers.back());
        }
    }
    // Declared before the readers, so the readers are destroyed first and the folder object last.
    testsupport::TempDir dir;
    std::vector<ReaderPtr> readers;
};

TEST_F(GaplessThreeSongs, MergedRecordDescribesWholeGroup)
{
    CGaplessSongRead gapless;
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), false));
    EXPECT_EQ(gapless.getTrackCount(), 3);
    EXPECT_EQ(gapless.getSectionCount(), 3u);
    const Melvane::TrackInfo* merged = gapless.getMergedInfo();
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->valid);
    EXPECT_DOUBLE_EQ(merged->getLengthSeconds(), 60.0);
    EXPECT_EQ(merged->frameCount, 60u * kRate);
    EXPECT_EQ(merged->song.getSectionCount(), 3u);
    ASSERT_EQ(merged->markers.getCount(), 1u);
    // The marker time is moved by the length of the files before it: 10 s for the first file plus
    // 5 s within the second.
    EXPECT_DOUBLE_EQ(merged->markers.get(0), 15.0);
    // The merged record takes its title from the first file.
    EXPECT_EQ(merged->getField(Melvane::kFieldTitle), "Title 0");
    EXPECT_DOUBLE_EQ(gapless.getTrackLengthSeconds(1), 20.0);
    // Without rebuilding, the reader's marker frames are the merged song's (the first file's: none here).
    EXPECT_TRUE(gapless.getMarkerFrames().empty());
    // With true as the second argument the reader takes on the marker of the whole group: 15 s *
    // 8000 = frame 120000.
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), true));
    EXPECT_EQ(gapless.getMarkerFrames(), (std::vector<int64_t>{15 * kRate}));
}

TEST_F(GaplessThreeSongs, SeekTrackRewindsLaterTracksOnly)
{
    CGaplessSongRead gapless;
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), false));
    // Leave track 0 at a known place, then play into track 2 (the seek leaves earlier tracks as they are).
    gapless.seekTrack(0, 1234);
    // Tracks 0 and 1 fill the first 30 s, so 35 s is 5 s into track 2, its frame 40000. The read
    // below moves it on to 41000.
    gapless.seek(35 * kRate);
    std::vector<int32_t> buf(1000);
    int32_t* p[2] = {buf.data(), nullptr};
    ASSERT_EQ(gapless.readInt32(p, 1000, 0), 1000);
    EXPECT_EQ(gapless.getTrackPosition(2), 5 * kRate + 1000);
    EXPECT_EQ(gapless.getTrackPosition(0), 1234);

    // The returned value is the position within the track, not within the group.
    EXPECT_EQ(gapless.seekTrack(1, 0), 0);
    EXPECT_EQ(gapless.getCurrentTrack(), 1);
    EXPECT_EQ(gapless.getTrackPosition(1), 0);
    // Track 2 has to go back to its start; otherwise playback from track 1 would later enter it at
    // frame 41000.
    EXPECT_EQ(gapless.getTrackPosition(2), 0);
    // Track 0 is not played again from here, so its position may stay where it was.
    EXPECT_EQ(gapless.getTrackPosition(0), 1234);
    EXPECT_EQ(gapless.getPosition(), 10 * kRate); // the length of track 0
    // The next read comes from track 1's start.
    ASSERT_EQ(gapless.readInt32(p, 10, 0), 10);
    // The ramp of track 1 begins at 1000 - 15000 = -14000. Any other value would mean the read
    // came from another track or place.
    EXPECT_EQ(buf[0], left16(1000 - 15000));
}

TEST_F(GaplessThreeSongs, CurrentTrackClampsAndReadingDoesNotMoveIt)
{
    CGaplessSongRead gapless;
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), false));
    // An index outside 0 to 2 is clamped to the nearest track, and the return value is the track
    // actually set.
    EXPECT_EQ(gapless.setCurrentTrack(-3), 0);
    EXPECT_EQ(gapless.setCurrentTrack(7), 2);
    // On the last track nextTrack stays there and does not wrap around to 0.
    EXPECT_EQ(gapless.nextTrack(), 2);
    EXPECT_EQ(gapless.getCurrentTrack(), 2);
    EXPECT_EQ(gapless.setCurrentTrack(0), 0);

    // Reading across the join moves the read position, not the current track.
    gapless.seek(10 * kRate - 100);
    std::vector<int32_t> buf(300);
    int32_t* p[2] = {buf.data(), nullptr};
    // The read starts 100 frames before the join, so it takes 100 frames from track 0 and 200 from
    // track 1.
    ASSERT_EQ(gapless.readInt32(p, 300, 0), 300);
    EXPECT_EQ(gapless.getCurrentTrack(), 0);
    EXPECT_EQ(gapless.getTrackPosition(1), 200);
    EXPECT_EQ(gapless.nextTrack(), 1);
    EXPECT_EQ(gapless.getPosition(), 10 * kRate + 200); // nextTrack does not move the read position
    // 200 frames at 8000 per second are 0.025 s, which is 0.125 percent of the 20 s track.
    EXPECT_NEAR(gapless.getTrackPositionSeconds(1), 0.025, 1e-12);
    EXPECT_DOUBLE_EQ(gapless.getTrackProgressPercent(1), 0.025 / 20.0 * 100.0);
    // The outputs start at -1, so a value that is not filled in fails the checks.
    int h = -1, m = -1;
    float s = -1.0f;
    gapless.getTrackLengthHms(2, h, m, s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
    EXPECT_FLOAT_EQ(s, 30.0f);
    EXPECT_DOUBLE_EQ(gapless.seekTrackSeconds(2, 12.5), 12.5);
    EXPECT_EQ(gapless.getTrackPosition(2), static_cast<int64_t>(12.5 * kRate));
    // Seeking to a track makes it the current one, whereas reading into it does not.
    EXPECT_EQ(gapless.getCurrentTrack(), 2);
}

TEST(GaplessSongRead, SeekTrackPercentOnMillionFrames)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeWav16(dir.file("long.wav"), std::vector<int32_t>(1000000, 0), 1, 8000));
    ASSERT_TRUE(writeWav16(dir.file("short.wav"), std::vector<int32_t>(100, 0), 1, 8000));
    std::vector<ReaderPtr> readers;
    readers.push_back(openReader(dir.file("long.wav")));
    readers.push_back(openReader(dir.file("short.wav")));
    CGaplessSongRead gapless;
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), false));
    // The return value is the percentage reached. It counts within the given track, so the 100
    // frames of the second file do not shift the middle at 500000.
    EXPECT_DOUBLE_EQ(gapless.seekTrackPercent(0, 50), 50.0);
    EXPECT_EQ(gapless.getTrackPosition(0), 500000);
}

// Without an open group each of these calls has to answer with zero or null.
TEST(GaplessSongRead, NothingOpenReportsZero)
{
    CGaplessSongRead gapless;
    EXPECT_EQ(gapless.getTrackLengthSeconds(0), 0.0);
    EXPECT_EQ(gapless.getTrackCount(), 0);
    EXPECT_EQ(gapless.getTrackFrameCount(0), 0);
    EXPECT_EQ(gapless.getTrackPosition(0), 0);
    EXPECT_EQ(gapless.seekTrack(0, 10), 0);
    // Clamping to the last track must not give -1 when there are no tracks.
    EXPECT_EQ(gapless.setCurrentTrack(5), 0);
    EXPECT_EQ(gapless.nextTrack(), 0);
    EXPECT_EQ(gapless.getMergedInfo(), nullptr);
}

TEST(GaplessSongRead, GaplessTestNeedsMatchingFileReaders)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeWav16(dir.file("a.wav"), rampSamples(100, 2, 0), 2));
    ASSERT_TRUE(writeWav16(dir.file("b.wav"), rampSamples(100, 2, 0), 2));
    // Each odd file differs from a.wav in one property only, the first in its rate and the second
    // in its channel count, so each refusal has a single cause.
    ASSERT_TRUE(writeWav16(dir.file("c48.wav"), rampSamples(100, 2, 0), 2, 48000));
    ASSERT_TRUE(writeWav16(dir.file("mono.wav"), rampSamples(100, 1, 0), 1));
    auto a = openReader(dir.file("a.wav"));
    auto b = openReader(dir.file("b.wav"));
    auto c = openReader(dir.file("c48.wav"));
    auto m = openReader(dir.file("mono.wav"));
    ASSERT_TRUE(a && b && c && m);
    // A single song is no gapless group, although openSongs accepts one.
    EXPECT_FALSE(CGaplessSongRead::canPlayGapless({a.get()}));
    EXPECT_FALSE(CGaplessSongRead::canPlayGapless({}));
    EXPECT_TRUE(CGaplessSongRead::canPlayGapless({a.get(), b.get()}));
    EXPECT_FALSE(CGaplessSongRead::canPlayGapless({a.get(), c.get()}));
    EXPECT_FALSE(CGaplessSongRead::canPlayGapless({a.get(), m.get()}));
    EXPECT_FALSE(CGaplessSongRead::canPlayGapless({a.get(), nullptr}));
    // A composite input is not a file reader.
    CGaplessSongRead composite;
    EXPECT_FALSE(CGaplessSongRead::canPlayGapless({a.get(), &composite}));
    // The composite is tried in first place too, as the first input needs the same check as those
    // compared with it.
    EXPECT_FALSE(CGaplessSongRead::canPlayGapless({&composite, a.get()}));
}

TEST(GaplessSongRead, OpenSongsFailsClosed)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeWav16(dir.file("a.wav"), rampSamples(100, 2, 0), 2));
    ASSERT_TRUE(writeWav16(dir.file("b48.wav"), rampSamples(100, 2, 0), 2, 48000));
    ASSERT_TRUE(writeWav16(dir.file("gone.wav"), rampSamples(100, 2, 0), 2));
    auto a = openReader(dir.file("a.wav"));
    auto b = openReader(dir.file("b48.wav"));
    auto gone = openReader(dir.file("gone.wav"));
    ASSERT_TRUE(a && b && gone);

    CGaplessSongRead gapless;
    // Each failing call must also drop what was open before. Here a good group is open, so track
    // count 0 and a null record after the next call show that it was cleared.
    ASSERT_TRUE(gapless.openSongs({a.get()}, false)); // one song is fine
    EXPECT_EQ(gapless.getTrackCount(), 1);
    EXPECT_FALSE(gapless.openSongs({}, false));
    EXPECT_EQ(gapless.getTrackCount(), 0);
    EXPECT_EQ(gapless.getMergedInfo(), nullptr);

    CGaplessSongRead composite;
    EXPECT_FALSE(gapless.openSongs({a.get(), &composite}, false));
    EXPECT_EQ(gapless.getMergedInfo(), nullptr);
    EXPECT_FALSE(gapless.openSongs({a.get(), b.get()}, false)); // rates differ
    EXPECT_EQ(gapless.getTrackCount(), 0);
    EXPECT_EQ(gapless.getMergedInfo(), nullptr);

    std::filesystem::remove(dir.file("gone.wav")); // cannot be opened again
    // The reader made earlier does not help, because openSongs opens the files itself by their
    // path. The first song could still be opened, but a partial group must not remain.
    EXPECT_FALSE(gapless.openSongs({a.get(), gone.get()}, false));
    EXPECT_EQ(gapless.getTrackCount(), 0);
    EXPECT_EQ(gapless.getMergedInfo(), nullptr);
}

} // namespace

namespace
{

// Counts the times the files of a folder are opened, as the kernel reports them (inotify).
class OpenCounter
{
public:
    // The descriptor is non-blocking so that take() comes back once all events are read instead of
    // waiting for the next one. The watch is on the folder, which makes the kernel report the name
    // of the file opened in it.
    explicit OpenCounter(const std::filesystem::path& folder) : fd(inotify_init1(IN_NONBLOCK))
    {
        if (fd >= 0)
            inotify_add_watch(fd, folder.c_str(), IN_OPEN);
    }
    ~OpenCounter()
    {
        // Closing the descriptor also removes the watch that belongs to it.
        if (fd >= 0)
            close(fd);
    }
    bool ready() const { return fd >= 0; }
    /// Opens reported since the last call, per file name.
    std::map<std::string, int> take()
    {
        std::map<std::string, int> opens;
        // The events are used in place through a cast, so the buffer needs the alignment of the
        // struct.
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            // An empty queue makes the non-blocking read return -1, which is the usual way out of
            // the loop.
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event without a name concerns the folder itself and is not counted.
                if (event->len > 0)
                    ++opens[event->name];
                // Events vary in size: the fixed struct is followed by len bytes of name, padding
                // included, so both parts lead to the next event.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int fd;
};

} // namespace

TEST(GaplessSongRead, OpenSongsOpensEveryFileOnce)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(writeWav16(dir.file("a.wav"), toneSamples(0, 3000, 2), 2));
    ASSERT_TRUE(writeWav16(dir.file("b.wav"), toneSamples(3000, 4000, 2), 2));
    ASSERT_TRUE(writeWav16(dir.file("c.wav"), toneSamples(7000, 5000, 2), 2));
    // Created once the files are written, so writing them is not counted.
    OpenCounter counter(dir.path());
    ASSERT_TRUE(counter.ready());

    // What one opening of a file costs: the factory's candidates in turn.
    counter.take();
    ReaderPtr single = openReader(dir.file("a.wav"));
    ASSERT_NE(single, nullptr);
    // The cost of one opening is measured and not written down as a number, since the factory may
    // open a file several times while it looks for the right reader.
    const int opensPerFile = counter.take()["a.wav"];
    ASSERT_GE(opensPerFile, 1);

    std::vector<ReaderPtr> readers;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        readers.push_back(openReader(dir.file(name)));
    // Throws away the opens made for the three readers above, so that the next count belongs to
    // openSongs alone.
    counter.take();
    CGaplessSongRead gapless;
    ASSERT_TRUE(gapless.openSongs(inputsOf(readers), false));
    const std::map<std::string, int> opens = counter.take();
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        EXPECT_EQ(opens.count(name) ? opens.at(name) : 0, opensPerFile) << name;

    // The merged record still describes the whole group.
    const Melvane::TrackInfo* merged = gapless.getMergedInfo();
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->valid);
    // The lengths 3000, 4000 and 5000 add up to 12000 frames, about 0.272 s at 44100 per second.
    EXPECT_EQ(merged->frameCount, 12000u);
    EXPECT_EQ(gapless.getTrackCount(), 3);
    EXPECT_NEAR(merged->getLengthSeconds(), 12000.0 / 44100.0, 1e-4);
}
