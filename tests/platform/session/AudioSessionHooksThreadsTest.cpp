/*
 * Checks that interruption notifications and call events run their handlers on the thread that
 * posts them. Both tests post from a second thread, note its id and join it before reading what
 * the handlers stored, which is why plain vectors and ids suffice there. The call test then
 * destroys one centre while another thread keeps posting, to show that no handler runs once its
 * centre is gone.
 */
#include "platform/session/AudioSessionHooks.h"
#include "platform/session/CallCenter.h"

#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

// Records one notification's user information and the thread it came on.
class Recorder
{
public:
    explicit Recorder(const char* name)
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        // The callback captures this, so a Recorder must stay at its address while it observes.
        observer = platform::ScopedObserver(
            center, center.addObserver(name, [this](const std::string&, const void*, const auto& info) {
                infos.push_back(info);
                thread = std::this_thread::get_id();
            }));
    }
    std::vector<platform::NotificationCenter::UserInfo> infos;
    std::thread::id thread;

private:
    // Declared last, so it is destroyed first, before infos and thread, which its callback writes.
    platform::ScopedObserver observer;
};

} // namespace

TEST(AudioSessionHooksThreads, InterruptionsArePostedOnThePostingThread)
{
    Recorder interruptions(session::AVAudioSessionInterruptionNotification);
    std::thread::id poster;
    std::thread thread([&] {
        poster = std::this_thread::get_id();
        session::postInterruption(session::AVAudioSessionInterruptionTypeBegan);
        session::postInterruption(session::AVAudioSessionInterruptionTypeEnded);
    });
    thread.join();
    ASSERT_EQ(interruptions.infos.size(), 2u);
    // The type travels as text in the user information: "1" for began and "0" for ended.
    EXPECT_EQ(interruptions.infos[0].at(session::AVAudioSessionInterruptionTypeKey), "1");
    EXPECT_EQ(interruptions.infos[1].at(session::AVAudioSessionInterruptionTypeKey), "0");
    EXPECT_EQ(interruptions.thread, poster);
}

TEST(CallCenterThreads, CallsReachEveryCentreOnTheDeliveringThread)
{
    session::CallCenter first;
    std::vector<std::string> states;
    std::thread::id handlerThread;
    first.setCallEventHandler([&](const session::CTCall& call) {
        states.push_back(call.callState);
        handlerThread = std::this_thread::get_id();
    });
    // Atomic because the second half of the test reads it while the posting thread is still
    // running.
    std::atomic<int> secondCalls{0};
    // Held by pointer so that it can be destroyed in the middle of the test while first lives on.
    auto second = std::make_unique<session::CallCenter>();
    second->setCallEventHandler([&](const session::CTCall&) { ++secondCalls; });
    std::thread::id deliverer;
    std::thread thread([&] {
        deliverer = std::this_thread::get_id();
        session::CallCenter::postCallEvent({session::CTCallStateIncoming, "a"});
        session::CallCenter::postCallEvent({session::CTCallStateDisconnected, "a"});
    });
    thread.join();
    EXPECT_EQ(states, (std::vector<std::string>{session::CTCallStateIncoming, session::CTCallStateDisconnected}));
    EXPECT_EQ(handlerThread, deliverer);
    EXPECT_EQ(secondCalls.load(), 2);

    // A centre that goes while calls are delivered is never called after it went.
    std::atomic<bool> stop{false};
    // first is still registered, so states keeps growing on this thread; it must not be read while
    // the loop runs.
    std::thread caller([&] {
        while (!stop)
            session::CallCenter::postCallEvent({session::CTCallStateDialing, "b"});
    });
    // Gives the loop time to start, so that the reset is likely to fall among deliveries.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The destructor must wait for a handler already running. If it returned early, that handler
    // could still raise the count after it is read below.
    second.reset();
    const int afterReset = secondCalls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Must come before the join, as the loop ends only on this flag.
    stop = true;
    caller.join();
    EXPECT_EQ(secondCalls.load(), afterReset);
}
