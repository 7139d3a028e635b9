// The audio settings screen, its value list, the re-scan overlay, the DSD-over-PCM warning and a tutorial page,
// each in a window of its own with the real host on ALSA's null PCM. The host's settings live in memory and its
// folders in a temporary tree, so rendering never touches the user's own files.
#include "app/host/VRLHost.h"
#include "app/services/VRLSettingController.h"
#include "app/settings/VRLAudioSettingsValueSelectViewController.h"
#include "app/settings/VRLAudioSettingsViewController.h"
#include "app/settings/VRLTutorialViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/session/AudioSession.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace virelo::shots
{

namespace
{

std::filesystem::path& temporaryTree()
{
    static std::filesystem::path tree;
    return tree;
}

void removeTemporaryTree()
{
    std::error_code ec;
    if (!temporaryTree().empty())
        std::filesystem::remove_all(temporaryTree(), ec);
}

/// The host on the null PCM, made once for all settings shots.
void ensureHost()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    std::error_code ec;
    temporaryTree() = std::filesystem::temp_directory_path(ec) / ("virelo-shots-" + std::to_string(::getpid()));
    for (const char* sub : {"data", "config", "cache"})
        std::filesystem::create_directories(temporaryTree() / sub, ec);
    ::setenv("XDG_DATA_HOME", (temporaryTree() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (temporaryTree() / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (temporaryTree() / "cache").c_str(), 1);
    std::atexit(removeTemporaryTree);
    platform::UserDefaults::detachStandardForTesting();
    session::AudioSession::sharedInstance().setOutputDeviceName("null");
    VRLSettingController* settings = VRLSettingController::createInstance();
    VRLHost::acquireInstance(); // kept until the program ends
    settings->load();
}

/// The settings screen in a navigation controller as the root of a window of the size.
struct SettingsWindow {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<VRLAudioSettingsViewController> screen;
    std::shared_ptr<UINavigationController> navigation;
};

SettingsWindow settingsWindow(CGSize size)
{
    ensureHost();
    SettingsWindow w;
    w.window = UIWindow::create(CGRectMake(0, 0, size.width, size.height));
    w.screen = std::make_shared<VRLAudioSettingsViewController>();
    w.navigation = UINavigationController::initWithRootViewController(w.screen);
    w.window->setRootViewController(w.navigation);
    w.window->layoutIfNeeded();
    return w;
}

/// Keeps the controllers of a shot alive as long as its window.
class HeldWindow : public UIWindow
{
public:
    explicit HeldWindow(const CGRect& frame) : UIWindow(frame) {}
    std::vector<std::shared_ptr<UIViewController>> controllers;
};

} // namespace

std::shared_ptr<UIView> makeAudioSettingsView(CGSize size)
{
    return settingsWindow(size).window;
}

std::shared_ptr<UIView> makeAudioSettingsRescanView(CGSize size)
{
    SettingsWindow w = settingsWindow(size);
    w.screen->setReloadTimeout(3600); // the overlay stays for the picture
    w.screen->reloadButtonPushed();
    w.window->layoutIfNeeded();
    return w.window;
}

std::shared_ptr<UIView> makeAudioSettingsDopAlertView(CGSize size)
{
    SettingsWindow w = settingsWindow(size);
    w.screen->setDsdAlertUserDefault(false);
    UIView::performWithoutAnimation([&] {
        w.screen->valueChanged(VRLAudioSettingsViewController::SampleRate,
                               VRLAudioSettingsViewController::automaticString());
    });
    w.window->layoutIfNeeded();
    return w.window;
}

std::shared_ptr<UIView> makeSettingValuesView(CGSize size)
{
    SettingsWindow w = settingsWindow(size);
    // The sample-rate list as the screen pushes it (without the slide).
    const NSInteger rate = VRLAudioSettingsViewController::SampleRate;
    auto list = std::make_shared<VRLAudioSettingsValueSelectViewController>();
    list->setParamIndex(rate);
    list->setTitle(w.screen->retrieveParameterName(rate));
    list->setCurrentValue(w.screen->retrieveValueName(rate));
    list->setEnables(w.screen->collectEnableStrings(rate));
    list->setValues(w.screen->collectValueStrings(rate));
    w.navigation->pushViewController(list, false);
    w.window->layoutIfNeeded();
    return w.window;
}

std::shared_ptr<UIView> makeTutorialView(CGSize size)
{
    auto window = std::make_shared<HeldWindow>(CGRectMake(0, 0, size.width, size.height));
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->layoutIfNeeded();
    auto tutorial = std::make_shared<VRLTutorialViewController>();
    root->presentViewController(tutorial, false);
    window->layoutIfNeeded();
    window->controllers = {root, tutorial};
    return window;
}

} // namespace virelo::shots
