#pragma once
// What the desktop-controls tests share: a private session bus in an XDG sandbox, the MPRIS player connected on
// it, and playerctl, a real MPRIS client, to read it and send it commands. Skipped where playerctl or
// dbus-daemon is not installed.
#include "platform/mediaplayer/NowPlayingInfoCenter.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace mpristest
{

/// The now-playing artwork files ("nowplaying-PID-N.png") in a folder.
inline size_t nowPlayingArtworkFiles(const std::filesystem::path& folder)
{
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        count += entry.path().filename().string().rfind("nowplaying-", 0) == 0 ? 1 : 0;
    return count;
}

class MprisSuite : public ::testing::Test
{
protected:
    /// A derived SetUp calls this first and returns when the test was skipped or failed.
    void SetUp() override
    {
        if (!testsupport::haveProgram("playerctl") || !testsupport::haveProgram("dbus-daemon"))
            GTEST_SKIP() << "playerctl or dbus-daemon is not installed";
        ASSERT_TRUE(bus.isRunning());
        center = platform::NowPlayingInfoCenter::connect();
        ASSERT_NE(center, nullptr);
    }
    bool isReady() const { return !IsSkipped() && !HasFailure(); }

    /// Runs playerctl on the player; what it printed.
    static std::string playerctl(const std::string& arguments)
    {
        return testsupport::commandOutput("playerctl --player=virelo " + arguments + " 2>/dev/null");
    }

    testsupport::XdgSandbox sandbox;
    testsupport::PrivateSessionBus bus;
    std::unique_ptr<platform::NowPlayingInfoCenter> center;
};

} // namespace mpristest
