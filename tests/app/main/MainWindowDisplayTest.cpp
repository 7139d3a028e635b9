// The program's real window on a virtual display: it opens titled "Virelo" at 375 x 667 points of content, takes
// another portrait size, and its close button ends the program with the settings saved (a setting changed while
// it ran, through the watch bridge, is in defaults.json afterwards); minimised it saves what only the background
// and termination save (where playback stands). Skipped when xvfb-run or xdotool is missing.
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include "platform/foundation/PropertyValue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

TEST(MainWindowOnDisplay, OpensResizesAndClosesWithTheSettingsSaved)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    if (!testsupport::haveProgram("xvfb-run") || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        std::ofstream(defaults) << R"({"Virelo Settings": {"Master Volume Enabled": 1, "Master Volume": 0.0}})";
    }
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   script = sandbox.root() / "run.sh";
    // Waits (up to 30 s) for the window, reports its size, changes the volume through the watch bridge, resizes the
    // window, asks the player again (it still answers), then clicks the close button at the title bar's right end.
    const std::string text = "#!/bin/sh\n"
                             "R='" +
                             report.string() +
                             "'\n"
                             "'" VIRELO_APP_PATH "' 2> '" +
                             err.string() +
                             "' &\n"
                             "P=$!\n"
                             "W=$(timeout 30 xdotool search --sync --onlyvisible --name '^Virelo$' | head -1)\n"
                             "[ -n \"$W\" ] || { kill $P; exit 3; }\n"
                             "eval $(xdotool getwindowgeometry --shell $W)\n"
                             "echo \"OPENED $WIDTH $HEIGHT\" >> $R\n"
                             "i=0\n"
                             "until '" VIRELO_CLI_PATH
                             "' watch '{\"command\":\"setMasterVolume\",\"masterVolume\":0.25}' "
                             "> /dev/null 2>&1; do\n"
                             "  i=$((i+1)); [ $i -gt 100 ] && { kill $P; exit 4; }; sleep 0.1\n"
                             "done\n"
                             "xdotool windowsize --sync $W 420 800 || xdotool windowsize $W 420 800\n"
                             "eval $(xdotool getwindowgeometry --shell $W)\n"
                             "echo \"RESIZED $WIDTH $HEIGHT\" >> $R\n"
                             "echo \"VOLUME $('" VIRELO_CLI_PATH "' watch '{\"command\":\"retrieveVolume\"}')\" >> $R\n"
                             "xdotool mousemove $((X+WIDTH-16)) $((Y+14)) click 1\n"
                             "wait $P\n"
                             "echo \"EXIT $?\" >> $R\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand("timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' sh '" +
                                               script.string() + "' > /dev/null 2>&1");
    ASSERT_EQ(status, 0) << testsupport::readTextFile(report) << "\nerrors:\n" << testsupport::readTextFile(err);
    auto lines = testsupport::readKeyValueLines(report);
    // The content is 375 x 667; the frame adds a thin border and the title bar.
    int width = 0, height = 0;
    std::istringstream(lines["OPENED"]) >> width >> height;
    EXPECT_GE(width, 375);
    EXPECT_LE(width, 385);
    EXPECT_GE(height, 667 + 20);
    EXPECT_LE(height, 667 + 40);
    EXPECT_EQ(lines["RESIZED"], "420 800");
    EXPECT_EQ(lines["VOLUME"], R"({"masterVolume":0.25})");
    EXPECT_EQ(lines["EXIT"], "0");
    // Closing saved the settings, the changed volume with them.
    const auto saved = platform::PropertyValue::fromJson(testsupport::readTextFile(defaults));
    ASSERT_TRUE(saved.has_value());
    const platform::PropertyValue* settings = saved->find("Virelo Settings");
    ASSERT_NE(settings, nullptr);
    const platform::PropertyValue* volume = settings->find("Master Volume");
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(volume->realIf() != nullptr || volume->integerIf() != nullptr);
    const double level = volume->realIf() != nullptr ? *volume->realIf() : static_cast<double>(*volume->integerIf());
    EXPECT_LT(level, -1.0) << volume->toJson();
    EXPECT_NE(saved->find("application_version"), nullptr);
#endif
}

TEST(MainWindowOnDisplay, MinimiseAndRestoreAreBackgroundAndForeground)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    if (!testsupport::haveProgram("xvfb-run") || !testsupport::haveProgram("xdotool") ||
        !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "xvfb-run, xdotool or openbox is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        // A position left by an earlier run: with no song to resume, the next full save stores the start.
        std::ofstream(defaults) << R"({"Virelo Settings": {"Master Volume Enabled": 1, "Master Volume": 0.0, )"
                                   R"("Current TimeBar Position": 0.5}})";
    }
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   script = sandbox.root() / "run.sh";
    // A window manager minimises and restores the window as a person would. A volume changed through the watch
    // bridge is written a moment later; where playback stands (the position) is not, as no list was chosen or
    // resumed in this run: entering the background saves that too. Coming back to the foreground counts a use of the
    // rating prompt (saved with the rest when the player ends).
    const std::string text = "#!/bin/sh\n"
                             "R='" +
                             report.string() +
                             "'\n"
                             "D='" +
                             defaults.string() +
                             "'\n"
                             "openbox > /dev/null 2>&1 &\n"
                             "WM=$!\n"
                             "'" VIRELO_APP_PATH "' 2> '" +
                             err.string() +
                             "' &\n"
                             "P=$!\n"
                             "W=$(timeout 30 xdotool search --sync --onlyvisible --name '^Virelo$' | head -1)\n"
                             "[ -n \"$W\" ] || { kill $P $WM; exit 3; }\n"
                             "i=0\n"
                             "until '" VIRELO_CLI_PATH
                             "' watch '{\"command\":\"setMasterVolume\",\"masterVolume\":0.25}' "
                             "> /dev/null 2>&1; do\n"
                             "  i=$((i+1)); [ $i -gt 100 ] && { kill $P $WM; exit 4; }; sleep 0.1\n"
                             "done\n"
                             "i=0\n"
                             "until grep -q '\"Master Volume\": -' \"$D\"; do\n"
                             "  i=$((i+1)); [ $i -gt 100 ] && break; sleep 0.1\n"
                             "done\n"
                             "grep -q '\"Master Volume\": -' \"$D\" && echo 'VOLUME_SAVED yes' >> $R\n"
                             "grep -q '\"Current TimeBar Position\": 0.5' \"$D\" && echo 'POSITION_KEPT yes' >> $R\n"
                             "xdotool windowactivate --sync $W\n"
                             "sleep 0.3\n"
                             "xdotool windowminimize --sync $W\n"
                             "i=0\n"
                             "while grep -q '\"Current TimeBar Position\": 0.5' \"$D\"; do\n"
                             "  i=$((i+1)); [ $i -gt 100 ] && break; sleep 0.1\n"
                             "done\n"
                             "grep -q '\"Current TimeBar Position\": 0.5' \"$D\" || "
                             "echo 'SAVED_IN_BACKGROUND yes' >> $R\n"
                             "xdotool windowactivate --sync $W\n"
                             // The return to the foreground counts a use, written to defaults.json at once.
                             "i=0\n"
                             "until grep -Eq '\"RatingPrompt:Uses\": 2([^0-9]|$)' \"$D\"; do\n"
                             "  i=$((i+1)); [ $i -gt 100 ] && break; sleep 0.1\n"
                             "done\n"
                             "kill -TERM $P\n"
                             "wait $P\n"
                             "echo \"EXIT $?\" >> $R\n"
                             "kill $WM\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand("timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' sh '" +
                                               script.string() + "' > /dev/null 2>&1");
    ASSERT_EQ(status, 0) << testsupport::readTextFile(report) << "\nerrors:\n" << testsupport::readTextFile(err);
    auto lines = testsupport::readKeyValueLines(report);
    EXPECT_EQ(lines["VOLUME_SAVED"], "yes") << "the volume was not written while the window showed";
    EXPECT_EQ(lines["POSITION_KEPT"], "yes") << "the position was written before the window was minimised";
    EXPECT_EQ(lines["SAVED_IN_BACKGROUND"], "yes");
    EXPECT_EQ(lines["EXIT"], std::to_string(128 + SIGTERM));
    const auto saved = platform::PropertyValue::fromJson(testsupport::readTextFile(defaults));
    ASSERT_TRUE(saved.has_value());
    const platform::PropertyValue* uses = saved->find("RatingPrompt:Uses");
    ASSERT_NE(uses, nullptr);
    EXPECT_EQ(uses->toJson(), "2"); // the launch and the return to the foreground
#endif
}

// A resize from the desktop (the window manager's, not the window's own border) stops at the window's smallest
// portrait size: the window tells the window manager its limits, and keeps telling it after JUCE rewrites the
// window's hints. Skipped when xvfb-run, xdotool, xprop or openbox is missing.
TEST(MainWindowOnDisplay, TheWindowManagerStopsAResizeAtTheSmallestSize)
{
    if (!testsupport::haveProgram("xvfb-run") || !testsupport::haveProgram("xdotool") ||
        !testsupport::haveProgram("xprop") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "xvfb-run, xdotool, xprop or openbox is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   script = sandbox.root() / "run.sh";
    // The hints are read once the window has drawn itself (JUCE writes them anew then).
    const std::string text = "#!/bin/sh\n"
                             "R='" +
                             report.string() +
                             "'\n"
                             "openbox > /dev/null 2>&1 &\n"
                             "WM=$!\n"
                             "'" VIRELO_APP_PATH "' 2> '" +
                             err.string() +
                             "' &\n"
                             "P=$!\n"
                             "W=$(timeout 30 xdotool search --sync --onlyvisible --name '^Virelo$' | head -1)\n"
                             "[ -n \"$W\" ] || { kill $P $WM; exit 3; }\n"
                             "sleep 1\n"
                             "echo \"HINTS $(xprop -id $W WM_NORMAL_HINTS | sed -n 's/.*minimum size: //p')\" >> $R\n"
                             // Asked again while the window keeps its opening size (the window manager may pass
                             // over a request that comes while the window is still settling).
                             "eval $(xdotool getwindowgeometry --shell $W)\n"
                             "O=\"$WIDTH $HEIGHT\"\n"
                             "i=0\n"
                             "while [ \"$WIDTH $HEIGHT\" = \"$O\" ] && [ $i -lt 5 ]; do\n"
                             "  i=$((i+1)); xdotool windowsize $W 200 200; sleep 0.5\n"
                             "  eval $(xdotool getwindowgeometry --shell $W)\n"
                             "done\n"
                             "echo \"RESIZED $WIDTH $HEIGHT\" >> $R\n"
                             "kill -TERM $P\n"
                             "wait $P\n"
                             "echo \"EXIT $?\" >> $R\n"
                             "kill $WM\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand("timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' sh '" +
                                               script.string() + "' > /dev/null 2>&1");
    ASSERT_EQ(status, 0) << testsupport::readTextFile(report) << "\nerrors:\n" << testsupport::readTextFile(err);
    auto lines = testsupport::readKeyValueLines(report);
    const std::string context = testsupport::readTextFile(report) + "\nerrors:\n" + testsupport::readTextFile(err);
    // 320 points wide, 480 high and the title bar.
    int minWidth = 0, minHeight = 0;
    std::string by;
    std::istringstream(lines["HINTS"]) >> minWidth >> by >> minHeight;
    EXPECT_EQ(minWidth, 320) << context;
    EXPECT_GE(minHeight, 480 + 20) << context;
    EXPECT_LE(minHeight, 480 + 40) << context;
    int width = 0, height = 0;
    std::istringstream(lines["RESIZED"]) >> width >> height;
    EXPECT_EQ(width, 320) << context;
    EXPECT_EQ(height, minHeight) << context;
    EXPECT_EQ(lines["EXIT"], std::to_string(128 + SIGTERM)) << context;
}

} // namespace
