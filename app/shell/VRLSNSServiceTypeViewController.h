#pragma once
// The small share-service picker that the player shows beside its share button: two services side by side, each
// a logo button with its name below. A tap hands the service's type to the delegate, which composes the post,
// and logs the choice as a usage event.
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

/// The service types of the share sheet.
inline constexpr const char* SLServiceTypeTwitter = "com.apple.social.twitter";
inline constexpr const char* SLServiceTypeFacebook = "com.apple.social.facebook";

class VRLSNSServiceTypeViewControllerDelegate
{
public:
    virtual ~VRLSNSServiceTypeViewControllerDelegate() = default;
    virtual void selectSNSServiceType(const std::string& serviceType) = 0;
};

class VRLSNSServiceTypeViewController : public UIViewController
{
public:
    VRLSNSServiceTypeViewController() = default;

    static int numberOfServices() { return 2; }
    static bool twitterAvailable() { return true; }
    static bool facebookAvailable() { return true; }
    static bool serviceAvailable() { return numberOfServices() > 0; }

    /// The delegate, held weakly: once it is gone a tap still logs its event and passes nothing.
    void setDelegate(std::weak_ptr<VRLSNSServiceTypeViewControllerDelegate> value) { delegate = std::move(value); }

    /// 100 points per service by 116.
    CGSize preferredContentSize() const;
    static CGRect calcButtonFrame(int index);
    static CGRect calcLabelFrame(int index);

    void viewDidLoad() override;
    /// By the button's tag: 0 Twitter, 1 Facebook; other tags are ignored.
    void buttonPushed(UIButton* button);

    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return serviceButtons; }
    const std::vector<std::shared_ptr<UILabel>>& labels() const { return serviceLabels; }

private:
    void setupOutlets();

    std::weak_ptr<VRLSNSServiceTypeViewControllerDelegate> delegate;
    std::vector<std::shared_ptr<UIButton>> serviceButtons;
    std::vector<std::shared_ptr<UILabel>> serviceLabels;
};
