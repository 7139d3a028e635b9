// virelo: the player's window. `virelo [FILE|FOLDER...]` starts the player and copies the given files and folders
// into its Documents library; when a player already runs for this user, the paths are handed to it instead and
// this program exits at once (also when there are no paths: one player per user).
#include "app/browser/VRLSongListViewController.h"
#include "app/settings/VRLAudioSettingsViewController.h"
#include "app/settings/VRLEQSettingsViewController.h"
#include "app/shell/VRLAppDelegate.h"
#include "app/shell/VRLSongPlayerViewController.h"
#include "app/shell/VireloApplication.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/ApplicationHandOff.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

juce::JUCEApplicationBase* createApplication()
{
    return new VireloApplication();
}

/// Gives the screen's close button the player's close action once the screen's view is loaded: the player
/// presents the screen (loading it) right after the factory returns.
template <typename Screen, typename CloseButton>
void attachClose(const std::shared_ptr<Screen>& screen, std::function<void()> close, CloseButton closeButton)
{
    std::weak_ptr<Screen> weak = screen;
    dispatch::mainQueue().async([weak, close = std::move(close), closeButton] {
        auto shown = weak.lock();
        if (shown == nullptr)
            return;
        shown->loadViewIfNeeded();
        if (UIButton* button = closeButton(*shown))
            button->addTarget([close](UIControl*, UIEvent*) { close(); }, UIControlEventTouchUpInside);
    });
}

/// The screens the player screen presents: the equaliser and the audio settings.
void installPlayerScreens()
{
    VRLSongPlayerViewController::setEQScreenFactory([](std::function<void()> close) {
        auto screen = std::make_shared<VRLEQSettingsViewController>();
        attachClose(screen, std::move(close), [](VRLEQSettingsViewController& s) { return &s.closeButton(); });
        return std::static_pointer_cast<UIViewController>(screen);
    });
    VRLSongPlayerViewController::setSettingsScreenFactory([](std::function<void()> close) {
        auto screen = std::make_shared<VRLAudioSettingsViewController>();
        attachClose(screen, std::move(close), [](VRLAudioSettingsViewController& s) { return s.closeButton(); });
        return std::static_pointer_cast<UIViewController>(screen);
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Marks this process as a JUCE application program: JUCE then sets up X for threads and guards against the X
    // errors of window-manager properties that a bare display lacks. The delegate creates the object itself.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    // One player per user: a running one takes the paths (none at all when started plainly) and keeps its window.
    const std::vector<std::string> paths(argv + 1, argv + argc);
    const auto socket = platform::ui::ApplicationHandOff::defaultSocketPath();
    if (!socket.empty() && platform::ui::ApplicationHandOff::handToRunningInstance(socket, paths)) {
        std::fprintf(stderr, "virelo: the player already runs; %s\n",
                     paths.empty() ? "nothing to hand over" : "the files were handed to it");
        return 0;
    }
    installPlayerScreens();
    // The song list in a navigation controller is the window's root screen.
    VRLAppDelegate::Options options;
    options.makeRoot = [] { return VRLSongListViewController::makeRootNavigationController(); };
    return UIApplicationMain(argc, argv, std::make_shared<VRLAppDelegate>(options));
}
