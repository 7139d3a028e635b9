#include "app/main/VRLAppDelegate.h"

#include "app/main/VireloApplication.h"
#include "app/shell/VRLBrowserTheme.h"
#include "app/shell/VRLRemoteControlReceiveViewController.h"
#include "app/shell/VRLRemoteControlRouter.h"

#include "app/host/VRLHost.h"
#include "app/host/VRLHostEQControl.h"
#include "app/library/DocumentsFileCopier.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "app/library/VRLSongInfo.h"
#include "app/services/VRLCloudReporter.h"
#include "app/services/VRLDeploymentSettings.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/services/VRLOutboxWriter.h"
#include "app/services/VRLSettingController.h"
#include "app/services/VRLUsageLogger.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "engine/player/players/CAudioFilePlayerBase.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mediaplayer/NowPlayingInfoCenter.h"
#include "platform/services/CrashMarker.h"
#include "platform/services/CrashReporter.h"
#include "platform/services/RatingPrompt.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <system_error>
#include <unistd.h>

namespace
{

// Asks for a rating with an alert over the top screen: "Rate" opens the review page, the other two put it off or
// decline for good. When no screen can show it (no window, or a presentation already running) it stays
// unanswered and is not asked again in this run.
void presentRatingPrompt(UIApplication& application, std::function<void(RatingPrompt::Answer)> answer)
{
    auto window = application.keyWindow();
    if (!window || !window->rootViewController())
        return;
    UIViewController* top = window->rootViewController().get();
    while (top->presentedViewController() != nullptr)
        top = top->presentedViewController();
    const platform::Bundle& bundle = platform::Bundle::mainBundle();
    auto alert = UIAlertController::alertControllerWithTitle(bundle.localizedString("Rating Prompt Title"),
                                                             bundle.localizedString("Rating Prompt Message"),
                                                             UIAlertControllerStyleAlert);
    const auto reply = [answer](RatingPrompt::Answer value) {
        return [answer, value](UIAlertAction&) { answer(value); };
    };
    alert->addAction(UIAlertAction::actionWithTitle(bundle.localizedString("Rating Prompt Rate"),
                                                    UIAlertActionStyleDefault, reply(RatingPrompt::Answer::rate)));
    alert->addAction(UIAlertAction::actionWithTitle(bundle.localizedString("Rating Prompt Remind"),
                                                    UIAlertActionStyleDefault,
                                                    reply(RatingPrompt::Answer::remindLater)));
    alert->addAction(UIAlertAction::actionWithTitle(bundle.localizedString("Rating Prompt Decline"),
                                                    UIAlertActionStyleCancel, reply(RatingPrompt::Answer::decline)));
    top->presentViewController(alert, true);
}

std::string infoString(const char* key)
{
    const auto value = platform::Bundle::mainBundle().objectForInfoDictionaryKey(key);
    if (value)
        if (const std::string* text = value->stringIf())
            return *text;
    return {};
}

/// The folder where a handed-over folder is built before it is moved into Documents whole: beside Documents, on
/// the same file system, where the library never looks.
std::string stagingFolder()
{
    const std::string hidden = VRLApplicationPaths::hiddenDataDirectory();
    if (hidden.empty())
        return {};
    const std::string folder = hidden + "/Incoming";
    VRLApplicationPaths::ensureDirectory(folder);
    return folder;
}

/// True when `path` is `folder` or lies inside it, both with their links resolved.
bool isInsideFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error)
        return false;
    const std::filesystem::path realFolder = std::filesystem::canonical(folder, error);
    if (error)
        return false;
    auto inner = real.begin();
    for (auto outer = realFolder.begin(); outer != realFolder.end(); ++outer, ++inner)
        if (inner == real.end() || *inner != *outer)
            return false;
    return true;
}

/// Brings the key window to the user (a later start of the program, the desktop's Raise).
void bringKeyWindowToFront()
{
    if (auto window = UIApplication::sharedApplication().keyWindow())
        window->bringToFront();
}

VireloApplication* runningApplication()
{
    return dynamic_cast<VireloApplication*>(juce::JUCEApplicationBase::getInstance());
}

/// What a path handed to the application comes to.
enum class HandOver {
    refused,     ///< nothing can be read there (openURL NO)
    left,        ///< nothing to do: an empty path, a file of another type, a FIFO or device
    inDocuments, ///< already in the library's folder: the library re-reads it
    folder,      ///< its playable files are copied
    file,        ///< copied
};

/// Looks at a handed-over path: reads no state of the application, so any thread may. `readsFile` opens a file
/// with a reader, which reads its header (and the whole of a FLAC stream whose header gives no length).
HandOver examineHandedPath(const std::string& path, const std::string& documents,
                           const std::function<bool(const std::string&)>& readsFile)
{
    if (path.empty())
        return HandOver::left;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return HandOver::refused;
    const bool folder = std::filesystem::is_directory(status);
    // What cannot be read is refused here, so that whoever handed it over hears of it.
    if (::access(path.c_str(), folder ? (R_OK | X_OK) : R_OK) != 0)
        return HandOver::refused;
    if (isInsideFolder(path, documents))
        return folder || VRLDocumentsFileMonitor::supportsFile(path) ? HandOver::inDocuments : HandOver::left;
    if (folder)
        return HandOver::folder;
    if (!VRLDocumentsFileMonitor::supportsFile(path) || !std::filesystem::is_regular_file(status))
        return HandOver::left; // unsupported files, FIFOs and devices stay where they are
    // A file that only bears an audio file's name is refused, so that whoever handed it over hears of it.
    return readsFile(path) ? HandOver::file : HandOver::refused;
}

/// Starts what a handed-over path comes to on the global queue; `counter` counts the blocks until they end.
void carryOutHandOver(HandOver what, const std::string& path, const std::string& documents,
                      const std::function<bool(const std::string&)>& readsFile,
                      const std::shared_ptr<std::atomic<int>>& counter)
{
    switch (what) {
    case HandOver::refused:
    case HandOver::left:
        return;
    case HandOver::inDocuments:
        // Nothing is copied (the library would list it twice). The library re-reads Documents, so it lists the
        // file or folder where it is.
        ++*counter;
        dispatch::globalQueue().async([counter] {
            VRLDocumentsFileMonitor::sharedInstance().fetch();
            --*counter;
        });
        return;
    case HandOver::folder:
        // A folder may be large: its playable files are copied on the global queue, then the library re-reads
        // Documents. Files the player cannot play stay where they are, as handed-over single files do; those that
        // bear an audio file's name but that no reader opens are named, as paths that cannot be read are.
        ++*counter;
        dispatch::globalQueue().async([path, documents, readsFile, counter] {
            std::vector<std::string> refused;
            DocumentsFileCopier::copyFolder(path, documents, stagingFolder(),
                                            [&refused, &readsFile](const std::string& file) {
                                                if (!VRLDocumentsFileMonitor::supportsFile(file))
                                                    return false;
                                                if (readsFile(file))
                                                    return true;
                                                refused.push_back(file);
                                                return false;
                                            });
            for (const std::string& file : refused)
                std::fprintf(stderr, "virelo: cannot read %s\n", file.c_str());
            VRLDocumentsFileMonitor::sharedInstance().fetch();
            --*counter;
        });
        return;
    case HandOver::file:
        // The copy reaches the library through the Documents monitor's own change detection.
        ++*counter;
        dispatch::globalQueue().async([path, documents, counter] {
            DocumentsFileCopier::copyFile(path, documents);
            --*counter;
        });
        return;
    }
}

} // namespace

VRLAppDelegate::VRLAppDelegate(Options opts) : options(opts) {}

VRLAppDelegate::~VRLAppDelegate()
{
    stopServing();
}

std::string VRLAppDelegate::applicationVersionText()
{
    return infoString("CFBundleShortVersionString") + " (" + infoString("CFBundleVersion") + ")";
}

std::filesystem::path VRLAppDelegate::crashMarkerPath()
{
    const std::string hidden = VRLApplicationPaths::hiddenDataDirectory();
    return hidden.empty() ? std::filesystem::path() : std::filesystem::path(hidden) / "running.marker";
}

std::shared_ptr<UIViewController> VRLAppDelegate::makeRootViewController() const
{
    if (options.makeRoot)
        if (auto root = options.makeRoot())
            return root;
    // A receiving screen in the browser theme's background where no root screen is given: the remote-control
    // commands reach the host through it from the start.
    auto root = std::make_shared<VRLRemoteControlReceiveViewController>();
    root->view()->setBackgroundColor(VRLBrowserTheme::backgroundColor());
    return root;
}

bool VRLAppDelegate::didFinishLaunching(UIApplication& application, const std::vector<std::string>& paths)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const VRLDeploymentSettings deployment = VRLDeploymentSettings::loadDefault();

    // 1. The crash reporter: an unclean end of the last run becomes an internal-error record in the local outbox
    // when the user allowed reports. It is kept whatever the network, unlike the backend records, which are dropped
    // while the network cannot be reached.
    step("crash reporter");
    if (const auto marker = crashMarkerPath(); !marker.empty()) {
        runMarked = true;
        CrashReporter::startRun(marker, VRLCloudReporter::isAnalyticsAllowed(defaults),
                                {uncleanExitErrorName, 0, VRLCloudReporter::versionString()},
                                VRLOutboxWriter::defaultOutboxPath());
    }
    // 2.
    step("application version");
    defaults.setObject(platform::PropertyValue(applicationVersionText()), applicationVersionKey);
    // 3. The backend client is the local outbox.
    step("backend client");
    VRLCloudReporter::sharedInstance()->setApplicationId(deployment.backendApplicationId, deployment.backendClientKey);
    // 4. Push notifications: there is no push service on this platform.
    step("push notifications");
    // 5.
    step("usage session");
    VRLUsageLogger::sharedInstance()->startSession();
    // 6.
    step("DSD alert reset");
    defaults.setBool(false, dsdAlertDisplayedKey);
    // 7. JUCE's message manager: made here unless the run (UIApplication::main) has made it already.
    step("message manager");
    juce::MessageManager::getInstance();
    // A signal while the launch runs ends the run once the loop runs, which it then does at once: what the launch
    // has not done yet is left out, the window above all.
    if (application.terminationPending())
        return true;
    // 8. The application object opens the main window, which becomes the key window.
    step("application object");
    VireloApplication::setShowsWindow(options.showWindow);
    auto* app = new VireloApplication();
    app->initialise({});
    // 9 to 12 depend on each other: the host's constructor reads the settings, the equaliser model asks the host,
    // and the load restores the device and the host.
    step("settings controller");
    VRLSettingController::createInstance();
    step("host");
    VRLHost::acquireInstance();
    step("equaliser model");
    VRLHostEQControl::connectSharedModel();
    step("settings load");
    VRLSettingController::getInstance()->load();
    // (The settings are saved at the end only once they were loaded: steps 9 to 12 are not parted.)
    if (application.terminationPending())
        return true;
    // 13.
    step("root view");
    if (auto window = application.keyWindow())
        window->setRootViewController(makeRootViewController());
    if (application.terminationPending())
        return true;
    // 14.
    step("library setup");
    ++copiesInFlight;
    dispatch::globalQueue().async([counter = copies] {
        HighResolutionSongLibrary::sharedInstance().setupLibrary();
        (void)VRLDocumentsFileMonitor::sharedInstance().retrieve();
        --*counter;
    });
    // Import copies a killed run left in the document picker's inbox would stay in the cache for good. This is the
    // one running player (it holds the instance lock), so no other process is making copies there.
    ++copiesInFlight;
    dispatch::globalQueue().async([counter = copies] {
        UIDocumentPickerViewController::removeInboxLeftovers();
        --*counter;
    });
    // 15.
    step("rating prompt");
    RatingPrompt::Settings rating;
    rating.reviewAddress = deployment.reviewAddress;
    ratingPrompt = std::make_unique<RatingPrompt>(
        defaults, rating,
        [&application](std::function<void(RatingPrompt::Answer)> answer) {
            presentRatingPrompt(application, std::move(answer));
        },
        [&application](const std::string& address) { application.openURL(address); });
    ratingPrompt->appLaunched(true);

    if (options.serveConnections)
        startServing();
    if (!paths.empty())
        openURLs(application, paths, [](const std::vector<std::string>& refused) {
            for (const std::string& path : refused)
                std::fprintf(stderr, "virelo: cannot read %s\n", path.c_str());
        });
    // 16.
    return true;
}

void VRLAppDelegate::startServing()
{
    // Remotes (virelo-watch, virelo-cli watch) reach the player through the watch bridge.
    watch = VRLAppleWatchController::sharedInstance();
    watch->observeHostAndEqualiser();
    if (std::string error; !watch->startServing(&error))
        std::fprintf(stderr, "virelo: the watch bridge is not served: %s\n", error.c_str());
    // A later `virelo [FILE...]` hands its files to this instance and brings its window to the front.
    handOff = std::make_unique<platform::ui::ApplicationHandOff>(
        [](const std::vector<std::string>& paths, platform::ui::ApplicationHandOff::OpenReply reply) {
            UIApplication::sharedApplication().openPaths(paths, std::move(reply));
        },
        bringKeyWindowToFront);
    if (std::string error; !handOff->serve(platform::ui::ApplicationHandOff::defaultSocketPath(), &error)) {
        std::fprintf(stderr, "virelo: files cannot be handed over from other instances: %s\n", error.c_str());
        handOff.reset();
    }
    // The desktop's media widgets may ask for the window too (MPRIS Raise, on the bus thread), and end the player as
    // the window's close button does (MPRIS Quit).
    if (platform::NowPlayingInfoCenter* center = platform::NowPlayingInfoCenter::defaultCenter()) {
        center->setRaiseHandler([] { dispatch::mainQueue().async(bringKeyWindowToFront); });
        center->setQuitHandler([] {
            platform::FileLock::programEnding(); // a wait for another program's lock under way gives up
            dispatch::mainQueue().async([] { UIApplication::sharedApplication().terminate(); });
        });
        answersDesktop = true;
    }
    // The desktop's media keys and widgets: through the receiving screen on top, else to the host directly.
    if (VRLHost::getInstance() != nullptr) {
        remoteToken = platform::RemoteCommandCenter::shared().beginReceivingRemoteControlEvents(
            [](const platform::RemoteControlEvent& event) {
                VRLHost* host = VRLHost::getInstance();
                if (host == nullptr)
                    return;
                CAudioFilePlayerBase* player = host->getCurrentPlayer();
                const double songSeconds = player != nullptr ? player->trackLength(player->getCurrentTrack()) : 0.0;
                VRLRemoteControlRouter::route(event, *host, songSeconds);
            });
        receivingRemote = true;
    }
}

void VRLAppDelegate::stopServing()
{
    if (receivingRemote) {
        platform::RemoteCommandCenter::shared().endReceivingRemoteControlEvents(remoteToken);
        receivingRemote = false;
    }
    handOff.reset();
    if (answersDesktop) {
        if (platform::NowPlayingInfoCenter* center = platform::NowPlayingInfoCenter::defaultCenter()) {
            center->setRaiseHandler({});
            center->setQuitHandler({});
        }
        answersDesktop = false;
    }
    if (watch) {
        watch->stopServing();
        watch.reset();
    }
}

std::function<bool(const std::string&)> VRLAppDelegate::fileCheck() const
{
    if (options.readsFile)
        return options.readsFile;
    return [](const std::string& path) { return VRLDocumentsFileMonitor::readsFile(path); };
}

bool VRLAppDelegate::openURL(UIApplication&, const std::string& path)
{
    const std::string documents = VRLApplicationPaths::documentsDirectory();
    const auto readsFile = fileCheck();
    const HandOver what = examineHandedPath(path, documents, readsFile);
    carryOutHandOver(what, path, documents, readsFile, copies);
    return what != HandOver::refused;
}

void VRLAppDelegate::openURLs(UIApplication&, const std::vector<std::string>& paths, OpenedURLs done)
{
    // The whole look at the paths runs on the global queue: the main thread (the window) goes on meanwhile, and
    // whoever handed them over hears once it is done.
    ++*copies;
    dispatch::globalQueue().async([paths, documents = VRLApplicationPaths::documentsDirectory(),
                                   readsFile = fileCheck(), counter = copies, done = std::move(done)] {
        std::vector<std::string> refused;
        for (const std::string& path : paths) {
            const HandOver what = examineHandedPath(path, documents, readsFile);
            if (what == HandOver::refused)
                refused.push_back(path);
            carryOutHandOver(what, path, documents, readsFile, counter);
        }
        if (done)
            done(std::move(refused));
        --*counter;
    });
}

void VRLAppDelegate::handleWatchKitExtensionRequest(const VRLAppleWatchController::Dictionary& request,
                                                    const VRLAppleWatchController::ReplyBlock& reply)
{
    VRLAppleWatchController::sharedInstance()->handleWatchKitExtensionRequest(request, reply);
}

void VRLAppDelegate::didEnterBackground(UIApplication&)
{
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->save();
    if (VireloApplication* app = runningApplication())
        app->suspended();
    // A playing or scanning player keeps the output running in the background; from now on the card is let go
    // whenever the player comes to rest, also when it plays now and pauses or ends later.
    if (VRLHost* host = VRLHost::getInstance()) {
        if (CAudioFilePlayerBase* player = host->getCurrentPlayer(); player == nullptr || !player->isActive())
            host->stopAudioOutput();
        host->setReleaseOutputWhenIdle(true);
    }
}

void VRLAppDelegate::willEnterForeground(UIApplication&)
{
    VRLHost* host = VRLHost::getInstance();
    if (host != nullptr)
        host->setReleaseOutputWhenIdle(false);
    VRLAudioDeviceManager* manager = host != nullptr ? VRLAudioDeviceManager::getInstance() : nullptr;
    if (manager != nullptr && (manager->getCurrentDevice() == nullptr || !manager->isDeviceStarted())) {
        float songRate = 44100.0f;
        if (host->hasCurrentSong()) {
            const VRLSongInfo info(host->getCurrentSongIdentifier());
            if (info.sampleRate() > 0)
                songRate = static_cast<float>(info.sampleRate());
        }
        (void)manager->resumeForCurrentRoute(host->isSynchronizeSampleRate(), songRate);
        if (host->isSynchronizeSampleRate())
            host->setSynchronizeSampleRate(true);
    }
    if (VireloApplication* app = runningApplication())
        app->resumed();
    if (ratingPrompt)
        ratingPrompt->appEnteredForeground(true);
}

void VRLAppDelegate::willTerminate(UIApplication&)
{
    stopServing();
    // The bus connection goes while JUCE and its libraries still run.
    VRLNowPlayingInfoManager::shutDown();
    // The application object saves the settings as it shuts down once they were loaded. A launch cut short before
    // (a signal) still has its own changes to write: the store's save as the program ends makes them, in the one
    // wait for the lock of the end.
    const bool settingsSaveAhead = VRLSettingController::getInstance() != nullptr;
    if (auto* app = juce::JUCEApplicationBase::getInstance()) {
        app->shutdownApp();
        delete app;
    }
    if (!settingsSaveAhead) {
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        defaults.beginExitSave();
        defaults.synchronizeBeforeExit();
    }
    ratingPrompt.reset();
    if (const auto marker = crashMarkerPath(); runMarked && !marker.empty())
        CrashMarker::endRun(marker);
    if (options.ownsJuce) {
        dispatch::shutdown();
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
}
