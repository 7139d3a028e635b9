// virelo-watch: the watch remote in a window of watch size. It finds the running player's socket, shows the
// current song and follows its changes; without a player it says so and connects when one starts. It runs the
// player window's main loop (UIApplication::main): the loop sleeps until the socket, the display or a due timer
// wakes it, paints after each event, and ends on the close button (status 0), SIGINT, SIGTERM or SIGHUP (128 plus
// the signal), or a display whose X server goes away (one line that names it, status 1). It takes no arguments but
// `--help` (`-h`), which prints the usage; any other exits with status 2, and a start without an X display to show
// the window on says so and exits with status 1.
#include "watch/WatchRemoteView.h"

#include "platform/ui/DisplayCheck.h"
#include "platform/ui/DisplayLoss.h"
#include "platform/ui/ProgramArguments.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/WindowPaint.h"

#include <cstdio>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

class WatchWindow : public juce::DocumentWindow
{
public:
    WatchWindow()
        : DocumentWindow("Virelo Watch", juce::Colours::black,
                         DocumentWindow::closeButton | DocumentWindow::minimiseButton)
    {
        setUsingNativeTitleBar(true);
        setContentNonOwned(&view, true);
        setResizable(false, false);
        // Centred on the main screen; a desktop that lists none (its display went away) leaves the window where it
        // is.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            centreWithSize(getWidth(), getHeight());
        setVisible(true);
        view.start();
    }

    ~WatchWindow() override
    {
        view.stop();
        clearContentComponent();
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    WatchRemoteView view;
};

class WatchApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "virelo-watch"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        // The window's paint timer runs at the loop's slow fallback rate from the start.
        platform::ui::WindowPaint::keepJucePaintTimerSlow();
        window = std::make_unique<WatchWindow>();
    }
    void shutdown() override { window.reset(); }
    // Ends the main loop (UIApplication::main sees JUCE's quit).
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<WatchWindow> window;
};

juce::JUCEApplicationBase* createApplication()
{
    return new WatchApplication();
}

// Brings JUCE and the window up at launch and takes them down when the loop ends.
class WatchDelegate : public UIApplicationDelegate
{
public:
    bool didFinishLaunching(UIApplication& running, const std::vector<std::string>&) override
    {
        // A signal that came as the run took the signals over ends it at once: no window is made for it.
        if (running.terminationPending())
            return true;
        juce::MessageManager::getInstance();
        application = new WatchApplication();
        application->initialise({});
        return true;
    }

    void willTerminate(UIApplication&) override
    {
        if (application != nullptr) {
            application->shutdownApp();
            delete application;
            application = nullptr;
        }
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }

private:
    WatchApplication* application = nullptr;
};

constexpr const char* kUsage =
    "usage: virelo-watch\n"
    "       virelo-watch --help\n"
    "The watch remote in a window of watch size: the current song, play/pause, skip, volume and the equaliser\n"
    "presets of the running player (virelo, or virelo-cli play), reached over $XDG_RUNTIME_DIR/virelo/watch.sock.\n"
    "It says \"Not connected\" while no player runs and connects when one starts; when the player already has\n"
    "as many remotes as it takes (8), it says so and connects once one goes.\n"
    "Exit status: 0 closed; 1 no display opens, or the display goes away; 2 bad arguments; after SIGINT, SIGTERM or\n"
    "SIGHUP, 128 plus the signal's number.\n";

} // namespace

int main(int argc, char** argv)
{
    // SIGINT, SIGTERM and SIGHUP from the first instruction on: before the launch one ends the program at once with
    // 128 plus its number, from the launch on the run ends as the close button ends it.
    const platform::ui::TerminationSignals signals;
    // The command line first (the usage needs no display), then the display: without one the window cannot be made.
    const platform::ui::ProgramArguments arguments = platform::ui::ProgramArguments::parse(argc, argv, false);
    if (const int status = arguments.report("virelo-watch", kUsage); status >= 0)
        return status;
    platform::ui::DisplayLoss::surviveBrokenConnections();
    if (const std::string problem = platform::ui::DisplayCheck::problem(); !problem.empty()) {
        std::fprintf(stderr, "virelo-watch: %s\n", problem.c_str());
        return platform::ui::ProgramArguments::kExitNoDisplay;
    }
    // Marks this process as a JUCE application program: JUCE then sets up X for threads and guards against the X
    // errors of window-manager properties that a bare display lacks. The delegate creates the object itself.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    // The run is given no paths: the remote opens no files.
    return UIApplicationMain(1, argv, std::make_shared<WatchDelegate>());
}
