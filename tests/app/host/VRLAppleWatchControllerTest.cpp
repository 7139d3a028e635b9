// The watch bridge without a playback host: volume levels, the shrunk artwork, the dispatch of commands, strict
// arguments of the equaliser commands, and when events are posted.
#include "app/host/VRLAppleWatchController.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/watchlink/DarwinNotifyCenter.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::PropertyValue;
using Dictionary = VRLAppleWatchController::Dictionary;

namespace
{

// The non-finite values feed both the volume conversions and the artwork sizes. A NaN fails every
// ordered comparison, so a clamp built from comparisons can let it through; the tables therefore
// state its result outright: silence in either direction, and no image as a size.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One row serves both directions, so the unit of `in` and `out` depends on the suite: decibels to
// a level of 0 to 1 in HostToWatchLevel, the reverse in WatchToHostLevel. `name` becomes part of
// the test's name, so it has to be unique within a suite and hold no spaces or punctuation.
struct LevelCase {
    const char* name;
    float in;
    float out;
};

class HostToWatchLevel : public ::testing::TestWithParam<LevelCase>
{
};

// The rows describe a scale that is linear in decibels, (dB + 30) / 30, held to 0 to 1: -15 dB
// gives 15 / 30 = 0.5, while -200 dB and +6 dB land on the two ends.
TEST_P(HostToWatchLevel, Converts)
{
    EXPECT_FLOAT_EQ(VRLAppleWatchController::convertHostLevelToWALevel(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostToWatchLevel,
    ::testing::Values(LevelCase{"Minus30IsZero", -30.0f, 0.0f}, LevelCase{"Minus15IsHalf", -15.0f, 0.5f},
                      LevelCase{"ZeroDbIsOne", 0.0f, 1.0f}, LevelCase{"SilenceIsZero", -200.0f, 0.0f},
                      LevelCase{"GainAboveZeroIsOne", 6.0f, 1.0f}, LevelCase{"NaNIsZero", kNaN, 0.0f},
                      LevelCase{"MinusInfinityIsZero", -kInf, 0.0f}, LevelCase{"InfinityIsOne", kInf, 1.0f}),
    testsupport::byName);

class WatchToHostLevel : public ::testing::TestWithParam<LevelCase>
{
};

// The way back is level * 30 - 30, so 0.5 gives -15 dB, but with a jump at the bottom: zero and
// below mean -200 dB, whereas the smallest positive level, such as 1e-9, already gives -30 dB.
TEST_P(WatchToHostLevel, Converts)
{
    const float dB = VRLAppleWatchController::convertWALevelToHostLevel(GetParam().in);
    EXPECT_FLOAT_EQ(dB, GetParam().out);
    // EXPECT_FLOAT_EQ accepts a few units in the last place, so this separate check rules out a
    // result a hair above 0 dB.
    EXPECT_LE(dB, 0.0f) << "never a gain";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchToHostLevel,
    ::testing::Values(LevelCase{"ZeroIsSilence", 0.0f, -200.0f}, LevelCase{"NegativeIsSilence", -0.5f, -200.0f},
                      LevelCase{"HalfIsMinus15", 0.5f, -15.0f}, LevelCase{"OneIsZeroDb", 1.0f, 0.0f},
                      LevelCase{"TinyIsMinus30", 1e-9f, -30.0f}, LevelCase{"AboveOneIsZeroDb", 2.0f, 0.0f},
                      LevelCase{"InfinityIsZeroDb", kInf, 0.0f}, LevelCase{"NaNIsSilence", kNaN, -200.0f}),
    testsupport::byName);

TEST(WatchLevels, RoundTripOverTheWholeRange)
{
    // Starts at 1 because level 0 leaves the linear scale and goes to -200 dB, which the tables
    // cover. A step such as 0.01 goes to -29.7 dB and has to come back as 0.01 within the rounding
    // of floats.
    for (int i = 1; i <= 100; ++i) {
        const float level = static_cast<float>(i) / 100.0f;
        const float back = VRLAppleWatchController::convertHostLevelToWALevel(
            VRLAppleWatchController::convertWALevelToHostLevel(level));
        EXPECT_NEAR(back, level, 1e-6f) << level;
    }
}

// ---- Artwork ----

juce::Image solid(int w, int h, juce::Colour colour)
{
    // The image has no alpha channel and its pixels start undefined, so the fill over the whole
    // bounds is needed. An alpha channel in a result therefore comes from shrinkArtwork and not
    // from the source.
    juce::Image image(juce::Image::RGB, w, h, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// Colours may be off by 2 for rounding and resampling, but alpha must be exact: black outside the
// circle means opaque black, not transparent. The checks do not stop the test, so a wrong shape
// shows up at each of its probes, told apart by `where`.
void expectColour(const juce::Image& image, int x, int y, int r, int g, int b, const char* where)
{
    const juce::Colour c = image.getPixelAt(x, y);
    EXPECT_EQ(c.getAlpha(), 255) << where;
    EXPECT_NEAR(c.getRed(), r, 2) << where;
    EXPECT_NEAR(c.getGreen(), g, 2) << where;
    EXPECT_NEAR(c.getBlue(), b, 2) << where;
}

TEST(WatchArtwork, IsBlackOutsideAndHalfDarkInsideACentredCircle)
{
    // The size is given in points and the result comes at two pixels a point, so 40 by 50 yields
    // 80 by 100. Half of the colour (250, 100, 40) is the (125, 50, 20) expected inside the
    // circle.
    const juce::Image out =
        VRLAppleWatchController::shrinkArtwork(solid(300, 200, juce::Colour(250, 100, 40)), 40.0f, 50.0f);
    ASSERT_TRUE(out.isValid());
    EXPECT_EQ(out.getWidth(), 80);
    EXPECT_EQ(out.getHeight(), 100);
    EXPECT_TRUE(out.hasAlphaChannel()) << "drawn not opaque";
    // The circle: diameter 32 points (64 pixels) centred at (40, 50) pixels.
    expectColour(out, 40, 50, 125, 50, 20, "centre");
    // With a radius of 32 pixels, the probes sit close to the edge on either side of it: y = 20 is
    // 30 above the centre and inside, y = 15 is 35 above and outside. A circle a few pixels too
    // large, too small or off centre fails at least one of them.
    expectColour(out, 40, 20, 125, 50, 20, "inside, near the top");
    expectColour(out, 11, 50, 125, 50, 20, "inside, near the left");
    expectColour(out, 40, 15, 0, 0, 0, "above the circle");
    expectColour(out, 40, 85, 0, 0, 0, "below the circle");
    expectColour(out, 6, 50, 0, 0, 0, "left of the circle");
    expectColour(out, 74, 50, 0, 0, 0, "right of the circle");
    expectColour(out, 0, 0, 0, 0, 0, "corner");
    expectColour(out, 79, 99, 0, 0, 0, "opposite corner");
    // The point is 26 pixels left of and 26 above the centre, about 36.8 away and so beyond the
    // radius of 32, yet within the square around the circle. Clipping to that square instead of
    // the circle would fail here.
    expectColour(out, 14, 24, 0, 0, 0, "inside the inner rectangle, outside the circle");
    // Every pixel is either black or darkened artwork (never brighter than half).
    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x)
            ASSERT_LE(out.getPixelAt(x, y).getRed(), 126) << x << "," << y;
}

TEST(WatchArtwork, FillsTheCircleAndKeepsTheImageCentred)
{
    // Left half blue, right half green: the midline lands on the circle's centre.
    juce::Image image(juce::Image::RGB, 200, 100, false);
    // The halves differ in colour so that a shift sideways is visible. Scaled to fill 64 pixels of
    // height, the image is 128 wide; aligned to the left edge of the circle instead of centred, it
    // would show blue only.
    image.clear({0, 0, 100, 100}, juce::Colour(0, 0, 240));
    image.clear({100, 0, 100, 100}, juce::Colour(0, 240, 0));
    const juce::Image out = VRLAppleWatchController::shrinkArtwork(image, 40.0f, 50.0f);
    ASSERT_TRUE(out.isValid());
    expectColour(out, 30, 50, 0, 0, 120, "left of centre");
    expectColour(out, 50, 50, 0, 120, 0, "right of centre");
    // A tall image fills the width instead.
    const juce::Image tall = VRLAppleWatchController::shrinkArtwork(solid(10, 1000, juce::Colours::white), 40, 50);
    // x = 12 is 28 pixels left of the centre. Fitted by its height, a 10 by 1000 image would be
    // less than a pixel wide and leave this point black, so white at half brightness shows that
    // the width decided the scale.
    expectColour(tall, 12, 50, 127, 127, 127, "tall image reaches the circle's left edge");
}

TEST(WatchArtwork, NothingToDrawGivesNull)
{
    // The image is a good one, so each later call has a single bad argument and a failure points
    // at the check for that argument.
    const juce::Image image = solid(8, 8, juce::Colours::white);
    EXPECT_FALSE(VRLAppleWatchController::shrinkArtwork(juce::Image(), 40, 50).isValid());
    EXPECT_FALSE(VRLAppleWatchController::shrinkArtwork(image, 0, 50).isValid());
    EXPECT_FALSE(VRLAppleWatchController::shrinkArtwork(image, 40, -1).isValid());
    EXPECT_FALSE(VRLAppleWatchController::shrinkArtwork(image, kNaN, 50).isValid());
    EXPECT_FALSE(VRLAppleWatchController::shrinkArtwork(image, 40, kInf).isValid());
    // Smaller than the border: black all over, no crash.
    const juce::Image tiny = VRLAppleWatchController::shrinkArtwork(image, 4, 4);
    // A valid image, unlike the null of the cases above: a size that is positive but leaves no
    // room for the circle still counts as drawable. At 4 by 4 points the result is 8 by 8 pixels,
    // and (4, 4) lies in its middle.
    ASSERT_TRUE(tiny.isValid());
    expectColour(tiny, 4, 4, 0, 0, 0, "tiny");
}

// ---- Commands without a host ----

/// An equaliser host that holds gains and never bypasses.
class PlainEQHost : public VRLEQHostControl
{
public:
    bool isEQBypassed() override { return false; }
    float getEQMasterGain() override { return master; }
    void setEQMasterGain(float g) override { master = g; }
    // Band gains are not kept: a read gives 0 whatever was set before, and only the master gain is
    // stored. A test that selects a preset has to look at the manager's setting name, not at the
    // bands.
    float getEQBandGain(int) override { return 0.0f; }
    void setEQBandGain(float, int) override {}
    float master = 0.0f;
};

/// Records the events posted on the Darwin notify centre.
class EventLog
{
public:
    EventLog()
    {
        // The sink captures `this`, so the log must stay at its address until the destructor
        // removes the sink.
        token = watchkit::DarwinNotifyCenter::getDarwinNotifyCenter().addSink(
            [this](const std::string& name) { names.push_back(name); });
    }
    ~EventLog() { watchkit::DarwinNotifyCenter::getDarwinNotifyCenter().removeSink(token); }
    std::vector<std::string> take()
    {
        // The condition never holds, so the main queue runs for the full 20 ms and queued events
        // get their chance to arrive. The exchange then empties the log, so each call returns just
        // the events since the previous one.
        dispatch::runMainQueueUntil([] { return false; }, 0.02);
        return std::exchange(names, {});
    }

private:
    uint64_t token = 0;
    std::vector<std::string> names;
};

class WatchControllerWithoutHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the equaliser manager is built, since that is handed the standard
        // defaults on the next line and would otherwise start with settings left by an earlier
        // test.
        platform::UserDefaults::resetStandardForTesting();
        eq = std::make_unique<VRLEQManager>(std::make_shared<PlainEQHost>(), platform::UserDefaults::standard(),
                                            xdg.root() / "presets.dat");
        controller = std::make_shared<VRLAppleWatchController>(eq.get());
        controller->observeHostAndEqualiser();
    }
    void TearDown() override { platform::UserDefaults::resetStandardForTesting(); }

    std::optional<Dictionary> handle(Dictionary request)
    {
        // The block writes to locals of this function, so the reply has to come before the request
        // call returns; a later one would not be counted. A null result and an empty dictionary
        // differ: the first is the null reply, the second a command that was understood and has
        // nothing to report.
        int calls = 0;
        std::optional<Dictionary> answer;
        controller->handleWatchKitExtensionRequest(request, [&](std::optional<Dictionary> r) {
            ++calls;
            answer = std::move(r);
        });
        EXPECT_EQ(calls, 1) << "the reply block is called exactly once";
        return answer;
    }
    static Dictionary command(const std::string& name, Dictionary args = {})
    {
        args["command"] = PropertyValue(name);
        return args;
    }
    std::string event(const std::string& category, const std::string& name) const
    {
        return VRLAppleWatchController::applicationIdentifier() + "." + category + "." + name;
    }

    // The order of the members matters, as they are destroyed in reverse: the log stops listening
    // first, the controller goes before the equaliser manager it points to, and the sandbox folder
    // that holds the preset file goes last.
    testsupport::XdgSandbox xdg;
    std::unique_ptr<VRLEQManager> eq;
    std::shared_ptr<VRLAppleWatchController> controller;
    EventLog events;
};

TEST_F(WatchControllerWithoutHost, RepliesReportNothingPlayable)
{
    // The expected replies hold only without a host, so a host left over from another test stops
    // this one here instead of giving confusing mismatches below.
    ASSERT_EQ(VRLHost::getInstance(), nullptr);
    auto reply = handle(command("activate"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->at("playable"), PropertyValue(false));
    EXPECT_EQ(reply->at("volumeEnable"), PropertyValue(false));
    EXPECT_EQ(reply->at("playing"), PropertyValue(false));
    EXPECT_EQ(reply->at("masterVolume"), PropertyValue(0.0f)) << "level 0 without a host";
    EXPECT_TRUE(reply->at("artwork").isNull());
    EXPECT_FALSE(reply->contains("songTitle")) << "titles only while playable";
    EXPECT_FALSE(reply->contains("artist"));

    EXPECT_EQ(handle(command("play"))->at("playing"), PropertyValue(false));
    EXPECT_TRUE(handle(command("forward"))->empty());
    EXPECT_TRUE(handle(command("backward"))->empty());
    EXPECT_TRUE(handle(command("setMasterVolume", {{"masterVolume", PropertyValue(0.5)}}))->empty());
    // The sizes pin the number of keys, so a key added to one of these replies, titles included,
    // fails the test.
    EXPECT_EQ(handle(command("retrieveCurrentTrack"))->size(), 2u);
    EXPECT_EQ(handle(command("retrievePlayingState"))->size(), 3u);
    EXPECT_TRUE(handle(command("retrieveArtwork"))->at("artwork").isNull());
}

TEST_F(WatchControllerWithoutHost, UnknownOrMissingCommandsGetTheNullReply)
{
    EXPECT_FALSE(handle({}));
    EXPECT_FALSE(handle(command("Play")));
    EXPECT_FALSE(handle(command("")));
    EXPECT_FALSE(handle({{"command", PropertyValue(5)}}));
    // A list that contains a valid command is still not a command: the value must itself be text
    // and is not unwrapped.
    EXPECT_FALSE(handle({{"command", PropertyValue(PropertyValue::Array{PropertyValue("play")})}}));
    // A null reply does not prove that a command is unknown: deactivate is carried out, as the
    // next test shows, and still answers with null.
    EXPECT_FALSE(handle(command("deactivate")));
}

TEST_F(WatchControllerWithoutHost, ActivateTwiceKeepsOneTimerAndDeactivateSilencesEvents)
{
    handle(command("activate"));
    EXPECT_TRUE(controller->isControllerEnabled());
    EXPECT_TRUE(controller->isTimerRunning());
    auto second = handle(command("activate"));
    EXPECT_EQ(second->size(), 5u) << "a complete reply (no titles without a song)";
    EXPECT_TRUE(controller->isTimerRunning());

    controller->presetEQSetDidChange();
    controller->eqBypassStatusDidChange();
    controller->volumeBypassStatusDidChange();
    // Three notices give four events, compared in order. The log has not been emptied since the
    // fixture was built, so the exact match also shows that neither activate posted an event of
    // its own.
    EXPECT_EQ(events.take(),
              (std::vector<std::string>{event("EQ", "presetListChanged"), event("EQ", "eqSwitchChanged"),
                                        event("EQ", "presetListChanged"), event("Player", "playingStatusChanged")}));

    handle(command("deactivate"));
    EXPECT_FALSE(controller->isControllerEnabled());
    EXPECT_FALSE(controller->isTimerRunning());
    // While inactive, preset and switch notices are dropped for good, but a volume change leaves a
    // flag behind, which a tick in this state does not clear. After the next activate only
    // volumeChanged appears; the others are not made up for.
    controller->presetEQSetDidChange();
    controller->eqSwitchDidChange();
    controller->hostMasterVolumeDidChange();
    controller->timerFired();
    EXPECT_TRUE(events.take().empty());
    EXPECT_TRUE(controller->isRawMasterVolumeChanged()) << "kept for the first tick after the next activate";
    handle(command("activate"));
    controller->timerFired();
    EXPECT_EQ(events.take(), std::vector<std::string>{event("Player", "volumeChanged")});
    EXPECT_FALSE(controller->isRawMasterVolumeChanged());
}

TEST_F(WatchControllerWithoutHost, AVolumeChangeWhileInactiveIsAnnouncedByTheFirstTickAfterActivation)
{
    controller->hostMasterVolumeDidChange();
    EXPECT_TRUE(controller->isRawMasterVolumeChanged());
    handle(command("activate"));
    // The real 1 s timer: one event, then none while nothing changes.
    dispatch::runMainQueueUntil([&] { return !controller->isRawMasterVolumeChanged(); }, 3.0);
    EXPECT_EQ(events.take(), std::vector<std::string>{event("Player", "volumeChanged")});
    for (int i = 0; i < 10; ++i)
        controller->hostMasterVolumeDidChange();
    // Ticks are fired by hand to avoid waiting for the timer. The ten changes only set the same
    // flag, so the first tick posts one event and clears it, and the second finds nothing to
    // announce.
    controller->timerFired();
    controller->timerFired();
    EXPECT_EQ(events.take(), std::vector<std::string>{event("Player", "volumeChanged")}) << "ten changes, one event";
}

TEST_F(WatchControllerWithoutHost, PresetNamesAndSwitch)
{
    // The name goes first because the preset is stored under the current setting's name.
    eq->setCurrentSettingName("Mine");
    eq->addUserPresetFromCurrentSetting();
    auto reply = handle(command("retrievePresetEQNameList"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->at("userPresetEQNames"), PropertyValue(PropertyValue::Array{PropertyValue("Mine")}));
    const PropertyValue::Array factory = *reply->at("presetEQNames").arrayIf();
    // The argument cases below rely on this count: with seven factory presets, index 6 is the last
    // valid one and 7 the first beyond the end.
    ASSERT_EQ(factory.size(), 7u);
    EXPECT_EQ(factory[0], PropertyValue("Bass Booster"));
    EXPECT_EQ(factory[6], PropertyValue("Vocal Booster"));
    EXPECT_EQ(reply->at("EQSwitch"), PropertyValue(false));
    EXPECT_EQ(reply->at("EQSwitchEnabled"), PropertyValue(true));
}

// A null `key` sends the command without its argument, and `value` is then unused. That differs
// from UserNull, where the key is present and holds a null value.
struct ArgumentCase {
    const char* name;
    const char* command;
    const char* key;
    PropertyValue value;
    bool applies;
};

class WatchControllerArguments : public WatchControllerWithoutHost, public ::testing::WithParamInterface<ArgumentCase>
{
};

TEST_P(WatchControllerArguments, AreReadStrictly)
{
    const ArgumentCase& c = GetParam();
    // Saving "Keep" gives the user list a single entry, so index 0 is valid there and 1 is not.
    // The name "Before", set afterwards and not saved, is the marker: a preset that gets selected
    // replaces it.
    eq->setCurrentSettingName("Keep");
    eq->addUserPresetFromCurrentSetting();
    eq->setCurrentSettingName("Before");
    Dictionary request = command(c.command);
    if (c.key != nullptr)
        request[c.key] = c.value;
    auto reply = handle(request);
    ASSERT_TRUE(reply);
    // The reply is the same empty dictionary whether the argument was taken or refused, so the
    // outcome has to be read from the equaliser manager.
    EXPECT_TRUE(reply->empty());
    // The switch starts off, and `changed` means that it is on now. SwitchFalse is therefore
    // listed as not applying although false is a proper value: it leaves the switch where it was.
    const bool changed =
        std::string(c.command) == "setEQSwitch" ? eq->eqSwitch() : eq->currentSettingName() != "Before";
    EXPECT_EQ(changed, c.applies);
}

const PropertyValue kNoValue;

// Several rows would pass as valid indices after a careless conversion: 2^32 cut to 32 bits is 0,
// 1.5 truncates to 1 and true counts as 1. The range and type must be checked before narrowing.
// For the switch, the integer 1 is accepted but the real 1.0 is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchControllerArguments,
    ::testing::Values(ArgumentCase{"FactoryFirst", "selectPresetEQ", "index", PropertyValue(0), true},
                      ArgumentCase{"FactoryLast", "selectPresetEQ", "index", PropertyValue(6), true},
                      ArgumentCase{"FactoryPastEnd", "selectPresetEQ", "index", PropertyValue(7), false},
                      ArgumentCase{"FactoryNegative", "selectPresetEQ", "index", PropertyValue(-1), false},
                      ArgumentCase{"FactoryHugeInteger", "selectPresetEQ", "index", PropertyValue(INT64_MAX), false},
                      ArgumentCase{"FactoryBeyondIntWraps", "selectPresetEQ", "index", PropertyValue(int64_t{1} << 32),
                                   false},
                      ArgumentCase{"FactoryHugeReal", "selectPresetEQ", "index", PropertyValue(1e30), false},
                      ArgumentCase{"FactoryFraction", "selectPresetEQ", "index", PropertyValue(1.5), false},
                      ArgumentCase{"FactoryText", "selectPresetEQ", "index", PropertyValue("2"), false},
                      ArgumentCase{"FactoryBool", "selectPresetEQ", "index", PropertyValue(true), false},
                      ArgumentCase{"FactoryMissing", "selectPresetEQ", nullptr, kNoValue, false},
                      ArgumentCase{"UserFirst", "selectUserPresetEQ", "index", PropertyValue(0), true},
                      ArgumentCase{"UserPastEnd", "selectUserPresetEQ", "index", PropertyValue(1), false},
                      ArgumentCase{"UserNull", "selectUserPresetEQ", "index", PropertyValue(), false},
                      ArgumentCase{"SwitchTrue", "setEQSwitch", "value", PropertyValue(true), true},
                      ArgumentCase{"SwitchOne", "setEQSwitch", "value", PropertyValue(1), true},
                      ArgumentCase{"SwitchFalse", "setEQSwitch", "value", PropertyValue(false), false},
                      ArgumentCase{"SwitchTwo", "setEQSwitch", "value", PropertyValue(2), false},
                      ArgumentCase{"SwitchText", "setEQSwitch", "value", PropertyValue("YES"), false},
                      ArgumentCase{"SwitchReal", "setEQSwitch", "value", PropertyValue(1.0), false},
                      ArgumentCase{"SwitchMissing", "setEQSwitch", nullptr, kNoValue, false}),
    testsupport::byName);

} // namespace
