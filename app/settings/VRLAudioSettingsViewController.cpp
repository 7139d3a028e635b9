/*
 * Shows the audio settings as a two-section table, applies chosen values and runs the song
 * library's re-scan under a covering overlay. One running row number, counted across the sections,
 * picks a setting's name, current text, choices and apply branch. A tap on a playback row pushes a
 * value list, whose handler calls valueChanged; that finds the choice again by its text, applies
 * it, and has finish refresh both screens from what the services now report. A re-scan's overlay
 * is lifted through endReload, whichever of the report, the timer or the screen's return comes
 * first.
 */
#include "app/settings/VRLAudioSettingsViewController.h"

#include "app/host/VRLHost.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "app/services/VRLDeploymentSettings.h"
#include "app/services/VRLHostNotificationReceiver.h"
#include "app/services/VRLSampleRateList.h"
#include "app/services/VRLSettingController.h"
#include "app/services/VRLUsageLogger.h"
#include "app/shell/VRLBrowserTheme.h"
#include "engine/foundation/util/FormatHelpers.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"

#include <algorithm>

namespace
{

// Chosen values and section titles are later compared as localized texts, so the place that makes
// a text and the place that compares it must use the same key.
std::string localized(const std::string& key)
{
    return platform::Bundle::mainBundle().localizedString(key);
}

// Usage events of the playback rows, by parameter index ("SettingBufferSize" is written without a blank, as the
// analytics data knows it).
const char* const kRowEvents[] = {"Setting OutputChannels",     "Setting SampleRate",    "SettingBufferSize",
                                  "Setting RealTimeConversion", "Setting VolumeControl", "Setting ResumePlayback"};

const UIColor kHighlightedTitleColor = UIColor::colorWithRed(120 / 255.0, 207 / 255.0, 247 / 255.0, 1);

} // namespace

VRLAudioSettingsViewController::VRLAudioSettingsViewController()
{
    setTitle(localized("Setting"));
    // selectTableByIndex tells the sections apart by these localized titles, so the keys here and
    // there must stay the same.
    sections = {localized("Playback Setting"), localized("Other")};
    // One inner list per entry of sections. The rows are numbered by the sizes of these lists: the
    // first section holds numbers 0 to 5, the second 6 and 7.
    params = {{0, 1, 2, 3, 4, 5}, {0, 1}};
}

VRLAudioSettingsViewController::~VRLAudioSettingsViewController()
{
    // A delayed checkReload captures a plain this and must not fire after destruction; the same
    // holds for the two observers' callbacks.
    cancelPreviousPerformRequests();
    deviceObserver.reset();
    refreshObserver.reset();
    if (table != nullptr) {
        // The table is shared with the view tree and may outlive the screen, so it must not keep
        // pointing here.
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

// ---- Formatters ----

std::string VRLAudioSettingsViewController::sampleRateFormatString(double rate)
{
    // valueChanged finds the chosen rate by comparing this text. If two offered rates were
    // formatted alike, the first one would be taken.
    return formatSampleRate(rate, true).toStdString();
}

std::string VRLAudioSettingsViewController::bufferSizeFormatString(int frames)
{
    // For 512 frames this gives "512", a blank and the localized word. valueChanged matches the
    // same text to get back to the number.
    return std::to_string(frames) + " " + localized("Samples");
}

std::string VRLAudioSettingsViewController::conversionTypeString(bool highQuality)
{
    return localized(highQuality ? "High Quality" : "Light Load");
}

std::string VRLAudioSettingsViewController::conversionVolumeTypeString(bool internal)
{
    return localized(internal ? "Internal" : "iPhone");
}

std::string VRLAudioSettingsViewController::conversionResumePlaybackTypeString(bool on)
{
    return localized(on ? "Resume Playback On" : "Resume Playback Off");
}

std::string VRLAudioSettingsViewController::automaticString()
{
    return localized("Auto");
}

std::string VRLAudioSettingsViewController::dsdOutputString()
{
    return localized("DSD Output");
}

// ---- Rows ----

NSInteger VRLAudioSettingsViewController::retrieveParameterIndex(const NSIndexPath& indexPath)
{
    // Adds the sizes of the sections before this one to the row. Section 1, row 1 gives 6 + 1 = 7,
    // the last entry of the names in retrieveParameterName. The second loop condition keeps a
    // section number that is too large from reading past params.
    NSInteger index = 0;
    for (NSInteger section = 0; section < indexPath.section() && section < static_cast<NSInteger>(params.size());
         ++section)
        index += static_cast<NSInteger>(params[static_cast<size_t>(section)].size());
    return index + indexPath.row();
}

std::string VRLAudioSettingsViewController::retrieveParameterName(NSInteger index)
{
    // The order must follow the parameter numbers, since the number is used directly as the index.
    static const char* const keys[] = {"Output Channels", "Sample Rate",     "Buffer Size", "Real-Time Conversion",
                                       "Volume Control",  "Resume Playback", "FAQ",         "Write Review"};
    if (index < 0 || index > WriteReview)
        return {};
    return localized(keys[index]);
}

std::string VRLAudioSettingsViewController::currentValueText(NSInteger index)
{
    // Manager, host and device are fetched anew at each call and may each be null. Without them
    // the output row is empty, the rate and buffer rows show 0, and the two-way settings show
    // their false text.
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    VRLHost* host = VRLHost::getInstance();
    juce::iOSAudioDSDIODevice* device = manager != nullptr ? manager->getCurrentDevice() : nullptr;
    switch (index) {
    case OutputChannels: {
        if (manager == nullptr)
            return {};
        const std::vector<std::string> names = manager->getOutputPairNames();
        const int pair = manager->getOutputPair();
        // The pair number is an index into the names just read; one that does not fit them gives
        // an empty text instead of a read outside the vector.
        if (pair < 0 || pair >= static_cast<int>(names.size()))
            return {};
        return names[static_cast<size_t>(pair)];
    }
    case SampleRate: {
        // The count is 0 without a host, so the test for two rates also proves the host non-null
        // for the call after it. Two is also the least number with which collectValueStrings
        // offers the automatic entry; with a single rate the device's own rate is shown even when
        // synchronizing is on.
        const size_t rates = host != nullptr ? host->getSelectableSampleRates().size() : 0;
        if (rates >= 2 && host->isSynchronizeSampleRate())
            return automaticString();
        return sampleRateFormatString(device != nullptr ? device->getCurrentSampleRate() : 0.0);
    }
    case BufferSize:
        return bufferSizeFormatString(device != nullptr ? device->getCurrentBufferSizeSamples() : 0);
    case RealTimeConversion:
        // collectValueStrings makes the same test and then offers this one text alone. Both must
        // agree, so that the row's text is found in its list.
        if (device != nullptr && device->getCurrentSampleRate() >= lowestDsdRate)
            return dsdOutputString();
        return conversionTypeString(host != nullptr && host->isHighQualityConversion());
    case VolumeControl:
        return conversionVolumeTypeString(host != nullptr && host->isMasterVolumeEnabled());
    case ResumePlayback: {
        VRLSettingController* settings = VRLSettingController::getInstance();
        return conversionResumePlaybackTypeString(settings != nullptr && settings->getResumePlayback());
    }
    case Faq:
        return localized("NELTO app Help Center");
    case WriteReview:
        return localized("App Store");
    default:
        return {};
    }
}

std::string VRLAudioSettingsViewController::retrieveValueName(NSInteger index)
{
    // A device rate outside the offered list (one the device no longer offers) is shown as it is: the row tells
    // the rate the device runs at, and the value list then marks none of its choices.
    return currentValueText(index);
}

std::vector<std::string> VRLAudioSettingsViewController::collectValueStrings(NSInteger index)
{
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    VRLHost* host = VRLHost::getInstance();
    // Stays empty when the needed service is missing and for the rows of the second section.
    // isParamEnabled counts these entries, so an empty list or a single entry switches a playback
    // row off where the count decides.
    std::vector<std::string> values;
    switch (index) {
    case OutputChannels:
        if (manager != nullptr)
            values = manager->getOutputPairNames();
        break;
    case SampleRate:
        if (host != nullptr) {
            const std::vector<double> rates = host->getSelectableSampleRates();
            for (double rate : rates)
                values.push_back(sampleRateFormatString(rate));
            // The automatic entry comes last and only when there is something to choose between:
            // one rate gives one entry, two rates give three.
            if (rates.size() >= 2)
                values.push_back(automaticString());
        }
        break;
    case BufferSize:
        if (manager != nullptr)
            for (int frames : manager->getBufferSizes())
                values.push_back(bufferSizeFormatString(frames));
        break;
    case RealTimeConversion: {
        juce::iOSAudioDSDIODevice* device = manager != nullptr ? manager->getCurrentDevice() : nullptr;
        if (device != nullptr && device->getCurrentSampleRate() >= lowestDsdRate)
            values = {dsdOutputString()};
        else
            values = {conversionTypeString(false), conversionTypeString(true)};
        break;
    }
    case VolumeControl:
        values = {conversionVolumeTypeString(false), conversionVolumeTypeString(true)};
        break;
    case ResumePlayback:
        values = {conversionResumePlaybackTypeString(false), conversionResumePlaybackTypeString(true)};
        break;
    default:
        break;
    }
    return values;
}

std::vector<std::string> VRLAudioSettingsViewController::collectEnableStrings(NSInteger index)
{
    // Only sample rates can be listed without being choosable. For the other settings the two
    // lists are equal, so no row of theirs is dimmed.
    if (index != SampleRate)
        return collectValueStrings(index);
    VRLHost* host = VRLHost::getInstance();
    std::vector<std::string> enables;
    if (host == nullptr)
        return enables;
    const std::vector<double> valid = VRLSampleRateList::validateSampleRateList(host->getSelectableSampleRates());
    for (double rate : valid)
        enables.push_back(sampleRateFormatString(rate));
    // Counts the validated rates, whereas collectValueStrings counts the selectable ones. With
    // three selectable rates of which one is valid, the automatic entry is listed but dimmed.
    if (valid.size() >= 2)
        enables.push_back(automaticString());
    return enables;
}

bool VRLAudioSettingsViewController::isParamEnabled(NSInteger index)
{
    // The help and review rows lead somewhere only when the deployment gives their addresses.
    if (index == Faq)
        return !helpAddress.empty();
    if (index == WriteReview)
        return !reviewAddress.empty();
    // Both settings have two fixed values, so they need no count.
    if (index == VolumeControl || index == ResumePlayback)
        return true;
    if (index < 0 || index > WriteReview)
        return false;
    // A single choice, or none, leaves nothing to choose. At a DSD rate the conversion row has one
    // entry and is therefore off.
    return collectValueStrings(index).size() > 1;
}

// ---- Selecting and applying ----

void VRLAudioSettingsViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    const NSInteger index = retrieveParameterIndex(indexPath);
    const size_t section = static_cast<size_t>(indexPath.section());
    const std::string sectionTitle = section < sections.size() ? sections[section] : std::string();
    // Tested again at the tap, because the device and its choices may have changed since the cell
    // was set up.
    if (!isParamEnabled(index))
        return;
    if (sectionTitle == localized("Playback Setting")) {
        // The event table read below has entries for 0 to ResumePlayback only, so no other number
        // may get past here.
        if (index < 0 || index > ResumePlayback)
            return;
        auto list = std::make_shared<VRLAudioSettingsValueSelectViewController>();
        // The list's view is not loaded yet, so these setters only store; the table reads the
        // texts when it first fills.
        list->setParamIndex(index);
        list->setTitle(retrieveParameterName(index));
        list->setCurrentValue(retrieveValueName(index));
        list->setEnables(collectEnableStrings(index));
        list->setValues(collectValueStrings(index));
        // The list's handler holds the screen; the screen holds the list weakly.
        auto self = std::static_pointer_cast<VRLAudioSettingsViewController>(shared_from_this());
        list->setSelectionHandler(
            [self](NSInteger param, const std::string& value) { self->valueChanged(param, value); });
        if (UINavigationController* navigation = navigationController())
            navigation->pushViewController(list, true);
        // finish reaches the pushed list through this and skips it once the list is gone.
        child = list;
        VRLUsageLogger::sharedInstance()->reportEvent(kRowEvents[index]);
    } else if (sectionTitle == localized("Other")) {
        if (index != Faq && index != WriteReview)
            return;
        // The address read from the deployment settings as the screen appeared (the row is enabled only with one).
        // Whether the browser opens is not examined.
        UIApplication::sharedApplication().openURL(index == Faq ? helpAddress : reviewAddress);
        VRLUsageLogger::sharedInstance()->reportEvent(index == Faq ? "Setting Faq" : "Setting WriteReview");
    }
}

void VRLAudioSettingsViewController::readDeploymentAddresses()
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Loading runs on a background queue so that it does not hold up the main thread. The screen's
    // fields are written in the inner block alone, on the main queue.
    dispatch::globalQueue().async([weak] {
        const VRLDeploymentSettings deployment = VRLDeploymentSettings::loadDefault();
        // The addresses are copied into the block, since deployment ends with the background
        // block.
        dispatch::mainQueue().async([weak, help = deployment.helpAddress, review = deployment.reviewPageURL()] {
            auto self = std::static_pointer_cast<VRLAudioSettingsViewController>(weak.lock());
            if (self == nullptr)
                return;
            self->helpAddress = help;
            self->reviewAddress = review;
            self->addressesRead = true;
            // isParamEnabled decides the help and review rows by these addresses, so their arrows
            // and touches change only once the rows are set up again.
            if (self->table != nullptr)
                self->table->reloadData();
        });
    });
}

void VRLAudioSettingsViewController::finish(NSInteger index)
{
    if (table != nullptr)
        table->reloadData();
    if (auto list = child.lock()) {
        // The text is read back from the services instead of taking the tapped one, so a change
        // that did not take effect shows the value still in force.
        list->setCurrentValue(retrieveValueName(index));
        list->setValues(collectValueStrings(index));
    }
}

void VRLAudioSettingsViewController::valueChanged(NSInteger index, const std::string& value)
{
    // Reached from the value list's handler and a second time from otherButtonPushed. The output,
    // rate and buffer branches look the text up among the current choices and leave without a
    // change or a refresh when it is no longer there.
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    VRLHost* host = VRLHost::getInstance();
    switch (index) {
    case OutputChannels: {
        if (manager == nullptr)
            return;
        const std::vector<std::string> names = manager->getOutputPairNames();
        const auto found = std::find(names.begin(), names.end(), value);
        if (found == names.end())
            return;
        // The position in the names is the pair number, so the third name sets pair 2.
        // currentValueText reads it back the same way.
        manager->setOutputPair(static_cast<int>(found - names.begin()));
        finish(index);
        return;
    }
    case SampleRate: {
        if (host == nullptr)
            return;
        const bool automatic = value == automaticString();
        // candidate only decides whether the warning is due; the rate to apply is looked up again
        // further down.
        double candidate = automaticCandidateRate;
        if (!automatic) {
            for (double rate : host->getSelectableSampleRates())
                if (sampleRateFormatString(rate) == value) {
                    candidate = rate;
                    break;
                }
        }
        // The automatic choice and rates from lowestDsdRate up need the warning acknowledged once.
        // Nothing is applied on this pass: showDsdAlert returns at once, and its OK button stores
        // the flag and calls valueChanged again with the same text, which then gets past this
        // test.
        if ((automatic || candidate >= lowestDsdRate) && !isAlreadyDsdAlertDisplayed()) {
            showDsdAlert(value);
            return;
        }
        if (automatic) {
            host->setSynchronizeSampleRate(true);
            finish(index);
            return;
        }
        for (double rate : host->getSelectableSampleRates())
            if (sampleRateFormatString(rate) == value) {
                // Without this the row would go on showing the automatic text while a fixed rate
                // is in force, because currentValueText tests the synchronize setting before it
                // looks at the device.
                host->setSynchronizeSampleRate(false);
                host->applyOutputSampleRate(rate);
                finish(index);
                return;
            }
        return;
    }
    case BufferSize: {
        if (manager == nullptr)
            return;
        for (int frames : manager->getBufferSizes())
            if (bufferSizeFormatString(frames) == value) {
                // The match is exact, through the same formatter that filled the list, so the
                // number set is one the manager itself offered.
                manager->setBufferSize(frames);
                finish(index);
                return;
            }
        return;
    }
    case RealTimeConversion: {
        if (host == nullptr)
            return;
        // Read before the setter so that the two states can be compared. The device is restarted
        // only when the setting really changed, and choosing the value already in force does not
        // interrupt it.
        const bool old = host->isHighQualityConversion();
        // Only the true text switches this on; any other text counts as false. The volume and
        // resume settings below work the same way.
        host->setHighQualityConversion(value == conversionTypeString(true));
        if (host->isHighQualityConversion() != old && manager != nullptr)
            manager->restartDevice(false);
        finish(index);
        return;
    }
    case VolumeControl:
        if (host == nullptr)
            return;
        host->setMasterVolumeEnabled(value == conversionVolumeTypeString(true));
        finish(index);
        return;
    case ResumePlayback: {
        VRLSettingController* settings = VRLSettingController::getInstance();
        if (settings == nullptr)
            return;
        const bool on = value == conversionResumePlaybackTypeString(true);
        // Switching resuming off wipes what would be resumed before the flag is stored. Switching
        // it on stores the flag alone and leaves the song, the orders and the position as they
        // are.
        if (!on) {
            // One default record (no song, empty playlist) in place of the song, the orders and the position.
            const VRLSongIdentifier none;
            settings->setCurrentTimeBarPosition(0.0f);
            settings->setSongOrder({none});
            settings->setShuffledSongOrder({none});
            settings->setCurrentSongInfo(none);
        }
        settings->setResumePlayback(on);
        finish(index);
        return;
    }
    default:
        return;
    }
}

// ---- The DSD-over-PCM warning ----

bool VRLAudioSettingsViewController::isAlreadyDsdAlertDisplayed()
{
    // A key that was never stored reads as false, so the warning appears until it has been
    // accepted once.
    return platform::UserDefaults::standard().boolForKey(dsdAlertDisplayedKey);
}

void VRLAudioSettingsViewController::setDsdAlertUserDefault(bool displayed)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setBool(displayed, dsdAlertDisplayedKey);
    defaults.synchronize();
}

void VRLAudioSettingsViewController::otherButtonPushed(const std::string& value)
{
    // Goes through the whole sample rate branch again, so the rate is looked up in the list as it
    // is now, not as it was when the warning opened.
    valueChanged(SampleRate, value);
}

void VRLAudioSettingsViewController::showDsdAlert(const std::string& value)
{
    auto dialog = UIAlertController::alertControllerWithTitle(
        localized("DoP Alert Title"), localized("DoP Alert Message"), UIAlertControllerStyleAlert);
    // The buttons may be tapped long after this method returned. They therefore hold the screen
    // weakly, and the OK action keeps its own copy of the text instead of the caller's reference.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    dialog->addAction(UIAlertAction::actionWithTitle(
        localized("DoP Alert Ok"), UIAlertActionStyleDefault, [weak, value](UIAlertAction&) {
            auto self = std::static_pointer_cast<VRLAudioSettingsViewController>(weak.lock());
            if (self == nullptr)
                return;
            // Stored before the value is applied again; in the other order valueChanged would find
            // the flag unset and open the warning once more.
            self->setDsdAlertUserDefault(true);
            self->otherButtonPushed(value);
        }));
    dialog->addAction(UIAlertAction::actionWithTitle(
        localized("DoP Alert Cancel"), UIAlertActionStyleDefault, [weak](UIAlertAction&) {
            auto self = std::static_pointer_cast<VRLAudioSettingsViewController>(weak.lock());
            if (self != nullptr)
                self->cancelButtonPushed();
        }));
    alert = dialog;
    presentViewController(dialog, true);
}

// ---- Notifications and the re-scan ----

void VRLAudioSettingsViewController::outputDeviceChanged()
{
    // The notification may arrive on another thread, so the table is touched only in the block on
    // the main queue. An open value list needs no care here: it observes the same notification and
    // pops itself.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    dispatch::mainQueue().async([weak] {
        auto self = std::static_pointer_cast<VRLAudioSettingsViewController>(weak.lock());
        if (self != nullptr && self->table != nullptr)
            self->table->reloadData();
    });
}

void VRLAudioSettingsViewController::allSongsRefreshed()
{
    // The state of the overlay belongs to the main queue, so even the test of reloading waits
    // until the block runs there.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    dispatch::mainQueue().async([weak] {
        auto self = std::static_pointer_cast<VRLAudioSettingsViewController>(weak.lock());
        // A report while the re-scan still runs (another one's) leaves the overlay: its own report follows.
        if (self != nullptr && self->reloading && !self->rescanRunning())
            self->endReload();
    });
}

void VRLAudioSettingsViewController::reloadButtonPushed()
{
    // A second tap while the overlay is up changes nothing, so this screen has at most one overlay
    // and one timer.
    if (reloading)
        return;
    reloading = true;

    UIView& root = *view();
    // Covers the whole view and is added last, so it lies above the table and the buttons and
    // takes their touches while the re-scan runs.
    overlay = UIView::create(root.bounds());
    overlay->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    overlay->setClipsToBounds(true);
    overlay->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    spinner = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleWhiteLarge);
    spinner->setHidesWhenStopped(true);
    const CGRect bounds = overlay->bounds();
    spinner->setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
    // Flexible margins on all four sides keep the spinner centred when the overlay changes size.
    spinner->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                 UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    overlay->addSubview(spinner);
    root.addSubview(overlay);
    spinner->startAnimating();

    // The library's re-scan ends in "VRLHiResSongsAllSongsRefreshed". Should that report be missed, the backstop
    // ends the overlay once the re-scan no longer runs; never while it runs, so no second one can start.
    reloadTimeoutRequest = performAfterDelay(reloadTimeoutSeconds, [this] { checkReload(); });

    // Set before the block is queued, so rescanRunning is true from this moment. Otherwise a
    // report from another re-scan, arriving before the block starts, would lift the overlay too
    // early.
    rescanRequested->store(true);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The block has its own copy of the flag's pointer and holds the screen weakly, so the
    // background thread uses no member of the screen and does not keep it alive.
    dispatch::globalQueue().async([requested = rescanRequested, weak] {
        // The shared library is made here when it does not exist yet, so that someone answers the re-scan. The
        // library counts its re-scan as running before reload() returns.
        HighResolutionSongLibrary::sharedInstance().monitor().reload();
        // Cleared only after reload() has returned. The library then counts the re-scan itself, so
        // rescanRunning has no gap between the two.
        requested->store(false);
        // A re-scan quick enough to report before this point left the overlay waiting for this one.
        dispatch::mainQueue().async([weak] {
            auto self = std::static_pointer_cast<VRLAudioSettingsViewController>(weak.lock());
            if (self != nullptr && self->reloading && !self->rescanRunning())
                self->endReload();
        });
        VRLUsageLogger::sharedInstance()->reportEvent("Setting UpdateHiResLibrary");
    });
}

bool VRLAudioSettingsViewController::rescanRunning() const
{
    // The flag is asked first. While it is set the library is not touched, so the main thread does
    // not get involved in making the shared library that the background block may still be
    // creating.
    return rescanRequested->load() || HighResolutionSongLibrary::sharedInstance().isRefreshing();
}

void VRLAudioSettingsViewController::checkReload()
{
    // The request that led here has fired and its number is spent. With 0 stored, endReload does
    // not try to cancel it.
    reloadTimeoutRequest = 0;
    if (!reloading)
        return;
    // Waits one more period as often as needed. If the report is missed and the re-scan lasts two
    // and a half periods, the first two checks wait again and the third lifts the overlay.
    if (rescanRunning())
        reloadTimeoutRequest = performAfterDelay(reloadTimeoutSeconds, [this] { checkReload(); });
    else
        endReload();
}

void VRLAudioSettingsViewController::endReload()
{
    // Reports, the timer, the end of the background block and the return of the screen can all
    // lead here, so a pending check is cancelled before it can meet a later re-scan.
    if (reloadTimeoutRequest != 0) {
        cancelPreviousPerformRequests(reloadTimeoutRequest);
        reloadTimeoutRequest = 0;
    }
    if (spinner != nullptr) {
        spinner->stopAnimating();
        spinner->removeFromSuperview();
    }
    if (overlay != nullptr)
        overlay->removeFromSuperview();
    spinner.reset();
    overlay.reset();
    // Cleared last, when the overlay is gone; from here on the button starts a re-scan again.
    reloading = false;
}

// ---- Views ----

void VRLAudioSettingsViewController::viewDidLoad()
{
    VRLRemoteControlReceiveViewController::viewDidLoad();
    setupOutlets();
}

void VRLAudioSettingsViewController::setupOutlets()
{
    // The frames are worked out once from the bounds at loading; the resizing masks adapt them to
    // later sizes.
    UIView& root = *view();
    const CGRect b = root.bounds();
    const CGFloat minX = CGRectGetMinX(b), minY = CGRectGetMinY(b), maxX = CGRectGetMaxX(b), maxY = CGRectGetMaxY(b);
    const CGFloat width = b.size.width;
    // The title row starts below the status bar (none in this window); the table ends 66 points above the bottom.
    const CGFloat top = minY + UIApplication::sharedApplication().statusBarFrame().size.height;

    root.setBackgroundColor(UIColor::blackColor());
    setEdgesForExtendedLayout(UIRectEdgeNone);

    // Added before the other views, so the picture lies behind all of them.
    background = UIImageView::create(b);
    background->setImage(UIImage::imageNamed("EQBackground"));
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    background->setClipsToBounds(true);
    root.addSubview(background);

    // The title row is 28 high and starts 18 below top, so it ends at top + 46, exactly where the
    // table begins.
    titleText = UILabel::create(CGRectMake(minX, top + 18, width, 28));
    titleText->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
    titleText->setBackgroundColor(UIColor::clearColor());
    titleText->setTextColor(VRLBrowserTheme::navigationBarTitleColor());
    titleText->setFont(UIFont::boldSystemFontOfSize(16));
    titleText->setTextAlignment(NSTextAlignmentCenter);
    titleText->setText(title());

    // The value list's back button shows no text.
    navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, nullptr));

    // The height is the bottom edge less the top edge. In a view 568 high with a status bar of 20
    // the table runs from 66 to 502 and is 436 high.
    table = UITableView::create(CGRectMake(minX, top + 46, width, maxY - 66 - (top + 46)), UITableViewStyleGrouped);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(UIColor::clearColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLineEtched);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setRowHeight(rowHeight);

    reload = UIButton::buttonWithType(UIButtonTypeSystem);
    reload->setBackgroundColor(UIColor::clearColor());
    reload->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    reload->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
    reload->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    reload->setTitle(localized("Update Hi-Res Library"), UIControlStateNormal);
    // Sits in the 66 points left free below the table: it starts 47 above the bottom and, being 36
    // high, ends 11 above it.
    reload->setFrame(CGRectMake(minX + 11, maxY - 47, 160, 36));
    reload->addTarget(
        this, [this](UIControl*, UIEvent*) { reloadButtonPushed(); }, UIControlEventTouchUpInside);

    doneButton = UIButton::buttonWithType(UIButtonTypeCustom);
    doneButton->setBackgroundColor(UIColor::clearColor());
    doneButton->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleBottomMargin);
    doneButton->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
    doneButton->setTitleColor(VRLBrowserTheme::navigationBarTitleColor(), UIControlStateNormal);
    doneButton->setTitleColor(kHighlightedTitleColor, UIControlStateHighlighted);
    doneButton->setFrame(CGRectMake(maxX - 72, top + 18, 72, 28));
    doneButton->setTitle(localized("Done"), UIControlStateNormal);

    // The title spans the full width and shares its row with the Done button, so the button is
    // added after it to lie on top.
    root.addSubview(titleText);
    root.addSubview(table);
    root.addSubview(reload);
    root.addSubview(doneButton);
}

void VRLAudioSettingsViewController::viewWillAppear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewWillAppear(animated);
    // This screen draws its own title row, so the navigation bar is hidden; the value list shows
    // it again when it appears.
    if (UINavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    navigationItem().setTitle(title());
    // The observers were off while the screen was covered, so changes from that time are picked up
    // by reading all rows again.
    if (table != nullptr)
        table->reloadData();
    // A re-scan that ended while the screen was covered (its report unheard) lifts the overlay now.
    if (reloading && !rescanRunning())
        endReload();
    // Returns at once. Until the addresses arrive, the help and review rows go by the ones read
    // before, or stay off if there are none.
    readDeploymentAddresses();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both callbacks capture a plain this, which holds because the observers are dropped in
    // viewDidDisappear and in the destructor. They only queue work for the main queue.
    deviceObserver = platform::ScopedObserver(
        center, center.addObserver(VRLHostNotificationReceiver::outputDeviceChangedNotification,
                                   [this](const std::string&, const void*, const auto&) { outputDeviceChanged(); }));
    refreshObserver = platform::ScopedObserver(
        center, center.addObserver(HighResolutionSongLibrary::allSongsRefreshedNotification,
                                   [this](const std::string&, const void*, const auto&) { allSongsRefreshed(); }));
}

void VRLAudioSettingsViewController::viewDidDisappear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewDidDisappear(animated);
    // Reports sent from now on are not heard. viewWillAppear makes up for that by reloading the
    // table and testing whether a re-scan has ended.
    deviceObserver.reset();
    refreshObserver.reset();
}

// ---- Table ----

NSInteger VRLAudioSettingsViewController::numberOfSectionsInTableView(UITableView*)
{
    return static_cast<NSInteger>(sections.size());
}

NSInteger VRLAudioSettingsViewController::numberOfRowsInSection(UITableView*, NSInteger section)
{
    // sections and params run in parallel and must have the same length; a section without a list
    // of rows would show its title above nothing.
    if (section < 0 || section >= static_cast<NSInteger>(params.size()))
        return 0;
    return static_cast<NSInteger>(params[static_cast<size_t>(section)].size());
}

std::optional<std::string> VRLAudioSettingsViewController::titleForHeaderInSection(UITableView*, NSInteger section)
{
    if (section < 0 || section >= static_cast<NSInteger>(sections.size()))
        return std::nullopt;
    return sections[static_cast<size_t>(section)];
}

CGFloat VRLAudioSettingsViewController::heightForHeaderInSection(UITableView* tableView, NSInteger section)
{
    // Uses the same test as viewForHeaderInSection, so a section without a title gets neither
    // height nor view.
    const auto title = titleForHeaderInSection(tableView, section);
    return title.has_value() && !title->empty() ? headerHeight : 0;
}

std::shared_ptr<UIView> VRLAudioSettingsViewController::viewForHeaderInSection(UITableView* tableView,
                                                                               NSInteger section)
{
    const auto title = titleForHeaderInSection(tableView, section);
    if (!title.has_value() || title->empty())
        return nullptr;
    const CGRect b = view()->bounds();
    const CGFloat h = heightForHeaderInSection(tableView, section);
    auto header = UIView::create(CGRectMake(0, 0, b.size.width, h));
    header->setBackgroundColor(VRLBrowserTheme::tableViewHeaderBackgroundColor());
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Starts 8 points in and is 8 narrower than the right edge, so it ends flush with the header.
    auto label = UILabel::create(CGRectMake(8, 0, CGRectGetMaxX(b) - 8, h));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextAlignment(NSTextAlignmentLeft);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::boldSystemFontOfSize(16));
    label->setTextColor(UIColor::colorWithWhite(177 / 255.0, 1));
    label->setText(*title);
    header->addSubview(label);
    // A line one point high along the header's lower edge, at h - 1.
    auto line = UIView::create(CGRectMake(0, h - 1, b.size.width, 1));
    line->setBackgroundColor(VRLBrowserTheme::tableViewSeparatorColor());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    line->setAlpha(0.4);
    header->addSubview(line);
    return header;
}

std::shared_ptr<UITableViewCell> VRLAudioSettingsViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                                       const NSIndexPath& indexPath)
{
    auto cell = tableView->dequeueReusableCellWithIdentifier(cellIdentifier);
    // Fonts, colours and the inset are the same for every row and are set once; what depends on
    // the row is set below, for reused cells too.
    if (cell == nullptr) {
        cell = UITableViewCell::create(UITableViewCellStyleValue1, cellIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->textLabel()->setTextColor(VRLBrowserTheme::labelColor());
        cell->detailTextLabel()->setTextColor(VRLBrowserTheme::labelColor());
        cell->textLabel()->setFont(UIFont::fontWithName("HelveticaNeue-Light", 14));
        cell->detailTextLabel()->setFont(UIFont::fontWithName("HelveticaNeue-Light", 13));
        cell->setSeparatorInset(UIEdgeInsets{0, 0, 0, 0});
    }
    const NSInteger index = retrieveParameterIndex(indexPath);
    // One answer drives both the arrow and the touches, so a row never shows an arrow it does not
    // react to, and a reused cell does not keep the state of another row.
    const bool enabled = isParamEnabled(index);
    cell->textLabel()->setText(retrieveParameterName(index));
    cell->detailTextLabel()->setText(retrieveValueName(index));
    cell->setAccessoryType(enabled ? UITableViewCellAccessoryDisclosureIndicator : UITableViewCellAccessoryNone);
    cell->setUserInteractionEnabled(enabled);
    return cell;
}

void VRLAudioSettingsViewController::didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // A row that is not enabled falls through selectTableByIndex without effect, and the selection
    // is taken back in either case.
    selectTableByIndex(indexPath);
    tableView->deselectRowAtIndexPath(indexPath, true);
}
