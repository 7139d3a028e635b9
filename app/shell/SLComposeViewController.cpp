/*
 * Shows a card with a title, two buttons, a text field and an optional picture, and turns a press
 * of either button into a single result. Text and picture may be given before or after the view
 * loads: members hold them until viewDidLoad copies them into the controls. From then on the field
 * holds the current text. Posting and cancelling both end in finish, whose flag lets the
 * completion handler run at most once for a sheet.
 */
#include "app/shell/SLComposeViewController.h"

#include "app/shell/VRLSNSServiceTypeViewController.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"

#include <algorithm>

std::shared_ptr<SLComposeViewController>
SLComposeViewController::composeViewControllerForServiceType(const std::string& type)
{
    if (type == SLServiceTypeTwitter)
        return std::make_shared<SLComposeViewController>(VRLShareService::Twitter,
                                                         VRLDeploymentSettings::loadDefault());
    if (type == SLServiceTypeFacebook)
        return std::make_shared<SLComposeViewController>(VRLShareService::Facebook,
                                                         VRLDeploymentSettings::loadDefault());
    return nullptr;
}

SLComposeViewController::SLComposeViewController(VRLShareService service, VRLDeploymentSettings settings)
    : shareService(service), deployment(std::move(settings)),
      openURL([](const std::string& url) { return UIApplication::sharedApplication().openURL(url); })
{
    // This style leaves the presenting screen's views in place, so the half-transparent root
    // colour set in viewDidLoad has something to dim.
    setModalPresentationStyle(UIModalPresentationOverFullScreen);
}

bool SLComposeViewController::setInitialText(const std::string& text)
{
    initialText = text;
    // Once the field exists its content is replaced, including what the user has typed.
    if (field != nullptr)
        field->setText(text);
    return true;
}

std::string SLComposeViewController::text() const
{
    // Typing does not update initialText, so it answers only until the field has been created.
    return field != nullptr ? field->text() : initialText;
}

bool SLComposeViewController::addImage(std::shared_ptr<UIImage> image)
{
    picture = std::move(image);
    if (imageView != nullptr) {
        imageView->setImage(picture);
        // A null image takes the picture away again: the view is hidden and the next layout gives
        // its room back to the field.
        imageView->setHidden(picture == nullptr);
        view()->setNeedsLayout(); // the card grows to hold the picture
    }
    return true;
}

void SLComposeViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    UIView& root = *view();
    root.setBackgroundColor(UIColor::colorWithWhite(0, 0.4));

    card = UIView::create();
    card->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    card->layer().setCornerRadius(8);
    card->setClipsToBounds(true);
    root.addSubview(card);

    titleLabel = UILabel::create();
    titleLabel->setText(shareService == VRLShareService::Twitter ? "Twitter" : "Facebook");
    titleLabel->setFont(UIFont::fontWithName("HelveticaNeue-Bold", 17));
    titleLabel->setTextColor(UIColor::blackColor());
    titleLabel->setTextAlignment(NSTextAlignmentCenter);
    card->addSubview(titleLabel);

    // The lambda's own captures by reference end with viewDidLoad, but the action is copied into
    // the button's target, which is called later.
    auto barButton = [&](const char* title, bool bold, std::function<void()> action) {
        auto button = UIButton::buttonWithType(UIButtonTypeSystem);
        button->setTitle(std::string(title), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::fontWithName(bold ? "HelveticaNeue-Bold" : "HelveticaNeue", 17));
        button->addTarget(
            this, [action](UIControl*, UIEvent*) { action(); }, UIControlEventTouchUpInside);
        card->addSubview(button);
        return button;
    };
    cancelControl = barButton("Cancel", false, [this] { cancel(); });
    postControl = barButton("Post", true, [this] { post(); });

    field = UITextField::create();
    field->setFont(UIFont::fontWithName("HelveticaNeue", 15));
    field->setTextColor(UIColor::blackColor());
    field->setText(initialText);
    card->addSubview(field);

    imageView = UIImageView::create();
    imageView->setContentMode(UIViewContentModeScaleAspectFill);
    imageView->setClipsToBounds(true);
    imageView->setImage(picture);
    imageView->setHidden(picture == nullptr);
    card->addSubview(imageView);
}

void SLComposeViewController::viewWillLayoutSubviews()
{
    const CGRect b = view()->bounds();
    // The card keeps 12 points free on each side and stops growing at 480. A view 375 wide gives a
    // width of 351 and x = 187.5 - 175.5 = 12; one 1024 wide gives 480 and x = 272. The height is
    // 52 + 32 + 16 = 100 without a picture and 52 + 72 + 16 = 140 with one.
    const double width = std::max(0.0, std::min(b.size.width - 24, 480.0));
    const double imageSide = picture != nullptr ? 72 : 0;
    card->setFrame(
        CGRectMake(std::trunc(CGRectGetMidX(b) - width / 2), 60, width, 52 + std::max(32.0, imageSide) + 16));
    cancelControl->setFrame(CGRectMake(8, 6, 72, 32));
    postControl->setFrame(CGRectMake(width - 80, 6, 72, 32));
    titleLabel->setFrame(CGRectMake(80, 6, std::max(0.0, width - 160), 32));
    // With a picture the field also gives up its 72 points and a gap of 8: on a card 351 wide it
    // runs from 12 to 259 and the picture starts at 267.
    field->setFrame(CGRectMake(12, 52, std::max(0.0, width - 24 - (imageSide > 0 ? imageSide + 8 : 0)), 32));
    imageView->setFrame(CGRectMake(width - 12 - imageSide, 52, imageSide, imageSide));
}

void SLComposeViewController::post()
{
    if (finished)
        return;
    openURL(VRLSharePost::shareAddress(shareService, text(), deployment));
    finish(Result::Done);
}

void SLComposeViewController::cancel()
{
    finish(Result::Cancelled);
}

void SLComposeViewController::finish(Result result)
{
    if (finished)
        return;
    // Set before the handler runs, so a handler that calls post or cancel again returns at once.
    finished = true;
    if (completion)
        completion(result);
    // Checked after the handler, which may have dismissed the sheet itself; a sheet that was not
    // presented has nothing to dismiss either.
    if (presentingViewController() != nullptr)
        dismissViewControllerAnimated(true);
}
