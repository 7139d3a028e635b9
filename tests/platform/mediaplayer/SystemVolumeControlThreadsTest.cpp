/*
 * Drives the system volume through a fake control and through the ALSA one, the latter mostly on a
 * test mixer. Changes from outside arrive off the main thread or as mixer events and reach
 * listeners as calls on the main queue, so a test has to run that queue before it looks at what
 * was heard. The control's own settings change the level without a call to listeners. Losing the
 * mixer is announced as level 0. The factory is shared by the process and is put back to null
 * after use.
 */
#include "platform/mediaplayer/AlsaSystemVolumeControl.h"
#include "platform/mediaplayer/SystemVolumeControl.h"

#include "platform/dispatch/Dispatch.h"
#include "tests/support/AlsaTestMixer.h"
#include "tests/support/AudioRoute.h"
#include "tests/support/FakeSystemVolumeControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using testsupport::FakeSystemVolumeControl;
using testsupport::TestMixer;
using testsupport::TestMixerElement;

namespace
{

// The marker runs after the calls queued before it, so a listener call missing afterwards was not
// posted by then.
void drainTheMainQueue()
{
    bool done = false;
    dispatch::mainQueue().async([&] { done = true; });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done; }, 5.0));
}

// What listeners heard, and whether every call came on the main thread.
struct Heard {
    std::vector<float> levels;
    bool allOnMain = true;

    // The returned function points at this object, which must stay where it is, neither moved nor
    // gone, while the main queue may still run a call.
    SystemVolumeControl::Listener listener()
    {
        return [this](float level) {
            allOnMain = allOnMain && dispatch::isMainThread();
            levels.push_back(level);
        };
    }
};

// The level a raw step has on a DB_MINMAX range of 0..120 steps over -60..0 dB, computed from the definition:
// the cube root of the amplitude, 0 at the range's bottom.
double levelOfStep(long raw)
{
    // Each step is half a dB: step 50 is -35 dB, 10^(-35/60) is about 0.261, and (0.261 - 0.1) /
    // 0.9 gives a level of about 0.18.
    const double dB = -60.0 + raw * 0.5;
    const double bottom = std::pow(10.0, -60.0 / 60.0);
    return (std::pow(10.0, dB / 60.0) - bottom) / (1.0 - bottom);
}

// Master's volume comes last and alone starts at 50, so a control that took the first volume
// element, or PCM, would read a different level.
std::vector<TestMixerElement> laptopElements()
{
    return {TestMixerElement{"Headphone Playback Volume", false, 0, 120, {120, 120}},
            TestMixerElement{"PCM Playback Volume", false, 0, 120, {120, 120}},
            TestMixerElement{"Master Playback Switch", true, 0, 1, {1, 1}},
            TestMixerElement{"Master Playback Volume", false, 0, 120, {50, 50}}};
}
// The index of Master's volume in laptopElements(), to be changed along with that list; index 2 is
// the switch of the same name.
constexpr size_t kMaster = 3;

// The opener keeps a reference to the mixer, so the mixer must outlive the control: declare it
// first.
std::unique_ptr<AlsaSystemVolumeControl> controlOn(TestMixer& mixer)
{
    return std::make_unique<AlsaSystemVolumeControl>(
        AlsaSystemVolumeControl::ControlOpener([&mixer](snd_ctl_t** ctl) { return mixer.open(ctl); }));
}

} // namespace

TEST(SystemVolumeControlThreads, FakeTellsListenersOfOutsideChangesOnTheMainQueue)
{
    FakeSystemVolumeControl control(true, 0.25f);
    Heard first, second;
    control.addListener(first.listener());
    const int token = control.addListener(second.listener());

    // Joined before the queue is drained, so the change has been posted by the time the marker
    // goes in.
    std::thread other([&] { control.changeFromOutside(0.75f); });
    other.join();
    drainTheMainQueue();
    EXPECT_EQ(first.levels, (std::vector<float>{0.75f}));
    EXPECT_EQ(second.levels, (std::vector<float>{0.75f}));
    EXPECT_TRUE(first.allOnMain && second.allOnMain);
    EXPECT_FLOAT_EQ(control.volume(), 0.75f);

    // The program's own change is not announced; a removed listener hears nothing more.
    EXPECT_TRUE(control.setVolume(2.0f));
    // A level above the range is held to 1, and -1 below becomes 0.
    EXPECT_FLOAT_EQ(control.volume(), 1.0f);
    control.removeListener(token);
    control.changeFromOutside(-1.0f);
    drainTheMainQueue();
    // There is no 1.0 between the two levels, which shows that setVolume(2.0f) was not announced.
    EXPECT_EQ(first.levels, (std::vector<float>{0.75f, 0.0f}));
    EXPECT_EQ(second.levels, (std::vector<float>{0.75f}));
    EXPECT_EQ(control.setVolumeCount(), 1);
}

TEST(SystemVolumeControlThreads, FakeWithoutMixerRefusesAndAnnouncesTheLoss)
{
    FakeSystemVolumeControl none(false, 0.5f);
    EXPECT_FALSE(none.hasSystemVolume());
    // Without a mixer the level reads 0, whatever level the fake was made with.
    EXPECT_FLOAT_EQ(none.volume(), 0.0f);
    EXPECT_FALSE(none.setVolume(0.3f));

    FakeSystemVolumeControl control(true, 0.5f);
    Heard heard;
    control.addListener(heard.listener());
    control.removeSystemVolume();
    drainTheMainQueue();
    EXPECT_EQ(heard.levels, (std::vector<float>{0.0f}));
    EXPECT_FALSE(control.hasSystemVolume());
    EXPECT_FALSE(control.setVolume(0.3f));
}

// The listener's record outlives the control, and the queue runs only after the control is gone,
// so a call still waiting would show up in it.
TEST(SystemVolumeControlThreads, NothingReachesListenersOfADestroyedControl)
{
    Heard heard;
    {
        FakeSystemVolumeControl control(true, 0.5f);
        control.addListener(heard.listener());
        control.changeFromOutside(0.1f); // posted, not yet run
    }
    drainTheMainQueue();
    EXPECT_TRUE(heard.levels.empty());
}

TEST(SystemVolumeControlThreads, FactoryIsReplaceableAndTheNullSinkHasNoSystemVolume)
{
    SystemVolumeControl::setFactory(
        [](const std::string& device) { return std::make_unique<FakeSystemVolumeControl>(true, 0.4f, device); });
    std::unique_ptr<SystemVolumeControl> made = SystemVolumeControl::forOutputDevice("hw:CARD=DAC,DEV=0");
    auto* fake = dynamic_cast<FakeSystemVolumeControl*>(made.get());
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->outputDevice(), "hw:CARD=DAC,DEV=0");
    EXPECT_FLOAT_EQ(made->volume(), 0.4f);

    // Null brings back the ALSA control. For names without a mixer volume it is still an object,
    // not null, but one that reads 0 and refuses settings.
    SystemVolumeControl::setFactory(nullptr);
    for (const char* device : {"virelo_null", "null", "file:'/nonexistent/x.raw',raw", ""}) {
        std::unique_ptr<SystemVolumeControl> alsa = SystemVolumeControl::forOutputDevice(device);
        ASSERT_NE(dynamic_cast<AlsaSystemVolumeControl*>(alsa.get()), nullptr) << device;
        EXPECT_FALSE(alsa->hasSystemVolume()) << device;
        EXPECT_FLOAT_EQ(alsa->volume(), 0.0f) << device;
        EXPECT_FALSE(alsa->setVolume(0.5f)) << device;
    }
}

TEST(SystemVolumeControlThreads, CurrentRouteNamesTheDeviceAndAFilePcmHasNoSystemVolume)
{
    testsupport::SessionRoute route;
    route.capture(); // ALSA's file plugin over null
    // A start value that is no device name, so a factory that was not called can be told from one
    // asked for an empty name.
    std::string asked = "<none>";
    SystemVolumeControl::setFactory([&asked](const std::string& device) -> std::unique_ptr<SystemVolumeControl> {
        asked = device;
        return nullptr; // the ALSA mixer answers
    });
    std::unique_ptr<SystemVolumeControl> control = SystemVolumeControl::forCurrentRoute();
    // Put back before the checks, since the factory refers to a local variable and a failed
    // assertion would leave the test early.
    SystemVolumeControl::setFactory(nullptr);
    EXPECT_EQ(asked, testsupport::kCapturePcm);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->hasSystemVolume());
}

TEST(SystemVolumeControlThreads, AlsaMixerChoosesMasterAndSetsItOnTheLoudnessScale)
{
    TestMixer mixer(laptopElements());
    // In hundredths of a dB: -60 to 0 dB over 120 steps, the range levelOfStep() computes with.
    mixer.setDbRange(-6000, 0);
    auto control = controlOn(mixer);
    ASSERT_TRUE(control->hasSystemVolume());
    EXPECT_EQ(control->elementName(), "Master");
    EXPECT_NEAR(control->volume(), levelOfStep(50), 1e-6);

    // Level 0.5 is -15.58 dB on this range (10^(dB/60) = 0.55); rising, the step at or above it is 89.
    EXPECT_TRUE(control->setVolume(0.5f));
    EXPECT_EQ(mixer.values(kMaster), (std::vector<long>{89, 89}));
    EXPECT_EQ(mixer.values(1), (std::vector<long>{120, 120})); // PCM untouched
    EXPECT_NEAR(control->volume(), levelOfStep(89), 1e-6);
    // Lowering to 0.3 (-25.91 dB, 10^(dB/60) = 0.37) rounds down: step 68 (-26 dB).
    EXPECT_TRUE(control->setVolume(0.3f));
    EXPECT_EQ(mixer.values(kMaster), (std::vector<long>{68, 68}));
    EXPECT_TRUE(control->setVolume(0.0f));
    EXPECT_EQ(mixer.values(kMaster), (std::vector<long>{0, 0}));
    EXPECT_FLOAT_EQ(control->volume(), 0.0f);
    EXPECT_TRUE(control->setVolume(1.0f));
    EXPECT_EQ(mixer.values(kMaster), (std::vector<long>{120, 120}));
    EXPECT_FLOAT_EQ(control->volume(), 1.0f);
}

// With no dB range the level is the step's share of the range: 0.25 of 40 steps is step 10,
// written to both channels. Master has only a switch here, so PCM is chosen.
TEST(SystemVolumeControlThreads, AlsaMixerWithoutDbFollowsRawSteps)
{
    TestMixer mixer({TestMixerElement{"Master Playback Switch", true, 0, 1, {1, 1}},
                     TestMixerElement{"PCM Playback Volume", false, 0, 40, {40, 10}}});
    auto control = controlOn(mixer);
    ASSERT_TRUE(control->hasSystemVolume());
    EXPECT_EQ(control->elementName(), "PCM");
    EXPECT_FLOAT_EQ(control->volume(), 1.0f); // the louder channel
    EXPECT_TRUE(control->setVolume(0.25f));
    EXPECT_EQ(mixer.values(1), (std::vector<long>{10, 10}));
    EXPECT_FLOAT_EQ(control->volume(), 0.25f);
}

TEST(SystemVolumeControlThreads, AlsaMixerWithSwitchesOnlyHasNoSystemVolume)
{
    TestMixer mixer({TestMixerElement{"Master Playback Switch", true, 0, 1, {1, 1}},
                     TestMixerElement{"IEC958 Playback Switch", true, 0, 1, {1, 1}}});
    auto control = controlOn(mixer);
    EXPECT_FALSE(control->hasSystemVolume());
    EXPECT_EQ(control->elementName(), "");
    EXPECT_FALSE(control->setVolume(0.5f));
    // A refused setting must not touch the mixer, its switches included.
    EXPECT_EQ(mixer.writes(), 0);
}

TEST(SystemVolumeControlThreads, AlsaMixerFollowsOutsideChangesButNotItsOwn)
{
    TestMixer mixer(laptopElements());
    mixer.setDbRange(-6000, 0);
    auto control = controlOn(mixer);
    ASSERT_TRUE(control->hasSystemVolume());
    Heard heard;
    control->addListener(heard.listener());

    // The mixer's event for the program's own change comes first and is not announced.
    ASSERT_TRUE(control->setVolume(0.8f));
    mixer.changeFromOutside(kMaster, 30);
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !heard.levels.empty(); }, 10.0));
    // The wait above ends at the first call; draining lets a second, unwanted one arrive before
    // the count is checked.
    drainTheMainQueue();
    ASSERT_EQ(heard.levels.size(), 1u);
    EXPECT_NEAR(heard.levels[0], levelOfStep(30), 1e-6);
    EXPECT_TRUE(heard.allOnMain);
    EXPECT_NEAR(control->volume(), levelOfStep(30), 1e-6);

    // Another element's change does not move the system volume.
    mixer.changeFromOutside(0, 10);
    mixer.changeFromOutside(kMaster, 120);
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return heard.levels.size() >= 2; }, 10.0));
    drainTheMainQueue();
    // The first level is compared with itself, having been checked above; what counts here is that
    // there are exactly two and that the second is full volume. A call for element 0 would have
    // come between them.
    EXPECT_EQ(heard.levels, (std::vector<float>{heard.levels[0], 1.0f}));
}

// The parameter picks the kind of loss: true unplugs the card, false removes its elements.
class AlsaMixerLossThreads : public ::testing::TestWithParam<bool>
{
};

TEST_P(AlsaMixerLossThreads, HidesTheSystemVolume)
{
    TestMixer mixer(laptopElements());
    auto control = controlOn(mixer);
    ASSERT_TRUE(control->hasSystemVolume());
    Heard heard;
    control->addListener(heard.listener());
    if (GetParam())
        mixer.unplug();
    else
        mixer.removeElements();
    // The loss is noticed through the mixer's events, not at once, so the state is checked only
    // after it was announced.
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return !heard.levels.empty(); }, 10.0));
    EXPECT_FALSE(control->hasSystemVolume());
    EXPECT_FLOAT_EQ(control->volume(), 0.0f);
    EXPECT_FALSE(control->setVolume(0.5f));
    control.reset(); // the event thread has ended; destruction still joins cleanly
}

INSTANTIATE_TEST_SUITE_P(Mixers, AlsaMixerLossThreads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "CardUnplugged" : "ElementsRemoved");
                         });

TEST(SystemVolumeControlThreads, RealCardVolumeReadsBackWhatItSets)
{
    int card = -1;
    // Starting from -1, snd_card_next gives the first card, or leaves -1 when there is none.
    if (snd_card_next(&card) < 0 || card < 0)
        GTEST_SKIP() << "no sound card";
    AlsaSystemVolumeControl control(card);
    if (!control.hasSystemVolume())
        GTEST_SKIP() << "card " << card << " has no playback volume";
    const float before = control.volume();
    // Writes back the level just read, so the machine's real volume stays about where it was; the
    // tolerance below allows for rounding to a mixer step.
    EXPECT_TRUE(control.setVolume(before));
    EXPECT_NEAR(control.volume(), before, 0.05);
    // A PCM name such as "hw:0,0" must lead to the same mixer element as the card number 0.
    AlsaSystemVolumeControl byName("hw:" + std::to_string(card) + ",0");
    EXPECT_TRUE(byName.hasSystemVolume());
    EXPECT_EQ(byName.elementName(), control.elementName());
}
