#pragma once
// The application object: one per process. It holds the delegate and the key window, opens web addresses, keeps
// the remote-control flag and turns the program window's life into the delegate's life-cycle calls, each followed
// by its notification on the default notification centre:
//   window focused         -> didBecomeActive     ("UIApplicationDidBecomeActiveNotification")
//   window lost focus      -> willResignActive    ("UIApplicationWillResignActiveNotification")
//   window minimised       -> didEnterBackground  ("UIApplicationDidEnterBackgroundNotification")
//   window restored        -> willEnterForeground ("UIApplicationWillEnterForegroundNotification")
//   window closed, SIGINT, SIGTERM, SIGHUP, display lost -> the run loop ends, then willTerminate
//                                                          ("UIApplicationWillTerminateNotification")
// SIGINT, SIGTERM and SIGHUP end the run as a closed window does (the delegate saves what it keeps), and the program
// then exits with 128 plus the signal's number (SIGHUP stays ignored when it was at the start: nohup). The window
// programs take them from the first instruction of their main (TerminationSignals): one before the launch ends the
// program at once, and the run takes them over as it launches; one while the delegate launches makes it leave out
// the rest of its launch (terminationPending). A signal while the application terminates is told in the status
// too. Without such a program (tests), the run catches them itself from the launch on: their handler only writes
// the number into a pipe; a watcher thread reads it and queues the termination on the main queue. Either way a
// signal from the launch on also ends a settings write's wait for another program's lock (the main thread may be
// the one waiting). A display whose X server goes away ends the run the same way, with status 1 and one line on
// the standard error that names it
// (DisplayLoss), instead of Xlib's exit from inside the X call that noticed. JUCE puts its own SIGINT handler in
// place when its message manager starts in an application program (it would quit the loop as if the window had
// closed): the run starts the message manager before it installs its handlers, which then replace JUCE's for the
// whole run (and signals taken from the start are blocked: no handler runs for them at all).
#include "platform/ui/CGGeometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIWindow;
class UIApplication;

/// The application's delegate: every call arrives on the main thread.
class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() = default;
    /// The launch; the paths are the files and folders the program was started with.
    virtual bool didFinishLaunching(UIApplication& application, const std::vector<std::string>& paths) = 0;
    /// A file or folder handed to the application (a path; empty for a null address).
    virtual bool openURL(UIApplication&, const std::string&) { return false; }
    /// Told, once and from any thread, which handed-over paths the application refused.
    using OpenedURLs = std::function<void(std::vector<std::string> refused)>;
    /// Paths handed over from outside (a second instance), each as by openURL; `done` hears those refused (openURL
    /// NO). By default they are opened one by one at once; a delegate may look at them on another thread and
    /// answer when it is done.
    virtual void openURLs(UIApplication& application, const std::vector<std::string>& paths, OpenedURLs done)
    {
        std::vector<std::string> refused;
        for (const std::string& path : paths)
            if (!openURL(application, path))
                refused.push_back(path);
        if (done)
            done(std::move(refused));
    }
    virtual void didBecomeActive(UIApplication&) {}
    virtual void willResignActive(UIApplication&) {}
    virtual void didEnterBackground(UIApplication&) {}
    virtual void willEnterForeground(UIApplication&) {}
    virtual void willTerminate(UIApplication&) {}
};

class UIApplication
{
public:
    enum class State { active, inactive, background };

    static constexpr const char* didBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* willResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr const char* didEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
    static constexpr const char* willEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* willTerminateNotification = "UIApplicationWillTerminateNotification";

    static UIApplication& sharedApplication();

    UIApplicationDelegate* delegate() const { return appDelegate.get(); }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { appDelegate = std::move(delegate); }

    /// The window that shows the screens (null before one is made key); its life drives the life cycle.
    std::shared_ptr<UIWindow> keyWindow() const { return window.lock(); }
    void setKeyWindow(const std::shared_ptr<UIWindow>& keyWindow);

    /// Web addresses only (http and https), opened in the user's browser.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;

    void beginReceivingRemoteControlEvents() { receivingRemoteControlEvents = true; }
    void endReceivingRemoteControlEvents() { receivingRemoteControlEvents = false; }
    bool isReceivingRemoteControlEvents() const { return receivingRemoteControlEvents; }

    /// No screen reader drives this application.
    static bool isVoiceOverRunning() { return false; }

    /// The window has no status bar: its frame is empty, so screens that keep their top rows below the status bar
    /// start them at their view's top edge, where the navigation bar of a screen that shows one starts too.
    CGRect statusBarFrame() const { return CGRectZero; }

    State applicationState() const { return state; }

    /// Life-cycle events (from the key window, and from tests). Repeated events are ignored: a minimised window
    /// enters the background once, a restored one comes to the foreground once.
    void windowActiveChanged(bool active);
    void windowMinimisedChanged(bool minimised);
    /// Hands paths from outside (a second instance) to the delegate (openURLs); `done` hears, when the delegate is
    /// done with them, those it refused (nothing can be read there). All are refused once the application ended.
    void openPaths(const std::vector<std::string>& paths, UIApplicationDelegate::OpenedURLs done);
    /// Ends the run loop; `main` then tells the delegate that the application terminates.
    void terminate();
    /// True once the run is to end (terminate(), or a signal while the delegate launches): a launch still running
    /// leaves out what it has not done yet (above all the window), and the loop ends the run at once.
    bool terminationPending() const;
    /// The delegate's willTerminate and its notification, once (run by `main` when the loop ends).
    void finishTermination();

    /// The run function: takes over the signals a program took from its start, else installs the SIGINT, SIGTERM
    /// and SIGHUP handlers (in a JUCE application program also the handling of a lost display), launches the
    /// delegate with the paths of the command line (every argument after the program's name), runs the main loop
    /// until the window closes, a signal arrives or the display is lost, then terminates and puts the earlier
    /// handlers back. Returns 0, 128 plus the signal that ended the run (with signals taken from the start also one
    /// that came while it terminated), or DisplayLoss::kExitDisplayLost (1). In a JUCE application program whose
    /// display cannot be opened (its server went away since the program looked) or is lost while JUCE connects, nothing
    /// is launched: one line says so and it returns 1 at once.
    static int main(int argc, char** argv, std::shared_ptr<UIApplicationDelegate> delegate);

    /// Forgets the delegate, the window, the state and a termination asked for (tests).
    void resetForTesting();

private:
    UIApplication() = default;
    static void post(const char* name);

    std::shared_ptr<UIApplicationDelegate> appDelegate;
    std::weak_ptr<UIWindow> window;
    bool receivingRemoteControlEvents = false;
    State state = State::inactive;
    bool terminated = false;
};

/// The program's entry: UIApplication::main with the delegate.
inline int UIApplicationMain(int argc, char** argv, std::shared_ptr<UIApplicationDelegate> delegate)
{
    return UIApplication::main(argc, argv, std::move(delegate));
}
