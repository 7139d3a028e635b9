// The window programs when what they stand on goes away under them: the X server of their display ends (both end as
// their close button ends them, with one line that names the display and status 1, the player's settings saved and
// its marker of a running player removed). Runs the built programs on a virtual display of their own.
#include "app/main/VRLAppDelegate.h"

#include "platform/foundation/PropertyValue.h"

#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WindowWait.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#if defined(VIRELO_WATCH_PATH) && defined(VIRELO_CLI_PATH)

namespace
{

namespace fs = std::filesystem;

std::vector<std::string> lossLinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// The player's own volume as the settings file holds it (dB), or NaN.
double lossSavedMasterVolume(const fs::path& defaults)
{
    const auto saved = platform::PropertyValue::fromJson(testsupport::readTextFile(defaults));
    const platform::PropertyValue* settings = saved ? saved->find("Virelo Settings") : nullptr;
    const platform::PropertyValue* volume = settings != nullptr ? settings->find("Master Volume") : nullptr;
    if (volume == nullptr)
        return std::nan("");
    if (volume->realIf() != nullptr)
        return *volume->realIf();
    return volume->integerIf() != nullptr ? static_cast<double>(*volume->integerIf()) : std::nan("");
}

/// Shell lines that start a program in the background (its standard error to `err`) as $`var` and wait for its
/// window named `title`; `code` is the script's status when the window never shows.
std::string startWindowProgram(const char* path, const fs::path& err, const std::string& var, const char* title,
                               int code)
{
    return std::string("'") + path + "' 2> '" + err.string() + "' &\n" + var + "=$!\n" + "W=$(waitwin '" + title +
           "' | head -1)\n" + "[ -n \"$W\" ] || { kill $P $Q 2> /dev/null; exit " + std::to_string(code) + "; }\n";
}

// The player and the remote on one virtual display; the volume is set through the watch bridge and at once (before
// the player's own deferred save) the display's server is ended. Skipped when Xvfb or xdotool is missing.
TEST(WindowProgramDisplayLoss, BothProgramsEndAsTheirCloseButtonDoesWhenTheXServerEnds)
{
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        // The player's own volume in use, at full level.
        const std::string settings = R"({"Virelo Settings": {"Master Volume Enabled": 1, "Master Volume": 0.0}})";
        ASSERT_TRUE(testsupport::writeFile(defaults, settings.data(), settings.size()));
    }
    const fs::path marker = VRLAppDelegate::crashMarkerPath();
    const fs::path report = sandbox.root() / "report.txt", playerErr = sandbox.root() / "player-err.txt",
                   remoteErr = sandbox.root() / "remote-err.txt", script = sandbox.root() / "run.sh";
    std::string text = "R='" + report.string() + "'\nM='" + marker.string() + "'\nP=\nQ=\n" VIRELO_WAITWIN_FUNCTION;
    text += "echo \"DISPLAY $DISPLAY\" >> $R\n";
    text += startWindowProgram(VIRELO_APP_PATH, playerErr, "P", "^Virelo$", 3);
    text += startWindowProgram(VIRELO_WATCH_PATH, remoteErr, "Q", "^Virelo Watch$", 4);
    // A program that does not end by itself is killed after a while, so that the script goes on to tell.
    text += "( sleep 40; kill -KILL $P $Q 2> /dev/null ) > /dev/null 2>&1 &\n"
            "i=0\n"
            "until '" VIRELO_CLI_PATH "' watch '{\"command\":\"setMasterVolume\",\"masterVolume\":0.25}' "
            "> /dev/null 2>&1; do\n"
            "  i=$((i+1)); [ $i -gt 150 ] && { kill $P $Q; exit 5; }; sleep 0.1\n"
            "done\n"
            "[ -e \"$M\" ] && echo 'MARKED yes' >> $R\n"
            "kill -TERM $VIRELO_XVFB_PID\n"
            "wait $P\n"
            "echo \"PLAYER $?\" >> $R\n"
            "wait $Q\n"
            "echo \"REMOTE $?\" >> $R\n"
            "[ -e \"$M\" ] && echo 'MARKER_LEFT yes' >> $R\n"
            "exit 0\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() + " sh '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string playerErrors = testsupport::readTextFile(playerErr),
                      remoteErrors = testsupport::readTextFile(remoteErr);
    const std::string context =
        testsupport::readTextFile(report) + "\nplayer:\n" + playerErrors + "\nremote:\n" + remoteErrors;
    ASSERT_EQ(status, 0) << context;
    auto lines = testsupport::readKeyValueLines(report);
    const std::string display = lines["DISPLAY"];
    ASSERT_FALSE(display.empty()) << context;
    EXPECT_EQ(lines["PLAYER"], "1") << context;
    EXPECT_EQ(lines["REMOTE"], "1") << context;
    // One line each that names the display (the player also says how it plays: no sound card, no session bus
    // here), and nothing of Xlib's.
    const std::pair<const char*, std::string> programs[] = {{"virelo: ", playerErrors},
                                                            {"virelo-watch: ", remoteErrors}};
    for (const auto& [name, errors] : programs) {
        std::vector<std::string> naming;
        for (const std::string& line : lossLinesOf(errors)) {
            if (line.find("'" + display + "'") != std::string::npos || line.find(display + " ") != std::string::npos)
                naming.push_back(line);
            EXPECT_EQ(line.rfind(name, 0), 0u) << context;
        }
        ASSERT_EQ(naming.size(), 1u) << name << "\n" << context;
    }
    // The player ended cleanly (its marker gone, as after a close) with the volume set just before saved: the
    // remote's level 0 to 1 is -30 to 0 dB of the player's own volume.
    EXPECT_EQ(lines["MARKED"], "yes") << context;
    EXPECT_EQ(lines.count("MARKER_LEFT"), 0u) << "the display's loss left the marker\n" << context;
    EXPECT_NEAR(lossSavedMasterVolume(defaults), 30.0 * 0.25 - 30.0, 0.01) << context;
}

} // namespace

#endif // VIRELO_WATCH_PATH && VIRELO_CLI_PATH
