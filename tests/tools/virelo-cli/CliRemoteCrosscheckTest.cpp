// virelo-cli play driven from outside as a user would drive it: the watch remote choosing an equaliser preset
// (heard in the captured level of a tone, and applied again at the next start), the desktop's media controls
// through playerctl on a private session bus (pause keeps the player, play resumes where it paused, play while
// playing stays playing, the volume, quit), and a restart that resumes the saved song at its saved position.
// Fixtures are made by sox; levels are measured on the bytes ALSA's file plugin wrote.
#include "tests/support/LockFiles.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{

using clitest::CliResult;
using clitest::CliWorld;
using clitest::watch;

constexpr double kRemoteRate = 44100.0;
constexpr size_t kBlockFrames = 4410; // 0.1 s: a whole number of periods of a 1 kHz tone

/// Polls until done() holds; false when the time is up.
bool waitForRemote(const std::function<bool()>& done, double seconds = 20.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool isAlive(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

/// Frames the file plugin has written so far (stereo, 32-bit).
size_t capturedFrames(const CliWorld& world)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(world.captureFile(), ec);
    return ec ? 0 : static_cast<size_t>(size / 8);
}

/// The level in dB (full scale 0 dB) of the left channel over one block starting at a frame.
double leftLevelDb(const std::vector<int32_t>& samples, size_t fromFrame)
{
    double sum = 0.0;
    for (size_t f = fromFrame; f < fromFrame + kBlockFrames; ++f) {
        const double v = static_cast<double>(samples[2 * f]) / 2147483648.0;
        sum += v * v;
    }
    return 10.0 * std::log10(sum / static_cast<double>(kBlockFrames) + 1e-30);
}

/// First frame of the captured tone (its first non-zero frame).
size_t firstSoundFrame(const std::vector<int32_t>& samples)
{
    return clitest::firstNonZero(samples) / 2;
}

/// A 1 kHz tone at -12 dBFS, the frequency of the equaliser's sixth band.
void makeTone(const std::filesystem::path& file, double seconds)
{
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(file) + " synth " + std::to_string(seconds) +
                  " sine 1000 vol 0.25");
}

/// A user preset that lifts the 1 kHz band alone by 6 dB: at its centre a peaking band gives exactly its gain.
void writeMidPreset(const CliWorld& world)
{
    const std::filesystem::path library = world.file("data") / "virelo" / "Library";
    std::filesystem::create_directories(library);
    const std::string json = R"([{"name":"Mid Lift","masterGain":0,"gain5":6}])";
    testsupport::writeFile(library / "user_preset_eq.dat", json.data(), json.size());
}

TEST(CliRemoteCrosscheck, PresetFromTheWatchIsHeardAndAppliedAgainAtTheNextStart)
{
    CliWorld world;
    makeTone(world.documents() / "tone.wav", 30.0);
    writeMidPreset(world);

    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1"});
    ASSERT_TRUE(waitForRemote([&] { return capturedFrames(world) > static_cast<size_t>(kRemoteRate); }))
        << clitest::readText(world.file("err.txt"));
    EXPECT_EQ(watch(world, R"({"command":"setEQSwitch","value":true})").status, 0);
    const CliResult chosen = watch(world, R"({"command":"selectUserPresetEQ","index":0})");
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    const CliResult names = watch(world, R"({"command":"retrievePresetEQNameList"})");
    EXPECT_NE(names.out.find(R"("EQSwitch":true)"), std::string::npos) << names.out;
    EXPECT_NE(names.out.find(R"("userPresetEQNames":["Mid Lift"])"), std::string::npos) << names.out;
    const size_t chosenAt = capturedFrames(world);
    ASSERT_TRUE(waitForRemote([&] { return capturedFrames(world) > chosenAt + static_cast<size_t>(kRemoteRate); }));
    kill(player, SIGTERM);
    EXPECT_EQ(world.wait(player).status, 128 + SIGTERM);

    std::vector<int32_t> first = world.captured();
    const size_t start = firstSoundFrame(first);
    ASSERT_GT(chosenAt, start + 4 * kBlockFrames);
    const double before = leftLevelDb(first, start + 3 * kBlockFrames);
    const double after = leftLevelDb(first, chosenAt + 4 * kBlockFrames);
    EXPECT_NEAR(before, -12.04 - 3.01, 0.2) << "a -12 dBFS sine measures 3 dB lower as RMS";
    EXPECT_NEAR(after - before, 6.0, 0.2);

    // The next start applies the stored equaliser from its first block on.
    const pid_t again = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1"});
    ASSERT_TRUE(waitForRemote([&] { return capturedFrames(world) > static_cast<size_t>(kRemoteRate); }));
    kill(again, SIGTERM);
    EXPECT_EQ(world.wait(again).status, 128 + SIGTERM);
    const std::vector<int32_t> second = world.captured();
    const double restarted = leftLevelDb(second, firstSoundFrame(second) + 3 * kBlockFrames);
    EXPECT_NEAR(restarted - before, 6.0, 0.2);
}

TEST(CliRemoteCrosscheck, PauseFromTheWatchKeepsThePlayer)
{
    CliWorld world;
    makeTone(world.documents() / "tone.wav", 20.0);
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1"});
    ASSERT_TRUE(waitForRemote([&] { return capturedFrames(world) > 4410; }))
        << clitest::readText(world.file("err.txt"));

    const CliResult paused = watch(world, R"({"command":"play"})");
    EXPECT_NE(paused.out.find(R"("playing":false)"), std::string::npos) << paused.out;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_TRUE(isAlive(player)) << "a paused player stays, ready to play on";
    const size_t whilePaused = capturedFrames(world);
    const CliResult playing = watch(world, R"({"command":"play"})");
    EXPECT_NE(playing.out.find(R"("playing":true)"), std::string::npos) << playing.out;
    EXPECT_TRUE(waitForRemote([&] { return capturedFrames(world) > whilePaused + 22050; }, 10.0)) << "and plays on";

    kill(player, SIGTERM);
    EXPECT_EQ(world.wait(player).status, 128 + SIGTERM);
}

class CliDesktopCrosscheck : public ::testing::Test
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
    static bool statusIs(const std::string& status)
    {
        return waitForRemote([&] { return playerctl("status") == status; }, 10.0);
    }
    static double position() { return std::atof(playerctl("position").c_str()); }

    testsupport::PrivateSessionBus bus;
    CliWorld world;
};

TEST_F(CliDesktopCrosscheck, PauseKeepsThePlayerAndPlayResumesWhereItPaused)
{
    makeTone(world.documents() / "tone.wav", 20.0);
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1"});
    ASSERT_TRUE(statusIs("Playing")) << clitest::readText(world.file("err.txt"));

    // Play while playing stays playing.
    playerctl("play");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(playerctl("status"), "Playing");
    ASSERT_TRUE(waitForRemote([] { return position() >= 1.0; }));

    playerctl("pause");
    ASSERT_TRUE(statusIs("Paused"));
    const double pausedAt = position();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(isAlive(player)) << "a paused player stays, ready to play on";
    EXPECT_EQ(playerctl("status"), "Paused");
    EXPECT_NEAR(position(), pausedAt, 0.05) << "paused means the position stands";

    playerctl("play");
    ASSERT_TRUE(statusIs("Playing"));
    ASSERT_TRUE(waitForRemote([&] { return position() >= pausedAt + 0.5; }, 5.0));
    EXPECT_LT(position(), pausedAt + 3.0) << "resumed where it paused, not elsewhere";

    kill(player, SIGTERM);
    EXPECT_EQ(world.wait(player).status, 128 + SIGTERM);
}

TEST_F(CliDesktopCrosscheck, VolumeSetsTheApplicationVolumeAndQuitEndsThePlayer)
{
    makeTone(world.documents() / "tone.wav", 20.0);
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1", "--volume", "-6"});
    ASSERT_TRUE(statusIs("Playing")) << clitest::readText(world.file("err.txt"));
    EXPECT_NEAR(std::atof(playerctl("volume").c_str()), 0.8, 1e-3) << "-6 dB on the slider's -30..0 dB scale";

    playerctl("volume 0.5");
    ASSERT_TRUE(waitForRemote([] { return std::fabs(std::atof(playerctl("volume").c_str()) - 0.5) < 1e-3; }, 5.0));
    const CliResult volume = watch(world, R"({"command":"retrieveVolume"})");
    EXPECT_NE(volume.out.find(R"("masterVolume":0.5)"), std::string::npos)
        << volume.out << " (-15 dB on the watch's slider)";

    const std::string canQuit = testsupport::commandOutput(
        "dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.virelo /org/mpris/MediaPlayer2 "
        "org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 string:CanQuit");
    EXPECT_NE(canQuit.find("boolean true"), std::string::npos) << canQuit;
    EXPECT_EQ(testsupport::runCommand("dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.virelo "
                                      "/org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit >/dev/null"),
              0);
    ASSERT_TRUE(waitForRemote([&] { return !isAlive(player); }, 10.0)) << "Quit ends the player";
}

// The desktop quits the player (as key bindings send it: dbus-send without --print-reply) while the write of a volume
// the user set from the watch remote waits for the settings' lock, which another program, stopped, holds. The write
// gives up at once, saying nothing, and the end costs the one wait of the save as the run ends, which then names
// what it could not save.
TEST_F(CliDesktopCrosscheck, AQuitWhileASettingsWriteWaitsForTheLockCostsOneWait)
{
    makeTone(world.documents() / "tone.wav", 60.0);
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1", "--volume", "-6"});
    ASSERT_TRUE(statusIs("Playing")) << clitest::readText(world.file("err.txt"));
    const std::filesystem::path defaults = world.file("config") / "virelo" / "defaults.json";
    const std::filesystem::path lock = defaults.string() + ".lock";
    testsupport::StoppedLockHolder other(lock);
    ASSERT_TRUE(other.holds());

    EXPECT_EQ(watch(world, R"({"command":"setMasterVolume","masterVolume":0.5})").status, 0);
    const bool waiting = waitForRemote([&] { return testsupport::programOpens(player, VIRELO_CLI_PATH, lock); }, 30.0);
    ASSERT_TRUE(waiting) << "the volume's write never waited for the lock\n"
                         << clitest::readText(world.file("err.txt"));
    ASSERT_EQ(
        testsupport::runCommand("dbus-send --session --dest=org.mpris.MediaPlayer2.virelo /org/mpris/MediaPlayer2 "
                                "org.mpris.MediaPlayer2.Quit"),
        0);
    const auto quit = std::chrono::steady_clock::now();
    const CliResult result = world.waitAtMost(player, std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_LT(seconds, platform::UserDefaults::kLockWaitSeconds * 1.5) << "the end waited more than once\n"
                                                                       << result.err;
    const std::vector<std::string> said = clitest::errorLinesWith(result, "settings");
    ASSERT_EQ(said.size(), 1u) << result.err;
    EXPECT_EQ(said[0].rfind("virelo: cannot save the settings in " + defaults.string() + ": another program has held " +
                                lock.string() + " for 5 s; not saved: ",
                            0),
              0u)
        << result.err;
}

TEST_F(CliDesktopCrosscheck, WithoutTheApplicationVolumeTheDesktopVolumeIsReadOnly)
{
    makeTone(world.documents() / "tone.wav", 20.0);
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1"});
    ASSERT_TRUE(statusIs("Playing")) << clitest::readText(world.file("err.txt"));
    playerctl("volume 0.3");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NEAR(std::atof(playerctl("volume").c_str()), 1.0, 1e-3) << "the system volume is in use";
    kill(player, SIGTERM);
    EXPECT_EQ(world.wait(player).status, 128 + SIGTERM);
}

TEST(CliResumeCrosscheck, RestartResumesTheSavedSongAtItsSavedPosition)
{
    CliWorld world;
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.documents() / "a.wav") +
                  " synth 10 sine 440 vol 0.3");
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.documents() / "b.wav") +
                  " synth 10 whitenoise vol 0.3");

    // First run: the whole library; the watch moves on to the second song, which plays a while.
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1"});
    const std::filesystem::path socket = world.file("runtime") / "virelo" / "watch.sock";
    ASSERT_TRUE(waitForRemote([&] { return std::filesystem::exists(socket) && capturedFrames(world) > 4410; }))
        << clitest::readText(world.file("err.txt"));
    EXPECT_EQ(watch(world, R"({"command":"forward"})").status, 0);
    ASSERT_TRUE(waitForRemote(
        [&] { return clitest::readText(world.file("out.txt")).find("playing b.wav") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    kill(player, SIGTERM);
    EXPECT_EQ(world.wait(player).status, 128 + SIGTERM);

    // Second run, no paths: the saved song, from where it was left.
    const pid_t again = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1"});
    ASSERT_TRUE(waitForRemote([&] { return capturedFrames(world) > 22050; }));
    kill(again, SIGTERM);
    const CliResult resumed = world.wait(again);
    EXPECT_EQ(resumed.status, 128 + SIGTERM);
    const std::vector<std::string> lines = clitest::lines(resumed.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("playing b.wav", 0), 0u) << resumed.out;

    // Where in b.wav the capture starts: a stretch after the fade-in, found sample for sample in the file.
    const std::vector<int32_t> captured = world.captured();
    const std::vector<int32_t> b = clitest::decodeWithSox(world.documents() / "b.wav", world.file(""));
    const size_t from = clitest::firstNonZero(captured) + 2 * 4410;
    ASSERT_LT(from + 2048, captured.size());
    const std::vector<int32_t> stretch(captured.begin() + static_cast<std::ptrdiff_t>(from),
                                       captured.begin() + static_cast<std::ptrdiff_t>(from + 2048));
    int64_t at = -1;
    for (size_t i = 0; i + stretch.size() <= b.size() && at < 0; i += 2) {
        if (std::equal(stretch.begin(), stretch.end(), b.begin() + static_cast<std::ptrdiff_t>(i)))
            at = static_cast<int64_t>(i);
    }
    ASSERT_GE(at, 0) << "the resumed audio is b.wav";
    const double seconds = static_cast<double>(at / 2 - 4410) / kRemoteRate;
    EXPECT_GT(seconds, 1.0) << "not from its start";
    EXPECT_LT(seconds, 4.0);
}

} // namespace
