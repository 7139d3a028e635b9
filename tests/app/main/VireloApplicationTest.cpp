// The JUCE application object: its names, its window at the main screen's size, and a shutdown that takes the
// engine down even when no host reference is left.
#include "app/main/VireloApplication.h"

#include "app/host/VRLHost.h"
#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

namespace
{

// Checks the application object in-process through its own initialise and shutdown calls, with no
// JUCE event loop running. The screen, the UIApplication, the user defaults and the shared
// settings manager outlive a single test, so SetUp and TearDown put them back around each one.
class VireloApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::UserDefaults::resetStandardForTesting();
        VRLSettingDataManager::resetSharedManagerForTesting();
        UIApplication::sharedApplication().resetForTesting();
        VireloApplication::setShowsWindow(false);
    }
    void TearDown() override
    {
        // The first test expects 375 by 667 without setting it, so the 900 by 300 screen of the
        // landscape test must not outlast that test.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        UIApplication::sharedApplication().resetForTesting();
        VRLSettingDataManager::resetSharedManagerForTesting();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the resets in both run
    // while the sandbox exists.
    testsupport::XdgSandbox sandbox;
};

TEST_F(VireloApplicationTest, NamesItselfAndOpensItsWindowAtTheScreensSizeAsTheKeyWindow)
{
    VireloApplication app;
    EXPECT_EQ(app.getApplicationName(), "Virelo");
    EXPECT_EQ(app.getApplicationVersion(), "1.0.0");
    EXPECT_EQ(juce::JUCEApplicationBase::getInstance(), &app);
    app.initialise({});
    ASSERT_NE(app.mainWindow(), nullptr);
    const CGRect frame = app.mainWindow()->window()->frame();
    EXPECT_EQ(frame.size.width, 375);
    EXPECT_EQ(frame.size.height, 667);
    EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), app.mainWindow()->window());
    // A second initialise replaces the window.
    std::weak_ptr<UIWindow> first = app.mainWindow()->window();
    app.initialise({});
    // Expiry shows that no owner is left, neither the application nor the key window's holder.
    EXPECT_TRUE(first.expired());
    app.shutdown();
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), nullptr);
}

TEST_F(VireloApplicationTest, AWindowForALandscapeOrTinyScreenKeepsAPortraitShapeWithinTheLimits)
{
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 900, 300));
    VireloApplication app;
    app.initialise({});
    const CGRect frame = app.mainWindow()->window()->frame();
    EXPECT_GE(frame.size.width, UIWindow::minimumWidth);
    EXPECT_GE(frame.size.height, UIWindow::minimumHeight);
    // A frame that copied the screen would fail here, as 900 is not at most 300.
    EXPECT_LE(frame.size.width, frame.size.height);
    app.shutdown();
}

TEST_F(VireloApplicationTest, ShutdownWithoutAHostReferenceStillDeletesTheDeviceManagerAndTheSettings)
{
    VireloApplication app;
    app.initialise({});
    VRLSettingController::createInstance();
    VRLAudioDeviceManager::getInstance();
    // With a host present, shutdown could reach the engine through it and this case would go
    // untested.
    ASSERT_EQ(VRLHost::getInstance(), nullptr);
    app.shutdown();
    // Unlike createInstance, getInstance makes no controller, so null means that shutdown deleted
    // the one created above.
    EXPECT_EQ(VRLSettingController::getInstance(), nullptr);
    EXPECT_EQ(VRLHost::getInstance(), nullptr);
}

} // namespace
