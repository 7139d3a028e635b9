// The player's sharing on its own, for an owner screen with no host: the share button it makes, the picker it
// opens at the button only when the owner is in a window, a second tap that closes it, and a service chosen
// with no picker shown that posts nothing. (The screen's tests go on to the compose sheet and the post.)
#include "app/shell/VRLSongPlayerSharing.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIWindow.h"

#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using platform::ui::AnimationClock;

namespace
{

class Owner : public UIViewController,
              public VRLSNSServiceTypeViewControllerDelegate,
              public UIPopoverPresentationControllerDelegate
{
public:
    void selectSNSServiceType(const std::string& serviceType) override { chosen.push_back(serviceType); }
    std::vector<std::string> chosen;
};

class Sharing : public ::testing::Test
{
protected:
    void SetUp() override { AnimationClock::shared().setManual(true, 100.0); }
    void TearDown() override
    {
        if (window != nullptr)
            window->setRootViewController(nullptr);
        sharing.reset();
        owner.reset();
        window.reset();
        AnimationClock::shared().setManual(false);
    }
    /// The owner with its share button, shown as a window's root when asked.
    void build(bool inWindow)
    {
        owner = std::make_shared<Owner>();
        sharing = std::make_unique<VRLSongPlayerSharing>(*owner, *owner, *owner, song);
        if (inWindow) {
            window = UIWindow::create(CGRectMake(0, 0, 375, 667));
            window->setRootViewController(owner);
            window->layoutIfNeeded();
        }
        sharing->setupShareButton(*owner->view(), [this](UIButton* button) { pushes.push_back(button); });
        sharing->shareButton()->setFrame(CGRectMake(320, 20, 40, 40));
    }
    static void settle() { AnimationClock::shared().advance(1.0); }

    testsupport::XdgSandbox sandbox;
    VRLSongInfo song{VRLSongIdentifier()};
    std::shared_ptr<Owner> owner;
    std::unique_ptr<VRLSongPlayerSharing> sharing;
    std::shared_ptr<UIWindow> window;
    std::vector<UIButton*> pushes;
};

} // namespace

TEST_F(Sharing, ShareButtonIsInTheOwnersViewAndTellsItsTaps)
{
    build(false);
    UIButton* button = sharing->shareButton();
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(owner->view()->subviews().empty());
    EXPECT_EQ(owner->view()->subviews().back().get(), button);
    const auto shown = button->imageForState(UIControlStateNormal);
    const auto expected = UIImage::imageNamed("ShareButton");
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(shown->size(), expected->size());
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(pushes, (std::vector<UIButton*>{button}));
}

TEST_F(Sharing, ButtonIsEnabledWhileAServiceIsAvailable)
{
    build(false);
    sharing->shareButton()->setEnabled(false);
    sharing->shareButton()->setAlpha(0.2);
    sharing->updateShareButton();
    ASSERT_TRUE(VRLSNSServiceTypeViewController::serviceAvailable());
    EXPECT_TRUE(sharing->shareButton()->isEnabled());
    EXPECT_DOUBLE_EQ(sharing->shareButton()->alpha(), 1.0);
}

TEST_F(Sharing, OutsideAWindowNoPickerOpens)
{
    build(false);
    sharing->shareButtonPushed(sharing->shareButton());
    EXPECT_EQ(sharing->picker(), nullptr);
    EXPECT_EQ(owner->presentedViewController(), nullptr);
}

TEST_F(Sharing, PickerOpensAtTheButtonAndASecondTapClosesIt)
{
    build(true);
    sharing->shareButtonPushed(nullptr);
    EXPECT_EQ(sharing->picker(), nullptr) << "no button to point at";

    sharing->shareButtonPushed(sharing->shareButton());
    settle();
    VRLSNSServiceTypeViewController* picker = sharing->picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(owner->presentedViewController(), picker);
    EXPECT_EQ(picker->modalPresentationStyle(), UIModalPresentationPopover);
    UIPopoverPresentationController* popover = picker->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->sourceView(), sharing->shareButton());
    // The choice reaches the owner as the picker's delegate.
    picker->buttonPushed(picker->buttons()[0].get());
    EXPECT_EQ(owner->chosen, (std::vector<std::string>{SLServiceTypeTwitter}));

    // A second tap closes the picker; a third opens it again.
    sharing->shareButtonPushed(sharing->shareButton());
    EXPECT_EQ(sharing->picker(), nullptr);
    settle();
    EXPECT_EQ(owner->presentedViewController(), nullptr);
    sharing->shareButtonPushed(sharing->shareButton());
    settle();
    EXPECT_NE(sharing->picker(), nullptr);
    EXPECT_EQ(sharing->composeSheet(), nullptr) << "nothing is posted without a choice";
}

TEST_F(Sharing, AServiceChosenWithNoPickerPostsNothing)
{
    build(true);
    sharing->selectSNSServiceType(SLServiceTypeTwitter);
    settle();
    EXPECT_EQ(sharing->composeSheet(), nullptr);
    EXPECT_EQ(owner->presentedViewController(), nullptr);
    bool ran = false;
    sharing->dismissPicker([&] { ran = true; });
    settle();
    EXPECT_FALSE(ran) << "no picker: nothing to dismiss";
}
