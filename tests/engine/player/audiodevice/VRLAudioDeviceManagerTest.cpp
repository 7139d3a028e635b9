/*
 * Drives the device manager against an in-process PCM and checks which device settings it ends up
 * with, what it tells its listeners and what it saves. A test usually selects the route, fills the
 * fake settings store, obtains the manager with a hardware model and then calls
 * restoreFromSettings, before which no device opens. From there it changes rate, buffer size or
 * route, and can make the next opens fail through a shared counter. The last tests also start the
 * output, so a processor is called on the render thread or captured bytes are compared with
 * silence.
 */
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"

#include "platform/device/HardwareModel.h"

#include "tests/engine/player/audiodevice/DeviceTestSupport.h"
#include "tests/engine/player/support/FakeDeviceSettingsStore.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace
{

using devicetest::waitFor;

// Stored sample rates are looked up by port name, so tests that store a rate for the test route
// use this name as the key.
constexpr const char* kPort = "Test DAC";

class LoggingListener : public VRLAudioDeviceManagerListener
{
public:
    // log points either at the shared log, for the order across several listeners, or at this
    // object's own log. In the second case a copy would still write to the original's log.
    explicit LoggingListener(std::string n, std::vector<std::string>* sharedLog = nullptr)
        : name(std::move(n)), log(sharedLog != nullptr ? sharedLog : &ownLog)
    {
    }
    void deviceAboutToStart(juce::AudioIODevice* device) override
    {
        // Logged before the hook runs, so the order in the log is the order of notification even
        // when the hook changes the listener list.
        log->push_back(name + ":start");
        lastDevice = device;
        if (onStart)
            onStart();
    }
    void deviceStopped() override
    {
        log->push_back(name + ":stop");
        if (onStop)
            onStop();
    }

    std::string name;
    std::vector<std::string> ownLog;
    std::vector<std::string>* log;
    juce::AudioIODevice* lastDevice = nullptr;
    std::function<void()> onStart;
    std::function<void()> onStop;
};

// Records the shape of the blocks it is given and leaves the output buffers untouched. The fields
// are atomic because process runs on the render thread while the test polls them.
class CountingProcessor : public VRLAudioDeviceManagerProcessor
{
public:
    void process(const float**, int, float** outputs, int numOutputs, int numSamples) override
    {
        lastNumSamples.store(numSamples);
        lastNumOutputs.store(numOutputs);
        (void)outputs;
        // Counted last: a test that sees the new count also sees the sample and output numbers of
        // that block or a later one.
        ++calls;
    }
    std::atomic<int> calls{0};
    std::atomic<int> lastNumSamples{0};
    std::atomic<int> lastNumOutputs{0};
};

class VRLAudioDeviceManagerTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the manager goes while the route and the
    // settings store still exist. It runs after the test body's locals are gone, which is why
    // tests take their listeners and processors out themselves.
    void TearDown() override { VRLAudioDeviceManager::deleteInstance(); }

    /// The route is an in-process PCM named kPort; opens fail while failOpens is above 0.
    void useTestRoute()
    {
        state = route.testPcm(kPort);
        session::AudioSession::sharedInstance().currentRoute(); // resolved now, before any failure is asked
    }
    // The model is set before the instance is obtained, so the manager sees the wanted generation
    // from its first use. The empty default means no model, which is generation 0.
    VRLAudioDeviceManager* manager(const std::string& model = "")
    {
        platformdevice::setHardwareModel(model);
        return VRLAudioDeviceManager::getInstance();
    }
    // Gives 0 without a device, so a rate check fails cleanly instead of following a null pointer.
    double deviceRate(VRLAudioDeviceManager* m) const
    {
        return m->getCurrentDevice() != nullptr ? m->getCurrentDevice()->getCurrentSampleRate() : 0.0;
    }

    testsupport::XdgSandbox sandbox;
    devicetest::SessionRoute route;
    std::shared_ptr<testsupport::TestPcmState> state;
    // A reference to the route's own pointer, so route has to be declared before it. Each failed
    // open takes one off the counter.
    std::shared_ptr<std::atomic<int>>& failOpens = route.failOpens;
    playertest::FakeDeviceSettingsStore store; // the manager's settings store while the test runs
    VRLAudioDeviceSettingsStore* settings = &store;
};

class VRLAudioDeviceManagerRateTest : public VRLAudioDeviceManagerTest, public ::testing::WithParamInterface<double>
{
};

TEST_P(VRLAudioDeviceManagerRateTest, RestoreOpensAtTheStoredRateOfThePort)
{
    useTestRoute();
    const double rate = GetParam();
    // The entry for another port must not influence the rate chosen for kPort.
    settings->setSampleRates({{kPort, static_cast<unsigned>(rate)}, {"Other", 48000u}});
    VRLAudioDeviceManager* m = manager();
    LoggingListener listener("L");
    m->addListener(&listener);
    EXPECT_EQ(m->getCurrentDevice(), nullptr) << "nothing opens before the settings are loaded";
    EXPECT_EQ(m->restoreFromSettings(), "");
    ASSERT_NE(m->getCurrentDevice(), nullptr);
    EXPECT_EQ(deviceRate(m), rate);
    // 2822400 is the lowest of the 1-bit rates; the rates below it run as 32-bit PCM.
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBitDepth(), rate >= 2822400.0 ? 1 : 32);
    EXPECT_TRUE(m->isDeviceStarted());
    EXPECT_EQ(listener.ownLog, std::vector<std::string>{"L:start"});
    EXPECT_EQ(listener.lastDevice, m->getCurrentDevice());
    EXPECT_EQ(m->getUsableSampleRates().size(), 9u) << "generation 0 allows every rate";
    EXPECT_EQ(m->getCurrentOutputPortName(), std::optional<std::string>(kPort));
    // The listener lives on the stack and ends before TearDown deletes the manager, which would
    // otherwise still hold its address.
    m->removeListener(&listener);
}

INSTANTIATE_TEST_SUITE_P(AllowedRates, VRLAudioDeviceManagerRateTest,
                         ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 2822400.0, 5644800.0,
                                           11289600.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Hz" + std::to_string(static_cast<long>(info.param));
                         });

// highest is the top of the usable rates for the model. An unknown model is not restricted and
// keeps the full range up to 11289600.
struct GenerationCase {
    const char* name;
    const char* model;
    double highest;
};

class VRLAudioDeviceManagerGenerationTest : public VRLAudioDeviceManagerTest,
                                            public ::testing::WithParamInterface<GenerationCase>
{
};

TEST_P(VRLAudioDeviceManagerGenerationTest, UsableRatesFollowTheGeneration)
{
    useTestRoute();
    VRLAudioDeviceManager* m = manager(GetParam().model);
    m->restoreFromSettings();
    const std::vector<double> usable = m->getUsableSampleRates();
    // front and back need at least one element, so an empty list has to end the test here.
    ASSERT_FALSE(usable.empty());
    EXPECT_EQ(usable.back(), GetParam().highest);
    EXPECT_EQ(usable.front(), 44100.0);
    // Asking for more than the generation allows opens the highest usable rate.
    EXPECT_EQ(m->openDevice(0, 512, true, 11289600.0), "");
    EXPECT_EQ(deviceRate(m), GetParam().highest);
    // Otherwise the first usable rate not below the one asked.
    EXPECT_EQ(m->openDevice(0, 512, true, 50000.0), "");
    EXPECT_EQ(deviceRate(m), 88200.0);
}

INSTANTIATE_TEST_SUITE_P(Generations, VRLAudioDeviceManagerGenerationTest,
                         ::testing::Values(GenerationCase{"Generation2", "iPad2,1", 2822400.0},
                                           GenerationCase{"Generation5", "iPhone6,1", 5644800.0},
                                           GenerationCase{"Generation6", "iPhone7,2", 11289600.0},
                                           GenerationCase{"UnknownNewModel", "iPhone10,3", 11289600.0}),
                         testsupport::byName);

TEST_F(VRLAudioDeviceManagerTest, PairAndBufferSizeAreChosenFromTheDevicesLists)
{
    useTestRoute();
    VRLAudioDeviceManager* m = manager();
    m->restoreFromSettings();
    // Neither value is in the device's lists. Pair 1 does not exist, so pair 0 is used, and 300
    // becomes 512, the first size not below it.
    EXPECT_EQ(m->openDevice(1, 300, true, 44100.0), "");
    EXPECT_EQ(m->getOutputPair(), 0);
    EXPECT_EQ(m->getOutputPairNames(), std::vector<std::string>{"Left/Right"});
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 512);
    // Above the largest size there is nothing to round up to, so 10000 becomes 4096.
    EXPECT_EQ(m->openDevice(0, 10000, true, 44100.0), "");
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 4096);
    EXPECT_EQ(m->getBufferSizes(), (std::vector<int>{256, 512, 1024, 2048, 4096}));
    // At a 1-bit rate the list shrinks to one size, which replaces the 300 asked for: 65536
    // samples are 4096 hardware frames of 16 DSD bits.
    EXPECT_EQ(m->openDevice(0, 300, true, 2822400.0), "");
    EXPECT_EQ(m->getBufferSizes(), std::vector<int>{65536});
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 65536);
}

struct LeaveDsdCase {
    const char* name;
    int userSize;                                          ///< the buffer size the user chose
    std::function<void(VRLAudioDeviceManager*)> backToPcm; ///< how the device goes back to a PCM rate
};

// googletest finds this by its name and prints the case's name; without it, it would dump the raw
// bytes of the struct.
void PrintTo(const LeaveDsdCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLAudioDeviceManagerLeaveDsdTest : public VRLAudioDeviceManagerTest,
                                          public ::testing::WithParamInterface<LeaveDsdCase>
{
};

// DSD over PCM runs with its one fixed size whatever was asked; back at a PCM rate the device runs with the size the
// user chose, which the manager never changed (and saves as it was).
TEST_P(VRLAudioDeviceManagerLeaveDsdTest, ThePcmRateRunsWithTheUsersBufferSizeAgain)
{
    const LeaveDsdCase& c = GetParam();
    useTestRoute();
    settings->setSampleRates({{kPort, 44100u}});
    VRLAudioDeviceManager* m = manager();
    m->restoreFromSettings();
    // Asserted, not just expected, because the rest of the test compares against this size.
    ASSERT_EQ(m->setBufferSize(c.userSize), "");
    ASSERT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), c.userSize);

    ASSERT_EQ(m->setSampleRate(2822400.0, false), "");
    ASSERT_EQ(m->getCurrentDevice()->getCurrentBitDepth(), 1);
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 65536);
    EXPECT_EQ(m->getBufferSizes(), std::vector<int>{65536});

    c.backToPcm(m);
    ASSERT_NE(m->getCurrentDevice(), nullptr);
    ASSERT_EQ(m->getCurrentDevice()->getCurrentBitDepth(), 32);
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), c.userSize);
    EXPECT_EQ(m->getBufferSizes(), (std::vector<int>{256, 512, 1024, 2048, 4096}));
    // The saved size must be the user's, for example 256, and not the 65536 the device ran with in
    // between.
    m->saveToSettings();
    EXPECT_EQ(settings->getBufferSize(), static_cast<unsigned>(c.userSize));
}

// The route case has to pass true for synchronize. The change to 2822400 was remembered for the
// port, and a plain resume with a PCM song would keep that rate instead of going back to 44100.
INSTANTIATE_TEST_SUITE_P(
    Ways, VRLAudioDeviceManagerLeaveDsdTest,
    ::testing::Values(LeaveDsdCase{"SmallestSizeByAFixedRate", 256,
                                   [](VRLAudioDeviceManager* m) { m->setSampleRate(44100.0, false); }},
                      LeaveDsdCase{"MiddleSizeByAFollowedRate", 1024,
                                   [](VRLAudioDeviceManager* m) { m->setSampleRate(96000.0, true); }},
                      LeaveDsdCase{"SmallestSizeByARouteResume", 256,
                                   [](VRLAudioDeviceManager* m) { m->resumeForCurrentRoute(true, 44100.0f); }}),
    testsupport::byName);

TEST_F(VRLAudioDeviceManagerTest, SettersWithoutDeviceOrSettings)
{
    useTestRoute();
    VRLAudioDeviceManager* m = manager();
    // The error only says that nothing could be reopened; the value is still taken over. 777 is
    // saved further down exactly as given, not rounded to a size from a device's list.
    EXPECT_EQ(m->setBufferSize(777), "No Device");
    EXPECT_EQ(m->setSampleRate(96000.0, false), "No Device");
    EXPECT_EQ(m->setOutputPair(1), "No Device");
    EXPECT_EQ(m->restartDevice(false), "Cannot Restart");
    EXPECT_EQ(m->resumeForCurrentRoute(false, 44100.0f), "") << "settings not loaded: nothing opens";
    EXPECT_EQ(m->getCurrentDevice(), nullptr);
    m->saveToSettings();
    EXPECT_EQ(settings->getBufferSize(), 777u) << "the size is kept even without a device";
}

TEST_F(VRLAudioDeviceManagerTest, SamePairOrSizeDoesNotReopen)
{
    useTestRoute();
    VRLAudioDeviceManager* m = manager();
    LoggingListener listener("L");
    m->addListener(&listener);
    m->restoreFromSettings();
    // These three calls ask for what the device already has, so the log must still hold the single
    // start from the restore.
    EXPECT_EQ(m->setOutputPair(0), "");
    EXPECT_EQ(m->setBufferSize(m->getCurrentDevice()->getCurrentBufferSizeSamples()), "");
    EXPECT_EQ(m->setSampleRate(44100.0, false), "");
    EXPECT_EQ(listener.ownLog, std::vector<std::string>{"L:start"});
    // A real change closes and opens the device, which listeners see as one stop followed by one
    // start.
    EXPECT_EQ(m->setBufferSize(2048), "");
    EXPECT_EQ(m->getCurrentDevice()->getCurrentBufferSizeSamples(), 2048);
    EXPECT_EQ(listener.ownLog, (std::vector<std::string>{"L:start", "L:stop", "L:start"}));
    EXPECT_EQ(m->restartDevice(true), "") << "reopens at the device's current rate";
    EXPECT_EQ(deviceRate(m), 44100.0);
    // Start, then a stop and start for the new size, then a stop and start for the restart. The
    // restart reopens although no setting changed.
    EXPECT_EQ(listener.ownLog.size(), 5u);
    m->removeListener(&listener);
}

TEST_F(VRLAudioDeviceManagerTest, RestoreWithoutStoredRateOpensAt44100)
{
    useTestRoute();
    // A rate is stored, but for a different port, so it must not be used here.
    settings->setSampleRates({{"Another Port", 96000u}});
    VRLAudioDeviceManager* m = manager();
    m->restoreFromSettings();
    EXPECT_EQ(deviceRate(m), 44100.0);
}

// One input set for resumeForCurrentRoute. An empty stored means the port has no entry at all,
// which differs from an entry of 0.
struct RouteCase {
    const char* name;
    std::optional<unsigned> stored; // the port's stored rate
    bool synchronize;
    float songRate;
    double expected;
};

class VRLAudioDeviceManagerRouteTest : public VRLAudioDeviceManagerTest, public ::testing::WithParamInterface<RouteCase>
{
};

TEST_P(VRLAudioDeviceManagerRouteTest, ResumeForCurrentRoutePicksTheRate)
{
    const RouteCase& c = GetParam();
    useTestRoute();
    if (c.stored)
        settings->setSampleRates({{kPort, *c.stored}});
    VRLAudioDeviceManager* m = manager("iPhone7,2");
    m->restoreFromSettings();
    // Closed first, so the resume has to create a device and pick its rate anew instead of keeping
    // the one from the restore.
    m->closeDevice();
    session::AudioSession::sharedInstance().setPreferredSampleRate(48000.0); // what "the session's rate" is
    EXPECT_EQ(m->resumeForCurrentRoute(c.synchronize, c.songRate), "");
    EXPECT_EQ(deviceRate(m), c.expected);
}

// The stored rate wins unless both it and the song are DSD, in which case the song's rate is
// taken: 2822400 with a 5644800 song opens at 5644800, while 192000 with the same song stays.
// Synchronize overrides the stored rate with 44100. A stored 0 defers to the session, here 48000,
// and no entry at all gives 44100.
INSTANTIATE_TEST_SUITE_P(
    Cases, VRLAudioDeviceManagerRouteTest,
    ::testing::Values(RouteCase{"DsdPortDsdSongPlaysTheSongsRate", 2822400u, false, 5644800.0f, 5644800.0},
                      RouteCase{"PcmPortKeepsItsRate", 192000u, false, 5644800.0f, 192000.0},
                      RouteCase{"DsdPortPcmSongKeepsThePortsRate", 2822400u, false, 96000.0f, 2822400.0},
                      RouteCase{"SynchronizeOpensAt44100", 192000u, true, 5644800.0f, 44100.0},
                      RouteCase{"StoredZeroTakesTheSessionsRate", 0u, false, 44100.0f, 48000.0},
                      RouteCase{"NothingStoredOpensAt44100", std::nullopt, false, 96000.0f, 44100.0}),
    testsupport::byName);

TEST_F(VRLAudioDeviceManagerTest, FailedReopenRetriesOnceWithThePreviousSettings)
{
    useTestRoute();
    settings->setSampleRates({{kPort, 96000u}});
    VRLAudioDeviceManager* m = manager();
    LoggingListener listener("L");
    m->addListener(&listener);
    m->restoreFromSettings();
    ASSERT_EQ(deviceRate(m), 96000.0);

    // One failure uses up the attempt at 192000; the retry at the previous 96000 then opens. The
    // caller gets no error, so only the device's rate shows that the change did not happen.
    failOpens->store(1);
    EXPECT_EQ(m->setSampleRate(192000.0, false), "") << "the retry succeeded";
    EXPECT_EQ(deviceRate(m), 96000.0);
    EXPECT_TRUE(m->isDeviceStarted());
    // The failed attempt in the middle is not announced: listeners see one stop and one start, not
    // a pair for each try.
    EXPECT_EQ(listener.ownLog, (std::vector<std::string>{"L:start", "L:stop", "L:start"}));

    // Two failures cover both the new rate and the retry, so no device is left and the setters
    // below have nothing to reopen.
    failOpens->store(2);
    EXPECT_EQ(m->setSampleRate(176400.0, false), "Couldn't open the device");
    EXPECT_EQ(m->getCurrentDevice(), nullptr);
    EXPECT_FALSE(m->isDeviceStarted());
    EXPECT_EQ(m->restartDevice(false), "Cannot Restart");
    EXPECT_EQ(m->setOutputPair(0), "No Device");
    EXPECT_EQ(m->setBufferSize(512), "No Device");

    // Only a route resume or a restore creates a device again; the port keeps the last rate asked for.
    EXPECT_EQ(m->resumeForCurrentRoute(false, 44100.0f), "");
    EXPECT_EQ(deviceRate(m), 176400.0);
    m->removeListener(&listener);
}

TEST_F(VRLAudioDeviceManagerTest, FailedFirstOpenReturnsTheTextAndLeavesNoDevice)
{
    useTestRoute();
    VRLAudioDeviceManager* m = manager();
    m->restoreFromSettings();
    m->closeDevice();
    // A single failure is enough here. After closeDevice there are no previous settings to fall
    // back to, so a second attempt would show as success.
    failOpens->store(1);
    EXPECT_EQ(m->openDevice(0, 512, true, 44100.0), "Couldn't open the device");
    EXPECT_EQ(m->getCurrentDevice(), nullptr);
    EXPECT_EQ(failOpens->load(), 0) << "no retry without a previous device";
}

// The program that wants a line for a device that does not open is told once per failure: the restore and the
// plays after it that meet the same closed device say nothing more, a reopen that the retry rescues is no failure,
// and a device that opened in between makes the next failure a new one. The manager itself writes nothing.
TEST_F(VRLAudioDeviceManagerTest, AFailureToOpenIsReportedOnceUntilADeviceOpens)
{
    std::vector<std::string> reports;
    VRLAudioDeviceManager::setOpenFailureReporter(
        [&reports](const std::string& port, const std::string& error) { reports.push_back(port + ": " + error); });
    // Clears the reporter even when an ASSERT leaves the test early. It is declared after reports
    // and therefore destroyed first, so the reporter never refers to a vector that is gone.
    struct Unset {
        ~Unset() { VRLAudioDeviceManager::setOpenFailureReporter(nullptr); }
    } unset;
    useTestRoute();
    VRLAudioDeviceManager* m = manager();

    // The restore, the resume and the direct open each use up one failure, since without a
    // previous device none of them retries. Three failures must still give one report.
    failOpens->store(3);
    testing::internal::CaptureStderr();
    m->restoreFromSettings();
    EXPECT_EQ(m->resumeForCurrentRoute(false, 44100.0f), "Couldn't open the device");
    EXPECT_EQ(m->openDevice(0, 512, true, 44100.0), "Couldn't open the device");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(reports, std::vector<std::string>{std::string(kPort) + ": Couldn't open the device"});

    // The counter is at 0 again, so this opens, and a later failure counts as a new one.
    EXPECT_EQ(m->resumeForCurrentRoute(false, 44100.0f), "");
    ASSERT_NE(m->getCurrentDevice(), nullptr);
    failOpens->store(1);
    EXPECT_EQ(m->setSampleRate(96000.0, false), "") << "the retry with the previous settings opened";
    EXPECT_EQ(reports.size(), 1u);

    // The device still runs at 44100 after the rescued attempt, so asking for 96000 is again a
    // real change. Both the open and its retry now fail.
    failOpens->store(2);
    EXPECT_EQ(m->setSampleRate(96000.0, false), "Couldn't open the device");
    EXPECT_EQ(m->getCurrentDevice(), nullptr);
    EXPECT_EQ(reports.size(), 2u) << "a new failure after a device opened";
}

TEST_F(VRLAudioDeviceManagerTest, SetSampleRateRemembersThePortsRateAndSnaps)
{
    useTestRoute();
    VRLAudioDeviceManager* m = manager("iPhone6,1"); // generation 5: up to 5644800
    m->restoreFromSettings();
    // This differs from openDevice, which takes 50000 up to the next usable rate, 88200. Here a
    // rate that is not in the list goes to the top of it, and that result, not the 50000, is
    // remembered for the port.
    EXPECT_EQ(m->setSampleRate(50000.0, true), "");
    EXPECT_EQ(deviceRate(m), 5644800.0) << "an unusable rate snaps to the highest usable one";
    EXPECT_EQ(settings->getSampleRates(), (std::map<std::string, unsigned>{{kPort, 5644800u}}));
    EXPECT_EQ(m->setSampleRate(88200.0, false), "");
    EXPECT_EQ(settings->getSampleRates().at(kPort), 88200u);
}

TEST_F(VRLAudioDeviceManagerTest, SuspendClosesAndResumeForCurrentRouteReopens)
{
    useTestRoute();
    settings->setSampleRates({{kPort, 88200u}});
    VRLAudioDeviceManager* m = manager();
    LoggingListener listener("L");
    m->addListener(&listener);
    m->restoreFromSettings();
    EXPECT_EQ(m->suspendDevice(), "");
    EXPECT_EQ(m->getCurrentDevice(), nullptr);
    EXPECT_FALSE(m->isDeviceStarted());
    // Returns no error although it opens nothing; it takes resumeForCurrentRoute to bring a device
    // back after a suspend.
    EXPECT_EQ(m->resumeDevice(), "");
    EXPECT_EQ(m->getCurrentDevice(), nullptr) << "resume alone does nothing";
    EXPECT_EQ(m->resumeForCurrentRoute(false, 44100.0f), "");
    EXPECT_EQ(deviceRate(m), 88200.0);
    EXPECT_EQ(listener.ownLog, (std::vector<std::string>{"L:start", "L:stop", "L:start"}));
    m->removeListener(&listener);
}

// The hooks change the list while the start is being announced. a is told before it removes
// itself, c is removed before its turn and hears nothing, and e is added too late for this round.
TEST_F(VRLAudioDeviceManagerTest, ListenersChangingTheListDuringANotification)
{
    useTestRoute();
    VRLAudioDeviceManager* m = manager();
    std::vector<std::string> log;
    LoggingListener a("a", &log), b("b", &log), c("c", &log), d("d", &log), e("e", &log);
    for (LoggingListener* l : {&a, &b, &c, &d})
        m->addListener(l);
    a.onStart = [&] { m->removeListener(&a); };
    b.onStart = [&] { m->removeListener(&c); };
    d.onStart = [&] { m->addListener(&e); };
    m->restoreFromSettings();
    EXPECT_EQ(log, (std::vector<std::string>{"a:start", "b:start", "d:start"}));
    log.clear();
    d.onStart = nullptr;
    EXPECT_EQ(m->setSampleRate(48000.0, false), "");
    // Every remaining listener hears the stop before any hears the start, and e now takes its
    // place at the end. a and c stay silent because they are gone.
    EXPECT_EQ(log, (std::vector<std::string>{"b:stop", "d:stop", "e:stop", "b:start", "d:start", "e:start"}));
    for (LoggingListener* l : {&b, &d, &e})
        m->removeListener(l);
}

class VRLAudioDeviceManagerThreads : public VRLAudioDeviceManagerTest
{
};

TEST_F(VRLAudioDeviceManagerThreads, RateChangeWhileRunning)
{
    useTestRoute();
    VRLAudioDeviceManager* m = manager();
    CountingProcessor processor;
    m->setProcessor(&processor);
    m->restoreFromSettings();
    m->startOutput();
    ASSERT_TRUE(m->isOutputRunning());
    // Waits for several blocks, which proves that the render thread keeps running and did not just
    // deliver a first one. The wait gives up after five seconds by default.
    ASSERT_TRUE(waitFor([&] { return processor.calls.load() > 5; }));
    EXPECT_EQ(processor.lastNumOutputs.load(), 2);

    EXPECT_EQ(m->setSampleRate(96000.0, false), "");
    EXPECT_EQ(deviceRate(m), 96000.0);
    EXPECT_FALSE(m->isOutputRunning()) << "the reopened unit waits for the next start";
    m->startOutput();
    ASSERT_TRUE(m->isOutputRunning());
    // The counter goes on across reopens, so progress is measured from here. For example, 20 calls
    // so far means waiting for more than 25.
    const int before = processor.calls.load();
    ASSERT_TRUE(waitFor([&] { return processor.calls.load() > before + 5; }));

    EXPECT_EQ(m->setSampleRate(2822400.0, false), "");
    m->startOutput();
    // Taken after the start at the DSD rate. The old unit no longer runs, so the further calls
    // come from 1-bit blocks and lastNumSamples describes one of those.
    const int dsdBefore = processor.calls.load();
    ASSERT_TRUE(waitFor([&] { return processor.calls.load() > dsdBefore + 3; }));
    EXPECT_EQ(processor.lastNumSamples.load(), 4096 * 16) << "1-bit blocks count DSD bits";
    m->stopOutput();
    EXPECT_FALSE(m->isOutputRunning());
    // The processor is a local of this test and must be detached before it goes out of scope, as
    // the manager lives on until TearDown.
    m->setProcessor(nullptr);
}

// Starting the output without a processor must still write valid silence. Both forms are checked
// because they differ: PCM silence is all zeros, while zero bytes would not be silence in DSD.
TEST_F(VRLAudioDeviceManagerThreads, SilenceWithoutProcessor)
{
    route.capture();
    session::AudioSession::sharedInstance().currentRoute();
    for (unsigned rate : {44100u, 2822400u}) {
        // The port on this route is the capture PCM, so the rate is stored under its name and not
        // under kPort.
        settings->setSampleRates({{testsupport::kCapturePcm, rate}});
        VRLAudioDeviceManager* m = manager();
        m->restoreFromSettings();
        m->startOutput();
        ASSERT_TRUE(waitFor([&] { return devicetest::framesWritten(*m->getCurrentDevice()) >= 8192; }));
        m->stopOutput();
        // Deleted before the capture is read, and so that the next pass restores its own rate with
        // a new manager. The bytes read must come from this pass alone, as zeros from the PCM pass
        // would fail the DSD check.
        VRLAudioDeviceManager::deleteInstance();
        const std::vector<uint8_t> bytes = route.captured();
        // 8192 frames of two channels with 4 bytes each make at least 65536 bytes. This also keeps
        // the loop below from passing on an empty capture.
        ASSERT_GE(bytes.size(), 8192u * 8);
        // Each step is one 32-bit word of one channel.
        for (size_t k = 0; k < bytes.size(); k += 4) {
            if (rate < 2822400u) {
                ASSERT_EQ(testsupport::wordAt(bytes, k), 0) << "byte " << k;
            } else {
                // In DSD over PCM the 24-bit sample fills the upper three bytes of the
                // little-endian word: the lowest byte stays 0 and the next two carry the DSD data.
                // The top byte holds the marker and is not checked here.
                ASSERT_EQ(bytes[k], 0);
                ASSERT_EQ(bytes[k + 1], 0x96) << "DSD silence, byte " << k;
                ASSERT_EQ(bytes[k + 2], 0x96) << "DSD silence, byte " << k;
            }
        }
    }
}

} // namespace
