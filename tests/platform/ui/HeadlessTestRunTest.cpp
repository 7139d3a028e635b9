// The test programs draw headless whatever DISPLAY names, or when it names nothing (JUCE then tries ":0.0"): this
// program is run again as a child, with DISPLAY naming an X server that this test stands in for (a socket
// listening where the X libraries look for that display), and makes a view visible, which brings up JUCE's
// desktop and its search for a display. The child must never connect: a test program that did would draw on
// a desktop's display and die with it when that server goes away.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{

const char* const kChildTest = "HeadlessTestRun.AVisibleViewHasNoWindow";

// A stand-in for the X server of one display: a socket listening at the abstract address where the X libraries
// connect first for a local display, counting the connections it is offered (each is closed at once, so that a
// client's opening fails instead of waiting for the server's answer).
class DisplayListener
{
public:
    /// Listens for display `number`, or for the first free display from `number` on when `firstFree` is set.
    DisplayListener(int number, bool firstFree)
    {
        for (int n = number; n < number + (firstFree ? 200 : 1); ++n) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            std::memcpy(address.sun_path + 1, name.data(), name.size()); // sun_path[0] = 0: the abstract space
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0) {
                listening = fd;
                display = n;
                return;
            }
            close(fd);
        }
    }
    ~DisplayListener()
    {
        if (listening >= 0)
            close(listening);
    }
    DisplayListener(const DisplayListener&) = delete;
    DisplayListener& operator=(const DisplayListener&) = delete;

    bool ready() const { return listening >= 0; }
    int number() const { return display; }

    /// Waits up to `milliseconds` for connections and closes those that came; returns how many.
    int acceptFor(int milliseconds)
    {
        pollfd p{listening, POLLIN, 0};
        int count = 0;
        if (poll(&p, 1, milliseconds) > 0)
            for (int c; (c = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                close(c);
                ++count;
            }
        return count;
    }

private:
    int listening = -1;
    int display = -1;
};

struct ChildRun {
    int status = -1;     // the child's exit status; -1 when it did not exit by itself
    int connections = 0; // connections the display listener was offered
};

// Runs this program's child test with the environment's DISPLAY and WAYLAND_DISPLAY replaced by `display` and
// `wayland` (unset when empty), while the listener takes and counts the connections offered to it.
ChildRun runChild(DisplayListener& listener, const std::string& display, const std::string& wayland)
{
    ChildRun run;
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY="))
            environment.push_back(entry);
    }
    if (!display.empty())
        environment.push_back("DISPLAY=" + display);
    if (!wayland.empty())
        environment.push_back("WAYLAND_DISPLAY=" + wayland);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::error_code error;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    std::string filter = std::string("--gtest_filter=") + kChildTest;
    std::string brief = "--gtest_brief=1";
    char* argv[] = {program.data(), filter.data(), brief.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        run.connections += listener.acceptFor(20);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.connections += listener.acceptFor(0);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return run;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
    }
}

} // namespace

// What the child runs: a view made visible, which brings up JUCE's desktop. It is drawn off-screen: no window of
// its own on any display.
TEST(HeadlessTestRun, AVisibleViewHasNoWindow)
{
    juce::Component view;
    view.setSize(20, 10);
    view.setVisible(true);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.getPeer(), nullptr);
    EXPECT_FALSE(view.isOnDesktop());
}

TEST(HeadlessTestRun, NeverConnectsToTheDisplayNamed)
{
    DisplayListener listener(7400 + static_cast<int>(getpid() % 500), true);
    ASSERT_TRUE(listener.ready());
    const ChildRun run = runChild(listener, ":" + std::to_string(listener.number()), "wayland-virelo-test");
    EXPECT_EQ(run.status, 0) << "the child test failed or did not end";
    EXPECT_EQ(run.connections, 0) << "the test program connected to display :" << listener.number();
}

TEST(HeadlessTestRun, WithoutADisplayNeverConnectsToDisplayZero)
{
    DisplayListener listener(0, false);
    if (!listener.ready())
        GTEST_SKIP() << "an X server serves display :0 here";
    const ChildRun run = runChild(listener, "", "");
    EXPECT_EQ(run.status, 0) << "the child test failed or did not end";
    EXPECT_EQ(run.connections, 0) << "the test program connected to display :0";
}
