// What a program the player starts inherits: the player opens an address (the browser, through xdg-open) while a
// song plays into ALSA's null plugin, the watch socket and the hand-off socket are served and a remote is connected.
// A fake xdg-open first on PATH lists the descriptors it was started with: the standard ones alone. And every
// descriptor the player opened for all that is close-on-exec, so that no other program it might start gets them.
#include "tests/app/main/LaunchedApp.h"

#include "app/host/VRLHost.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/session/AudioSession.h"
#include "platform/watchlink/WatchKitClient.h"
#include "platform/watchlink/WatchKitSocket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace childdescriptors
{

namespace fs = std::filesystem;

/// The descriptors this process holds, each with what it names.
std::map<int, std::string> openDescriptors()
{
    std::map<int, std::string> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        const std::string target = fs::read_symlink(it->path(), linkError).string();
        if (!linkError)
            found[std::stoi(it->path().filename().string())] = target;
    }
    return found;
}

/// A fake xdg-open first on PATH: it writes the descriptors it was started with (`ls -l /proc/self/fd` in a child
/// that inherits them from the script, which has its own script file open close-on-exec) to report().
class DescriptorListingBrowser
{
public:
    DescriptorListingBrowser()
    {
        const fs::path fake = dir.file("xdg-open");
        {
            std::ofstream script(fake);
            script << "#!/bin/sh\nls -l /proc/self/fd > '" << report().string() << ".part' 2>&1\nmv '"
                   << report().string() << ".part' '" << report().string() << "'\n";
        }
        ::chmod(fake.c_str(), 0755);
        const char* oldPath = std::getenv("PATH");
        savedPath = oldPath != nullptr ? oldPath : "";
        ::setenv("PATH", (dir.path().string() + ":" + savedPath).c_str(), 1);
    }
    ~DescriptorListingBrowser() { ::setenv("PATH", savedPath.c_str(), 1); }
    DescriptorListingBrowser(const DescriptorListingBrowser&) = delete;
    DescriptorListingBrowser& operator=(const DescriptorListingBrowser&) = delete;

    fs::path report() const { return dir.file("descriptors.txt"); }

    /// The descriptors the listing named, each with what it names, but the folder it was reading.
    std::map<int, std::string> inherited() const
    {
        std::ifstream in(report());
        std::map<int, std::string> found;
        const std::regex entry(R"( (\d+) -> (.*)$)");
        const std::regex listing(R"(^/proc/\d+/fd$)");
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (std::regex_search(line, match, entry) && !std::regex_match(match[2].str(), listing))
                found[std::stoi(match[1].str())] = match[2].str();
        }
        return found;
    }

private:
    testsupport::TempDir dir;
    std::string savedPath;
};

std::string describe(const std::map<int, std::string>& descriptors)
{
    std::ostringstream text;
    for (const auto& [fd, target] : descriptors)
        text << fd << " -> " << target << "\n";
    return text.str();
}

TEST(ChildDescriptors, TheBrowserGetsTheStandardDescriptorsAloneWhileASongPlaysAndTheSocketsAreServed)
{
    testsupport::XdgSandbox sandbox;
    hosttest::writeToneWav(sandbox.documents() / "Album" / "song.wav", 16, 44100, 30.0, 440);
    const std::map<int, std::string> before = openDescriptors();
    {
        launchtest::LaunchedApp app(sandbox, /*serve=*/true);
        // ALSA's null plugin, which polls /dev/null, in place of the file plugin (a test's device only).
        session::AudioSession& audio = session::AudioSession::sharedInstance();
        ASSERT_TRUE(audio.setAlsaConfiguration("pcm.virelo_test_null { type null }\n"));
        audio.setOutputDeviceName("virelo_test_null");
        ASSERT_TRUE(app.launch());
        app.library->scan();
        VRLHost* host = VRLHost::getInstance();
        const auto list = hosttest::songEntries({"Album/song.wav"});
        host->setSongList(list);
        ASSERT_TRUE(host->playSong(list.front(), false));
        host->setPlayerStatus(VRLPlayerStatus::Play);
        ASSERT_TRUE(hosttest::pumpUntil([&] { return host->isPlaying(); }));
        ASSERT_TRUE(fs::exists(watchkit::defaultSocketPath())) << "the watch socket is not served";
        watchkit::WatchKitClient remote;
        ASSERT_TRUE(remote.connect());

        DescriptorListingBrowser browser;
        ASSERT_TRUE(app.application().openURL("https://example.org/help"));
        ASSERT_TRUE(hosttest::pumpUntil([&] { return fs::exists(browser.report()); }, 20.0));
        std::map<int, std::string> extra = browser.inherited();
        for (const int standard : {0, 1, 2})
            extra.erase(standard);
        EXPECT_TRUE(extra.empty()) << "the browser got more than the standard descriptors:\n" << describe(extra);

        // What the player opened since it launched (the song, the sockets and the remote's connection, the null
        // plugin's /dev/null, the library's databases...) is close-on-exec.
        std::map<int, std::string> inheritable;
        for (const auto& [fd, target] : openDescriptors()) {
            const auto was = before.find(fd);
            if (was != before.end() && was->second == target)
                continue;
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
                inheritable[fd] = target;
        }
        EXPECT_TRUE(inheritable.empty()) << "not close-on-exec:\n" << describe(inheritable);
        host->setPlayerStatus(VRLPlayerStatus::Pause);
    }
}

} // namespace childdescriptors
