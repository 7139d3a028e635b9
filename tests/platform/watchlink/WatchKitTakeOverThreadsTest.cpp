// One process serves the watch socket at a time: a server that finds another process serving it waits, asleep on
// that process, and serves once it has ended (cleanly, or killed); servers that start, or take over, at once leave
// exactly one serving, and the socket is that one's. The other process is a forked child that listens at the socket.
#include "platform/watchlink/WatchKitServer.h"
#include "platform/watchlink/WatchKitSocket.h"

#include "tests/platform/watchlink/WatchTestSupport.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace watchkit;
using platform::PropertyValue;

namespace
{

namespace fs = std::filesystem;

/// Another process that serves the socket: it listens there and closes every connection it accepts, until it is
/// told to end cleanly (it removes its socket, as a player that stops serving does) or is killed.
class OtherProcess
{
public:
    explicit OtherProcess(const fs::path& socket) : path(socket)
    {
        // Everything the child needs is made before the fork: it makes only system calls.
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(control) != 0)
            return;
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(control[1]);
            const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
                ::listen(fd, 16) != 0)
                ::_exit(2);
            [[maybe_unused]] const ssize_t w = ::write(ready[1], "r", 1);
            for (;;) {
                pollfd fds[2] = {{fd, POLLIN, 0}, {control[0], POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0)
                    continue;
                if (fds[1].revents != 0) {
                    // A byte, or the test process gone.
                    ::unlink(addr.sun_path);
                    ::_exit(0);
                }
                if (fds[0].revents != 0) {
                    const int connection = ::accept(fd, nullptr, nullptr);
                    if (connection >= 0)
                        ::close(connection);
                }
            }
        }
        ::close(ready[1]);
        ::close(control[0]);
        control[0] = -1;
        char byte = 0;
        listening = child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherProcess() { end(SIGKILL); }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    bool isListening() const { return listening; }
    pid_t pid() const { return child; }

    /// Ends the process with the signal (its socket stays behind, as a killed player's does), or cleanly (0);
    /// returns once it has ended.
    void end(int signal)
    {
        if (child <= 0)
            return;
        if (signal == 0) [[maybe_unused]]
            const ssize_t w = ::write(control[1], "q", 1);
        else
            ::kill(child, signal);
        ::waitpid(child, nullptr, 0);
        child = -1;
        ::close(control[1]);
        control[1] = -1;
    }

private:
    fs::path path;
    pid_t child = -1;
    int control[2] = {-1, -1};
    bool listening = false;
};

/// How many pidfds this process holds of the given process (as /proc/self/fdinfo shows them): a server waiting to
/// take the socket over holds one of the process that serves it while it sleeps.
int pidfdsOf(pid_t pid)
{
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError).string() != "anon_inode:[pidfd]")
            continue;
        std::ifstream info(fs::path("/proc/self/fdinfo") / entry.path().filename());
        for (std::string line; std::getline(info, line);)
            if (line.rfind("Pid:", 0) == 0 && std::stol(line.substr(4)) == pid)
                ++count;
    }
    return count;
}

/// A server that answers every request with its own name.
std::unique_ptr<WatchKitServer> namedServer(int name)
{
    return std::make_unique<WatchKitServer>(
        [name](WatchKitServer::RemoteId, const Dictionary&) -> std::optional<Dictionary> {
            return Dictionary{{"server", PropertyValue(static_cast<int64_t>(name))}};
        },
        [](WatchKitServer::RemoteId) {});
}

/// The name of the server that answers a remote connecting now; -1 when none does.
int64_t nameOfTheServing()
{
    WatchKitClient client;
    if (!client.connect())
        return -1;
    const WatchKitClient::Reply reply = watchtest::request(client, watchtest::command("who"));
    const PropertyValue* name = reply.ok ? reply.body.find("server") : nullptr;
    return name != nullptr ? name->toInteger().value_or(-1) : -1;
}

struct EndCase {
    const char* name;
    int signal; ///< 0: the process ends cleanly, removing its socket
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class WatchKitTakeOverThreads : public ::testing::TestWithParam<EndCase>
{
protected:
    testsupport::XdgSandbox xdg;
};

} // namespace

TEST_P(WatchKitTakeOverThreads, TheSocketIsServedOnceTheProcessServingItEnds)
{
    const fs::path socket = defaultSocketPath();
    ASSERT_FALSE(socket.empty());
    OtherProcess other(socket);
    ASSERT_TRUE(other.isListening());

    auto server = namedServer(1);
    std::string error;
    EXPECT_FALSE(server->start(&error, WatchKitServer::IfServed::TakeOver));
    EXPECT_NE(error.find("another process already serves " + socket.string()), std::string::npos) << error;
    EXPECT_NE(error.find("served here once that process ends"), std::string::npos) << error;
    EXPECT_TRUE(server->isRunning());
    EXPECT_FALSE(server->isServing());
    // Meanwhile it sleeps until the other process ends: on a pidfd of that process, not on a timer.
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return pidfdsOf(other.pid()) == 1; }, 20.0))
        << "no wait on process " << other.pid();

    other.end(GetParam().signal);
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return server->isServing(); }, 20.0));
    EXPECT_EQ(nameOfTheServing(), 1);
    server->stop();
    EXPECT_FALSE(fs::exists(socket));
}

INSTANTIATE_TEST_SUITE_P(Ends, WatchKitTakeOverThreads,
                         ::testing::Values(EndCase{"Cleanly", 0}, EndCase{"Terminated", SIGTERM},
                                           EndCase{"Killed", SIGKILL}),
                         testsupport::byName);

// Stopped while it waits: its thread ends at once, and the other process's socket is left to it.
TEST(WatchKitTakeOverWaitThreads, StopEndsTheWaitAndLeavesTheOtherProcessItsSocket)
{
    testsupport::XdgSandbox xdg;
    const fs::path socket = defaultSocketPath();
    OtherProcess other(socket);
    ASSERT_TRUE(other.isListening());
    auto server = namedServer(1);
    EXPECT_FALSE(server->start(nullptr, WatchKitServer::IfServed::TakeOver));
    server->stop();
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(pidfdsOf(other.pid()), 0);
    const int fd = connectSeqPacket(socket);
    EXPECT_GE(fd, 0) << "the other process's socket was taken";
    if (fd >= 0)
        ::close(fd);
    // Without TakeOver nothing waits.
    EXPECT_FALSE(server->start());
    EXPECT_FALSE(server->isRunning());
}

/// How many descriptors this process holds on the file.
int descriptorsOn(const fs::path& file)
{
    int count = 0;
    std::error_code ec;
    const fs::path wanted = fs::canonical(file, ec);
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) == wanted && !linkError)
            ++count;
    }
    return count;
}

// Another process keeps the socket's lock file when the process serving the socket ends: the waiting server's turn
// does not come within kTurnWaitSeconds, so it gives up serving as a start would, saying so in one line, and its
// stop then returns at once.
TEST(WatchKitTakeOverWaitThreads, ATurnThatDoesNotComeOnceTheServingProcessHasEndedEndsTheWaitSayingSo)
{
    testsupport::XdgSandbox xdg;
    const fs::path socket = defaultSocketPath();
    const fs::path lock = socket.string() + ".lock";
    OtherProcess other(socket);
    ASSERT_TRUE(other.isListening());
    auto server = namedServer(1);
    EXPECT_FALSE(server->start(nullptr, WatchKitServer::IfServed::TakeOver));
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return pidfdsOf(other.pid()) == 1; }, 20.0));

    const int held = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    testing::internal::CaptureStderr();
    other.end(SIGKILL);
    // The server wakes and waits for its turn (it has the lock file open), then gives up (it has let it go).
    const bool waited = dispatch::runMainQueueUntil([&] { return descriptorsOn(lock) == 2; }, 20.0);
    const bool gaveUp =
        dispatch::runMainQueueUntil([&] { return descriptorsOn(lock) == 1; }, 20.0 + WatchKitServer::kTurnWaitSeconds);
    const std::string said = testing::internal::GetCapturedStderr();
    ::close(held); // lets a server that still waits go on, so that it can be stopped
    EXPECT_TRUE(waited) << "the server did not wait for its turn";
    EXPECT_TRUE(gaveUp) << "the server waited for its turn for good";
    EXPECT_FALSE(server->isServing());
    EXPECT_EQ(said, "virelo: " + socket.string() + " is not served here: another process has held " + lock.string() +
                        " for 5 s\n");
    server->stop();
    EXPECT_FALSE(server->isRunning());
}

// Several servers find, at the same moment, the socket a killed process left (a stale one): exactly one of them
// serves, the socket is its own, and those told to take over wait for it (on this process).
struct RaceCase {
    const char* name;
    WatchKitServer::IfServed ifServed;
};

void PrintTo(const RaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class WatchKitStartRaceThreads : public ::testing::TestWithParam<RaceCase>
{
};

TEST_P(WatchKitStartRaceThreads, ServersStartingAtOnceLeaveOneServingTheSocket)
{
    testsupport::XdgSandbox xdg;
    const fs::path socket = defaultSocketPath();
    constexpr int kServers = 6;
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            // A socket bound and never listening: what a killed server leaves.
            const int stale = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            sockaddr_un addr = {};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
            ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
            ::close(stale);
        }
        std::vector<std::unique_ptr<WatchKitServer>> servers;
        for (int i = 0; i < kServers; ++i)
            servers.push_back(namedServer(i));
        std::array<bool, kServers> started = {};
        std::barrier go(kServers);
        std::vector<std::thread> threads;
        for (int i = 0; i < kServers; ++i)
            threads.emplace_back([&, i] {
                go.arrive_and_wait();
                started[i] = servers[i]->start(nullptr, GetParam().ifServed);
            });
        for (std::thread& t : threads)
            t.join();
        int serving = -1;
        int count = 0;
        for (int i = 0; i < kServers; ++i) {
            EXPECT_EQ(started[i], servers[i]->isServing()) << i;
            if (started[i]) {
                serving = i;
                ++count;
            }
        }
        ASSERT_EQ(count, 1);
        EXPECT_EQ(nameOfTheServing(), serving);
        if (GetParam().ifServed == WatchKitServer::IfServed::TakeOver) {
            EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return pidfdsOf(::getpid()) == kServers - 1; }, 20.0));
        }
        for (auto& server : servers)
            server->stop();
        ASSERT_FALSE(fs::exists(socket));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WatchKitStartRaceThreads,
                         ::testing::Values(RaceCase{"Fail", WatchKitServer::IfServed::Fail},
                                           RaceCase{"TakeOver", WatchKitServer::IfServed::TakeOver}),
                         testsupport::byName);

// Several servers wait for the same process; when it is killed they all wake at once: exactly one takes the
// socket over, the others wait for that one (here: this process), and remotes reach it.
TEST(WatchKitTakeOverRaceThreads, ServersWakingAtOnceLeaveOneServingTheSocket)
{
    testsupport::XdgSandbox xdg;
    const fs::path socket = defaultSocketPath();
    constexpr int kServers = 6;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        OtherProcess other(socket);
        ASSERT_TRUE(other.isListening());
        std::vector<std::unique_ptr<WatchKitServer>> servers;
        for (int i = 0; i < kServers; ++i) {
            servers.push_back(namedServer(i));
            EXPECT_FALSE(servers.back()->start(nullptr, WatchKitServer::IfServed::TakeOver));
        }
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return pidfdsOf(other.pid()) == kServers; }, 20.0));
        other.end(SIGKILL);
        auto servingCount = [&] {
            int n = 0;
            for (const auto& server : servers)
                n += server->isServing() ? 1 : 0;
            return n;
        };
        // Every server has looked at the socket once it serves or waits for this process.
        EXPECT_TRUE(dispatch::runMainQueueUntil(
            [&] { return servingCount() == 1 && pidfdsOf(::getpid()) == kServers - 1; }, 20.0))
            << servingCount() << " serving, " << pidfdsOf(::getpid()) << " waiting";
        int serving = -1;
        for (int i = 0; i < kServers; ++i)
            if (servers[i]->isServing())
                serving = i;
        EXPECT_EQ(nameOfTheServing(), serving);
        for (auto& server : servers)
            server->stop();
        EXPECT_FALSE(fs::exists(socket));
    }
}
