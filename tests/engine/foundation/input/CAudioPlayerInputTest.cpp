/*
 * Checks the default behaviour an input gets when it supplies little more than its format, length,
 * position and a frame seek. Times, percentages, remaining frames and per-track answers are worked
 * out from those values, and seeks by seconds or percent end in the one frame seek. The default
 * reads fill the caller's buffers with silence and report 0 frames. The tests set the fake input's
 * fields directly, so the expected results follow from the numbers in each test, with no file or
 * stream involved.
 */
#include "engine/foundation/input/CAudioPlayerInput.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// An input that provides only the pure operations; everything else is the interface's default.
class FakeInput : public CAudioPlayerInput
{
public:
    uint32_t rate = 44100;
    uint32_t bits = 16;
    uint32_t channels = 2;
    int64_t frames = 0;
    int64_t position = 0;
    // Keeps the frames passed to seek(), so a test can check the converted target apart from the
    // value the caller gets back.
    std::vector<int64_t> seeks;

    uint32_t getSampleRate() override { return rate; }
    uint32_t getBitsPerSample() override { return bits; }
    uint32_t getChannelCount() override { return channels; }
    int64_t getFrameCount() override { return frames; }
    int64_t getPosition() override { return position; }
    // Takes the frame as it comes, without limiting it to the length, so what is recorded is
    // exactly what the default code worked out.
    int64_t seek(int64_t frame) override
    {
        seeks.push_back(frame);
        position = frame;
        return position;
    }
    bool isOnOpticalDisc() override { return false; }
    bool reopen() override { return true; }
};

} // namespace

TEST(CAudioPlayerInput, FormatDefaults)
{
    FakeInput in;
    in.rate = 2822400;
    in.bits = 1;
    in.channels = 2;
    EXPECT_EQ(in.getBitRate(), 5644800u);
    EXPECT_TRUE(in.isLossless());
    EXPECT_FALSE(in.isCompressed());
    EXPECT_FALSE(in.isVariableBitRate());
    EXPECT_FALSE(in.isFloatingPoint());
    EXPECT_FALSE(in.isEndOfData());
    EXPECT_FALSE(in.isPreparing());
    EXPECT_EQ(in.getPrepareProgress(), 0.0f);
    EXPECT_EQ(in.getReserved(), 0);
    in.prepare();
    EXPECT_FALSE(in.isPreparing());
}

TEST(CAudioPlayerInput, BitRateIsA64BitProduct)
{
    FakeInput in;
    in.rate = 4000000000u;
    in.bits = 32;
    in.channels = 8;
    // The product is 1,024,000,000,000, far above the 4,294,967,295 that 32 bits can hold, so
    // multiplying in 32 bits would wrap.
    EXPECT_EQ(in.getBitRate(), 4000000000ull * 32 * 8);
}

namespace
{

// One input state with the answers expected from it. The percentage is position over length x 100,
// and remaining is in frames.
struct TimeCase {
    uint32_t rate;
    int64_t frames;
    int64_t position;
    double lengthSeconds;
    double positionSeconds;
    double percent;
    int64_t remaining;
};

class CAudioPlayerInputTime : public ::testing::TestWithParam<TimeCase>
{
};

} // namespace

TEST_P(CAudioPlayerInputTime, SecondsPercentAndRemaining)
{
    const TimeCase& c = GetParam();
    FakeInput in;
    in.rate = c.rate;
    in.frames = c.frames;
    in.position = c.position;
    EXPECT_DOUBLE_EQ(in.getLengthSeconds(), c.lengthSeconds);
    EXPECT_DOUBLE_EQ(in.getPositionSeconds(), c.positionSeconds);
    EXPECT_DOUBLE_EQ(in.getProgressPercent(), c.percent);
    EXPECT_EQ(in.getRemainingFrames(), c.remaining);
    // Single-track inputs answer the per-track questions with the whole input, whatever the index.
    for (int track : {0, 3, -1}) {
        EXPECT_EQ(in.getTrackFrameCount(track), c.frames);
        EXPECT_EQ(in.getTrackPosition(track), c.position);
        EXPECT_EQ(in.getTrackRemainingFrames(track), c.remaining);
        EXPECT_DOUBLE_EQ(in.getTrackLengthSeconds(track), c.lengthSeconds);
        EXPECT_DOUBLE_EQ(in.getTrackPositionSeconds(track), c.positionSeconds);
        EXPECT_DOUBLE_EQ(in.getTrackProgressPercent(track), c.percent);
    }
}

// In the third row 441000 frames at 44100 Hz last 10 s, and position 220500 is 5 s, or 50 percent.
// Rate 0 still leaves 1000 - 10 = 990 frames, since that needs no rate. Past the end only the
// remainder is held at 0: position 100000 of 96000 reports about 2.08 s and 104 percent.
INSTANTIATE_TEST_SUITE_P(
    Table, CAudioPlayerInputTime,
    ::testing::Values(
        // Rate 0: no division, everything 0.
        TimeCase{0, 1000, 10, 0.0, 0.0, 0.0, 990}, TimeCase{44100, 441000, 0, 10.0, 0.0, 0.0, 441000},
        TimeCase{44100, 441000, 220500, 10.0, 5.0, 50.0, 220500}, TimeCase{48000, 96000, 96000, 2.0, 2.0, 100.0, 0},
        // A position past the end leaves no negative remainder.
        TimeCase{48000, 96000, 100000, 2.0, 100000.0 / 48000.0, 100000.0 / 48000.0 / 2.0 * 100.0, 0},
        // An empty input has no progress.
        TimeCase{48000, 0, 0, 0.0, 0.0, 0.0, 0},
        // DSD: the 1-bit rate.
        TimeCase{2822400, 2822400 * 3, 2822400, 3.0, 1.0, 100.0 / 3.0, 2822400 * 2}),
    [](const ::testing::TestParamInfo<TimeCase>& info) {
        const auto& c = info.param;
        // Test names must differ within a suite, so the index goes in along with the three input
        // values.
        return testsupport::paramName(info.index, {std::to_string(c.rate) + "Hz", std::to_string(c.frames) + "Frames",
                                                   "At" + std::to_string(c.position)});
    });

TEST(CAudioPlayerInput, HoursMinutesSeconds)
{
    FakeInput in;
    in.rate = 1000;
    in.frames = 3725500; // 1 h 2 min 5.5 s
    in.position = 61250; // 1 min 1.25 s
    // Start values that no result can have, so an output left unwritten would show.
    int h = -1, m = -1;
    float s = -1.0f;
    in.getLengthHms(h, m, s);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_FLOAT_EQ(s, 5.5f);
    in.getPositionHms(h, m, s);
    // Has to be written even when it is zero, as h still holds the 1 from the length.
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 1);
    EXPECT_FLOAT_EQ(s, 1.25f);
    // Track 2 does not exist here; the answer is that of the whole input.
    in.getTrackLengthHms(2, h, m, s);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    in.getTrackPositionHms(2, h, m, s);
    EXPECT_EQ(m, 1);
}

TEST(CAudioPlayerInput, SeekPercentTruncatesAndReportsTheResultingProgress)
{
    FakeInput in;
    in.rate = 1000;
    in.frames = 1001;
    const double progress = in.seekPercent(50.0);
    ASSERT_EQ(in.seeks.size(), 1u);
    // 50 percent of 1001 frames is 500.5, cut to 500. The progress returned is for the frame
    // reached, about 49.95, not the 50 asked for.
    EXPECT_EQ(in.seeks[0], 500);
    EXPECT_DOUBLE_EQ(progress, 0.5 / 1.001 * 100.0);
    const double trackProgress = in.seekTrackPercent(7, 99.99);
    EXPECT_EQ(in.seeks.back(), 1000); // 0.9999 x 1001 = 1000.9 truncated
    EXPECT_DOUBLE_EQ(trackProgress, 1.0 / 1.001 * 100.0);
}

TEST(CAudioPlayerInput, SeekSecondsTruncatesToAFrame)
{
    FakeInput in;
    in.rate = 44100;
    in.frames = 44100 * 10;
    // The result is the time of the frame reached, so the request for 1.00001 s comes back as
    // exactly 1 s.
    EXPECT_DOUBLE_EQ(in.seekSeconds(1.00001), 44100.0 / 44100.0);
    EXPECT_EQ(in.seeks.back(), 44100); // 44100.441 truncated
    in.seekTrackSeconds(0, 2.5);
    EXPECT_EQ(in.seeks.back(), 110250);
    EXPECT_EQ(in.seekTrack(0, 77), 77);
    // Rate 0: seeks to frame 0 and reports 0 s.
    in.rate = 0;
    // With no rate, seconds cannot be turned into frames or back. The seek is still carried out,
    // which is why an entry for frame 0 is recorded.
    EXPECT_DOUBLE_EQ(in.seekSeconds(3.0), 0.0);
    EXPECT_EQ(in.seeks.back(), 0);
}

TEST(CAudioPlayerInput, TrackDefaultsOfASingleTrackInput)
{
    FakeInput in;
    EXPECT_EQ(in.getTrackCount(), 1);
    // The index asked for is ignored and the track in use is returned. nextTrack() likewise stays
    // on track 0.
    EXPECT_EQ(in.setCurrentTrack(3), 0);
    EXPECT_EQ(in.getCurrentTrack(), 0);
    EXPECT_EQ(in.nextTrack(), 0);
    EXPECT_EQ(in.getCurrentTrack(), 0);
}

TEST(CAudioPlayerInput, DefaultReadsDeliverSilenceAndNoFrames)
{
    FakeInput in;
    in.channels = 2;
    std::vector<float> f0(16, 7.0f), f1(16, 7.0f);
    float* fp[2] = {f0.data(), f1.data()};
    // The last argument is an offset in frames: 8 frames from offset 4 clear elements 4 to 11, and
    // the 7s on both sides must survive.
    EXPECT_EQ(in.readFloat(fp, 8, 4), 0);
    for (int i = 0; i < 16; ++i) {
        const bool inRange = i >= 4 && i < 12;
        EXPECT_EQ(f0[i], inRange ? 0.0f : 7.0f) << i;
        EXPECT_EQ(f1[i], inRange ? 0.0f : 7.0f) << i;
    }

    std::vector<int32_t> i0(16, 5);
    int32_t* ip[2] = {i0.data(), nullptr}; // a null plane skips its channel
    EXPECT_EQ(in.readInt32(ip, 16, 0), 0);
    for (int32_t v : i0)
        EXPECT_EQ(v, 0);
}

TEST(CAudioPlayerInput, DefaultReadDsdFillsSilenceBytes)
{
    FakeInput in;
    in.channels = 2;
    std::vector<uint8_t> d0(600, 0x11), d1(600, 0x22);
    uint8_t* dp[2] = {d0.data(), nullptr};
    // Count and offset are in one-bit frames: 4096 is 512 bytes and 64 is 8 bytes, so bytes 8 to
    // 519 become 0x96 and the last 80 of the 600 stay as they were.
    EXPECT_EQ(in.readDsd(dp, 4096, 64), 0);
    for (size_t i = 0; i < d0.size(); ++i) {
        const bool inRange = i >= 8 && i < 8 + 512;
        EXPECT_EQ(d0[i], inRange ? 0x96 : 0x11) << i;
    }
    for (uint8_t b : d1)
        EXPECT_EQ(b, 0x22);
}

TEST(CAudioPlayerInput, MarkersAndTagDefaults)
{
    FakeInput a, b;
    EXPECT_TRUE(a.getMarkerFrames().empty());
    // One shared empty list for every input.
    EXPECT_EQ(&a.getMarkerFrames(), &b.getMarkerFrames());
    // Comparing addresses, not contents, is what shows that the list is shared; two separate empty
    // lists would also compare equal.
    EXPECT_EQ(&a.getMarkerFrames(), &CAudioPlayerInput::emptyMarkerFrames());
    // Each input owns its own tag record, starting empty with the blank masks.
    EXPECT_NE(&a.getMetadataTag(), &b.getMetadataTag());
    // The blank date mask starts out with its trailing spaces, ten characters in all, so an unset
    // date is not an empty string, while an unset title is.
    EXPECT_EQ(a.getMetadataTag().fields[kMetaDate], L"    -  -  ");
    EXPECT_TRUE(a.getMetadataTag().fields[kMetaTitle].empty());
}
