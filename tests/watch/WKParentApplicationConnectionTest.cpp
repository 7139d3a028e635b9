// The remote's connection against a hand-made player end (a raw SOCK_SEQPACKET socket in a private folder), so
// that the test can send what a well-behaved player never would: errors, answers to nothing, broken packets.
// Each request's reply block is called exactly once, with the reply or an error.
#include "platform/watchkit/WKParentApplicationConnection.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/watchlink/WatchKitProtocol.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{

using platform::PropertyValue;
using watchkit::Dictionary;
using watchkit::WKParentApplicationConnection;

/// What one reply block received.
struct Answer {
    // Waits poll this flag, while the count below exposes a block that runs twice.
    bool called = false;
    int calls = 0;
    // Empty after an error and after a null body alike, so the error text tells them apart. A body
    // of {} gives a dictionary that is present but has no entries.
    std::optional<Dictionary> reply;
    std::string error;
};

// Gives each test a connected pair: the connection under test, already started, and `peer`, the
// raw socket playing the application's side. Tests queue requests, read their ids from `peer`,
// write packets back and run the main queue until the callbacks have filled `changes`, `events` or
// an Answer.
class WKParentApplicationConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::permissions(temp.path(), std::filesystem::perms::owner_all);
        path = temp.file("watch.sock");
        // SOCK_SEQPACKET keeps message boundaries, so one send is one message and no framing is
        // needed.
        listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, since strcpy also writes the terminating zero into the fixed array.
        ASSERT_LT(path.string().size(), sizeof(address.sun_path));
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // The backlog lets connect() finish before anything is accepted, so start() can succeed on
        // this same thread ahead of accept4 below.
        ASSERT_EQ(::listen(listener, 4), 0);
        connection = std::make_unique<WKParentApplicationConnection>(path);
        // Both callbacks are set before start(), which connects at once; set later, they would
        // miss the first `true`.
        connection->onConnectionChanged = [this](bool connected) { changes.push_back(connected); };
        connection->onEvent = [this](const std::string& name) { events.push_back(name); };
        connection->start();
        ASSERT_TRUE(connection->isConnected());
        peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(peer, 0);
    }

    void TearDown() override
    {
        // Destroying the connection answers requests still waiting, and by now the Answer objects
        // of the test body are gone. A test must therefore see its requests answered, or reset the
        // connection itself, before it returns.
        connection.reset();
        // A test that closes a descriptor itself sets it to -1, so that it is not closed twice.
        if (peer >= 0)
            ::close(peer);
        if (listener >= 0)
            ::close(listener);
    }

    /// Sends a request whose answer lands in `answer`.
    void request(const std::string& command, Answer& answer)
    {
        // The block keeps a reference, so `answer` has to outlive the request.
        connection->sendRequest({{"command", PropertyValue(command)}},
                                [&answer](const Dictionary* reply, const std::string& error) {
                                    answer.called = true;
                                    ++answer.calls;
                                    // The pointer is null for an error and for a null body; the
                                    // dictionary is copied so that it can be checked after the
                                    // block returns.
                                    if (reply != nullptr)
                                        answer.reply = *reply;
                                    answer.error = error;
                                });
    }

    /// The next request the player end receives: its id.
    int64_t receivedId()
    {
        // One recv takes one whole packet and discards what does not fit, so the buffer is larger
        // than the largest message.
        std::vector<char> buffer(watchkit::kMaxMessageBytes + 1);
        // Blocks without running the main queue, so call it once for each request already sent;
        // ids come back in sending order.
        const ssize_t n = ::recv(peer, buffer.data(), buffer.size(), 0);
        EXPECT_GT(n, 0);
        const auto message = watchkit::decodeMessage(std::string(buffer.data(), n > 0 ? size_t(n) : 0));
        EXPECT_TRUE(message && message->type == watchkit::MessageType::Request && message->id);
        // The -1 is reached only after the expectation above has failed, and avoids reading an
        // empty optional.
        return message && message->id ? *message->id : -1;
    }

    void sendPacket(const std::string& text)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(::send(peer, text.data(), text.size(), 0), ssize_t(text.size()));
    }

    bool waitFor(const std::function<bool()>& done, double seconds = 10.0)
    {
        return dispatch::runMainQueueUntil(done, seconds);
    }

    testsupport::TempDir temp;
    std::filesystem::path path;
    int listener = -1;
    int peer = -1;
    std::unique_ptr<WKParentApplicationConnection> connection;
    // These are destroyed before `connection`, being declared after it; the reset in TearDown ends
    // the callbacks' use of them first.
    std::vector<bool> changes;
    std::vector<std::string> events;
};

TEST_F(WKParentApplicationConnectionTest, RepliesFindTheirRequestsAndErrorsAreReported)
{
    EXPECT_EQ(changes, std::vector<bool>{true});
    Answer first, second, third;
    request("activate", first);
    request("retrieveVolume", second);
    request("play", third);
    // Declarators are evaluated left to right, so a is "activate", b "retrieveVolume" and c
    // "play".
    const int64_t a = receivedId(), b = receivedId(), c = receivedId();
    EXPECT_NE(a, b);

    sendPacket(R"({"type":"event","name":"org.virelo.player.Player.volumeChanged"})");
    sendPacket("not json at all");                                              // dropped
    sendPacket(R"({"type":"reply","id":999999,"body":{"songTitle":"stray"}})"); // answers nothing
    // The answers go out as b, a, c, so pairing them by order instead of by id would give the
    // volume to "activate".
    sendPacket(R"({"type":"reply","id":)" + std::to_string(b) + R"(,"body":{"masterVolume":0.25}})");
    sendPacket(R"({"type":"reply","id":)" + std::to_string(a) + R"(,"body":null})");
    sendPacket(R"({"type":"error","id":)" + std::to_string(c) + R"(,"error":"internal-error"})");
    ASSERT_TRUE(waitFor([&] { return first.called && second.called && third.called; }));

    EXPECT_EQ(events, std::vector<std::string>{"org.virelo.player.Player.volumeChanged"});
    EXPECT_TRUE(first.error.empty());
    EXPECT_FALSE(first.reply.has_value()) << "the null reply";
    ASSERT_TRUE(second.reply.has_value());
    EXPECT_EQ(second.reply->at("masterVolume"), PropertyValue(0.25));
    EXPECT_FALSE(third.reply.has_value());
    EXPECT_EQ(third.error, "internal-error");
    EXPECT_EQ(connection->pendingCount(), 0u);
    // A second answer to an answered request changes nothing.
    sendPacket(R"({"type":"reply","id":)" + std::to_string(b) + R"(,"body":{"masterVolume":1}})");
    // The condition is never true, so the queue runs for the full 0.1 s and the extra packet has
    // time to be handled.
    dispatch::runMainQueueUntil([] { return false; }, 0.1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.reply->at("masterVolume"), PropertyValue(0.25));
}

TEST_F(WKParentApplicationConnectionTest, AnErrorWithoutAnIdAnswersTheOldestRequest)
{
    Answer first, second;
    request("activate", first);
    request("retrieveVolume", second);
    receivedId();
    receivedId();
    // Without an id there is nothing to look up, so the request waiting longest takes the error
    // and the other keeps waiting.
    sendPacket(R"({"type":"error","id":null,"error":"message-too-large"})");
    ASSERT_TRUE(waitFor([&] { return first.called; }));
    EXPECT_EQ(first.error, "message-too-large");
    EXPECT_FALSE(second.called);
    // A connection that goes answers what still waits.
    connection.reset();
    // No queue runs in between: the destructor itself calls the waiting block.
    EXPECT_EQ(second.error, "disconnected");
    EXPECT_EQ(second.calls, 1);
}

TEST_F(WKParentApplicationConnectionTest, AnOversizedPacketIsDroppedUnread)
{
    Answer answer;
    request("retrieveArtwork", answer);
    const int64_t id = receivedId();
    int size = 256 * 1024;
    // A packet must fit the send buffer whole, or send() fails with EMSGSIZE.
    ASSERT_EQ(::setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)), 0);
    // The artwork alone fills the limit, so the JSON around it pushes the packet over.
    const std::string huge = R"({"type":"reply","id":)" + std::to_string(id) + R"(,"body":{"artwork":")" +
                             std::string(watchkit::kMaxMessageBytes, 'A') + R"("}})";
    sendPacket(huge);
    // Same id again: the dropped packet must not have used up the request.
    sendPacket(R"({"type":"reply","id":)" + std::to_string(id) + R"(,"body":{}})");
    ASSERT_TRUE(waitFor([&] { return answer.called; }));
    ASSERT_TRUE(answer.reply.has_value());
    EXPECT_TRUE(answer.reply->empty()) << "the second, small reply answered";
    EXPECT_TRUE(connection->isConnected());
}

TEST_F(WKParentApplicationConnectionTest, WhenThePlayerGoesWaitingRequestsFailAndTheChangeIsReported)
{
    Answer waiting;
    request("activate", waiting);
    receivedId();
    ::close(peer);
    peer = -1;
    ::close(listener);
    listener = -1;
    // With the listener closed and the path removed, a retry finds nothing to connect to and
    // cannot append another `true` to `changes`.
    std::filesystem::remove(path);
    ASSERT_TRUE(waitFor([&] { return waiting.called; }));
    EXPECT_EQ(waiting.error, "disconnected");
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(connection->isConnected());
    EXPECT_FALSE(connection->wasRefused()) << "gone, not refused";

    // Requests while disconnected fail too, answered later on the main thread.
    Answer later;
    request("play", later);
    // The block does not run inside sendRequest, even when failure is already certain.
    EXPECT_FALSE(later.called);
    ASSERT_TRUE(waitFor([&] { return later.called; }));
    // "not-connected" marks a request made without a connection, "disconnected" one that was
    // waiting when the connection went.
    EXPECT_EQ(later.error, "not-connected");
}

TEST_F(WKParentApplicationConnectionTest, ARequestWithoutAnswerTimesOutAndALateAnswerIsDropped)
{
    connection->setRequestTimeout(0.2);
    Answer answer;
    request("retrieveVolume", answer);
    const int64_t id = receivedId();
    ASSERT_TRUE(waitFor([&] { return answer.called; }));
    EXPECT_EQ(answer.error, "timeout");
    EXPECT_EQ(connection->pendingCount(), 0u);
    // The timeout has already removed this id, so the reply is handled like one that answers
    // nothing.
    sendPacket(R"({"type":"reply","id":)" + std::to_string(id) + R"(,"body":{"masterVolume":1}})");
    dispatch::runMainQueueUntil([] { return false; }, 0.1);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(connection->isConnected());
}

TEST_F(WKParentApplicationConnectionTest, ConnectedAndWithNothingAskedNoTimerRunsAndTheSocketWakesTheLoop)
{
    EXPECT_EQ(connection->scheduledWakeMs(), -1) << "connected and idle: nothing is due";
    // An event is read when it arrives: the socket wakes the loop, no timer looks for it.
    sendPacket(R"({"type":"event","name":"org.virelo.player.Player.stateChanged"})");
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    EXPECT_EQ(connection->scheduledWakeMs(), -1);

    // A request waiting for its answer is the one thing due: the timer runs to its deadline and no longer.
    connection->setRequestTimeout(3.0);
    Answer answer;
    request("retrieveVolume", answer);
    const int64_t id = receivedId();
    EXPECT_GT(connection->scheduledWakeMs(), 0);
    // The timeout of 3.0 s is 3000 ms, and the time left can only have shrunk since the request.
    EXPECT_LE(connection->scheduledWakeMs(), 3000);
    sendPacket(R"({"type":"reply","id":)" + std::to_string(id) + R"(,"body":{"masterVolume":0.5}})");
    ASSERT_TRUE(waitFor([&] { return answer.called; }));
    EXPECT_TRUE(answer.error.empty());
    EXPECT_EQ(connection->scheduledWakeMs(), -1) << "answered: nothing is due again";

    // The player's end going is seen by the same wake-up, with no timer running.
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(waitFor([&] { return !connection->isConnected(); }));
    // The listener is still open and a retry could connect again, so this is compared before the
    // queue runs any further.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST(WKParentApplicationConnectionRetry, WithoutAPlayerOnlyTheRetryIsDueAndAStoppedConnectionSchedulesNothing)
{
    testsupport::TempDir temp;
    WKParentApplicationConnection connection(temp.file("nobody.sock"));
    std::vector<bool> changes;
    connection.onConnectionChanged = [&](bool connected) { changes.push_back(connected); };
    EXPECT_EQ(connection.scheduledWakeMs(), -1) << "not started";
    // Nobody listens at this path, so the attempt fails at once and leaves a retry planned.
    connection.start();
    EXPECT_FALSE(connection.isConnected());
    EXPECT_GT(connection.scheduledWakeMs(), 0);
    EXPECT_LE(connection.scheduledWakeMs(), WKParentApplicationConnection::kRetryIntervalMs);
    // A try before the retry is due tries nothing and keeps the same plan.
    connection.poll();
    EXPECT_GT(connection.scheduledWakeMs(), 0);
    EXPECT_LE(connection.scheduledWakeMs(), WKParentApplicationConnection::kRetryIntervalMs);
    connection.stop();
    EXPECT_EQ(connection.scheduledWakeMs(), -1);
    // A failed first attempt is no change: the connection was down before and still is.
    EXPECT_TRUE(changes.empty());
}

// A refusal closes the connection and is told apart from a player that went away, until the next try, which here
// finds a place.
TEST_F(WKParentApplicationConnectionTest, TooManyRemotesClosesTheConnection)
{
    EXPECT_FALSE(connection->wasRefused());
    sendPacket(R"({"type":"error","id":null,"error":"too-many-remotes"})");
    ASSERT_TRUE(waitFor([&] { return !connection->isConnected(); }));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(connection->wasRefused());
    // The listener from SetUp is still open, so the retry connects through its backlog without
    // another accept.
    ASSERT_TRUE(waitFor([&] { return connection->isConnected(); }));
    // Success clears the refusal, so the flag describes only the latest loss.
    EXPECT_FALSE(connection->wasRefused());
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

} // namespace
