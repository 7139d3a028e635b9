/*
 * Makes the program window at launch and takes it and the engine's singletons down at the end.
 * MainWindow registers its UIWindow as the application's key window when built and withdraws it
 * when destroyed. At shutdown the settings are saved while their controller still exists, and that
 * controller is deleted last.
 */
#include "app/main/VireloApplication.h"

#include "app/host/VRLHost.h"
#include "app/host/VRLHostEQControl.h"
#include "app/services/VRLSettingController.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <cmath>

VireloApplication::MainWindow::MainWindow(const juce::String& name, bool visible)
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    const CGSize size = UIWindow::portraitSize({std::round(screen.size.width), std::round(screen.size.height)});
    uiWindow = UIWindow::create(CGRectMake(0, 0, size.width, size.height));
    // Registered outside the visible branch, so a run without a display has a key window too.
    UIApplication::sharedApplication().setKeyWindow(uiWindow);
    if (visible)
        uiWindow->makeKeyAndVisible(name.toStdString());
}

VireloApplication::MainWindow::~MainWindow()
{
    // Another window may have become key since; that one is left in place.
    if (UIApplication::sharedApplication().keyWindow() == uiWindow)
        UIApplication::sharedApplication().setKeyWindow(nullptr);
    uiWindow.reset();
}

juce::DocumentWindow* VireloApplication::MainWindow::documentWindow() const
{
    juce::Component* host = uiWindow->hostComponent();
    // The cast also gives null when the top-level component is not a document window.
    return host != nullptr ? dynamic_cast<juce::DocumentWindow*>(host->getTopLevelComponent()) : nullptr;
}

VireloApplication::~VireloApplication()
{
    window.reset();
}

void VireloApplication::initialise(const juce::String&)
{
    // Deleted first, since the assignment alone would build the new window while the old one still
    // existed.
    window.reset();
    window = std::make_unique<MainWindow>(getApplicationName(), showsWindow);
}

void VireloApplication::shutdown()
{
    window.reset();
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->saveBeforeExit();
    // The equaliser model stops driving the host before the host goes.
    VRLHostEQControl::disconnectSharedModel();
    VRLHost::releaseInstance();
    VRLAudioDeviceManager::deleteInstance();
    VRLSettingController::deleteInstance();
}
