#pragma once
// The audio settings screen: eight rows in two sections ("Playback Setting": output channels, sample rate, buffer
// size, real-time conversion, volume control, resume playback; "Other": the help page and the review page, each
// touchable only while the deployment settings give its address), a button that re-scans the hi-res library under
// a dimming overlay, and a "Done" button whose action the presenter supplies. The screen keeps no setting of its
// own: each row reads the host, the audio device manager and the settings controller when drawn, and a chosen value
// goes to them at once. Values are texts made by the formatters below, and a chosen text is recognised by comparing
// it with what the formatters make now.
//
// Main thread; the re-scan request and its usage event, and the reading of the deployment settings, run on the
// default global queue.
#include "app/settings/VRLAudioSettingsValueSelectViewController.h"
#include "app/shell/VRLRemoteControlReceiveViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UIAlertController;

class VRLAudioSettingsViewController : public VRLRemoteControlReceiveViewController,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate
{
public:
    /// The parameter indexes of the rows.
    enum Parameter : NSInteger {
        OutputChannels = 0,
        SampleRate = 1,
        BufferSize = 2,
        RealTimeConversion = 3,
        VolumeControl = 4,
        ResumePlayback = 5,
        Faq = 6,
        WriteReview = 7,
    };

    static constexpr const char* cellIdentifier = "AudioSettingsTableViewCell";
    /// User-defaults key: the DSD-over-PCM warning was accepted in this run (reset at every launch).
    static constexpr const char* dsdAlertDisplayedKey = "DSD Alert already displayed";
    /// Rates from here on are DSD rates, played as DSD over PCM.
    static constexpr double lowestDsdRate = 2822400.0;
    /// The rate "Auto" stands for when the DSD-over-PCM warning is considered.
    static constexpr double automaticCandidateRate = 44100.0;
    static constexpr CGFloat rowHeight = 36;
    static constexpr CGFloat headerHeight = 22;
    /// How long the re-scan overlay waits for the library's report before it looks whether the re-scan still runs
    /// (then it waits on; else the report was missed, and the overlay goes).
    static constexpr double defaultReloadTimeout = 120.0;

    /// The title "Setting", the section titles and the rows of each section.
    VRLAudioSettingsViewController();
    ~VRLAudioSettingsViewController() override;

    // Outlets (null before the view is loaded).
    /// The "Done" button; the presenter attaches its own close action.
    UIButton* closeButton() const { return doneButton.get(); }
    UITableView* tableView() const { return table.get(); }
    /// The value list now pushed, if any.
    std::shared_ptr<VRLAudioSettingsValueSelectViewController> childViewController() const { return child.lock(); }
    UILabel* titleLabel() const { return titleText.get(); }
    UIImageView* backgroundView() const { return background.get(); }
    UIButton* reloadButton() const { return reload.get(); }
    /// The dimming overlay and its spinner while the library is re-scanned; null otherwise.
    UIView* reloadView() const { return overlay.get(); }
    UIActivityIndicatorView* reloadActivityView() const { return spinner.get(); }
    const std::vector<std::string>& sectionTitles() const { return sections; }
    const std::vector<std::vector<NSInteger>>& paramTypes() const { return params; }
    bool isReloading() const { return reloading; }

    /// The interval of the re-scan overlay's backstop (seconds).
    double reloadTimeout() const { return reloadTimeoutSeconds; }
    void setReloadTimeout(double seconds) { reloadTimeoutSeconds = seconds; }

    // Rows.
    /// The rows of the sections above plus the row.
    NSInteger retrieveParameterIndex(const NSIndexPath& indexPath);
    std::string retrieveParameterName(NSInteger index);
    /// The value in force as the row shows it; the sample rate is the one the device really runs at, also when
    /// it is none of the listed choices.
    std::string retrieveValueName(NSInteger index);
    bool isParamEnabled(NSInteger index);
    /// The value texts offered, in list order (empty above 5).
    std::vector<std::string> collectValueStrings(NSInteger index);
    /// The texts that may be chosen (the sample rates the device generation and the current song allow).
    std::vector<std::string> collectEnableStrings(NSInteger index);
    /// A tapped row: pushes the value list of a playback row, opens the address of an "Other" row.
    void selectTableByIndex(const NSIndexPath& indexPath);
    /// The help and review addresses have been read from the deployment settings (they are read off the main
    /// thread each time the screen appears; until then the "Other" rows cannot be touched).
    bool hasReadDeploymentAddresses() const { return addressesRead; }
    /// Applies a chosen value text to the parameter; texts that match nothing change nothing.
    void valueChanged(NSInteger index, const std::string& value);

    // Formatters: the same texts serve the rows, the value list and the matching.
    static std::string sampleRateFormatString(double rate);
    static std::string bufferSizeFormatString(int frames);
    static std::string conversionTypeString(bool highQuality);
    static std::string conversionVolumeTypeString(bool internal);
    static std::string conversionResumePlaybackTypeString(bool on);
    static std::string automaticString();
    /// The "DSD Output" text of the conversion row while DSD is output.
    static std::string dsdOutputString();

    // The DSD-over-PCM warning.
    bool isAlreadyDsdAlertDisplayed();
    void setDsdAlertUserDefault(bool displayed);
    void otherButtonPushed(const std::string& value);
    void cancelButtonPushed() {}
    /// The warning now presented (null when none).
    std::shared_ptr<UIAlertController> dsdAlert() const { return alert.lock(); }

    // Notifications (any thread) and the re-scan button.
    void outputDeviceChanged();
    void allSongsRefreshed();
    void reloadButtonPushed();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Table data source and delegate.
    NSInteger numberOfSectionsInTableView(UITableView*) override;
    NSInteger numberOfRowsInSection(UITableView*, NSInteger section) override;
    std::optional<std::string> titleForHeaderInSection(UITableView*, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView* tableView, NSInteger section) override;
    CGFloat heightForHeaderInSection(UITableView* tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    void setupOutlets();
    void showDsdAlert(const std::string& value);
    /// Reload the table, then refresh the open value list.
    void finish(NSInteger index);
    /// True while the re-scan this screen asked for is on its way to the library or the library re-scans.
    bool rescanRunning() const;
    /// The backstop: ends the overlay when the re-scan no longer runs, else looks again later.
    void checkReload();
    /// Reads the help and review addresses on the global queue, then takes them on the main queue.
    void readDeploymentAddresses();
    void endReload();
    /// The row's value before the check against the listed texts.
    std::string currentValueText(NSInteger index);

    std::shared_ptr<UIButton> doneButton, reload;
    std::shared_ptr<UITableView> table;
    std::weak_ptr<VRLAudioSettingsValueSelectViewController> child;
    std::shared_ptr<UILabel> titleText;
    std::shared_ptr<UIImageView> background;
    std::shared_ptr<UIView> overlay;
    std::shared_ptr<UIActivityIndicatorView> spinner;
    std::vector<std::string> sections;
    std::vector<std::vector<NSInteger>> params;
    bool reloading = false;
    std::string helpAddress, reviewAddress; // empty: none
    bool addressesRead = false;
    double reloadTimeoutSeconds = defaultReloadTimeout;
    uint64_t reloadTimeoutRequest = 0;
    std::shared_ptr<std::atomic<bool>> rescanRequested = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<UIAlertController> alert;
    platform::ScopedObserver deviceObserver, refreshObserver;
};
