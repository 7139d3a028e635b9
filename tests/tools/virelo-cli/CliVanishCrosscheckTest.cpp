// virelo-cli play while the files of its list go: the first song's file deleted as it plays, then previous or next
// from the desktop (playerctl on a private session bus) or backward from the watch remote; the player goes on with
// the nearest song that still plays, for a list of paths, one with an AIFF song first, and the library's album.
// With every file gone it ends saying so, with the status of a list that could not be played. With every song
// after the playing one gone, next is what it is at the last song: the song plays on to its end, and the list ends
// as a list that played out. Songs are made by sox.
#include "tests/support/PrivateSessionBus.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace
{

using clitest::CliResult;
using clitest::CliWorld;

/// Polls until done() holds; false when the time is up.
bool waitForVanish(const std::function<bool()>& done, double seconds = 20.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool isProcessRunning(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

/// A tone of sox's making; the format follows the file's extension.
void makeSong(const std::filesystem::path& file, double frequency, double seconds = 30.0)
{
    std::filesystem::create_directories(file.parent_path());
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(file) + " synth " + std::to_string(seconds) +
                  " sine " + std::to_string(frequency) + " vol 0.3");
}

enum class Control { DesktopPrevious, DesktopNext, WatchBackward };

struct VanishCase {
    const char* name;
    std::vector<std::string> files; // in Documents, in list order
    bool albumMode;                 // the whole library (one album) instead of the files as paths
    Control control;
};

void PrintTo(const VanishCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<VanishCase> kVanishCases = {
    {"PathsPrevious", {"01.wav", "02.wav", "b.aif"}, false, Control::DesktopPrevious},
    {"AiffFirstPrevious", {"b.aif", "01.wav", "02.wav"}, false, Control::DesktopPrevious},
    {"AlbumPrevious", {"Album/01.wav", "Album/02.wav", "Album/03.wav"}, true, Control::DesktopPrevious},
    {"PathsNext", {"01.wav", "02.wav", "b.aif"}, false, Control::DesktopNext},
    {"PathsWatchBackward", {"01.wav", "02.wav", "b.aif"}, false, Control::WatchBackward},
    {"AlbumWatchBackward", {"Album/01.wav", "Album/02.wav", "Album/03.wav"}, true, Control::WatchBackward},
};

/// The player on a private session bus, where playerctl reaches it as the desktop does.
class CliOnPrivateBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::haveProgram("playerctl") || !testsupport::haveProgram("dbus-daemon"))
            GTEST_SKIP() << "playerctl or dbus-daemon is not installed";
        ASSERT_TRUE(bus.isRunning());
        world.busAddress = bus.busAddress();
    }

    static std::string playerctl(const std::string& arguments)
    {
        std::string out = testsupport::commandOutput("playerctl --player=virelo " + arguments + " 2>/dev/null");
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }
    bool printed(const std::string& line) const
    {
        return clitest::readText(world.file("out.txt")).find("playing " + line + " ") != std::string::npos;
    }

    testsupport::PrivateSessionBus bus;
    CliWorld world;
};

class CliVanishingSong : public CliOnPrivateBus, public ::testing::WithParamInterface<VanishCase>
{
};

TEST_P(CliVanishingSong, FirstSongDeletedThenTheListPlaysOn)
{
    const VanishCase& c = GetParam();
    double frequency = 330.0;
    for (const std::string& file : c.files) {
        makeSong(world.documents() / file, frequency);
        frequency += 110.0;
    }
    std::vector<std::string> args = {"play", "--device", testsupport::kCapturePcm, "--speed", "1"};
    if (!c.albumMode)
        args.insert(args.end(), c.files.begin(), c.files.end());
    const pid_t player = world.start(args);
    const std::filesystem::path socket = world.file("runtime") / "virelo" / "watch.sock";
    ASSERT_TRUE(waitForVanish([&] { return printed(c.files[0]) && playerctl("status") == "Playing"; }))
        << clitest::readText(world.file("err.txt"));
    ASSERT_TRUE(waitForVanish([&] { return std::filesystem::exists(socket); }));

    ASSERT_TRUE(std::filesystem::remove(world.documents() / c.files[0]));
    switch (c.control) {
    case Control::DesktopPrevious:
        playerctl("position 1");
        playerctl("previous");
        break;
    case Control::DesktopNext:
        playerctl("next");
        break;
    case Control::WatchBackward:
        EXPECT_EQ(clitest::watch(world, R"({"command":"backward"})").status, 0);
        break;
    }

    EXPECT_TRUE(waitForVanish([&] { return printed(c.files[1]) || !isProcessRunning(player); }));
    ASSERT_TRUE(isProcessRunning(player)) << "the list plays on: " << clitest::readText(world.file("err.txt"));
    EXPECT_TRUE(printed(c.files[1])) << clitest::readText(world.file("out.txt"));
    EXPECT_TRUE(waitForVanish([&] { return playerctl("status") == "Playing"; }, 10.0));

    kill(player, SIGTERM);
    EXPECT_EQ(world.wait(player).status, 128 + SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliVanishingSong, ::testing::ValuesIn(kVanishCases), testsupport::indexedByName);

// Every file of the list gone: previous finds nothing to play. The player ends, says why, and its status is not
// that of a list played to its end.
TEST(CliVanishingList, EveryFileGoneEndsWithNoSongStatus)
{
    CliWorld world;
    makeSong(world.documents() / "01.wav", 330.0);
    makeSong(world.documents() / "02.wav", 440.0);
    const pid_t player =
        world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1", "01.wav", "02.wav"});
    const std::filesystem::path socket = world.file("runtime") / "virelo" / "watch.sock";
    ASSERT_TRUE(waitForVanish([&] {
        return std::filesystem::exists(socket) &&
               clitest::readText(world.file("out.txt")).find("playing 01.wav") != std::string::npos;
    })) << clitest::readText(world.file("err.txt"));
    ASSERT_TRUE(std::filesystem::remove(world.documents() / "01.wav"));
    ASSERT_TRUE(std::filesystem::remove(world.documents() / "02.wav"));
    clitest::watch(world, R"({"command":"backward"})");
    const CliResult result = world.wait(player);
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_NE(result.err.find("playback stopped: no song to go on with could be loaded"), std::string::npos)
        << result.err;
}

// The song after the playing one deleted, next from the desktop: as at the last song of the list, nothing
// changes. The song plays on, once and whole, to its end, and the player ends as after a list played out.
TEST_F(CliOnPrivateBus, NextWithTheLaterSongGonePlaysTheSongOnToItsEnd)
{
    constexpr double kSeconds = 8.0;
    makeSong(world.documents() / "a.wav", 330.0, kSeconds);
    makeSong(world.documents() / "b.wav", 440.0);
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "2", "a.wav", "b.wav"});
    ASSERT_TRUE(waitForVanish([&] { return printed("a.wav") && playerctl("status") == "Playing"; }))
        << clitest::readText(world.file("err.txt"));
    ASSERT_TRUE(std::filesystem::remove(world.documents() / "b.wav"));
    playerctl("next");
    EXPECT_EQ(playerctl("status"), "Playing") << "the song plays on";

    const CliResult result = world.wait(player);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(clitest::lines(result.out), std::vector<std::string>{"playing a.wav (44.1 kHz)"}) << result.out;
    // Everything captured is the song once: no restart, nothing after it.
    const std::vector<int32_t> captured = world.captured();
    const double seconds =
        static_cast<double>(clitest::endOfNonZero(captured) - clitest::firstNonZero(captured)) / 2.0 / 44100.0;
    EXPECT_NEAR(seconds, kSeconds, 0.05);
}

// The list played to its end while its first song, loaded again at the end, went meanwhile: that is a list played
// out (status 0), not one that could not be played.
TEST_F(CliOnPrivateBus, AListWhoseFirstSongWentEndsAsPlayedOut)
{
    makeSong(world.documents() / "a.wav", 330.0, 1.0);
    makeSong(world.documents() / "b.wav", 440.0, 8.0);
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "4", "a.wav", "b.wav"});
    ASSERT_TRUE(waitForVanish([&] { return printed("b.wav"); })) << clitest::readText(world.file("err.txt"));
    ASSERT_TRUE(std::filesystem::remove(world.documents() / "a.wav"));
    const CliResult result = world.wait(player);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("no song"), std::string::npos) << result.err;
}

} // namespace
