// The application object's life cycle: the window's focus and minimised state become the delegate's calls and
// their notifications, in order and once each; SIGTERM, SIGINT and SIGHUP end the run loop and terminate; a SIGHUP
// that was ignored at the start (nohup) stays ignored.
#include "platform/ui/UIApplication.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>
#include <vector>

namespace
{

class RecordingDelegate : public UIApplicationDelegate
{
public:
    bool didFinishLaunching(UIApplication&, const std::vector<std::string>& paths) override
    {
        calls.push_back("launch");
        launchPaths = paths;
        if (onLaunch)
            onLaunch();
        return true;
    }
    bool openURL(UIApplication&, const std::string& path) override
    {
        calls.push_back("open " + path);
        return path.find("missing") == std::string::npos;
    }
    void didBecomeActive(UIApplication&) override { calls.push_back("active"); }
    void willResignActive(UIApplication&) override { calls.push_back("resign"); }
    void didEnterBackground(UIApplication&) override { calls.push_back("background"); }
    void willEnterForeground(UIApplication&) override { calls.push_back("foreground"); }
    void willTerminate(UIApplication&) override { calls.push_back("terminate"); }

    std::vector<std::string> calls;
    std::vector<std::string> launchPaths;
    std::function<void()> onLaunch;
};

class UIApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UIApplication::sharedApplication().resetForTesting();
        delegate = std::make_shared<RecordingDelegate>();
        UIApplication::sharedApplication().setDelegate(delegate);
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const char* name :
             {UIApplication::didBecomeActiveNotification, UIApplication::willResignActiveNotification,
              UIApplication::didEnterBackgroundNotification, UIApplication::willEnterForegroundNotification,
              UIApplication::willTerminateNotification})
            observers.emplace_back(center, center.addObserver(name, [this](const std::string& n, const void*,
                                                                           const auto&) { posted.push_back(n); }));
    }
    void TearDown() override { UIApplication::sharedApplication().resetForTesting(); }

    std::shared_ptr<RecordingDelegate> delegate;
    std::vector<std::string> posted;
    std::vector<platform::ScopedObserver> observers;
};

TEST_F(UIApplicationTest, FocusMinimiseAndRestoreBecomeTheLifeCycleOnceEach)
{
    UIApplication& app = UIApplication::sharedApplication();
    app.windowActiveChanged(true);
    app.windowActiveChanged(true); // repeated: ignored
    EXPECT_EQ(app.applicationState(), UIApplication::State::active);
    app.windowMinimisedChanged(true); // resigns first, then enters the background
    app.windowMinimisedChanged(true);
    app.windowActiveChanged(true); // focus while minimised does not make it active
    EXPECT_EQ(app.applicationState(), UIApplication::State::background);
    app.windowMinimisedChanged(false);
    app.windowActiveChanged(true);
    app.windowActiveChanged(false);
    const std::vector<std::string> expected = {"active", "resign", "background", "foreground", "active", "resign"};
    EXPECT_EQ(delegate->calls, expected);
    const std::vector<std::string> notifications = {
        UIApplication::didBecomeActiveNotification,    UIApplication::willResignActiveNotification,
        UIApplication::didEnterBackgroundNotification, UIApplication::willEnterForegroundNotification,
        UIApplication::didBecomeActiveNotification,    UIApplication::willResignActiveNotification};
    EXPECT_EQ(posted, notifications);
}

TEST_F(UIApplicationTest, PathsFromAnotherInstanceReachOpenURLInOrder)
{
    std::vector<std::vector<std::string>> answers;
    UIApplication::sharedApplication().openPaths({"/a/one.flac", "/b/missing.flac", "/b/two"},
                                                 [&](std::vector<std::string> refused) { answers.push_back(refused); });
    const std::vector<std::string> expected = {"open /a/one.flac", "open /b/missing.flac", "open /b/two"};
    EXPECT_EQ(delegate->calls, expected);
    EXPECT_EQ(answers, std::vector<std::vector<std::string>>{{"/b/missing.flac"}})
        << "once, the paths openURL said NO to";

    // Once the application has ended, every path is refused and the delegate hears of none.
    UIApplication::sharedApplication().finishTermination();
    answers.clear();
    UIApplication::sharedApplication().openPaths({"/a/late.flac"},
                                                 [&](std::vector<std::string> refused) { answers.push_back(refused); });
    EXPECT_EQ(answers, std::vector<std::vector<std::string>>{{"/a/late.flac"}});
    EXPECT_EQ(delegate->calls.back(), "terminate") << "the delegate heard only of the termination since";
}

TEST_F(UIApplicationTest, WebAddressesOnlyCanBeOpened)
{
    UIApplication& app = UIApplication::sharedApplication();
    EXPECT_TRUE(app.canOpenURL("https://example.org/review"));
    EXPECT_FALSE(app.canOpenURL("file:///etc/passwd"));
    EXPECT_FALSE(app.openURL("javascript:alert(1)"));
    EXPECT_FALSE(UIApplication::isVoiceOverRunning());
}

TEST_F(UIApplicationTest, RemoteControlEventsFlag)
{
    UIApplication& app = UIApplication::sharedApplication();
    EXPECT_FALSE(app.isReceivingRemoteControlEvents());
    app.beginReceivingRemoteControlEvents();
    EXPECT_TRUE(app.isReceivingRemoteControlEvents());
    app.endReceivingRemoteControlEvents();
    EXPECT_FALSE(app.isReceivingRemoteControlEvents());
}

// The loop sleeps until something is due rather than looking every millisecond: a terminate() from another
// thread, later, still ends it at once through the message it posts, and a block queued after a delay runs.
TEST_F(UIApplicationTest, TheLoopWaitsForEventsAndATerminateFromAnotherThreadEndsIt)
{
    std::atomic<bool> delayedRan{false};
    delegate->onLaunch = [&delayedRan] {
        dispatch::mainQueue().after(0.05, [&delayedRan] {
            delayedRan.store(true);
            dispatch::globalQueue().after(0.05, [] { UIApplication::sharedApplication().terminate(); });
        });
    };
    char arg0[] = "virelo";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(UIApplicationMain(1, argv, delegate), 0);
    EXPECT_TRUE(delayedRan.load());
    const std::vector<std::string> expected = {"launch", "terminate"};
    EXPECT_EQ(delegate->calls, expected);
}

struct SignalCase {
    const char* name;
    int signal;
};

class UIApplicationSignalTest : public UIApplicationTest, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(UIApplicationSignalTest, EndsTheRunLoopThenTerminatesOnce)
{
    const int signal = GetParam().signal;
    // The signal arrives once the loop runs: the launch queues the raise on the main queue.
    delegate->onLaunch = [signal] { dispatch::mainQueue().async([signal] { std::raise(signal); }); };
    char arg0[] = "virelo", arg1[] = "/music/song.flac";
    char* argv[] = {arg0, arg1, nullptr};
    const int status = UIApplicationMain(2, argv, delegate);
    EXPECT_EQ(status, 128 + signal);
    const std::vector<std::string> expected = {"launch", "terminate"};
    EXPECT_EQ(delegate->calls, expected);
    EXPECT_EQ(delegate->launchPaths, std::vector<std::string>{"/music/song.flac"});
    EXPECT_EQ(posted, std::vector<std::string>{UIApplication::willTerminateNotification});
    // The handlers are gone with the run: the default disposition is back.
    struct sigaction current {
    };
    sigaction(signal, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

INSTANTIATE_TEST_SUITE_P(Signals, UIApplicationSignalTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         testsupport::byName);

// Started with SIGHUP ignored (nohup), the run leaves it so: the terminal's closing does not end it, and the
// disposition is as before once the run has ended.
TEST_F(UIApplicationTest, AHangUpIgnoredAtTheStartStaysIgnored)
{
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    delegate->onLaunch = [] {
        dispatch::mainQueue().async([] {
            std::raise(SIGHUP);
            dispatch::mainQueue().after(0.1, [] { UIApplication::sharedApplication().terminate(); });
        });
    };
    char arg0[] = "virelo";
    char* argv[] = {arg0, nullptr};
    const int status = UIApplicationMain(1, argv, delegate);
    struct sigaction after {
    };
    sigaction(SIGHUP, nullptr, &after);
    sigaction(SIGHUP, &before, nullptr);
    EXPECT_EQ(status, 0) << "ended by terminate(), not by the hang-up";
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

} // namespace
