// The program's real window on a virtual display: it opens titled "Virelo" at 375 x 667 points of content, takes
// another portrait size, and its close button ends the program with the settings saved (a setting changed while
// it ran, through the watch bridge, is in defaults.json afterwards); minimised it saves what only the background
// and termination save (where playback stands); on a desktop with a window manager, its title bar's minimise button
// sends a playing player to the background and a resize from the desktop keeps it portrait. Skipped when Xvfb
// or xdotool is missing.
#include "tests/app/host/HostTestSupport.h"
#include "tests/app/main/WindowScript.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WindowWait.h"
#include "tests/support/XdgSandbox.h"

#include "platform/foundation/PropertyValue.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <optional>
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
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        std::ofstream(defaults) << R"({"Virelo Settings": {"Master Volume Enabled": 1, "Master Volume": 0.0}})";
    }
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   script = sandbox.root() / "run.sh";
    // Waits (up to 30 s, looking again while a window of the starting program goes) for the window, reports its size,
    // changes the volume through the watch bridge, resizes the window, asks the player again (it still answers), then
    // clicks the close button at the title bar's right end.
    const std::string text = "#!/bin/sh\n"
                             "R='" +
                             report.string() +
                             "'\n"
                             "'" VIRELO_APP_PATH "' 2> '" +
                             err.string() +
                             "' &\n"
                             "P=$!\n" VIRELO_WAITWIN_FUNCTION "W=$(waitwin '^Virelo$' | head -1)\n"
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
    const int status = testsupport::runCommand("timeout 120 " + testsupport::virtualDisplayCommand() + " sh '" +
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
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool") ||
        !testsupport::haveProgram("xprop") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "Xvfb, xdotool, xprop or openbox is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        // A position left by an earlier run: no list is chosen or resumed in this run, so no save replaces it.
        std::ofstream(defaults) << R"({"Virelo Settings": {"Master Volume Enabled": 1, "Master Volume": 0.0, )"
                                   R"("Current TimeBar Position": 0.5}})";
    }
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   script = sandbox.root() / "run.sh";
    // A window manager minimises and restores the window as a person would. A volume changed through the watch
    // bridge is written a moment later; where playback stands (the position) is not, as no list was chosen or
    // resumed in this run, nor by the save of entering the background (which the application delegate's tests
    // check in the process), which is known to have run when a volume changed as the window was minimised is in
    // the file. Coming back to the foreground counts a use of the rating prompt (saved with the rest when the player
    // ends).
    const std::string text = "#!/bin/sh\n"
                             "R='" +
                             report.string() +
                             "'\n"
                             "D='" +
                             defaults.string() +
                             "'\n"
                             "openbox > /dev/null 2>&1 &\n"
                             "WM=$!\n" VIRELO_WAITWM_FUNCTION "waitwm || { echo 'NOWM 1' >> $R; kill $WM; exit 6; }\n"
                             "'" VIRELO_APP_PATH "' 2> '" +
                             err.string() +
                             "' &\n"
                             "P=$!\n" VIRELO_WAITWIN_FUNCTION "W=$(waitwin '^Virelo$' | head -1)\n"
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
                             // Another volume, given as soon as the window is minimised. The player looks whether
                             // its window was minimised a quarter of a second after it lost the focus, and its
                             // background save then writes the volume; should the volume come later, its own write
                             // follows half a second after it. Either way the background save has run once the new
                             // volume is in the file (every save takes where playback stands along): then the
                             // position is looked at.
                             "V=$(grep '\"Master Volume\": ' \"$D\")\n"
                             "'" VIRELO_CLI_PATH "' watch '{\"command\":\"setMasterVolume\",\"masterVolume\":0.5}' "
                             "> /dev/null 2>&1 || { kill $P $WM; exit 5; }\n"
                             // The volume written before is gone from the file (the new one may be whole).
                             "newvolume() { grep -q '\"Master Volume\": ' \"$D\" && ! grep -qF \"$V\" \"$D\"; }\n"
                             "i=0\n"
                             "until newvolume; do\n"
                             "  i=$((i+1)); [ $i -gt 100 ] && break; sleep 0.1\n"
                             "done\n"
                             "newvolume && echo 'BACKGROUND_SAVED yes' >> $R\n"
                             "grep -q '\"Current TimeBar Position\": 0.5' \"$D\" && "
                             "echo 'POSITION_KEPT_IN_BACKGROUND yes' >> $R\n"
                             // The window looks at its minimised state on a timer of JUCE's, which a loaded machine
                             // may run late, after the volume's own write: restored before that look, the window
                             // would never have been in the background. A second's margin for it.
                             "sleep 1\n"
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
    const int status = testsupport::runCommand("timeout 120 " + testsupport::virtualDisplayCommand() + " sh '" +
                                               script.string() + "' > /dev/null 2>&1");
    ASSERT_EQ(status, 0) << testsupport::readTextFile(report) << "\nerrors:\n" << testsupport::readTextFile(err);
    auto lines = testsupport::readKeyValueLines(report);
    EXPECT_EQ(lines["VOLUME_SAVED"], "yes") << "the volume was not written while the window showed";
    EXPECT_EQ(lines["POSITION_KEPT"], "yes") << "the position was written before the window was minimised";
    EXPECT_EQ(lines["BACKGROUND_SAVED"], "yes") << "the volume changed as the window was minimised was not saved";
    EXPECT_EQ(lines["POSITION_KEPT_IN_BACKGROUND"], "yes") << "the background save wrote a position of no list";
    EXPECT_EQ(lines["EXIT"], std::to_string(128 + SIGTERM));
    const auto saved = platform::PropertyValue::fromJson(testsupport::readTextFile(defaults));
    ASSERT_TRUE(saved.has_value());
    const platform::PropertyValue* uses = saved->find("RatingPrompt:Uses");
    ASSERT_NE(uses, nullptr);
    EXPECT_EQ(uses->toJson(), "2");  // the launch and the return to the foreground
#endif
}

// The window on a desktop (openbox), used as a person uses it, in one run of the program that the cases below look
// at: a song played; a click on the title bar's minimise button, which iconifies the window with the song playing on
// in the background, and the window restored; then resizes asked from outside (a landscape size, a tiny one, a large
// one) and an Alt + right-drag of the window manager's, each ending in a portrait window within the limits the window
// manager was told. Skipped when Xvfb, xdotool, xprop, xwininfo, openbox or ImageMagick's import is missing.

/// What the run left: its report ("KEY value" lines), the window's size hints as xprop shows them, the user
/// defaults as entering the background wrote them and as the end of the program left them.
struct DesktopRun {
    int status = -1;
    std::map<std::string, std::string> lines;
    std::string report, hints, errors, savedInBackground, savedAtTheEnd;

    std::string context() const { return report + "\nhints:\n" + hints + "\nerrors:\n" + errors; }
};

constexpr double kSongSeconds = 60;
constexpr double kSecondsMinimised = 1.5;

DesktopRun runOnDesktop()
{
    using namespace windowscript;
    DesktopRun run;
    testsupport::XdgSandbox sandbox;
    hosttest::writeToneWav(sandbox.documents() / "Desktop" / "tone.wav", 16, 44100.0, kSongSeconds, 440.0);
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        // The tutorial was seen; a position left by an earlier run, which the next save replaces.
        std::ofstream(defaults) << R"({"Tutorial Already displayed": true, "Virelo Settings": )"
                                   R"({"Repeat": 0, "Current TimeBar Position": 0.5}})";
    }
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   hints = sandbox.root() / "hints.txt", background = sandbox.root() / "background.json",
                   script = sandbox.root() / "run.sh";
#if defined(VIRELO_CLI_PATH)
    const std::string cli = "'" VIRELO_CLI_PATH "'";
#else
    const std::string cli = "false"; // never run: the cases skip without the command-line player
#endif
    std::string s = "R='" + report.string() + "'\nD='" + defaults.string() + "'\n";
    s += kScreenFunctions;
    // pos: the stored position, as written; ask W H TAG: a size asked from outside (again while the window keeps
    // its size: the window manager may pass over a request while the window settles), and the size it took.
    s += "pos() { tr -d ' \\n' < \"$D\" | grep -o '\"CurrentTimeBarPosition\":[^,]*'; }\n"
         "ask() {\n"
         "  eval $(xdotool getwindowgeometry --shell $W); O=\"$WIDTH $HEIGHT\"; i=0\n"
         "  while [ \"$WIDTH $HEIGHT\" = \"$O\" ] && [ $i -lt 5 ]; do\n"
         "    i=$((i+1)); xdotool windowsize $W $1 $2; sleep 0.5\n"
         "    eval $(xdotool getwindowgeometry --shell $W)\n"
         "  done\n"
         "  echo \"$3 $WIDTH $HEIGHT\" >> $R\n"
         "}\n";
    s += "openbox > /dev/null 2>&1 &\nWM=$!\n" VIRELO_WAITWM_FUNCTION
         "waitwm || { echo 'NOWM 1' >> $R; kill $WM; exit 7; }\n";
    s += launchLines(err);
    // The title bar's height: the window less its content and border.
    s += "echo \"OPENED $WIDTH $HEIGHT\" >> $R\nT=$((HEIGHT-667-2*B))\n";
    s += playFirstHiResSongLines(songsListPlaces());
    s += waitInScript(cli + " watch '{\"command\":\"retrievePlayingState\"}' 2>/dev/null | grep -q '\"playing\":true'",
                      "NOPLAY", 6);
    s += "xprop -id $W WM_NORMAL_HINTS > '" + hints.string() + "'\n";
    // From here a wait that ends unmet is noted and the run goes on: each case looks at what it needs.
    s +=
        "note() { i=0; until $1; do i=$((i+1)); [ $i -gt 50 ] && { echo \"$2 1\" >> $R; return; }; sleep 0.2; done; }\n"
        "iconic() { xprop -id $W WM_STATE | grep -q 'state: Iconic'; }\n"
        "normal() { xprop -id $W WM_STATE | grep -q 'state: Normal'; }\n"
        "saved() { [ \"$(pos)\" != \"$BEFORE\" ]; }\n"
        "foreground() { grep -Eq '\"RatingPrompt:Uses\": 2([^0-9]|$)' \"$D\"; }\n";
    // The minimise button, in the window as it opened (its title bar laid out long since): the title bar's buttons
    // are 1.2 title bar heights wide, close at the right end and minimise beside it.
    s += "BW=$((T*12/10))\nBEFORE=$(pos)\n"
         "xdotool mousemove $((X+WIDTH-B-BW-BW/2)) $((Y+B+T/2)) click 1\n"
         "note iconic NOTICONIC\n"
         "echo \"MINIMISED $(xwininfo -id $W | sed -n 's/.*Map State: //p')\" >> $R\n";
    // Entering the background writes where playback stands.
    s += "note saved NOTSAVED\ncp \"$D\" '" + background.string() + "'\n";
    s += "echo \"STATE_MINIMISED $(" + cli + " watch '{\"command\":\"retrievePlayingState\"}')\" >> $R\n";
    s += "sleep " + std::to_string(kSecondsMinimised) + "\niconic && echo 'STILL_MINIMISED yes' >> $R\n";
    // Restored as a desktop's task list does it; coming back to the foreground counts a use of the rating prompt.
    s += "xdotool windowactivate --sync $W\nnote normal NOTRESTORED\n"
         "echo \"RESTORED $(xwininfo -id $W | sed -n 's/.*Map State: //p')\" >> $R\n"
         "note foreground NOFOREGROUND\n";
    s += "ask 800 400 LANDSCAPE\nask 200 200 TINY\n";
    // Alt + right-drag from near the bottom-right corner, right and up: the window manager's own resize.
    s += "eval $(xdotool getwindowgeometry --shell $W)\n"
         "xdotool mousemove $((X+WIDTH-20)) $((Y+HEIGHT-20)) keydown alt mousedown 3\nsleep 0.2\n"
         "xdotool mousemove $((X+WIDTH+200)) $((Y+HEIGHT-100))\nsleep 0.2\n"
         "xdotool mousemove $((X+WIDTH+450)) $((Y+HEIGHT-150))\nsleep 0.3\n"
         "xdotool mouseup 3 keyup alt\nsleep 0.7\n"
         "eval $(xdotool getwindowgeometry --shell $W)\necho \"DRAGGED $WIDTH $HEIGHT\" >> $R\n";
    s += "ask 1200 1000 LARGE\n";
    s += "kill -TERM $P\nwait $P\necho \"EXIT $?\" >> $R\nkill $WM\n";
    if (!testsupport::writeFile(script, s.data(), s.size()))
        return run;
    run.status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() + " bash '" +
                                         script.string() + "' > /dev/null 2>&1");
    run.lines = testsupport::readKeyValueLines(report);
    run.report = testsupport::readTextFile(report);
    run.hints = testsupport::readTextFile(hints);
    run.errors = testsupport::readTextFile(err);
    run.savedInBackground = testsupport::readTextFile(background);
    run.savedAtTheEnd = testsupport::readTextFile(defaults);
    return run;
}

/// Runs the program once for every case that looks at it.
const DesktopRun& desktopRun()
{
    static const DesktopRun run = runOnDesktop();
    return run;
}

[[maybe_unused]] std::optional<std::string> missingDesktopTool()
{
    if (!testsupport::haveVirtualDisplay())
        return std::string("Xvfb");
    for (const char* tool : {"xdotool", "xprop", "xwininfo", "openbox", "import"})
        if (!testsupport::haveProgram(tool))
            return tool;
    return std::nullopt;
}

/// The stored position (a fraction of the song) in the user defaults' text; -1 when there is none.
double storedPosition(const std::string& json)
{
    const auto saved = platform::PropertyValue::fromJson(json);
    const platform::PropertyValue* settings = saved ? saved->find("Virelo Settings") : nullptr;
    const platform::PropertyValue* position =
        settings != nullptr ? settings->find("Current TimeBar Position") : nullptr;
    if (position == nullptr)
        return -1;
    if (const platform::PropertyValue* real = position->find("$real"); real != nullptr && real->realIf() != nullptr)
        return *real->realIf();
    if (position->realIf() != nullptr)
        return *position->realIf();
    return position->integerIf() != nullptr ? static_cast<double>(*position->integerIf()) : -1;
}

/// A width and a height from the report ("W H"), or from xprop's "W by H".
CGSize sizeOf(const std::string& text)
{
    std::istringstream in(text);
    double width = 0, height = 0;
    std::string by;
    if (text.find(" by ") != std::string::npos)
        in >> width >> by >> height;
    else
        in >> width >> height;
    return {width, height};
}

/// A size hint as xprop shows it ("program specified minimum size: 322 by 508"): what follows `name`.
std::string hint(const std::string& hints, const std::string& name)
{
    std::istringstream lines(hints);
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find(name + ": "); at != std::string::npos)
            return line.substr(at + name.size() + 2);
    return {};
}

/// What the window draws around its content (border and title bar): the opened window less its 375 x 667 points.
CGSize frameOf(const DesktopRun& run)
{
    const CGSize opened = sizeOf(run.lines.at("OPENED"));
    return {opened.width - 375, opened.height - 667};
}

class MainWindowOnADesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if !defined(VIRELO_CLI_PATH)
        GTEST_SKIP() << "the command-line player is not built";
#else
        if (const auto tool = missingDesktopTool())
            GTEST_SKIP() << *tool << " is missing";
        ASSERT_EQ(desktopRun().status, 0) << desktopRun().context();
#endif
    }
};

TEST_F(MainWindowOnADesktop, TheWindowManagerIsToldTheLimitsAndThePortraitShapesOfTheContent)
{
    const DesktopRun& run = desktopRun();
    const CGSize frame = frameOf(run);
    EXPECT_GT(frame.height, 20) << "the title bar";
    EXPECT_EQ(sizeOf(hint(run.hints, "program specified base size")), frame) << run.context();
    EXPECT_EQ(sizeOf(hint(run.hints, "program specified minimum size")),
              (CGSize{UIWindow::minimumWidth + frame.width, UIWindow::minimumHeight + frame.height}))
        << run.context();
    EXPECT_EQ(sizeOf(hint(run.hints, "program specified maximum size")),
              (CGSize{UIWindow::maximumWidth + frame.width, UIWindow::maximumHeight + frame.height}))
        << run.context();
    // From the narrowest content (the least width at the greatest height) to a square.
    EXPECT_EQ(hint(run.hints, "program specified minimum aspect ratio"),
              std::to_string(UIWindow::minimumWidth) + "/" + std::to_string(UIWindow::maximumHeight))
        << run.context();
    EXPECT_EQ(hint(run.hints, "program specified maximum aspect ratio"), "1/1") << run.context();
}

/// A resize from the desktop, as the run made it: its line in the report, and the content it must end at when the
/// limits alone decide it.
struct DesktopResize {
    const char* name;
    const char* tag;
    std::optional<CGSize> exactContent;
};

// The cases share one run of the program (the parameterised suites of a program run apart from its other suites, so
// a table of them would start it again): a table looked at in a loop.
TEST_F(MainWindowOnADesktop, EveryResizeFromTheDesktopEndsInAPortraitWindowWithinTheLimits)
{
    const DesktopRun& run = desktopRun();
    const CGSize frame = frameOf(run);
    const DesktopResize resizes[] = {
        {"asked 800 x 400", "LANDSCAPE", std::nullopt},
        {"asked 200 x 200", "TINY", CGSize{UIWindow::minimumWidth, UIWindow::minimumHeight}},
        {"Alt + right-drag to the right and up", "DRAGGED", std::nullopt},
        {"asked 1200 x 1000", "LARGE", std::nullopt},
    };
    for (const DesktopResize& resize : resizes) {
        SCOPED_TRACE(resize.name);
        const auto line = run.lines.find(resize.tag);
        ASSERT_NE(line, run.lines.end()) << run.context();
        const CGSize window = sizeOf(line->second);
        const CGSize content{window.width - frame.width, window.height - frame.height};
        EXPECT_LE(content.width, content.height) << "a landscape window: " << line->second << "\n" << run.context();
        EXPECT_GE(content.width, UIWindow::minimumWidth) << run.context();
        EXPECT_LE(content.width, UIWindow::maximumWidth) << run.context();
        EXPECT_GE(content.height, UIWindow::minimumHeight) << run.context();
        EXPECT_LE(content.height, UIWindow::maximumHeight) << run.context();
        if (resize.exactContent) {
            EXPECT_EQ(content, *resize.exactContent) << run.context();
        }
    }
}

TEST_F(MainWindowOnADesktop, TheTitleBarsMinimiseButtonIconifiesTheWindowAndTheSongPlaysOnInTheBackground)
{
    const DesktopRun& run = desktopRun();
    auto lines = run.lines;
    // Iconified (its state as the window manager keeps it, and no longer shown), the song still playing.
    EXPECT_EQ(lines["MINIMISED"], "IsUnMapped") << run.context();
    EXPECT_EQ(lines["STILL_MINIMISED"], "yes") << run.context();
    EXPECT_NE(lines["STATE_MINIMISED"].find("\"playing\":true"), std::string::npos) << run.context();
    // Entering the background wrote where playback stood; at the end it stood later by at least the time the window
    // spent minimised: the song went on.
    const double atBackground = storedPosition(run.savedInBackground), atTheEnd = storedPosition(run.savedAtTheEnd);
    EXPECT_GE(atBackground, 0.0) << run.savedInBackground;
    EXPECT_LT(atBackground, 0.5) << "the position left by the earlier run is still there\n" << run.savedInBackground;
    EXPECT_GE((atTheEnd - atBackground) * kSongSeconds, kSecondsMinimised - 0.5)
        << "at the background " << atBackground << ", at the end " << atTheEnd << "\n"
        << run.context();
    // Restored: shown again, and back in the foreground (the rating prompt counted the return as a use).
    EXPECT_EQ(lines["RESTORED"], "IsViewable") << run.context();
    EXPECT_EQ(lines.count("NOFOREGROUND"), 0u) << run.context();
    EXPECT_EQ(lines["EXIT"], std::to_string(128 + SIGTERM)) << run.context();
}

} // namespace
