// Who may reach the watch socket: only processes of the same user, through a private folder.
#include "platform/watchlink/WatchKitServer.h"
#include "platform/watchlink/WatchKitSocket.h"

#include "tests/platform/watchlink/WatchTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace watchkit;
namespace fs = std::filesystem;

namespace
{

mode_t modeOf(const fs::path& p)
{
    struct stat st = {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(WatchKitPeer, PeerCredentialsNameTheConnectedUser)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    EXPECT_EQ(peerUid(pair[0]), ::getuid());
    EXPECT_TRUE(peerHasUid(pair[0], ::getuid()));
    EXPECT_FALSE(peerHasUid(pair[0], ::getuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    // Not a socket: unknown, so refused.
    EXPECT_FALSE(peerUid(-1));
    EXPECT_FALSE(peerHasUid(-1, ::getuid()));
}

TEST(WatchKitPeer, TheSocketFolderMustBeAPrivateFolderOfOurs)
{
    testsupport::TempDir temp;
    const fs::path open = temp.path() / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    std::string error;
    EXPECT_TRUE(securePrivateFolder(open, &error)) << error;
    EXPECT_EQ(modeOf(open), 0700u);

    const fs::path link = temp.path() / "link";
    fs::create_directory_symlink(open, link);
    EXPECT_FALSE(securePrivateFolder(link, &error));
    const fs::path file = temp.path() / "file";
    std::ofstream(file) << "x";
    EXPECT_FALSE(securePrivateFolder(file, &error));
    EXPECT_FALSE(securePrivateFolder(temp.path() / "missing", &error));
    if (::geteuid() == 0) {
        const fs::path foreign = temp.path() / "foreign";
        fs::create_directory(foreign);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(securePrivateFolder(foreign, &error));
        EXPECT_NE(error.find("another user"), std::string::npos) << error;
    }
}

TEST(WatchKitPeer, AServerStartsOnlyWhereItIsSafe)
{
    testsupport::XdgSandbox xdg;
    WatchKitServer server([](const Dictionary&) { return std::nullopt; });
    const fs::path socket = defaultSocketPath();
    ASSERT_FALSE(socket.empty());

    // Something that is not a socket at the path is left alone.
    std::ofstream(socket) << "mine";
    std::string error;
    EXPECT_FALSE(server.start(&error));
    EXPECT_TRUE(fs::is_regular_file(socket));
    fs::remove(socket);

    // A stale socket of a process that is gone is replaced.
    {
        WatchKitServer gone([](const Dictionary&) { return std::nullopt; });
        ASSERT_TRUE(gone.start(&error)) << error;
        const int fd = connectSeqPacket(socket);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(listener); // bound, never listening: stale
    EXPECT_TRUE(server.start(&error)) << error;
    server.stop();

    // A path too long for a Unix socket address is refused before anything is made.
    EXPECT_FALSE(server.start(fs::path(socket.parent_path()) / std::string(120, 'x'), &error));
}

/// Runs `child` in a forked process under another user id; its exit status (or -1).
template <typename Child> int runAsOtherUser(uid_t uid, Child child)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(100);
        ::_exit(child());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(WatchKitPeer, AProcessOfAnotherUserIsTurnedAway)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process under a second user id";
    testsupport::XdgSandbox xdg;
    int handled = 0;
    WatchKitServer server([&](const Dictionary&) {
        ++handled;
        return std::optional<Dictionary>(Dictionary{});
    });
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    const fs::path socket = server.socketPath();
    const std::string request = encodeMessage(WatchMessage::request(1, watchtest::command("play")));
    constexpr uid_t nobody = 65534;

    // The private folder alone keeps the other user out.
    auto tryRequest = [&] {
        const int fd = connectSeqPacket(socket);
        if (fd < 0)
            return 10; // could not connect
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[256];
        pollfd p = {fd, POLLIN, 0};
        ::poll(&p, 1, 3000);
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        return n > 0 ? 30 : 20; // 30: answered; 20: closed without an answer
    };
    EXPECT_EQ(watchtest::onRemoteThread([&] { return runAsOtherUser(nobody, tryRequest); }), 10);

    // With the folder and the socket opened up, the peer check still turns the process away unanswered.
    // (The parents of the sandbox are opened for traversal too.)
    std::vector<std::pair<fs::path, mode_t>> opened;
    for (fs::path p = socket.parent_path(); p != p.parent_path() && p != "/"; p = p.parent_path()) {
        opened.emplace_back(p, modeOf(p));
        ::chmod(p.c_str(), modeOf(p) | 0011);
    }
    ::chmod(socket.c_str(), 0666);
    EXPECT_EQ(watchtest::onRemoteThread([&] { return runAsOtherUser(nobody, tryRequest); }), 20);
    for (const auto& [p, mode] : opened)
        ::chmod(p.c_str(), mode);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(server.remoteCount(), 0u);

    // The same request from this user is answered.
    WatchKitClient client;
    ASSERT_TRUE(client.connect(&error)) << error;
    EXPECT_TRUE(watchtest::request(client, watchtest::command("play")).ok);
    EXPECT_EQ(handled, 1);
}

} // namespace
