// virelo-cli watch against a running virelo-cli play: the request goes over the real watch socket to the player's
// bridge and the reply comes back as JSON. The song is made and tagged by ffmpeg.
#include "tests/support/LibraryFixtures.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include "platform/watchlink/WatchKitClient.h"
#include "platform/watchlink/WatchKitProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using clitest::CliResult;
using clitest::CliWorld;
using clitest::watch;

// Exit statuses of virelo-cli watch.
constexpr int kExitBadArguments = 1;
constexpr int kExitWatchUnreachable = 4;
constexpr int kExitWatchError = 5;

TEST(CliWatchCrosscheck, RequestsReachThePlayingPlayer)
{
    CliWorld world;
    clitest::tool("ffmpeg -nostdin -f lavfi -i sine=frequency=440:duration=30 -ac 2 -metadata title='Watch Song' "
                  "-metadata artist='The CLI' " +
                  clitest::quoted(world.documents() / "song.flac"));

    // Nothing serves the socket yet.
    EXPECT_EQ(watch(world, R"({"command":"retrieveVolume"})").status, kExitWatchUnreachable);

    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1"});
    const std::filesystem::path socket = world.file("runtime") / "virelo" / "watch.sock";
    for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(socket)) << clitest::readText(world.file("err.txt"));

    CliResult track = watch(world, R"({"command":"retrieveCurrentTrack"})");
    EXPECT_EQ(track.status, 0) << track.err;
    EXPECT_NE(track.out.find(R"("playable":true)"), std::string::npos) << track.out;
    EXPECT_NE(track.out.find(R"("songTitle":"Watch Song")"), std::string::npos) << track.out;
    EXPECT_NE(track.out.find(R"("artist":"The CLI")"), std::string::npos) << track.out;

    CliResult state = watch(world, R"({"command":"retrievePlayingState"})");
    EXPECT_NE(state.out.find(R"("playing":true)"), std::string::npos) << state.out;

    CliResult presets = watch(world, R"({"command":"retrievePresetEQNameList"})");
    EXPECT_NE(presets.out.find(R"("presetEQNames":["Bass Booster","Bass Reducer","Flat")"), std::string::npos)
        << presets.out;

    CliResult unknown = watch(world, R"({"command":"dance"})");
    EXPECT_EQ(unknown.status, 0);
    EXPECT_EQ(unknown.out, "null\n");

    EXPECT_EQ(watch(world, "not json").status, kExitBadArguments);
    EXPECT_EQ(watch(world, "[1]").status, kExitBadArguments);

    kill(player, SIGTERM);
    const CliResult played = world.wait(player);
    EXPECT_EQ(played.status, 128 + SIGTERM) << played.err;
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket goes with the player";
    EXPECT_EQ(watch(world, R"({"command":"retrieveVolume"})").status, kExitWatchUnreachable);
}

// With the player's eight remotes connected, `virelo-cli watch` is the ninth: it is refused, says why in a sentence
// and exits with the status of an error the player sent, whether its request went out before the refusal came or
// after it (then the refusal waits unread as the connection ends). A place freed takes the next one.
TEST(CliWatchCrosscheck, ANinthRemoteIsRefusedWithTheReason)
{
    CliWorld world;
    clitest::tool("ffmpeg -nostdin -f lavfi -i sine=frequency=440:duration=60 -ac 2 " +
                  clitest::quoted(world.documents() / "song.flac"));
    const pid_t player = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1"});
    const std::filesystem::path socket = world.file("runtime") / "virelo" / "watch.sock";

    std::vector<std::unique_ptr<watchkit::WatchKitClient>> remotes;
    for (size_t i = 0; i < watchkit::kMaxRemotes; ++i) {
        auto remote = std::make_unique<watchkit::WatchKitClient>();
        std::string error;
        // The first waits for the player to serve (its socket may be there before it listens).
        ASSERT_TRUE(librarytest::waitFor([&] { return remote->connect(socket, &error); }, std::chrono::seconds(20)))
            << error << "\n"
            << clitest::readText(world.file("err.txt"));
        const watchkit::WatchKitClient::Reply reply =
            remote->sendRequest({{"command", platform::PropertyValue("retrievePlayingState")}}, 10.0);
        ASSERT_TRUE(reply.ok) << "remote " << i << ": " << reply.error;
        remotes.push_back(std::move(remote));
    }
    const CliResult refused = watch(world, R"({"command":"retrieveVolume"})");
    EXPECT_EQ(refused.status, kExitWatchError) << refused.err;
    EXPECT_EQ(refused.err, "virelo-cli: the player has too many remotes: it serves 8 at most; close one and try "
                           "again\n");
    EXPECT_EQ(refused.out, "");

    remotes.front()->close();
    CliResult answered;
    EXPECT_TRUE(
        librarytest::waitFor([&] { return (answered = watch(world, R"({"command":"retrieveVolume"})")).status == 0; },
                             std::chrono::seconds(10)))
        << answered.err;

    kill(player, SIGTERM);
    EXPECT_EQ(world.wait(player).status, 128 + SIGTERM);
}

} // namespace
