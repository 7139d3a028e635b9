#pragma once
// The equaliser screen: ten band sliders moved by one finger swiped across them, a master-gain knob, the on/off
// switch, the preset button that opens the preset list, and the curve through the ten gains over the fader
// slots. The screen keeps no equaliser state of its own: everything it shows is read from the equaliser model
// and every change goes to the model, which applies it to the playback host at once and stores it.
#include "app/settings/VRLEQBackgroundView.h"
#include "app/settings/VRLEQCurveView.h"
#include "app/settings/VRLEQVerticalSlider.h"
#include "app/settings/VRLGainKnob.h"
#include "app/settings/VRLPresetEQListViewController.h"
#include "app/shell/SwipeSliderMediator.h"
#include "app/shell/VRLRemoteControlReceiveViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverPresentationController.h"

#include <memory>
#include <string>
#include <vector>

class VRLEQManager;
class VRL10BandEQParameter;

class VRLEQSettingsViewController : public VRLRemoteControlReceiveViewController,
                                    public UIPopoverPresentationControllerDelegate,
                                    public SwipeSliderMediatorDelegate,
                                    public VRLPresetEQListViewControllerDelegate
{
public:
    static constexpr int bandCount = 10;
    /// The band captions, band 0 to 9.
    static const char* const bandCaptions[bandCount];
    /// The height of the title row above the screen's content, below the status bar (none in this window).
    static constexpr CGFloat titleRowHeight = 46;
    /// The top of the title row: the bottom of the status bar.
    CGFloat titleRowTop() const;

    /// A screen on the shared equaliser model, or on the given one.
    explicit VRLEQSettingsViewController(VRLEQManager* model = nullptr);
    ~VRLEQSettingsViewController() override;

    // Life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // The model.
    VRLEQManager& model() const { return *manager; }
    bool eqSwitch() const;
    void setEqSwitch(bool on);
    bool isEqSwitchEnabled() const;
    float gain() const;
    void setGain(float gainDb);
    void setEQGain(float gainDb, int band);
    float retrieveEQGain(int band) const;
    void selectPreset(const VRL10BandEQParameter& preset);

    // Layout.
    CGRect mainViewBounds() const;
    CGRect headerViewFrame() const;
    CGRect footerViewFrame() const;
    CGRect bandViewFrame() const;
    void layoutHeaderContentAnimated(bool animated);
    void layoutEQSliders();
    void layoutFooterContent();

    // Building.
    void setupOutlets();
    void setupHeader();
    void setupEQBandControls();
    void setupFooter();
    std::shared_ptr<UIImage> createPresetButtonImage() const;
    void updatePresetButtonImages();

    // State to screen.
    void updateUIAnimated(bool animated);
    void updatePresetNameLabel();
    void syncBackground();
    /// Sends every slider's value to the model as its band's gain, then redraws the curve.
    void updateEQSettings();

    // Read-outs.
    static std::string bandGain2Str(float gain);
    static std::string gain2Str(float gain);
    void showTooltip(int band, float gain);
    void showGainTooltip(float gain, bool animated);

    // Actions.
    void onOffSwitchChanged();
    void presetButtonPushed();
    void gainKnobChanged();
    void gainKnobTouched();
    /// Shows the preset list, as the root of a navigation controller, in a popover above the sender (nothing
    /// while one is still shown).
    void presentPresetsList(UIView& sender);
    /// Dismisses the preset list.
    void closeEQViewController();
    /// The navigation controller of the preset list while it is shown (also while it is being dismissed); null
    /// otherwise.
    std::shared_ptr<UINavigationController> presetsVc() const { return presetsNav.lock(); }

    // Observers.
    void addObserver();
    void removeObserver();
    void eqSettingsChanged();
    void eqBypassStatusChanged();

    // Touches on the band area go to the mediator.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // SwipeSliderMediatorDelegate.
    void swipeBegan(SwipeSliderMediator& mediator) override;
    void swipeEnded(SwipeSliderMediator& mediator) override;
    void swipeDidEnter(SwipeSliderMediator& mediator, NSInteger index, CGPoint point) override;
    void swipeDidMoved(SwipeSliderMediator& mediator, NSInteger index, CGPoint point) override;
    void swipeDidExit(SwipeSliderMediator& mediator, NSInteger index, CGPoint point) override;
    /// A swipe the system cancelled commits nothing: the sliders go back to the model's gains.
    void swipeCancelled(SwipeSliderMediator& mediator) override;

    // UIPopoverPresentationControllerDelegate: the preset list stays a popover in any window.
    UIModalPresentationStyle
    adaptivePresentationStyleForPresentationController(UIPopoverPresentationController& controller) override;

    // VRLPresetEQListViewControllerDelegate.
    void eqPresetDidSelect(VRLPresetEQListViewController& list, const VRL10BandEQParameter& parameter) override;
    void createEqPresetDidSelect(VRLPresetEQListViewController& list) override;
    /// Asks for the new user preset's name, starting with the current setting's name.
    void showCreateUserPresetAlert();
    /// The "Create User Preset" alert confirmed with a name: stored as typed, then added as a user preset.
    void createUserPresetConfirmed(const std::string& name);

    // Outlets.
    UIButton& closeButton() const { return *closeBtn; }
    UILabel& titleLabel() const { return *titleLbl; }
    UIImageView& backgroundView() const { return *background; }
    UIView& headerView() const { return *header; }
    UIButton& onOffSwitch() const { return *onOff; }
    UIImageView& onOffThumb() const { return *thumb; }
    UIView& bandView() const { return *bands; }
    VRLEQBackgroundView& eqBackground() const { return *eqBg; }
    VRLEQCurveView& eqCurveView() const { return *curve; }
    const std::vector<std::shared_ptr<VRLEQVerticalSlider>>& eqSliders() const { return sliders; }
    const std::vector<std::shared_ptr<UILabel>>& eqLabels() const { return labels; }
    const std::vector<std::shared_ptr<UILabel>>& eqTooltips() const { return tooltips; }
    SwipeSliderMediator& partSliderMediator() const { return *mediator; }
    UIView& footerView() const { return *footer; }
    UIButton& presetButton() const { return *presetBtn; }
    UILabel& presetLabel() const { return *presetLbl; }
    bool presetButtonOn() const { return presetRingOn; }
    VRLGainKnob& gainKnob() const { return *knob; }
    UILabel& gainLabel() const { return *gainLbl; }
    UILabel& gainTooltip() const { return *gainTip; }

private:
    VRLEQVerticalSlider* sliderWithTag(int band) const;
    UILabel* tooltipWithTag(int band) const;
    static void report(const char* event);

    VRLEQManager* manager;
    bool presetRingOn = false;
    std::shared_ptr<UIButton> closeBtn;
    std::shared_ptr<UILabel> titleLbl;
    std::shared_ptr<UIImageView> background;
    std::shared_ptr<UIView> header;
    std::shared_ptr<UIButton> onOff;
    std::shared_ptr<UIImageView> thumb;
    std::shared_ptr<UIView> bands;
    std::shared_ptr<VRLEQBackgroundView> eqBg;
    std::shared_ptr<VRLEQCurveView> curve;
    std::vector<std::shared_ptr<VRLEQVerticalSlider>> sliders;
    std::vector<std::shared_ptr<UILabel>> labels;
    std::vector<std::shared_ptr<UILabel>> tooltips;
    std::unique_ptr<SwipeSliderMediator> mediator;
    std::shared_ptr<UIView> footer;
    std::shared_ptr<UIButton> presetBtn;
    std::shared_ptr<UILabel> presetLbl;
    std::shared_ptr<VRLGainKnob> knob;
    std::shared_ptr<UILabel> gainLbl;
    std::shared_ptr<UILabel> gainTip;
    std::weak_ptr<UINavigationController> presetsNav;
    std::vector<platform::ScopedObserver> observers;
};
