// The watch bridge's socket server against real remotes on other threads: request and reply in order, events to
// every remote or to one, and hostile input (malformed and oversized messages, floods of connections and requests).
#include "platform/watchlink/DarwinNotifyCenter.h"
#include "platform/watchlink/WatchKitServer.h"
#include "platform/watchlink/WatchKitSocket.h"

#include "tests/platform/watchlink/WatchTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <vector>

using namespace watchkit;
using platform::PropertyValue;
using watchtest::command;
using watchtest::onRemoteThread;

namespace
{

/// A server whose handler echoes the command and counts the requests, on a sandboxed runtime folder.
class WatchKitServerThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<WatchKitServer>([this](const Dictionary& request) -> std::optional<Dictionary> {
            EXPECT_TRUE(dispatch::isMainThread());
            ++handled;
            const auto found = request.find("command");
            const PropertyValue* name = found == request.end() ? nullptr : &found->second;
            if (name == nullptr || name->stringIf() == nullptr || *name->stringIf() == "unknown")
                return std::nullopt;
            if (*name->stringIf() == "big")
                return Dictionary{{"blob", PropertyValue(std::string(kMaxMessageBytes, 'x'))}};
            if (*name->stringIf() == "throw")
                throw std::runtime_error("handler failed");
            return Dictionary{{"echo", *name}, {"count", PropertyValue(handled)}};
        });
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
    }

    std::unique_ptr<WatchKitClient> connected()
    {
        auto client = std::make_unique<WatchKitClient>();
        std::string error;
        EXPECT_TRUE(client->connect(&error)) << error;
        return client;
    }

    testsupport::XdgSandbox xdg;
    int handled = 0;
    std::unique_ptr<WatchKitServer> server;
};

TEST_F(WatchKitServerThreads, SocketLivesInThePrivateRuntimeFolder)
{
    EXPECT_EQ(server->socketPath(), xdg.runtimeDir() / "virelo" / "watch.sock");
    struct stat st = {};
    ASSERT_EQ(::lstat(server->socketPath().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(server->socketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    server->stop();
    EXPECT_FALSE(std::filesystem::exists(xdg.runtimeDir() / "virelo" / "watch.sock"));
}

TEST_F(WatchKitServerThreads, EachRequestGetsItsReplyInOrder)
{
    auto client = connected();
    auto reply = watchtest::request(*client, command("play"));
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(*reply.body.find("echo"), PropertyValue("play"));

    auto none = watchtest::request(*client, command("unknown"));
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_TRUE(none.body.isNull());

    // Ten requests sent at once come back as ten replies in the order sent.
    auto texts = onRemoteThread([&] {
        for (int i = 0; i < 10; ++i)
            client->sendRaw(encodeMessage(WatchMessage::request(100 + i, command("n" + std::to_string(i)))));
        std::vector<std::string> got;
        for (int i = 0; i < 10; ++i)
            got.push_back(client->receiveRaw(5.0).value_or(""));
        return got;
    });
    for (int i = 0; i < 10; ++i) {
        auto m = decodeMessage(texts[i]);
        ASSERT_TRUE(m) << texts[i];
        EXPECT_EQ(m->type, MessageType::Reply);
        EXPECT_EQ(m->id, 100 + i);
        EXPECT_EQ(*m->body.find("echo"), PropertyValue("n" + std::to_string(i)));
    }
}

TEST_F(WatchKitServerThreads, MalformedMessagesGetErrorsAndTheRemoteStaysConnected)
{
    auto client = connected();
    const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
        {"not json at all", std::nullopt},
        {"", std::nullopt}, // an empty packet
        {R"({"type":"request","id":7,"body":"play"})", 7},
        {R"({"type":"reply","id":8,"body":null})", 8},
        {R"({"type":"request","id":9,"body":{"command":"play","masterVolume":1e999}})", std::nullopt},
        {std::string("\0\xff\xfe", 3), std::nullopt},
    };
    for (const auto& entry : cases) {
        const std::string& text = entry.first;
        const std::optional<int64_t>& id = entry.second;
        auto answer = onRemoteThread([&] {
            client->sendRaw(text);
            return client->receiveRaw(5.0);
        });
        ASSERT_TRUE(answer) << text;
        auto m = decodeMessage(*answer);
        ASSERT_TRUE(m) << *answer;
        EXPECT_EQ(m->type, MessageType::Error) << text;
        EXPECT_EQ(m->error, kErrorMalformed) << text;
        EXPECT_EQ(m->id, id) << text;
    }
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(watchtest::request(*client, command("play")).ok);
}

TEST_F(WatchKitServerThreads, OversizedMessagesAreRefusedWhole)
{
    auto client = connected();
    // Let this end send a packet of 1 MiB (the kernel would refuse one larger than the send buffer).
    const int sendBuffer = 4 * 1024 * 1024;
    ::setsockopt(client->nativeHandle(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    for (size_t size : {kMaxMessageBytes + 1, size_t{1024 * 1024}}) {
        std::string text = R"({"type":"request","id":5,"body":{"command":"play","pad":")";
        text += std::string(size - text.size() - 3, 'a') + "\"}}";
        ASSERT_EQ(text.size(), size);
        auto answer = onRemoteThread([&]() -> std::optional<std::string> {
            if (!client->sendRaw(text))
                return std::string("send refused");
            return client->receiveRaw(5.0);
        });
        ASSERT_TRUE(answer);
        if (*answer == "send refused")
            continue; // this machine's socket limits stop the packet before it leaves
        auto m = decodeMessage(*answer);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->error, kErrorTooLarge);
    }
    EXPECT_EQ(handled, 0);
    // A reply that would be too large is replaced by an error; the connection goes on.
    auto big = watchtest::request(*client, command("big"));
    EXPECT_FALSE(big.ok);
    EXPECT_EQ(big.error, kErrorReplyTooLarge);
    auto failing = watchtest::request(*client, command("throw"));
    EXPECT_EQ(failing.error, kErrorInternal);
    EXPECT_TRUE(watchtest::request(*client, command("play")).ok);
}

TEST_F(WatchKitServerThreads, AtMostEightRemotesOfAHundred)
{
    std::vector<std::unique_ptr<WatchKitClient>> clients;
    for (int i = 0; i < 100; ++i) {
        auto c = std::make_unique<WatchKitClient>();
        if (c->connect())
            clients.push_back(std::move(c));
    }
    // Every refused remote is told and closed; the first eight stay.
    const std::vector<bool> refused = onRemoteThread([&] {
        std::vector<bool> out;
        for (auto& c : clients) {
            auto text = c->receiveRaw(0.2);
            auto m = text ? decodeMessage(*text) : std::nullopt;
            out.push_back(m && m->error == kErrorTooManyRemotes && c->waitForDisconnect(2.0));
        }
        return out;
    });
    size_t refusedCount = 0;
    for (bool r : refused)
        refusedCount += r ? 1 : 0;
    // Connections beyond the listen backlog may be refused by the kernel before the server sees them.
    EXPECT_EQ(clients.size() - refusedCount, kMaxRemotes);
    EXPECT_EQ(server->remoteCount(), kMaxRemotes);
    for (size_t i = 0; i < kMaxRemotes; ++i)
        EXPECT_FALSE(refused[i]) << i;
    EXPECT_TRUE(watchtest::request(*clients[kMaxRemotes - 1], command("play")).ok);

    // A place freed is taken by the next remote.
    clients[0]->close();
    dispatch::runMainQueueUntil([&] { return server->remoteCount() < kMaxRemotes; }, 5.0);
    auto late = connected();
    EXPECT_TRUE(watchtest::request(*late, command("play")).ok);
}

// A remote refused for want of room hears why, also when it writes its request only after the server refused and
// closed its connection: the refusal waits in its socket, read before the connection counts as lost.
TEST_F(WatchKitServerThreads, ARefusedRemoteHearsWhyThoughItWritesAfterTheRefusal)
{
    std::vector<std::unique_ptr<WatchKitClient>> clients;
    for (size_t i = 0; i < kMaxRemotes; ++i)
        clients.push_back(connected());
    dispatch::runMainQueueUntil([&] { return server->remoteCount() == kMaxRemotes; }, 10.0);
    ASSERT_EQ(server->remoteCount(), kMaxRemotes);
    auto refused = connected();
    // The server has refused and closed it once the far end is gone (POLLHUP), the refusal still unread.
    bool closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {refused->nativeHandle(), 0, 0};
        closed = ::poll(&p, 1, 100) == 1 && (p.revents & POLLHUP) != 0;
    }
    ASSERT_TRUE(closed);
    const WatchKitClient::Reply reply = refused->sendRequest(command("play"), 5.0);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, kErrorTooManyRemotes);
    EXPECT_TRUE(watchtest::request(*clients.back(), command("play")).ok) << "the eight go on";
}

// A remote whose request already waits unread at the player when the player refuses it and closes the connection
// (as a full player does: it answers a new connection with the refusal and closes it): the socket first tells of
// the reset, and the refusal behind it is the answer. The player's side is played here, on a listening socket of
// the test's own, so that the request is known to have arrived before the refusal goes.
TEST(WatchKitClientRefusedThreads, ARequestLeftUnreadByARefusalHearsWhy)
{
    testsupport::TempDir temp;
    const std::filesystem::path path = temp.path() / "refusing.sock";
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    WatchKitClient client;
    std::string error;
    ASSERT_TRUE(client.connect(path, &error)) << error;
    auto reply = std::async(std::launch::async, [&client] { return client.sendRequest(command("play"), 10.0); });
    const int remote = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(remote, 0);
    pollfd request = {remote, POLLIN, 0};
    ASSERT_EQ(::poll(&request, 1, 10000), 1) << "the request has arrived";
    const std::string refusal = encodeMessage(WatchMessage::failure(std::nullopt, kErrorTooManyRemotes));
    ASSERT_EQ(::send(remote, refusal.data(), refusal.size(), MSG_NOSIGNAL), static_cast<ssize_t>(refusal.size()));
    ::close(remote); // the request still unread
    ::close(listener);

    ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const WatchKitClient::Reply answer = reply.get();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, kErrorTooManyRemotes);
}

TEST_F(WatchKitServerThreads, AFloodOfRequestsIsAnsweredInOrder)
{
    auto client = connected();
    // 200 requests before reading any reply: none is lost, and the replies keep the order of the requests.
    const int last = onRemoteThread(
        [&] {
            for (int i = 0; i < 200; ++i)
                if (!client->sendRaw(encodeMessage(WatchMessage::request(i, command("play")))))
                    return -2;
            int64_t lastId = -1;
            for (int i = 0; i < 200; ++i) {
                auto m = decodeMessage(client->receiveRaw(5.0).value_or(""));
                if (!m || m->type != MessageType::Reply || m->id != lastId + 1)
                    break;
                lastId = *m->id;
            }
            return static_cast<int>(lastId);
        },
        30.0);
    EXPECT_EQ(last, 199);
    EXPECT_EQ(handled, 200);
}

TEST_F(WatchKitServerThreads, EventsReachEveryRemote)
{
    auto first = connected();
    auto second = connected();
    dispatch::runMainQueueUntil([&] { return server->remoteCount() == 2; }, 5.0);
    DarwinNotifyCenter::getDarwinNotifyCenter().postNotification("app.Player.volumeChanged");
    server->broadcastEvent("app.EQ.eqSwitchChanged");
    for (auto* client : {first.get(), second.get()}) {
        auto names = watchtest::drainEvents(*client);
        EXPECT_EQ(names, (std::vector<std::string>{"app.Player.volumeChanged", "app.EQ.eqSwitchChanged"}));
    }
    // Events that arrive while a remote waits for a reply are kept for it.
    DarwinNotifyCenter::getDarwinNotifyCenter().postNotification("app.Player.artworkChanged");
    EXPECT_TRUE(watchtest::request(*first, command("play")).ok);
    EXPECT_EQ(first->nextEvent(0.5), "app.Player.artworkChanged");
    // After stop, nothing is carried.
    server->stop();
    EXPECT_TRUE(first->waitForDisconnect(2.0));
    DarwinNotifyCenter::getDarwinNotifyCenter().postNotification("app.Player.volumeChanged");
}

// A server told which remote asks: it answers each remote as itself, sends events only where they are addressed
// (Darwin posts are not forwarded), and hears of each remote that goes after its requests were answered.
TEST(WatchKitServerRemotesThreads, EventsGoOnlyToTheRemoteNamedAndGoneRemotesAreReported)
{
    testsupport::XdgSandbox xdg;
    std::vector<std::pair<WatchKitServer::RemoteId, std::string>> log; // (remote, command or "gone")
    WatchKitServer server(
        [&](WatchKitServer::RemoteId remote, const Dictionary& request) -> std::optional<Dictionary> {
            EXPECT_TRUE(dispatch::isMainThread());
            log.emplace_back(remote, *request.at("command").stringIf());
            return Dictionary{{"remote", PropertyValue(static_cast<int64_t>(remote))}};
        },
        [&](WatchKitServer::RemoteId remote) {
            EXPECT_TRUE(dispatch::isMainThread());
            log.emplace_back(remote, "gone");
        });
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error;
    WatchKitClient a;
    WatchKitClient b;
    ASSERT_TRUE(a.connect(&error)) << error;
    ASSERT_TRUE(b.connect(&error)) << error;
    const auto idOf = [](WatchKitClient& client) {
        const WatchKitClient::Reply reply = watchtest::request(client, command("who"));
        EXPECT_TRUE(reply.ok) << reply.error;
        const PropertyValue* remote = reply.body.find("remote");
        return remote != nullptr ? static_cast<WatchKitServer::RemoteId>(remote->toInteger().value_or(0)) : 0;
    };
    const WatchKitServer::RemoteId idA = idOf(a);
    const WatchKitServer::RemoteId idB = idOf(b);
    EXPECT_NE(idA, 0u);
    EXPECT_NE(idB, 0u);
    EXPECT_NE(idA, idB);
    EXPECT_EQ(idOf(a), idA) << "a remote keeps its name";

    server.sendEvent(idA, "app.Player.currentTrackChanged");
    server.sendEvent(idB, "app.EQ.eqSwitchChanged");
    server.sendEvent(idB + idA + 100, "app.Player.volumeChanged"); // no such remote: nothing
    DarwinNotifyCenter::getDarwinNotifyCenter().postNotification("app.Player.artworkChanged");
    EXPECT_EQ(watchtest::drainEvents(a, 0.15, 1), std::vector<std::string>{"app.Player.currentTrackChanged"});
    EXPECT_EQ(watchtest::drainEvents(b, 0.15, 1), std::vector<std::string>{"app.EQ.eqSwitchChanged"});

    // B sends a request and leaves at once: the request is handled first, then B is reported gone.
    log.clear();
    ASSERT_TRUE(b.sendRaw(R"({"type":"request","id":7,"body":{"command":"last"}})"));
    b.close();
    ASSERT_TRUE(dispatch::runMainQueueUntil(
        [&] { return server.remoteCount() == 1 && !log.empty() && log.back().second == "gone"; }, 10.0));
    EXPECT_EQ(log, (std::vector<std::pair<WatchKitServer::RemoteId, std::string>>{{idB, "last"}, {idB, "gone"}}));
    // A is still served.
    EXPECT_EQ(idOf(a), idA);
    server.stop();
}

TEST_F(WatchKitServerThreads, ARemoteThatNeverReadsIsDropped)
{
    auto deaf = connected();
    auto listening = connected();
    dispatch::runMainQueueUntil([&] { return server->remoteCount() == 2; }, 5.0);
    // Shrink the deaf remote's receive buffer so the server's queue for it fills.
    const int small = 1;
    ::setsockopt(deaf->nativeHandle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Each event is waited for at the listening remote, so only the deaf one falls behind.
    for (int i = 0; i < 5000 && server->remoteCount() == 2; ++i) {
        server->broadcastEvent("app.Player.volumeChanged." + std::string(200, 'x'));
        ASSERT_TRUE(listening->nextEvent(2.0)) << i;
    }
    dispatch::runMainQueueUntil([&] { return server->remoteCount() == 1; }, 5.0);
    EXPECT_EQ(server->remoteCount(), 1u);
    EXPECT_TRUE(watchtest::request(*listening, command("play")).ok);
}

TEST_F(WatchKitServerThreads, ASecondServerOnTheSameSocketIsRefused)
{
    WatchKitServer second([](const Dictionary&) { return std::nullopt; });
    std::string error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_NE(error.find("already serves"), std::string::npos) << error;
    // The first one still answers.
    auto client = connected();
    EXPECT_TRUE(watchtest::request(*client, command("play")).ok);
}

} // namespace
