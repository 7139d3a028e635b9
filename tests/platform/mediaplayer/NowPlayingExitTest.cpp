// A program that ends while the application's now-playing centre is connected and its bus thread still has work:
// the thread is joined before the process's static objects go (the bus library's own among them), whichever way
// the program ends, also when it never shut the centre down. The program is this test program itself, run again
// on a private bus with only the child test below.
#include "platform/mediaplayer/NowPlayingInfoCenter.h"

#include "tests/platform/mediaplayer/MprisTestSupport.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

constexpr const char* kExitChildTest = "NowPlayingExitChild.DISABLED_ProgramEndsWhileTheBusThreadWorks";
constexpr const char* kExitChildPublished = "published; the program ends";

// The child: publishes a burst of songs, each with a picture of its own (the bus thread writes each to a file and
// announces it), then ends at once, with exit() or by returning from main, leaving the centre connected: the test
// program's main, which otherwise shuts the centre down itself, is told to leave it, so that what ends it is the
// program's own way out (the exit handler, then the static objects' destruction).
TEST(NowPlayingExitChild, DISABLED_ProgramEndsWhileTheBusThreadWorks)
{
    platform::NowPlayingInfoCenter* center = platform::NowPlayingInfoCenter::defaultCenter();
    ASSERT_NE(center, nullptr) << "no session bus";
    for (int i = 0; i < 60; ++i) {
        platform::NowPlayingInfo info;
        info.title = "Song " + std::to_string(i);
        info.artist = "Artist";
        info.playbackDuration = 60.0;
        info.playbackRate = 1.0;
        info.artwork = juce::Image(juce::Image::RGB, 160, 160, false);
        info.artwork.clear(info.artwork.getBounds(), juce::Colour(static_cast<juce::uint32>(0xff000000u + i * 997u)));
        center->setNowPlayingInfo(std::move(info));
    }
    std::printf("%s\n", kExitChildPublished);
    std::fflush(stdout);
    if (std::getenv("VIRELO_EXIT_AT_ONCE") != nullptr)
        std::exit(0);
}

class NowPlayingExit : public ::testing::TestWithParam<bool>
{
};

TEST_P(NowPlayingExit, TheBusThreadEndsBeforeWhatItUsesGoes)
{
    if (!testsupport::haveProgram("dbus-daemon"))
        GTEST_SKIP() << "dbus-daemon is not installed";
    testsupport::XdgSandbox sandbox;
    testsupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    const bool exitAtOnce = GetParam();
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path output = sandbox.root() / "child.txt";
    const int status = testsupport::runCommand(
        std::string(exitAtOnce ? "VIRELO_EXIT_AT_ONCE=1 " : "") + "VIRELO_TEST_KEEP_NOW_PLAYING_AT_EXIT=1 '" +
        self.string() + "' --gtest_filter=" + kExitChildTest + " --gtest_also_run_disabled_tests --gtest_color=no >'" +
        output.string() + "' 2>&1");
    const std::string text = testsupport::readTextFile(output);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find(kExitChildPublished), std::string::npos) << text;
    EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
    EXPECT_EQ(text.find("runtime error"), std::string::npos) << text;
    EXPECT_EQ(mpristest::nowPlayingArtworkFiles(sandbox.runtimeDir() / "virelo"), 0u)
        << "the centre ended and removed its artwork file";
}

INSTANTIATE_TEST_SUITE_P(Ends, NowPlayingExit, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ByExit" : "ByReturningFromMain");
                         });

} // namespace
