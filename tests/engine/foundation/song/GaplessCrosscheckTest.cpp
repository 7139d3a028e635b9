// Gapless playback of pieces cut by real tools (sox for WAV, the reference FLAC encoder for FLAC) from one
// continuous signal: played through the gapless reader they must give back the uncut signal exactly.
#include "engine/foundation/song/CGaplessSongRead.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"

#include "tests/engine/foundation/song/SongTestFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace songtest;

namespace
{

// The single quotes keep the shell from splitting a path at blanks or expanding characters in it.
std::string quoted(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

// Plays the files as one gapless group and returns channel c's samples, left-justified.
std::vector<std::vector<int32_t>> playGapless(const std::vector<std::filesystem::path>& files, int channels)
{
    // The readers own the open files, while inputs only borrows pointers to them in the same
    // order, which is the playing order. An empty result stands for any failure on the way; the
    // callers catch it by checking for two channels.
    std::vector<std::unique_ptr<CAudioFileReadBase>> readers;
    std::vector<CAudioPlayerInput*> inputs;
    for (const auto& f : files) {
        readers.emplace_back(createAudioFileRead(wide(f)));
        if (!readers.back())
            return {};
        inputs.push_back(readers.back().get());
    }
    if (!CGaplessSongRead::canPlayGapless(inputs))
        return {};
    // Declared after the readers, so it is destroyed before the objects it was given.
    CGaplessSongRead gapless;
    if (!gapless.openSongs(inputs, false))
        return {};
    std::vector<std::vector<int32_t>> out(static_cast<size_t>(channels));
    std::vector<std::vector<int32_t>> buf(static_cast<size_t>(channels), std::vector<int32_t>(1000));
    std::vector<int32_t*> planes;
    for (auto& b : buf)
        planes.push_back(b.data());
    // The guard only keeps a reader that never reports its end from hanging the test. 30000 frames
    // need 31 reads: 30 full ones and a last one that returns 0.
    for (int guard = 0; guard < 10000; ++guard) {
        // A count below 1000 means the end of the whole group, not of one file. A read that
        // stopped short at a join would therefore end the loop early and fail the length check.
        const int64_t got = gapless.readInt32(planes.data(), 1000, 0);
        for (size_t c = 0; c < out.size(); ++c)
            out[c].insert(out[c].end(), buf[c].begin(), buf[c].begin() + got);
        if (got < 1000)
            break;
    }
    return out;
}

// Picks one channel out of the interleaved samples; for channel 1 of 2 these are the indices 1, 3,
// 5 and so on. left16 brings them to the left-justified scale that readInt32 delivers.
std::vector<int32_t> expectedChannel(const std::vector<int32_t>& interleaved, int channels, int c)
{
    std::vector<int32_t> out;
    for (size_t i = static_cast<size_t>(c); i < interleaved.size(); i += static_cast<size_t>(channels))
        out.push_back(left16(interleaved[i]));
    return out;
}

constexpr int64_t kFrames = 30000;
// Neither cut is a multiple of the 1000-frame read, so the joins fall inside a block: 11111 is 111
// frames into the twelfth.
constexpr int64_t kCut1 = 11111, kCut2 = 22222;

TEST(GaplessCrosscheck, WavPiecesCutBySox)
{
    if (!testsupport::haveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    testsupport::TempDir dir;
    const auto uncut = toneSamples(0, kFrames, 2);
    ASSERT_TRUE(writeWav16(dir.file("uncut.wav"), uncut, 2));
    const std::string in = quoted(dir.file("uncut.wav"));
    // The "s" after a number makes sox count samples; without it the number would be seconds and
    // the cut would not be exact to the frame.
    ASSERT_EQ(testsupport::runCommand("sox " + in + " " + quoted(dir.file("p1.wav")) + " trim 0 " +
                                      std::to_string(kCut1) + "s"),
              0);
    // The second number is the length of the piece, here 22222 - 11111 = 11111 frames. The third
    // piece takes the remaining 7778, so the three add up to 30000 again.
    ASSERT_EQ(testsupport::runCommand("sox " + in + " " + quoted(dir.file("p2.wav")) + " trim " +
                                      std::to_string(kCut1) + "s " + std::to_string(kCut2 - kCut1) + "s"),
              0);
    ASSERT_EQ(testsupport::runCommand("sox " + in + " " + quoted(dir.file("p3.wav")) + " trim " +
                                      std::to_string(kCut2) + "s"),
              0);
    const auto played = playGapless({dir.file("p1.wav"), dir.file("p2.wav"), dir.file("p3.wav")}, 2);
    ASSERT_EQ(played.size(), 2u);
    ASSERT_EQ(played[0].size(), static_cast<size_t>(kFrames));
    // The vectors are compared inside EXPECT_TRUE so that a mismatch does not print thousands of
    // samples.
    EXPECT_TRUE(played[0] == expectedChannel(uncut, 2, 0));
    EXPECT_TRUE(played[1] == expectedChannel(uncut, 2, 1));
}

TEST(GaplessCrosscheck, FlacPiecesCutByEncoder)
{
    if (!testsupport::haveProgram("flac"))
        GTEST_SKIP() << "flac is not installed";
    testsupport::TempDir dir;
    const auto uncut = toneSamples(0, kFrames, 2);
    ASSERT_TRUE(writeWav16(dir.file("uncut.wav"), uncut, 2));
    const std::string in = quoted(dir.file("uncut.wav"));
    const std::string flac = "flac --totally-silent -f ";
    // The encoder stops before sample 11111 here, and the second call skips exactly that many. No
    // sample is lost or doubled, and the second piece holds 18889 frames.
    ASSERT_EQ(testsupport::runCommand(flac + "--until=" + std::to_string(kCut1) + " -o " + quoted(dir.file("p1.flac")) +
                                      " " + in),
              0);
    ASSERT_EQ(testsupport::runCommand(flac + "--skip=" + std::to_string(kCut1) + " -o " + quoted(dir.file("p2.flac")) +
                                      " " + in),
              0);
    const auto played = playGapless({dir.file("p1.flac"), dir.file("p2.flac")}, 2);
    ASSERT_EQ(played.size(), 2u);
    ASSERT_EQ(played[0].size(), static_cast<size_t>(kFrames));
    // FLAC is lossless, so the decoded pieces can be held to exact equality.
    EXPECT_TRUE(played[0] == expectedChannel(uncut, 2, 0));
    EXPECT_TRUE(played[1] == expectedChannel(uncut, 2, 1));
}

} // namespace
