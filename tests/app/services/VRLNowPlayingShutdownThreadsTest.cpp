// The end of a program with a session bus: the now-playing centre's bus thread answers a desktop client that keeps
// asking while other threads publish, and shutting down joins that thread and releases what it holds (the
// connection, the artwork and its file) before anything else goes. Run under ThreadSanitizer in CI.
#include "app/services/VRLNowPlayingInfoManager.h"

#include "platform/mediaplayer/NowPlayingInfoCenter.h"

#include "tests/platform/mediaplayer/MprisTestSupport.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace
{

juce::Image tinyArtwork(juce::Colour colour)
{
    juce::Image image(juce::Image::RGB, 8, 8, true);
    image.clear(image.getBounds(), colour);
    return image;
}

TEST(NowPlayingShutdownThreads, BusThreadIsJoinedAndReleasedWhileAClientAsks)
{
    if (!testsupport::haveProgram("playerctl") || !testsupport::haveProgram("dbus-daemon"))
        GTEST_SKIP() << "playerctl or dbus-daemon is not installed";
    testsupport::XdgSandbox sandbox;
    testsupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    VRLNowPlayingInfoManager::reopenForTesting();

    VRLNowPlayingInfoManager* manager = VRLNowPlayingInfoManager::sharedManager();
    manager->setTitle("Shutdown Song");
    manager->setRate(1.0);
    manager->setTotalTime(60.0);
    manager->setArtwork(tinyArtwork(juce::Colours::red));
    manager->updateNowPlayingInfo();
    platform::NowPlayingInfoCenter* center = platform::NowPlayingInfoCenter::defaultCenter();
    ASSERT_NE(center, nullptr);
    center->waitUntilPublished();
    EXPECT_EQ(mpristest::nowPlayingArtworkFiles(sandbox.runtimeDir() / "virelo"), 1u);

    // A desktop client that never stops asking, and another thread that keeps publishing.
    const pid_t client = fork();
    if (client == 0) {
        execl("/bin/sh", "sh", "-c", "while :; do playerctl --player=virelo metadata >/dev/null 2>&1; done",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::atomic<bool> publishing{true};
    std::thread publisher([&] {
        int n = 0;
        while (publishing.load()) {
            platform::NowPlayingInfo info;
            info.title = "Song " + std::to_string(n++);
            info.playbackRate = 1.0;
            info.artwork = tinyArtwork(n % 2 ? juce::Colours::blue : juce::Colours::green);
            center->setNowPlayingInfo(info);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    publishing.store(false);
    publisher.join(); // what publishes stops first, as the host goes before the centre

    VRLNowPlayingInfoManager::shutDown();
    kill(client, SIGTERM);
    waitpid(client, nullptr, 0);

    EXPECT_EQ(platform::NowPlayingInfoCenter::defaultCenter(), nullptr) << "gone for good";
    EXPECT_FALSE(manager->artwork().isValid()) << "the artwork is released while JUCE runs";
    EXPECT_EQ(mpristest::nowPlayingArtworkFiles(sandbox.runtimeDir() / "virelo"), 0u)
        << "its file goes with the centre";
    EXPECT_EQ(testsupport::commandOutput("playerctl --list-all 2>/dev/null").find("virelo"), std::string::npos)
        << "the name left the bus";
    manager->setArtwork(tinyArtwork(juce::Colours::white)); // a late artwork result is not kept either
    EXPECT_FALSE(manager->artwork().isValid());
    manager->updateNowPlayingInfo(); // nothing to publish to any more, and nothing said about it

    VRLNowPlayingInfoManager::reopenForTesting();
}

} // namespace
