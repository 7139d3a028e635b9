// Two real players started close together on a virtual display: exactly one keeps running with one window, and the
// other hands over (its song, when it has one, reaches the running player's library folder) and exits 0. The
// window's class is the one the desktop entry names. Skipped when Xvfb, xdotool or xprop is missing.
#include "tests/support/ParamName.h"
#include "tests/support/SongFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WindowWait.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

/// The value of a key of the desktop entry.
std::string desktopValue(const std::string& key)
{
    std::istringstream in(
        testsupport::readTextFile(fs::path(VIRELO_SOURCE_DIR) / "resources" / "linux" / "org.virelo.player.desktop"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

struct TwoStartsCase {
    std::string name;
    const char* delay;  ///< seconds between the two starts (as the shell's sleep takes them)
    bool secondHasSong; ///< the second start is `virelo song.flac`
};

void PrintTo(const TwoStartsCase& c, std::ostream* os)
{
    *os << c.name;
}

class TwoStarts : public ::testing::TestWithParam<TwoStartsCase>
{
};

} // namespace

TEST_P(TwoStarts, ExactlyOnePlayerRunsAndTheOtherHandsOver)
{
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool") ||
        !testsupport::haveProgram("xprop") || !testsupport::haveProgram("bash"))
        GTEST_SKIP() << "Xvfb, xdotool, xprop or bash is missing";
    const TwoStartsCase& c = GetParam();
    testsupport::XdgSandbox sandbox;
    const fs::path song = sandbox.root() / "outside" / "song.flac";
    fs::create_directories(song.parent_path());
    ASSERT_TRUE(testsupport::writeSongFile(song, "SONG"));
    const fs::path copy = sandbox.documents() / "song.flac";
    const fs::path report = sandbox.root() / "report.txt", errFirst = sandbox.root() / "err-first.txt",
                   errSecond = sandbox.root() / "err-second.txt", script = sandbox.root() / "run.sh";
    const std::string app = "'" VIRELO_APP_PATH "'";
    // Starts the two, waits until one of them has ended (at most 60 s), then looks at the one left: its windows,
    // their class, and (for a handed song) the copy in Documents; ends it with SIGTERM.
    const std::string text =
        "R='" + report.string() + "'\n" + app + " 2> '" + errFirst.string() + "' &\n" + "A=$!\n" + "sleep " + c.delay +
        "\n" + app + (c.secondHasSong ? " '" + song.string() + "'" : std::string()) + " 2> '" + errSecond.string() +
        "' &\n"
        "B=$!\n"
        "i=0\n"
        "while kill -0 $A 2> /dev/null && kill -0 $B 2> /dev/null; do\n"
        "  i=$((i+1)); [ $i -gt 600 ] && break; sleep 0.1\n"
        "done\n"
        "if kill -0 $A 2> /dev/null && kill -0 $B 2> /dev/null; then\n"
        "  echo 'BOTH running' >> $R\n"
        "  echo \"WINDOWS $(xdotool search --onlyvisible --name '^Virelo$' | grep -c .)\" >> $R\n"
        "  kill -TERM $A $B; wait $A; wait $B; exit 0\n"
        "fi\n"
        "if kill -0 $A 2> /dev/null; then S=$A; G=$B; echo 'ENDED second' >> $R; else S=$B; G=$A; "
        "echo 'ENDED first' >> $R; fi\n"
        "wait $G\n"
        "echo \"ENDED_EXIT $?\" >> $R\n" VIRELO_WAITWIN_FUNCTION "W=$(waitwin '^Virelo$')\n"
        "sleep 1\n"
        "W=$(xdotool search --onlyvisible --name '^Virelo$')\n"
        "echo \"WINDOWS $(echo \"$W\" | grep -c .)\" >> $R\n"
        "echo \"CLASS $(xprop -id $(echo \"$W\" | head -1) WM_CLASS | sed 's/^[^=]*= //')\" >> $R\n"
        "i=0\n"
        "while [ '" +
        std::string(c.secondHasSong ? "1" : "") + "' = 1 ] && [ ! -f '" + copy.string() +
        "' ]; do\n"
        "  i=$((i+1)); [ $i -gt 200 ] && break; sleep 0.1\n"
        "done\n"
        "kill -0 $S 2> /dev/null && echo 'SURVIVOR running' >> $R\n"
        "kill -TERM $S\n"
        "wait $S\n"
        "echo \"SURVIVOR_EXIT $?\" >> $R\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() + " bash '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string context = testsupport::readTextFile(report) + "\nfirst's errors:\n" +
                                testsupport::readTextFile(errFirst) + "\nsecond's errors:\n" +
                                testsupport::readTextFile(errSecond);
    ASSERT_EQ(status, 0) << context;
    auto lines = testsupport::readKeyValueLines(report);
    ASSERT_EQ(lines.count("BOTH"), 0u) << "two players ran at once\n" << context;
    // Which of the two ends depends on which reaches the instance lock first; either way one player runs, and a
    // song given to either reaches it.
    EXPECT_EQ(lines["ENDED_EXIT"], "0") << context;
    const std::string endedErrors = testsupport::readTextFile(lines["ENDED"] == "second" ? errSecond : errFirst);
    EXPECT_NE(endedErrors.find("the player already runs"), std::string::npos) << context;
    EXPECT_EQ(lines["WINDOWS"], "1") << context;
    EXPECT_EQ(lines["SURVIVOR"], "running") << context;
    EXPECT_EQ(lines["SURVIVOR_EXIT"], std::to_string(128 + SIGTERM)) << context;
    // WM_CLASS holds the instance name and the class; the desktop matches the class with StartupWMClass.
    const std::string wmClass = desktopValue("StartupWMClass");
    ASSERT_FALSE(wmClass.empty());
    EXPECT_EQ(lines["CLASS"], "\"" + wmClass + "\", \"" + wmClass + "\"") << context;
    if (c.secondHasSong) {
        EXPECT_EQ(testsupport::readTextFile(copy), testsupport::songFileText("flac", "SONG"))
            << "the handed song reached the running player's library folder\n"
            << context;
    }
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, TwoStarts,
                         ::testing::Values(TwoStartsCase{"StartedTogether", "0", false},
                                           TwoStartsCase{"SongThreeTenthsLater", "0.3", true},
                                           TwoStartsCase{"SongEightTenthsLater", "0.8", true}),
                         testsupport::indexedByName);

// A person starts the program again while it runs: its window comes back from the task bar, and from behind another
// window, un-minimised, on top and focused; the desktop's Raise (MPRIS, on a private session bus) does the same. A
// window manager (openbox) does what desktops do with the requests. Skipped when Xvfb, xdotool, xprop, openbox,
// xmessage or dbus-run-session is missing.
TEST(SecondStart, BringsTheRunningWindowToTheFrontAsTheDesktopsRaiseDoes)
{
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    for (const char* program : {"xdotool", "xprop", "openbox", "xmessage", "dbus-run-session", "bash"})
        if (!testsupport::haveProgram(program))
            GTEST_SKIP() << program << " is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   errSecond = sandbox.root() / "err-second.txt", script = sandbox.root() / "run.sh";
    const std::string app = "'" VIRELO_APP_PATH "'";
    // state W: "Iconic" or "Normal" ("none" before a window manager has it); active: whether W is the active window
    // and the top of the stack.
    const std::string text =
        "R='" + report.string() +
        "'\n"
        "state() { S=$(xprop -id $W WM_STATE | sed -n 's/.*window state: //p'); echo \"${S:-none}\"; }\n"
        "active() {\n"
        "  A=$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //'); T=$(xprop -root _NET_CLIENT_LIST_STACKING | "
        "sed 's/.*, //; s/.*# //')\n"
        "  [ $((A)) = $((W)) ] && [ $((T)) = $((W)) ] && echo yes || echo no\n"
        "}\n"
        "settle() { i=0; while [ \"$(state)\" != Normal ] || [ \"$(active)\" != yes ]; do i=$((i+1)); "
        "[ $i -gt 100 ] && break; sleep 0.05; done; }\n"
        "openbox > /dev/null 2>&1 &\n"
        "WM=$!\n" VIRELO_WAITWM_FUNCTION "waitwm || { echo 'NOWM 1' >> $R; kill $WM; exit 4; }\n"
        "echo 'WM_RUNS yes' >> $R\n" +
        app + " 2> '" + err.string() +
        "' &\n"
        "P=$!\n" VIRELO_WAITWIN_FUNCTION "W=$(waitwin '^Virelo$' | head -1)\n"
        "[ -n \"$W\" ] || { kill $P $WM; exit 3; }\n"
        // 1. Minimised once the window manager has the window (as a person can only minimise it then), then started
        // again without files.
        "i=0; while [ \"$(state)\" != Normal ]; do i=$((i+1)); [ $i -gt 200 ] && break; sleep 0.05; done\n"
        "echo \"MANAGED $(state)\" >> $R\n"
        "xdotool windowminimize --sync $W\n"
        "echo \"MINIMISED $(state)\" >> $R\n" +
        app + " 2> '" + errSecond.string() +
        "'\n"
        "echo \"SECOND_EXIT $?\" >> $R\n"
        "settle\n"
        "echo \"AFTER_SECOND $(state) $(active)\" >> $R\n"
        // 2. Behind another window that has the focus, then started again.
        "xmessage -geometry 600x900+0+0 'in front' &\n"
        "M=$!\n" VIRELO_WAITWIN_FUNCTION "waitwin '^xmessage$' 10 > /dev/null\n"
        "i=0; while [ \"$(active)\" = yes ]; do i=$((i+1)); [ $i -gt 100 ] && break; sleep 0.05; done\n"
        "echo \"COVERED $(active)\" >> $R\n" +
        app + " 2>> '" + errSecond.string() +
        "'\n"
        "settle\n"
        "echo \"AFTER_THIRD $(state) $(active)\" >> $R\n"
        // 3. The desktop's Raise, once the player is on the bus.
        "raise() { dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.virelo /org/mpris/MediaPlayer2 "
        "org.mpris.MediaPlayer2.Raise > /dev/null 2>&1; }\n"
        "i=0; until dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.virelo /org/mpris/MediaPlayer2 "
        "org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 string:CanRaise > $R.canraise 2>&1; do "
        "i=$((i+1)); [ $i -gt 100 ] && break; sleep 0.1; done\n"
        "grep -q 'boolean true' $R.canraise && echo 'CAN_RAISE yes' >> $R\n"
        "xdotool windowminimize --sync $W\n"
        "raise\n"
        "settle\n"
        "echo \"AFTER_RAISE $(state) $(active)\" >> $R\n"
        "kill -TERM $P\n"
        "wait $P\n"
        "echo \"EXIT $?\" >> $R\n"
        "kill $M $WM\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() +
                                               " dbus-run-session "
                                               "-- bash '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string context = testsupport::readTextFile(report) + "\nerrors:\n" + testsupport::readTextFile(err) +
                                "\nsecond's errors:\n" + testsupport::readTextFile(errSecond);
    ASSERT_EQ(status, 0) << context;
    auto lines = testsupport::readKeyValueLines(report);
    ASSERT_EQ(lines["MANAGED"], "Normal") << context;
    ASSERT_EQ(lines["MINIMISED"], "Iconic") << context;
    EXPECT_EQ(lines["SECOND_EXIT"], "0") << context;
    EXPECT_EQ(lines["AFTER_SECOND"], "Normal yes") << "restored, on top and focused\n" << context;
    ASSERT_EQ(lines["COVERED"], "no") << context;
    EXPECT_EQ(lines["AFTER_THIRD"], "Normal yes") << "in front of the other window and focused\n" << context;
    EXPECT_EQ(lines["CAN_RAISE"], "yes") << context;
    EXPECT_EQ(lines["AFTER_RAISE"], "Normal yes") << context;
    EXPECT_EQ(lines["EXIT"], std::to_string(128 + SIGTERM)) << context;
}
