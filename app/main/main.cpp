// virelo: the player's window. `virelo [FILE|FOLDER...]` starts the player and copies the given files and folders
// into its Documents library; when a player already runs (or is starting) for this user, the paths are handed to it
// instead and this program exits at once (also when there are no paths: one player per user). Paths that cannot
// be read are named on the standard error; a hand-over in which none could be read exits with status 1.
#include "app/browser/VRLSongListViewController.h"
#include "app/main/VRLAppDelegate.h"
#include "app/main/VireloApplication.h"
#include "app/settings/VRLAudioSettingsViewController.h"
#include "app/settings/VRLEQSettingsViewController.h"
#include "app/shell/VRLSongPlayerViewController.h"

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
VRLSongPlayerViewController::PresentedScreens playerScreens()
{
    VRLSongPlayerViewController::PresentedScreens screens;
    screens.eq = [](std::function<void()> close) {
        auto screen = std::make_shared<VRLEQSettingsViewController>();
        attachClose(screen, std::move(close), [](VRLEQSettingsViewController& s) { return &s.closeButton(); });
        return std::static_pointer_cast<UIViewController>(screen);
    };
    screens.settings = [](std::function<void()> close) {
        auto screen = std::make_shared<VRLAudioSettingsViewController>();
        attachClose(screen, std::move(close), [](VRLAudioSettingsViewController& s) { return s.closeButton(); });
        return std::static_pointer_cast<UIViewController>(screen);
    };
    return screens;
}

} // namespace

int main(int argc, char** argv)
{
    // One player per user, decided before anything slow: a running (or starting) player takes the paths (none at
    // all when started plainly) and keeps its window; else this process takes the instance lock and is the player.
    const std::vector<std::string> paths(argv + 1, argv + argc);
    platform::ui::ApplicationHandOff::Claim claim =
        platform::ui::ApplicationHandOff::claimOrHandOver(platform::ui::ApplicationHandOff::defaultSocketPath(), paths);
    switch (claim.role) {
    case platform::ui::ApplicationHandOff::Claim::Role::player:
        if (!claim.error.empty())
            std::fprintf(stderr, "virelo: %s\n", claim.error.c_str());
        break;
    case platform::ui::ApplicationHandOff::Claim::Role::handedOver: {
        const std::vector<std::string>& unreadable = claim.delivery.unreadable;
        for (const std::string& path : unreadable)
            std::fprintf(stderr, "virelo: cannot read %s\n", path.c_str());
        if (paths.empty())
            std::fprintf(stderr, "virelo: the player already runs; nothing to hand over\n");
        else if (unreadable.size() == paths.size())
            std::fprintf(stderr, "virelo: the player already runs; nothing was handed to it\n");
        else
            std::fprintf(stderr, "virelo: the player already runs; %s handed to it\n",
                         unreadable.empty() ? "the files were" : "the other files were");
        return !paths.empty() && unreadable.size() == paths.size() ? 1 : 0;
    }
    case platform::ui::ApplicationHandOff::Claim::Role::failed:
        std::fprintf(stderr, "virelo: a player runs but did not answer: %s\n", claim.error.c_str());
        return 1;
    }
    // Marks this process as a JUCE application program: JUCE then sets up X for threads and guards against the X
    // errors of window-manager properties that a bare display lacks. The delegate creates the object itself.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    // The song list in a navigation controller is the window's root screen; the players it opens present the
    // equaliser and the audio settings.
    VRLAppDelegate::Options options;
    options.makeRoot = [] { return VRLSongListViewController::makeRootNavigationController(playerScreens()); };
    // The instance lock stays held until the process ends.
    return UIApplicationMain(argc, argv, std::make_shared<VRLAppDelegate>(options));
}
