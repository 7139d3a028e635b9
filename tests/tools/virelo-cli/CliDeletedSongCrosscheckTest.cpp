// A FLAC song whose file is deleted while the command-line player plays it: the player reads on from the file it
// opened, so the song plays to its last sample and the run ends as a list played out. Through the real player into
// ALSA's `file` plugin; songs made by sox, the reference decoding by sox from a copy kept aside.
#include "tests/tools/virelo-cli/CliRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace clitest;

namespace
{

// The PCM player reads this many output frames ahead of what has been played: a file whose reads fail from the
// deletion on would still play about this much after it.
constexpr double kPlayerReadAheadFrames = 1048576.0;
constexpr double kDeletedSongSeconds = 60.0;
constexpr int kDeletedSongRate = 96000; // the song's, which the device follows

TEST(E2eDeletedSongCrosscheck, AFlacSongPlaysToItsLastSampleFromTheFileItOpened)
{
    CliWorld world;
    const auto path = world.documents() / "Album" / "song.flac";
    std::filesystem::create_directories(path.parent_path());
    tool("sox -n -r " + std::to_string(kDeletedSongRate) + " -b 24 -c 2 " + quoted(path) + " synth " +
         std::to_string(kDeletedSongSeconds) + " sine 440 sine 660 vol 0.5");
    const auto kept = world.file("kept.flac");
    std::filesystem::copy_file(path, kept);

    const pid_t pid = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "10", "Album/song.flac"});
    for (int i = 0; i < 2000 && readText(world.file("out.txt")).find("playing") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(readText(world.file("out.txt")).find("playing Album/song.flac"), std::string::npos)
        << readText(world.file("err.txt"));
    ASSERT_TRUE(std::filesystem::remove(path));
    // Deleted while the player had yet to read much of the file: what it had read ahead by then ends well before
    // the song does.
    std::error_code error;
    const auto capturedBytes = std::filesystem::file_size(world.captureFile(), error);
    const double playedSeconds = error ? 0.0 : static_cast<double>(capturedBytes) / 8.0 / kDeletedSongRate;
    ASSERT_LT(playedSeconds + 1.5 * kPlayerReadAheadFrames / kDeletedSongRate, kDeletedSongSeconds)
        << "the file was deleted too late to tell: " << playedSeconds << " s had played";

    const CliResult result = world.waitAtMost(pid, std::chrono::seconds(120));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lines(result.out).size(), 1u) << "the song starts once: " << result.out;
    EXPECT_EQ(result.err.find("could not be played whole"), std::string::npos) << result.err;

    const std::vector<int32_t> captured = world.captured();
    const std::vector<int32_t> source = decodeWithSox(kept, world.file(""));
    ASSERT_EQ(source.size(), static_cast<size_t>(2 * kDeletedSongSeconds * kDeletedSongRate));
    const int64_t at = findExact(captured, source);
    ASSERT_GE(at, 0) << "the song does not play whole, sample for sample: "
                     << static_cast<double>(endOfNonZero(captured)) / 2.0 / kDeletedSongRate
                     << " s of sound were captured";
    for (size_t i = static_cast<size_t>(at) + source.size(); i < captured.size(); ++i)
        ASSERT_EQ(captured[i], 0) << "only silence after the song, at sample " << i;
}

} // namespace
