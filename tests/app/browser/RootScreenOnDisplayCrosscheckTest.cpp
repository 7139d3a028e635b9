// The real program on a virtual display, clicked as a person would at places computed from the layout: the
// hi-res songs list, a song tapped in it, the song's 24-bit samples reaching ALSA's `file` plugin bit for bit
// at the song's own rate, the pause button stopping the stream, and the close button saving the position that
// the next launch resumes from; the search typed into as soon as it shows, one tap on a found song (the field
// still taking the typing) opening its player over the whole window; every key typed right after the click on the
// magnifier reaching the search; the settings values drawn as before after each value list; the hi-res library
// relaunched on Artists after the media library stored its Playlists page; a Music folder tagged the usual way
// listed by artist and album in the media library; a song's row beside the songs page's index bar dragged open and
// deleted by a click at the right end of its Delete button. The default ALSA device of the private HOME is the
// `file` plugin over `null`.
// Skipped when Xvfb, xdotool, ImageMagick's import, sox or flac is missing, or when a sound card exists.
#include "app/browser/VRLAlbumTracksHeaderView.h"
#include "app/browser/VRLAlbumTracksViewController.h"
#include "app/browser/VRLHiResSongsViewController.h"
#include "app/browser/VRLLibraryListViewController.h"
#include "app/browser/VRLSearchResultViewController.h"
#include "app/browser/VRLSongListViewController.h"
#include "app/browser/VRLiPodLibraryAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryArtistsViewController.h"
#include "app/settings/VRLAudioSettingsViewController.h"
#include "app/shell/VRLBrowserTheme.h"
#include "app/shell/VRLSongPlayerLayout.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/ui/UIBarItem.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITabBar.h"
#include "platform/ui/UITableView.h"

#include "tests/app/main/WindowScript.h"
#include "tests/support/MusicFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XdgSandbox.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr double kWidth = windowscript::kWindowWidth, kHeight = windowscript::kWindowHeight;
constexpr int kRate = 96000;
constexpr double kSeconds = 6.0;

bool machineHasSoundCard()
{
    int card = -1;
    return snd_card_next(&card) >= 0 && card >= 0;
}

/// Interleaved 32-bit little-endian words.
std::vector<int32_t> wordsOf(const std::string& bytes)
{
    std::vector<int32_t> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
        out[i] = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
    }
    return out;
}

/// Packed signed 24-bit little-endian samples, as 32-bit words with the sample in the upper three bytes.
std::vector<int32_t> words24Of(const std::string& bytes)
{
    std::vector<int32_t> out(bytes.size() / 3);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 3 * i;
        out[i] = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                      (static_cast<uint32_t>(p[2]) << 24));
    }
    return out;
}

/// The longest stretch of the capture equal, word for word, to a stretch of the reference.
struct ExactRun {
    size_t length = 0;   ///< in words
    size_t refStart = 0; ///< where it begins in the reference
};

ExactRun longestExactRun(const std::vector<int32_t>& capture, const std::vector<int32_t>& reference)
{
    constexpr size_t window = 64;
    ExactRun best;
    if (capture.size() < window || reference.size() < window)
        return best;
    for (size_t at = 0; at + window <= capture.size(); at += 4800) {
        bool silent = true;
        for (size_t k = 0; k < window && silent; ++k)
            silent = capture[at + k] == 0;
        if (silent)
            continue;
        for (size_t j = 0; j + window <= reference.size(); j += 2) {
            if (!std::equal(capture.begin() + at, capture.begin() + at + window, reference.begin() + j))
                continue;
            size_t back = 0;
            while (back < at && back < j && capture[at - back - 1] == reference[j - back - 1])
                ++back;
            size_t forward = window;
            while (at + forward < capture.size() && j + forward < reference.size() &&
                   capture[at + forward] == reference[j + forward])
                ++forward;
            if (back + forward > best.length)
                best = ExactRun{back + forward, j - back};
            break;
        }
    }
    return best;
}

using windowscript::contentPoint;
using windowscript::waitInScript;

/// Shell lines that start the program and find its content's top-left corner (CX, CY) under the title bar; `size
/// FILE` prints the file's size (0 while it does not exist).
std::string launch(const fs::path& err)
{
    return windowscript::launchLines(err) + "size() { stat -c %s \"$1\" 2>/dev/null || echo 0; }\n";
}

/// Shell lines that wait until the root screen is drawn (the selected library's button under the navigation bar
/// in light blue): clicks sent to a window that has not drawn yet are lost.
std::string waitForLibraryHeader()
{
    const std::string header = std::to_string(static_cast<int>(kWidth)) + "x" +
                               std::to_string(static_cast<int>(VRLSongListViewController::headerHeight)) +
                               "+$CX+$((CY+" + std::to_string(static_cast<int>(UINavigationBar::height)) + "))";
    return "i=0\nuntil [ $(import -window root -crop " + header +
           " -depth 8 txt:- | awk -F'[(),]' 'NR>1 && $5+0>150 && $4+0>110 && $5+0>$3+60 {n++} END {print n+0}') "
           "-gt 10 ]; do\n  i=$((i+1)); [ $i -gt 150 ] && break; sleep 0.2\ndone\n";
}

/// `chan` of a point of the window's content.
std::string channelAt(double x, double y, int channel)
{
    return "$(chan " + contentPoint(x, y) + " " + std::to_string(channel) + ")";
}

/// A shell condition: channel N of the point lies within [low, high] (one look at the screen).
std::string channelWithin(double x, double y, int channel, int low, int high)
{
    return "{ v=" + channelAt(x, y, channel) + "; [ $v -ge " + std::to_string(low) + " ] && [ $v -le " +
           std::to_string(high) + " ]; }";
}

/// The content of the window as a PNG file.
std::string photograph(const fs::path& file)
{
    return "import -window root -crop 375x667+$CX+$CY +repage '" + file.string() + "'\n";
}

/// Pixels of a region whose blue stands well above their red: the selected tab's icon, drawn in light blue.
int bluePixels(const juce::Image& image, juce::Rectangle<int> region)
{
    int count = 0;
    const juce::Rectangle<int> r = region.getIntersection(image.getBounds());
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            count += c.getBlue() - c.getRed() > 80;
        }
    return count;
}

/// Shell lines that close the window with its close button and report the exit status.
std::string closeWindow()
{
    return "xdotool mousemove $((X+WIDTH-16)) $((Y+14)) click 1\n"
           "wait $P\n"
           "echo \"EXIT $?\" >> $R\n";
}

/// Where the root screen's search button is in the window: the right bar items of a launch without a song (an
/// empty disabled slot outermost, then search), laid out by the navigation bar.
CGPoint searchButtonCentre()
{
    UINavigationBar bar(CGRectMake(0, 0, kWidth, UINavigationBar::height));
    UINavigationItem item;
    auto empty = UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, {});
    empty->setEnabled(false);
    auto search = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemSearch, {});
    item.setRightBarButtonItems({empty, search});
    bar.setItems({&item}, false);
    bar.layoutIfNeeded();
    const UIView* view = bar.viewForItem(search.get());
    const CGRect frame = view != nullptr ? view->frame() : CGRectZero;
    bar.setItems({}, false);
    return {CGRectGetMidX(frame), CGRectGetMidY(frame)};
}

/// The open search's bar: Cancel shown and the two scope buttons, at the top of the window.
struct SearchBarPlaces {
    CGRect field;  ///< the rounded field
    double bottom; ///< where the results begin
};

SearchBarPlaces searchBarPlaces()
{
    UISearchBar bar(CGRectMake(0, 0, kWidth, UISearchBar::barHeight));
    bar.setScopeButtonTitles({"iPod", "Hi-Res"});
    bar.setShowsCancelButton(true);
    bar.setShowsScopeBar(true);
    bar.sizeToFit();
    bar.layoutIfNeeded();
    return {bar.searchFieldFrame(), bar.frame().size.height};
}

/// A FLAC song in Documents, made by sox and flac, with its tags.
void writeSong(const fs::path& file, const std::string& title, const std::string& artist, const std::string& album,
               double seconds)
{
    const fs::path wav = file.parent_path() / (file.stem().string() + ".tmp.wav");
    ASSERT_EQ(testsupport::runCommand("sox -n -r 44100 -b 16 -c 2 '" + wav.string() + "' synth " +
                                      std::to_string(seconds) + " sine 300-3000 vol 0.5"),
              0);
    ASSERT_EQ(testsupport::runCommand("flac -s -f -o '" + file.string() + "' --tag='TITLE=" + title +
                                      "' --tag='ARTIST=" + artist + "' --tag='ALBUM=" + album + "' '" + wav.string() +
                                      "'"),
              0);
    fs::remove(wav);
    // A song of the user's library, there before the program starts: the library takes a file written in the last
    // moments before its first scan only once it has stayed unchanged for a while, and the list it then reloads
    // would close a row the test has swiped open meanwhile.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(1));
}

/// Settings of a user who has seen the tutorial: the hi-res library opens on its songs page.
void showTheSongsPage(const testsupport::XdgSandbox& sandbox)
{
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    std::ofstream(defaults) << R"({"Tutorial Already displayed": true, "Virelo Settings": )"
                               R"({"SongList Type,": 1, "SongList SortType,": 2}})";
}

/// The ALSA default device of the private HOME: the file plugin over null, writing raw samples to `capture`.
void writeAsoundrc(const fs::path& home, const fs::path& capture)
{
    std::ofstream(home / ".asoundrc") << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \""
                                      << capture.string() << "\"\n  format raw\n}\n";
}

class RootScreenOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if !defined(VIRELO_APP_PATH) || !defined(VIRELO_CLI_PATH)
        GTEST_SKIP() << "the programs are not built";
#else
        if (!testsupport::haveVirtualDisplay())
            GTEST_SKIP() << "Xvfb is missing";
        for (const char* tool : {"xdotool", "import", "sox", "flac"})
            if (!testsupport::haveProgram(tool))
                GTEST_SKIP() << tool << " is missing";
        if (machineHasSoundCard())
            GTEST_SKIP() << "a sound card is present: the program plays into it, not into the default device";
#endif
    }

    /// Runs the script on a virtual display of its own (tests/support/virtual-display); it is ended after `seconds`
    /// (a guard against a program that hangs).
    int runOnDisplay(const fs::path& script, const std::string& text, int seconds = 150)
    {
        if (!testsupport::writeFile(script, text.data(), text.size()))
            return -1;
        return testsupport::runCommand("timeout " + std::to_string(seconds) + " " +
                                       testsupport::virtualDisplayCommand() + " bash '" + script.string() +
                                       "' > /dev/null 2>&1");
    }
};

TEST_F(RootScreenOnDisplay, TappedSongPlaysBitExactPausesAndResumesAtTheSavedPositionNextLaunch)
{
#if defined(VIRELO_APP_PATH) && defined(VIRELO_CLI_PATH)
    testsupport::XdgSandbox sandbox;
    const fs::path home = sandbox.root() / "home";
    fs::create_directories(home);
    const fs::path song = sandbox.documents() / "sweep.flac";
    // A 24-bit stereo sweep at 96 kHz: no stretch of it repeats, so a captured stretch has one place in it.
    ASSERT_EQ(testsupport::runCommand("sox -n -r 96000 -b 24 -c 2 '" + song.string() + "' synth " +
                                      std::to_string(kSeconds) + " sine 100-9000 sine 9000-100 vol 0.5"),
              0);
    const fs::path refRaw = sandbox.root() / "ref.raw";
    ASSERT_EQ(testsupport::runCommand("flac -s -d --force-raw-format --endian=little --sign=signed -o '" +
                                      refRaw.string() + "' '" + song.string() + "'"),
              0);
    const std::vector<int32_t> reference = words24Of(testsupport::readTextFile(refRaw));
    ASSERT_EQ(reference.size(), static_cast<size_t>(kRate * kSeconds * 2));

    // The tutorial was seen; the device follows the song's rate.
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        std::ofstream(defaults) << R"({"Tutorial Already displayed": true, "Virelo Settings": )"
                                   R"({"Synchronize SampleRate": true, "Resume Playback": true}})";
    }
    const fs::path capture1 = sandbox.root() / "first.raw", capture2 = sandbox.root() / "second.raw";

    // Places on the screen, from the layout. The player screen fills the window (the navigation bar hides while it
    // shows).
    const VRLSongPlayerLayout player(CGRectMake(0, 0, kWidth, kHeight));
    const CGRect band = player.calcTransportViewFrame();
    const CGRect play = player.calcPlayButtonFrame();
    const double playX = CGRectGetMinX(band) + CGRectGetMidX(play);
    const double playY = CGRectGetMinY(band) + CGRectGetMidY(play);
    const long bytesPerSecond = kRate * 2 * 4;

    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt";
    const std::string env =
        "export HOME='" + home.string() + "'\nR='" + report.string() + "'\n" + windowscript::kScreenFunctions;

    // First launch: the hi-res library, its songs page, the song; pause once two seconds have been written;
    // then close the window.
    writeAsoundrc(home, capture1);
    std::string first = env + launch(err);
    first += windowscript::playFirstHiResSongLines(windowscript::songsListPlaces());
    first += "i=0\nuntil [ $(size '" + capture1.string() + "') -gt " + std::to_string(3 * bytesPerSecond) +
             " ]; do\n  i=$((i+1)); [ $i -gt 300 ] && { echo \"NOSOUND $(size '" + capture1.string() +
             "')\" >> $R; kill $P; exit 6; }; sleep 0.1\ndone\n";
    first += "xdotool mousemove " + contentPoint(playX, playY) + " click 1\n";
    // Paused: the file stops growing (a fade may still be written first).
    first += "i=0; a=$(size '" + capture1.string() + "'); sleep 0.5; b=$(size '" + capture1.string() +
             "')\n"
             "until [ $a -eq $b ]; do\n  i=$((i+1)); [ $i -gt 20 ] && break\n  a=$b; sleep 0.5; b=$(size '" +
             capture1.string() +
             "')\ndone\n"
             "echo \"PAUSED $b\" >> $R\nsleep 1\necho \"STILL $(size '" +
             capture1.string() + "')\" >> $R\n";
    first += closeWindow();
    ASSERT_EQ(runOnDisplay(sandbox.root() / "first.sh", first), 0) << testsupport::readTextFile(report) << "\nerrors:\n"
                                                                   << testsupport::readTextFile(err);
    auto lines = testsupport::readKeyValueLines(report);
    EXPECT_EQ(lines["EXIT"], "0");
    EXPECT_EQ(lines["PAUSED"], lines["STILL"]) << "the stream went on after the pause";

    const std::vector<int32_t> heard = wordsOf(testsupport::readTextFile(capture1));
    const ExactRun run = longestExactRun(heard, reference);
    // At least two seconds of the song arrived unchanged, at its rate and in its 24 bits.
    EXPECT_GE(run.length, static_cast<size_t>(2 * kRate * 2)) << "longest exact stretch: " << run.length;

    // Closing saved the song and the position.
    const auto saved = platform::PropertyValue::fromJson(testsupport::readTextFile(defaults));
    ASSERT_TRUE(saved.has_value());
    const platform::PropertyValue* settings = saved->find("Virelo Settings");
    ASSERT_NE(settings, nullptr);
    const platform::PropertyValue* position = settings->find("Current TimeBar Position");
    ASSERT_NE(position, nullptr);
    const platform::PropertyValue* real = position->find("$real");
    double fraction = 0;
    if (real != nullptr && real->realIf() != nullptr)
        fraction = *real->realIf();
    else if (position->realIf() != nullptr)
        fraction = *position->realIf();
    EXPECT_GT(fraction, 0.2) << position->toJson();
    EXPECT_LT(fraction, 0.95) << position->toJson();

    // Second launch: the stored song comes back paused under its player screen; play continues where it was.
    writeAsoundrc(home, capture2);
    fs::remove(report);
    std::string second = env + launch(err);
    second += "i=0\nuntil '" VIRELO_CLI_PATH "' watch '{\"command\":\"retrieveCurrentTrack\"}' 2>/dev/null | "
              "grep -q sweep; do\n  i=$((i+1)); [ $i -gt 150 ] && { echo 'NORESUME 1' >> $R; kill $P; exit 6; }; "
              "sleep 0.2\ndone\n";
    second += "echo \"STATE $('" VIRELO_CLI_PATH "' watch '{\"command\":\"retrievePlayingState\"}')\" >> $R\n";
    second += "echo \"BEFORE $(size '" + capture2.string() + "')\" >> $R\n";
    second += "xdotool mousemove " + contentPoint(playX, playY) + " click 1\n";
    second += "i=0\nuntil [ $(size '" + capture2.string() + "') -gt " + std::to_string(bytesPerSecond) +
              " ]; do\n  i=$((i+1)); [ $i -gt 300 ] && { echo 'NOSOUND 1' >> $R; kill $P; exit 7; }; sleep 0.1\n"
              "done\n";
    second += closeWindow();
    ASSERT_EQ(runOnDisplay(sandbox.root() / "second.sh", second), 0)
        << testsupport::readTextFile(report) << "\nerrors:\n"
        << testsupport::readTextFile(err);
    lines = testsupport::readKeyValueLines(report);
    EXPECT_EQ(lines["EXIT"], "0");
    EXPECT_NE(lines["STATE"].find("\"playing\":false"), std::string::npos) << "resumed playing: " << lines["STATE"];
    EXPECT_EQ(lines["BEFORE"], "0") << "sound before play was pressed";
    const ExactRun resumed = longestExactRun(wordsOf(testsupport::readTextFile(capture2)), reference);
    ASSERT_GE(resumed.length, static_cast<size_t>(kRate / 2 * 2)) << "longest exact stretch: " << resumed.length;
    // The song went on from the saved position (give or take the fade-in), not from its start.
    const double resumedAt = static_cast<double>(resumed.refStart) / (kRate * 2 * kSeconds);
    EXPECT_NEAR(resumedAt, fraction, 0.05) << "saved " << fraction << ", resumed at " << resumedAt;
#endif
}

TEST_F(RootScreenOnDisplay, SearchTakesTheTypingAtOnceAndAFoundSongOpensThePlayerOverTheWholeWindow)
{
#if defined(VIRELO_APP_PATH) && defined(VIRELO_CLI_PATH)
    testsupport::XdgSandbox sandbox;
    const fs::path home = sandbox.root() / "home";
    fs::create_directories(home);
    writeSong(sandbox.documents() / "night.flac", "ビートルズの歌", "Blue", "Sky", 20);
    writeSong(sandbox.documents() / "other.flac", "Other", "Red", "Land", 20);
    showTheSongsPage(sandbox);
    const fs::path capture = sandbox.root() / "capture.raw";
    writeAsoundrc(home, capture);

    // Places on the screen, from the layout.
    const double firstRowTop = UINavigationBar::height + VRLSongListViewController::headerHeight +
                               VRLLibraryListViewController::kSectionHeaderHeight;
    const CGPoint magnifier = searchButtonCentre();
    const SearchBarPlaces bar = searchBarPlaces();
    // The field's own grey, at its right end (clear of the text and of the clear button's place).
    const double fieldX = CGRectGetMaxX(bar.field) - 3, fieldY = CGRectGetMinY(bar.field) + 3;
    // Only the song matches the katakana typed: its section is the first, under its header.
    const double resultTop = bar.bottom + VRLSearchResultViewController::kHeaderHeight;
    const double resultY = resultTop + VRLSearchResultViewController::kSongRowHeight / 2;
    // The player laid out over the whole window.
    const VRLSongPlayerLayout player(CGRectMake(0, 0, kWidth, kHeight));
    const CGRect band = player.calcTransportViewFrame();
    const CGRect play = player.calcPlayButtonFrame();
    const CGRect back = player.calcBackButtonFrame();
    const long bytesPerSecond = 44100 * 2 * 4;

    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt";
    const fs::path typedShot = sandbox.root() / "typed.png", playerShot = sandbox.root() / "player.png";
    std::string script =
        "export HOME='" + home.string() + "'\nR='" + report.string() + "'\n" + windowscript::kScreenFunctions;
#if defined(VIRELO_KEYMAP_PATH)
    // The katakana typed below get keys of their own first: the keyboard has none for them, and a key xdotool binds
    // for one stroke only may be unbound before the player reads the stroke on a busy machine.
    script += "'" VIRELO_KEYMAP_PATH "' 'ートル' || exit 9\n";
#endif
    script += launch(err);
    // The library has loaded once the songs page shows its first row's artwork.
    script += waitInScript("[ " + channelAt(14, firstRowTop + 12, 3) + " -gt 70 ]", "NOROW", 4, 150);
    script += "xdotool mousemove " + contentPoint(magnifier.x, magnifier.y) + " click 1\n";
    script += waitInScript(channelWithin(fieldX, fieldY, 1, 54, 74), "NOSEARCH", 5, 100);
    // Typed at once, without a click into the field (katakana that X has key symbols for).
    script += "xdotool type --delay 100 'ートル'\n";
    script += waitInScript("[ " + channelAt(14, resultTop + 12, 3) + " -gt 70 ]", "NOTFOUND", 6, 50);
    script += "echo 'FOUND 1' >> $R\n" + photograph(typedShot);
    // One tap, with the field still taking the typing, ends the typing and chooses the song.
    script += "xdotool mousemove " + contentPoint(kWidth / 2, resultY) + " click 1\n";
    script += waitInScript("[ $(size '" + capture.string() + "') -gt " + std::to_string(bytesPerSecond) + " ]",
                           "NOSOUND", 7, 150);
    script += "sleep 0.5\n" + photograph(playerShot);
    // The pause button, where the layout of the whole window puts it.
    script += "xdotool mousemove " +
              contentPoint(CGRectGetMinX(band) + CGRectGetMidX(play), CGRectGetMinY(band) + CGRectGetMidY(play)) +
              " click 1\n";
    script += "i=0; a=$(size '" + capture.string() + "'); sleep 0.5; b=$(size '" + capture.string() +
              "')\n"
              "until [ $a -eq $b ]; do\n  i=$((i+1)); [ $i -gt 20 ] && break\n  a=$b; sleep 0.5; b=$(size '" +
              capture.string() +
              "')\ndone\n"
              "echo \"PAUSED $b\" >> $R\nsleep 1\necho \"STILL $(size '" +
              capture.string() + "')\" >> $R\n";
    // The back button, likewise: the results come back under the search bar.
    script += "xdotool mousemove " + contentPoint(CGRectGetMidX(back), CGRectGetMidY(back)) + " click 1\n";
    script += waitInScript(channelWithin(fieldX, fieldY, 1, 54, 74), "NOBACK", 8, 50);
    script += "echo 'BACK 1' >> $R\n";
    script += closeWindow();
    // The longest script here: more time before it counts as hung.
    ASSERT_EQ(runOnDisplay(sandbox.root() / "search.sh", script, 300), 0)
        << testsupport::readTextFile(report) << "\nerrors:\n"
        << testsupport::readTextFile(err);
    auto lines = testsupport::readKeyValueLines(report);
    EXPECT_EQ(lines["FOUND"], "1");
    EXPECT_EQ(lines["PAUSED"], lines["STILL"]) << "the pause button was not where the whole window's layout has it";
    EXPECT_EQ(lines["BACK"], "1");
    EXPECT_EQ(lines["EXIT"], "0");

    // The player covers the window: no trace of the root screen's bar (its colour all along the top rows) nor of
    // the search bar.
    const juce::Image shot = juce::ImageFileFormat::loadFrom(juce::File(playerShot.string()));
    ASSERT_TRUE(shot.isValid());
    const juce::Colour barColour = VRLBrowserTheme::navigationBarColor().toJuce();
    int barColoured = 0;
    for (int x = 0; x < (int)kWidth; ++x) {
        const juce::Colour c = shot.getPixelAt(x, (int)UINavigationBar::height - 4);
        barColoured += std::abs(c.getRed() - barColour.getRed()) <= 2 &&
                       std::abs(c.getGreen() - barColour.getGreen()) <= 2 &&
                       std::abs(c.getBlue() - barColour.getBlue()) <= 2;
    }
    EXPECT_LT(barColoured, (int)kWidth / 2) << "the root screen's navigation bar shows above the player";
#endif
}

TEST_F(RootScreenOnDisplay, EveryKeyTypedRightAfterTheClickOnTheMagnifierReachesTheSearch)
{
#if defined(VIRELO_APP_PATH) && defined(VIRELO_CLI_PATH)
    testsupport::XdgSandbox sandbox;
    const fs::path home = sandbox.root() / "home";
    fs::create_directories(home);
    // Two titles hold "aurora"; the third holds every shorter end of it ("urora", "rora", "ora", "ra", "a") but not
    // the word itself: a search that lost the first keys finds three songs, the right one two.
    writeSong(sandbox.documents() / "borealis.flac", "Aurora Borealis", "Blue", "Sky", 5);
    writeSong(sandbox.documents() / "lights.flac", "Auroral Lights", "Blue", "Sky", 5);
    writeSong(sandbox.documents() / "kurora.flac", "Kurora", "Blue", "Sky", 5);
    showTheSongsPage(sandbox);
    writeAsoundrc(home, sandbox.root() / "capture.raw");

    const double firstRowTop = UINavigationBar::height + VRLSongListViewController::headerHeight +
                               VRLLibraryListViewController::kSectionHeaderHeight;
    const CGPoint magnifier = searchButtonCentre();
    const SearchBarPlaces bar = searchBarPlaces();
    // Only the songs section shows: its rows under its header, each with its artwork at the left.
    const double resultTop = bar.bottom + VRLSearchResultViewController::kHeaderHeight;
    auto artworkOfRow = [&](int row) {
        return "[ " + channelAt(14, resultTop + row * VRLSearchResultViewController::kSongRowHeight + 12, 3) +
               " -gt 70 ]";
    };

    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt";
    std::string script =
        "export HOME='" + home.string() + "'\nR='" + report.string() + "'\n" + windowscript::kScreenFunctions;
    script += launch(err);
    script += waitInScript("[ " + channelAt(14, firstRowTop + 12, 3) + " -gt 70 ]", "NOROW", 4, 150);
    // Typed at once, 40 ms a key, while the search is still coming in.
    script += "xdotool mousemove " + contentPoint(magnifier.x, magnifier.y) + " click 1\n";
    script += "xdotool type --delay 40 aurora\n";
    script += waitInScript(artworkOfRow(0), "NOTFOUND", 5, 50);
    script += "sleep 1\n";
    script += "if " + artworkOfRow(1) + "; then echo 'SECOND 1' >> $R; else echo 'SECOND 0' >> $R; fi\n";
    script += "if " + artworkOfRow(2) + "; then echo 'THIRD 1' >> $R; else echo 'THIRD 0' >> $R; fi\n";
    script += closeWindow();
    ASSERT_EQ(runOnDisplay(sandbox.root() / "typing.sh", script), 0)
        << testsupport::readTextFile(report) << "\nerrors:\n"
        << testsupport::readTextFile(err);
    auto lines = testsupport::readKeyValueLines(report);
    EXPECT_EQ(lines["SECOND"], "1") << "both songs with \"aurora\" in their titles are found";
    EXPECT_EQ(lines["THIRD"], "0") << "a third song shows: the search ran for what was left of \"aurora\"";
    EXPECT_EQ(lines["EXIT"], "0");
#endif
}

/// Where the root screen's settings button is in the window: the second of its left bar items, after import.
CGPoint settingsButtonCentre()
{
    UINavigationBar bar(CGRectMake(0, 0, kWidth, UINavigationBar::height));
    UINavigationItem item;
    auto add = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemAdd, {});
    auto settings = UIBarButtonItem::withImage(UIImage::imageNamed("NavSettings"), UIBarButtonItemStylePlain, {});
    item.setLeftBarButtonItems({add, settings});
    bar.setItems({&item}, false);
    bar.layoutIfNeeded();
    const UIView* view = bar.viewForItem(settings.get());
    const CGRect frame = view != nullptr ? view->frame() : CGRectZero;
    bar.setItems({}, false);
    return {CGRectGetMidX(frame), CGRectGetMidY(frame)};
}

/// Where the back button of a screen pushed over one whose back item has the empty title is.
CGPoint backButtonCentre()
{
    UINavigationBar bar(CGRectMake(0, 0, kWidth, UINavigationBar::height));
    UINavigationItem below, top;
    below.setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, {}));
    top.setTitle("Buffer Size");
    bar.setItems({&below, &top}, false);
    bar.layoutIfNeeded();
    const UIView* view = bar.backButtonView();
    const CGRect frame = view != nullptr ? view->convertRectToView(view->bounds(), &bar) : CGRectZero;
    bar.setItems({}, false);
    return {CGRectGetMidX(frame), CGRectGetMidY(frame)};
}

TEST_F(RootScreenOnDisplay, SettingsValuesAreDrawnWholeAfterEachValueList)
{
#if defined(VIRELO_APP_PATH) && defined(VIRELO_CLI_PATH)
    testsupport::XdgSandbox sandbox;
    const fs::path home = sandbox.root() / "home";
    fs::create_directories(home);
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        std::ofstream(defaults) << R"({"Tutorial Already displayed": true})";
    }
    writeAsoundrc(home, sandbox.root() / "capture.raw");

    const CGPoint gear = settingsButtonCentre(), back = backButtonCentre();
    ASSERT_GT(gear.x, 0);
    ASSERT_GT(back.x, 0);
    // The settings screen's table: from 46 points down to 66 points above the bottom; its first section's header,
    // then its rows.
    constexpr double tableTop = 46;
    const std::string table = std::to_string(static_cast<int>(kWidth)) + "x" +
                              std::to_string(static_cast<int>(kHeight - 66 - tableTop)) + "+$CX+$((CY+" +
                              std::to_string(static_cast<int>(tableTop)) + "))";
    auto rowY = [&](int row) {
        return tableTop + VRLAudioSettingsViewController::headerHeight +
               (row + 0.5) * VRLAudioSettingsViewController::rowHeight;
    };

    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt";
    std::string script =
        "export HOME='" + home.string() + "'\nR='" + report.string() + "'\nD='" + sandbox.root().string() + "'\n";
    // look: what the table shows, as raw RGB in $D/now.rgb, and its checksum. settle: looks until two in a row are
    // alike (the screen has come to rest, whatever the machine's load: a slide or a paint still on its way shows as a
    // change; a look takes a good part of a second itself), at most 200; S is the last look's checksum.
    script += "look() { import -window root -crop \"$T\" -depth 8 rgb:\"$D/now.rgb\" 2>/dev/null; "
              "md5sum < \"$D/now.rgb\" | cut -c1-32; }\n"
              "settle() {\n  S=$(look); n=0; i=0\n"
              "  while [ $n -lt 1 ] && [ $i -lt 200 ]; do\n"
              "    sleep 0.3; s=$(look); i=$((i+1))\n"
              "    if [ \"$s\" = \"$S\" ]; then n=$((n+1)); else n=0; S=$s; fi\n"
              "  done\n}\n";
    // A click that comes while the screen still slides is not taken (the navigation takes no touches then): it is
    // made again, a few times at most, until the screen shows something else than `before` once at rest. (Where
    // the settings' button and the value list's back button are, the settings screen has nothing to click.)
    auto clickUntilChanged = [&](CGPoint p, const std::string& before) {
        return "k=0\nwhile :; do\n  xdotool mousemove " + contentPoint(p.x, p.y) +
               " click 1\n  settle\n  [ \"$S\" != \"" + before +
               "\" ] && break\n  k=$((k+1)); [ $k -ge 3 ] && break\ndone\n";
    };
    script += launch(err) + "T=" + table + "\n";
    script += waitForLibraryHeader();
    // The settings as they first show: at rest, and still so a second later.
    script += "ROOT=$(look)\n" + clickUntilChanged(gear, "$ROOT") +
              "sleep 1\nsettle\nFIRST=$S\ncp \"$D/now.rgb\" \"$D/first.rgb\"\n";
    // Sample Rate, Buffer Size and Real-Time Conversion: each value list opened and left again; then the settings
    // are given time to look as they first did (a paint on its way), some thirty looks at most.
    for (int row = 1; row <= 3; ++row) {
        script += clickUntilChanged({kWidth / 2, rowY(row)}, "$FIRST") + "LIST=$S\n";
        script += clickUntilChanged(back, "$LIST");
        script += "i=0\nuntil [ \"$S\" = \"$FIRST\" ] || [ $i -ge 30 ]; do sleep 0.3; S=$(look); i=$((i+1)); done\n";
        script += "cp \"$D/now.rgb\" \"$D/after" + std::to_string(row) + ".rgb\"\n";
    }
    script += closeWindow();
    ASSERT_EQ(runOnDisplay(sandbox.root() / "settings.sh", script, 400), 0)
        << testsupport::readTextFile(report) << "\nerrors:\n"
        << testsupport::readTextFile(err);
    const std::string first = testsupport::readTextFile(sandbox.root() / "first.rgb");
    ASSERT_EQ(first.size(), static_cast<size_t>(kWidth) * static_cast<size_t>(kHeight - 66 - tableTop) * 3);
    for (int row = 1; row <= 3; ++row) {
        const std::string after = testsupport::readTextFile(sandbox.root() / ("after" + std::to_string(row) + ".rgb"));
        ASSERT_EQ(after.size(), first.size());
        // Nothing was changed: the rows look as they did when the screen first showed, every value whole.
        int changed = 0;
        for (size_t i = 0; i < first.size(); i += 3)
            changed += first.compare(i, 3, after, i, 3) != 0;
        EXPECT_EQ(changed, 0) << "pixels after the value list of row " << row;
    }
#endif
}

TEST_F(RootScreenOnDisplay, HiResLibraryRelaunchesOnArtistsAfterTheMediaLibraryStoredItsPlaylistsPage)
{
#if defined(VIRELO_APP_PATH) && defined(VIRELO_CLI_PATH)
    testsupport::XdgSandbox sandbox;
    const fs::path home = sandbox.root() / "home";
    fs::create_directories(home);
    writeSong(sandbox.documents() / "song.flac", "Song", "Blue", "Sky", 5);
    writeAsoundrc(home, sandbox.root() / "capture.raw");
    // The hi-res library on its Artists page; the tutorial was seen.
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        std::ofstream(defaults) << R"({"Tutorial Already displayed": true, "Virelo Settings": )"
                                   R"({"SongList Type,": 1, "SongList SortType,": 1}})";
    }
    const double buttonsY = UINavigationBar::height + VRLSongListViewController::headerHeight / 2;
    const double tabsY = kHeight - UITabBar::height / 2;
    const double firstRowTop = UINavigationBar::height + VRLSongListViewController::headerHeight +
                               VRLLibraryListViewController::kSectionHeaderHeight;
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt";
    const fs::path shot = sandbox.root() / "relaunch.png";
    const std::string env =
        "export HOME='" + home.string() + "'\nR='" + report.string() + "'\n" + windowscript::kScreenFunctions;

    // First run: the media library, its Playlists tab (first shown now: the shared page setting becomes 0), back
    // to the hi-res library (whose Artists page was shown already, so it stores nothing), then quit.
    std::string first = env + launch(err);
    first += waitInScript("[ " + channelAt(14, firstRowTop + 12, 3) + " -gt 70 ]", "NOROW", 4, 150);
    first += "xdotool mousemove " + contentPoint(kWidth / 4, buttonsY) + " click 1\nsleep 0.5\n";
    first += "xdotool mousemove " + contentPoint(kWidth / 10, tabsY) + " click 1\nsleep 0.5\n";
    first += "xdotool mousemove " + contentPoint(kWidth * 3 / 4, buttonsY) + " click 1\nsleep 0.5\n";
    first += closeWindow();
    ASSERT_EQ(runOnDisplay(sandbox.root() / "first.sh", first), 0) << testsupport::readTextFile(report) << "\nerrors:\n"
                                                                   << testsupport::readTextFile(err);
    EXPECT_EQ(testsupport::readKeyValueLines(report)["EXIT"], "0");
    const auto saved = platform::PropertyValue::fromJson(testsupport::readTextFile(defaults));
    ASSERT_TRUE(saved.has_value());
    const platform::PropertyValue* settings = saved->find("Virelo Settings");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->find("SongList SortType,"), nullptr);
    ASSERT_EQ(settings->find("SongList SortType,")->toJson(), "0") << "the media library stored its Playlists page";
    ASSERT_NE(settings->find("SongList Type,"), nullptr);
    ASSERT_EQ(settings->find("SongList Type,")->toJson(), "1");

    // Second run: the hi-res library opens on Artists with its artist listed, not on the empty Playlists page.
    fs::remove(report);
    std::string second = env + launch(err);
    second += waitInScript("[ " + channelAt(14, firstRowTop + 12, 3) + " -gt 70 ]", "EMPTYPAGE", 4, 150);
    second += "sleep 0.5\n" + photograph(shot);
    second += closeWindow();
    ASSERT_EQ(runOnDisplay(sandbox.root() / "second.sh", second), 0)
        << testsupport::readTextFile(report) << "\nerrors:\n"
        << testsupport::readTextFile(err);
    EXPECT_EQ(testsupport::readKeyValueLines(report)["EXIT"], "0");
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
    ASSERT_TRUE(image.isValid());
    // The selected tab is the one whose icon is drawn in light blue.
    const int cell = (int)(kWidth / 5), barTop = (int)(kHeight - UITabBar::height);
    std::vector<int> blue;
    for (int tab = 0; tab < 5; ++tab)
        blue.push_back(bluePixels(image, {tab * cell, barTop, cell, (int)UITabBar::height}));
    EXPECT_GT(blue[1], 20) << "Artists is not the selected tab";
    for (int tab : {0, 2, 3, 4})
        EXPECT_LT(blue[(size_t)tab], 5) << "tab " << tab << " looks selected";
#endif
}

TEST_F(RootScreenOnDisplay, UsuallyTaggedMusicFolderShowsEachArtistWithTheirOwnAlbum)
{
#if defined(VIRELO_APP_PATH) && defined(VIRELO_CLI_PATH)
    // A first launch over a Music folder tagged the usual way (no album artists): two songs by one artist on one
    // album, one by another artist on another album. The index is made while the program starts.
    testsupport::XdgSandbox sandbox;
    const fs::path home = sandbox.root() / "home";
    fs::create_directories(home);
    ASSERT_TRUE(testsupport::writeTaggedSongs(sandbox.musicDir(), sandbox.root() / "scratch",
                                              testsupport::usuallyTaggedSongs()));
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    std::ofstream(defaults) << R"({"Tutorial Already displayed": true})";

    // Places on the screen, from the layout. Under the header, each list shows a 22-point section head, then
    // its rows; two sections of one row each put the second row one head lower than a second row of the first.
    const double listTop = UINavigationBar::height + VRLSongListViewController::headerHeight;
    const double head = VRLLibraryListViewController::kSectionHeaderHeight;
    const double row = VRLiPodLibraryAlbumsViewController::kRowHeight;
    static_assert(VRLiPodLibraryArtistsViewController::kRowHeight == VRLiPodLibraryAlbumsViewController::kRowHeight);
    const double firstRowTop = listTop + head, secondRowTop = listTop + head + row + head;
    const double tabY = kHeight - UITabBar::height / 2;
    const auto tabX = [](int page) { return kWidth * (2 * page + 1) / 10; };
    // A pushed album tracks screen: the page's navigation bar, then the album's header and its track rows.
    const double albumHeaderTop = listTop + UINavigationBar::height;
    const double firstTrackTop = albumHeaderTop + VRLAlbumTracksHeaderView::kHeight;
    const double track = VRLAlbumTracksViewController::kRowHeight;
    const auto region = [](double x, double y, double w, double h) {
        return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) + " " +
               std::to_string(static_cast<int>(w)) + " " + std::to_string(static_cast<int>(h));
    };
    // Titles of list rows and album headers are drawn in the list's light blue, track titles in white.
    const std::string rowTitle1 = region(80, firstRowTop + 6, 280, 30);
    const std::string rowTitle2 = region(80, secondRowTop + 6, 280, 30);
    const std::string albumTitle = region(100, albumHeaderTop + 6, 260, 28);
    const std::string track1 = region(40, firstTrackTop + 4, 200, track - 8);
    const std::string track2 = region(40, firstTrackTop + track + 4, 200, track - 8);
    const std::string track3 = region(40, firstTrackTop + 2 * track + 4, 200, track - 8);
    const std::string secondAlbumTitle = region(100, firstTrackTop + 2 * track + 6, 260, 28);

    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt";
    std::string script =
        "export HOME='" + home.string() + "'\nR='" + report.string() + "'\n" + launch(err) + waitForLibraryHeader();
    // Pixels of the window's content in a region (x y w h) that are light blue (titles) or white (tracks).
    script += "ink() { import -window root -crop $3x$4+$((CX+$1))+$((CY+$2)) -depth 8 txt:- | "
              "awk -F'[(),]' -v k=$5 'NR>1 { r=$3+0; g=$4+0; b=$5+0;"
              " if (k==\"blue\" && b>150 && g>110 && b>r+60) n++;"
              " if (k==\"white\" && r>150 && g>150 && b>150) n++ } END { print n+0 }'; }\n"
              "until_ink() { i=0; until [ $(ink $1 $2 $3 $4 $5) -gt 10 ]; do i=$((i+1)); [ $i -gt 50 ] && return 1;"
              " sleep 0.2; done; }\n"
              "note() { echo \"$1 $(ink $2 $3 $4 $5 $6)\" >> $R; }\n"
              // Waits until two pictures of the content taken a fifth of a second apart are the same.
              "still() { a=; i=0; while :; do b=$(import -window root -crop 375x667+$CX+$CY -depth 8 rgb:- | md5sum);"
              " [ \"$a\" = \"$b\" ] && return 0; a=$b; i=$((i+1)); [ $i -gt 50 ] && return 1; sleep 0.2; done; }\n"
              // Waits for ink in a region, then for the content to settle; reports what never showed and stops.
              "need() { until_ink $1 $2 $3 $4 $5 || { echo \"MISSING $6\" >> $R; kill $P; exit 0; }; still; }\n";
    // The media library's button turns light blue when it is chosen.
    const std::string iPodButton = region(20, UINavigationBar::height + 4, kWidth / 2 - 40, 36);
    script += "still\n";
    script += "xdotool mousemove " +
              contentPoint(kWidth / 4, UINavigationBar::height + VRLSongListViewController::headerHeight / 2) +
              " click 1\n";
    script += "need " + iPodButton + " blue media-library\n";
    // Albums: both albums, one under each of two heads.
    script += "xdotool mousemove " + contentPoint(tabX(3), tabY) + " click 1\n";
    script += "need " + rowTitle2 + " blue second-album\n";
    script += "note ALBUM1 " + rowTitle1 + " blue\nnote ALBUM2 " + rowTitle2 + " blue\n";
    // Artists: both artists, one under each of two heads.
    script += "xdotool mousemove " + contentPoint(tabX(1), tabY) + " click 1\n";
    script += "need " + rowTitle2 + " blue second-artist\n";
    script += "note ARTIST1 " + rowTitle1 + " blue\nnote ARTIST2 " + rowTitle2 + " blue\n";
    // Each artist's page: one album header and that album's tracks, nothing more.
    const std::pair<const char*, double> artists[] = {{"FIRST", firstRowTop}, {"SECOND", secondRowTop}};
    for (const auto& [name, top] : artists) {
        script += "xdotool mousemove " + contentPoint(kWidth / 2, top + row / 2) + " click 1\n";
        script += "need " + albumTitle + " blue " + std::string(name) + "-artist-page\n";
        script += "note " + std::string(name) + "_ALBUM " + albumTitle + " blue\n";
        script += "note " + std::string(name) + "_TRACK1 " + track1 + " white\n";
        script += "note " + std::string(name) + "_TRACK2 " + track2 + " white\n";
        script += "note " + std::string(name) + "_TRACK3 " + track3 + " white\n";
        script += "note " + std::string(name) + "_NEXTALBUM " + secondAlbumTitle + " blue\n";
        // Back to the list with the navigation bar's back button.
        script += "xdotool mousemove " + contentPoint(14, listTop + UINavigationBar::height / 2) + " click 1\n";
        script += "need " + rowTitle2 + " blue artists-again\n";
    }
    script += closeWindow();
    // Some fifty looks at the screen, each a run of ImageMagick's import, which on a heavily loaded machine take
    // longer than the usual guard by themselves; each wait in the script ends on its own, the guard only catches a
    // program that hangs.
    ASSERT_EQ(runOnDisplay(sandbox.root() / "music.sh", script, 600), 0)
        << testsupport::readTextFile(report) << "\nerrors:\n"
        << testsupport::readTextFile(err);
    auto lines = testsupport::readKeyValueLines(report);
    ASSERT_FALSE(lines.contains("MISSING")) << "never shown: " << lines["MISSING"] << "\n"
                                            << testsupport::readTextFile(report);
    EXPECT_EQ(lines["EXIT"], "0");
    const auto count = [&](const char* key) {
        const auto found = lines.find(key);
        return found == lines.end() || found->second.empty() ? -1L : std::strtol(found->second.c_str(), nullptr, 10);
    };
    const auto inked = [&](const char* key) { return count(key) > 10; };
    const auto blank = [&](const char* key) { return count(key) == 0; };
    EXPECT_TRUE(inked("ALBUM1") && inked("ALBUM2")) << testsupport::readTextFile(report);
    EXPECT_TRUE(inked("ARTIST1") && inked("ARTIST2")) << testsupport::readTextFile(report);
    // The first artist: their album of two tracks; the second: theirs of one.
    EXPECT_TRUE(inked("FIRST_ALBUM") && inked("FIRST_TRACK1") && inked("FIRST_TRACK2"))
        << testsupport::readTextFile(report);
    EXPECT_TRUE(blank("FIRST_TRACK3") && blank("FIRST_NEXTALBUM")) << testsupport::readTextFile(report);
    EXPECT_TRUE(inked("SECOND_ALBUM") && inked("SECOND_TRACK1")) << testsupport::readTextFile(report);
    EXPECT_TRUE(blank("SECOND_TRACK2") && blank("SECOND_TRACK3") && blank("SECOND_NEXTALBUM"))
        << testsupport::readTextFile(report);
#endif
}

// The hi-res songs page shows its index bar at the right edge, the letters beside the rows in the middle. A song's
// row there, dragged to the left with the mouse, shows its red Delete button left of the bar (none of the bar's
// column beside the row is red), and a click at the right end of the red deletes the song's file.
TEST_F(RootScreenOnDisplay, ASongSwipedOpenBesideTheIndexIsDeletedByAClickAtTheRightEndOfItsButton)
{
#if defined(VIRELO_APP_PATH) && defined(VIRELO_CLI_PATH)
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path home = sandbox.root() / "home";
    fs::create_directories(home);
    // One song a letter, A to L: a section each.
    const std::vector<std::string> titles = {"Aria",  "Bolero", "Canon", "Dance", "Elegy", "Fugue",
                                             "Gigue", "Hymn",   "Intro", "Jig",   "Kyrie", "Lament"};
    for (const std::string& title : titles)
        writeSong(sandbox.documents() / (title + ".flac"), title, "Band", "Album", 1);
    showTheSongsPage(sandbox);
    writeAsoundrc(home, sandbox.root() / "capture.raw");

    // Places on the screen, from the layout: the fourth song's row (its section's header above it), level with the
    // middle of the index's twelve letters; the index bar's column at the right edge.
    const double firstRowTop = UINavigationBar::height + VRLSongListViewController::headerHeight +
                               VRLLibraryListViewController::kSectionHeaderHeight;
    const double rowTop = firstRowTop + 3 * (VRLHiResSongsViewController::kRowHeight +
                                             VRLLibraryListViewController::kSectionHeaderHeight);
    const double rowY = rowTop + VRLHiResSongsViewController::kRowHeight / 2;
    const double barLeft = kWidth - UITableView::sectionIndexWidth;
    const CGRect barBesideTheRow =
        CGRectMake(barLeft, rowTop, UITableView::sectionIndexWidth, VRLHiResSongsViewController::kRowHeight);
    const fs::path doomed = sandbox.documents() / "Dance.flac";

    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt";
    const fs::path openShot = sandbox.root() / "open.png";
    std::string script =
        "export HOME='" + home.string() + "'\nR='" + report.string() + "'\n" + windowscript::kScreenFunctions;
    // red REGION: how many of its pixels are the Delete button's red; redEnd REGION: the x of its last red pixel.
    script += "red() { import -window root -crop \"$1\" -depth 8 txt:- 2>/dev/null | "
              "awk -F'[(),]' 'NR>1 && $3+0>200 && $4+0<120 && $5+0<120 {n++} END {print n+0}'; }\n"
              "redEnd() { import -window root -crop \"$1\" +repage -depth 8 txt:- 2>/dev/null | "
              "awk -F'[(),:]' 'NR>1 && $4+0>200 && $5+0<120 && $6+0<120 && $1+0>m {m=$1+0} END {print m+0}'; }\n";
    script += launch(err);
    // The library has loaded once the row shows its artwork.
    script += waitInScript("[ " + channelAt(14, rowTop + 12, 3) + " -gt 70 ]", "NOROW", 4, 150);
    // A drag to the left across the row, as a hand does it.
    script += "xdotool mousemove " + contentPoint(300, rowY) + " mousedown 1\n";
    script += "for i in $(seq 1 12); do xdotool mousemove $((CX+300-10*i)) $((CY+" + windowscript::shellNumber(rowY) +
              ")); sleep 0.01; done\nxdotool mouseup 1\n";
    // Open: the red spans the button's least width (74 points), ending left of the bar.
    const double openLeft = barLeft - 72;
    script += waitInScript(channelWithin(openLeft, rowTop + 4, 1, 200, 255) + " && " +
                               channelWithin(openLeft, rowTop + 4, 2, 0, 120),
                           "NOTOPEN", 5, 50);
    script += photograph(openShot);
    script += "echo \"REDBESIDE $(red " + windowscript::contentRegion(barBesideTheRow) + ")\" >> $R\n";
    // The click at the right end of the red seen on the screen.
    script += "E=$(redEnd " + windowscript::contentRegion(CGRectMake(0, rowTop + 4, kWidth, 1)) +
              ")\necho \"REDEND $E\" >> $R\n";
    script += "xdotool mousemove $((CX+E)) $((CY+" + windowscript::shellNumber(rowY) + ")) click 1\n";
    script += waitInScript("[ ! -e '" + doomed.string() + "' ]", "NOTDELETED", 6, 25);
    script += "echo 'DELETED 1' >> $R\n";
    script += closeWindow();
    ASSERT_EQ(runOnDisplay(sandbox.root() / "delete.sh", script), 0)
        << testsupport::readTextFile(report) << "\nerrors:\n"
        << testsupport::readTextFile(err);
    auto lines = testsupport::readKeyValueLines(report);
    EXPECT_EQ(lines["REDBESIDE"], "0") << "the button lies under the index bar: " << openShot;
    EXPECT_EQ(lines["REDEND"], std::to_string(static_cast<int>(barLeft) - 1)) << openShot;
    EXPECT_EQ(lines["DELETED"], "1");
    EXPECT_EQ(lines["EXIT"], "0");
    for (const std::string& title : titles)
        EXPECT_EQ(fs::exists(sandbox.documents() / (title + ".flac")), title != "Dance") << title;
#endif
}

} // namespace
