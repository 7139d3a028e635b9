// The system volume view over a fake mixer: hidden without one, a touch on its slider sets the mixer, another
// program's change moves the slider, and laying it out removes the animations of its inner views.
#include "app/shell/CustomVolumeView.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/UIWindow.h"

#include "tests/support/FakeSystemVolumeControl.h"

#include <gtest/gtest.h>

namespace
{

using testsupport::FakeSystemVolumeControl;

struct VolumeRig {
    explicit VolumeRig(bool hasMixer, float level = 0.5f)
    {
        auto control = std::make_unique<FakeSystemVolumeControl>(hasMixer, level);
        fake = control.get();
        window = UIWindow::create(CGRectMake(0, 0, 320, 480));
        view = std::make_shared<CustomVolumeView>(CGRectMake(40, 200, 240, 24), std::move(control));
        window->addSubview(view);
        window->layoutIfNeeded();
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CustomVolumeView> view;
    FakeSystemVolumeControl* fake = nullptr;
};

TEST(CustomVolumeView, WithoutAMixerTheSliderIsHiddenAndDisabled)
{
    VolumeRig rig(false);
    EXPECT_TRUE(rig.view->volumeSlider().isHidden());
    EXPECT_FALSE(rig.view->volumeSlider().isEnabled());
}

TEST(CustomVolumeView, ATouchSetsTheMixerLevel)
{
    VolumeRig rig(true, 0.5f);
    ASSERT_FALSE(rig.view->volumeSlider().isHidden());
    EXPECT_DOUBLE_EQ(rig.view->volumeSlider().value(), 0.5);
    rig.window->sendTouchBegan({40 + 60, 212}, 1.0); // a quarter of the way along
    rig.window->sendTouchMoved({40 + 180, 212}, 1.05);
    rig.window->sendTouchEnded({40 + 180, 212}, 1.1);
    EXPECT_NEAR(rig.fake->volume(), 0.75f, 1e-6);
    EXPECT_EQ(rig.fake->setVolumeCount(), 2);
}

TEST(CustomVolumeView, AnotherProgramsChangeMovesTheSliderAndALostMixerHidesIt)
{
    VolumeRig rig(true, 0.5f);
    rig.fake->changeFromOutside(0.2f);
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return rig.view->volumeSlider().value() < 0.3; }, 5.0));
    EXPECT_NEAR(rig.view->volumeSlider().value(), 0.2, 1e-6);
    rig.fake->removeSystemVolume();
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return rig.view->volumeSlider().isHidden(); }, 5.0));
    EXPECT_EQ(rig.fake->setVolumeCount(), 0); // following the mixer never writes it back
}

TEST(CustomVolumeView, LayoutRemovesTheAnimationsOfEveryInnerView)
{
    VolumeRig rig(true);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setDuration(5);
    rig.view->layer().addAnimation(*fade, "fade");
    rig.view->volumeSlider().layer().addAnimation(*fade, "fade");
    ASSERT_FALSE(rig.view->volumeSlider().layer().animationKeys().empty());
    rig.view->setNeedsLayout();
    rig.view->layoutIfNeeded();
    EXPECT_TRUE(rig.view->layer().animationKeys().empty());
    EXPECT_TRUE(rig.view->volumeSlider().layer().animationKeys().empty());
}

} // namespace
