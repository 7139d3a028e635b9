#include "platform/ui/UIAlertController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <cmath>

namespace
{
const UIColor boxColour = UIColor::colorWithWhite(0.97, 1);
const UIColor hairlineColour = UIColor::colorWithWhite(0, 0.2);
const UIColor destructiveColour = UIColor::colorWithRed(1, 59.0 / 255, 48.0 / 255, 1);
const UIColor disabledColour = UIColor::colorWithWhite(0, 0.3);
const UIColor fieldBorderColour = UIColor::colorWithWhite(0, 0.25);
constexpr double sideMargin = 16;
constexpr double topMargin = 20;
constexpr double bottomMargin = 20;
constexpr double titleMessageGap = 4;
constexpr double fieldsTop = 16;
constexpr double fieldGap = 4;
constexpr double hairline = 0.5;
constexpr double fieldTextInset = 4;
// A button's title keeps this far from the button's sides, and a title of several lines this far from its top and
// bottom.
constexpr double buttonTitleInset = 12;
constexpr double buttonTitleVerticalInset = 10;

// A plain pixel of a colour, stretched as the pressed button's background.
std::shared_ptr<UIImage> pressedBackground()
{
    static std::shared_ptr<UIImage> image = [] {
        UIGraphicsBeginImageContextWithOptions({2, 2}, false, 1);
        if (auto* context = UIGraphicsGetCurrentContext()) {
            context->setFillColor(UIColor::colorWithWhite(0, 0.1));
            context->fillRect(CGRectMake(0, 0, 2, 2));
        }
        auto made = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return made ? made->resizableImageWithCapInsets(UIEdgeInsetsZero, UIImageResizingModeStretch) : nullptr;
    }();
    return image;
}
} // namespace

void UIAlertAction::setEnabled(bool value)
{
    enabled = value;
    if (changed)
        changed();
}

UIAlertController::UIAlertController(std::string title, std::string message, UIAlertControllerStyle style)
    : alertMessage(std::move(message)), style(style)
{
    UIViewController::setTitle(std::move(title));
    setModalPresentationStyle(UIModalPresentationOverFullScreen);
    setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
}

UIAlertController::~UIAlertController()
{
    for (auto& action : alertActions)
        action->changed = nullptr;
}

void UIAlertController::setTitle(std::string title)
{
    UIViewController::setTitle(std::move(title));
    rebuild();
}

void UIAlertController::setMessage(std::string message)
{
    alertMessage = std::move(message);
    rebuild();
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action)
{
    if (!action)
        return;
    if (action->style() == UIAlertActionStyleCancel &&
        std::any_of(alertActions.begin(), alertActions.end(),
                    [](const auto& a) { return a->style() == UIAlertActionStyleCancel; }))
        return;
    action->changed = [this] { rebuild(); };
    alertActions.push_back(std::move(action));
    rebuild();
}

void UIAlertController::addTextFieldWithConfigurationHandler(
    const std::function<void(UITextField& textField)>& configuration)
{
    auto field = UITextField::create(CGRectMake(0, 0, width - 2 * sideMargin, textFieldHeight));
    field->setFont(UIFont::systemFontOfSize(13));
    field->setBackgroundColor(UIColor::whiteColor());
    if (configuration)
        configuration(*field);
    fields.push_back(std::move(field));
    rebuild();
}

UIButton* UIAlertController::buttonForAction(size_t index) const
{
    return index < buttons.size() ? buttons[index].get() : nullptr;
}

bool UIAlertController::buttonsSideBySide() const
{
    if (alertActions.size() != 2 || buttons.size() != 2)
        return false;
    return std::all_of(buttons.begin(), buttons.end(), [](const std::shared_ptr<UIButton>& button) {
        return std::ceil(sizeWithAttributes(button->currentTitle(), button->titleLabel()->font()).width) <=
               width / 2 - 2 * buttonTitleInset;
    });
}

std::vector<size_t> UIAlertController::displayOrder() const
{
    std::vector<size_t> order;
    std::optional<size_t> cancel;
    for (size_t i = 0; i < alertActions.size(); ++i) {
        if (alertActions[i]->style() == UIAlertActionStyleCancel)
            cancel = i;
        else
            order.push_back(i);
    }
    if (cancel) {
        // Side by side the cancel button comes first (left); stacked it comes last (bottom).
        if (alertActions.size() == 1 || buttonsSideBySide())
            order.insert(order.begin(), *cancel);
        else
            order.push_back(*cancel);
    }
    return order;
}

// View -----------------------------------------------------------------------------------------------------------

void UIAlertController::loadView()
{
    auto backdrop = UIView::create(UIScreen::mainScreen().bounds());
    backdrop->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    backdrop->setBackgroundColor(UIColor::colorWithWhite(0, dimming));
    backdrop->setOpaque(false);
    box = UIView::create(CGRectMake(0, 0, width, 0));
    box->setBackgroundColor(boxColour);
    box->layer().setCornerRadius(cornerRadius);
    box->setClipsToBounds(true);
    backdrop->addSubview(box);
    setView(backdrop);
    rebuild();
}

void UIAlertController::rebuild()
{
    if (!box)
        return;
    for (const auto& v : std::vector<std::shared_ptr<UIView>>(box->subviews()))
        v->removeFromSuperview();
    titleLabel.reset();
    messageLabel.reset();
    buttons.clear();
    separators.clear();

    auto makeLabel = [&](const std::string& text, std::shared_ptr<UIFont> font) {
        auto label = UILabel::create();
        label->setText(text);
        label->setFont(std::move(font));
        label->setTextColor(UIColor::blackColor());
        label->setTextAlignment(NSTextAlignmentCenter);
        label->setNumberOfLines(0);
        box->addSubview(label);
        return label;
    };
    if (!title().empty())
        titleLabel = makeLabel(title(), UIFont::boldSystemFontOfSize(17));
    if (!alertMessage.empty())
        messageLabel = makeLabel(alertMessage, UIFont::systemFontOfSize(13));
    // Each field sits in a bordered white frame, its text a little in from the frame's left edge.
    fieldFrames.clear();
    for (const auto& field : fields) {
        auto frame = UIView::create();
        frame->setBackgroundColor(UIColor::whiteColor());
        frame->layer().setBorderWidth(hairline);
        frame->layer().setBorderColor(fieldBorderColour);
        frame->addSubview(field);
        box->addSubview(frame);
        fieldFrames.push_back(std::move(frame));
    }

    for (size_t i = 0; i < alertActions.size(); ++i) {
        const auto& action = *alertActions[i];
        auto button = std::make_shared<UIButton>(CGRectZero, UIButtonTypeCustom);
        button->setTitle(action.title(), UIControlStateNormal);
        const UIColor colour = action.style() == UIAlertActionStyleDestructive ? destructiveColour : box->tintColor();
        button->setTitleColor(colour, UIControlStateNormal);
        button->setTitleColor(disabledColour, UIControlStateDisabled);
        button->titleLabel()->setFont(action.style() == UIAlertActionStyleCancel ? UIFont::boldSystemFontOfSize(17)
                                                                                 : UIFont::systemFontOfSize(17));
        // A title too long for the button's width wraps, and the button grows to hold its lines.
        button->titleLabel()->setNumberOfLines(0);
        button->titleLabel()->setLineBreakMode(NSLineBreakByWordWrapping);
        button->titleLabel()->setTextAlignment(NSTextAlignmentCenter);
        button->setTitleEdgeInsets(UIEdgeInsets{0, buttonTitleInset, 0, buttonTitleInset});
        button->setBackgroundImage(pressedBackground(), UIControlStateHighlighted);
        button->setEnabled(action.isEnabled());
        button->addTarget([this, i](UIControl*, UIEvent*) { performAction(i); }, UIControlEventTouchUpInside);
        box->addSubview(button);
        buttons.push_back(std::move(button));
    }
    const size_t lines = alertActions.size() == 2 ? 2 : alertActions.size();
    for (size_t i = 0; i < lines; ++i) {
        auto line = UIView::create();
        line->setBackgroundColor(hairlineColour);
        line->setUserInteractionEnabled(false);
        box->addSubview(line);
        separators.push_back(std::move(line));
    }
    layoutAlert();
}

void UIAlertController::viewWillLayoutSubviews()
{
    layoutAlert();
}

void UIAlertController::layoutAlert()
{
    const auto backdrop = viewIfLoaded();
    if (!box || !backdrop)
        return;
    const double inner = width - 2 * sideMargin;
    double y = 0;
    bool content = false;
    auto place = [&](const std::shared_ptr<UILabel>& label, double gap) {
        if (!label)
            return;
        y += content ? gap : topMargin;
        const CGSize size = label->sizeThatFits({inner, 10000});
        label->setFrame(CGRectMake(sideMargin, y, inner, std::ceil(size.height)));
        y += std::ceil(size.height);
        content = true;
    };
    place(titleLabel, 0);
    place(messageLabel, titleMessageGap);
    for (size_t i = 0; i < fields.size(); ++i) {
        y += i == 0 ? (content ? fieldsTop : topMargin) : fieldGap;
        fieldFrames[i]->setFrame(CGRectMake(sideMargin, y, inner, textFieldHeight));
        fields[i]->setFrame(CGRectMake(fieldTextInset, 0, inner - fieldTextInset, textFieldHeight));
        y += textFieldHeight;
        content = true;
    }
    if (content)
        y += bottomMargin;

    // Two buttons sit side by side when both titles fit half the width on one line; otherwise the buttons are
    // stacked, each as tall as its title's lines need.
    const auto order = displayOrder();
    if (buttonsSideBySide()) {
        separators[0]->setFrame(CGRectMake(0, y, width, hairline));
        separators[1]->setFrame(CGRectMake(width / 2, y, hairline, buttonHeight));
        buttons[order[0]]->setFrame(CGRectMake(0, y, width / 2, buttonHeight));
        buttons[order[1]]->setFrame(CGRectMake(width / 2, y, width / 2, buttonHeight));
        y += buttonHeight;
    } else {
        for (size_t i = 0; i < order.size(); ++i) {
            UIButton& button = *buttons[order[i]];
            const CGSize title = button.titleLabel()->sizeThatFits({width - 2 * buttonTitleInset, 0});
            const double height = std::max(buttonHeight, std::ceil(title.height) + 2 * buttonTitleVerticalInset);
            separators[i]->setFrame(CGRectMake(0, y, width, hairline));
            button.setFrame(CGRectMake(0, y, width, height));
            y += height;
        }
    }
    const CGRect b = backdrop->bounds();
    box->setFrame(CGRectMake(std::round(CGRectGetMidX(b) - width / 2), std::round(CGRectGetMidY(b) - y / 2), width, y));
}

// Appearance and actions -------------------------------------------------------------------------------------------

void UIAlertController::viewWillAppear(bool)
{
    // The first field takes the keyboard once the alert has appeared: what is typed before then is kept for it.
    if (!fields.empty())
        fields.front()->awaitKeyboard();
}

void UIAlertController::viewDidAppear(bool)
{
    if (!fields.empty()) {
        fields.front()->becomeFirstResponder();
        fields.front()->stopAwaitingKeyboard();
    }
}

void UIAlertController::viewWillDisappear(bool)
{
    if (!fields.empty())
        fields.front()->stopAwaitingKeyboard();
    for (const auto& field : fields)
        if (field->isFirstResponder())
            field->resignFirstResponder();
}

void UIAlertController::performAction(size_t index)
{
    if (acted || index >= alertActions.size() || !alertActions[index]->isEnabled())
        return;
    // While the alert is still arriving (or leaving) its buttons wait.
    const bool presented = presentingViewController() != nullptr;
    if (presented && appearance() != Appearance::Appeared)
        return;
    acted = true;
    auto action = alertActions[index];
    auto self = weak_from_this().lock(); // the text fields stay readable in the handler
    auto run = [self, action] {
        if (action->handler())
            action->handler()(*action);
    };
    if (presented)
        dismissViewControllerAnimated(true, std::move(run));
    else
        run();
}
