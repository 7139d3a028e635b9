#pragma once
// The application's delegate: the launch sequence (the published components, JUCE and its application object,
// the settings, the host, the equaliser model, the stored state, the root view, the library on the global queue,
// the rating prompt), the files and folders handed to the application, watch requests, and the background,
// foreground and termination of the application's life cycle.
#include "app/host/VRLAppleWatchController.h"
#include "platform/mediaplayer/RemoteCommandCenter.h"
#include "platform/ui/ApplicationHandOff.h"
#include "platform/ui/UIApplication.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RatingPrompt;
class UIViewController;

class VRLAppDelegate : public UIApplicationDelegate
{
public:
    struct Options {
        bool showWindow = true;       ///< show the program window (needs a display)
        bool ownsJuce = true;         ///< the run owns JUCE's message manager and deletes it at termination
        bool serveConnections = true; ///< serve the watch bridge, the hand-over socket and the desktop's remote
        /// Makes the key window's root screen at launch (the program installs the song list's navigation
        /// controller); without one a receiving screen in the browser theme stands in.
        std::function<std::shared_ptr<UIViewController>()> makeRoot;
        /// Whether a reader opens a file handed over (null: the Documents monitor's check). It runs away from the
        /// main thread; tests wrap it to watch the check.
        std::function<bool(const std::string& path)> readsFile;
    };

    VRLAppDelegate() : VRLAppDelegate(Options{}) {}
    explicit VRLAppDelegate(Options options);
    ~VRLAppDelegate() override;

    /// The launch; the paths (the command line's files and folders) are then handed over as by openURLs, those
    /// that cannot be read named on the standard error. When the application is to terminate before the launch is
    /// through (a signal came), the rest is left out, the window above all: before the application object, before the
    /// root view and before the library; the settings controller, the host, the equaliser model and the settings'
    /// load stay together.
    bool didFinishLaunching(UIApplication& application, const std::vector<std::string>& paths) override;
    /// The file hand-over: an empty path is YES and nothing else; a missing or unreadable path NO; a file or
    /// folder already in Documents is not copied (the Documents monitor fetches, so the library lists it where it
    /// is); a supported file that a reader opens is copied into Documents on the global queue, one that no reader
    /// opens is NO; an unsupported file is left; a folder's files that a reader opens are copied on the global
    /// queue (the others with an audio file's name are named on the standard error), then the Documents monitor
    /// fetches. The user's own file or folder is never moved.
    bool openURL(UIApplication& application, const std::string& path) override;
    /// Paths handed over from outside, each as by openURL, but looked at on the global queue: a file's reader may
    /// read the whole file (a FLAC stream whose header gives no length). `done` hears there which were refused.
    void openURLs(UIApplication& application, const std::vector<std::string>& paths, OpenedURLs done) override;
    void didEnterBackground(UIApplication& application) override;
    void willEnterForeground(UIApplication& application) override;
    void willTerminate(UIApplication& application) override;

    /// Passes a watch request and its reply block to the watch bridge unchanged.
    void handleWatchKitExtensionRequest(const VRLAppleWatchController::Dictionary& request,
                                        const VRLAppleWatchController::ReplyBlock& reply);

    /// The names of the launch steps in the order they ran (for tests and the start-up benchmark).
    const std::vector<std::string>& launchSteps() const { return steps; }
    /// Blocks sent to the global queue (the library set-up, the clean-up of the picker's inbox, copies of handed-over
    /// files) not yet finished.
    int pendingBackgroundWork() const { return copiesInFlight.load(); }

    /// The "application_version" text: the bundle's short version and, in parentheses, its build version.
    static std::string applicationVersionText();
    /// The marker file that tells a launch whether the last run ended cleanly.
    static std::filesystem::path crashMarkerPath();
    /// The name of the internal-error record of an unclean exit.
    static constexpr const char* uncleanExitErrorName = "app.unclean_exit";

    static constexpr const char* applicationVersionKey = "application_version";
    static constexpr const char* dsdAlertDisplayedKey = "DSD Alert already displayed";

private:
    void step(const char* name) { steps.emplace_back(name); }
    void startServing();
    void stopServing();
    std::shared_ptr<UIViewController> makeRootViewController() const;
    std::function<bool(const std::string&)> fileCheck() const;

    Options options;
    std::vector<std::string> steps;
    std::unique_ptr<RatingPrompt> ratingPrompt;
    std::unique_ptr<platform::ui::ApplicationHandOff> handOff;
    std::shared_ptr<VRLAppleWatchController> watch;
    platform::RemoteCommandCenter::Token remoteToken = 0;
    bool receivingRemote = false;
    bool answersDesktop = false; ///< the now-playing centre's Raise shows the window and its Quit ends the run
    std::shared_ptr<std::atomic<int>> copies = std::make_shared<std::atomic<int>>(0);
    std::atomic<int>& copiesInFlight = *copies;
    bool runMarked = false; ///< the marker of a running player was made by this launch
};
