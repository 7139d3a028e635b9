// virelo: the player's window. `virelo [FILE|FOLDER...]` starts the player and copies the given files and folders
// into its Documents library; when a player already runs (or is starting) for this user, the paths are handed to it
// instead and this program exits at once (also when there are no paths: one player per user). Paths that cannot
// be read are named on the standard error; a hand-over in which none could be read exits with status 1.
// `--help` (`-h`) prints the usage; an unknown option exits with status 2, and `--` ends the options. Without an X
// display to show the window on, a start that would be the player says so and exits with status 1: it looks for
// the display once it holds the instance lock, and lets the lock go at once. SIGINT, SIGTERM and SIGHUP end the
// player as its close button does, with status 128 plus the signal, at any moment (before the launch at once); so does
// a display whose X server goes away, with one line that names it and status 1. An output device that does not open
// and a song whose data ends before its stated end are named in one line each on the standard error.
#include "app/browser/VRLSongListViewController.h"
#include "app/host/VRLDataEndedNotice.h"
#include "app/host/VRLHost.h"
#include "app/main/VRLAppDelegate.h"
#include "app/main/VireloApplication.h"
#include "app/settings/VRLAudioSettingsViewController.h"
#include "app/settings/VRLEQSettingsViewController.h"
#include "app/shell/VRLSongPlayerViewController.h"

#include "engine/player/audiodevice/VRLAudioDeviceManager.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ApplicationHandOff.h"
#include "platform/ui/DisplayCheck.h"
#include "platform/ui/DisplayLoss.h"
#include "platform/ui/ProgramArguments.h"
#include "platform/ui/TerminationSignals.h"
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

constexpr const char* kUsage =
    "usage: virelo [--] [FILE|FOLDER...]\n"
    "       virelo --help\n"
    "Opens the player's window. The files and folders are copied into the library, the Documents folder\n"
    "($XDG_DATA_HOME/virelo/Documents); the originals stay where they are. When the player already runs, they are\n"
    "handed to it and its window comes to the front. After --, names that start with a dash are files too.\n"
    "Exit status: 0; 1 when no display opens or the display goes away, when the running player could read none of\n"
    "the files handed to it or did not answer; 2 bad arguments; after SIGINT, SIGTERM or SIGHUP, 128 plus the\n"
    "signal's number.\n";

} // namespace

int main(int argc, char** argv)
{
    // SIGINT, SIGTERM and SIGHUP from the first instruction on: before the launch one ends the program at once with
    // 128 plus its number, from the launch on the run ends as the close button ends it.
    const platform::ui::TerminationSignals signals;
    // The command line first: the usage and a bad option need no display and start nothing.
    const platform::ui::ProgramArguments arguments = platform::ui::ProgramArguments::parse(argc, argv, true);
    if (const int status = arguments.report("virelo", kUsage); status >= 0)
        return status;
    platform::ui::DisplayLoss::surviveBrokenConnections();
    // One player per user, decided before anything slow: a running (or starting) player takes the paths (none at
    // all when started plainly) and keeps its window, also when this start has no display; else this process takes
    // the instance lock and is the player, once it knows that its window can be shown.
    const std::vector<std::string>& paths = arguments.operands;
    platform::ui::ApplicationHandOff::Claim claim = platform::ui::ApplicationHandOff::claimOrHandOver(
        platform::ui::ApplicationHandOff::defaultSocketPath(), paths, 30.0, &platform::ui::DisplayCheck::problem);
    switch (claim.role) {
    case platform::ui::ApplicationHandOff::Claim::Role::player:
        if (!claim.error.empty())
            std::fprintf(stderr, "virelo: %s\n", claim.error.c_str());
        // An empty name names no file: refused as a file that does not exist is (the launch passes over it).
        for (const std::string& path : paths)
            if (path.empty())
                std::fprintf(stderr, "virelo: cannot read ''\n");
        break;
    case platform::ui::ApplicationHandOff::Claim::Role::handedOver: {
        const std::vector<std::string>& unreadable = claim.delivery.unreadable;
        for (const std::string& path : unreadable)
            std::fprintf(stderr, "virelo: cannot read %s\n", path.empty() ? "''" : path.c_str());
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
    case platform::ui::ApplicationHandOff::Claim::Role::cannotPlay:
        std::fprintf(stderr, "virelo: %s\n", claim.error.c_str());
        return platform::ui::ProgramArguments::kExitNoDisplay;
    }
    // Marks this process as a JUCE application program: JUCE then sets up X for threads and guards against the X
    // errors of window-manager properties that a bare display lacks. The delegate creates the object itself.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    // The song list in a navigation controller is the window's root screen; the players it opens present the
    // equaliser and the audio settings.
    VRLAppDelegate::Options options;
    options.makeRoot = [] { return VRLSongListViewController::makeRootNavigationController(playerScreens()); };
    // The window has no message of its own for an output that does not open: one line says it, once until a device
    // opens again (the start's restore and the plays after it meet the same failure).
    VRLAudioDeviceManager::setOpenFailureReporter([](const std::string& port, const std::string& error) {
        if (port.empty())
            std::fprintf(stderr, "virelo: no output device: %s\n", error.c_str());
        else
            std::fprintf(stderr, "virelo: no output device: '%s' does not open (%s)\n", port.c_str(), error.c_str());
    });
    // Nor for a song whose data ended before its stated end (a file cut short while it plays, damaged, or a read
    // that failed): one line names it, as virelo-cli names it. The host tells it on the main thread.
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    const platform::ScopedObserver dataEnded(
        center,
        center.addObserver(VRLHost::songDataEndedEarlyNotification,
                           [](const std::string&, const void*, const platform::NotificationCenter::UserInfo& info) {
                               std::fprintf(stderr, "virelo: %s\n", VRLDataEndedNotice::describe(info).c_str());
                           }));
    // The instance lock stays held until the process ends. The run takes every argument after the program's name
    // as a path: it is given the paths alone.
    std::vector<char*> runArguments{argv[0]};
    for (const std::string& path : paths)
        runArguments.push_back(const_cast<char*>(path.c_str()));
    runArguments.push_back(nullptr);
    return UIApplicationMain(static_cast<int>(paths.size()) + 1, runArguments.data(),
                             std::make_shared<VRLAppDelegate>(options));
}
