// What one run of the real command-line player leaves for the next: after a kill the next run resumes one
// consistent state (the list that played, one of its songs), never the song of one list with another list; and the
// output device remembered from --device is one that opened, and one that no longer opens is named with the way
// back; a resume starts at the stored position, without a click; a run ended by Ctrl-C, SIGTERM or SIGHUP (its
// terminal closed) stores the position it reached. Songs made by sox, played into ALSA's `file`
// plugin.
#include "tests/support/LibraryFixtures.h"
#include "tests/support/ParamName.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include <picojson.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using clitest::CliResult;
using clitest::CliWorld;

void makeSong(const CliWorld& world, const std::string& name, int rate, double seconds)
{
    clitest::tool("sox -n -r " + std::to_string(rate) + " -b 16 -c 2 " + clitest::quoted(world.documents() / name) +
                  " synth " + std::to_string(seconds) + " sine 440 vol 0.3");
}

/// The songs a run printed as they started, in order ("playing NAME (RATE)" gives NAME).
std::vector<std::string> playedSongs(const std::string& out)
{
    std::vector<std::string> songs;
    for (const std::string& line : clitest::lines(out)) {
        if (line.rfind("playing ", 0) == 0)
            songs.push_back(line.substr(8, line.find(' ', 8) - 8));
    }
    return songs;
}

bool printed(const CliWorld& world, const std::string& text)
{
    return clitest::readText(world.file("out.txt")).find(text) != std::string::npos;
}

std::vector<std::string> playArgs(const std::string& speed, const std::vector<std::string>& songs)
{
    std::vector<std::string> args = {"play", "--device", testsupport::kCapturePcm, "--speed", speed};
    args.insert(args.end(), songs.begin(), songs.end());
    return args;
}

// List A stopped with Ctrl-C during its second song; then list B, killed 2.5 s into its second song, the one at
// 96 kHz (by then the output has followed it to its rate, which used to write the settings with B's song and A's
// list); then a run without paths resumes list B at one of its songs and plays it to its end.
TEST(CliSavedStateCrosscheck, AfterAKillTheNextRunResumesTheListThatPlayed)
{
    CliWorld world;
    makeSong(world, "A1.wav", 44100, 1.0);
    makeSong(world, "A2.wav", 44100, 10.0);
    makeSong(world, "B1.wav", 44100, 3.0);
    makeSong(world, "B2.wav", 96000, 10.0);

    const pid_t first = world.start(playArgs("2", {"A1.wav", "A2.wav"}));
    ASSERT_TRUE(librarytest::waitFor([&] { return printed(world, "playing A2.wav"); }, std::chrono::seconds(20)))
        << clitest::readText(world.file("err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(first, SIGINT);
    EXPECT_EQ(world.wait(first).status, 128 + SIGINT);

    const pid_t second = world.start(playArgs("2", {"B1.wav", "B2.wav"}));
    ASSERT_TRUE(librarytest::waitFor([&] { return printed(world, "playing B2.wav"); }, std::chrono::seconds(20)))
        << clitest::readText(world.file("err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    kill(second, SIGKILL);
    EXPECT_EQ(world.wait(second).status, 128 + SIGKILL);

    const CliResult resumed = world.waitAtMost(world.start(playArgs("20", {})), std::chrono::seconds(60));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    const std::vector<std::string> songs = playedSongs(resumed.out);
    ASSERT_FALSE(songs.empty()) << resumed.out;
    const std::vector<std::string> fromB1 = {"B1.wav", "B2.wav"};
    const std::vector<std::string> fromB2 = {"B2.wav"};
    EXPECT_TRUE(songs == fromB1 || songs == fromB2) << "list B, from one of its songs, and nothing else:\n"
                                                    << resumed.out;
}

/// The playing position the last run stored ("Current TimeBar Position", a fraction of the song), if any.
std::optional<double> storedPosition(const CliWorld& world)
{
    picojson::value value;
    if (!picojson::parse(value, clitest::readText(world.file("config") / "virelo" / "defaults.json")).empty() ||
        !value.is<picojson::object>())
        return std::nullopt;
    const picojson::value& settings = value.get("Virelo Settings");
    if (!settings.is<picojson::object>())
        return std::nullopt;
    const picojson::value& position = settings.get("Current TimeBar Position");
    if (!position.is<double>())
        return std::nullopt;
    return position.get<double>();
}

/// The mean frequency of x over [from, to), from its first to its last rising zero crossing (each placed between
/// its two samples by a straight line): cycles per sample, and the sample halfway between those crossings (where a
/// linear sweep has that frequency). Zero cycles without two crossings.
struct MeanFrequency {
    double cyclesPerSample = 0.0;
    double middle = 0.0;
};
MeanFrequency meanFrequency(const std::vector<double>& x, size_t from, size_t to)
{
    double first = -1, last = -1;
    int cycles = -1;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            const double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            first = first < 0 ? at : first;
            last = at;
            ++cycles;
        }
    }
    if (cycles <= 0)
        return {};
    return {cycles / (last - first), (first + last) / 2.0};
}

// A run killed (SIGTERM) mid-song, then runs that resume it at the position the last one stored, each killed in turn:
// every resume starts inside the song at the stored position and the card is given the music rising from silence
// over the player's 5 ms fade-in from its first sample. The song holds a 440 Hz sine at 0.3 on the left, and on the
// right a sweep rising by 50 Hz a second, whose frequency tells where in the song the music is. The volume is far
// down (-60 dB), so that the volume stage's own rise from silence lasts two samples and hides no step: within the
// first millisecond of sound the music stays near a fifth of its level, and within the first 50 ms no step is
// steeper than the tone's own (a resume whose music came in mid-wave stepped 4 to 10 times that: a click).
TEST(CliSavedStateCrosscheck, AResumeAtTheStoredPositionRisesFromSilence)
{
    CliWorld world;
    constexpr double kLevel = 0.3;
    constexpr double kRate = 44100.0;
    constexpr double kSongSeconds = 60.0;
    constexpr double kSweepFrom = 100.0, kSweepPerSecond = 50.0;
    constexpr double kGain = 0.001; // -60 dB
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.documents() / "T1.wav") + " synth " +
                  std::to_string(kSongSeconds) + " sine 440 sine " + std::to_string(kSweepFrom) + ":" +
                  std::to_string(kSweepFrom + kSweepPerSecond * kSongSeconds) + " vol " + std::to_string(kLevel));
    // The steepest step of the tone as the 16-bit file holds it (plus a step of its rounding), at the volume.
    const double toneStep = kGain * (kLevel * 2.0 * std::sin(M_PI * 440.0 / kRate) + 1.0 / 32768.0);
    const std::vector<std::string> resume = playArgs("20", {"--volume", "-60"});

    const pid_t first = world.start(playArgs("20", {"--volume", "-60", "T1.wav"}));
    ASSERT_TRUE(librarytest::waitFor([&] { return printed(world, "playing T1.wav"); }, std::chrono::seconds(20)))
        << clitest::readText(world.file("err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(first, SIGTERM);
    world.wait(first);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("resume " + std::to_string(run + 1));
        const std::optional<double> stored = storedPosition(world);
        ASSERT_TRUE(stored.has_value()) << clitest::readText(world.file("config") / "virelo" / "defaults.json");
        const double storedSeconds = *stored * kSongSeconds;
        ASSERT_GT(storedSeconds, 1.0) << "the run before stopped inside the song";
        ASSERT_LT(storedSeconds, kSongSeconds - 10.0);

        const pid_t resumed = world.start(resume);
        ASSERT_TRUE(librarytest::waitFor([&] { return printed(world, "playing T1.wav"); }, std::chrono::seconds(20)))
            << clitest::readText(world.file("err.txt"));
        ASSERT_TRUE(
            librarytest::waitFor([&] { return world.captured().size() > 2 * 44100; }, std::chrono::seconds(20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(resumed, SIGTERM);
        world.wait(resumed);

        const std::vector<int32_t> words = world.captured();
        std::vector<double> left, right;
        for (size_t i = 0; i + 1 < words.size(); i += 2) {
            left.push_back(static_cast<double>(words[i]) / 2147483648.0);
            right.push_back(static_cast<double>(words[i + 1]) / 2147483648.0);
        }
        size_t onset = 0;
        while (onset < left.size() && left[onset] == 0.0)
            ++onset;
        const size_t end = onset + static_cast<size_t>(0.05 * kRate);
        ASSERT_LT(end + static_cast<size_t>(0.2 * kRate), left.size()) << "the song played on";
        const double steepest = testsupport::steepestStep(left, 0, end);
        double firstMillisecond = 0;
        for (size_t i = onset; i < onset + static_cast<size_t>(0.001 * kRate); ++i)
            firstMillisecond = std::max(firstMillisecond, std::fabs(left[i]));
        // Where in the song the music started: the sweep's frequency over 100 ms from 10 ms after the first sample
        // gives the song's time there.
        const size_t from = onset + static_cast<size_t>(0.01 * kRate), to = from + static_cast<size_t>(0.1 * kRate);
        const MeanFrequency sweep = meanFrequency(right, from, to);
        const double heardSeconds = (sweep.cyclesPerSample * kRate - kSweepFrom) / kSweepPerSecond -
                                    (sweep.middle - static_cast<double>(onset)) / kRate;
        std::printf("[resume] stored at %.5f s, heard from %.5f s; %zu frames of silence, the first sample of music "
                    "%.3g, the first millisecond's peak %.3g, the steepest step in the first 50 ms %.3g (the tone's "
                    "own %.3g)\n",
                    storedSeconds, heardSeconds, onset, left[onset], firstMillisecond, steepest, toneStep);
        EXPECT_NEAR(heardSeconds, storedSeconds, 0.002) << "the music did not start where the last run stopped";
        EXPECT_LE(std::fabs(left[onset]), toneStep) << "the music starts mid-wave";
        EXPECT_LE(firstMillisecond, 0.25 * kGain * kLevel) << "the music does not fade in over 5 ms";
        EXPECT_LE(steepest, 1.05 * toneStep) << "a step as the music starts";
    }
}

// A device that does not open is not remembered: the next run without --device plays on the one remembered before.
TEST(CliSavedStateCrosscheck, ADeviceThatDoesNotOpenIsNotRemembered)
{
    CliWorld world;
    makeSong(world, "X.wav", 44100, 0.5);
    ASSERT_EQ(world.run(playArgs("20", {"X.wav"})).status, 0) << "a device that opens is remembered";

    const CliResult mistyped = world.run({"play", "--device", "nosuchpcm", "--speed", "20", "X.wav"});
    EXPECT_EQ(mistyped.status, 2) << mistyped.err;
    EXPECT_NE(mistyped.err.find("no output device"), std::string::npos) << mistyped.err;
    EXPECT_EQ(clitest::readText(world.file("config") / "virelo" / "defaults.json").find("nosuchpcm"),
              std::string::npos);

    const CliResult again = world.run({"play", "--speed", "20", "X.wav"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(playedSongs(again.out), std::vector<std::string>{"X.wav"}) << again.out;
    EXPECT_FALSE(world.captured().empty()) << "played into the remembered device";
}

// A remembered device that no longer opens (its PCM is gone from the configuration) is named in the error, with the
// way to choose another; choosing another plays and is remembered from then on.
TEST(CliSavedStateCrosscheck, ARememberedDeviceThatNoLongerOpensIsNamedWithTheWayBack)
{
    CliWorld world;
    makeSong(world, "X.wav", 44100, 0.5);
    ASSERT_EQ(world.run(playArgs("20", {"X.wav"})).status, 0);

    std::string configuration = testsupport::captureConfiguration(world.captureFile());
    const std::string renamed = "virelo_elsewhere";
    configuration.replace(configuration.find(testsupport::kCapturePcm), std::string(testsupport::kCapturePcm).size(),
                          renamed);
    ASSERT_TRUE(testsupport::writeFile(world.file("asound.conf"), configuration.data(), configuration.size()));

    const CliResult gone = world.run({"play", "--speed", "20", "X.wav"});
    EXPECT_EQ(gone.status, 2) << gone.err;
    EXPECT_NE(gone.err.find(std::string("'") + testsupport::kCapturePcm + "'"), std::string::npos) << gone.err;
    EXPECT_NE(gone.err.find("--device default"), std::string::npos) << gone.err;
    EXPECT_EQ(gone.err.find('\n'), gone.err.size() - 1) << "one line:\n" << gone.err;

    EXPECT_EQ(world.run({"play", "--device", renamed, "--speed", "20", "X.wav"}).status, 0);
    const CliResult remembered = world.run({"play", "--speed", "20", "X.wav"});
    EXPECT_EQ(remembered.status, 0) << remembered.err;
    EXPECT_FALSE(world.captured().empty());
}

// A run ended mid-song by a signal stores the position it had reached: Ctrl-C, SIGTERM, and SIGHUP, which comes when
// the terminal that started the run closes. The song plays four times faster than real time; the signal comes once
// four seconds of it have reached the device.
struct SignalEndingCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalEndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliSignalEndingCrosscheck : public ::testing::TestWithParam<SignalEndingCase>
{
};

TEST_P(CliSignalEndingCrosscheck, TheRunStoresThePositionItReached)
{
    const SignalEndingCase& c = GetParam();
    CliWorld world;
    constexpr double kSongSeconds = 30.0;
    makeSong(world, "S1.wav", 44100, kSongSeconds);
    const pid_t run = world.start(playArgs("4", {"S1.wav"}));
    ASSERT_TRUE(librarytest::waitFor([&] { return world.captured().size() > 2 * 44100 * 4; }, std::chrono::seconds(30)))
        << clitest::readText(world.file("err.txt"));
    kill(run, c.signal);
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(60));
    EXPECT_EQ(result.status, 128 + c.signal) << result.err;
    const std::optional<double> stored = storedPosition(world);
    ASSERT_TRUE(stored.has_value()) << clitest::readText(world.file("config") / "virelo" / "defaults.json");
    // The device may hold a little more than was played.
    EXPECT_GT(*stored * kSongSeconds, 3.0) << "the position reached, not the song's start";
    EXPECT_LT(*stored * kSongSeconds, kSongSeconds - 5.0);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalEndingCrosscheck,
                         ::testing::Values(SignalEndingCase{"CtrlC", SIGINT}, SignalEndingCase{"Sigterm", SIGTERM},
                                           SignalEndingCase{"Sighup", SIGHUP}),
                         testsupport::byName);

} // namespace
