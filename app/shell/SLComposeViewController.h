#pragma once
// The compose sheet of a now-playing post: the post's text (editable) and the song's artwork, with "Cancel" and
// "Post". "Post" opens the service's public web share address with the text in the user's browser; the program
// itself sends nothing. Presented over the screen (which stays visible, dimmed); either button dismisses it.
#include "app/services/VRLDeploymentSettings.h"
#include "app/services/VRLSharePost.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <string>

class SLComposeViewController : public UIViewController
{
public:
    enum class Result { Cancelled = 0, Done = 1 };
    /// Opens a web address; the default is the application's openURL.
    using URLOpener = std::function<bool(const std::string& url)>;

    /// The sheet for a service type of the share picker; null for any other type.
    static std::shared_ptr<SLComposeViewController> composeViewControllerForServiceType(const std::string& type);

    SLComposeViewController(VRLShareService service, VRLDeploymentSettings settings);

    VRLShareService service() const { return shareService; }
    /// Sets the text shown for editing (before the sheet is shown, as the platform's sheet allows).
    bool setInitialText(const std::string& text);
    std::string text() const;
    bool addImage(std::shared_ptr<UIImage> image);
    std::shared_ptr<UIImage> image() const { return picture; }

    void setCompletionHandler(std::function<void(Result)> handler) { completion = std::move(handler); }
    /// Replaces how the share address is opened (tests).
    void setURLOpener(URLOpener opener) { openURL = std::move(opener); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    /// "Post": opens the share address with the current text, then closes.
    void post();
    /// "Cancel": closes without opening anything.
    void cancel();

    UIButton* postButton() const { return postControl.get(); }
    UIButton* cancelButton() const { return cancelControl.get(); }
    UITextField* textField() const { return field.get(); }
    UIView* sheetView() const { return card.get(); }

private:
    void finish(Result result);

    VRLShareService shareService;
    VRLDeploymentSettings deployment;
    std::string initialText;
    std::shared_ptr<UIImage> picture;
    std::function<void(Result)> completion;
    URLOpener openURL;
    bool finished = false;

    std::shared_ptr<UIView> card;
    std::shared_ptr<UILabel> titleLabel;
    std::shared_ptr<UIButton> cancelControl, postControl;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UIImageView> imageView;
};
