#include "app/shell/VRLSongPlayerSharing.h"

#include "app/shell/SLComposeViewController.h"

#include "app/host/VRLHost.h"
#include "app/services/VRLSharePost.h"

#include <algorithm>

VRLSongPlayerSharing::VRLSongPlayerSharing(UIViewController& screen, UIPopoverPresentationControllerDelegate& popover,
                                           VRLSNSServiceTypeViewControllerDelegate& chooser, const VRLSongInfo& song)
    : owner(screen), popoverDelegate(popover), pickerDelegate(chooser), info(song),
      artworkQueue(dispatch::createSerialQueue(std::string(VRLHost::kApplicationIdentifier) + ".player.artwork",
                                               &dispatch::globalQueue(dispatch::QueuePriority::High)))
{
}

VRLSongPlayerSharing::~VRLSongPlayerSharing()
{
    *alive = false;
}

void VRLSongPlayerSharing::setupShareButton(UIView& root, std::function<void(UIButton*)> pushed)
{
    share = UIButton::buttonWithType(UIButtonTypeSystem);
    share->setBackgroundColor(UIColor::clearColor());
    share->setTintColor(UIColor::colorWithWhite(161 / 255.0, 1.0));
    share->setImage(UIImage::imageNamed("ShareButton"), UIControlStateNormal);
    share->addTarget(
        &owner, [pushed](UIControl* sender, UIEvent*) { pushed(static_cast<UIButton*>(sender)); },
        UIControlEventTouchUpInside);
    root.addSubview(share);
}

void VRLSongPlayerSharing::updateShareButton()
{
    if (share == nullptr)
        return;
    const bool on = VRLSNSServiceTypeViewController::serviceAvailable();
    share->setEnabled(on);
    share->setAlpha(on ? 1.0 : 0.6);
}

void VRLSongPlayerSharing::dismissPicker(std::function<void()> completion)
{
    auto shown = shownPicker.lock();
    if (shown == nullptr)
        return;
    shownPicker.reset();
    shown->dismissViewControllerAnimated(true, std::move(completion));
}

void VRLSongPlayerSharing::shareButtonPushed(UIButton* button)
{
    if (shownPicker.lock() != nullptr) {
        dismissPicker({});
        return;
    }
    if (!VRLSNSServiceTypeViewController::serviceAvailable() || button == nullptr)
        return;
    auto chooser = std::make_shared<VRLSNSServiceTypeViewController>();
    // The delegate is held weakly, through the owner's own reference count.
    chooser->setDelegate(
        std::shared_ptr<VRLSNSServiceTypeViewControllerDelegate>(owner.shared_from_this(), &pickerDelegate));
    chooser->setPreferredContentSize(chooser->preferredContentSize());
    chooser->setModalPresentationStyle(UIModalPresentationPopover);
    UIPopoverPresentationController* popover = chooser->popoverPresentationController();
    // The arrow points right at the button; the window's popovers are placed above or below their source, so
    // the upward arrow is allowed too and the picker opens below the button.
    popover->setPermittedArrowDirections(UIPopoverArrowDirectionRight | UIPopoverArrowDirectionUp);
    popover->setSourceView(button);
    popover->setSourceRect(button->bounds());
    popover->setDelegate(&popoverDelegate);
    popover->setBackgroundColor(UIColor::whiteColor());
    shownPicker = chooser;
    owner.presentViewController(chooser, true);
    if (chooser->presentingViewController() == nullptr)
        shownPicker.reset(); // refused: not in a window, or something else is presented
}

void VRLSongPlayerSharing::selectSNSServiceType(const std::string& serviceType)
{
    if (shownPicker.lock() == nullptr)
        return;
    std::weak_ptr<bool> guard = alive;
    dismissPicker([this, guard, serviceType] {
        if (auto g = guard.lock(); g && *g)
            postTo(serviceType);
    });
}

void VRLSongPlayerSharing::postTo(const std::string& serviceType)
{
    auto sheet = SLComposeViewController::composeViewControllerForServiceType(serviceType);
    if (sheet == nullptr)
        return; // no sheet for this service: nothing to post
    // A song without an artist is posted without the by-artist part (the validated artist would name it
    // "unknown" instead).
    const std::string artist = info.artist().empty() ? std::string() : info.validatedArtist();
    sheet->setInitialText(VRLSharePost::postText(info.title(), artist));
    compose = sheet;
    std::weak_ptr<SLComposeViewController> weakSheet = sheet;
    sheet->setCompletionHandler([this, weakSheet, guard = std::weak_ptr<bool>(alive)](SLComposeViewController::Result) {
        if (auto g = guard.lock(); g && *g && compose == weakSheet.lock())
            compose.reset();
    });
    // The artwork is read off the main thread and added when it arrives, if the sheet is still shown.
    const VRLSongInfo song = info;
    artworkQueue->async([song, weakSheet] {
        const juce::Image pixels = song.retrieveArtwork(ArtworkSize{512, 512});
        if (!pixels.isValid())
            return;
        dispatch::mainQueue().async([weakSheet, pixels] {
            if (auto s = weakSheet.lock())
                s->addImage(UIImage::imageWithJuceImage(pixels, std::max(1.0, pixels.getWidth() / 512.0)));
        });
    });
    owner.presentViewController(sheet, true);
}
