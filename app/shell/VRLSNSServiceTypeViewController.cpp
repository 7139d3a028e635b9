/*
 * Builds a row of logo buttons with captions from one table and turns a tap into a delegate call
 * plus a usage event. One index ties the parts together: it is the entry's place in the table, the
 * column in the frame calculations and the button's tag, through which the tap handler finds the
 * entry again.
 */
#include "app/shell/VRLSNSServiceTypeViewController.h"

#include "app/services/VRLUsageLogger.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace
{

struct Service {
    const char* type;
    const char* logo;
    const char* title;
    const char* usageEvent;
};

// The order is binding: available() takes index 0 for Twitter and any other for Facebook.
// numberOfServices() must not exceed the entries here, since it bounds the lookups.
const Service kServices[] = {
    {SLServiceTypeTwitter, "TwitterLogo", "Twitter", "Player ShareTwitter"},
    {SLServiceTypeFacebook, "FacebookLogo", "Facebook", "Player ShareFacebook"},
};

bool available(int index)
{
    return index == 0 ? VRLSNSServiceTypeViewController::twitterAvailable()
                      : VRLSNSServiceTypeViewController::facebookAvailable();
}

} // namespace

CGSize VRLSNSServiceTypeViewController::preferredContentSize() const
{
    // The caption ends at 107 (12 + 76 + 4 + 15), which leaves 9 points under it.
    return CGSizeMake(numberOfServices() * 100.0, 116.0);
}

CGRect VRLSNSServiceTypeViewController::calcButtonFrame(int index)
{
    // Index 1 takes the cell from x 100 to 200 and becomes a 76-point square at (112, 12).
    return CGRectInset(CGRectMake(index * 100.0, 0, 100, 100), 12, 12);
}

CGRect VRLSNSServiceTypeViewController::calcLabelFrame(int index)
{
    const CGRect button = calcButtonFrame(index);
    return CGRectMake(button.origin.x, CGRectGetMaxY(button) + 4, button.size.width, 15);
}

void VRLSNSServiceTypeViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupOutlets();
}

// Appends to both lists without emptying them, so it is meant to run once per controller.
void VRLSNSServiceTypeViewController::setupOutlets()
{
    view()->setBackgroundColor(UIColor::whiteColor());
    setEdgesForExtendedLayout(UIRectEdgeNone);
    for (int i = 0; i < numberOfServices(); ++i) {
        const Service& service = kServices[i];
        const bool on = available(i);
        auto button = UIButton::buttonWithType(UIButtonTypeSystem);
        button->setFrame(calcButtonFrame(i));
        button->setBackgroundColor(UIColor::clearColor());
        button->setBackgroundImage(UIImage::imageNamed(service.logo), UIControlStateNormal);
        button->setEnabled(on);
        button->setAlpha(on ? 1.0 : 0.6);
        button->setTag(i);
        button->addTarget(
            this, [this](UIControl* sender, UIEvent*) { buttonPushed(static_cast<UIButton*>(sender)); },
            UIControlEventTouchUpInside);
        view()->addSubview(button);
        serviceButtons.push_back(button);

        auto label = UILabel::create(calcLabelFrame(i));
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setFont(UIFont::fontWithName("HelveticaNeue-Light", 13));
        label->setTextColor(UIColor::colorWithWhite(0.35, 1));
        label->setText(service.title);
        label->setEnabled(on);
        view()->addSubview(label);
        serviceLabels.push_back(label);
    }
}

void VRLSNSServiceTypeViewController::buttonPushed(UIButton* button)
{
    // Checked before the lookup, because the tag is used directly as the table index.
    if (button == nullptr || button->tag() < 0 || button->tag() >= numberOfServices())
        return;
    const Service& service = kServices[button->tag()];
    // The lock keeps the delegate alive until its call returns.
    if (auto d = delegate.lock())
        d->selectSNSServiceType(service.type);
    VRLUsageLogger::sharedInstance()->reportEvent(service.usageEvent);
}
