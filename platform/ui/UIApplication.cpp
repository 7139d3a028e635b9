#include "platform/ui/UIApplication.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DisplayCheck.h"
#include "platform/ui/DisplayLoss.h"
#include "platform/ui/ProgramArguments.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLOpener.h"
#include "platform/ui/WindowPaint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace juce
{
// JUCE's own step of its message loop (defined with the loop for Linux): dispatches the next message, waiting in
// poll() for one when none is pending. JUCE's plug-in message thread declares it the same way.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{

// The write end of the signal pipe: the handler only writes the signal's number there (async-signal-safe).
std::atomic<int> signalPipeWrite{-1};
std::atomic<int> endingSignal{0};
// Set by terminate(): the run loop of main() ends.
std::atomic<bool> stopRequested{false};

extern "C" void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    const int fd = signalPipeWrite.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    // A wait for another program's lock (a settings write, a socket's turn) gives up: the main thread, if it is the
    // one waiting, goes on to the termination.
    platform::FileLock::signalArrived();
    errno = savedErrno;
}

// Turns SIGINT, SIGTERM and SIGHUP into a termination on the main queue: a handler writes to a pipe, a watcher
// thread reads it and queues the call. SIGHUP (the terminal the program was started from closed) is left alone when
// it was ignored at the start (nohup): whoever started the program asked for it to outlive the terminal.
class SignalWatcher
{
public:
    SignalWatcher()
    {
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            fds[0] = fds[1] = -1;
            return;
        }
        signalPipeWrite.store(fds[1]);
        struct sigaction action {
        };
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &previousInt);
        sigaction(SIGTERM, &action, &previousTerm);
        sigaction(SIGHUP, nullptr, &previousHup);
        catchesHup = previousHup.sa_handler != SIG_IGN;
        if (catchesHup)
            sigaction(SIGHUP, &action, nullptr);
        watcher = std::thread([this] { watch(); });
    }

    ~SignalWatcher()
    {
        if (fds[0] < 0)
            return;
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
        if (catchesHup)
            sigaction(SIGHUP, &previousHup, nullptr);
        signalPipeWrite.store(-1);
        const unsigned char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(fds[1], &stop, 1);
        watcher.join();
        ::close(fds[0]);
        ::close(fds[1]);
    }

private:
    void watch()
    {
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                return;
            unsigned char byte = 0;
            while (::read(fds[0], &byte, 1) == 1) {
                if (byte == 0)
                    return;
                endingSignal.store(byte);
                dispatch::mainQueue().async([] { UIApplication::sharedApplication().terminate(); });
            }
        }
    }

    int fds[2] = {-1, -1};
    struct sigaction previousInt {
    }, previousTerm{}, previousHup{};
    bool catchesHup = false;
    std::thread watcher;
};

} // namespace

UIApplication& UIApplication::sharedApplication()
{
    static UIApplication application;
    return application;
}

void UIApplication::setKeyWindow(const std::shared_ptr<UIWindow>& keyWindow)
{
    window = keyWindow;
}

bool UIApplication::openURL(const std::string& url)
{
    return platform::ui::URLOpener::openURL(url);
}

bool UIApplication::canOpenURL(const std::string& url) const
{
    return platform::ui::URLOpener::canOpenURL(url);
}

void UIApplication::post(const char* name)
{
    platform::NotificationCenter::defaultCenter().post(name);
}

void UIApplication::windowActiveChanged(bool active)
{
    if (terminated || state == State::background)
        return;
    if (active && state != State::active) {
        state = State::active;
        if (appDelegate)
            appDelegate->didBecomeActive(*this);
        post(didBecomeActiveNotification);
    } else if (!active && state == State::active) {
        if (appDelegate)
            appDelegate->willResignActive(*this);
        state = State::inactive;
        post(willResignActiveNotification);
    }
}

void UIApplication::windowMinimisedChanged(bool minimised)
{
    if (terminated)
        return;
    if (minimised && state != State::background) {
        if (state == State::active) {
            if (appDelegate)
                appDelegate->willResignActive(*this);
            post(willResignActiveNotification);
        }
        state = State::background;
        if (appDelegate)
            appDelegate->didEnterBackground(*this);
        post(didEnterBackgroundNotification);
    } else if (!minimised && state == State::background) {
        state = State::inactive;
        if (appDelegate)
            appDelegate->willEnterForeground(*this);
        post(willEnterForegroundNotification);
    }
}

void UIApplication::openPaths(const std::vector<std::string>& paths, UIApplicationDelegate::OpenedURLs done)
{
    if (terminated || !appDelegate) {
        if (done)
            done(paths);
        return;
    }
    appDelegate->openURLs(*this, paths, std::move(done));
}

void UIApplication::terminate()
{
    // The loop in main() sees the flag once the wake-up call is dispatched. JUCE's own quit is not used: it
    // cannot be undone, so a later run of the loop in the same process (tests) would end at once.
    stopRequested.store(true);
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        manager->callAsync([] {});
}

bool UIApplication::terminationPending() const
{
    return stopRequested.load() || endingSignal.load() != 0;
}

void UIApplication::finishTermination()
{
    if (terminated)
        return;
    terminated = true;
    // The program is ending: what the delegate stops waits for no lock that another process holds (a socket that
    // cannot be removed in turn is left stale), but for the settings' save as the program ends.
    platform::FileLock::programEnding();
    if (appDelegate)
        appDelegate->willTerminate(*this);
    post(willTerminateNotification);
}

int UIApplication::main(int argc, char** argv, std::shared_ptr<UIApplicationDelegate> delegate)
{
    UIApplication& application = sharedApplication();
    application.setDelegate(std::move(delegate));
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
        paths.emplace_back(argv[i]);
    endingSignal.store(0);
    stopRequested.store(false);
    const bool takenFromStart = platform::ui::TerminationSignals::taken();
    // In an application program JUCE's message manager installs a SIGINT handler of its own as it starts (a
    // keyboard break quits its loop, which would end the run as a closed window with status 0). Started before
    // the handlers below, it is theirs that stay; a program that takes the signals from its start blocks them, so
    // that JUCE's handler never runs.
    // JUCE's display connection is opened here too, so that its loss is handled from the start: JUCE then exits
    // through Xlib no more (DisplayLoss), and the loop below ends the run as a closed window does, with status 1.
    // The server may have gone since the program's display check: then nothing is launched. Without a display JUCE
    // would go on with no screen at all (a window would find no desktop to be placed on), and a display already
    // lost leaves nothing to show.
    if (juce::JUCEApplicationBase::isStandaloneApp()) {
        juce::MessageManager::getInstance();
        const char* slash = argc > 0 && argv[0] != nullptr ? std::strrchr(argv[0], '/') : nullptr;
        const std::string program = slash != nullptr ? slash + 1 : argc > 0 && argv[0] != nullptr ? argv[0] : "";
        const bool connected = platform::ui::DisplayLoss::watch(program, [&application] {
            // An X library without the exit handler ends the process once its handler returns: the end runs in it.
            platform::ui::WindowPaint::takeOverPainting(false);
            application.finishTermination();
            std::fflush(nullptr);
            ::_exit(platform::ui::DisplayLoss::kExitDisplayLost);
        });
        if (!connected) {
            std::string problem = platform::ui::DisplayCheck::problem();
            if (problem.empty()) {
                const char* display = std::getenv("DISPLAY");
                problem = std::string("cannot open display '") + (display != nullptr ? display : "") +
                          "': the window system could not be set up on it";
            }
            std::fprintf(stderr, "%s: %s\n", program.c_str(), problem.c_str());
            return platform::ui::ProgramArguments::kExitNoDisplay;
        }
        if (platform::ui::DisplayLoss::lost())
            return platform::ui::DisplayLoss::kExitDisplayLost;
    }
    {
        // The signals: taken over from the program's own taking of them when it took them from its start (a signal
        // before this ended the program at once); else caught from here on.
        std::optional<SignalWatcher> watcher;
        if (takenFromStart)
            platform::ui::TerminationSignals::handOver([](int signal) {
                endingSignal.store(signal);
                platform::FileLock::signalArrived();
                dispatch::mainQueue().async([] { UIApplication::sharedApplication().terminate(); });
            });
        else
            watcher.emplace();
        // This loop paints the windows after each event (below): JUCE's paint timer only stands by.
        platform::ui::WindowPaint::takeOverPainting(true);
        if (application.appDelegate)
            application.appDelegate->didFinishLaunching(application, paths);
        // The delegate's launch brings JUCE up; without it there is no loop to run.
        if (auto* manager = juce::MessageManager::getInstanceWithoutCreating()) {
            // Until terminate() or a quit of JUCE's loop (the window's close button). Each step sleeps in poll()
            // until a message, a timer or a window event is due (JUCE's timed loop would look every millisecond);
            // terminate() and the signal watcher post a message, so the flags are seen at once.
            while (!stopRequested.load() && endingSignal.load() == 0 && !manager->hasStopMessageBeenSent() &&
                   !platform::ui::DisplayLoss::lost()) {
                juce::dispatchNextMessageOnSystemQueue(false);
                platform::ui::WindowPaint::paintAllPendingAreas();
            }
        }
        platform::ui::WindowPaint::takeOverPainting(false);
    }
    // A signal while the application terminates is told in the status (as one that came while it ran).
    if (takenFromStart)
        platform::ui::TerminationSignals::handOver([](int signal) {
            int none = 0;
            endingSignal.compare_exchange_strong(none, signal);
            platform::FileLock::signalArrived();
        });
    application.finishTermination();
    if (platform::ui::DisplayLoss::lost())
        return platform::ui::DisplayLoss::kExitDisplayLost;
    const int signal = endingSignal.load();
    return signal != 0 ? 128 + signal : 0;
}

void UIApplication::resetForTesting()
{
    stopRequested.store(false);
    endingSignal.store(0);
    appDelegate.reset();
    window.reset();
    receivingRemoteControlEvents = false;
    state = State::inactive;
    terminated = false;
}
