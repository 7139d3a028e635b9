#pragma once
// Sharing from the player screen: the share button, the service picker it opens as a popover, and the compose
// sheet for the chosen service with the current song's text and, once read off the main thread, its artwork.
// The screen that owns it presents the picker and the sheet and is the picker's delegate.
#include "app/library/VRLSongInfo.h"
#include "app/shell/VRLSNSServiceTypeViewController.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <string>

class SLComposeViewController;

class VRLSongPlayerSharing
{
public:
    /// `owner` presents the picker and the sheet; `popoverDelegate` decides the picker's presentation style;
    /// `pickerDelegate`, which lives as long as the owner, hears the service chosen; `song` is the song the owner
    /// shows (read when a post is made).
    VRLSongPlayerSharing(UIViewController& owner, UIPopoverPresentationControllerDelegate& popoverDelegate,
                         VRLSNSServiceTypeViewControllerDelegate& pickerDelegate, const VRLSongInfo& song);
    ~VRLSongPlayerSharing();
    VRLSongPlayerSharing(const VRLSongPlayerSharing&) = delete;
    VRLSongPlayerSharing& operator=(const VRLSongPlayerSharing&) = delete;

    /// Makes the share button in `root`; a tap runs `pushed` with the button.
    void setupShareButton(UIView& root, std::function<void(UIButton*)> pushed);
    /// The share button (null before setupShareButton).
    UIButton* shareButton() const { return share.get(); }
    /// Enables the button (full alpha) when a service is available, else dims it to 0.6.
    void updateShareButton();

    /// Opens the picker at the button; while it is shown, closes it instead.
    void shareButtonPushed(UIButton* button);
    /// Closes the picker, then opens the compose sheet for the service (nothing when no picker is shown).
    void selectSNSServiceType(const std::string& serviceType);
    /// Closes the picker, if shown; `completion` runs once it is gone.
    void dismissPicker(std::function<void()> completion);

    /// The picker while it is shown.
    VRLSNSServiceTypeViewController* picker() const { return shownPicker.lock().get(); }
    /// The compose sheet while it is shown.
    SLComposeViewController* composeSheet() const { return compose.get(); }

private:
    void postTo(const std::string& serviceType);

    UIViewController& owner;
    UIPopoverPresentationControllerDelegate& popoverDelegate;
    VRLSNSServiceTypeViewControllerDelegate& pickerDelegate;
    const VRLSongInfo& info;
    std::shared_ptr<UIButton> share;
    std::weak_ptr<VRLSNSServiceTypeViewController> shownPicker;
    std::shared_ptr<SLComposeViewController> compose;
    std::shared_ptr<dispatch::Queue> artworkQueue; ///< reads the artwork for a post
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
