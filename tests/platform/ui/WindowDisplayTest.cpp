// The real window on a virtual display: a click and a drag made by xdotool reach the view as one touch, at the
// points the view's transform gives; the wheel scrolls and the keyboard types into a text field, whose editor
// draws typed Japanese as a label draws the same text; a path typed into the document chooser's window is chosen;
// the chooser's filter list opens on one click and stays over its dialog when the dialog is raised, and one click
// on Cancel cancels; after JUCE reads the displays again the loop's rest keeping slows their rates once more, and
// JUCE's own paint timers of the windows tick at the slow rate; what the events waiting in Xlib's queue ask to
// repaint is painted by the same run of the loop's painting; a minimised window that a late window manager maps or
// focuses before it writes the window's state back to normal returns to the foreground once the state is normal.
// Skipped when Xvfb, xdotool or (for the drawing) ImageMagick's import is missing.
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIFont.h"

#include "tests/support/ImageInk.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Report {
    std::string what;
    double x = 0, y = 0;
};

[[maybe_unused]] std::vector<Report> readReports(const std::filesystem::path& file)
{
    std::vector<Report> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Report r;
        if (s >> r.what >> r.x >> r.y && r.what != "ready")
            out.push_back(r);
    }
    return out;
}

[[maybe_unused]] std::string slurp(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(UIWindowOnDisplay, MousePressDragAndReleaseArriveAsOneTouchInViewCoordinates)
{
#ifndef VIRELO_UI_PROBE_PATH
    GTEST_SKIP() << "the probe program is not built";
#else
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::TempDir dir;
    const auto out = dir.file("out.txt"), err = dir.file("err.txt"), script = dir.file("run.sh");
    // Waits (polling, up to 30 s) for the window to show, then presses at (90, 200) of the window's content, drags to
    // (30, 150) and releases there.
    const std::string text =
        "#!/bin/sh\n"
        "'" VIRELO_UI_PROBE_PATH "' > '" +
        out.string() + "' 2> '" + err.string() +
        "' &\n"
        "P=$!\n"
        "i=0\n"
        "while ! grep -q '^ready' '" +
        out.string() +
        "'; do\n"
        "  i=$((i+1)); [ $i -gt 300 ] && { kill $P; exit 3; }\n"
        "  kill -0 $P 2>/dev/null || exit 4\n"
        "  sleep 0.1\n"
        "done\n"
        "set -- $(grep '^ready' '" +
        out.string() +
        "')\n"
        "X=$2; Y=$3\n"
        "timeout 30 xdotool search --sync --onlyvisible --name 'Virelo probe' > /dev/null || exit 5\n"
        "xdotool mousemove $((X+90)) $((Y+200)) && sleep 0.2 && xdotool mousedown 1 && sleep 0.2\n"
        "xdotool mousemove $((X+30)) $((Y+150)) && sleep 0.2 && xdotool mouseup 1\n"
        "wait $P\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand(testsupport::virtualDisplayCommand() + " sh '" + script.string() +
                                               "' > /dev/null 2>&1");
    ASSERT_EQ(status, 0) << "probe output:\n" << slurp(out) << "\nerrors:\n" << slurp(err);
    const auto reports = readReports(out);
    ASSERT_GE(reports.size(), 2u) << slurp(out);
    // (90, 200) in the window: ((90 - 150) / 2 + 50, (200 - 230) / 2 + 30) = (20, 15) in the view.
    EXPECT_EQ(reports.front().what, "began");
    EXPECT_DOUBLE_EQ(reports.front().x, 20);
    EXPECT_DOUBLE_EQ(reports.front().y, 15);
    // (30, 150): ((30 - 150) / 2 + 50, (150 - 230) / 2 + 30) = (-10, -10), outside the view; the touch stays.
    EXPECT_EQ(reports.back().what, "ended");
    EXPECT_DOUBLE_EQ(reports.back().x, -10);
    EXPECT_DOUBLE_EQ(reports.back().y, -10);
    bool moved = false;
    for (const auto& r : reports)
        moved = moved || (r.what == "moved" && r.x == -10 && r.y == -10);
    EXPECT_TRUE(moved) << slurp(out);
#endif
}

TEST(UIWindowOnDisplay, WheelScrollsTheScrollViewAndTheKeyboardTypesIntoTheTextField)
{
#ifndef VIRELO_UI_PROBE_PATH
    GTEST_SKIP() << "the probe program is not built";
#else
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::TempDir dir;
    const auto out = dir.file("out.txt"), err = dir.file("err.txt"), script = dir.file("run.sh");
    // Three wheel steps down over the scroll view, a click into the text field, "abc" typed and Return.
    const std::string text =
        "#!/bin/sh\n"
        "'" VIRELO_UI_PROBE_PATH "' --controls > '" +
        out.string() + "' 2> '" + err.string() +
        "' &\n"
        "P=$!\n"
        "i=0\n"
        "while ! grep -q '^ready' '" +
        out.string() +
        "'; do\n"
        "  i=$((i+1)); [ $i -gt 300 ] && { kill $P; exit 3; }\n"
        "  kill -0 $P 2>/dev/null || exit 4\n"
        "  sleep 0.1\n"
        "done\n"
        "set -- $(grep '^ready' '" +
        out.string() +
        "')\n"
        "X=$2; Y=$3\n"
        "timeout 30 xdotool search --sync --onlyvisible --name 'Virelo probe' > /dev/null || exit 5\n"
        "xdotool mousemove $((X+180)) $((Y+150)) && sleep 0.2\n"
        "xdotool click 5 && sleep 0.1 && xdotool click 5 && sleep 0.1 && xdotool click 5 && sleep 0.3\n"
        "xdotool mousemove $((X+100)) $((Y+420)) && sleep 0.2 && xdotool click 1 && sleep 0.5\n"
        "i=0\n"
        "while ! grep -q '^editing' '" +
        out.string() +
        "'; do\n"
        "  i=$((i+1)); [ $i -gt 50 ] && { kill $P; exit 6; }\n"
        "  sleep 0.1\n"
        "done\n"
        // One key at a time, each once the field has taken the one before: keys that come together on a busy
        // machine reach the field as one change.
        "n=0\n"
        "for c in a b c; do\n"
        "  xdotool type \"$c\"\n"
        "  i=0\n"
        "  while ! grep -q \"^change $n 0 $c\\$\" '" +
        out.string() +
        "'; do\n"
        "    i=$((i+1)); [ $i -gt 100 ] && { kill $P; exit 8; }\n"
        "    sleep 0.1\n"
        "  done\n"
        "  n=$((n+1))\n"
        "done\n"
        "xdotool key Return\n"
        "i=0\n"
        "while kill -0 $P 2>/dev/null; do\n"
        "  i=$((i+1)); [ $i -gt 100 ] && { kill $P; exit 7; }\n"
        "  sleep 0.1\n"
        "done\n"
        "wait $P\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand(testsupport::virtualDisplayCommand() + " sh '" + script.string() +
                                               "' > /dev/null 2>&1");
    const std::string output = slurp(out);
    ASSERT_EQ(status, 0) << "probe output:\n" << output << "\nerrors:\n" << slurp(err);
    double scrolled = 0;
    std::vector<std::string> changes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "scrolled") {
            double x = 0, y = 0;
            words >> x >> y;
            EXPECT_EQ(x, 0);
            scrolled = std::max(scrolled, y);
        } else if (what == "change") {
            changes.push_back(line);
        }
    }
    EXPECT_GT(scrolled, 0) << output; // the wheel moved the content down the list
    EXPECT_EQ(changes, (std::vector<std::string>{"change 0 0 a", "change 1 0 b", "change 2 0 c"})) << output;
    EXPECT_NE(output.find("return abc"), std::string::npos) << output;
#endif
}

TEST(UIWindowOnDisplay, PathTypedIntoTheDocumentChooserIsChosen)
{
#if !defined(VIRELO_UI_PROBE_PATH) || !defined(VIRELO_KEYMAP_PATH)
    GTEST_SKIP() << "the probe program is not built";
#else
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::TempDir dir;
    const auto out = dir.file("out.txt"), err = dir.file("err.txt"), script = dir.file("run.sh");
    // A file in a folder the chooser does not start in (it starts in the home folder), with blanks and letters
    // outside ASCII in its name (lower-case ones: xdotool types capitals outside ASCII in lower case).
    const auto song = dir.file("Elsewhere/My Song ünï 曲.flac");
    std::filesystem::create_directories(song.parent_path());
    ASSERT_TRUE(testsupport::writeFile(song, "fLaC", 4));
    // Gives the path's characters keys of their own, waits for the chooser's window, types the path as a person would
    // and presses Return once the field holds it. xdotool types a character that no key has on a spare key bound for
    // the one stroke and unbound right after it: the probe, reading the stroke after the unbinding on a busy
    // machine, would find no character on that key, or the next one bound there.
    const std::string text =
        "#!/bin/sh\n"
        "'" VIRELO_KEYMAP_PATH "' '" +
        song.string() +
        "' || exit 9\n"
        "HOME='" +
        dir.path().string() + "' '" VIRELO_UI_PROBE_PATH "' --chooser > '" + out.string() + "' 2> '" + err.string() +
        "' &\n"
        "P=$!\n"
        "i=0\n"
        "while ! grep -q '^chooser' '" +
        out.string() +
        "'; do\n"
        "  i=$((i+1)); [ $i -gt 300 ] && { kill $P; exit 3; }\n"
        "  kill -0 $P 2>/dev/null || exit 4\n"
        "  sleep 0.1\n"
        "done\n"
        "W=$(timeout 30 xdotool search --sync --onlyvisible --name '^Import$' | head -1)\n"
        "[ -n \"$W\" ] || { kill $P; exit 5; }\n"
        // Keys go to the window that holds the input focus: typing before the chooser has it loses them.
        "i=0\n"
        "until [ \"$(xdotool getwindowfocus 2>/dev/null)\" = \"$W\" ]; do\n"
        "  i=$((i+1)); [ $i -gt 300 ] && { kill $P; exit 6; }\n"
        "  sleep 0.1\n"
        "done\n"
        "xdotool type --delay 30 '" +
        song.string() +
        "'\n"
        "i=0\n"
        "until grep -qxF 'name " +
        song.string() + "' '" + out.string() +
        "'; do\n"
        "  i=$((i+1)); [ $i -gt 300 ] && { kill $P; exit 8; }\n"
        "  sleep 0.1\n"
        "done\n"
        "xdotool key Return\n"
        "i=0\n"
        "while kill -0 $P 2>/dev/null; do\n"
        "  i=$((i+1)); [ $i -gt 300 ] && { kill $P; exit 7; }\n"
        "  sleep 0.1\n"
        "done\n"
        "wait $P\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand(testsupport::virtualDisplayCommand() + " sh '" + script.string() +
                                               "' > /dev/null 2>&1");
    const std::string output = slurp(out);
    ASSERT_EQ(status, 0) << "probe output:\n" << output << "\nerrors:\n" << slurp(err);
    EXPECT_NE(output.find("chosen " + song.string() + "\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("cancelled"), std::string::npos) << output;
#endif
}

/// A rectangle the probe reported ("what X Y W H" on the screen).
[[maybe_unused]] std::optional<juce::Rectangle<int>> placeOf(const std::string& output, const std::string& what)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        int x = 0, y = 0, w = 0, h = 0;
        if (words >> name >> x >> y >> w >> h && name == what)
            return juce::Rectangle<int>(x, y, w, h);
    }
    return std::nullopt;
}

/// Pixels that differ between two photographs of the same place, outside a band of rows.
[[maybe_unused]] int changedPixels(const juce::Image& a, const juce::Image& b, juce::Range<int> rowsLeftOut)
{
    int changed = 0;
    for (int y = 0; y < std::min(a.getHeight(), b.getHeight()); ++y) {
        if (rowsLeftOut.contains(y))
            continue;
        for (int x = 0; x < std::min(a.getWidth(), b.getWidth()); ++x)
            changed += a.getPixelAt(x, y) != b.getPixelAt(x, y);
    }
    return changed;
}

TEST(UIWindowOnDisplay, TheChoosersFilterListOpensOnOneClickAndStaysOverTheDialogThatIsRaised)
{
#ifndef VIRELO_UI_PROBE_PATH
    GTEST_SKIP() << "the probe program is not built";
#else
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    for (const char* tool : {"xdotool", "import"})
        if (!testsupport::haveProgram(tool))
            GTEST_SKIP() << tool << " is missing";
    testsupport::TempDir dir;
    const auto out = dir.file("out.txt"), err = dir.file("err.txt"), script = dir.file("run.sh"),
               before = dir.file("before.png"), open = dir.file("open.png"), closed = dir.file("closed.png");
    // Photographs the chooser's panel, clicks its filter box once and raises the dialog at once, as a window manager
    // does with a window that is clicked (JUCE asks it to on every press, and it may do so after the list has
    // shown); photographs the panel with the list open, clicks the box again to close the list, photographs the
    // panel again and clicks Cancel once.
    const std::string text = "#!/bin/sh\n"
                             "HOME='" +
                             dir.path().string() + "' '" VIRELO_UI_PROBE_PATH "' --chooser > '" + out.string() +
                             "' 2> '" + err.string() +
                             "' &\n"
                             "P=$!\n"
                             "i=0\n"
                             "while ! grep -q '^chooser' '" +
                             out.string() +
                             "'; do\n"
                             "  i=$((i+1)); [ $i -gt 300 ] && { kill $P; exit 3; }\n"
                             "  kill -0 $P 2>/dev/null || exit 4\n"
                             "  sleep 0.1\n"
                             "done\n"
                             "D=$(timeout 30 xdotool search --sync --onlyvisible --name '^Import$' | head -1)\n"
                             "[ -n \"$D\" ] || { kill $P; exit 5; }\n"
                             "set -- $(grep '^panel' '" +
                             out.string() +
                             "'); PANEL=\"$4x$5+$2+$3\"\n"
                             "set -- $(grep '^filter' '" +
                             out.string() +
                             "'); FX=$(($2+$4/2)); FY=$(($3+$5/2))\n"
                             "set -- $(grep '^cancel' '" +
                             out.string() +
                             "'); CX=$(($2+$4/2)); CY=$(($3+$5/2))\n"
                             "sleep 0.5\n"
                             "import -window root -crop $PANEL +repage '" +
                             before.string() +
                             "'\n"
                             "xdotool mousemove $FX $FY click 1\n"
                             "xdotool windowraise $D\n"
                             "sleep 0.7\n"
                             "import -window root -crop $PANEL +repage '" +
                             open.string() +
                             "'\n"
                             "xdotool mousemove $FX $FY click 1\n"
                             "sleep 0.7\n"
                             "import -window root -crop $PANEL +repage '" +
                             closed.string() +
                             "'\n"
                             "xdotool mousemove $CX $CY click 1\n"
                             "i=0\n"
                             "while kill -0 $P 2>/dev/null; do\n"
                             "  i=$((i+1)); [ $i -gt 100 ] && { kill $P; exit 7; }\n"
                             "  sleep 0.1\n"
                             "done\n"
                             "wait $P\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand(testsupport::virtualDisplayCommand() + " sh '" + script.string() +
                                               "' > /dev/null 2>&1");
    const std::string output = slurp(out);
    ASSERT_EQ(status, 0) << "probe output:\n" << output << "\nerrors:\n" << slurp(err);
    EXPECT_NE(output.find("cancelled"), std::string::npos) << "one click on Cancel cancels\n" << output;
    const auto panel = placeOf(output, "panel"), filter = placeOf(output, "filter");
    ASSERT_TRUE(panel && filter) << output;
    const juce::Image atRest = juce::ImageFileFormat::loadFrom(juce::File(before.string()));
    const juce::Image listOpen = juce::ImageFileFormat::loadFrom(juce::File(open.string()));
    const juce::Image listClosed = juce::ImageFileFormat::loadFrom(juce::File(closed.string()));
    ASSERT_TRUE(atRest.isValid() && listOpen.isValid() && listClosed.isValid());
    // The rows of the file-name field and the filter box change as the box takes the keyboard focus; the list of
    // two filters is at least two rows of 20 points, across most of the box's width.
    const int filterTop = filter->getY() - panel->getY();
    const juce::Range<int> focusRows(filterTop - 40, filterTop + filter->getHeight() + 2);
    EXPECT_GT(changedPixels(atRest, listOpen, focusRows), filter->getWidth() / 2 * 10)
        << "the list does not show over the dialog";
    EXPECT_LT(changedPixels(atRest, listClosed, focusRows), 50) << "the second click did not close the list";
#endif
}

TEST(UIWindowOnDisplay, JapaneseTypedIntoTheFieldIsDrawnLikeTheSameTextInALabel)
{
#ifndef VIRELO_UI_PROBE_PATH
    GTEST_SKIP() << "the probe program is not built";
#else
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    for (const char* tool : {"xdotool", "import"})
        if (!testsupport::haveProgram(tool))
            GTEST_SKIP() << tool << " is missing";
    testsupport::TempDir dir;
    const auto out = dir.file("out.txt"), err = dir.file("err.txt"), script = dir.file("run.sh"),
               shot = dir.file("shot.png");
    // Katakana, given keys of their own first: the keyboard has none for them, and a key xdotool binds for one stroke
    // only may be unbound before the probe reads the stroke on a busy machine.
    const std::string typed = "ートル";
    // A click into the field; once it edits, the katakana typed; once the field has them (and the label under it
    // shows them), the window's content is photographed; then Return.
    const std::string text =
        "#!/bin/sh\n"
        "'" VIRELO_KEYMAP_PATH "' '" +
        typed +
        "' || exit 9\n"
        "'" VIRELO_UI_PROBE_PATH "' --japanese > '" +
        out.string() + "' 2> '" + err.string() +
        "' &\n"
        "P=$!\n"
        "i=0\n"
        "while ! grep -q '^ready' '" +
        out.string() +
        "'; do\n"
        "  i=$((i+1)); [ $i -gt 300 ] && { kill $P; exit 3; }\n"
        "  kill -0 $P 2>/dev/null || exit 4\n"
        "  sleep 0.1\n"
        "done\n"
        "set -- $(grep '^ready' '" +
        out.string() +
        "')\n"
        "X=$2; Y=$3\n"
        "timeout 30 xdotool search --sync --onlyvisible --name 'Virelo probe' > /dev/null || exit 5\n"
        "xdotool mousemove $((X+100)) $((Y+420)) && sleep 0.2 && xdotool click 1\n"
        "i=0\n"
        "while ! grep -q '^editing' '" +
        out.string() +
        "'; do\n"
        "  i=$((i+1)); [ $i -gt 50 ] && { kill $P; exit 6; }\n"
        "  sleep 0.1\n"
        "done\n"
        "xdotool type --delay 100 '" +
        typed +
        "'\n"
        "i=0\n"
        "while ! grep -q '^text " +
        typed + "$' '" + out.string() +
        "'; do\n"
        "  i=$((i+1)); [ $i -gt 50 ] && { kill $P; exit 7; }\n"
        "  sleep 0.1\n"
        "done\n"
        "sleep 0.5\n"
        "import -window root -crop 375x667+$X+$Y +repage '" +
        shot.string() +
        "'\n"
        "xdotool key Return\n"
        "i=0\n"
        "while kill -0 $P 2>/dev/null; do\n"
        "  i=$((i+1)); [ $i -gt 100 ] && { kill $P; exit 8; }\n"
        "  sleep 0.1\n"
        "done\n"
        "wait $P\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand(testsupport::virtualDisplayCommand() + " sh '" + script.string() +
                                               "' > /dev/null 2>&1");
    const std::string output = slurp(out);
    ASSERT_EQ(status, 0) << "probe output:\n" << output << "\nerrors:\n" << slurp(err);
    EXPECT_NE(output.find("return " + typed), std::string::npos) << output;
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
    ASSERT_TRUE(image.isValid());
    // The text's width as labels lay it out; the field's caret, just after it, is left out.
    const auto font = UIFont::systemFontOfSize(17);
    ASSERT_NE(font, nullptr);
    const int width = (int)std::floor(platform::ui::TextLayout::width(juce::String::fromUTF8(typed.c_str()), *font));
    const auto inField = testsupport::inkOf(image, {20, 400, width, 40});
    const auto inLabel = testsupport::inkOf(image, {20, 460, width, 40});
    ASSERT_GT(inLabel.count(), 30) << "the label shows the text";
    EXPECT_LT(testsupport::inkMismatch(inField, inLabel, 1), 0.15);
#endif
}

TEST(UIWindowOnDisplay, TheLoopPaintsWhatQueuedEventsAskForAndKeepsJucesPaintTimersSlow)
{
#ifndef VIRELO_UI_PROBE_PATH
    GTEST_SKIP() << "the probe program is not built";
#else
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    testsupport::TempDir dir;
    const auto out = dir.file("out.txt"), err = dir.file("err.txt");
    const int status = testsupport::runCommand("timeout 120 " + testsupport::virtualDisplayCommand() +
                                               " '" VIRELO_UI_PROBE_PATH "' --loop > '" + out.string() + "' 2> '" +
                                               err.string() + "'");
    const std::string output = slurp(out);
    ASSERT_EQ(status, 0) << output << slurp(err);
    EXPECT_NE(output.find("queued-paint 1\n"), std::string::npos)
        << "the window uncovered was painted once by the run that found the expose queued: " << output;

    const auto at = output.find("rates ");
    ASSERT_NE(at, std::string::npos) << output;
    std::istringstream words(output.substr(at + 6));
    double real = 0, slowed = 0;
    std::string word;
    int first = -1, second = -1;
    words >> real >> slowed >> word >> first >> second;
    EXPECT_NE(real, 1.0) << "the display's own rate (or none) after JUCE read it again: " << output;
    EXPECT_EQ(slowed, 1.0) << output;
    EXPECT_EQ(first, 1) << "the windows were told once: " << output;
    EXPECT_EQ(second, 1) << "a second keeping has nothing to do: " << output;

    // JUCE's own paint timers of the windows, timed by their ticks: once a second, not at the display's rate (a
    // tick every 10 to 17 ms), from the moment the windows had what they were told.
    const auto timers = output.find("paint-timers ");
    ASSERT_NE(timers, std::string::npos) << output;
    std::istringstream timed(output.substr(timers + 13));
    int windows = 0;
    double firstTickMs = 0, betweenTicksMs = 0;
    timed >> windows >> word >> firstTickMs >> word >> betweenTicksMs;
    EXPECT_GE(windows, 3) << "the probe's window, the counted one and its cover: " << output;
    EXPECT_GE(firstTickMs, 500) << "a window's paint timer ticked soon after the keeping: " << output;
    EXPECT_GE(betweenTicksMs, 500) << "a window's paint timer ticks faster than the fallback rate: " << output;
#endif
}

#if defined(VIRELO_WM_STATE_PATH)
// Minimised as a manager does it: the state written iconic, the window unmapped (it loses the focus, and the window
// looks at its state a moment later); the steps wait until it has gone to the background.
const std::string kMinimised = "'" VIRELO_WM_STATE_PATH "' $W iconic || exit 13\n"
                               "xdotool windowunmap --sync $W || exit 11\n"
                               "waitfor background 1 100 || exit 12\n";

// The same, and the window mapped again at once, while the probe sleeps (stopped): it wakes to the minimised state,
// the unmap, the loss of the focus and the map all at once. JUCE looks now and then which window is active (at most
// 1.7 s apart once the focus has stayed put), and a look that found the window minimised while it still took it for
// focused would take in the loss of the focus before the map: the probe sleeps only once those looks have grown far
// apart, and only for as long as the state, the unmap and the map take.
const std::string kMinimisedAndMappedWhileTheProbeSleeps =
    "sleep 2\n"
    "kill -STOP $P\n"
    "until grep -q '^State:.T' /proc/$P/status; do sleep 0.01; done\n"
    "'" VIRELO_WM_STATE_PATH "' $W iconic || exit 13\n"
    "xdotool windowunmap --sync $W windowmap --sync $W || exit 11\n"
    "kill -CONT $P\n";
#endif

// A window manager may map a minimised window again before it writes the window's state back from iconic to normal,
// and the state changing tells the window nothing. Each case restores the window as such a late manager does, on a
// display without one: the script writes the state (virelo-wm-state) and maps, unmaps and focuses the window
// (xdotool) itself. `normal` writes the state normal.
struct LateManagerRestore {
    const char* name;
    // Shell steps run once the window is minimised (unmapped, its state iconic).
    const char* restore;
    // Whether the window is minimised as kMinimised does it, else as kMinimisedAndMappedWhileTheProbeSleeps.
    bool afterTheBackground = true;
};

const LateManagerRestore kLateManagerRestores[] = {
    // Mapped while still marked iconic; the state follows a moment later.
    {"MappedBeforeTheStateIsNormal", "xdotool windowmap --sync $W || exit 6\n"
                                     "sleep 0.5\n"
                                     "normal || exit 8\n"},
    // Mapped while still marked iconic, the state written only after the window's looks that follow the map (two
    // seconds), then focused: taking the focus shows the window. (On a loaded machine the looks can last until the
    // state is normal: the window then comes back before the focus, as in the case above.)
    {"FocusedAfterTheStateIsNormalLate", "xdotool windowmap --sync $W || exit 6\n"
                                         "sleep 3.5\n"
                                         "normal || exit 8\n"
                                         "sleep 0.5\n"
                                         "echo \"before-focus $(grep -cx foreground \"$OUT\")\" >> \"$STEPS\"\n"
                                         "xdotool windowfocus --sync $W || exit 7\n"},
    // Mapped again before the window has taken in that it lost the focus (which it learns a moment after the event),
    // then the state follows as in the first case. The probe sleeps while it is minimised and mapped again
    // (kMinimisedAndMappedWhileTheProbeSleeps): it finds the unmap, the focus loss and the map queued together, and
    // takes in the focus loss after the map, whatever the machine's speed. The state follows a moment after the map
    // has sent the window to the background (iconic still): later than the one look that the focus loss alone would
    // ask for, well within the looks of the map.
    {"MappedAgainBeforeTheFocusLossIsTakenIn",
     "waitfor background 1 100 || exit 12\n"
     "sleep 1\n"
     "normal || exit 8\n",
     false},
};

void PrintTo(const LateManagerRestore& restore, std::ostream* out)
{
    *out << restore.name;
}

class UIWindowOnDisplayLateManager : public ::testing::TestWithParam<LateManagerRestore>
{
};

TEST_P(UIWindowOnDisplayLateManager, AWindowRestoredBeforeTheManagerWritesItsStateComesBackToTheForeground)
{
#if !defined(VIRELO_UI_PROBE_PATH) || !defined(VIRELO_WM_STATE_PATH)
    GTEST_SKIP() << "the probe program or virelo-wm-state is not built";
#else
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool") ||
        !testsupport::haveProgram("xwininfo") || !testsupport::haveProgram("bash"))
        GTEST_SKIP() << "Xvfb, xdotool, xwininfo or bash is missing";
    testsupport::TempDir dir;
    const auto out = dir.file("out.txt"), err = dir.file("err.txt"), steps = dir.file("steps.txt"),
               script = dir.file("run.sh");
    const std::string text =
        std::string("#!/bin/bash\n"
                    "OUT='") +
        out.string() + "'; STEPS='" + steps.string() +
        "'\n"
        // The atom exists before the probe opens the display, as with a manager running (the server keeps it:
        // -noreset).
        "'" VIRELO_WM_STATE_PATH "' --intern || exit 9\n"
        "'" VIRELO_UI_PROBE_PATH "' --lifecycle > \"$OUT\" 2> '" +
        err.string() +
        "' &\n"
        "P=$!\n"
        "trap 'kill -CONT $P 2> /dev/null; kill $P 2> /dev/null' EXIT\n"
        // Polls every 0.1 s, up to TENTHS times, until the probe has printed WORD COUNT times.
        "waitfor() { # WORD COUNT TENTHS\n"
        "  local i=0\n"
        "  until [ \"$(grep -cx \"$1\" \"$OUT\")\" -ge \"$2\" ]; do\n"
        "    i=$((i+1)); [ $i -gt \"$3\" ] && return 1\n"
        "    kill -0 $P 2> /dev/null || return 1\n"
        "    sleep 0.1\n"
        "  done\n"
        "}\n"
        "i=0\n"
        "until grep -q '^window ' \"$OUT\"; do\n"
        "  i=$((i+1)); [ $i -gt 300 ] && exit 3\n"
        "  kill -0 $P 2> /dev/null || exit 4\n"
        "  sleep 0.1\n"
        "done\n"
        "W=$(sed -n 's/^window //p' \"$OUT\")\n"
        "xdotool windowfocus --sync $W || exit 5\n"
        "waitfor active 1 100 || exit 10\n"
        // JUCE counts a window focused (and so takes in the loss of its focus) once it has taken in a change of the
        // focus to it, which a window that took the focus itself as it opened may never have seen: the focus goes to
        // the root window and back until the window has gone inactive once, and it is active again.
        "ROOT=$(xwininfo -root | awk '/Window id:/ {print $4}')\n"
        "lastlook() { grep -x -e active -e inactive \"$OUT\" | tail -1; }\n"
        "i=0\n"
        "until [ \"$(grep -cx inactive \"$OUT\")\" -ge 1 ]; do\n"
        "  i=$((i+1)); [ $i -gt 25 ] && exit 14\n"
        "  xdotool windowfocus --sync $ROOT && sleep 0.2 && xdotool windowfocus --sync $W || exit 14\n"
        "  sleep 0.2\n"
        "done\n"
        "i=0\n"
        "until [ \"$(lastlook)\" = active ]; do\n"
        "  i=$((i+1)); [ $i -gt 100 ] && exit 15\n"
        "  sleep 0.1\n"
        "done\n" +
        (GetParam().afterTheBackground ? kMinimised : kMinimisedAndMappedWhileTheProbeSleeps) +
        "echo minimised >> \"$STEPS\"\n"
        "normal() {\n"
        "  echo \"before-normal $(grep -cx foreground \"$OUT\")\" >> \"$STEPS\"\n"
        "  '" VIRELO_WM_STATE_PATH "' $W normal\n"
        "}\n" +
        GetParam().restore +
        "waitfor foreground 1 50\n"
        "echo done >> \"$STEPS\"\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    // -noreset: a server whose last client leaves starts afresh and forgets its atoms.
    const int status =
        testsupport::runCommand("timeout 120 " + testsupport::virtualDisplayCommand("-screen 0 1280x1024x24 -noreset") +
                                " bash '" + script.string() + "' > /dev/null 2>&1");
    const std::string context =
        "probe output:\n" + slurp(out) + "\nsteps:\n" + slurp(steps) + "\nprobe errors:\n" + slurp(err);
    ASSERT_EQ(status, 0) << context;
    const std::string stepText = slurp(steps);
    ASSERT_NE(stepText.find("done\n"), std::string::npos) << context;
    // The state said iconic until the manager wrote it: nothing brought the window out of the background before.
    EXPECT_NE(stepText.find("before-normal 0\n"), std::string::npos) << context;
    // Minimised, then back in the foreground once the state said normal.
    std::vector<std::string> words;
    std::istringstream lines(slurp(out));
    for (std::string line; std::getline(lines, line);)
        if (line == "background" || line == "foreground")
            words.push_back(line);
    EXPECT_EQ(words, (std::vector<std::string>{"background", "foreground"})) << context;
#endif
}

INSTANTIATE_TEST_SUITE_P(Restores, UIWindowOnDisplayLateManager, ::testing::ValuesIn(kLateManagerRestores),
                         testsupport::byName);

} // namespace
