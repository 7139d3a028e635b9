// The artwork files a player writes for the desktop ($XDG_RUNTIME_DIR/virelo/nowplaying-PID-N.png) go with it when
// it ends; those of a killed player, which cannot remove them, go when the next player starts. The player is the
// real virelo-cli on a private session bus; the song is made by sox.
#include "tests/support/PrivateSessionBus.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace
{

using clitest::CliWorld;

/// Polls until done() holds; false when the time is up.
bool waitFor(const std::function<bool()>& done, double seconds = 20.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// The artwork files of the runtime folder, by name.
std::vector<std::string> artworkFiles(const CliWorld& world)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(world.file("runtime") / "virelo", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("nowplaying-", 0) == 0)
            names.push_back(name);
    }
    return names;
}

bool hasArtworkOf(const CliWorld& world, pid_t pid)
{
    const std::string prefix = "nowplaying-" + std::to_string(pid) + "-";
    for (const std::string& name : artworkFiles(world))
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(CliArtworkFiles, FilesOfAKilledPlayerGoWhenTheNextStarts)
{
    if (!testsupport::haveProgram("dbus-daemon"))
        GTEST_SKIP() << "dbus-daemon is not installed";
    testsupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    CliWorld world;
    world.busAddress = bus.busAddress();
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.documents() / "01.wav") +
                  " synth 30 sine 330 vol 0.3");
    const std::vector<std::string> args = {"play", "--device", testsupport::kCapturePcm, "--speed", "1"};

    const pid_t killed = world.start(args);
    ASSERT_TRUE(waitFor([&] { return hasArtworkOf(world, killed); })) << clitest::readText(world.file("err.txt"));
    kill(killed, SIGKILL);
    EXPECT_EQ(world.wait(killed).status, 128 + SIGKILL);
    ASSERT_TRUE(hasArtworkOf(world, killed)) << "a killed player cannot remove its own";

    const pid_t player = world.start(args);
    ASSERT_TRUE(waitFor([&] { return hasArtworkOf(world, player); })) << clitest::readText(world.file("err.txt"));
    EXPECT_FALSE(hasArtworkOf(world, killed)) << "the next player removed what the killed one left";
    kill(player, SIGTERM);
    EXPECT_EQ(world.wait(player).status, 128 + SIGTERM);
    EXPECT_TRUE(artworkFiles(world).empty()) << "a player that ends removes its own";
}

} // namespace
