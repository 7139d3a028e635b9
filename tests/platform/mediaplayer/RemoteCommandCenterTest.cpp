/*
 * Checks how remote-control events travel: posted on one thread, they cross the main queue to a
 * single receiver, the one that began last. When that receiver ends, the earlier one takes over,
 * and with none left the event is lost. The centre is shared by the whole process, so a test must
 * end each receiver it began. The last test covers the now-playing centre where no session bus
 * answers.
 */
#include "platform/mediaplayer/RemoteCommandCenter.h"
#include "platform/mediaplayer/NowPlayingInfoCenter.h"

#include "platform/dispatch/Dispatch.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

using platform::RemoteControlEvent;
using platform::RemoteControlSubtype;

namespace
{

RemoteControlEvent eventOf(RemoteControlSubtype subtype)
{
    return RemoteControlEvent{platform::RemoteControlEventType::RemoteControl, subtype, 0.0};
}

// Queues a marker behind whatever is already waiting and runs the main queue until the marker has
// run.
void drainMainQueue()
{
    bool done = false;
    dispatch::mainQueue().async([&] { done = true; });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done; }, 5.0));
}

} // namespace

TEST(RemoteCommandCenterThreads, EventsFromOtherThreadsReachTheLatestReceiverOnMain)
{
    auto& center = platform::RemoteCommandCenter::shared();
    std::vector<int> first, second;
    bool allOnMain = true;
    const auto a = center.beginReceivingRemoteControlEvents([&](const RemoteControlEvent& e) {
        allOnMain = allOnMain && dispatch::isMainThread();
        first.push_back(static_cast<int>(e.subtype));
    });
    const auto b = center.beginReceivingRemoteControlEvents([&](const RemoteControlEvent& e) {
        allOnMain = allOnMain && dispatch::isMainThread();
        second.push_back(static_cast<int>(e.subtype));
    });
    std::thread poster([&] {
        center.post(eventOf(RemoteControlSubtype::NextTrack));
        center.post(eventOf(RemoteControlSubtype::Stop));
    });
    poster.join();
    drainMainQueue();
    // The numbers are the subtypes' own values in posting order: NextTrack is 104, Stop is 102.
    EXPECT_EQ(second, (std::vector<int>{104, 102}));
    EXPECT_TRUE(first.empty());

    // The screen on top leaves: the one below receives again.
    center.endReceivingRemoteControlEvents(b);
    center.post(eventOf(RemoteControlSubtype::Play));
    drainMainQueue();
    EXPECT_EQ(first, (std::vector<int>{100}));
    center.endReceivingRemoteControlEvents(a);
    EXPECT_FALSE(center.isReceiving());

    // Nobody receiving: the event is dropped.
    center.post(eventOf(RemoteControlSubtype::Pause));
    drainMainQueue();
    EXPECT_EQ(first.size(), 1u);
    EXPECT_TRUE(allOnMain);
}

TEST(NowPlayingInfoCenter, WithoutASessionBusThereIsNoCentre)
{
    testsupport::XdgSandbox sandbox; // a runtime folder without a bus socket
    // Stays empty when the variable was not set, so the end can unset it instead of leaving an
    // empty one.
    std::optional<std::string> saved;
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        saved = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (sandbox.runtimeDir() / "no-bus").string()).c_str(), 1);
    EXPECT_EQ(platform::NowPlayingInfoCenter::connect(), nullptr);
    // Forgets a default centre from an earlier test; the second reset keeps this outcome from
    // later ones.
    platform::NowPlayingInfoCenter::resetDefaultCenterForTesting();
    EXPECT_EQ(platform::NowPlayingInfoCenter::defaultCenter(), nullptr);
    platform::NowPlayingInfoCenter::resetDefaultCenterForTesting();
    if (saved)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
