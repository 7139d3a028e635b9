/*
 * Shows the equaliser: an on/off switch, ten band sliders over a curve, a master gain knob and a
 * preset list. The manager holds the state; the controls write to it, and updateUIAnimated and
 * syncBackground redraw the screen from it, directly or when a notification arrives. A band swipe
 * differs: it moves sliders and read-outs alone, and the gains reach the manager when it ends. The
 * controls are built in viewDidLoad, before the first update or layout, and viewWillLayoutSubviews
 * gives most of them their frames. Observers live from viewWillAppear to viewDidDisappear, and the
 * destructor saves the settings.
 */
#include "app/settings/VRLEQSettingsViewController.h"

#include "app/host/VRLHost.h"
#include "app/services/VRLEQManager.h"
#include "app/services/VRLUsageLogger.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITextField.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

UIColor settingsRgb(int r, int g, int b, double alpha = 1.0)
{
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

std::string localizedString(const std::string& key)
{
    return platform::Bundle::mainBundle().localizedString(key);
}

const UIColor kCaptionColor = UIColor::colorWithRed(136 / 255.0, 140 / 255.0, 153 / 255.0, 1);
const UIColor kReadOutColor = UIColor::colorWithRed(120 / 255.0, 211 / 255.0, 253 / 255.0, 1);

// The switch artwork's size at scale 1, and its thumb's frame in it (off and on).
constexpr CGFloat kSwitchWidth = 584, kSwitchHeight = 164;
// These are artwork units. The thumb is a subview of the switch, so layoutHeaderContentAnimated
// multiplies them by the switch's scale and adds no offset.
constexpr CGFloat kThumbOffX = 47, kThumbOnX = 408, kThumbY = 50, kThumbWidth = 129, kThumbHeight = 71;

std::shared_ptr<UILabel> captionLabel(const std::string& text)
{
    auto label = UILabel::create();
    label->setFont(UIFont::fontWithName("HelveticaNeue", 12));
    label->setTextColor(kCaptionColor);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setText(text);
    return label;
}

// A capsule: a rounded rectangle whose corner radius is half its height.
void addCapsule(CGContext& c, const CGRect& r)
{
    const CGFloat radius = r.size.height / 2;
    c.addPath(*CGPath::pathWithRoundedRect(r, radius, radius));
}

} // namespace

const char* const VRLEQSettingsViewController::bandCaptions[bandCount] = {"32", "64", "125", "250", "500",
                                                                          "1K", "2K", "4K",  "8K",  "16K"};

// A null model selects the shared manager. The manager must still be alive when the destructor
// runs, because the settings are saved through it there.
VRLEQSettingsViewController::VRLEQSettingsViewController(VRLEQManager* model)
    : manager(model != nullptr ? model : VRLEQManager::sharedInstance())
{
    setTitle(localizedString("EQ"));
    // Starts equal to the model, so the first updateUIAnimated sees no change and leaves the
    // preset button's image to the first layout, when the button has a size.
    presetRingOn = eqSwitch();
}

VRLEQSettingsViewController::~VRLEQSettingsViewController()
{
    // The observers go first because their handlers capture a plain this. The same holds for the
    // control actions, and a control may be held elsewhere for longer than this object. The
    // controls are null if the view was never loaded, hence the checks.
    observers.clear();
    if (knob)
        knob->removeTarget(this, UIControlEventAllEvents);
    if (onOff)
        onOff->removeTarget(this, UIControlEventAllEvents);
    if (presetBtn)
        presetBtn->removeTarget(this, UIControlEventAllEvents);
    manager->saveCurrentSettings();
}

// --- The model ----------------------------------------------------------------------------------------------

bool VRLEQSettingsViewController::eqSwitch() const
{
    return manager->eqSwitch();
}

void VRLEQSettingsViewController::setEqSwitch(bool on)
{
    manager->setEqSwitch(on);
}

bool VRLEQSettingsViewController::isEqSwitchEnabled() const
{
    return manager->eqSwitchEnabled();
}

float VRLEQSettingsViewController::gain() const
{
    return manager->masterGain();
}

// The name on the preset button is asked from the manager again after the write, since this screen
// does not track whether an edit changes it. setEQGain does the same for a band.
void VRLEQSettingsViewController::setGain(float gainDb)
{
    manager->setMasterGain(gainDb);
    updatePresetNameLabel();
}

void VRLEQSettingsViewController::setEQGain(float gainDb, int band)
{
    manager->setEQGain(gainDb, band);
    updatePresetNameLabel();
}

float VRLEQSettingsViewController::retrieveEQGain(int band) const
{
    return manager->retrieveEQGain(band);
}

// Writes to the model and touches no control; the screen follows through eqSettingsChanged.
void VRLEQSettingsViewController::selectPreset(const VRL10BandEQParameter& preset)
{
    manager->set(&preset);
}

// --- Life cycle ---------------------------------------------------------------------------------------------

void VRLEQSettingsViewController::viewDidLoad()
{
    VRLRemoteControlReceiveViewController::viewDidLoad();
    // The controls must exist before the two updates, which use them unchecked. syncBackground is
    // needed as well because updateUIAnimated sets the curve's on state but not its gains.
    setupOutlets();
    updateUIAnimated(false);
    syncBackground();
}

void VRLEQSettingsViewController::viewWillAppear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewWillAppear(animated);
    navigationItem().setTitle(title());
    addObserver();
}

void VRLEQSettingsViewController::viewDidDisappear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewDidDisappear(animated);
    removeObserver();
}

void VRLEQSettingsViewController::viewWillLayoutSubviews()
{
    VRLRemoteControlReceiveViewController::viewWillLayoutSubviews();
    // The three containers get their frames first: the layout steps below work from the
    // containers' bounds and would otherwise place the controls for the old size.
    bands->setFrame(bandViewFrame());
    footer->setFrame(footerViewFrame());
    header->setFrame(headerViewFrame());
    layoutHeaderContentAnimated(false);
    layoutEQSliders();
    layoutFooterContent();
}

// --- Layout -------------------------------------------------------------------------------------------------

CGRect VRLEQSettingsViewController::mainViewBounds() const
{
    // The area below the status bar and the title row. The header takes a sixth of its height at
    // the top, the footer a third at the bottom, both cut to whole points, and the band area gets
    // the remainder, so no gap appears. A height of 500 gives 83, 166 and 251.
    const auto root = viewIfLoaded();
    CGRect r = root ? root->bounds() : CGRectZero;
    const CGFloat above = UIApplication::sharedApplication().statusBarFrame().size.height + titleRowHeight;
    r.origin.y += above;
    r.size.height -= above;
    return r;
}

CGFloat VRLEQSettingsViewController::titleRowTop() const
{
    const auto root = viewIfLoaded();
    const CGFloat minY = root ? root->bounds().origin.y : 0;
    return minY + UIApplication::sharedApplication().statusBarFrame().size.height;
}

CGRect VRLEQSettingsViewController::headerViewFrame() const
{
    const CGRect m = mainViewBounds();
    return CGRectMake(m.origin.x, m.origin.y, m.size.width, std::trunc(m.size.height / 6));
}

CGRect VRLEQSettingsViewController::footerViewFrame() const
{
    const CGRect m = mainViewBounds();
    const CGFloat f = std::trunc(m.size.height / 3);
    return CGRectMake(m.origin.x, CGRectGetMaxY(m) - f, m.size.width, f);
}

CGRect VRLEQSettingsViewController::bandViewFrame() const
{
    const CGRect m = mainViewBounds();
    const CGFloat top = CGRectGetMaxY(headerViewFrame());
    return CGRectMake(m.origin.x, top, m.size.width, CGRectGetMinY(footerViewFrame()) - top);
}

void VRLEQSettingsViewController::layoutHeaderContentAnimated(bool animated)
{
    const CGRect h = header->bounds();
    // The artwork is scaled evenly to fit 55% of the header's width and 80% of its height,
    // whichever is tighter. In a header of 375 by 100 the width decides: s = 206.25 / 584, about
    // 0.353, so the thumb sits at x = 16.6 when off and 144.1 when on.
    const CGFloat s = std::min(h.size.width * 0.55 / kSwitchWidth, h.size.height * 0.8 / kSwitchHeight);
    onOff->setFrame(
        CGRectMake(0, std::trunc(CGRectGetMidY(h) - kSwitchHeight / 2 * s), kSwitchWidth * s, kSwitchHeight * s));
    const CGRect thumbFrame =
        CGRectMake((eqSwitch() ? kThumbOnX : kThumbOffX) * s, kThumbY * s, kThumbWidth * s, kThumbHeight * s);
    if (!animated) {
        thumb->setFrame(thumbFrame);
        return;
    }
    // The animation block captures locals by reference, so it may run only during this call. The
    // completion runs later and therefore holds the thumb weakly and the frame by value; it skips
    // an interrupted animation so that an outdated frame does not replace a newer one.
    std::weak_ptr<UIView> weakThumb = thumb;
    UIView::animateWithDuration(
        0.35, 0, 1.0, 0, UIViewAnimationOptionCurveEaseOut, [&] { thumb->setFrame(thumbFrame); },
        [weakThumb, thumbFrame](bool finished) {
            if (auto t = weakThumb.lock(); t && finished)
                t->setFrame(thumbFrame);
        });
}

void VRLEQSettingsViewController::layoutEQSliders()
{
    const CGRect b = bands->bounds();
    const auto n = static_cast<CGFloat>(sliders.size());
    // Ten sliders share eleven column widths, leaving half a column free at either side. At a
    // width of 375, w is 34.09 and x0 is 17.05, so slider 0 is centred at 34.09. That is the 1/11
    // step at which the curve view places band 0; changing the margin or the count here would pull
    // the curve off the sliders.
    const CGFloat w = b.size.width / (n + 1);
    const CGFloat t = CGRectGetMinY(b) + 16;
    const CGFloat h = CGRectGetMaxY(b) - t;
    const CGFloat x0 = CGRectGetMinX(b) + w / 2;
    // The mediator gets the same first column, pitch and count as the sliders, so the index it
    // reports can be used as a slider tag. It has to be told again whenever the size changes.
    mediator->setupHorizontalSlots(CGRectMake(x0, t, w, h), w, static_cast<NSInteger>(sliders.size()));
    for (const auto& slider : sliders)
        slider->setFrame(CGRectMake(x0 + slider->tag() * w, t, w, h));
    for (const auto& label : labels)
        label->setFrame(CGRectMake(x0 + label->tag() * w, CGRectGetMinY(b), w, 16));
    // A tooltip has the same frame as its band's caption and covers it while visible.
    for (const auto& tip : tooltips)
        tip->setFrame(CGRectMake(x0 + tip->tag() * w, CGRectGetMinY(b), w, 16));
    curve->setFrame(CGRectMake(CGRectGetMinX(b), t, b.size.width, h));
    eqBg->setFrame(CGRectMake(CGRectGetMinX(b), t, b.size.width, h));
}

void VRLEQSettingsViewController::layoutFooterContent()
{
    const CGRect f = footer->bounds();
    const CGFloat m = 0.05 * f.size.width;
    const CGFloat left = CGRectGetMidX(f) + m, right = CGRectGetMaxX(f) - m, top = CGRectGetMinY(f) + m;
    // The knob is the largest whole-point square in the right half of the footer, inside a 5%
    // margin, with a third of the height kept free below for the caption. For a footer of 375 by
    // 200 the area is 150 by 114.58, so d is 114 and the knob's frame is (224, 19, 114, 114).
    const CGRect area = CGRectMake(left, top, right - left, (CGRectGetMaxY(f) - top) - f.size.height / 3);
    const CGFloat d = std::trunc(std::min(area.size.width, area.size.height));
    const CGRect knobFrame =
        CGRectMake(std::trunc(CGRectGetMidX(area) - d / 2), std::trunc(CGRectGetMidY(area) - d / 2), d, d);
    knob->setFrame(knobFrame);

    const CGFloat buttonLeft = std::trunc(CGRectGetMinX(f) + 0.085 * f.size.width);
    const CGFloat buttonRight = std::trunc(CGRectGetMidX(f) - 0.0425 * f.size.width);
    // The button is centred on the knob's middle height, so the two halves of the footer line up.
    // With the knob above, its top is 76 - 19 = 57.
    const CGRect buttonFrame =
        CGRectMake(buttonLeft, std::trunc(CGRectGetMidY(knobFrame) - 19), buttonRight - buttonLeft, 38);
    // Compared before setFrame, which would hide the difference. The image is drawn afterwards
    // because it takes its size from the button's new frame, and a mere move needs no new image.
    const bool resized = !CGSizeEqualToSize(presetBtn->frame().size, buttonFrame.size);
    presetBtn->setFrame(buttonFrame);
    if (resized)
        updatePresetButtonImages();

    // Centres the caption halfway between the button's middle and the footer's bottom; the gain
    // caption below is centred between the knob's lower edge and the bottom instead.
    presetLbl->setFrame(
        CGRectMake(buttonFrame.origin.x,
                   std::trunc(CGRectGetMidY(knobFrame) - 14 + (CGRectGetMaxY(f) - CGRectGetMidY(knobFrame)) / 2),
                   buttonFrame.size.width, 28));
    gainLbl->setFrame(
        CGRectMake(knobFrame.origin.x,
                   std::trunc(CGRectGetMaxY(knobFrame) - 14 + (CGRectGetMaxY(f) - CGRectGetMaxY(knobFrame)) / 2),
                   knobFrame.size.width, 28));
    gainTip->setFrame(
        CGRectMake(std::trunc(CGRectGetMidX(knobFrame) - 27), std::trunc(CGRectGetMidY(knobFrame) - 8), 54, 16));
}

// --- Building -----------------------------------------------------------------------------------------------

void VRLEQSettingsViewController::setupOutlets()
{
    UIView& root = *view();
    const CGRect b = root.bounds();
    root.setBackgroundColor(UIColor::blackColor());
    setEdgesForExtendedLayout(UIRectEdgeNone);

    background = UIImageView::create(b);
    background->setImage(UIImage::imageNamed("EQBackground"));
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    background->setClipsToBounds(true);
    root.addSubview(background);

    // The background, this label and the close button are placed once and then follow the view
    // through their autoresizing masks; viewWillLayoutSubviews does not touch them.
    titleLbl = UILabel::create(CGRectMake(b.origin.x, titleRowTop() + 18, b.size.width, 28));
    titleLbl->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
    titleLbl->setBackgroundColor(UIColor::clearColor());
    titleLbl->setTextColor(VRLBrowserTheme::navigationBarTitleColor());
    titleLbl->setFont(UIFont::boldSystemFontOfSize(16));
    titleLbl->setTextAlignment(NSTextAlignmentCenter);
    titleLbl->setText(title());
    root.addSubview(titleLbl);

    setupHeader();
    setupEQBandControls();
    setupFooter();

    // Added last, so it lies above the header and the other views and receives the touches there.
    // It gets no action here, unlike the switch, the preset button and the knob, so the destructor
    // has none to remove from it.
    closeBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    closeBtn->setBackgroundColor(UIColor::clearColor());
    closeBtn->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleBottomMargin);
    closeBtn->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
    closeBtn->setTitleColor(VRLBrowserTheme::navigationBarTitleColor(), UIControlStateNormal);
    closeBtn->setTitleColor(settingsRgb(120, 207, 247), UIControlStateHighlighted);
    closeBtn->setFrame(CGRectMake(CGRectGetMaxX(b) - 72, titleRowTop() + 18, 72, 28));
    closeBtn->setTitle(localizedString("Done"), UIControlStateNormal);
    root.addSubview(closeBtn);
}

void VRLEQSettingsViewController::setupHeader()
{
    header = UIView::create(headerViewFrame());
    view()->addSubview(header);
    onOff = UIButton::buttonWithType(UIButtonTypeCustom);
    onOff->setBackgroundColor(UIColor::clearColor());
    const auto off = UIImage::imageNamed("EQSwitch_Off");
    const auto on = UIImage::imageNamed("EQSwitch_On");
    onOff->setBackgroundImage(off, UIControlStateNormal);
    // The highlighted states need their own entries: a state without an image falls back to the
    // normal one, so a switch that is on would show the off artwork while pressed.
    onOff->setBackgroundImage(off, UIControlStateHighlighted);
    onOff->setBackgroundImage(on, UIControlStateSelected);
    onOff->setBackgroundImage(on, UIControlStateSelected | UIControlStateHighlighted);
    onOff->addTarget(
        this, [this](UIControl*, UIEvent*) { onOffSwitchChanged(); }, UIControlEventTouchDown);
    header->addSubview(onOff);
    // An image view takes no touches by default, so a touch on the thumb still reaches the switch.
    thumb = UIImageView::createWithImage(UIImage::imageNamed("EQSwitchThumb"));
    onOff->addSubview(thumb);
}

void VRLEQSettingsViewController::setupEQBandControls()
{
    bands = UIView::create(bandViewFrame());
    view()->addSubview(bands);
    // The order of adding sets the stacking: background, then curve, then sliders, captions and
    // tooltips.
    eqBg = VRLEQBackgroundView::create(CGRectZero);
    eqBg->setUserInteractionEnabled(false);
    bands->addSubview(eqBg);
    curve = VRLEQCurveView::create(CGRectZero);
    curve->setUserInteractionEnabled(false);
    bands->addSubview(curve);

    sliders.clear();
    labels.clear();
    tooltips.clear();
    sliders.reserve(bandCount);
    labels.reserve(bandCount);
    tooltips.reserve(bandCount);
    for (int i = 0; i < bandCount; ++i) {
        auto slider = VRLEQVerticalSlider::create();
        slider->setTag(i);
        // The sliders must not take touches themselves. A touch then falls through to the band
        // view and up the responder chain to this controller, whose touch methods feed the
        // mediator, so one drag can run across several bands.
        slider->setUserInteractionEnabled(false);
        bands->addSubview(slider);
        sliders.push_back(slider);

        auto caption = captionLabel(bandCaptions[i]);
        caption->setTag(i);
        bands->addSubview(caption);
        labels.push_back(caption);

        auto tip = UILabel::create();
        tip->setTag(i);
        tip->setFont(UIFont::fontWithName("HelveticaNeue", 11));
        tip->setTextColor(UIColor::whiteColor());
        tip->setTextAlignment(NSTextAlignmentCenter);
        tip->setBackgroundColor(VRLBrowserTheme::backgroundColor());
        tip->setAlpha(0);
        tip->setClipsToBounds(true);
        tip->layer().setCornerRadius(4);
        bands->addSubview(tip);
        tooltips.push_back(tip);
    }
    // The mediator is given plain pointers to this controller and to the band view, so both must
    // outlive its use. It knows no slots until layoutEQSliders has run.
    mediator = std::make_unique<SwipeSliderMediator>();
    mediator->setDelegate(this);
    mediator->setOwnerView(bands.get());
}

void VRLEQSettingsViewController::setupFooter()
{
    footer = UIView::create(footerViewFrame());
    view()->addSubview(footer);

    presetBtn = UIButton::buttonWithType(UIButtonTypeSystem);
    presetBtn->setBackgroundColor(UIColor::clearColor());
    presetBtn->titleLabel()->setFont(UIFont::fontWithName("HelveticaNeue-Light", 15));
    presetBtn->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    presetBtn->titleLabel()->setTextAlignment(NSTextAlignmentCenter);
    presetBtn->setTitleColor(kReadOutColor, UIControlStateNormal);
    presetBtn->addTarget(
        this, [this](UIControl*, UIEvent*) { presetButtonPushed(); }, UIControlEventTouchUpInside);
    footer->addSubview(presetBtn);

    presetLbl = captionLabel("PRESETS");
    presetLbl->setShadowColor(UIColor::colorWithWhite(0, 0.6));
    presetLbl->setShadowOffset(CGSizeMake(0, 1));
    footer->addSubview(presetLbl);

    knob = VRLGainKnob::create();
    // The range comes before the value, as the value has to lie in it. The 0 is a start value that
    // updateUIAnimated replaces with the manager's master gain.
    knob->setMaximumValue(12);
    knob->setMinimumValue(-12);
    knob->setValue(0);
    knob->addTarget(
        this, [this](UIControl*, UIEvent*) { gainKnobChanged(); }, UIControlEventValueChanged);
    knob->addTarget(
        this, [this](UIControl*, UIEvent*) { gainKnobTouched(); }, UIControlEventTouchDown);
    footer->addSubview(knob);

    gainLbl = captionLabel("GAIN");
    gainLbl->setShadowColor(UIColor::colorWithWhite(0, 0.6));
    gainLbl->setShadowOffset(CGSizeMake(0, 1));
    footer->addSubview(gainLbl);

    gainTip = UILabel::create();
    gainTip->setFont(UIFont::fontWithName("HelveticaNeue", 12));
    gainTip->setTextColor(kReadOutColor);
    gainTip->setTextAlignment(NSTextAlignmentCenter);
    gainTip->setBackgroundColor(UIColor::clearColor());
    gainTip->setClipsToBounds(true);
    gainTip->layer().setCornerRadius(4);
    footer->addSubview(gainTip);
}

std::shared_ptr<UIImage> VRLEQSettingsViewController::createPresetButtonImage() const
{
    const CGSize size = presetBtn->frame().size;
    // Before the first layout the button has no size; the null image then simply leaves it without
    // a background.
    if (!(size.width > 0 && size.height > 0))
        return nullptr;
    // Not opaque, so the corners outside the capsule stay transparent; a scale of 0 means the
    // screen's own scale.
    UIGraphicsBeginImageContextWithOptions(size, false, 0);
    std::shared_ptr<UIImage> image;
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        // The inset of 1 leaves room for the shadow inside the image. A button of 140 by 38 gets
        // an outer capsule of 138 by 36 and, 3 further in, an inner one of 132 by 30 with a corner
        // radius of 15.
        const CGRect outer = CGRectInset(CGRectMake(0, 0, size.width, size.height), 1, 1);
        const UIColor shade = settingsRgb(14, 14, 16, 0.6);
        c->saveGState();
        c->setFillColor(shade);
        c->setShadowWithColor(CGSizeMake(0, 1), 1, shade);
        c->beginPath();
        addCapsule(*c, outer);
        c->fillPath();
        // Restoring drops the shadow and the fill colour, so the inner capsule starts from a clean
        // state.
        c->restoreGState();

        const CGRect inner = CGRectInset(outer, 3, 3);
        const UIColor fill = settingsRgb(32, 34, 37);
        c->saveGState();
        c->setFillColor(fill);
        // With the equaliser off the ring is stroked in a clear colour, so the path and its
        // drawing mode stay the same in both states.
        c->setStrokeColor(presetRingOn ? settingsRgb(120, 211, 253, 0.6) : UIColor::clearColor());
        c->setLineWidth(1);
        c->setShadowWithColor(CGSizeMake(0, 1), 1, fill);
        c->beginPath();
        addCapsule(*c, inner);
        c->drawPath(kCGPathFillStroke);
        c->restoreGState();
        image = UIGraphicsGetImageFromCurrentImageContext();
    }
    // Runs also when there was no context, so that the begin call above stays balanced.
    UIGraphicsEndImageContext();
    return image;
}

void VRLEQSettingsViewController::updatePresetButtonImages()
{
    presetBtn->setBackgroundImage(createPresetButtonImage(), UIControlStateNormal);
}

// --- State to screen ----------------------------------------------------------------------------------------

void VRLEQSettingsViewController::updateUIAnimated(bool animated)
{
    // Re-reads the state from the manager and writes it to the controls, except for the curve's
    // gains, which syncBackground sets. It sends nothing back to the manager.
    updatePresetNameLabel();
    const bool enabled = isEqSwitchEnabled();
    const bool on = eqSwitch();
    onOff->setSelected(on);
    onOff->setEnabled(enabled);
    // While the manager does not allow switching, the thumb is hidden and the switch disabled, but
    // its artwork still shows the on or off state.
    thumb->setAlpha(enabled ? 1 : 0);
    layoutHeaderContentAnimated(animated);
    curve->setOn(on);
    // The flag must be current before showGainTooltip below, which shows or hides the gain text by
    // it. The image depends on the flag, so it is drawn again only when that flips.
    if (presetRingOn != on) {
        presetRingOn = on;
        updatePresetButtonImages();
    }
    knob->setOn(on);
    knob->setValue(gain(), animated);
    showGainTooltip(gain(), animated);
    for (const auto& slider : sliders) {
        slider->setOn(on);
        slider->setValue(retrieveEQGain(slider->tag()), animated);
    }
}

void VRLEQSettingsViewController::updatePresetNameLabel()
{
    if (presetBtn)
        presetBtn->setTitle(manager->currentSettingName(), UIControlStateNormal);
}

void VRLEQSettingsViewController::syncBackground()
{
    // Takes the gains from the manager, not from the sliders, so the curve shows what was stored.
    // Bands whose gain is unchanged cause no redraw, as the curve view compares first.
    for (int band = 0; band < bandCount; ++band)
        curve->setEQGain(manager->retrieveEQGain(band), static_cast<size_t>(band));
}

void VRLEQSettingsViewController::updateEQSettings()
{
    // Commits all the sliders, not just those the swipe crossed; an untouched slider writes back
    // the value it shows.
    for (const auto& slider : sliders)
        setEQGain(slider->value(), slider->tag());
    syncBackground();
}

// --- Read-outs ----------------------------------------------------------------------------------------------

std::string VRLEQSettingsViewController::bandGain2Str(float gain)
{
    // The sign comes from the unrounded gain and the digits from its magnitude: 3.5 gives "+3.5",
    // -2 gives "-2.0", 0 gives "0.0", and -0.04 gives "-0.0".
    const char* sign = !(gain >= 0) ? "-" : (gain > 0 ? "+" : "");
    char text[64];
    std::snprintf(text, sizeof text, "%s%0.1f", sign, std::fabs(static_cast<double>(gain)));
    return text;
}

std::string VRLEQSettingsViewController::gain2Str(float gain)
{
    return bandGain2Str(gain) + "dB";
}

void VRLEQSettingsViewController::showTooltip(int band, float gain)
{
    UILabel* tip = tooltipWithTag(band);
    if (tip == nullptr)
        return;
    if (UIView* parent = tip->superview())
        parent->bringSubviewToFront(tip);
    tip->setText(bandGain2Str(gain));
    // Full opacity is set outside the animation so the text appears at once; it stays for one
    // second and then fades in a quarter. Further calls during a swipe make it fully visible
    // again.
    tip->setAlpha(1);
    UIView::animateWithDuration(0.25, 1.0, 0, [tip] { tip->setAlpha(0); });
}

// Unlike a band's tooltip this text does not fade: it stays while the equaliser is on and is
// hidden while it is off. The animation argument is ignored.
void VRLEQSettingsViewController::showGainTooltip(float gain, bool)
{
    if (UIView* parent = gainTip->superview())
        parent->bringSubviewToFront(gainTip.get());
    gainTip->setText(gain2Str(gain));
    gainTip->setAlpha(presetRingOn ? 1 : 0);
}

// --- Actions ------------------------------------------------------------------------------------------------

void VRLEQSettingsViewController::report(const char* event)
{
    VRLUsageLogger::sharedInstance()->reportEvent(event);
}

void VRLEQSettingsViewController::onOffSwitchChanged()
{
    // Flips the manager's state and then redraws from the manager, so the switch shows the state
    // that was really taken, not the one asked for.
    setEqSwitch(!eqSwitch());
    updateUIAnimated(false);
    report("Eq OnOff");
}

void VRLEQSettingsViewController::presetButtonPushed()
{
    presentPresetsList(*presetBtn);
    report("Eq Presets");
}

void VRLEQSettingsViewController::gainKnobChanged()
{
    setGain(knob->value());
    // Shows the gain read back from the manager, not the knob's own value.
    showGainTooltip(gain(), false);
    report("Eq GainKnob");
}

void VRLEQSettingsViewController::gainKnobTouched()
{
    showGainTooltip(gain(), false);
}

void VRLEQSettingsViewController::presentPresetsList(UIView& sender)
{
    // The pointer is weak, so it empties by itself once the list is gone; while the list lives, a
    // second tap does nothing.
    if (presetsNav.lock())
        return;
    auto list = std::make_shared<VRLPresetEQListViewController>(manager);
    list->setDelegate(this);
    auto nav = UINavigationController::initWithRootViewController(list);
    nav->setModalPresentationStyle(UIModalPresentationPopover);
    // As wide as the screen and as tall as the room above the sender leaves (never negative: on a short screen
    // the room can be less than the margin).
    const CGRect senderInView = sender.convertRectToView(sender.bounds(), view().get());
    // With the sender's top at y = 500 the list may be 390 high; with the top at 100 the
    // difference is -10 and the height becomes 0.
    nav->setPreferredContentSize(
        CGSizeMake(view()->bounds().size.width, std::max<CGFloat>(0, CGRectGetMinY(senderInView) - 110)));
    UIPopoverPresentationController* popover = nav->popoverPresentationController();
    popover->setPermittedArrowDirections(UIPopoverArrowDirectionDown);
    popover->setSourceView(&sender);
    popover->setSourceRect(sender.bounds());
    // Must be set before presenting, since the presentation asks this delegate for its adaptive
    // style.
    popover->setDelegate(this);
    presetsNav = nav;
    presentViewController(nav, true);
}

void VRLEQSettingsViewController::closeEQViewController()
{
    if (auto nav = presetsNav.lock())
        nav->dismissViewControllerAnimated(true);
}

// Without this answer a popover on a narrow screen would turn into a full-screen sheet; None keeps
// it a popover.
UIModalPresentationStyle
VRLEQSettingsViewController::adaptivePresentationStyleForPresentationController(UIPopoverPresentationController&)
{
    return UIModalPresentationNone;
}

void VRLEQSettingsViewController::eqPresetDidSelect(VRLPresetEQListViewController&,
                                                    const VRL10BandEQParameter& parameter)
{
    auto nav = presetsNav.lock();
    // With no list on screen there is no dismissal to wait for, so the preset is applied at once.
    if (!nav) {
        selectPreset(parameter);
        return;
    }
    // The preset is applied once the list is gone; the screen then hears the model's change.
    std::weak_ptr<UIViewController> self = weak_from_this();
    // The parameter is captured by value because the reference may not outlast the list. The
    // screen is captured weakly, so a dismissal that ends after the screen is gone applies
    // nothing.
    nav->dismissViewControllerAnimated(true, [self, parameter] {
        if (auto alive = std::static_pointer_cast<VRLEQSettingsViewController>(self.lock()))
            alive->selectPreset(parameter);
    });
}

void VRLEQSettingsViewController::createEqPresetDidSelect(VRLPresetEQListViewController&)
{
    std::weak_ptr<UIViewController> self = weak_from_this();
    auto ask = [self] {
        if (auto alive = std::static_pointer_cast<VRLEQSettingsViewController>(self.lock()))
            alive->showCreateUserPresetAlert();
    };
    // A controller that still presents the list cannot present an alert as well, so the question
    // waits for the end of the dismissal.
    if (auto nav = presetsNav.lock())
        nav->dismissViewControllerAnimated(true, ask);
    else
        ask();
}

void VRLEQSettingsViewController::showCreateUserPresetAlert()
{
    auto alert = UIAlertController::alertControllerWithTitle(localizedString("Create User Preset"), "",
                                                             UIAlertControllerStyleAlert);
    alert->addTextFieldWithConfigurationHandler([name = manager->currentSettingName()](UITextField& field) {
        field.setText(name);
        field.setClearButtonMode(UITextFieldViewModeWhileEditing);
    });
    // Fetched after the field was added, as the list would be empty before. The Ok action keeps
    // the field alive, so its text can be read when the button is tapped; the screen itself is
    // held weakly.
    std::shared_ptr<UITextField> field = alert->textFields().front();
    std::weak_ptr<UIViewController> self = weak_from_this();
    alert->addAction(UIAlertAction::actionWithTitle(localizedString("Cancel"), UIAlertActionStyleCancel));
    alert->addAction(
        UIAlertAction::actionWithTitle(localizedString("Ok"), UIAlertActionStyleDefault, [self, field](UIAlertAction&) {
            auto alive = std::static_pointer_cast<VRLEQSettingsViewController>(self.lock());
            if (alive)
                alive->createUserPresetConfirmed(field->text());
        }));
    presentViewController(alert, true);
}

void VRLEQSettingsViewController::createUserPresetConfirmed(const std::string& name)
{
    // The name has to be set first: the call that adds the preset takes no name and works from the
    // manager's current setting.
    manager->setCurrentSettingName(name);
    manager->addUserPresetFromCurrentSetting();
    updatePresetNameLabel();
}

// --- Observers ----------------------------------------------------------------------------------------------

void VRLEQSettingsViewController::addObserver()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Clearing first keeps one registration per notification even if the screen appears twice
    // without disappearing in between; otherwise a change would be handled twice.
    observers.clear();
    observers.emplace_back(center,
                           center.addObserver(VRLEQManager::eqSettingsChangedNotification,
                                              [this](const auto&, const void*, const auto&) { eqSettingsChanged(); }));
    observers.emplace_back(
        center, center.addObserver(VRLHost::eqBypassStatusChangedNotification,
                                   [this](const auto&, const void*, const auto&) { eqBypassStatusChanged(); }));
}

void VRLEQSettingsViewController::removeObserver()
{
    observers.clear();
}

void VRLEQSettingsViewController::eqSettingsChanged()
{
    // Both calls are needed: the first refreshes the sliders, knob and switch, the second the
    // curve's points.
    updateUIAnimated(true);
    syncBackground();
}

// Leaves the curve's points alone; the refresh covers the on state and whether the switch may be
// used.
void VRLEQSettingsViewController::eqBypassStatusChanged()
{
    updateUIAnimated(true);
}

// --- Touches and swipes -------------------------------------------------------------------------------------

void VRLEQSettingsViewController::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    // The four touch methods pass the touches on unchanged. The mediator turns them into the swipe
    // callbacks below, with a band index and a point.
    mediator->touchesBegan(touches, event);
}

void VRLEQSettingsViewController::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    mediator->touchesMoved(touches, event);
}

void VRLEQSettingsViewController::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    mediator->touchesEnded(touches, event);
}

void VRLEQSettingsViewController::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    mediator->touchesCancelled(touches, event);
}

void VRLEQSettingsViewController::swipeBegan(SwipeSliderMediator&) {}

// The one place where a swipe reaches the manager. The curve also stays as it was until now and
// then takes the stored gains.
void VRLEQSettingsViewController::swipeEnded(SwipeSliderMediator&)
{
    updateEQSettings();
    report("Eq Gain");
}

void VRLEQSettingsViewController::swipeDidEnter(SwipeSliderMediator&, NSInteger index, CGPoint point)
{
    // An index without a slider is ignored. Otherwise the slider and its tooltip take the value at
    // the touched point, while the manager keeps the old gain, which swipeCancelled relies on.
    VRLEQVerticalSlider* slider = sliderWithTag(static_cast<int>(index));
    if (slider == nullptr)
        return;
    const float value = slider->calcurateFloatValue(point);
    slider->setValue(value, true);
    showTooltip(static_cast<int>(index), value);
}

void VRLEQSettingsViewController::swipeDidMoved(SwipeSliderMediator& mediator, NSInteger index, CGPoint point)
{
    swipeDidEnter(mediator, index, point);
}

// Nothing to undo on leaving a band: its slider keeps the last value it was given, and swipeEnded
// stores it with the rest.
void VRLEQSettingsViewController::swipeDidExit(SwipeSliderMediator&, NSInteger, CGPoint) {}

void VRLEQSettingsViewController::swipeCancelled(SwipeSliderMediator&)
{
    // The manager still holds the gains from before the swipe, so reading them back undoes the
    // sliders' moves.
    for (const auto& slider : sliders)
        slider->setValue(retrieveEQGain(slider->tag()), true);
}

// Searches by tag, so the result does not depend on the order of the list; null when no slider has
// the tag.
VRLEQVerticalSlider* VRLEQSettingsViewController::sliderWithTag(int band) const
{
    for (const auto& slider : sliders)
        if (slider->tag() == band)
            return slider.get();
    return nullptr;
}

UILabel* VRLEQSettingsViewController::tooltipWithTag(int band) const
{
    for (const auto& tip : tooltips)
        if (tip->tag() == band)
            return tip.get();
    return nullptr;
}
