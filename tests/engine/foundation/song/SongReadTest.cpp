// Track, channel-group and song readers over real WAV files: composed lengths and positions, reading and
// seeking across file and section joins, channel placement, markers and silence filling.
#include "engine/foundation/song/CChannelGroupRead.h"
#include "engine/foundation/song/CSongRead.h"
#include "engine/foundation/song/CTrackRead.h"

#include "tests/engine/foundation/song/SongTestFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace songtest;

namespace
{

// Fill value for samples a read must not touch. It differs from silence, which is 0, and from any
// left-justified 16-bit sample, whose low 16 bits are zero.
constexpr int32_t kGarbage = 0x5A5A5A5A;

// Owns one buffer per channel along with the array of plane pointers that the integer reads take.
// The pointers refer into data, so a copied Planes would still point at the buffers of the one it
// was copied from.
struct Planes {
    explicit Planes(int channels, size_t size, int32_t fill = kGarbage)
        : data(channels, std::vector<int32_t>(size, fill))
    {
        for (auto& d : data)
            pointers.push_back(d.data());
    }
    int32_t* const* get() { return pointers.data(); }
    // Must not be resized after construction, since growing a buffer can move it and leave
    // pointers stale.
    std::vector<std::vector<int32_t>> data;
    std::vector<int32_t*> pointers;
};

// Channel c of interleaved 16-bit values, left-justified as the integer reads give them.
std::vector<int32_t> channelSamples(const std::vector<int32_t>& interleaved, int channels, int c)
{
    std::vector<int32_t> out;
    // Starting at c and stepping by the channel count picks one channel: with 2 channels, c = 1
    // takes elements 1, 3, 5 and so on.
    for (size_t i = static_cast<size_t>(c); i < interleaved.size(); i += static_cast<size_t>(channels))
        out.push_back(left16(interleaved[i]));
    return out;
}

// Takes count elements beginning at from, so slice(v, 200, 100) gives elements 200 to 299. The
// range is not checked and must lie inside v.
std::vector<int32_t> slice(const std::vector<int32_t>& v, size_t from, size_t count)
{
    return std::vector<int32_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + count));
}

// The first argument is taken by value, so the caller's vector stays as it was and calls can be
// nested to join three parts.
std::vector<int32_t> concat(std::vector<int32_t> a, const std::vector<int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes a fresh set of WAV files for each test. The tests that cut a file short rely on this, as
// googletest builds a new fixture object, and so a new directory, every time.
class SongReadFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bases keep the sample ranges apart: channel 0 runs from -15000 to -14001 in a and
        // from 5000 to 5499 in b, and mono runs from -10000 to -9201. A wrong sample therefore
        // tells which file, channel and frame it came from.
        a = rampSamples(1000, 2, 0);
        b = rampSamples(500, 2, 20000);
        // The cue frames 100 here and 50 in b.wav are what the marker tests expect to find again,
        // shifted by the length of whatever plays before.
        ASSERT_TRUE(writeWav16(dir.file("a.wav"), a, 2, 44100, {100}));
        ASSERT_TRUE(writeWav16(dir.file("b.wav"), b, 2, 44100, {50}));
        mono = rampSamples(800, 1, 5000);
        ASSERT_TRUE(writeWav16(dir.file("mono.wav"), mono, 1));
        // Matches a.wav in channel count but not in rate, while mono.wav matches in rate but not
        // in channels, so each mismatch can be tested alone.
        ASSERT_TRUE(writeWav16(dir.file("rate48.wav"), rampSamples(300, 2, 0), 2, 48000));
    }
    std::wstring path(const std::string& name) const { return wide(dir.file(name)); }

    // Takes bare file names and resolves them in the test's directory, whereas fillTrack expects
    // finished paths. Each entry plays the whole file and has id 0, which sets no demand on the
    // file's identity.
    void fillNamed(CPlaylistTrack& track, const std::vector<std::string>& names) const
    {
        for (const auto& n : names)
            track.addFile()->set(path(n), 0, CPlaylistFile::kToEndOfFile, 0);
    }

    testsupport::TempDir dir;
    std::vector<int32_t> a, b, mono;
};

void fillTrack(CPlaylistTrack& track, const std::vector<std::wstring>& paths)
{
    for (const auto& p : paths)
        track.addFile()->set(p, 0, CPlaylistFile::kToEndOfFile, 0);
}

TEST_F(SongReadFiles, TrackComposesLengthAndSeeksOntoBoundary)
{
    CPlaylistTrack track;
    fillTrack(track, {path("a.wav"), path("b.wav")});
    CTrackRead read;
    ASSERT_TRUE(read.open(track));
    EXPECT_EQ(read.getFrameCount(), 1500);
    EXPECT_EQ(read.getChannelCount(), 2u);
    EXPECT_STREQ(read.getFormatName(), "WAV");
    // Frames 0 to 999 belong to a.wav, so 1000 is the first frame of b.wav. The seek must land in
    // the second file, not at the end of the first.
    EXPECT_EQ(read.seek(1000), 1000);
    EXPECT_EQ(read.getPosition(), 1000);

    Planes p(2, 100);
    EXPECT_EQ(read.readInt32(p.get(), 100, 0), 100);
    EXPECT_EQ(p.data[0], slice(channelSamples(b, 2, 0), 0, 100));
    EXPECT_EQ(p.data[1], slice(channelSamples(b, 2, 1), 0, 100));
    EXPECT_EQ(read.getPosition(), 1100);
}

TEST_F(SongReadFiles, TrackReadCrossesFileJoinInOneCall)
{
    CPlaylistTrack track;
    fillTrack(track, {path("a.wav"), path("b.wav")});
    CTrackRead read;
    ASSERT_TRUE(read.open(track));
    Planes p(2, 1200);
    // One call has to deliver 1000 frames from a.wav and 200 from b.wav without a short count at
    // the join.
    EXPECT_EQ(read.readInt32(p.get(), 1200, 0), 1200);
    const auto expected0 = slice(concat(channelSamples(a, 2, 0), channelSamples(b, 2, 0)), 0, 1200);
    const auto expected1 = slice(concat(channelSamples(a, 2, 1), channelSamples(b, 2, 1)), 0, 1200);
    EXPECT_EQ(p.data[0], expected0);
    EXPECT_EQ(p.data[1], expected1);
    EXPECT_EQ(read.getPosition(), 1200);
    // Position 1200 lies in the second file: seeking back there gives the same frames.
    Planes q(2, 10);
    // Frame 1190 is frame 190 of b.wav, which has already been read up to frame 200, so this is a
    // backward seek within the second file.
    read.seek(1190);
    EXPECT_EQ(read.readInt32(q.get(), 10, 0), 10);
    EXPECT_EQ(q.data[0], slice(expected0, 1190, 10));
}

TEST_F(SongReadFiles, TrackMarkersAreOffsetByEarlierFiles)
{
    CPlaylistTrack track;
    fillTrack(track, {path("a.wav"), path("b.wav")});
    CTrackRead read;
    ASSERT_TRUE(read.open(track));
    // The first cue stays at 100; the second becomes 1000 + 50 = 1050, because a.wav's 1000 frames
    // come first.
    EXPECT_EQ(read.getMarkerFrames(), (std::vector<int64_t>{100, 1050}));
}

TEST_F(SongReadFiles, TrackRefusesMixedRateOrChannelsAndKeepsNothing)
{
    // In both pairs the first file would open by itself, so the refusal comes only with the
    // second. What was gathered from the first must then be dropped, which the four checks after
    // the failed open confirm.
    for (const auto& names : {std::vector<std::string>{"a.wav", "rate48.wav"}, {"a.wav", "mono.wav"}}) {
        CPlaylistTrack track;
        fillNamed(track, names);
        CTrackRead read;
        EXPECT_FALSE(read.open(track));
        EXPECT_EQ(read.getFrameCount(), 0);
        EXPECT_EQ(read.getChannelCount(), 0u);
        EXPECT_TRUE(read.getMarkerFrames().empty());
        EXPECT_STREQ(read.getFormatName(), "");
    }
    // A file that cannot be found has the same effect as a mismatch: the good first file is not
    // kept either.
    CPlaylistTrack track;
    fillNamed(track, {"a.wav", "nothing-here.wav"});
    CTrackRead missing;
    EXPECT_FALSE(missing.open(track));
    EXPECT_EQ(missing.getFrameCount(), 0);
}

TEST_F(SongReadFiles, TrackRefusesFileWhoseIdentityDiffers)
{
    CTrackRead read;
    // A non-zero id must match the file, and 12345 does not match a.wav. The refusal leaves the
    // reader usable, as the same file is accepted next with id 0.
    EXPECT_FALSE(read.addFile(path("a.wav"), 0, CPlaylistFile::kToEndOfFile, 12345));
    EXPECT_TRUE(read.addFile(path("a.wav"), 0, CPlaylistFile::kToEndOfFile, 0));
}

TEST_F(SongReadFiles, TrackSegmentsUseTheirPlayRange)
{
    CPlaylistTrack track;
    // The end is exclusive: 200 to 300 plays frames 200 to 299, which is 100 frames. The second
    // entry starts at 10 and runs to the end of b.wav, giving 500 - 10 = 490.
    track.addFile()->set(path("a.wav"), 200, 300, 0);
    track.addFile()->set(path("b.wav"), 10, CPlaylistFile::kToEndOfFile, 0);
    CTrackRead read;
    ASSERT_TRUE(read.open(track));
    EXPECT_EQ(read.getFrameCount(), 100 + 490);
    Planes p(2, 590);
    EXPECT_EQ(read.readInt32(p.get(), 590, 0), 590);
    EXPECT_EQ(p.data[0], concat(slice(channelSamples(a, 2, 0), 200, 100), slice(channelSamples(b, 2, 0), 10, 490)));
}

TEST_F(SongReadFiles, EmptyTrackOpensAndReadsNothing)
{
    CPlaylistTrack track;
    CTrackRead read;
    // A track without files still opens, unlike a section without tracks, and reports default
    // format values. The bit rate is 44100 x 16 = 705600, the amount for a single channel.
    ASSERT_TRUE(read.open(track));
    EXPECT_EQ(read.getSampleRate(), 44100u);
    EXPECT_EQ(read.getBitsPerSample(), 16u);
    EXPECT_EQ(read.getBitRate(), 705600u);
    Planes p(2, 8);
    EXPECT_EQ(read.readInt32(p.get(), 8, 0), 0);
    // The track reader leaves the planes alone when it has no file. Filling silence for an empty
    // source is checked on the song reader instead.
    EXPECT_EQ(p.data[0][0], kGarbage);
    // With a length of 0 the requested position is limited to 0, and seek returns the position it
    // reached.
    EXPECT_EQ(read.seek(5), 0);
}

TEST_F(SongReadFiles, MonoSectionPlaysOnBothPlanesAndStereoSectionFollows)
{
    CPlaylistSong song;
    addSection(song, {path("mono.wav")});
    addSection(song, {path("a.wav")});
    CSongRead read;
    ASSERT_TRUE(read.open(song, false));
    EXPECT_EQ(read.getSectionCount(), 2u);
    // The song gives two channels although its first section has only one, so callers can keep the
    // same planes across the join.
    EXPECT_EQ(read.getChannelCount(), 2u);
    EXPECT_EQ(read.getFrameCount(), 1800);

    Planes p(2, 1800);
    // Odd block sizes so that joins fall inside blocks.
    int64_t done = 0;
    while (done < 1800) {
        // Blocks start at 0, 333, 666 and so on. The third covers 666 to 998 and so contains the
        // join at 800, and the last is cut down to 135 frames.
        const int64_t n = std::min<int64_t>(333, 1800 - done);
        // Here done serves as the plane offset, so every block lands directly behind the one
        // before it. The reader keeps its own song position, which advances by the same amount.
        ASSERT_EQ(read.readInt32(p.get(), n, done), n);
        done += n;
    }
    const auto monoLeft = channelSamples(mono, 1, 0);
    EXPECT_EQ(slice(p.data[0], 0, 800), monoLeft);
    EXPECT_EQ(slice(p.data[1], 0, 800), monoLeft);
    EXPECT_EQ(slice(p.data[0], 800, 1000), channelSamples(a, 2, 0));
    EXPECT_EQ(slice(p.data[1], 800, 1000), channelSamples(a, 2, 1));
    EXPECT_EQ(read.getPosition(), 1800);
    EXPECT_EQ(read.getRemainingFrames(), 0);
}

TEST_F(SongReadFiles, MonoReadAtOffsetCopiesIntoPlaneOneAtSameOffset)
{
    CPlaylistSong song;
    addSection(song, {path("mono.wav")});
    CSongRead read;
    ASSERT_TRUE(read.open(song, false));
    Planes p(2, 512 + 256);
    // The offset 512 moves only the place of writing; the samples still come from frame 0 of the
    // file. The copy to plane 1 must apply the same offset, or it would land at the start of that
    // plane.
    EXPECT_EQ(read.readInt32(p.get(), 256, 512), 256);
    EXPECT_EQ(slice(p.data[0], 512, 256), slice(channelSamples(mono, 1, 0), 0, 256));
    EXPECT_EQ(slice(p.data[1], 512, 256), slice(channelSamples(mono, 1, 0), 0, 256));
    // The frame just before the offset must keep its fill value in both planes.
    EXPECT_EQ(p.data[0][511], kGarbage);
    EXPECT_EQ(p.data[1][511], kGarbage);

    // The same through float planes.
    read.seek(0);
    std::vector<std::vector<float>> f(2, std::vector<float>(600, -7.0f));
    // Planes holds integers only, so the float test builds its own pointer array.
    float* fp[2] = {f[0].data(), f[1].data()};
    EXPECT_EQ(read.readFloat(fp, 100, 500), 100);
    for (int i = 0; i < 100; ++i) {
        // Float samples are the 16-bit values divided by 32768: the first mono sample, -10000,
        // becomes about -0.3052.
        EXPECT_FLOAT_EQ(f[0][500 + i], static_cast<float>(mono[i]) / 32768.0f);
        EXPECT_FLOAT_EQ(f[1][500 + i], f[0][500 + i]);
    }
    EXPECT_EQ(f[1][499], -7.0f);
}

TEST_F(SongReadFiles, TracksOfSectionSitSideBySide)
{
    // Half as long as mono.wav, so this track runs out in the middle of the read below.
    ASSERT_TRUE(writeWav16(dir.file("mono2.wav"), rampSamples(400, 1, 9000), 1));
    ASSERT_TRUE(writeWav16(dir.file("mono3.wav"), rampSamples(800, 1, 100), 1));
    CPlaylistSection section;
    // Tracks of one section play at the same time, each taking the next free channels, while files
    // within a track play one after another. Three mono tracks therefore make three channels.
    fillTrack(*section.addTrack(), {path("mono.wav")});
    fillTrack(*section.addTrack(), {path("mono2.wav")});
    fillTrack(*section.addTrack(), {path("mono3.wav")});
    CChannelGroupRead group;
    ASSERT_TRUE(group.open(section));
    EXPECT_EQ(group.getChannelCount(), 3u);
    EXPECT_EQ(group.getFrameCount(), 800); // the longest track
    // The rates of the tracks add up: 3 x 44100 x 16 = 2116800.
    EXPECT_EQ(group.getBitRate(), 3u * 44100u * 16u);

    // Two output planes only: the third track gets no plane and nothing is written for it.
    Planes p(2, 800);
    // The full 800 frames are reported although the second track stops at 400, because the longest
    // track sets the group's length.
    EXPECT_EQ(group.readInt32(p.get(), 800, 0), 800);
    EXPECT_EQ(p.data[0], channelSamples(mono, 1, 0));
    // The shorter second track ends after 400 frames; the rest of its plane is silent.
    EXPECT_EQ(slice(p.data[1], 0, 400), channelSamples(rampSamples(400, 1, 9000), 1, 0));
    EXPECT_EQ(slice(p.data[1], 400, 400), std::vector<int32_t>(400, 0));
    EXPECT_EQ(group.getPosition(), 800);
}

TEST_F(SongReadFiles, StereoOnFourPlanesLeavesUpperPlanesSilent)
{
    CPlaylistSong song;
    addSection(song, {path("a.wav")});
    CSongRead read;
    // Set before open so that the song is opened with four output planes in place of two.
    read.setOutputChannelCount(4);
    ASSERT_TRUE(read.open(song, false));
    Planes p(4, 100);
    EXPECT_EQ(read.readInt32(p.get(), 100, 0), 100);
    EXPECT_EQ(p.data[0], slice(channelSamples(a, 2, 0), 0, 100));
    EXPECT_EQ(p.data[1], slice(channelSamples(a, 2, 1), 0, 100));
    // Extra planes get zeros and not a repeat of left and right. Only a mono section is spread
    // over a second plane.
    EXPECT_EQ(p.data[2], std::vector<int32_t>(100, 0));
    EXPECT_EQ(p.data[3], std::vector<int32_t>(100, 0));
}

TEST_F(SongReadFiles, SectionWithoutTrackDoesNotOpen)
{
    CPlaylistSection section;
    CChannelGroupRead group;
    // A group with no track is refused, and a song holding such a section is refused with it,
    // ending up with no sections at all.
    EXPECT_FALSE(group.open(section));
    CPlaylistSong song;
    song.addSection();
    CSongRead read;
    EXPECT_FALSE(read.open(song, false));
    EXPECT_EQ(read.getSectionCount(), 0u);
}

TEST_F(SongReadFiles, SectionsMustAgreeInRate)
{
    CPlaylistSong song;
    addSection(song, {path("a.wav")});
    addSection(song, {path("rate48.wav")});
    // Gives the song a marker, so that the empty marker list after the failed open shows that
    // nothing of the song was kept.
    song.markerFrames = {3};
    CSongRead read;
    EXPECT_FALSE(read.open(song, false));
    EXPECT_EQ(read.getSectionCount(), 0u);
    EXPECT_TRUE(read.getMarkerFrames().empty());

    // The rate rule holds inside a section as well, where the two files would play side by side
    // and not in turn.
    CPlaylistSection section;
    fillTrack(*section.addTrack(), {path("a.wav")});
    fillTrack(*section.addTrack(), {path("rate48.wav")});
    CChannelGroupRead group;
    EXPECT_FALSE(group.open(section));
    EXPECT_EQ(group.getChannelCount(), 0u);
}

TEST(SongReadEmpty, ReadsSilenceIntoOutputPlanes)
{
    // This reader is never opened. It must still answer with default values and give silence, so
    // that a caller can read from it without a special case.
    CSongRead read;
    EXPECT_EQ(read.getSampleRate(), 44100u);
    EXPECT_EQ(read.getBitsPerSample(), 16u);
    EXPECT_EQ(read.getBitRate(), 705600u);
    EXPECT_EQ(read.getChannelCount(), 0u);
    EXPECT_EQ(read.getFrameCount(), 0);
    EXPECT_STREQ(read.getFormatName(), "");
    Planes p(2, 64);
    // The return value counts delivered frames, hence 0, yet the 32 requested frames from offset
    // 16 are zeroed. Frames 15 and 48 lie just outside that range and keep their fill.
    EXPECT_EQ(read.readInt32(p.get(), 32, 16), 0);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(slice(p.data[c], 16, 32), std::vector<int32_t>(32, 0));
        EXPECT_EQ(p.data[c][15], kGarbage);
        EXPECT_EQ(p.data[c][48], kGarbage);
    }
    std::vector<uint8_t> d0(16, 0), d1(16, 0);
    uint8_t* dp[2] = {d0.data(), d1.data()};
    // DSD counts and offsets are in one-bit frames, eight to a byte: offset 32 is byte 4 and 64
    // frames are 8 bytes, so bytes 4 to 11 are written.
    EXPECT_EQ(read.readDsd(dp, 64, 32), 0);
    // DSD silence is the byte 0x96 and not zero, which is why the buffers start as zeros here.
    EXPECT_EQ(d0, (std::vector<uint8_t>{0, 0, 0, 0, 0x96, 0x96, 0x96, 0x96, 0x96, 0x96, 0x96, 0x96, 0, 0, 0, 0}));
    EXPECT_EQ(d1, d0);
}

TEST_F(SongReadFiles, MarkersCopiedOrRebuilt)
{
    CPlaylistSong song;
    addSection(song, {path("a.wav")});
    addSection(song, {path("b.wav")});
    // These values match no cue in the files, so the result tells which source the markers came
    // from.
    song.markerFrames = {7, 9};
    CSongRead read;
    ASSERT_TRUE(read.open(song, false));
    EXPECT_EQ(read.getMarkerFrames(), (std::vector<int64_t>{7, 9}));
    // With true, the song's own list is ignored and the file cues are used, the second at 1000 +
    // 50. The same reader is opened again without a close, so open must replace the earlier state.
    ASSERT_TRUE(read.open(song, true));
    EXPECT_EQ(read.getMarkerFrames(), (std::vector<int64_t>{100, 1050}));
}

TEST_F(SongReadFiles, SongSeeksAcrossSectionJoins)
{
    CPlaylistSong song;
    addSection(song, {path("a.wav")});
    addSection(song, {path("mono.wav")});
    addSection(song, {path("b.wav")});
    CSongRead read;
    ASSERT_TRUE(read.open(song, false));
    ASSERT_EQ(read.getFrameCount(), 2300);
    // Expected output for the whole song: a.wav at 0 to 999, mono.wav at 1000 to 1799 and b.wav at
    // 1800 to 2299. The mono samples appear in both left and right.
    const auto left = concat(concat(channelSamples(a, 2, 0), channelSamples(mono, 1, 0)), channelSamples(b, 2, 0));
    const auto right = concat(concat(channelSamples(a, 2, 1), channelSamples(mono, 1, 0)), channelSamples(b, 2, 1));
    // The targets sit at both ends of the song and just before, on and just after the joins, where
    // an off-by-one in choosing the section would show.
    for (const int64_t target : {0, 999, 1000, 1001, 1799, 1800, 2000, 2299}) {
        EXPECT_EQ(read.seek(target), target);
        // Near the end fewer than 150 frames remain; at 2299 only one is read.
        const int64_t n = std::min<int64_t>(150, 2300 - target);
        Planes p(2, static_cast<size_t>(n));
        EXPECT_EQ(read.readInt32(p.get(), n, 0), n) << target;
        EXPECT_EQ(p.data[0], slice(left, static_cast<size_t>(target), static_cast<size_t>(n))) << target;
        EXPECT_EQ(p.data[1], slice(right, static_cast<size_t>(target), static_cast<size_t>(n))) << target;
        EXPECT_EQ(read.getPosition(), target + n);
    }
    // Seeking back from the last section rewinds the later ones.
    read.seek(2299);
    // The earlier seek left b.wav at its last frame. The read from 500 to 2300 enters it again and
    // must start at its frame 0.
    read.seek(500);
    Planes p(2, 1800);
    EXPECT_EQ(read.readInt32(p.get(), 1800, 0), 1800);
    EXPECT_EQ(p.data[0], slice(left, 500, 1800));
}

TEST_F(SongReadFiles, ShortReadFillsSilenceFromOffsetPlusDelivered)
{
    CPlaylistSong song;
    addSection(song, {path("a.wav")});
    addSection(song, {path("b.wav")});
    CSongRead read;
    ASSERT_TRUE(read.open(song, false));
    read.seek(1400); // 100 frames before the end, in the second section

    Planes p(2, 400);
    // Frame 1400 is frame 400 of b.wav, so only 100 of the 300 requested frames exist. Plane
    // frames 50 to 149 hold audio, 150 to 349 silence, and 350 is past the request and stays
    // untouched.
    EXPECT_EQ(read.readInt32(p.get(), 300, 50), 100);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(p.data[c][49], kGarbage);
        EXPECT_EQ(slice(p.data[c], 50, 100), slice(channelSamples(b, 2, c), 400, 100));
        EXPECT_EQ(slice(p.data[c], 150, 200), std::vector<int32_t>(200, 0));
        EXPECT_EQ(p.data[c][350], kGarbage);
    }

    // Across a join: 100 frames of the first section and all of the second, then silence.
    read.seek(900);
    std::vector<std::vector<float>> f(2, std::vector<float>(800, 3.0f));
    float* fp[2] = {f[0].data(), f[1].data()};
    // 100 frames are left of a.wav and 500 come from b.wav, so 600 of 700 are delivered. They fill
    // frames 20 to 619, and silence covers 620 to 719.
    EXPECT_EQ(read.readFloat(fp, 700, 20), 600);
    EXPECT_EQ(f[0][19], 3.0f);
    // The source vector is interleaved stereo, so the left sample of frame 900 is at index 900 x
    // 2. In the next check b[1] is the right sample of b.wav's first frame.
    EXPECT_FLOAT_EQ(f[0][20], static_cast<float>(a[900 * 2]) / 32768.0f);
    EXPECT_FLOAT_EQ(f[1][20 + 100], static_cast<float>(b[1]) / 32768.0f);
    for (int i = 620; i < 720; ++i) {
        EXPECT_EQ(f[0][i], 0.0f);
        EXPECT_EQ(f[1][i], 0.0f);
    }
    EXPECT_EQ(f[0][720], 3.0f);
    EXPECT_EQ(read.readFloat(fp, 10, 0), 0);
}

TEST_F(SongReadFiles, FileTruncatedWhilePlayingEndsItsSegmentCleanly)
{
    CPlaylistTrack track;
    fillTrack(track, {path("a.wav"), path("b.wav")});
    CTrackRead read;
    ASSERT_TRUE(read.open(track));
    // The first file loses everything after frame 600 once it is open (4 bytes per frame).
    std::filesystem::resize_file(dir.file("a.wav"), kWavDataOffset + 600 * 4);

    std::vector<int32_t> left;
    Planes p(2, 256);
    int calls = 0;
    for (;;) {
        // The expected 1100 frames need at least five blocks of 256, so 50 calls leave ample room
        // for short reads while still ending a loop that makes no progress.
        ASSERT_LT(++calls, 50) << "reads never end";
        // A call may return fewer frames than asked for at the cut, so a short count is not taken
        // as the end. Only a count of 0 ends the loop.
        const int64_t got = read.readInt32(p.get(), 256, 0);
        left.insert(left.end(), p.data[0].begin(), p.data[0].begin() + got);
        // The part no file delivered is silence.
        for (int64_t i = got; i < 256; ++i)
            ASSERT_EQ(p.data[0][static_cast<size_t>(i)], 0);
        if (got == 0)
            break;
    }
    // No frame invented at the cut: the first file's 600 frames run straight into the second file.
    EXPECT_EQ(left, concat(slice(channelSamples(a, 2, 0), 0, 600), channelSamples(b, 2, 0)));
}

TEST_F(SongReadFiles, TruncatedLastSegmentEndsTheSong)
{
    CPlaylistSong song;
    addSection(song, {path("a.wav")});
    CSongRead read;
    ASSERT_TRUE(read.open(song, false));
    std::filesystem::resize_file(dir.file("a.wav"), kWavDataOffset + 300 * 4);
    Planes p(2, 1000);
    // The reader learned a length of 1000 frames at open, but only 300 can still be read. The
    // count must be what was really delivered, with the other 700 frames silenced.
    EXPECT_EQ(read.readInt32(p.get(), 1000, 0), 300);
    EXPECT_EQ(slice(p.data[0], 0, 300), slice(channelSamples(a, 2, 0), 0, 300));
    EXPECT_EQ(slice(p.data[0], 300, 700), std::vector<int32_t>(700, 0));
    // The end is reported even though the length known from open was not reached; a caller that
    // waited for all 1000 frames would otherwise never stop.
    EXPECT_TRUE(read.isEndOfData());
    EXPECT_EQ(read.readInt32(p.get(), 1000, 0), 0);
}

TEST_F(SongReadFiles, CloseForgetsEverything)
{
    CPlaylistSong song;
    addSection(song, {path("a.wav")});
    CSongRead read;
    // Markers are rebuilt from a.wav, which has a cue at 100, and the position is moved to 10, so
    // close has both to reset.
    ASSERT_TRUE(read.open(song, true));
    read.seek(10);
    read.close();
    EXPECT_EQ(read.getSectionCount(), 0u);
    EXPECT_EQ(read.getPosition(), 0);
    EXPECT_TRUE(read.getMarkerFrames().empty());
    EXPECT_EQ(read.getChannelCount(), 0u);
}

} // namespace

namespace
{

TEST(SongReadDsd, MonoSectionCopiesBytesAndFillsSilenceAcrossJoin)
{
    testsupport::TempDir dir;
    // 600 bytes are 4800 one-bit frames. The generated bytes are never 0x96, so audio cannot be
    // mistaken for silence in the checks below.
    const auto mono = dsdBytes(600, 7);
    const auto left = dsdBytes(400, 8), right = dsdBytes(400, 9);
    ASSERT_TRUE(writeDsf(dir.file("mono.dsf"), {mono}));
    ASSERT_TRUE(writeDsf(dir.file("stereo.dsf"), {left, right}));
    CPlaylistSong song;
    addSection(song, {wide(dir.file("mono.dsf"))});
    addSection(song, {wide(dir.file("stereo.dsf"))});
    CSongRead read;
    ASSERT_TRUE(read.open(song, false));
    EXPECT_EQ(read.getFrameCount(), (600 + 400) * 8);
    EXPECT_EQ(read.getBitsPerSample(), 1u);
    EXPECT_STREQ(read.getFormatName(), "DSF");

    // Read from byte 500 of the mono section into planes at byte offset 16, asking for more than is left.
    read.seek(500 * 8);
    std::vector<uint8_t> p0(1200, 0x11), p1(1200, 0x11);
    uint8_t* planes[2] = {p0.data(), p1.data()};
    // 100 bytes are left of the mono section and 400 follow from the stereo one, so 500 of the
    // 1000 requested bytes are delivered.
    EXPECT_EQ(read.readDsd(planes, 1000 * 8, 16 * 8), 500 * 8);
    for (size_t i = 0; i < 100; ++i) {
        ASSERT_EQ(p0[16 + i], mono[500 + i]) << i;
        ASSERT_EQ(p1[16 + i], mono[500 + i]) << i; // the mono section plays on both planes
    }
    // The stereo data starts at byte 16 + 100 = 116, straight after the mono part, and now each
    // plane has its own channel.
    for (size_t i = 0; i < 400; ++i) {
        ASSERT_EQ(p0[116 + i], left[i]) << i;
        ASSERT_EQ(p1[116 + i], right[i]) << i;
    }
    // The 500 missing bytes, 516 to 1015, are filled with DSD silence. Bytes 15 and 1016 border
    // the request and must keep 0x11.
    for (size_t i = 516; i < 1016; ++i) {
        ASSERT_EQ(p0[i], 0x96) << i;
        ASSERT_EQ(p1[i], 0x96) << i;
    }
    EXPECT_EQ(p0[15], 0x11);
    EXPECT_EQ(p0[1016], 0x11);
    EXPECT_EQ(p1[1016], 0x11);
}

} // namespace
