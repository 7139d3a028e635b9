// Test entry point: JUCE's message manager and GUI statics exist for every test.
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/FileLock.h"
#include "platform/mediaplayer/NowPlayingInfoCenter.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>

namespace
{

// Set in the environment of a run of a test program that must end with the now-playing centre still connected.
constexpr const char* kKeepNowPlayingAtExit = "VIRELO_TEST_KEEP_NOW_PLAYING_AT_EXIT";

// The tests draw headless and never reach an X server or a Wayland compositor, whatever the environment names:
// the first view made visible makes JUCE connect to the X server of DISPLAY, or to ":0.0" when DISPLAY is unset
// or empty, and a server that goes away then ends the test program (Xlib's I/O error). A display name without
// a colon is one no X library can connect to: every attempt fails at once, without a socket, in this process
// and in the programs the tests start. The window tests run their programs under tests/support/virtual-display,
// which names a server of its own to them.
void withoutDisplay()
{
    setenv("DISPLAY", "virelo-tests-draw-headless", 1);
    unsetenv("WAYLAND_DISPLAY");
}

// The programs the tests start inherit this process's signal dispositions, and they keep a hang-up that was ignored
// when they started (a start under nohup). A test run started with SIGHUP ignored must still see them end on one,
// as a terminal's programs do: the tests and what they start take the default.
void withDefaultHangUp()
{
    std::signal(SIGHUP, SIG_DFL);
}

// A test that ends a program's run in this process (a launched application terminated, an exit save, a signal
// handled) marks the process as ending, after which lock waits give up at once: each test starts as a program that
// runs.
class ProgramRunsForEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { platform::FileLock::resetForTesting(); }
};

} // namespace

int main(int argc, char** argv)
{
    withoutDisplay();
    withDefaultHangUp();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramRunsForEachTest);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    // A now-playing centre a test left connected ends, joining its bus thread, while JUCE still runs; unless a test
    // that runs this program again checks the program's own way out (the centre's exit handler) and asks to leave it.
    if (std::getenv(kKeepNowPlayingAtExit) == nullptr)
        platform::NowPlayingInfoCenter::shutDownDefaultCenter();
    // Queued and delayed tasks must not reach JUCE's message queue while it is torn down.
    dispatch::shutdown();
    return result;
}
