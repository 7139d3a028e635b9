// The audio-session receiver: events injected through the platform's hooks from foreign threads are handled on the
// main queue (suites named *Threads run under ThreadSanitizer).
#include "app/services/VRLCloudReporter.h"
#include "app/services/VRLHostNotificationReceiver.h"

#include "tests/app/services/ServiceTestDoubles.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/session/AudioSessionHooks.h"
#include "platform/session/CallCenter.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

// A host and device manager whose every call must come on the main thread.
class FakeSessionHost : public VRLSessionControl
{
public:
    // The receiver sees only Play or Pause: whatever else was set last reads back as Pause,
    // because playing holds a single bool.
    VRLPlayerStatus getPlayerStatus() const override
    {
        check();
        return playing ? VRLPlayerStatus::Play : VRLPlayerStatus::Pause;
    }
    void setPlayerStatus(VRLPlayerStatus status) override
    {
        check();
        // The enum's number is kept so that tests can compare whole sequences: 0 is Play and 1 is
        // Pause, so {1, 0} means paused once, then started once.
        statuses.push_back(static_cast<int>(status));
        playing = status == VRLPlayerStatus::Play;
    }
    void saveState() override
    {
        check();
        ++saves;
    }
    void probeHardwareSampleRates() override
    {
        check();
        ++probes;
        // Only a probe marks the device open again, so a test that finds deviceOpen true after a
        // suspend knows that the probe ran.
        deviceOpen = true;
        lastProbe = Clock::now();
    }
    void revalidateCurrentSong() override
    {
        check();
        ++revalidations;
    }
    void suspendDevice() override
    {
        check();
        deviceOpen = false;
    }
    // Counts the call and leaves deviceOpen alone. Reopening is thus judged by
    // probeHardwareSampleRates() and not by this call.
    void resumeDevice() override
    {
        check();
        ++resumes;
    }

    bool playing = false;
    bool deviceOpen = true;
    // Mutable because the const getPlayerStatus() also records its thread through check().
    mutable bool allOnMain = true;
    std::vector<int> statuses;
    int saves = 0, probes = 0, revalidations = 0, resumes = 0;
    Clock::time_point lastProbe;

private:
    // The flag is sticky: one call off the main thread leaves it false for the rest of the test,
    // and TearDown() reports it. Every override calls this first, so a new override should do so
    // too.
    void check() const { allOnMain = allOnMain && dispatch::isMainThread(); }
};

// Counts "VRLHostOutputDeviceChanged" and checks that it comes on the main thread.
class DeviceChangedCounter
{
public:
    // The lambda captures this, so the counter has to stay at one address for as long as the
    // observer is registered.
    DeviceChangedCounter()
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        observer = platform::ScopedObserver(
            center, center.addObserver(VRLHostNotificationReceiver::outputDeviceChangedNotification,
                                       [this](const std::string&, const void*, const auto&) {
                                           onMain = onMain && dispatch::isMainThread();
                                           ++count;
                                       }));
    }
    int count = 0;
    bool onMain = true;

private:
    // Declared last and therefore destroyed first, while the count and flag that its lambda writes
    // still exist.
    platform::ScopedObserver observer;
};

// The join makes the post complete before the next test line runs, so successive calls queue their
// events in the order written. The main thread is blocked meanwhile, so work that waited here for
// the main queue would deadlock.
void fromAnotherThread(const std::function<void()>& work)
{
    std::thread thread(work);
    thread.join();
}

// Main-queue blocks run only while a test waits in here, which lets a test post several events
// before the first is handled. Tests wrap the result in ASSERT_TRUE so that a condition not met
// within the time fails them.
bool runMainUntil(const std::function<bool()>& done, double seconds = 5.0)
{
    return dispatch::runMainQueueUntil(done, seconds);
}

// The main queue is serial and first in, first out, so once this block has run, everything queued
// before it has run too. Work scheduled with a delay, such as the reopening after an interruption,
// isn't covered; for that, wait on a condition or for a time.
void drainMain()
{
    bool done = false;
    dispatch::mainQueue().async([&] { done = true; });
    runMainUntil([&] { return done; });
}

// Builds a route with a single output. The device string is the same for each route, so only name
// and type tell two routes apart.
session::AudioSessionRouteDescription routeOf(const std::string& name, const char* type)
{
    session::AudioSessionRouteDescription route;
    route.outputs.push_back({name, type, "hw:CARD=X,DEV=0"});
    return route;
}

class VRLHostNotificationReceiverThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaults.setBool(true, VRLCloudReporter::enableAnalyticsKey);
        // The lambda reads the fixture's route at the time of the call. A test therefore plugs in
        // another device by assigning route before it posts the change, with no need for a new
        // receiver.
        receiver = std::make_unique<VRLHostNotificationReceiver>(host, defaults, &reporter, [this] { return route; });
        receiver->setResumeDelayForTesting(resumeDelay);
    }
    // The receiver goes first, then the queue is drained while the host and counter are still
    // alive. A leftover block that touches either on the wrong thread is caught by the two checks,
    // which is why they come last.
    void TearDown() override
    {
        receiver.reset();
        drainMain();
        EXPECT_TRUE(host.allOnMain);
        EXPECT_TRUE(changes.onMain);
    }
    size_t reportedDevices()
    {
        // The outbox is read through a second object on the same database file, so the reporter
        // has to finish saving first or the count could be too low.
        reporter.waitUntilSaved();
        return ServiceOutbox(sandbox.dataHome() / "outbox.sqlite").records("AudioDevice").size();
    }
    // As the session posts route changes: the notification comes on a thread other than main.
    static void postRouteChange(int reason)
    {
        fromAnotherThread([reason] {
            // The reason travels as decimal text in the user info, for example "1" for a new
            // device.
            platform::NotificationCenter::defaultCenter().post(
                session::AVAudioSessionRouteChangeNotification, nullptr,
                {{session::AVAudioSessionRouteChangeReasonKey, std::to_string(reason)}});
        });
    }

    const double resumeDelay = 0.3;
    // Member order matters from here on. The sandbox comes first because the defaults and the
    // reporter take their file paths from it, and it is destroyed after them.
    testsupport::XdgSandbox sandbox;
    platform::UserDefaults defaults{sandbox.configHome() / "receiver-defaults.json"};
    VRLCloudReporter reporter{defaults, std::make_shared<VRLOutboxWriter>(sandbox.dataHome() / "outbox.sqlite"),
                              std::make_shared<servicetest::FixedReachability>(NetworkStatus::ReachableViaWiFi)};
    // Starts as a line output, not USB, so no device is recorded unless a test changes the route.
    session::AudioSessionRouteDescription route = routeOf("Built-in", session::AVAudioSessionPortLineOut);
    FakeSessionHost host;
    DeviceChangedCounter changes;
    // Declared last because it is built from the host, defaults, reporter and route above; it must
    // not outlive them.
    std::unique_ptr<VRLHostNotificationReceiver> receiver;
};

} // namespace

TEST_F(VRLHostNotificationReceiverThreads, AnInterruptionPausesClosesAndReopensLaterWithoutPlaying)
{
    host.playing = true;
    fromAnotherThread([] { session::postInterruption(session::AVAudioSessionInterruptionTypeBegan); });
    // The closed device is the last effect awaited here; the pause and the single save are then
    // checked at once without another wait.
    ASSERT_TRUE(runMainUntil([&] { return !host.deviceOpen; }));
    EXPECT_FALSE(host.playing);
    EXPECT_EQ(host.statuses, std::vector<int>{1});
    EXPECT_EQ(host.saves, 1);
    EXPECT_TRUE(receiver->interrupted());

    // Taken before the event is posted, so the measured time can't come out shorter than the real
    // delay. With a delay of 0.3 s the probe must come at least 0.29 s later.
    const auto ended = Clock::now();
    fromAnotherThread([] { session::postInterruption(session::AVAudioSessionInterruptionTypeEnded); });
    ASSERT_TRUE(runMainUntil([&] { return changes.count == 1; }));
    EXPECT_GE(std::chrono::duration<double>(host.lastProbe - ended).count(), resumeDelay - 0.01);
    EXPECT_TRUE(host.deviceOpen);
    EXPECT_FALSE(host.playing);
    EXPECT_EQ(host.resumes, 1);
    EXPECT_FALSE(receiver->interrupted());
    // The condition is never true, so this simply runs the queue for 0.1 s and gives a second,
    // unwanted notification time to arrive.
    runMainUntil([] { return false; }, 0.1);
    EXPECT_EQ(changes.count, 1);
}

TEST_F(VRLHostNotificationReceiverThreads, ACallWhilePlayingResumesPlaybackAfterTheHangUp)
{
    host.playing = true;
    fromAnotherThread([] { session::CallCenter::postCallEvent({session::CTCallStateIncoming, "1"}); });
    ASSERT_TRUE(runMainUntil([&] { return !host.deviceOpen; }));
    EXPECT_TRUE(receiver->phoneCalling());
    // The host was playing when the call came in; this flag carries that fact over to the hang-up,
    // where playback starts again.
    EXPECT_TRUE(receiver->continueToPlayAtResume());
    // Interruptions during the call change the flag only.
    fromAnotherThread([] { session::postInterruption(session::AVAudioSessionInterruptionTypeBegan); });
    fromAnotherThread([] { session::postInterruption(session::AVAudioSessionInterruptionTypeEnded); });
    drainMain();
    // Still the one save from the incoming call: the interruption did not pause and save a second
    // time.
    EXPECT_EQ(host.saves, 1);
    // The end of an interruption must not reopen the device while the call is still going on.
    EXPECT_EQ(host.resumes, 0);

    fromAnotherThread([] { session::CallCenter::postCallEvent({session::CTCallStateDisconnected, "1"}); });
    ASSERT_TRUE(runMainUntil([&] { return changes.count == 1; }));
    EXPECT_TRUE(host.deviceOpen);
    EXPECT_TRUE(host.playing);
    EXPECT_EQ(host.statuses, (std::vector<int>{1, 0}));
    EXPECT_FALSE(receiver->phoneCalling());
}

// All three call states are queued before the main queue runs, so they are handled back to back in
// order. The host was paused already, so not even a Pause is sent and statuses stays empty.
TEST_F(VRLHostNotificationReceiverThreads, ACallWhilePausedReopensWithoutPlaying)
{
    fromAnotherThread([] { session::CallCenter::postCallEvent({session::CTCallStateIncoming, "7"}); });
    fromAnotherThread([] { session::CallCenter::postCallEvent({session::CTCallStateConnected, "7"}); });
    fromAnotherThread([] { session::CallCenter::postCallEvent({session::CTCallStateDisconnected, "7"}); });
    ASSERT_TRUE(runMainUntil([&] { return changes.count == 1; }));
    EXPECT_TRUE(host.deviceOpen);
    EXPECT_FALSE(host.playing);
    EXPECT_TRUE(host.statuses.empty());
}

TEST_F(VRLHostNotificationReceiverThreads, AUsbDacIsRecordedAndReportedOnce)
{
    route = routeOf("Topping D10s", session::AVAudioSessionPortUSBAudio);
    postRouteChange(session::AVAudioSessionRouteChangeReasonNewDeviceAvailable);
    ASSERT_TRUE(runMainUntil([&] { return changes.count == 1; }));
    EXPECT_EQ(host.probes, 1);
    // The same device again: the change is handled in full, as the second notification shows, yet
    // the list and the outbox keep one entry.
    postRouteChange(session::AVAudioSessionRouteChangeReasonNewDeviceAvailable);
    ASSERT_TRUE(runMainUntil([&] { return changes.count == 2; }));
    const auto list = defaults.arrayForKey(VRLHostNotificationReceiver::connectedAudioDevicesKey);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, platform::PropertyValue::Array{platform::PropertyValue("Topping D10s")});
    EXPECT_EQ(reportedDevices(), 1u);

    // A port that is not USB is not recorded.
    route = routeOf("HDMI 0", session::AVAudioSessionPortHDMI);
    postRouteChange(session::AVAudioSessionRouteChangeReasonNewDeviceAvailable);
    ASSERT_TRUE(runMainUntil([&] { return changes.count == 3; }));
    EXPECT_EQ(defaults.arrayForKey(VRLHostNotificationReceiver::connectedAudioDevicesKey)->size(), 1u);
    EXPECT_EQ(reportedDevices(), 1u);
}

// Forty different names go in and the oldest are dropped: 40 - 32 = 8, so DAC 0 to DAC 7 are gone
// and the list runs from DAC 8 to DAC 39. The limit applies to the stored list only, as all 40
// devices are reported. The method is called directly, since the test is already on the main
// thread.
TEST_F(VRLHostNotificationReceiverThreads, ConnectedAudioDevicesKeepsTheLastThirtyTwo)
{
    for (int i = 0; i < 40; ++i) {
        route = routeOf("DAC " + std::to_string(i), session::AVAudioSessionPortUSBAudio);
        receiver->reportAudioDevice();
    }
    const auto list = defaults.arrayForKey(VRLHostNotificationReceiver::connectedAudioDevicesKey);
    ASSERT_EQ(list->size(), VRLHostNotificationReceiver::maxConnectedAudioDevices);
    EXPECT_EQ(list->front(), platform::PropertyValue("DAC 8"));
    EXPECT_EQ(list->back(), platform::PropertyValue("DAC 39"));
    EXPECT_EQ(reportedDevices(), 40u);
}

// Unlike an interruption, a lost device pauses without saving state, and the device is probed
// again without the wait for an end event.
TEST_F(VRLHostNotificationReceiverThreads, PullingOutTheDacPausesThenReprobes)
{
    host.playing = true;
    postRouteChange(session::AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
    ASSERT_TRUE(runMainUntil([&] { return changes.count == 1; }));
    EXPECT_FALSE(host.playing);
    EXPECT_EQ(host.statuses, std::vector<int>{1});
    EXPECT_EQ(host.probes, 1);
    EXPECT_EQ(host.saves, 0);
}

TEST_F(VRLHostNotificationReceiverThreads, ARouteChangeDuringAnInterruptionDoesNothing)
{
    fromAnotherThread([] { session::postInterruption(session::AVAudioSessionInterruptionTypeBegan); });
    route = routeOf("Topping D10s", session::AVAudioSessionPortUSBAudio);
    postRouteChange(session::AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
    postRouteChange(session::AVAudioSessionRouteChangeReasonNewDeviceAvailable);
    // The interruption was queued first, so it is in force by the time either route change is
    // handled. Neither may probe, notify or record the USB device.
    drainMain();
    EXPECT_EQ(host.probes, 0);
    EXPECT_EQ(changes.count, 0);
    EXPECT_FALSE(defaults.arrayForKey(VRLHostNotificationReceiver::connectedAudioDevicesKey).has_value());

    // Returning to the foreground clears a missed end, so route changes count again.
    fromAnotherThread([] {
        platform::NotificationCenter::defaultCenter().post(
            VRLHostNotificationReceiver::willEnterForegroundNotification);
    });
    drainMain();
    EXPECT_FALSE(receiver->interrupted());
    // Even an unknown reason leads to a probe and a notification, which makes it enough to show
    // that route changes are heard again.
    postRouteChange(session::AVAudioSessionRouteChangeReasonUnknown);
    ASSERT_TRUE(runMainUntil([&] { return changes.count == 1; }));
    EXPECT_TRUE(host.statuses.empty());
}

TEST_F(VRLHostNotificationReceiverThreads, MissingOrBadValuesReadAsZero)
{
    fromAnotherThread([] { session::postInterruption(session::AVAudioSessionInterruptionTypeBegan); });
    drainMain();
    ASSERT_TRUE(receiver->interrupted());
    // No type: an ended interruption.
    fromAnotherThread(
        [] { platform::NotificationCenter::defaultCenter().post(session::AVAudioSessionInterruptionNotification); });
    drainMain();
    EXPECT_FALSE(receiver->interrupted());
    // An unknown type does nothing; a reason that is no number triggers only the probe and the notification.
    fromAnotherThread([] { session::postInterruption(5); });
    // "2x" begins with a valid number, but the whole text has to be one. It reads as 0 and not as
    // 2, the reason for a lost device.
    fromAnotherThread([] {
        platform::NotificationCenter::defaultCenter().post(session::AVAudioSessionRouteChangeNotification, nullptr,
                                                           {{session::AVAudioSessionRouteChangeReasonKey, "2x"}});
    });
    // Two notifications are due: one from the delayed reopening after the ended interruption, one
    // from the route change. Draining the queue would miss the delayed one.
    ASSERT_TRUE(runMainUntil([&] { return changes.count >= 2; }));
    EXPECT_FALSE(receiver->interrupted());
    EXPECT_TRUE(host.statuses.empty());
}

TEST_F(VRLHostNotificationReceiverThreads, AFullRescanRevalidatesTheCurrentSong)
{
    fromAnotherThread([] { platform::NotificationCenter::defaultCenter().post("VRLHiResSongsAllSongsRefreshed"); });
    ASSERT_TRUE(runMainUntil([&] { return host.revalidations == 1; }));
}

// The first two events are already queued when the receiver is destroyed, and the third is posted
// when it no longer exists. Handled, the call would pause and save, and the ended interruption
// would probe.
TEST_F(VRLHostNotificationReceiverThreads, EventsQueuedBeforeTheReceiverWentAreDropped)
{
    host.playing = true;
    fromAnotherThread([] { session::CallCenter::postCallEvent({session::CTCallStateIncoming, "9"}); });
    fromAnotherThread([] { session::postInterruption(session::AVAudioSessionInterruptionTypeEnded); });
    receiver.reset(); // before the main queue ran
    fromAnotherThread([] { session::postInterruption(session::AVAudioSessionInterruptionTypeBegan); });
    drainMain();
    // Runs 0.4 s, longer than the 0.3 s delay, so a reopening that had still been scheduled would
    // show up as a probe.
    runMainUntil([] { return false; }, resumeDelay + 0.1);
    EXPECT_TRUE(host.playing);
    EXPECT_EQ(host.saves, 0);
    EXPECT_EQ(host.probes, 0);
}

TEST(VRLHostNotificationReceiver, RouteChangeReasonNames)
{
    EXPECT_EQ(VRLHostNotificationReceiver::rerieveRouteChangeReason(1),
              "AVAudioSessionRouteChangeReasonNewDeviceAvailable");
    EXPECT_EQ(VRLHostNotificationReceiver::rerieveRouteChangeReason(2),
              "AVAudioSessionRouteChangeReasonOldDeviceUnavailable");
    EXPECT_EQ(VRLHostNotificationReceiver::rerieveRouteChangeReason(8),
              "AVAudioSessionRouteChangeReasonRouteConfigurationChange");
    // 5 is a gap in the numbering of the reasons, and negative values have no name either; both
    // fall back to "unknown".
    EXPECT_EQ(VRLHostNotificationReceiver::rerieveRouteChangeReason(5), "unknown");
    EXPECT_EQ(VRLHostNotificationReceiver::rerieveRouteChangeReason(-1), "unknown");
}
