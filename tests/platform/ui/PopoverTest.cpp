// Popovers on screen: the backdrop over the window and the rounded background with its arrow toward the source
// (a view or a bar button item), taps outside that ask the delegate and dismiss, taps inside that do not, the
// delegate told only of dismissals by the user, a popover that adapts to full screen, and the chrome in a render.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

class Delegate : public UIPopoverPresentationControllerDelegate
{
public:
    UIModalPresentationStyle
    adaptivePresentationStyleForPresentationController(UIPopoverPresentationController&) override
    {
        return adaptTo;
    }
    bool popoverPresentationControllerShouldDismissPopover(UIPopoverPresentationController&) override
    {
        ++asked;
        return allow;
    }
    void popoverPresentationControllerDidDismissPopover(UIPopoverPresentationController& p) override
    {
        ++dismissed;
        stillPresented = p.presentedViewController().presentingViewController() != nullptr;
    }
    UIModalPresentationStyle adaptTo = UIModalPresentationNone;
    bool allow = true;
    int asked = 0, dismissed = 0;
    bool stillPresented = false;
};

class Popovers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 200.0);
        UIView::setAnimationsEnabled(true);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        root->view()->setBackgroundColor(UIColor::blackColor());
        button = UIView::create(CGRectMake(300, 560, 44, 44));
        root->view()->addSubview(button);
    }
    void TearDown() override
    {
        window.reset();
        AnimationClock::shared().setManual(false);
    }
    // A list presented as a popover above the button, as the equaliser screen shows its presets.
    std::shared_ptr<UIViewController> present(bool animated = true)
    {
        auto list = std::make_shared<UIViewController>();
        list->setModalPresentationStyle(UIModalPresentationPopover);
        list->setPreferredContentSize({375, 300});
        auto* popover = list->popoverPresentationController();
        popover->setPermittedArrowDirections(UIPopoverArrowDirectionDown);
        popover->setSourceView(button.get());
        popover->setSourceRect(button->bounds());
        popover->setDelegate(&delegate);
        root->presentViewController(list, animated);
        settle();
        return list;
    }
    static void settle() { AnimationClock::shared().advance(UIViewController::presentationDuration + 0.05); }
    void tap(CGPoint point)
    {
        window->sendTouchBegan(point, now);
        window->sendTouchEnded(point, now + 0.05);
        now += 1;
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UIView> button;
    Delegate delegate;
    double now = 10;
};

TEST_F(Popovers, TheContentSitsOnARoundedBackgroundWithItsArrowTowardTheSource)
{
    auto list = present();
    auto* popover = list->popoverPresentationController();
    ASSERT_NE(popover->backdropView(), nullptr);
    EXPECT_EQ(popover->backdropView()->superview(), window.get());
    EXPECT_TRUE(CGRectEqualToRect(popover->backdropView()->frame(), window->bounds()));
    EXPECT_EQ(popover->arrowDirection(), UIPopoverArrowDirectionDown);
    // The content keeps the window's margins and ends an arrow's depth above the button.
    const CGRect content = list->view()->frame();
    EXPECT_TRUE(CGRectEqualToRect(content, CGRectMake(10, 560 - 13 - 300, 355, 300)))
        << content.origin.x << "," << content.origin.y << " " << content.size.width << "x" << content.size.height;
    EXPECT_EQ(list->view()->window(), window.get());
    const CGRect chrome = popover->backgroundView()->frame();
    EXPECT_TRUE(CGRectEqualToRect(chrome, CGRectMake(10, 247, 355, 313)));
    EXPECT_EQ(popover->backgroundView()->arrowDirection(), UIPopoverArrowDirectionDown);
    // The arrow's tip lies over the button's middle.
    EXPECT_DOUBLE_EQ(CGRectGetMidX(chrome) + popover->backgroundView()->arrowOffset(), 322);
    EXPECT_EQ(list->appearance(), UIViewController::Appearance::Appeared);
    EXPECT_EQ(root->appearance(), UIViewController::Appearance::Appeared); // still seen beneath
}

TEST_F(Popovers, ATapOutsideAsksTheDelegateThenDismissesAndTellsIt)
{
    auto list = present();
    delegate.allow = false;
    tap({100, 100});
    settle();
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_EQ(root->presentedViewController(), list.get());

    // Taps on the popover itself never ask.
    tap({100, 400});
    tap({322, 555}); // on the arrow
    EXPECT_EQ(delegate.asked, 1);

    delegate.allow = true;
    tap({100, 100});
    EXPECT_EQ(delegate.asked, 2);
    EXPECT_EQ(delegate.dismissed, 0); // only once it is gone
    tap({100, 100});                  // a second tap while it fades asks nothing
    EXPECT_EQ(delegate.asked, 2);
    settle();
    EXPECT_EQ(delegate.dismissed, 1);
    EXPECT_FALSE(delegate.stillPresented);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(list->popoverPresentationController()->backdropView(), nullptr);
    EXPECT_EQ(window->subviews().size(), 1u); // only the root's view is left
    EXPECT_EQ(list->appearance(), UIViewController::Appearance::Disappeared);
}

TEST_F(Popovers, DismissingInCodeDoesNotTellTheDelegate)
{
    auto list = present();
    list->dismissViewControllerAnimated(true);
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(list->view()->superview(), nullptr);
    EXPECT_EQ(delegate.dismissed, 0);
    EXPECT_EQ(delegate.asked, 0);
    // Shown again, the same controller is whole again (not left faded out).
    root->presentViewController(list, false);
    EXPECT_EQ(list->view()->alpha(), 1);
    EXPECT_EQ(list->popoverPresentationController()->backdropView()->alpha(), 1);
}

TEST_F(Popovers, APopoverThatAdaptsIsPresentedFullScreenWithoutChrome)
{
    delegate.adaptTo = UIModalPresentationFullScreen;
    auto list = present();
    EXPECT_EQ(list->popoverPresentationController()->backdropView(), nullptr);
    EXPECT_TRUE(CGRectEqualToRect(list->view()->frame(), window->bounds()));
    EXPECT_TRUE(root->view()->isHidden());
    list->dismissViewControllerAnimated(true);
    settle();
    EXPECT_FALSE(root->view()->isHidden());
    EXPECT_EQ(list->view()->superview(), nullptr);
}

TEST_F(Popovers, ABarButtonItemAnchorsThePopoverBelowIt)
{
    auto screen = std::make_shared<UIViewController>();
    auto item = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemAdd, {});
    screen->navigationItem().setRightBarButtonItem(item);
    auto nav = UINavigationController::initWithRootViewController(screen);
    window->setRootViewController(nav);
    auto* itemView = nav->navigationBar()->viewForItem(item.get());
    ASSERT_NE(itemView, nullptr);
    const CGRect itemFrame = itemView->convertRectToView(itemView->bounds(), nullptr);

    auto list = std::make_shared<UIViewController>();
    list->setModalPresentationStyle(UIModalPresentationPopover);
    list->setPreferredContentSize({200, 200});
    list->popoverPresentationController()->setBarButtonItem(item);
    list->popoverPresentationController()->setDelegate(&delegate);
    screen->presentViewController(list, false);
    EXPECT_EQ(list->popoverPresentationController()->arrowDirection(), UIPopoverArrowDirectionUp);
    EXPECT_DOUBLE_EQ(list->view()->frame().origin.y, CGRectGetMaxY(itemFrame) + 13);
    EXPECT_DOUBLE_EQ(CGRectGetMaxX(list->view()->frame()), 365); // kept inside the window's margin
}

TEST_F(Popovers, TheChromeShowsInARender)
{
    auto list = present(false);
    list->view()->setBackgroundColor(UIColor::colorWithRed(0.1, 0.6, 0.2, 1));
    const double scale = 2;
    const auto image = ViewSnapshot::render(*window, scale);
    auto isWhite = [&](CGPoint p) { return ViewSnapshot::pixelAt(image, scale, p).getBrightness() > 0.95f; };
    auto isBlack = [&](CGPoint p) { return ViewSnapshot::pixelAt(image, scale, p).getBrightness() < 0.05f; };
    // The arrow is white below the content, over the button's middle, and tapers to its tip.
    EXPECT_TRUE(isWhite({322, 549}));
    EXPECT_TRUE(isBlack({322 - 17, 558}));
    EXPECT_TRUE(isBlack({322 + 17, 558}));
    // The content's corners are rounded: the very corner shows the window beneath.
    EXPECT_TRUE(isBlack({10.5, 247.5}));
    const auto inside = ViewSnapshot::pixelAt(image, scale, {100, 400});
    EXPECT_GT(inside.getGreen(), 140);
    EXPECT_LT(inside.getRed(), 40);
}

} // namespace
