// The watch remote end to end: its pages, connected over the real socket to a playing `virelo-cli play` on a
// paced capture device, control the player, which is checked through `virelo-cli watch` and through the level
// of the audio it writes; and the real virelo-watch window on a virtual display shows the current title and takes
// a swipe and a tap. The songs are made and tagged by ffmpeg.
// Built with the tools only: without them there is no virelo-cli to play against.
#if defined(VIRELO_CLI_PATH) && defined(VIRELO_WATCH_PATH)
#include "platform/dispatch/Dispatch.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/tools/virelo-cli/CliRun.h"
#include "tests/watch/WatchRemoteTestSupport.h"
#include "watch/PresetEQTableCell.h"
#include "watch/WatchRemoteView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>

namespace
{

using clitest::CliWorld;
using namespace watchremotetest;

constexpr double kWait = 15.0;

bool waitFor(const std::function<bool()>& done, double seconds = kWait)
{
    return dispatch::runMainQueueUntil(done, seconds);
}

/// `virelo-cli watch REQUEST` in the world: the reply body as printed.
std::string cliWatch(const CliWorld& world, const std::string& request)
{
    const std::string command = "XDG_RUNTIME_DIR=" + clitest::quoted(world.file("runtime")) + " " +
                                std::string(VIRELO_CLI_PATH) + " watch '" + request + "' 2>&1";
    return testsupport::commandOutput(command);
}

/// True when the reply to a request, as `virelo-cli watch` prints it, contains a text.
::testing::AssertionResult replyHas(const CliWorld& world, const std::string& request, const std::string& text)
{
    const std::string reply = cliWatch(world, request);
    if (reply.find(text) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << request << " gave " << reply;
}

/// Root mean square of the last `frames` stereo frames written to the capture file (0 when there are fewer).
double tailLevel(const std::filesystem::path& capture, size_t frames)
{
    std::ifstream in(capture, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    const std::streamoff bytes = static_cast<std::streamoff>(frames * 8);
    if (size < bytes)
        return 0.0;
    in.seekg((size - bytes) / 8 * 8);
    std::vector<int32_t> samples(frames * 2);
    in.read(reinterpret_cast<char*>(samples.data()), bytes);
    double sum = 0.0;
    for (int32_t s : samples)
        sum += static_cast<double>(s) * static_cast<double>(s);
    return std::sqrt(sum / static_cast<double>(samples.size())) / 2147483648.0;
}

double decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

/// Waits until the level of the newest audio stays near a target (in dB) for a few readings in a row.
bool levelSettlesAt(const CliWorld& world, double targetDb, double toleranceDb, double& lastDb)
{
    int steady = 0;
    // The conditions latch: the wait asks once more at the end.
    return waitFor([&] {
        if (steady >= 5)
            return true;
        lastDb = decibels(tailLevel(world.captureFile(), 2205));
        steady = std::abs(lastDb - targetDb) <= toleranceDb ? steady + 1 : 0;
        return steady >= 5;
    });
}

/// Waits until the newest audio plays at a steady level (readings within 0.3 dB of each other), and gives it.
bool steadyLevel(const CliWorld& world, double& levelDb)
{
    double previous = -1000.0;
    int steady = 0;
    return waitFor([&] {
        if (steady >= 5)
            return true;
        levelDb = decibels(tailLevel(world.captureFile(), 2205));
        steady = levelDb > -60.0 && std::abs(levelDb - previous) <= 0.3 ? steady + 1 : 0;
        previous = levelDb;
        return steady >= 5;
    });
}

class WatchRemoteCrosscheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::haveProgram("ffmpeg"))
            GTEST_SKIP() << "ffmpeg missing";
        // Three songs of an 8 kHz tone, 60 s each, in title order.
        const char* titles[] = {"Alpha Song", "Beta Song", "Gamma Song"};
        for (int i = 0; i < 3; ++i)
            clitest::tool("ffmpeg -nostdin -f lavfi -i sine=frequency=8000:duration=60 -ac 2 -metadata title='" +
                          std::string(titles[i]) + "' -metadata artist='Remote Tester' " +
                          clitest::quoted(world.documents() / (std::string(1, char('a' + i)) + ".flac")));
        // Real-time pacing: the position moves slowly enough for "backward" to go to the previous song.
        player =
            world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1", "--volume", "0", "--repeat"});
        socket = world.file("runtime") / "virelo" / "watch.sock";
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }))
            << clitest::readText(world.file("err.txt"));
    }

    void TearDown() override
    {
        if (player > 0) {
            kill(player, SIGTERM);
            const clitest::CliResult result = world.wait(player);
            if (HasFailure())
                std::fprintf(stderr, "player status %d:\n%s\n", result.status, result.err.c_str());
        }
    }

    CliWorld world;
    pid_t player = -1;
    std::filesystem::path socket;
};

TEST_F(WatchRemoteCrosscheck, TheRemoteControlsThePlayingPlayer)
{
    WatchRemoteView view(socket);
    view.start();
    ASSERT_TRUE(waitFor([&] {
        return view.playerPage() != nullptr && view.playerPage()->cachedSongTitle == "Alpha Song" &&
               view.playerPage()->playing;
    }));
    InterfaceController& page = *view.playerPage();
    EXPECT_EQ(page.currentSongArtistLabel->text(), "Remote Tester");
    EXPECT_EQ(page.containerGroup->backgroundImage().name(), "vRLWK-NoArtwork") << "the songs have no artwork";
    EXPECT_FALSE(page.volumeSlider->isHidden()) << "the player's own volume is in use";

    // Play/pause (the paused player keeps serving).
    page.playButton->performTap();
    ASSERT_TRUE(waitFor([&] { return !page.playing; }));
    EXPECT_EQ(page.playButtonImage->image().name(), "playButton_play");
    EXPECT_TRUE(replyHas(world, R"({"command":"retrievePlayingState"})", R"("playing":false)"));
    page.playButton->performTap();
    ASSERT_TRUE(waitFor([&] { return page.playing; }));
    EXPECT_TRUE(replyHas(world, R"({"command":"retrievePlayingState"})", R"("playing":true)"));

    // Forward, then backward within the first seconds of the song: the previous song.
    page.fastForwardButton->performTap();
    ASSERT_TRUE(waitFor([&] { return page.currentSongTitleLabel->text() == "Beta Song"; }));
    EXPECT_TRUE(replyHas(world, R"({"command":"retrieveCurrentTrack"})", R"("songTitle":"Beta Song")"));
    page.rewindButton->performTap();
    ASSERT_TRUE(waitFor([&] { return page.currentSongTitleLabel->text() == "Alpha Song"; }));
    EXPECT_TRUE(replyHas(world, R"({"command":"retrieveCurrentTrack"})", R"("songTitle":"Alpha Song")"));

    // Volume: half the slider is 30 x 0.5 - 30 = -15 dB against the full level the player starts with.
    double fullDb = 0.0;
    ASSERT_TRUE(steadyLevel(world, fullDb)) << fullDb;
    page.volumeSlider->userSetValue(0.5f);
    EXPECT_TRUE(replyHas(world, R"({"command":"retrieveVolume"})", R"("masterVolume":0.5)"));
    double halfDb = 0.0;
    EXPECT_TRUE(levelSettlesAt(world, fullDb - 15.0, 1.0, halfDb)) << halfDb << " dB after " << fullDb << " dB";
    EXPECT_FLOAT_EQ(page.volumeSlider->value(), 0.5f) << "the slider stays where it was moved";
}

TEST_F(WatchRemoteCrosscheck, APresetChosenOnTheRemoteChangesTheSound)
{
    WatchRemoteView view(socket);
    view.start();
    ASSERT_TRUE(waitFor([&] { return view.equalizerPage() != nullptr && view.equalizerPage()->enableEQSwitch; }));
    EQInterfaceController& page = *view.equalizerPage();
    ASSERT_EQ(page.eqTable->numberOfRows(), 2 + 1 + 1 + 7); // switch rows, no user presets, seven factory presets
    ASSERT_FALSE(page.eqSwitch);
    double flatDb = 0.0;
    ASSERT_TRUE(steadyLevel(world, flatDb)) << flatDb;

    // The switch row turns the equaliser on; the row changes when the player announces it.
    page.eqTable->selectRow(1);
    ASSERT_TRUE(waitFor([&] { return page.eqSwitch; }));
    EXPECT_TRUE(replyHas(world, R"({"command":"retrievePresetEQNameList"})", R"("EQSwitch":true)"));

    // "Treble Booster" (factory preset 3, table row 2 + 2 + 3) lifts 8 kHz by several dB (its 8 kHz band is
    // +4 dB, the 4 kHz and 16 kHz bands beside it add more); "Bass Reducer" (row 5) leaves 8 kHz as it is.
    auto* cell = dynamic_cast<PresetEQTableCell*>(page.eqTable->rowControllerAtIndex(7));
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->nameLabel->text(), "Treble Booster");
    page.eqTable->selectRow(7);
    double boostedDb = 0.0;
    int steady = 0;
    EXPECT_TRUE(waitFor([&] {
        if (steady >= 5)
            return true;
        boostedDb = decibels(tailLevel(world.captureFile(), 2205));
        steady = boostedDb > flatDb + 3.0 && boostedDb < flatDb + 9.0 ? steady + 1 : 0;
        return steady >= 5;
    })) << boostedDb
        << " dB after " << flatDb;
    page.eqTable->selectRow(5);
    double reducedDb = 0.0;
    EXPECT_TRUE(levelSettlesAt(world, flatDb, 0.5, reducedDb)) << reducedDb << " dB after " << flatDb;
}

/// The real program's window on a virtual display, captured with ImageMagick, shows the current title exactly as
/// the page draws it headless; a swipe and a tap made with xdotool switch the player's equaliser on.
TEST_F(WatchRemoteCrosscheck, TheRealWindowShowsTheTitleAndTakesTaps)
{
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb missing";
    for (const char* program : {"xdotool", "import"}) {
        if (!testsupport::haveProgram(program))
            GTEST_SKIP() << program << " missing";
    }
    const std::filesystem::path shot = world.file("shot.png");
    const std::filesystem::path stop = world.file("stop");
    const std::filesystem::path swipe = world.file("swipe");
    // A window id that is gone by the time import looks for it makes import ask for a window to be picked with the
    // mouse, holding the server grabbed until a click that never comes: the id is of a shown window, and import is
    // ended after a while (which lets the grab go) so that the loop takes a fresh id.
    const std::string script = "\"$WATCH\" & w=$!; i=0; "
                               "while [ ! -e \"$STOP\" ] && [ $i -lt 150 ]; do "
                               "id=$(xdotool search --onlyvisible --name \"Virelo Watch\" 2>/dev/null | head -n 1); "
                               "if [ -n \"$id\" ]; then "
                               "timeout 10 import -window \"$id\" \"$SHOT.tmp.png\" 2>/dev/null && "
                               "mv \"$SHOT.tmp.png\" \"$SHOT\"; "
                               // When asked: swipe to the equaliser page, then tap its switch row, as a person would.
                               "if [ -e \"$SWIPE\" ] && [ ! -e \"$SWIPE.done\" ]; then "
                               "xdotool mousemove --window \"$id\" 120 60 mousedown 1 mousemove --window \"$id\" 90 60 "
                               "mousemove --window \"$id\" 40 60 mouseup 1; sleep 0.3; "
                               "xdotool mousemove --window \"$id\" 60 49 click 1; touch \"$SWIPE.done\"; fi; "
                               "fi; sleep 0.2; i=$((i+1)); done; kill $w; wait $w";
    const std::string command = "XDG_RUNTIME_DIR=" + clitest::quoted(world.file("runtime")) +
                                " WATCH=" + std::string(VIRELO_WATCH_PATH) + " SHOT=" + clitest::quoted(shot) +
                                " STOP=" + clitest::quoted(stop) + " SWIPE=" + clitest::quoted(swipe) + " " +
                                testsupport::virtualDisplayCommand("-screen 0 640x480x24") + " sh -c '" + script +
                                "' >" + clitest::quoted(world.file("xvfb.txt")) + " 2>&1";
    const pid_t xvfb = fork();
    if (xvfb == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(xvfb, 0);

    // The expected drawing of the title, made headless by the page itself at the screenshot's scale.
    RecordingParent parent;
    InterfaceController expected;
    expected.awakeWithContext({});
    const Dictionary reply = {{"songTitle", PropertyValue("Alpha Song")}};
    expected.updateCurrentSongInfo(&reply);
    const juce::Rectangle<int> title = expected.currentSongTitleLabel->getBounds();

    double bestDifference = 1e9;
    juce::Image screenshot;
    const bool shown = waitFor(
        [&] {
            if (!std::filesystem::exists(shot))
                return false;
            screenshot = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
            if (!screenshot.isValid() || screenshot.getWidth() % WatchRemoteView::kWidth != 0)
                return false;
            const int scale = screenshot.getWidth() / WatchRemoteView::kWidth;
            const juce::Image reference = render(expected.interfaceGroup(), static_cast<float>(scale));
            double difference = 0.0;
            int pixels = 0;
            for (int y = title.getY() * scale; y < title.getBottom() * scale; ++y)
                for (int x = title.getX() * scale; x < title.getRight() * scale; ++x, ++pixels)
                    difference += distance(screenshot.getPixelAt(x, y), reference.getPixelAt(x, y));
            bestDifference = std::min(bestDifference, difference / pixels);
            return bestDifference < 3.0;
        },
        25.0);
    // A swipe to the equaliser page and a tap on its switch row turn the player's equaliser on.
    bool switched = false;
    if (shown) {
        EXPECT_TRUE(replyHas(world, R"({"command":"retrievePresetEQNameList"})", R"("EQSwitch":false)"));
        testsupport::writeFile(swipe, "", 0);
        auto next = std::chrono::steady_clock::now();
        // The condition latches: the wait asks it once more at the end.
        switched = waitFor(
            [&] {
                if (switched || std::chrono::steady_clock::now() < next)
                    return switched;
                next = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
                switched = cliWatch(world, R"({"command":"retrievePresetEQNameList"})").find(R"("EQSwitch":true)") !=
                           std::string::npos;
                return switched;
            },
            20.0);
    }
    testsupport::writeFile(stop, "", 0);
    int status = 0;
    waitpid(xvfb, &status, 0);
    if (screenshot.isValid())
        writeSnapshot(screenshot, "real-window");
    EXPECT_TRUE(shown) << "mean difference in the title " << bestDifference << "; "
                       << clitest::readText(world.file("xvfb.txt"));
    EXPECT_TRUE(switched) << "the tap on the switch row did not reach the player";
    // The title area really holds text (not two empty areas agreeing).
    ASSERT_TRUE(screenshot.isValid());
    int tinted = 0;
    const int scale = std::max(1, screenshot.getWidth() / WatchRemoteView::kWidth);
    for (int y = title.getY() * scale; y < title.getBottom() * scale; ++y)
        for (int x = title.getX() * scale; x < title.getRight() * scale; ++x)
            tinted += distance(screenshot.getPixelAt(x, y), InterfaceController::tintColor) < 40 ? 1 : 0;
    EXPECT_GT(tinted, 20 * scale * scale);
}

} // namespace

#endif // VIRELO_CLI_PATH && VIRELO_WATCH_PATH
