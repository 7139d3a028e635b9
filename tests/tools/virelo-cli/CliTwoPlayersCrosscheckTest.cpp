// Two real command-line players at once: X plays A and serves the watch socket; Y, started beside it, plays B then C
// and serves the socket once X has ended. What the user sends to Y through the remote is stored as the user's word:
// a preset chosen there stores Y's playback record with it (Y's list, though X's save as it ended came later than
// Y's own save of its list), and the equaliser switched off there is stored off, though Y's copy of the settings,
// read before X switched it on, held off already. Songs are made by sox and played into ALSA's `file` plugin.
#include "tests/support/LibraryFixtures.h"
#include "tests/support/StoredPlayback.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include "platform/foundation/PropertyValue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace clitwoplayers
{

namespace fs = std::filesystem;

using clitest::CliWorld;
using platform::PropertyValue;

fs::path defaultsFile(const CliWorld& world)
{
    return world.file("config") / "virelo" / "defaults.json";
}

/// The stored settings file of a snapshot (null when there is none).
PropertyValue storedIn(const fs::path& file)
{
    return PropertyValue::fromJson(clitest::readText(file)).value_or(PropertyValue());
}

/// A world with the songs A, B and C, and the script that starts X (A) and Y (B, C) as the test's start describes;
/// `then` goes on from there. Runs it and returns its report.
class TwoPlayers
{
public:
    TwoPlayers()
    {
        fs::create_directories(world.documents() / "Album");
        for (const char* name : {"A", "B", "C"})
            clitest::tool("sox -n -r 44100 -b 16 -c 2 " +
                          clitest::quoted(world.documents() / "Album" / (std::string(name) + ".wav")) +
                          " synth 60 sine 440 vol 0.3");
        const std::string config = testsupport::captureConfiguration("/dev/null");
        testsupport::writeFile(world.file("two.conf"), config.data(), config.size());
    }

    std::map<std::string, std::string> run(const std::string& then)
    {
        const std::string root = world.file("").string();
        std::string s = "R='" + world.file("report.txt").string() + "'\nCLI='" VIRELO_CLI_PATH "'\ncd '" + root + "'\n";
        s += "export XDG_DATA_HOME='" + world.file("data").string() + "' XDG_CONFIG_HOME='" +
             world.file("config").string() + "' XDG_CACHE_HOME='" + world.file("cache").string() +
             "' XDG_RUNTIME_DIR='" + world.file("runtime").string() + "' ALSA_CONFIG_PATH='" +
             world.file("two.conf").string() + "' DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent\n";
        s += "until_for() { _end=$(( $(date +%s) + $1 )); shift; until \"$@\"; do [ $(date +%s) -ge $_end ] && return "
             "1; "
             "sleep 0.1; done; }\n";
        s += "served() { \"$CLI\" watch '{\"command\":\"retrieveVolume\"}' > /dev/null 2>&1; }\n";
        s += "stored() { tr -d ' \\n\\t' < '" + defaultsFile(world).string() + "' 2>/dev/null | grep -qF \"$1\"; }\n";
        s += "fail() { echo \"$1 1\" >> $R; kill -KILL $X $Y 2> /dev/null; exit 3; }\n";
        s += "\"$CLI\" play --device " + std::string(testsupport::kCapturePcm) +
             " Album/A.wav > x-out.txt 2> x-err.txt &\nX=$!\n";
        s += "until_for 60 grep -q '^playing' x-out.txt || fail NOX\n";
        s += "until_for 60 served || fail NOSERVE\n";
        s += "\"$CLI\" play --device " + std::string(testsupport::kCapturePcm) +
             " Album/B.wav Album/C.wav > y-out.txt 2> y-err.txt &\nY=$!\n";
        s += "until_for 60 grep -q '^playing' y-out.txt || fail NOY\n";
        s += "until_for 60 grep -q 'watch bridge' y-err.txt || fail NOWAIT\n";
        // Y's list, chosen as it started, is in the file.
        s += "sleep 1\n";
        s += then;
        s += "\"$CLI\" library > library.txt 2> /dev/null\n";
        const fs::path script = world.file("run.sh");
        EXPECT_TRUE(testsupport::writeFile(script, s.data(), s.size()));
        status = testsupport::runCommand("timeout 200 bash '" + script.string() + "' > /dev/null 2>&1");
        return testsupport::readKeyValueLines(world.file("report.txt"));
    }

    std::string context() const
    {
        return testsupport::readTextFile(world.file("report.txt")) + "\nX:\n" +
               testsupport::readTextFile(world.file("x-out.txt")) + testsupport::readTextFile(world.file("x-err.txt")) +
               "\nY:\n" + testsupport::readTextFile(world.file("y-out.txt")) +
               testsupport::readTextFile(world.file("y-err.txt")) + "\nsettings:\n" +
               testsupport::readTextFile(defaultsFile(world));
    }

    std::string snapshot(const std::string& name) const
    {
        return "cp '" + defaultsFile(world).string() + "' '" + world.file(name).string() + "'\n";
    }

    CliWorld world;
    int status = -1;
};

// X ends last (SIGTERM: its save as it ends stores A); a preset chosen through the remote, which Y now serves, is a
// choice of Y's user and stores Y's record with it; Y is then killed, with no save as it ends. The next start goes on
// with B in Y's list, not with A.
TEST(CliTwoPlayersCrosscheck, APresetChosenThroughTheRemoteStoresThePlayersRecordWithIt)
{
    TwoPlayers two;
    std::string then = "kill -TERM $X\nwait $X\necho \"X_EXIT $?\" >> $R\n";
    then += two.snapshot("after-x.json");
    then += "until_for 60 served || fail NOTAKEOVER\n";
    then += "\"$CLI\" watch '{\"command\":\"selectPresetEQ\",\"index\":3}' > /dev/null 2>&1 || fail NOPRESET\n";
    then += "until_for 20 stored '\"EQ:Name\"' || fail NOEQ\n";
    then += "kill -KILL $Y\nwait $Y\n";
    then += two.snapshot("after-y.json");
    const auto reported = two.run(then);
    ASSERT_EQ(two.status, 0) << two.context();
    EXPECT_EQ(reported.at("X_EXIT"), std::to_string(128 + SIGTERM)) << two.context();

    const auto ids = testsupport::libraryIdentifiersIn(two.world.file("library.txt"));
    ASSERT_EQ(ids.size(), 3u) << two.context();
    const uint64_t a = ids.at("Album/A.wav"), b = ids.at("Album/B.wav"), c = ids.at("Album/C.wav");
    ASSERT_EQ(testsupport::storedPlaybackIn(two.world.file("after-x.json")).current, a) << "X's save ended last\n"
                                                                                        << two.context();
    const testsupport::StoredPlayback playback = testsupport::storedPlaybackIn(two.world.file("after-y.json"));
    EXPECT_EQ(playback.current, b) << "the next start does not go on with Y's song\n" << two.context();
    EXPECT_EQ(playback.order, (std::vector<uint64_t>{b, c})) << two.context();
}

// X switches the equaliser on through the remote and ends; Y, whose copy of the settings was read before that (off),
// serves the remote now and the user switches the equaliser off there. The file says off, also after Y's end.
TEST(CliTwoPlayersCrosscheck, TheSwitchSetThroughTheRemoteIsStoredThoughThePlayersCopyHeldItAlready)
{
    TwoPlayers two;
    std::string then = "\"$CLI\" watch '{\"command\":\"setEQSwitch\",\"value\":true}' > /dev/null 2>&1 || fail NOON\n";
    then += "until_for 20 stored '\"EQ:Switch\":true' || fail NOTSTOREDON\n";
    then += "kill -TERM $X\nwait $X\necho \"X_EXIT $?\" >> $R\n";
    then += "until_for 60 served || fail NOTAKEOVER\n";
    then += "\"$CLI\" watch '{\"command\":\"setEQSwitch\",\"value\":false}' > /dev/null 2>&1 || fail NOOFF\n";
    then += "until_for 10 stored '\"EQ:Switch\":false' || echo 'OFF_NOT_STORED 1' >> $R\n";
    then += "kill -TERM $Y\nwait $Y\necho \"Y_EXIT $?\" >> $R\n";
    const auto reported = two.run(then);
    ASSERT_EQ(two.status, 0) << two.context();
    EXPECT_EQ(reported.count("OFF_NOT_STORED"), 0u) << "the switch was not stored while Y played\n" << two.context();
    EXPECT_EQ(reported.at("Y_EXIT"), std::to_string(128 + SIGTERM)) << two.context();
    const PropertyValue stored = storedIn(defaultsFile(two.world));
    const PropertyValue* eqSwitch = stored.find("EQ:Switch");
    ASSERT_NE(eqSwitch, nullptr) << two.context();
    EXPECT_EQ(eqSwitch->toBool(), false) << "the next start has the equaliser on\n" << two.context();
}

} // namespace clitwoplayers
