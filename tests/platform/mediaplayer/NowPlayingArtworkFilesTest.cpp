// The artwork files the desktop reads ("nowplaying-PID-N.png" in the runtime folder) of players that ended without
// removing them (killed) are removed; those of running players, and everything else in the folder, stay.
#include "platform/mediaplayer/NowPlayingMprisService.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

/// A process number that ran a moment ago and no longer does.
pid_t endedProcess()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

/// A process that runs until it is killed.
pid_t runningProcess()
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;)
            pause();
    }
    return pid;
}

struct FileCase {
    std::string name;
    bool folder; // a folder of that name rather than a file
    bool removed;
};

TEST(NowPlayingArtworkFiles, FilesOfEndedProcessesGoAndEverythingElseStays)
{
    testsupport::TempDir temp;
    const std::string ended = std::to_string(endedProcess());
    const pid_t runner = runningProcess();
    ASSERT_GT(runner, 0);
    const std::string running = std::to_string(runner);
    const std::string own = std::to_string(getpid());

    const std::vector<FileCase> cases = {
        {"nowplaying-" + ended + "-1.png", false, true},
        {"nowplaying-" + ended + "-27.png", false, true},
        {"nowplaying-" + own + "-3.png", false, false},
        {"nowplaying-" + running + "-1.png", false, false},
        {"nowplaying-" + ended + "-2.png", true, false},
        {"nowplaying-" + ended + "-1.jpg", false, false},
        {"nowplaying-" + ended + ".png", false, false},
        {"nowplaying-" + ended + "-.png", false, false},
        {"nowplaying--1.png", false, false},
        {"nowplaying-0-1.png", false, false},
        {"nowplaying-abc-1.png", false, false},
        {"nowplaying-" + ended + "-1.png.part", false, false},
        {"other-" + ended + "-1.png", false, false},
        {"watch.sock", false, false},
    };
    for (const FileCase& c : cases) {
        if (c.folder)
            ASSERT_TRUE(std::filesystem::create_directory(temp.path() / c.name));
        else
            ASSERT_TRUE(testsupport::writeFile(temp.path() / c.name, "png", 3));
    }

    const size_t removed = platform::NowPlayingMprisService::removeArtworkOfEndedProcesses(temp.path());

    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
    size_t expected = 0;
    for (const FileCase& c : cases) {
        EXPECT_EQ(std::filesystem::exists(temp.path() / c.name), !c.removed) << c.name;
        expected += c.removed ? 1 : 0;
    }
    EXPECT_EQ(removed, expected);
}

TEST(NowPlayingArtworkFiles, NoFolderNoWork)
{
    testsupport::TempDir temp;
    EXPECT_EQ(platform::NowPlayingMprisService::removeArtworkOfEndedProcesses(temp.path() / "missing"), 0u);
    EXPECT_EQ(platform::NowPlayingMprisService::removeArtworkOfEndedProcesses({}), 0u);
}

} // namespace
