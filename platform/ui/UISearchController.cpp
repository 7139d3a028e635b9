#include "platform/ui/UISearchController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <functional>

// The presentation's view: lays out the bar and the results, and lets touches on itself through to whatever
// lies beneath, so that only the bar, the results and the dimming take touches.
class UISearchController::PresentationView : public UIView
{
public:
    std::function<void()> layout;

    explicit PresentationView(const CGRect& frame) : UIView(frame) {}
    UIView* hitTest(CGPoint point, UIEvent* event) override
    {
        UIView* hit = UIView::hitTest(point, event);
        return hit == this ? nullptr : hit;
    }
    void layoutSubviews() override
    {
        if (layout)
            layout();
    }
};

// Lays the presentation out again when the bar is shown or hidden, whoever does it.
class UISearchController::BarWatcher : public juce::ComponentListener
{
public:
    explicit BarWatcher(UISearchController& c) : controller(c)
    {
        controller.bar->component().addComponentListener(this);
    }
    ~BarWatcher() override { controller.bar->component().removeComponentListener(this); }
    void componentVisibilityChanged(juce::Component&) override { controller.layoutPresentation(); }

private:
    UISearchController& controller;
};

UISearchController::UISearchController(std::shared_ptr<UIViewController> searchResultsController)
    : bar(UISearchBar::create()), results(std::move(searchResultsController))
{
    barWatcher = std::make_unique<BarWatcher>(*this);
    // What lies beneath stays on screen; the presentation covers it only where it shows something.
    setModalPresentationStyle(UIModalPresentationOverCurrentContext);
    setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bar->controllerTextChanged = [this] { textChanged(); };
    bar->controllerScopeChanged = [this] { tellUpdater(); };
    bar->controllerCancelled = [this] { cancelled(); };
}

UISearchController::~UISearchController()
{
    barWatcher.reset();
    bar->controllerTextChanged = nullptr;
    bar->controllerScopeChanged = nullptr;
    bar->controllerCancelled = nullptr;
}

void UISearchController::loadView()
{
    auto v = std::make_shared<PresentationView>(UIScreen::mainScreen().bounds());
    v->setBackgroundColor(std::nullopt);
    v->setOpaque(false);
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    v->layout = [this] { layoutPresentation(); };
    setView(v);
}

void UISearchController::setActive(bool value)
{
    if (!value && active && !dismissing && presentingViewController() != nullptr)
        dismissViewControllerAnimated(true);
}

void UISearchController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (!isBeingPresented() || active)
        return;
    if (delegatePtr != nullptr)
        delegatePtr->willPresentSearchController(this);
    active = true;
    // The bar takes the keyboard once the presentation has appeared: what is typed before then is kept for it.
    bar->searchTextField()->awaitKeyboard();
    auto root = view();
    if (dims) {
        auto dim = std::make_shared<UIButton>(CGRectZero, UIButtonTypeCustom);
        dim->setBackgroundColor(UIColor::colorWithWhite(0, dimmingAlpha));
        dim->addTarget([this](UIControl*, UIEvent*) { setActive(false); }, UIControlEventTouchUpInside);
        dimming = dim;
        root->addSubview(dimming);
    }
    if (results) {
        addChildViewController(results);
        root->addSubview(results->view());
        results->didMoveToParentViewController(this);
    }
    if (bar->superview() == nullptr) {
        root->addSubview(bar);
        barInstalled = true;
    }
    bar->setShowsCancelButton(true, animated);
    if (!bar->scopeButtonTitles().empty()) {
        bar->setShowsScopeBar(true);
        if (barInstalled)
            bar->sizeToFit();
    }
    updateResultsVisibility();
    layoutPresentation();
    tellUpdater();
}

void UISearchController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (!isBeingPresented())
        return;
    // The results have appeared before the bar takes the keyboard: a results screen that becomes first responder
    // as it appears (to receive remote-control events) would otherwise take the keyboard from the bar at once.
    if (results && results->parentViewController() == this)
        results->endAppearanceTransition();
    // The bar takes the keyboard once it is on screen (the field's desktop editor needs a shown window), with the
    // keys typed since the presentation began.
    bar->becomeFirstResponder();
    bar->searchTextField()->stopAwaitingKeyboard();
    if (delegatePtr != nullptr)
        delegatePtr->didPresentSearchController(this);
}

void UISearchController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (!isBeingDismissed() || !active || dismissing)
        return;
    dismissing = true;
    if (delegatePtr != nullptr)
        delegatePtr->willDismissSearchController(this);
    bar->searchTextField()->stopAwaitingKeyboard();
    bar->resignFirstResponder();
}

void UISearchController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    if (!dismissing)
        return;
    if (results) {
        // The results end their disappearance before they leave, so their appearance calls stay in pairs.
        results->endAppearanceTransition();
        results->willMoveToParentViewController(nullptr);
        results->view()->removeFromSuperview();
        results->removeFromParentViewController();
    }
    if (dimming) {
        dimming->removeFromSuperview();
        dimming.reset();
    }
    bar->setShowsCancelButton(false);
    bar->setShowsScopeBar(false);
    if (barInstalled) {
        bar->removeFromSuperview();
        bar->sizeToFit();
        barInstalled = false;
    }
    active = false;
    dismissing = false;
    tellUpdater();
    if (delegatePtr != nullptr)
        delegatePtr->didDismissSearchController(this);
}

void UISearchController::layoutPresentation()
{
    auto root = viewIfLoaded();
    if (!root)
        return;
    const CGRect b = root->bounds();
    double top = 0;
    if (barInstalled) {
        const double h = bar->sizeThatFits(b.size).height;
        bar->setFrame(CGRectMake(0, 0, b.size.width, h));
        top = h;
    } else if (bar->superview() != nullptr) {
        // A bar placed elsewhere: the results begin under it, where it is on screen.
        top = std::max(0.0, CGRectGetMaxY(bar->convertRectToView(bar->bounds(), root.get())));
    }
    // A hidden bar leaves its place to the results (to a screen pushed over them, which fills the presentation);
    // a bar hidden as the search ends leaves the results where they are while they fade out.
    if (bar->isHidden() && !dismissing)
        top = 0;
    const CGRect below = CGRectMake(0, top, b.size.width, std::max(0.0, b.size.height - top));
    if (dimming)
        dimming->setFrame(below);
    if (results && results->isViewLoaded() && results->parentViewController() == this)
        results->view()->setFrame(below);
}

void UISearchController::updateResultsVisibility()
{
    // The results show while there is something to search for.
    if (results && results->parentViewController() == this)
        results->view()->setHidden(bar->text().empty());
}

void UISearchController::textChanged()
{
    updateResultsVisibility();
    tellUpdater();
}

void UISearchController::tellUpdater()
{
    if (updater != nullptr)
        updater->updateSearchResultsForSearchController(this);
}

void UISearchController::cancelled()
{
    if (!active)
        return;
    bar->setText("");
    updateResultsVisibility();
    setActive(false);
}
