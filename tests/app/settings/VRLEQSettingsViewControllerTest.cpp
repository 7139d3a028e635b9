// The equaliser screen on a model of its own (a host double counting what reaches the engine): the frames at two
// screen sizes, the texts and read-outs, the on, off and not-usable looks, a swipe across the ten sliders that
// commits all ten gains once when the finger lifts (and nothing when the system cancels it), "Manual" after an
// edit, the knob, the switch, the model's notifications while visible, the background after a resize, and
// renders of the three states probed at a few pixels.
#include "app/settings/VRLEQSettingsViewController.h"

#include "app/host/VRLHost.h"
#include "app/services/VRLEQManager.h"
#include "app/services/VRLUsageLogger.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

// The engine side of the model: what the current player holds, and how many gains reached it.
class CountingHost : public VRLEQHostControl
{
public:
    // Tests set the flag by hand and then post eqBypassStatusChangedNotification: changing the
    // flag alone tells the model and the screen nothing.
    bool isEQBypassed() override { return bypassed; }
    float getEQMasterGain() override { return master; }
    void setEQMasterGain(float gainDb) override
    {
        master = gainDb;
        ++masterCalls;
    }
    // A band outside 0 to 9 makes at() throw, here and in the setter, so a wrong index from the
    // model fails the test instead of touching other memory.
    float getEQBandGain(int band) override { return bands.at(static_cast<size_t>(band)); }
    void setEQBandGain(float gainDb, int band) override
    {
        bands.at(static_cast<size_t>(band)) = gainDb;
        ++bandCalls;
    }

    bool bypassed = false;
    float master = 0;
    std::array<float, 10> bands{};
    int masterCalls = 0;
    // Tests that count set this back to 0 just before the action, because opening the screen or
    // preparing the model may already have sent gains.
    int bandCalls = 0;
};

::testing::AssertionResult sameRect(const CGRect& a, const CGRect& b)
{
    // The frames come from divisions such as 375 / 11, so they are compared to within a millionth
    // of a point rather than exactly. A NaN fails too, since no comparison with it is true.
    const double e = 1e-6;
    if (std::fabs(a.origin.x - b.origin.x) < e && std::fabs(a.origin.y - b.origin.y) < e &&
        std::fabs(a.size.width - b.size.width) < e && std::fabs(a.size.height - b.size.height) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width << ", "
                                         << a.size.height << ") is not (" << b.origin.x << ", " << b.origin.y << ", "
                                         << b.size.width << ", " << b.size.height << ")";
}

// Fixture with one visible equaliser screen on a private model and a counting host. Time stands
// still unless a test advances the clock, so a test can look at a transition under way and, after
// settle(), at its end. The screen holds a plain pointer to the model, so it has to go before the
// model does.
class EQScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the screen is made, so that animations started while it opens run on the
        // manual clock too.
        AnimationClock::shared().setManual(true, 1000.0);
        UIView::setAnimationsEnabled(true);
        open(375, 667);
    }
    void TearDown() override
    {
        // The order matters: the screen was given model.get(), so it is let go before the model is
        // destroyed. The clock and the main screen's bounds are shared by the whole process and
        // are put back for the next test.
        close();
        model.reset();
        AnimationClock::shared().setManual(false);
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
    }

    // Lets running transitions end and takes the screen off the window, so nothing keeps it.
    void close()
    {
        // Nothing is open on the first call from SetUp(), nor is there anything left to do on a
        // second call in a row.
        if (!window)
            return;
        settle();
        window->setRootViewController(nullptr);
        // Taking the root controller away can start work of its own; this second wait lets it
        // finish before the owners are dropped.
        settle();
        // Taken while the screen still lives. After both resets the fixture holds no owner, so an
        // unexpired pointer means something else, such as a callback or a cycle, keeps the screen.
        // If a test has already dropped its screen, this starts out expired and the check passes.
        std::weak_ptr<VRLEQSettingsViewController> gone = screen;
        screen.reset();
        window.reset();
        EXPECT_TRUE(gone.expired()) << "the screen outlives its window";
    }
    // A screen of the given size on the model, visible and laid out.
    void open(CGFloat width, CGFloat height, bool on = true)
    {
        // SetUp() has already opened a screen at 375 x 667; a test that asks for another size
        // replaces that one. The model is kept, along with its gains and presets.
        close();
        if (!model) {
            model = std::make_unique<VRLEQManager>(host, platform::UserDefaults::standard(),
                                                   sandbox.root() / "user_preset_eq.dat");
        }
        // Set before the screen exists, so the screen is built in this state and does not animate
        // into it.
        model->setEqSwitch(on);
        // The main screen and the window get the same size before the controller is made, so
        // layout code finds the same numbers whichever of the two it asks.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, width, height));
        window = UIWindow::create(CGRectMake(0, 0, width, height));
        screen = std::make_shared<VRLEQSettingsViewController>(model.get());
        window->setRootViewController(screen);
        layout();
    }
    void layout()
    {
        // The controller's layout step is called by hand, because no run loop does it here; the
        // window then lays out the views below it.
        screen->viewWillLayoutSubviews();
        window->layoutIfNeeded();
    }
    // Window point of a slider's value at band k (the middle of its slot).
    CGPoint fingerAt(int band, float gain) const
    {
        // thumbRect() answers in the slider's own coordinates. Converting to a null view gives
        // window coordinates, which is what the sendTouch calls take.
        const auto& slider = *screen->eqSliders()[static_cast<size_t>(band)];
        const CGRect thumb = slider.thumbRect(gain);
        return slider.convertPointToView({CGRectGetMidX(thumb), CGRectGetMidY(thumb)}, nullptr);
    }
    // Two seconds outlast the longest wait checked here: a band's read-out stays for one second
    // and fades in another 0.25.
    static void settle() { AnimationClock::shared().advance(2.0); }

    // Declared first and therefore destroyed last: the model below is given a file path inside it.
    testsupport::XdgSandbox sandbox;
    // Shared with the model, so a test can read what reached the engine while the model goes on
    // using it.
    std::shared_ptr<CountingHost> host = std::make_shared<CountingHost>();
    std::unique_ptr<VRLEQManager> model;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<VRLEQSettingsViewController> screen;
};

// The frames expected at one screen size. Header, band area and footer fill the height below the
// 46-point title row; the slot sizes follow from the band area, its width / 11 and its height less
// the 16-point caption row. The thumb's two x positions are measured inside the switch.
struct FrameCase {
    std::string name;
    CGFloat width, height;
    CGRect header, footer, band;
    CGFloat slotWidth, slotHeight;
    CGRect knob, presetButton, presetLabel, gainLabel, gainTooltip;
    CGRect onOffSwitch;
    CGFloat thumbOnX, thumbOffX;
};

class EQScreenFrames : public EQScreen, public ::testing::WithParamInterface<FrameCase>
{
};

TEST_P(EQScreenFrames, FollowTheLayoutFormulas)
{
    const auto& c = GetParam();
    // Opened with the equaliser on, which is why the thumb is first expected at thumbOnX.
    open(c.width, c.height);
    // The title row, 46 points, starts at the top edge (no status bar above it).
    EXPECT_TRUE(sameRect(screen->mainViewBounds(), CGRectMake(0, 46, c.width, c.height - 46)));
    EXPECT_TRUE(sameRect(screen->headerView().frame(), c.header));
    EXPECT_TRUE(sameRect(screen->footerView().frame(), c.footer));
    EXPECT_TRUE(sameRect(screen->bandView().frame(), c.band));
    // Ten slots, each an eleventh of the width, leave one slot's width over, half on either side.
    // At 375 points w is 34.09 and x0 17.05, so band 0's centre lies at 17.05 + 17.05 = 34.09,
    // which is 1 * 375 / 11.
    const CGFloat w = c.slotWidth, x0 = w / 2;
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE("band " + std::to_string(k));
        EXPECT_TRUE(sameRect(screen->eqSliders()[static_cast<size_t>(k)]->frame(),
                             CGRectMake(x0 + k * w, 16, w, c.slotHeight)));
        EXPECT_TRUE(sameRect(screen->eqLabels()[static_cast<size_t>(k)]->frame(), CGRectMake(x0 + k * w, 0, w, 16)));
        // The read-out has the same frame as the caption, so it covers the caption while it shows
        // and must lie in front of it.
        EXPECT_TRUE(sameRect(screen->eqTooltips()[static_cast<size_t>(k)]->frame(), CGRectMake(x0 + k * w, 0, w, 16)));
        // The slider's centre is where the background draws the band's slot.
        EXPECT_NEAR(CGRectGetMidX(screen->eqSliders()[static_cast<size_t>(k)]->frame()),
                    (k + 1) * c.band.size.width / 11, 1e-9);
    }
    EXPECT_TRUE(sameRect(screen->eqCurveView().frame(), CGRectMake(0, 16, c.band.size.width, c.slotHeight)));
    EXPECT_TRUE(sameRect(screen->eqBackground().frame(), CGRectMake(0, 16, c.band.size.width, c.slotHeight)));
    // The area that takes swipes leaves out the half slot at either side and the caption row on
    // top.
    EXPECT_TRUE(sameRect(screen->partSliderMediator().slotArea(), CGRectMake(x0, 16, 10 * w, c.slotHeight)));
    EXPECT_TRUE(sameRect(screen->gainKnob().frame(), c.knob));
    EXPECT_TRUE(sameRect(screen->presetButton().frame(), c.presetButton));
    EXPECT_TRUE(sameRect(screen->presetLabel().frame(), c.presetLabel));
    EXPECT_TRUE(sameRect(screen->gainLabel().frame(), c.gainLabel));
    EXPECT_TRUE(sameRect(screen->gainTooltip().frame(), c.gainTooltip));
    EXPECT_TRUE(sameRect(screen->onOffSwitch().frame(), c.onOffSwitch));
    // The switch is laid out in units of which 584 span its width. At 375 points it is 375 * 0.55
    // = 206.25 wide, so s is about 0.353 and the thumb's 129 x 71 units come to about 45.6 x 25.1
    // points.
    const CGFloat s = c.onOffSwitch.size.width / 584;
    EXPECT_TRUE(sameRect(screen->onOffThumb().frame(), CGRectMake(c.thumbOnX, 50 * s, 129 * s, 71 * s)));
    EXPECT_TRUE(sameRect(screen->titleLabel().frame(), CGRectMake(0, 18, c.width, 28)));
    EXPECT_TRUE(sameRect(screen->closeButton().frame(), CGRectMake(c.width - 72, 18, 72, 28)));

    model->setEqSwitch(false); // the screen hears it and moves the thumb left
    // The thumb slides to its new place, so the position is read after the transition has ended.
    settle();
    EXPECT_NEAR(screen->onOffThumb().frame().origin.x, c.thumbOffX, 1e-6);
}

// The rows can be checked by adding up: at 375x667, 46 + 103 = 149 is the band area's top, 149 +
// 311 = 460 the footer's, and 460 + 207 = 667 the bottom. The slot height is 311 - 16 = 295. At
// 320x480 the same sums give 118, 336 and 480, with slots of 218 - 16 = 202.
const FrameCase kFrameCases[] = {
    {"Phone375x667", 375, 667, CGRectMake(0, 46, 375, 103), CGRectMake(0, 460, 375, 207), CGRectMake(0, 149, 375, 311),
     375.0 / 11, 295, CGRectMake(221, 18, 119, 119), CGRectMake(31, 58, 140, 38), CGRectMake(31, 128, 140, 28),
     CGRectMake(221, 158, 119, 28), CGRectMake(253, 69, 54, 16), CGRectMake(0, 22, 375 * 0.55, 164 * 375 * 0.55 / 584),
     408 * 375 * 0.55 / 584, 47 * 375 * 0.55 / 584},
    {"Phone320x480", 320, 480, CGRectMake(0, 46, 320, 72), CGRectMake(0, 336, 320, 144), CGRectMake(0, 118, 320, 218),
     320.0 / 11, 202, CGRectMake(200, 16, 80, 80), CGRectMake(27, 37, 119, 38), CGRectMake(27, 86, 119, 28),
     CGRectMake(200, 106, 80, 28), CGRectMake(213, 48, 54, 16), CGRectMake(0, 11, 320 * 0.55, 164 * 320 * 0.55 / 584),
     408 * 320 * 0.55 / 584, 47 * 320 * 0.55 / 584},
};

// The case's name becomes part of the test's name, and googletest accepts just letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(VRLEQSettingsViewController, EQScreenFrames, ::testing::ValuesIn(kFrameCases),
                         testsupport::byName);

TEST_F(EQScreen, TextsCaptionsAndReadOuts)
{
    EXPECT_EQ(screen->title(), "EQ");
    EXPECT_EQ(screen->titleLabel().text(), "EQ");
    EXPECT_EQ(screen->closeButton().titleForState(UIControlStateNormal), std::optional<std::string>("Done"));
    // The order fixes what a band index means everywhere else: index 0 is the "32" slider, 5 is
    // "1K" and 9 is "16K".
    const char* captions[] = {"32", "64", "125", "250", "500", "1K", "2K", "4K", "8K", "16K"};
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(screen->eqLabels()[k]->text(), captions[k]);
        EXPECT_EQ(screen->eqLabels()[k]->tag(), static_cast<int>(k));
        // The tag is the band's index. Other tests here pass slider->tag() to retrieveEQGain(), so
        // a wrong tag would compare the wrong bands.
        EXPECT_EQ(screen->eqSliders()[k]->tag(), static_cast<int>(k));
        EXPECT_EQ(screen->eqTooltips()[k]->alpha(), 0.0) << "read-outs start hidden";
    }
    EXPECT_EQ(screen->presetLabel().text(), "PRESETS");
    EXPECT_EQ(screen->gainLabel().text(), "GAIN");
    // Compared with the model rather than with a fixed text, so the check holds whatever setting a
    // new model starts with.
    EXPECT_EQ(screen->presetButton().titleForState(UIControlStateNormal),
              std::optional<std::string>(model->currentSettingName()));
    EXPECT_EQ(screen->gainTooltip().text(), "0.0dB");
}

// One gain and the two texts made from it; the master text differs from the band text by its "dB"
// ending.
struct ReadOutCase {
    std::string name;
    float gain;
    std::string band, master;
};

// Not built on EQScreen: both functions are static and depend on the gain alone, so no window or
// model is needed.
class EQReadOut : public ::testing::TestWithParam<ReadOutCase>
{
};

TEST_P(EQReadOut, SignAndOneDecimal)
{
    EXPECT_EQ(VRLEQSettingsViewController::bandGain2Str(GetParam().gain), GetParam().band);
    EXPECT_EQ(VRLEQSettingsViewController::gain2Str(GetParam().gain), GetParam().master);
}

const ReadOutCase kReadOutCases[] = {
    {"Plus3_5", 3.5f, "+3.5", "+3.5dB"},
    {"Minus2", -2, "-2.0", "-2.0dB"},
    {"Zero", 0, "0.0", "0.0dB"},
    {"SmallNegativeKeepsItsSign", -0.04f, "-0.0", "-0.0dB"},
    {"SmallPositive", 0.04f, "+0.0", "+0.0dB"},
    {"Top", 12, "+12.0", "+12.0dB"},
    {"Bottom", -12, "-12.0", "-12.0dB"},
};

INSTANTIATE_TEST_SUITE_P(VRLEQSettingsViewController, EQReadOut, ::testing::ValuesIn(kReadOutCases),
                         testsupport::byName);

// NotUsable is not a kind of off: the user's choice is stored as on, but the host reports that the
// equaliser is bypassed.
enum class ModelState { On, Off, NotUsable };

// What the screen shows in one state. selected and enabled belong to the on/off switch; onLook is
// shared by the curve, the knob, the preset button and the ten sliders, which have to change
// together.
struct StateCase {
    std::string name;
    ModelState state;
    bool selected, enabled;
    double thumbAlpha;
    bool onLook;
    double gainReadOutAlpha;
};

class EQScreenStates : public EQScreen, public ::testing::WithParamInterface<StateCase>
{
protected:
    // Brings the open screen into a state the way the application would, through the model and the
    // notification, and returns once the transitions are over. For NotUsable the switch goes off
    // and on again before the bypass begins, so the stored choice is on.
    void enter(ModelState state)
    {
        model->setEqSwitch(state == ModelState::On);
        if (state == ModelState::NotUsable) {
            model->setEqSwitch(true); // the stored choice stays on
            // The flag goes first: whoever answers the notification asks the host and must find
            // the new value.
            host->bypassed = true;
            platform::NotificationCenter::defaultCenter().post(VRLHost::eqBypassStatusChangedNotification);
        }
        settle();
    }
};

TEST_P(EQScreenStates, LookFollowsTheModel)
{
    const auto& c = GetParam();
    // A copy of the preset, because set() takes a pointer; the copy stays alive for the
    // comparisons below too.
    const VRL10BandEQParameter preset = model->presets()[0]; // Bass Booster
    // Chosen before the state changes, so the checks below show that going off or becoming
    // unusable alters the look and leaves the gains on the sliders as they were.
    model->set(&preset);
    enter(c.state);
    EXPECT_EQ(screen->onOffSwitch().isSelected(), c.selected);
    EXPECT_EQ(screen->onOffSwitch().isEnabled(), c.enabled);
    EXPECT_EQ(screen->onOffThumb().alpha(), c.thumbAlpha);
    EXPECT_EQ(screen->eqCurveView().on(), c.onLook);
    EXPECT_EQ(screen->gainKnob().on(), c.onLook);
    EXPECT_EQ(screen->presetButtonOn(), c.onLook);
    for (const auto& slider : screen->eqSliders()) {
        EXPECT_EQ(slider->on(), c.onLook);
        EXPECT_EQ(slider->value(), preset.retrieveEQGain(slider->tag())) << "band " << slider->tag();
        EXPECT_EQ(screen->eqCurveView().bandGain()[static_cast<size_t>(slider->tag())],
                  preset.retrieveEQGain(slider->tag()));
    }
    EXPECT_EQ(screen->gainTooltip().alpha(), c.gainReadOutAlpha);
    EXPECT_EQ(screen->presetButton().titleForState(UIControlStateNormal), std::optional<std::string>("Bass Booster"));
}

// When off, the switch stays enabled with its thumb showing, so it can be turned on again; when
// not usable, it is disabled and the thumb is hidden. The gain read-out is hidden in both. The
// pixel tests below run on the same rows.
const StateCase kStateCases[] = {
    {"UsableAndOn", ModelState::On, true, true, 1, true, 1},
    {"UsableAndOff", ModelState::Off, false, true, 1, false, 0},
    {"NotUsable", ModelState::NotUsable, false, false, 0, false, 0},
};

INSTANTIATE_TEST_SUITE_P(VRLEQSettingsViewController, EQScreenStates, ::testing::ValuesIn(kStateCases),
                         testsupport::byName);

// The screen rendered at scale 2 in each state, probed where the switch thumb, a slider's thumb, the gain
// read-out and the preset button's ring lie.
class EQScreenRender : public EQScreenStates
{
protected:
    // Takes a point in the view's own coordinates. The 2 has to match the scale the image was
    // rendered at, or the probe lands on another pixel.
    juce::Colour at(const juce::Image& image, const UIView& view, CGPoint point) const
    {
        return ViewSnapshot::pixelAt(image, 2, view.convertPointToView(point, nullptr));
    }
    // All three channels must be high, so a strong blue such as the slider's dot, with red near
    // 34, does not count as light.
    static bool light(juce::Colour c) { return c.getRed() > 140 && c.getGreen() > 140 && c.getBlue() > 140; }
    // Samples the inside of the 54 x 16 label every half point, one sample per pixel at scale 2:
    // 24 rows of 92, or 2208 in all. It counts those with the read-out's blue.
    int readOutPixels(const juce::Image& image) const
    {
        const UILabel& tip = screen->gainTooltip();
        int count = 0;
        for (CGFloat y = 2; y < 14; y += 0.5)
            for (CGFloat x = 4; x < 50; x += 0.5) {
                const auto c = at(image, tip, {x, y});
                // Adds 1 where the colour fits. The upper limit on red keeps out white and pale
                // grey, whose blue is high as well.
                count += c.getBlue() > 180 && c.getRed() > 70 && c.getRed() < 170;
            }
        return count;
    }
};

TEST_P(EQScreenRender, ProbedPixelsShowTheState)
{
    const auto& c = GetParam();
    // Gives the read-out the text "-12.0dB", so there are enough glyph pixels to count.
    model->setMasterGain(-12);
    enter(c.state);
    const auto image = ViewSnapshot::render(*window, 2);
    const UIButton& sw = screen->onOffSwitch();
    // Turns switch units into points, as in the layout test. Both probes sit 100 units into the
    // 129-unit thumb and halfway down its 71 units; at 375 points they fall at x of about 179 for
    // on and 52 for off, both at y of about 30.
    const CGFloat s = sw.bounds().size.width / 584;
    // Beside the thumb's grip lines.
    const CGPoint thumbOn{(408 + 100) * s, (50 + 35.5) * s}, thumbOff{(47 + 100) * s, (50 + 35.5) * s};
    // When the equaliser is not usable the thumb is transparent, so neither of the two probes may
    // find it.
    EXPECT_EQ(light(at(image, sw, thumbOn)), c.state == ModelState::On) << "thumb on the right";
    EXPECT_EQ(light(at(image, sw, thumbOff)), c.state == ModelState::Off) << "thumb on the left";

    // Band 0's thumb at its gain: the blue dot when on, the pale disc otherwise.
    const auto& slider = *screen->eqSliders()[0];
    // Uses the slider's present value, so the probe follows the thumb wherever the gain has put
    // it.
    const CGRect thumb = slider.thumbRect(slider.value());
    const auto dot = at(image, slider, {CGRectGetMidX(thumb), CGRectGetMidY(thumb)});
    if (c.onLook) {
        EXPECT_NEAR(dot.getRed(), 34, 6);
        EXPECT_NEAR(dot.getGreen(), 176, 6);
        EXPECT_NEAR(dot.getBlue(), 252, 6);
    } else {
        EXPECT_GT(dot.getRed(), 110) << "pale";
        EXPECT_GT(dot.getGreen(), 140);
    }

    // More than 10 of the 2208 samples are asked for: a few stray blue pixels at an edge do not
    // count as text, and the check does not depend on the exact glyphs.
    EXPECT_EQ(readOutPixels(image) > 10, c.onLook) << "the gain read-out in the knob";
    const UIButton& preset = screen->presetButton();
    // Four points in from the left edge at half height, where the ring runs and the title does not
    // reach.
    const auto ring = at(image, preset, {4, preset.bounds().size.height / 2});
    EXPECT_EQ(ring.getBlue() > 120, c.onLook) << "the preset button's ring " << ring.toDisplayString(true);
}

INSTANTIATE_TEST_SUITE_P(VRLEQSettingsViewController, EQScreenRender, ::testing::ValuesIn(kStateCases),
                         testsupport::byName);

TEST_F(EQScreen, NotUsableSwitchIgnoresTapsAndComesBackAnimated)
{
    host->bypassed = true;
    platform::NotificationCenter::defaultCenter().post(VRLHost::eqBypassStatusChangedNotification);
    settle();
    const CGRect switchFrame = screen->onOffSwitch().convertRectToView(screen->onOffSwitch().bounds(), nullptr);
    window->sendTouchBegan({CGRectGetMidX(switchFrame), CGRectGetMidY(switchFrame)}, 1.0);
    window->sendTouchEnded({CGRectGetMidX(switchFrame), CGRectGetMidY(switchFrame)}, 1.1);
    // The model answers false here because of the bypass, even though the stored choice is on.
    // What proves that the tap changed nothing is the selected switch after the bypass ends.
    EXPECT_FALSE(model->eqSwitch());
    host->bypassed = false;
    platform::NotificationCenter::defaultCenter().post(VRLHost::eqBypassStatusChangedNotification);
    // No settle() before these three checks: the switch takes its new state at once, while the
    // thumb's slide is still running and so still has animation keys.
    EXPECT_TRUE(screen->onOffSwitch().isEnabled());
    EXPECT_TRUE(screen->onOffSwitch().isSelected()) << "the stored choice shows again";
    EXPECT_FALSE(screen->onOffThumb().layer().animationKeys().empty()) << "the thumb slides back";
    settle();
    EXPECT_EQ(screen->onOffThumb().alpha(), 1.0);
}

TEST_F(EQScreen, SwitchTogglesOnTouchDown)
{
    const CGRect switchFrame = screen->onOffSwitch().convertRectToView(screen->onOffSwitch().bounds(), nullptr);
    const CGPoint middle{CGRectGetMidX(switchFrame), CGRectGetMidY(switchFrame)};
    // The finger goes down and stays down, so the checks that follow see the effect of the
    // touch-down alone.
    window->sendTouchBegan(middle, 1.0);
    EXPECT_FALSE(model->eqSwitch()) << "at touch-down";
    EXPECT_FALSE(screen->onOffSwitch().isSelected());
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Eq OnOff");
    window->sendTouchEnded(middle, 1.1);
    // Lifting the finger must not toggle a second time; if it did, every tap would cancel itself
    // out.
    EXPECT_FALSE(model->eqSwitch());
    window->sendTouchBegan(middle, 2.0);
    window->sendTouchEnded(middle, 2.1);
    EXPECT_TRUE(model->eqSwitch());
    EXPECT_EQ(screen->gainTooltip().alpha(), 1.0);
}

TEST_F(EQScreen, SwipeAcrossTheTenBandsCommitsOnceWhenTheFingerLifts)
{
    host->bandCalls = 0;
    // fingerAt() turns the gain into a point and the slider turns the point back into a gain, so
    // the comparisons allow 0.001 for rounding.
    const float target = 6.0f;
    window->sendTouchBegan(fingerAt(0, target), 1.0);
    EXPECT_NEAR(screen->eqSliders()[0]->value(), target, 1e-3) << "a touch inside a slot sets its band at once";
    EXPECT_EQ(screen->eqTooltips()[0]->text(), "+6.0");
    for (int k = 1; k < 10; ++k)
        window->sendTouchMoved(fingerAt(k, target), 1.0 + 0.01 * k);
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(screen->eqSliders()[static_cast<size_t>(k)]->value(), target, 1e-3) << "band " << k;
        EXPECT_EQ(screen->eqTooltips()[static_cast<size_t>(k)]->text(), "+6.0") << "band " << k;
        EXPECT_EQ(model->retrieveEQGain(k), 0.0f) << "nothing reaches the model while the finger moves";
    }
    // The sliders and their read-outs follow the finger on their own; the model, the host and the
    // curve wait for the end of the swipe.
    EXPECT_EQ(host->bandCalls, 0);
    EXPECT_EQ(screen->eqCurveView().bandGain()[4], 0.0f) << "the curve follows when the swipe ends";
    window->sendTouchEnded(fingerAt(9, target), 1.2);
    // Exactly ten calls, one for each band: a commit on every move would give more, and one of the
    // last band alone would give 1.
    EXPECT_EQ(host->bandCalls, 10) << "all ten gains, once";
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(model->retrieveEQGain(k), target, 1e-3);
        EXPECT_NEAR(host->bands[static_cast<size_t>(k)], target, 1e-3) << "heard at once";
        EXPECT_NEAR(screen->eqCurveView().bandGain()[static_cast<size_t>(k)], target, 1e-3);
    }
    // The edited gains no longer belong to a named preset, so the setting takes the name "Manual",
    // and the button's title follows the model.
    EXPECT_EQ(model->currentSettingName(), "Manual");
    EXPECT_EQ(screen->presetButton().titleForState(UIControlStateNormal), std::optional<std::string>("Manual"));
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Eq Gain");
}

TEST_F(EQScreen, BandReadOutShowsAtOnceAndFadesAfterASecond)
{
    const UILabel& tip = *screen->eqTooltips()[4];
    // The opacity on screen at this moment. An animated layer holds its final value from the
    // start, so the running value has to come from the presentation layer; without one nothing is
    // running and the layer's own value is right.
    auto shownAlpha = [&] {
        const auto shown = tip.layer().presentationLayer();
        return shown ? shown->opacity() : tip.layer().opacity();
    };
    window->sendTouchBegan(fingerAt(4, -2.5f), 1.0);
    // The wait is measured on the animation clock; the times passed with the touches are separate
    // and do not move it.
    AnimationClock::shared().advance(0.5);
    EXPECT_EQ(tip.text(), "-2.5");
    EXPECT_NEAR(shownAlpha(), 1.0, 1e-6) << "shown";
    // The last subview is drawn on top. Caption and read-out share one frame, so the read-out has
    // to be brought to the front to be legible.
    EXPECT_EQ(screen->bandView().subviews().back().get(), &tip) << "in front of its caption";
    window->sendTouchMoved(fingerAt(4, 3), 1.5);
    // Now 1.4 s after the first touch, when the first value's read-out would have been gone after
    // 1.25 s. It is still opaque because the move at 0.5 s started the second anew.
    AnimationClock::shared().advance(0.9);
    EXPECT_EQ(tip.text(), "+3.0");
    EXPECT_NEAR(shownAlpha(), 1.0, 1e-6) << "a new value starts the wait again";
    // 0.9 + 0.5 = 1.4 s since the move, beyond its 1 s wait and 0.25 s fade.
    AnimationClock::shared().advance(0.5);
    EXPECT_NEAR(shownAlpha(), 0.0, 1e-6) << "faded 0.25 s after the second";
    window->sendTouchEnded(fingerAt(4, 3), 3.0);
}

TEST_F(EQScreen, CancelledSwipeCommitsNothingAndTheSlidersShowTheModelAgain)
{
    // Gives band 2 a gain other than zero, so that going back to the model can be told from going
    // back to 0.
    model->setEQGain(-3.0f, 2);
    host->bandCalls = 0;
    window->sendTouchBegan(fingerAt(1, 9), 1.0);
    window->sendTouchMoved(fingerAt(3, 9), 1.05);
    // The finger went from band 1 straight to band 3 with no event over band 2. The swipe fills in
    // the bands it jumped over, and with both ends at 9 dB band 2 gets 9 as well.
    EXPECT_NEAR(screen->eqSliders()[2]->value(), 9.0f, 1e-3);
    window->sendTouchCancelled(1.1);
    EXPECT_EQ(host->bandCalls, 0);
    EXPECT_EQ(model->retrieveEQGain(1), 0.0f);
    EXPECT_EQ(screen->eqSliders()[1]->value(), 0.0f);
    // Band 2 was never touched directly, but the swipe had moved it, so the cancel has to restore
    // it along with the others.
    EXPECT_EQ(screen->eqSliders()[2]->value(), -3.0f);
    EXPECT_EQ(screen->eqSliders()[3]->value(), 0.0f);
}

TEST_F(EQScreen, SwipeStartingOutsideTheSlotsMovesNothing)
{
    // On the captions above the slots, then across the sliders.
    const auto& caption = *screen->eqLabels()[2];
    // Eight points down is the middle of the 16-point caption row, just above where the slots
    // begin.
    const CGPoint above = caption.convertPointToView({caption.bounds().size.width / 2, 8}, nullptr);
    // Where the finger goes down decides whether there is a swipe at all; sliding into the slots
    // later does not start one.
    window->sendTouchBegan(above, 1.0);
    window->sendTouchMoved(fingerAt(3, 10), 1.1);
    window->sendTouchMoved(fingerAt(6, 10), 1.2);
    window->sendTouchEnded(fingerAt(6, 10), 1.3);
    for (const auto& slider : screen->eqSliders())
        EXPECT_EQ(slider->value(), 0.0f);
    EXPECT_EQ(host->bandCalls, 0);
}

TEST_F(EQScreen, KnobTurnedWhileOffStoresTheGainAndKeepsTheReadOutHidden)
{
    model->setEqSwitch(false);
    settle();
    const CGRect knob = screen->gainKnob().convertRectToView(screen->gainKnob().bounds(), nullptr);
    const CGPoint centre{CGRectGetMidX(knob), CGRectGetMidY(knob)};
    window->sendTouchBegan(centre, 1.0);
    window->sendTouchEnded({centre.x, centre.y - 30}, 1.05); // an upward flick: +1
    // The model keeps the gain although the equaliser is off, so it is there when the switch goes
    // on again.
    EXPECT_EQ(model->masterGain(), 1.0f);
    EXPECT_EQ(model->currentSettingName(), "Manual");
    EXPECT_EQ(host->master, 0.0f) << "the engine gets 0 dB while the equaliser is off";
    // The text is kept up to date while hidden, so the right value appears as soon as the read-out
    // does.
    EXPECT_EQ(screen->gainTooltip().text(), "+1.0dB");
    EXPECT_EQ(screen->gainTooltip().alpha(), 0.0);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Eq GainKnob");

    model->setEqSwitch(true);
    window->sendTouchBegan(centre, 2.0);
    window->sendTouchEnded({centre.x + 30, centre.y}, 2.05); // to the right: +1
    // The second flick adds to the gain stored while off: 1 + 1 = 2. This time it reaches the
    // host, since the equaliser is on.
    EXPECT_EQ(model->masterGain(), 2.0f);
    EXPECT_EQ(host->master, 2.0f);
    EXPECT_EQ(screen->gainTooltip().text(), "+2.0dB");
    EXPECT_EQ(screen->gainTooltip().alpha(), 1.0);
}

TEST_F(EQScreen, PresetChosenElsewhereAnimatesTheControlsOnlyWhileVisible)
{
    const VRL10BandEQParameter treble = model->presets()[3];
    model->set(&treble);
    // Checked before settle(), because the animation keys are gone once the transition has ended.
    EXPECT_FALSE(screen->eqSliders()[9]->thumbView().layer().animationKeys().empty()) << "animated";
    settle();
    for (const auto& slider : screen->eqSliders())
        EXPECT_EQ(slider->value(), treble.retrieveEQGain(slider->tag()));
    EXPECT_EQ(screen->eqCurveView().bandGain()[9], treble.retrieveEQGain(9));
    EXPECT_EQ(screen->presetButton().titleForState(UIControlStateNormal), std::optional<std::string>(treble.name()));

    // The pair stands for the screen going out of view: the first argument says whether it is
    // appearing, the second whether that is animated.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    const VRL10BandEQParameter flat = model->presets()[2];
    // Flat has 0 at band 9; the slider keeps the Treble value because the screen does not listen
    // to the model while it is away.
    model->set(&flat);
    EXPECT_EQ(screen->eqSliders()[9]->value(), treble.retrieveEQGain(9)) << "not observed while away";
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    // A change of the model after the return; by then the sliders must show the preset that was
    // set during the absence, hence 0 at band 9.
    model->setEqSwitch(false);
    EXPECT_EQ(screen->eqSliders()[9]->value(), 0.0f);
}

TEST_F(EQScreen, PresetButtonOpensTheListInAPopoverAboveIt)
{
    const UIButton& button = screen->presetButton();
    // Converted to window coordinates, as the touches are sent to the window rather than to the
    // button.
    const CGRect inWindow = button.convertRectToView(button.bounds(), nullptr);
    window->sendTouchBegan({CGRectGetMidX(inWindow), CGRectGetMidY(inWindow)}, 1.0);
    window->sendTouchEnded({CGRectGetMidX(inWindow), CGRectGetMidY(inWindow)}, 1.1);
    const auto list = screen->presetsVc();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Eq Presets");
    ASSERT_EQ(list->viewControllers().size(), 1u);
    const auto* root = dynamic_cast<VRLPresetEQListViewController*>(list->topViewController());
    ASSERT_NE(root, nullptr) << "the list is the navigation controller's root";
    EXPECT_EQ(root->delegate(), screen.get());
    EXPECT_EQ(list->modalPresentationStyle(), UIModalPresentationPopover);
    EXPECT_EQ(screen->presentedViewController(), list.get());
    // The height is the footer's top plus the button's place in it, less 110: 460 + 58 - 110 =
    // 408. The size is wrapped in a rectangle at the origin so that sameRect() can compare it.
    EXPECT_TRUE(sameRect(CGRectMake(0, 0, list->preferredContentSize().width, list->preferredContentSize().height),
                         CGRectMake(0, 0, 375, 460 + 58 - 110)))
        << "the screen's width and the room above the button less 110";
    UIPopoverPresentationController* popover = list->popoverPresentationController();
    EXPECT_EQ(popover->sourceView(), &button);
    EXPECT_TRUE(sameRect(popover->sourceRect(), button.bounds()));
    EXPECT_EQ(popover->permittedArrowDirections(), static_cast<unsigned>(UIPopoverArrowDirectionDown));
    // None keeps the popover a popover; on a narrow screen UIKit's default would turn it into a
    // full-screen sheet.
    EXPECT_EQ(screen->adaptivePresentationStyleForPresentationController(*popover), UIModalPresentationNone);

    screen->presentPresetsList(screen->presetButton());
    EXPECT_EQ(screen->presetsVc(), list) << "one list at a time";
}

TEST_F(EQScreen, ChosenPresetAppliesOnceTheListIsGone)
{
    screen->presentPresetsList(screen->presetButton());
    // Lets the presentation finish first, so that choosing a row starts a dismissal and does not
    // meet a list still on its way in.
    settle();
    auto list = screen->presetsVc();
    ASSERT_NE(list, nullptr);
    auto* root = dynamic_cast<VRLPresetEQListViewController*>(list->topViewController());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(list->navigationBar()->topItem(), &root->navigationItem()) << "titled by the list";
    EXPECT_EQ(root->navigationItem().title(), "EQ Presets");
    // Row 0 of the ready-made presets is "Bass Booster". Choosing it starts the dismissal, and the
    // preset is applied when that has ended.
    root->didSelectRowAtIndexPath(root->tableView(), NSIndexPath(VRLPresetEQListViewController::presetsSection, 0));
    screen->presentPresetsList(screen->presetButton());
    EXPECT_EQ(screen->presetsVc(), list) << "nothing new while the list is being dismissed";
    // The test's own shared pointer would keep the list alive after its dismissal. From here on
    // root must not be used, as nothing here keeps the list any longer.
    list.reset();
    settle();
    EXPECT_EQ(model->currentSettingName(), "Bass Booster");
    EXPECT_EQ(screen->eqSliders()[0]->value(), model->presets()[0].retrieveEQGain(0));
    EXPECT_EQ(screen->presetsVc(), nullptr) << "the list is gone";
    screen->presentPresetsList(screen->presetButton());
    EXPECT_NE(screen->presetsVc(), nullptr) << "the next tap shows a new list";
    settle();
    // Closing the equaliser while the new list is open has to take the list away with it.
    screen->closeEQViewController();
    settle();
    EXPECT_EQ(screen->presetsVc(), nullptr);
}

TEST_F(EQScreen, PopoverHeightIsNeverNegative)
{
    // A sender less than 110 points below the top leaves no room above it.
    screen->presentPresetsList(screen->closeButton());
    const auto list = screen->presetsVc();
    ASSERT_NE(list, nullptr);
    // The close button's top is at 18, and 18 - 110 = -92 is raised to 0; the width still follows
    // the screen.
    EXPECT_EQ(list->preferredContentSize().height, 0);
    EXPECT_EQ(list->preferredContentSize().width, 375);
}

TEST_F(EQScreen, VisibleScreenTakesTheRemoteControls)
{
    EXPECT_TRUE(screen->isFirstResponder()) << "remote-control events reach the screen while it is shown";
    // Going out of view gives the first-responder role back, so another screen can take the remote
    // controls.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    EXPECT_FALSE(screen->isFirstResponder());
}

TEST_F(EQScreen, CreationRowAsksForANameOnceTheListIsGone)
{
    model->setEQGain(4.0f, 0); // "Manual"
    // Opens the list, picks its creation row and hands back the alert that follows, or null if
    // something else is presented. It settles twice: once so the list is fully shown, once so it
    // is gone and the alert has come up.
    auto openAlert = [&] {
        screen->presentPresetsList(screen->presetButton());
        settle();
        auto* root = dynamic_cast<VRLPresetEQListViewController*>(screen->presetsVc()->topViewController());
        // The creation row is the last one in the user's section, after the presets stored so far,
        // so its index is counted afresh on each call: it moves down by one once "Evening" exists.
        root->didSelectRowAtIndexPath(root->tableView(),
                                      NSIndexPath(VRLPresetEQListViewController::userPresetsSection,
                                                  root->numberOfRowsInSection(root->tableView(), 0) - 1));
        settle();
        EXPECT_EQ(screen->presetsVc(), nullptr) << "the list went first";
        auto* alert = dynamic_cast<UIAlertController*>(screen->presentedViewController());
        return alert;
    };
    UIAlertController* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Create User Preset");
    EXPECT_EQ(alert->message(), "");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyleCancel);
    EXPECT_EQ(alert->actions()[1]->title(), "OK");
    ASSERT_EQ(alert->textFields().size(), 1u);
    UITextField& field = *alert->textFields()[0];
    EXPECT_EQ(field.text(), "Manual") << "starts with the current setting's name";
    EXPECT_EQ(field.clearButtonMode(), UITextFieldViewModeWhileEditing);
    field.setText("Evening");
    // The index follows the order checked above: 0 is "Cancel" and 1 is "OK".
    alert->performAction(1);
    settle();
    ASSERT_EQ(model->userPresets().size(), 1u);
    EXPECT_EQ(model->userPresets()[0].name(), "Evening");
    // The new preset takes over the gains in use, here 4 dB at band 0, and becomes the current
    // setting.
    EXPECT_EQ(model->userPresets()[0].retrieveEQGain(0), 4.0f);
    EXPECT_EQ(screen->presetButton().titleForState(UIControlStateNormal), std::optional<std::string>("Evening"));

    alert = openAlert();
    ASSERT_NE(alert, nullptr);
    alert->textFields()[0]->setText("Ignored");
    alert->performAction(0);
    settle();
    EXPECT_EQ(model->userPresets().size(), 1u) << "cancel stores nothing";
    // Cancelling also leaves the current setting alone; it is still the one made a moment ago.
    EXPECT_EQ(model->currentSettingName(), "Evening");

    alert = openAlert();
    ASSERT_NE(alert, nullptr);
    alert->textFields()[0]->setText("");
    alert->performAction(1);
    settle();
    ASSERT_EQ(model->userPresets().size(), 2u);
    EXPECT_EQ(model->userPresets()[1].name(), "") << "an empty name is kept as typed";
}

TEST_F(EQScreen, UserPresetFromTheAlertIsStoredAsTyped)
{
    model->setEQGain(4.0f, 0);
    // Calls the step behind the alert's "OK" directly. Names are not checked for being empty or
    // already taken: three calls give three presets, in the order they were made.
    screen->createUserPresetConfirmed("");
    screen->createUserPresetConfirmed("Mine");
    screen->createUserPresetConfirmed("Mine");
    const auto users = model->userPresets();
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].name(), "");
    EXPECT_EQ(users[1].name(), "Mine");
    EXPECT_EQ(users[2].name(), "Mine");
    // The last preset holds the same gain as the first: storing one leaves the current gains as
    // they were for the next.
    EXPECT_EQ(users[2].retrieveEQGain(0), 4.0f);
    EXPECT_EQ(screen->presetButton().titleForState(UIControlStateNormal), std::optional<std::string>("Mine"));
}

TEST_F(EQScreen, BackgroundIsDrawnAgainAfterAResize)
{
    ViewSnapshot::render(*window, 1); // draws everything once
    // Makes sure the layer starts out drawn; otherwise the needsDisplay() check after the resize
    // would pass without the resize having done anything.
    ASSERT_FALSE(screen->eqBackground().bgLayer()->needsDisplay());
    // The window and the controller's view are both resized by hand before the layout runs, so
    // every size below them is worked out from the new width.
    window->setFrame(CGRectMake(0, 0, 320, 600));
    screen->view()->setFrame(CGRectMake(0, 0, 320, 600));
    layout();
    EXPECT_TRUE(
        CGSizeEqualToSize(screen->eqBackground().bgLayer()->bounds().size, screen->eqBackground().bounds().size));
    EXPECT_TRUE(screen->eqBackground().bgLayer()->needsDisplay()) << "the slots are laid out for the new width";
    // The first slot lies under the first slider after the resize.
    const auto image = ViewSnapshot::render(screen->eqBackground(), 2);
    // The first slot's centre is an eleventh of the width: 320 / 11 = 29.1 points now, against
    // 34.1 before. A picture left over from the old width would have its slot five points further
    // right.
    const CGFloat slotX = screen->eqBackground().bounds().size.width / 11;
    const auto slot = ViewSnapshot::pixelAt(image, 2, {slotX, screen->eqBackground().bounds().size.height / 2 + 3});
    EXPECT_NEAR(slot.getRed(), 25, 3);
    EXPECT_NEAR(slot.getBlue(), 29, 3);
}

TEST_F(EQScreen, SavesTheSettingWhenItGoes)
{
    model->setEQGain(5.0f, 3);
    window->setRootViewController(nullptr);
    std::weak_ptr<VRLEQSettingsViewController> gone = screen;
    // Drops the fixture's owner, the window having let go just above. Were anything else holding
    // the screen, its clean-up would not have run and the next check stops the test.
    screen.reset();
    ASSERT_TRUE(gone.expired());
    // A second model on the same defaults and the same file. Its host starts with every band at 0,
    // so the 5 dB can come from storage alone; the first model is still alive, so its destruction
    // is not what saved them.
    VRLEQManager reloaded(std::make_shared<CountingHost>(), platform::UserDefaults::standard(),
                          sandbox.root() / "user_preset_eq.dat");
    EXPECT_EQ(reloaded.retrieveEQGain(3), 5.0f);
}

} // namespace
