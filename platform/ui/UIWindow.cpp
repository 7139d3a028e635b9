#include "platform/ui/UIWindow.h"

#include "platform/ui/UIViewController.h"

#include "platform/ui/RepaintAreas.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/WindowManagerHints.h"
#include "platform/ui/WindowPaint.h"

#include <algorithm>
#include <cmath>

namespace
{

// Paints the window's views and turns the mouse into touches.
class HostComponent : public juce::Component, private juce::Timer
{
public:
    explicit HostComponent(UIWindow& w) : window(w), areas(w.layer(), {})
    {
        setOpaque(true);
        addAndMakeVisible(window.component());
    }
    ~HostComponent() override { stopTimer(); }

    void paint(juce::Graphics& g) override
    {
        // Only the parts being painted (the areas of the changes, a blinking caret, a button of JUCE's title bar),
        // each on its own.
        areas.paint(g, window, g.getInternalContext().getPhysicalPixelScaleFactor(), painting);
        painting.clear();
        lastPaintMs = juce::Time::getMillisecondCounterHiRes();
    }

    void resized() override
    {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, getWidth(), getHeight()));
        window.setFrame(CGRectMake(0, 0, getWidth(), getHeight()));
        window.layoutIfNeeded();
        areas.setBounds(getLocalBounds());
        requestPaint();
    }

    /// A layer changes: where it drew and where it draws are painted once the current work is done, at most once
    /// a frame (after the layout that is due). A minimised window paints nothing until it shows again.
    void layerChanged(const CALayer& layer, CALayerChange change)
    {
        areas.layerChanged(layer, change);
        if (change != CALayerChange::willMove)
            schedulePaint();
    }
    /// All of the window.
    void requestPaint()
    {
        areas.addAll();
        schedulePaint();
    }
    void schedulePaint()
    {
        wanted = true;
        if (isTimerRunning() || minimised)
            return;
        const double sinceLast = juce::Time::getMillisecondCounterHiRes() - lastPaintMs;
        startTimer(std::max(1, static_cast<int>(std::ceil(kFrameMs - sinceLast))));
    }
    void setMinimised(bool isMinimised)
    {
        minimised = isMinimised;
        if (!minimised && wanted)
            schedulePaint();
    }
    /// A paint is waiting for the pacer (tests).
    bool isPaintPending() const { return isTimerRunning(); }

    void mouseDown(const juce::MouseEvent& e) override { window.sendTouchBegan(pointOf(e), seconds(e)); }
    void mouseDrag(const juce::MouseEvent& e) override { window.sendTouchMoved(pointOf(e), seconds(e)); }
    void mouseUp(const juce::MouseEvent& e) override { window.sendTouchEnded(pointOf(e), seconds(e)); }
    // A wheel notch (about 0.2 in JUCE's units) or a touchpad stroke scrolls the scroll view under the mouse.
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        const double sign = wheel.isReversed ? -1.0 : 1.0;
        window.sendScrollWheel(pointOf(e), sign * wheel.deltaX * pointsPerWheelUnit,
                               sign * wheel.deltaY * pointsPerWheelUnit);
    }

private:
    static constexpr double pointsPerWheelUnit = 200;
    CGPoint pointOf(const juce::MouseEvent& e) const
    {
        const auto p = e.getEventRelativeTo(const_cast<HostComponent*>(this)).position;
        return {p.x, p.y};
    }
    static double seconds(const juce::MouseEvent& e) { return e.eventTime.toMilliseconds() / 1000.0; }

    void timerCallback() override
    {
        stopTimer();
        if (!wanted || minimised)
            return;
        auto* peer = getPeer();
        if (peer == nullptr)
            return;
        // The layout that is due marks what it moves; it is painted now, not a frame later.
        window.layoutIfNeeded();
        stopTimer();
        wanted = false;
        const auto marked = areas.take();
        for (const auto& r : marked)
            repaint(r);
        painting.add(marked);
        // JUCE holds a paint back while the last one is still on its way to the display: the display's word that
        // it is done wakes the program's loop, which paints then (WindowPaint::paintAllPendingAreas).
        platform::ui::WindowPaint::paintPendingAreas(*peer);
    }

    static constexpr double kFrameMs = 1000.0 / 60.0;

    UIWindow& window;
    bool wanted = false;
    platform::ui::RepaintAreas areas;  ///< what the next paint covers
    juce::RectangleList<int> painting; ///< what was handed to JUCE to paint
    bool minimised = false;
    double lastPaintMs = 0;
};

// Keeps the window's content (what lies inside the frame: the border and the title bar) in portrait shapes within
// the content's limits.
class PortraitConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit PortraitConstrainer(juce::BorderSize<int> frameAround) : frame(frameAround)
    {
        setSizeLimits(UIWindow::minimumWidth + frameWidth(), UIWindow::minimumHeight + frameHeight(),
                      UIWindow::maximumWidth + frameWidth(), UIWindow::maximumHeight + frameHeight());
    }

    int frameWidth() const { return frame.getLeftAndRight(); }
    int frameHeight() const { return frame.getTopAndBottom(); }

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                     const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right) override
    {
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previous, limits, top, left, bottom, right);
        const auto size = UIWindow::portraitSize(
            {(double)(bounds.getWidth() - frameWidth()), (double)(bounds.getHeight() - frameHeight())});
        bounds.setSize((int)size.width + frameWidth(), (int)size.height + frameHeight());
    }

private:
    juce::BorderSize<int> frame;
};

class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow(const std::string& title, UIWindow& window)
        : juce::DocumentWindow(title, juce::Colours::black,
                               juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
          shown(window)
    {
        setUsingNativeTitleBar(false);
        content = std::make_unique<HostComponent>(window);
        const auto f = window.frame();
        content->setSize((int)std::lround(f.size.width), (int)std::lround(f.size.height));
        setContentNonOwned(content.get(), true);
        setResizable(true, true);
        constrainer = std::make_unique<PortraitConstrainer>(getContentComponentBorder());
        setConstrainer(constrainer.get());
        setTopLeftPosition(0, 0);
        tellSizeLimits();
        setVisible(true);
    }

    ~HostWindow() override
    {
        if (auto* peer = getPeer())
            platform::ui::WindowManagerHints::clearSizeLimits(*peer);
        setConstrainer(nullptr);
        clearContentComponent();
    }

    void closeButtonPressed() override
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
        else
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    // The title bar's minimise button asks the window manager to iconify the window; the minimised state is looked
    // at a moment later, as after a loss of focus, in case the window had no focus to lose.
    void minimiseButtonPressed() override
    {
        juce::DocumentWindow::minimiseButtonPressed();
        minimisedLook.lookLater(0);
    }

    HostComponent& host() const { return *content; }

    // Key presses that no component inside took (no text field is being edited) end here.
    bool keyPressed(const juce::KeyPress& key) override
    {
        return shown.sendKeyPress(key) || juce::DocumentWindow::keyPressed(key);
    }

    /// Restored when minimised, raised above the other windows and given the focus.
    void bringToFront()
    {
        if (isMinimised())
            setMinimised(false);
        toFront(true);
    }

    // The key window's focus and minimised state are the application's life cycle. JUCE looks at the minimised
    // state only when the window moves or resizes, so it is also looked at when the window is mapped again, when it
    // gains the focus, and a moment after it loses the focus (a window being minimised loses it first); no timer runs
    // otherwise.
    void activeWindowStatusChanged() override
    {
        if (!isApplicationKeyWindow())
            return;
        // A window given the focus is shown: out of the background first (which takes no focus change).
        if (isActiveWindow())
            lookAtShownState();
        UIApplication::sharedApplication().windowActiveChanged(isActiveWindow());
        if (!isActiveWindow())
            minimisedLook.lookLater(0);
    }
    void minimisationStateChanged(bool minimised) override
    {
        if (content != nullptr)
            content->setMinimised(minimised);
        if (isApplicationKeyWindow())
            UIApplication::sharedApplication().windowMinimisedChanged(minimised);
    }
    void broughtToFront() override
    {
        juce::DocumentWindow::broughtToFront();
        lookAtShownState();
    }

private:
    static constexpr int kMinimisedLookDelayMs = 250;
    static constexpr int kShownLookTries = 8; // two seconds

    bool isApplicationKeyWindow() const { return UIApplication::sharedApplication().keyWindow().get() == &shown; }
    // The window manager keeps the window within its limits and its content in portrait shapes too, when the
    // desktop resizes it: from the narrowest shape the limits allow to a square.
    void tellSizeLimits()
    {
        auto* peer = getPeer();
        if (peer == nullptr || constrainer == nullptr)
            return;
        platform::ui::WindowManagerHints::SizeLimits limits;
        limits.minimumWidth = constrainer->getMinimumWidth();
        limits.minimumHeight = constrainer->getMinimumHeight();
        limits.maximumWidth = constrainer->getMaximumWidth();
        limits.maximumHeight = constrainer->getMaximumHeight();
        limits.frameWidth = constrainer->frameWidth();
        limits.frameHeight = constrainer->frameHeight();
        limits.narrowestWidth = UIWindow::minimumWidth;
        limits.narrowestHeight = UIWindow::maximumHeight;
        limits.widestWidth = limits.widestHeight = 1;
        platform::ui::WindowManagerHints::setSizeLimits(*peer, limits);
    }
    // The window was mapped again or took the focus. A window manager may map it before it writes its state back
    // to normal (openbox does, now and then), so a state that still says minimised is looked at again a few times,
    // a moment apart, until it follows.
    void lookAtShownState()
    {
        lookAtMinimisedState();
        if (auto* peer = getPeer(); peer != nullptr && peer->isMinimised())
            minimisedLook.lookLater(kShownLookTries);
    }
    void lookAtMinimisedState()
    {
        auto* peer = getPeer();
        if (peer == nullptr)
            return;
        if (content != nullptr)
            content->setMinimised(peer->isMinimised());
        if (isApplicationKeyWindow())
            UIApplication::sharedApplication().windowMinimisedChanged(peer->isMinimised());
    }

    // A look a moment after the focus goes (and again, up to `tries` more times, while the state still says
    // minimised); owned by the window, so none is left pending when it closes.
    struct MinimisedLook : juce::Timer {
        explicit MinimisedLook(HostWindow& w) : owner(w) {}
        void lookLater(int moreTries)
        {
            // Looks still due are kept: the focus loss that a minimise brings is taken in a moment after the event,
            // and may come after the window was mapped again and its looks began.
            tries = isTimerRunning() ? std::max(tries, moreTries) : moreTries;
            startTimer(kMinimisedLookDelayMs);
        }
        void timerCallback() override
        {
            stopTimer();
            owner.lookAtMinimisedState();
            auto* peer = owner.getPeer();
            if (tries > 0 && peer != nullptr && peer->isMinimised()) {
                --tries;
                startTimer(kMinimisedLookDelayMs);
            }
        }
        HostWindow& owner;
        int tries = 0;
    };

    UIWindow& shown;
    MinimisedLook minimisedLook{*this};
    std::unique_ptr<PortraitConstrainer> constrainer;
    std::unique_ptr<HostComponent> content;
};

} // namespace

class UIWindow::Host
{
public:
    Host(const std::string& title, UIWindow& w)
        : window((platform::ui::WindowPaint::keepJucePaintTimerSlow(), title), w)
    {
        CALayer::setLayerChangeCallback(
            [this](const CALayer& layer, CALayerChange change) { window.host().layerChanged(layer, change); });
    }
    ~Host() { CALayer::setLayerChangeCallback(nullptr); }

    HostWindow window;
};

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) {}

CGSize UIWindow::portraitSize(CGSize requested)
{
    const double h = std::clamp(requested.height, (double)minimumHeight, (double)maximumHeight);
    double w = std::clamp(requested.width, (double)minimumWidth, (double)maximumWidth);
    if (w > h)
        w = h;
    return {w, h};
}

UIWindow::~UIWindow()
{
    host.reset();
}

juce::Component* UIWindow::hostComponent() const
{
    return host ? &host->window.host() : nullptr;
}

void UIWindow::setRootView(std::shared_ptr<UIView> view)
{
    if (root == view)
        return;
    if (root)
        root->removeFromSuperview();
    root = std::move(view);
    if (root) {
        root->setFrame(bounds());
        root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(root);
    }
    setNeedsLayout();
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    if (rootController == controller)
        return;
    auto old = std::move(rootController);
    rootController = std::move(controller);
    if (old)
        old->beginAppearanceTransition(false, false);
    if (rootController) {
        auto view = rootController->view();
        rootController->beginAppearanceTransition(true, false);
        setRootView(view);
    } else {
        setRootView(nullptr);
    }
    if (old)
        old->endAppearanceTransition();
    if (rootController)
        rootController->endAppearanceTransition();
}

void UIWindow::layoutSubviews()
{
    if (root)
        root->setFrame(bounds());
}

void UIWindow::makeKeyAndVisible(const std::string& title)
{
    if (host)
        return;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        UIScreen::mainScreen().setScale(display->scale);
    UIScreen::mainScreen().setBounds(bounds());
    host = std::make_unique<Host>(title, *this);
}

void UIWindow::bringToFront()
{
    if (host)
        host->window.bringToFront();
}

void UIWindow::sendTouchBegan(CGPoint point, double timestamp)
{
    if (touch)
        sendTouchCancelled(timestamp);
    UIView* hit = hitTest(point, nullptr);
    if (hit == nullptr)
        return;
    // A touch soon after the last one and near it counts as the next tap of a series.
    const bool series = lastTapTime >= 0 && timestamp - lastTapTime <= multiTapInterval &&
                        std::hypot(point.x - lastTapPoint.x, point.y - lastTapPoint.y) <= multiTapDistance;
    const int taps = series ? lastTapCount + 1 : 1;
    const auto* field = dynamic_cast<const UITextField*>(UIResponder::currentFirstResponder());
    const UIResponder* editing = field != nullptr && field->isEditing() ? field : nullptr;
    auto touched = hit->shared_from_this();
    beginTouch(touched, point, timestamp, taps);
    // The desktop's keyboard covers nothing: a view that only takes the keyboard away when touched (a cover over
    // the screen while a field is edited, which ends the editing and steps aside) lets the same touch go on to the
    // view now under it, so that one tap both ends the typing and reaches what it was aimed at.
    if (touch == nullptr || editing == nullptr || UIResponder::currentFirstResponder() == editing ||
        !touched->isHidden())
        return;
    UIView* beneath = hitTest(point, nullptr);
    if (beneath == nullptr || beneath == touched.get())
        return;
    auto handedOver = touch;
    touch.reset();
    handedOver->touchPhase = UITouchPhaseCancelled;
    platform::ui::TouchDispatcher::deliver(handedOver);
    beginTouch(beneath->shared_from_this(), point, timestamp, taps);
}

void UIWindow::beginTouch(const std::shared_ptr<UIView>& hit, CGPoint point, double timestamp, int taps)
{
    touch = std::make_shared<UITouch>();
    touch->hitView = hit;
    touch->touchWindow = this;
    touch->touchPhase = UITouchPhaseBegan;
    touch->time = timestamp;
    touch->windowLocation = touch->previousWindowLocation = point;
    touch->taps = taps;
    platform::ui::TouchDispatcher::attachRecognizers(*touch);
    auto keep = touch;
    platform::ui::TouchDispatcher::deliver(keep);
}

void UIWindow::sendTouchMoved(CGPoint point, double timestamp)
{
    if (!touch)
        return;
    auto keep = touch;
    keep->previousWindowLocation = keep->windowLocation;
    keep->windowLocation = point;
    keep->time = timestamp;
    keep->touchPhase = UITouchPhaseMoved;
    platform::ui::TouchDispatcher::deliver(keep);
}

void UIWindow::sendTouchEnded(CGPoint point, double timestamp)
{
    if (!touch)
        return;
    auto keep = touch;
    touch.reset();
    keep->previousWindowLocation = keep->windowLocation;
    keep->windowLocation = point;
    keep->time = timestamp;
    keep->touchPhase = UITouchPhaseEnded;
    lastTapTime = timestamp;
    lastTapPoint = point;
    lastTapCount = keep->taps;
    platform::ui::TouchDispatcher::deliver(keep);
}

void UIWindow::sendTouchCancelled(double timestamp)
{
    if (!touch)
        return;
    auto keep = touch;
    touch.reset();
    keep->time = timestamp;
    keep->touchPhase = UITouchPhaseCancelled;
    lastTapTime = -1;
    platform::ui::TouchDispatcher::deliver(keep);
}

bool UIWindow::sendKeyPress(const juce::KeyPress& key)
{
    return UIResponder::keepKeyPress(key);
}

bool UIWindow::sendScrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY)
{
    for (UIView* v = hitTest(point, nullptr); v != nullptr; v = v->superview())
        if (auto* scroll = dynamic_cast<UIScrollView*>(v))
            if (scroll->scrollWheel(deltaX, deltaY))
                return true;
    return false;
}

bool UIWindow::sendRemoteControlEvent(UIEventSubtype subtype, double timestamp)
{
    if (subtype < UIEventSubtypeRemoteControlPlay || subtype > UIEventSubtypeRemoteControlEndSeekingForward)
        return false;
    auto* responder = UIResponder::currentFirstResponder();
    if (responder == nullptr)
        return false;
    UIEvent event(UIEventTypeRemoteControl, subtype, timestamp);
    responder->remoteControlReceivedWithEvent(&event);
    return true;
}
