// One player per user: a second instance hands its files to the first over the private runtime socket and hears
// which of them the first could not read; the instance lock decides who is the player, also when two start at once.
#include "platform/ui/ApplicationHandOff.h"

#include "tests/platform/watchlink/WatchTestSupport.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::ui::ApplicationHandOff;
using watchtest::onRemoteThread;

namespace
{

class ApplicationHandOffThreads : public ::testing::Test
{
protected:
    testsupport::XdgSandbox xdg;
    std::vector<std::vector<std::string>> received;
    ApplicationHandOff primary{
        [this](const std::vector<std::string>& paths, ApplicationHandOff::OpenReply reply) {
            EXPECT_TRUE(dispatch::isMainThread());
            received.push_back(paths);
            // The receiving side refuses what it cannot read: here, every path naming a missing file.
            std::vector<std::string> refused;
            std::copy_if(paths.begin(), paths.end(), std::back_inserter(refused),
                         [](const std::string& path) { return path.find("missing") != std::string::npos; });
            reply(refused);
        },
        [this] {
            EXPECT_TRUE(dispatch::isMainThread());
            // What arrived before the window was asked for.
            raisedAfter.push_back(received.size());
        }};
    std::vector<size_t> raisedAfter;
};

} // namespace

TEST_F(ApplicationHandOffThreads, ASecondInstanceHandsItsFilesToTheFirstAsAbsolutePaths)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    ASSERT_EQ(socket, xdg.runtimeDir() / "virelo" / "app.sock");
    std::string error;
    ASSERT_TRUE(primary.serve(socket, &error)) << error;

    const std::string cwd = std::filesystem::current_path().string();
    std::vector<std::string> many;
    for (int i = 0; i < 150; ++i)
        many.push_back("/music/" + std::to_string(i) + ".flac");
    const bool handed = onRemoteThread([&] {
        return ApplicationHandOff::handToRunningInstance(socket, {"song.flac", "/abs/dir/../Album"}) &&
               ApplicationHandOff::handToRunningInstance(socket, many);
    });
    ASSERT_TRUE(handed);
    dispatch::runMainQueueUntil([&] { return received.size() >= 4; }, 10.0);
    ASSERT_EQ(received.size(), 4u) << "one call per request of at most 64 paths";
    EXPECT_EQ(received[0], (std::vector<std::string>{cwd + "/song.flac", "/abs/Album"}));
    std::vector<std::string> all;
    for (size_t i = 1; i < received.size(); ++i)
        all.insert(all.end(), received[i].begin(), received[i].end());
    EXPECT_EQ(all, many) << "every path arrives, in order";

    ApplicationHandOff second([](const std::vector<std::string>&, ApplicationHandOff::OpenReply reply) { reply({}); });
    EXPECT_FALSE(second.serve(socket, &error)) << "the first instance keeps the socket";
}

TEST_F(ApplicationHandOffThreads, WithoutARunningInstanceNothingIsHandedOver)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    std::string error;
    EXPECT_FALSE(ApplicationHandOff::handToRunningInstance(socket, {"/x.flac"}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ApplicationHandOff::handToRunningInstance({}, {"/x.flac"}));
}

TEST_F(ApplicationHandOffThreads, RequestsOfAnotherShapeAreRefusedAndRelativePathsDropped)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    ASSERT_TRUE(primary.serve(socket));
    watchkit::WatchKitClient client;
    ASSERT_TRUE(client.connect(socket));
    const auto wrong = watchtest::request(client, {{"command", platform::PropertyValue("play")}});
    ASSERT_TRUE(wrong.ok);
    EXPECT_EQ(*wrong.body.dictionaryIf()->at("accepted").boolIf(), false);
    platform::PropertyValue::Array mixed{platform::PropertyValue("relative.flac"), platform::PropertyValue(3),
                                         platform::PropertyValue("/ok.flac")};
    const auto reply = watchtest::request(
        client, {{"command", platform::PropertyValue("openFiles")}, {"paths", platform::PropertyValue(mixed)}});
    ASSERT_TRUE(reply.ok);
    dispatch::runMainQueueUntil([&] { return !received.empty(); }, 5.0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::vector<std::string>{"/ok.flac"});
}

TEST_F(ApplicationHandOffThreads, TheRunningInstanceNamesThePathsItCouldNotRead)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    ASSERT_TRUE(primary.serve(socket));
    const auto delivery = onRemoteThread([&] {
        return ApplicationHandOff::deliver(socket, {"/music/a.flac", "missing.flac", "/music/missing/b.flac"});
    });
    EXPECT_EQ(delivery.outcome, ApplicationHandOff::Delivery::Outcome::delivered) << delivery.error;
    EXPECT_EQ(delivery.unreadable, (std::vector<std::string>{"missing.flac", "/music/missing/b.flac"}))
        << "named as the caller gave them";
}

// The running instance may look at the paths away from its main thread (a reader can take long over a file): the
// answer waits for that look, and the main queue goes on meanwhile. An answer the instance drops is a failure the
// start hears of at once, not a silent wait.
TEST_F(ApplicationHandOffThreads, TheAnswerWaitsForTheLookAtThePathsWhileTheMainQueueGoesOn)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    std::vector<ApplicationHandOff::OpenReply> replies;
    ApplicationHandOff later([&](const std::vector<std::string>& paths, ApplicationHandOff::OpenReply reply) {
        received.push_back(paths);
        if (paths.front() != "/music/dropped.flac")
            replies.push_back(std::move(reply));
    });
    ASSERT_TRUE(later.serve(socket));
    auto delivery = std::async(std::launch::async, [&] {
        return ApplicationHandOff::deliver(socket, {"/music/long.flac", "/music/missing.flac"});
    });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !replies.empty(); }, 10.0));
    bool ran = false;
    dispatch::mainQueue().async([&] { ran = true; });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return ran; }, 10.0)) << "the main queue goes on";
    EXPECT_NE(delivery.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "no answer before the look";

    std::thread check([reply = replies.front()] { reply({"/music/missing.flac"}); });
    check.join();
    ASSERT_TRUE(dispatch::runMainQueueUntil(
        [&] { return delivery.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10.0));
    const auto result = delivery.get();
    EXPECT_EQ(result.outcome, ApplicationHandOff::Delivery::Outcome::delivered) << result.error;
    EXPECT_EQ(result.unreadable, std::vector<std::string>{"/music/missing.flac"});

    const auto dropped = onRemoteThread([&] { return ApplicationHandOff::deliver(socket, {"/music/dropped.flac"}); });
    EXPECT_EQ(dropped.outcome, ApplicationHandOff::Delivery::Outcome::failed);
    EXPECT_EQ(received.size(), 2u);
}

// A start that hands over also asks for the running player's window, once, after all its paths (a plain second
// start asks for the window only); a bare hand-over asks for nothing.
TEST_F(ApplicationHandOffThreads, AStartThatHandsOverAsksForTheWindowAfterItsPaths)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    ASSERT_TRUE(primary.serve(socket));
    std::vector<std::string> many;
    for (int i = 0; i < 130; ++i)
        many.push_back("/music/" + std::to_string(i) + ".flac");
    const auto handed = onRemoteThread([&] { return ApplicationHandOff::claimOrHandOver(socket, many).role; });
    EXPECT_EQ(handed, ApplicationHandOff::Claim::Role::handedOver);
    dispatch::runMainQueueUntil([&] { return !raisedAfter.empty(); }, 10.0);
    EXPECT_EQ(raisedAfter, std::vector<size_t>{3}) << "once, after the three requests of paths";

    const auto plain = onRemoteThread([&] { return ApplicationHandOff::claimOrHandOver(socket, {}).role; });
    EXPECT_EQ(plain, ApplicationHandOff::Claim::Role::handedOver);
    dispatch::runMainQueueUntil([&] { return raisedAfter.size() >= 2; }, 10.0);
    EXPECT_EQ(raisedAfter, (std::vector<size_t>{3, 3})) << "no paths are opened for a plain start";

    ASSERT_TRUE(onRemoteThread([&] { return ApplicationHandOff::handToRunningInstance(socket, {"/x.flac"}); }));
    dispatch::runMainQueueUntil([&] { return received.size() >= 4; }, 10.0);
    EXPECT_EQ(received.size(), 4u);
    EXPECT_EQ(raisedAfter.size(), 2u) << "handing paths over alone does not ask for the window";
}

TEST_F(ApplicationHandOffThreads, OneProcessHoldsTheInstanceLockAtATime)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    EXPECT_EQ(ApplicationHandOff::lockPathFor(socket), xdg.runtimeDir() / "virelo" / "app.lock");
    ApplicationHandOff::InstanceLock first, second;
    ASSERT_EQ(first.tryLock(socket), ApplicationHandOff::InstanceLock::Result::taken);
    // flock locks belong to the open file: a second opening, as another process makes, finds it held.
    EXPECT_EQ(second.tryLock(socket), ApplicationHandOff::InstanceLock::Result::heldElsewhere);
    EXPECT_FALSE(second.isHeld());
    first.release();
    EXPECT_EQ(second.tryLock(socket), ApplicationHandOff::InstanceLock::Result::taken);
    EXPECT_EQ(first.tryLock(socket), ApplicationHandOff::InstanceLock::Result::heldElsewhere);
}

TEST_F(ApplicationHandOffThreads, WithNobodyRunningTheStartIsThePlayerAndHoldsTheLock)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    ApplicationHandOff::Claim claim = ApplicationHandOff::claimOrHandOver(socket, {"/x.flac"});
    EXPECT_EQ(claim.role, ApplicationHandOff::Claim::Role::player);
    EXPECT_TRUE(claim.lock.isHeld());
    ApplicationHandOff::InstanceLock other;
    EXPECT_EQ(other.tryLock(socket), ApplicationHandOff::InstanceLock::Result::heldElsewhere);
}

TEST_F(ApplicationHandOffThreads, ARunningPlayerTakesThePathsAndNoLockIsTaken)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    ApplicationHandOff::InstanceLock player;
    ASSERT_EQ(player.tryLock(socket), ApplicationHandOff::InstanceLock::Result::taken);
    ASSERT_TRUE(primary.serve(socket));
    auto claim = onRemoteThread([&] { return ApplicationHandOff::claimOrHandOver(socket, {"/a.flac", "/missing"}); });
    EXPECT_EQ(claim.role, ApplicationHandOff::Claim::Role::handedOver) << claim.error;
    EXPECT_FALSE(claim.lock.isHeld());
    EXPECT_EQ(claim.delivery.unreadable, std::vector<std::string>{"/missing"});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"/a.flac", "/missing"}));
}

// A player that holds the lock but does not serve yet (it is still starting) is waited for: the start never
// becomes a second player. Given up after the patience when the player never answers.
TEST_F(ApplicationHandOffThreads, ALockedButSilentPlayerIsWaitedForNotDoubled)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    ApplicationHandOff::InstanceLock starting;
    ASSERT_EQ(starting.tryLock(socket), ApplicationHandOff::InstanceLock::Result::taken);
    const auto claim = ApplicationHandOff::claimOrHandOver(socket, {"/a.flac"}, 0.3);
    EXPECT_EQ(claim.role, ApplicationHandOff::Claim::Role::failed);
    EXPECT_FALSE(claim.lock.isHeld());
    EXPECT_NE(claim.error.find("app.lock"), std::string::npos) << claim.error;
}

// While the start waits, the player either begins to serve (the paths go to it) or ends (the start becomes the
// player): whichever comes, the start ends in one of the two, never as a second player beside a running one.
TEST_F(ApplicationHandOffThreads, AWaitingStartFollowsThePlayerThatServesOrEnds)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    {
        ApplicationHandOff::InstanceLock starting;
        ASSERT_EQ(starting.tryLock(socket), ApplicationHandOff::InstanceLock::Result::taken);
        auto claim =
            std::async(std::launch::async, [&] { return ApplicationHandOff::claimOrHandOver(socket, {"/late.flac"}); });
        ASSERT_TRUE(primary.serve(socket)); // the player's launch is done
        ASSERT_TRUE(dispatch::runMainQueueUntil(
            [&] { return claim.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20.0));
        const auto result = claim.get();
        EXPECT_EQ(result.role, ApplicationHandOff::Claim::Role::handedOver) << result.error;
        EXPECT_EQ(received, std::vector<std::vector<std::string>>{{"/late.flac"}});
    }
    primary.stop();
    {
        ApplicationHandOff::InstanceLock ending;
        ASSERT_EQ(ending.tryLock(socket), ApplicationHandOff::InstanceLock::Result::taken);
        auto claim = std::async(std::launch::async, [&] { return ApplicationHandOff::claimOrHandOver(socket, {}); });
        ending.release(); // the player ended
        const auto result = claim.get();
        EXPECT_EQ(result.role, ApplicationHandOff::Claim::Role::player) << result.error;
        EXPECT_TRUE(result.lock.isHeld());
    }
}

// A start that cannot be the player (no display for its window) still hands its paths to a running player and waits
// for a starting one; with no player at all it lets the lock go and says why, asked once.
TEST_F(ApplicationHandOffThreads, AStartThatCannotPlayHandsOverOrLetsTheLockGo)
{
    const auto socket = ApplicationHandOff::defaultSocketPath();
    std::atomic<int> asked{0};
    const ApplicationHandOff::PlayerCheck noDisplay = [&asked] {
        ++asked;
        return std::string("no display");
    };
    {
        const auto claim = ApplicationHandOff::claimOrHandOver(socket, {"/a.flac"}, 0.3, noDisplay);
        EXPECT_EQ(claim.role, ApplicationHandOff::Claim::Role::cannotPlay);
        EXPECT_EQ(claim.error, "no display");
        EXPECT_FALSE(claim.lock.isHeld());
        EXPECT_EQ(asked.load(), 1);
        ApplicationHandOff::InstanceLock next;
        EXPECT_EQ(next.tryLock(socket), ApplicationHandOff::InstanceLock::Result::taken) << "the lock was let go";
    }
    ApplicationHandOff::InstanceLock player;
    ASSERT_EQ(player.tryLock(socket), ApplicationHandOff::InstanceLock::Result::taken);
    {
        // Still starting: waited for to the patience's end, not given up at once.
        const auto claim = ApplicationHandOff::claimOrHandOver(socket, {"/a.flac"}, 0.3, noDisplay);
        EXPECT_EQ(claim.role, ApplicationHandOff::Claim::Role::failed) << claim.error;
        EXPECT_FALSE(claim.lock.isHeld());
    }
    ASSERT_TRUE(primary.serve(socket));
    asked = 0;
    auto claim =
        onRemoteThread([&] { return ApplicationHandOff::claimOrHandOver(socket, {"/b.flac"}, 0.3, noDisplay); });
    EXPECT_EQ(claim.role, ApplicationHandOff::Claim::Role::handedOver) << claim.error;
    EXPECT_EQ(asked.load(), 0) << "a start that hands over needs no display";
    EXPECT_EQ(received, std::vector<std::vector<std::string>>{{"/b.flac"}});
}
