#pragma once
// Alerts: a titled message with buttons in a rounded box at the centre of the window, over a dimmed backdrop,
// presented over full screen (what is beneath stays visible and does not disappear). Two actions sit side by side
// (a cancel action on the left) when both titles fit half the box on one line; otherwise, and with more actions,
// the buttons are stacked (the cancel action last), a title too long for the box's width wrapping onto more
// lines in a taller button, so that no title is cut. Text fields added to the alert sit between the message and
// the buttons; the first one takes the keyboard when the alert has appeared, with what was typed since it began to
// appear. A tap on an action dismisses the alert and, once it is gone, calls the action's handler; the alert
// answers only the first tap.
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIButton;
class UILabel;
class UITextField;
class UIView;

enum UIAlertControllerStyle { UIAlertControllerStyleAlert = 1 };

enum UIAlertActionStyle {
    UIAlertActionStyleDefault = 0,
    UIAlertActionStyleCancel = 1,
    UIAlertActionStyleDestructive = 2
};

class UIAlertAction
{
public:
    using Handler = std::function<void(UIAlertAction& action)>;

    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
        : actionTitle(std::move(title)), actionStyle(style), actionHandler(std::move(handler))
    {
    }
    static std::shared_ptr<UIAlertAction> actionWithTitle(std::string title, UIAlertActionStyle style,
                                                          Handler handler = {})
    {
        return std::make_shared<UIAlertAction>(std::move(title), style, std::move(handler));
    }

    const std::string& title() const { return actionTitle; }
    UIAlertActionStyle style() const { return actionStyle; }
    /// A disabled action's button is dimmed and takes no tap.
    bool isEnabled() const { return enabled; }
    void setEnabled(bool value);
    const Handler& handler() const { return actionHandler; }

private:
    friend class UIAlertController;
    std::string actionTitle;
    UIAlertActionStyle actionStyle;
    Handler actionHandler;
    bool enabled = true;
    std::function<void()> changed; // the alert showing the action restyles its button
};

class UIAlertController : public UIViewController
{
public:
    static constexpr double width = 270;
    static constexpr double buttonHeight = 44;
    static constexpr double textFieldHeight = 24;
    static constexpr double cornerRadius = 13;
    /// The backdrop's darkness (black at this alpha).
    static constexpr double dimming = 0.4;

    UIAlertController(std::string title, std::string message, UIAlertControllerStyle style);
    ~UIAlertController() override;
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(std::string title, std::string message,
                                                                       UIAlertControllerStyle style)
    {
        return std::make_shared<UIAlertController>(std::move(title), std::move(message), style);
    }

    const std::string& message() const { return alertMessage; }
    void setMessage(std::string message);
    void setTitle(std::string title) override;
    UIAlertControllerStyle preferredStyle() const { return style; }

    /// Adds a button; a second cancel action is refused (an alert has one way out that cancels).
    void addAction(std::shared_ptr<UIAlertAction> action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return alertActions; }

    /// Adds a one-line text field and lets the caller configure it (text, placeholder, clear button, ...).
    void addTextFieldWithConfigurationHandler(const std::function<void(UITextField& textField)>& configuration);
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return fields; }

    /// The rounded box (null before the view loads) and the button of an action (in the order of `actions`).
    UIView* alertView() const { return box.get(); }
    UIButton* buttonForAction(size_t index) const;

    /// What a tap on an action's button does: dismisses the alert and then calls the handler (once per alert).
    void performAction(size_t index);

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void rebuild();
    void layoutAlert();
    /// The buttons in the order they are shown (cancel placed as described above).
    std::vector<size_t> displayOrder() const;
    /// Two buttons whose titles both fit half the box's width on one line.
    bool buttonsSideBySide() const;

    std::string alertMessage;
    UIAlertControllerStyle style;
    std::vector<std::shared_ptr<UIAlertAction>> alertActions;
    std::vector<std::shared_ptr<UITextField>> fields;
    std::vector<std::shared_ptr<UIView>> fieldFrames; // the bordered frame around each field
    std::shared_ptr<UIView> box;
    std::shared_ptr<UILabel> titleLabel, messageLabel;
    std::vector<std::shared_ptr<UIButton>> buttons;  // by action index
    std::vector<std::shared_ptr<UIView>> separators; // hairlines between the buttons
    bool acted = false;
};
