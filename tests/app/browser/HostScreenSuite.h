#pragma once
// A host suite whose tests show browser screens: animations on a manual clock, a 375 x 667 window, and the
// screen pushed in a navigation controller as the window's root; the window and its stack go before the main
// queue is drained and the clock runs by itself again.
#include "tests/app/host/HostTestSupport.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include <memory>

namespace browsertest
{

/// Derived::writeDocuments fills the suite's Documents, as for any host suite.
template <class Derived> class HostScreenSuite : public hosttest::HostSuite<Derived>
{
protected:
    void SetUp() override
    {
        hosttest::HostSuite<Derived>::SetUp();
        platform::ui::AnimationClock::shared().setManual(true, 100.0);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        window.reset();
        nav.reset();
        hosttest::pump(0.05);
        platform::ui::AnimationClock::shared().setManual(false);
    }
    /// The screen as the root of a navigation controller in the window, laid out.
    void show(const std::shared_ptr<UIViewController>& root)
    {
        nav = UINavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        window->layoutIfNeeded();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
};

} // namespace browsertest
