#pragma once
// The application launched in the test process as the program launches it (the real host on a paced capture
// route, a library of its own over the sandbox's Documents), without a window and without serving sockets unless
// asked; terminated as the program terminates, except that JUCE stays up for the next test.
#include "app/main/VRLAppDelegate.h"

#include "app/services/VRLEQManager.h"
#include "app/services/VRLSettingDataManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"

#include "tests/app/host/HostTestSupport.h"

#include <functional>
#include <memory>

namespace launchtest
{

class LaunchedApp
{
public:
    /// `makeRoot` makes the key window's root screen (none: the delegate's stand-in); `adjust` changes the other
    /// options before the delegate is made.
    explicit LaunchedApp(testsupport::XdgSandbox& box, bool serve = false,
                         std::function<std::shared_ptr<UIViewController>()> makeRoot = {},
                         const std::function<void(VRLAppDelegate::Options&)>& adjust = {})
        : sandbox(box)
    {
        VRLSettingDataManager::resetSharedManagerForTesting();
        platform::UserDefaults::resetStandardForTesting();
        // The equaliser's shared model outlives a launch: it reads this launch's defaults, as a new process would.
        VRLEQManager::sharedInstance()->reloadForTesting(VRLEQManager::userPresetsFilePath());
        UIApplication::sharedApplication().resetForTesting();
        route.capture();
        library = std::make_unique<hosttest::Library>();
        VRLAppDelegate::Options options;
        options.showWindow = false;
        options.ownsJuce = false;
        options.serveConnections = serve;
        options.makeRoot = std::move(makeRoot);
        if (adjust)
            adjust(options);
        delegate = std::make_shared<VRLAppDelegate>(options);
        UIApplication::sharedApplication().setDelegate(delegate);
    }
    ~LaunchedApp() { terminate(); }

    bool launch(const std::vector<std::string>& paths = {})
    {
        const bool result = delegate->didFinishLaunching(UIApplication::sharedApplication(), paths);
        launched = true;
        waitForBackgroundWork();
        return result;
    }
    bool waitForBackgroundWork()
    {
        return hosttest::pumpUntil([this] { return delegate->pendingBackgroundWork() == 0; }, 20.0);
    }
    void terminate()
    {
        if (!launched)
            return;
        launched = false;
        waitForBackgroundWork();
        UIApplication::sharedApplication().finishTermination();
        UIApplication::sharedApplication().resetForTesting();
        VRLSettingDataManager::resetSharedManagerForTesting();
        hosttest::pump(0.02);
    }
    UIApplication& application() { return UIApplication::sharedApplication(); }

    testsupport::XdgSandbox& sandbox;
    devicetest::SessionRoute route{32.0};
    std::unique_ptr<hosttest::Library> library;
    std::shared_ptr<VRLAppDelegate> delegate;
    bool launched = false;
};

} // namespace launchtest
