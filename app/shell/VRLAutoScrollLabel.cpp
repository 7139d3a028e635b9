/*
 * Scrolls a text that is wider than its view in an endless loop. Two copies of the label lie side
 * by side in an inner view, and the bounds origin of that view is animated by one label width plus
 * the spacing, so a loop ends on the same picture it started with. Changes of text, font or frame
 * go through refreshLabels, which measures the copies and then either starts the loop or shows one
 * still label. Delayed calls are named entries on the animation clock, so that a restart can
 * cancel them, and a gradient mask fades the edges.
 */
#include "app/shell/VRLAutoScrollLabel.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIScreen.h"

#include <cmath>

namespace
{

constexpr const char* kWillEnterForeground = "UIApplicationWillEnterForegroundNotification";
constexpr const char* kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
constexpr const char* kDidChangeOrientation = "UIApplicationDidChangeStatusBarOrientationNotification";

} // namespace

VRLAutoScrollLabel::VRLAutoScrollLabel(const CGRect& frame) : UIView(frame)
{
    commonSetup();
}

VRLAutoScrollLabel::~VRLAutoScrollLabel()
{
    // The delayed calls and the notification handlers capture a plain this, so both are withdrawn
    // before the members go.
    cancelAllPerforms();
    observers.clear();
}

void VRLAutoScrollLabel::commonSetup()
{
    setUserInteractionEnabled(false);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setClipsToBounds(true);
    for (int i = 0; i < 2; ++i) {
        auto label = UILabel::create();
        label->setBackgroundColor(UIColor::clearColor());
        label->setAutoresizingMask(autoresizingMask());
        scrollView().addSubview(label);
        copies.push_back(label);
    }
    setTextAlignment(NSTextAlignmentLeft);
    scrollView().setClipsToBounds(true);
}

UIView& VRLAutoScrollLabel::scrollView()
{
    // Created on first use, which lets commonSetup add the copies without a separate step.
    if (!scroller) {
        scroller = UIView::create(bounds());
        scroller->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        scroller->setBackgroundColor(UIColor::clearColor());
        scroller->setOpaque(false);
        scroller->setUserInteractionEnabled(false);
        addSubview(scroller);
    }
    return *scroller;
}

void VRLAutoScrollLabel::setScrollSpeed(float scrollSpeed)
{
    // A speed below one point per second (0 for a narrow owner's truncated speed) would give the scroll an
    // infinite or meaningless duration.
    speed = std::isnan(scrollSpeed) || scrollSpeed < 1.0f ? 1.0f : scrollSpeed;
    // A running animation keeps the duration it was started with, so the loop is restarted to take
    // up the new speed.
    scrollLabelIfNeeded();
}

void VRLAutoScrollLabel::setScrollDirection(NSInteger scrollDirection)
{
    // 1 moves the text leftward; any other value moves it rightward. The mask also tells 0 from
    // the rest.
    direction = scrollDirection;
    scrollLabelIfNeeded();
}

void VRLAutoScrollLabel::setFadeLength(double fadeLength)
{
    if (fadeLength == fade)
        return;
    fade = fadeLength;
    refreshLabels();
    applyGradientMaskForFadeLength(fade, false);
}

void VRLAutoScrollLabel::setText(const std::string& text, bool refresh)
{
    // The same text returns early, so an owner that sets it repeatedly does not throw the scroll
    // back to its start.
    if (text == mainLabel().text())
        return;
    for (auto& label : copies)
        label->setText(text);
    // Without a refresh the copies keep their old sizes and positions, so the caller has to call
    // refreshLabels after its last change.
    if (refresh)
        refreshLabels();
}

void VRLAutoScrollLabel::setAttributedText(const NSAttributedString& text, bool refresh)
{
    if (text.string() == mainLabel().attributedText().string())
        return;
    for (auto& label : copies)
        label->setAttributedText(text);
    if (refresh)
        refreshLabels();
}

void VRLAutoScrollLabel::setTextColor(const UIColor& color)
{
    for (auto& label : copies)
        label->setTextColor(color);
}

void VRLAutoScrollLabel::setFont(std::shared_ptr<UIFont> font)
{
    if (font == mainLabel().font())
        return;
    for (auto& label : copies)
        label->setFont(font);
    refreshLabels();
    invalidateIntrinsicContentSize();
}

void VRLAutoScrollLabel::setShadowColor(std::optional<UIColor> color)
{
    for (auto& label : copies)
        label->setShadowColor(color);
}

void VRLAutoScrollLabel::setShadowOffset(CGSize offset)
{
    for (auto& label : copies)
        label->setShadowOffset(offset);
}

void VRLAutoScrollLabel::setFrame(const CGRect& frame)
{
    UIView::setFrame(frame);
    didChangeFrame();
}

void VRLAutoScrollLabel::didChangeFrame()
{
    // The list is empty until commonSetup has run, and the measuring below needs the labels.
    if (copies.empty())
        return;
    refreshLabels();
    applyGradientMaskForFadeLength(fade, isScrolling);
}

bool VRLAutoScrollLabel::textIsWider() const
{
    // Relies on the width that refreshLabels measured. For a short text it stretches the main
    // label to the bounds, and the strict comparison still counts that equal width as not wider.
    return mainLabel().frame().size.width > bounds().size.width;
}

void VRLAutoScrollLabel::observeApplicationNotifications()
{
    // Drops earlier registrations first, so a second call does not make each notification restart
    // the loop twice.
    observers.clear();
    auto& centre = platform::NotificationCenter::defaultCenter();
    auto restart = [this](const std::string&, const void*, const platform::NotificationCenter::UserInfo&) {
        scrollLabelIfNeeded();
    };
    observers.emplace_back(centre, centre.addObserver(kWillEnterForeground, restart));
    observers.emplace_back(centre, centre.addObserver(kDidBecomeActive, restart));
    observers.emplace_back(
        centre, centre.addObserver(kDidChangeOrientation, [this](const std::string&, const void*,
                                                                 const platform::NotificationCenter::UserInfo&) {
            onUIApplicationDidChangeStatusBarOrientationNotification();
        }));
}

void VRLAutoScrollLabel::onUIApplicationDidChangeStatusBarOrientationNotification()
{
    // If this call runs first and the text is wide, it starts the loop itself and thereby cancels
    // the second one; the second matters when the order is reversed.
    performAfterDelay("refreshLabels", 0.1, [this] { refreshLabels(); });
    performAfterDelay("scrollLabelIfNeeded", 0.1, [this] { scrollLabelIfNeeded(); });
}

// Lays the copies out from their natural widths and decides between scrolling and standing still.
// With labels 300 wide and a spacing of 20, the copies start at 0 and 320. Any running loop is
// stopped here, so each call puts the text back to its beginning.
void VRLAutoScrollLabel::refreshLabels()
{
    UIView& scroll = scrollView();
    const CGFloat centreY = std::round(center().y - frame().origin.y);
    float offset = 0;
    for (auto& label : copies) {
        // Must precede the width test below, which would otherwise compare the width of the
        // previous text or frame.
        label->sizeToFit();
        CGRect f = label->frame();
        f.origin = {offset, 0};
        f.size.height = bounds().size.height;
        label->setFrame(f);
        label->setCenter({label->center().x, centreY});
        offset += static_cast<float>(label->frame().size.width) + static_cast<float>(spacing);
    }

    scroll.setBounds(CGRectMake(0, 0, scroll.bounds().size.width, scroll.bounds().size.height));
    scroll.layer().removeAllAnimations();
    // The stopped loop's pending end of pause must not mark a label as scrolling that no longer scrolls.
    cancelPerforms("enableShadow");

    if (textIsWider()) {
        const CGFloat labelWidth = mainLabel().frame().size.width;
        // Reaches as far as the loop shows: for a view 200 wide, 200 + 300 + 20 = 520, which is
        // the furthest origin, 320, plus the view's width.
        content = {bounds().size.width + labelWidth + static_cast<CGFloat>(spacing), bounds().size.height};
        for (auto& label : copies)
            label->setHidden(false);
        applyGradientMaskForFadeLength(fade, isScrolling);
        scrollLabelIfNeeded();
    } else {
        for (size_t i = 0; i < copies.size(); ++i)
            copies[i]->setHidden(i != 0);
        content = bounds().size;
        mainLabel().setFrame(bounds());
        // Alignment has an effect only here, where the label fills the view; a scrolling copy is
        // exactly as wide as its text.
        mainLabel().setTextAlignment(static_cast<NSTextAlignment>(alignment));
        scroll.layer().removeAllAnimations();
        // With the main label now no wider than the view, this call removes the mask.
        applyGradientMaskForFadeLength(0, false);
    }
}

void VRLAutoScrollLabel::setHeldStill(bool held)
{
    if (held == heldStill)
        return;
    heldStill = held;
    if (held)
        stopLoop();
    else
        scrollLabelIfNeeded();
}

// Parks the text where a loop would start, and cancels the delayed calls so that none of them sets
// it moving or fades it afterwards.
void VRLAutoScrollLabel::stopLoop()
{
    if (copies.empty())
        return;
    cancelPerforms("scrollLabelIfNeeded");
    cancelPerforms("enableShadow");
    UIView& scroll = scrollView();
    scroll.layer().removeAllAnimations();
    const CGSize size = scroll.bounds().size;
    const CGFloat travel = mainLabel().frame().size.width + static_cast<CGFloat>(spacing);
    // At an origin of travel the second copy begins at the left edge, so either direction rests
    // with the start of the text in sight.
    scroll.setBounds(CGRectMake(direction == 1 || !textIsWider() ? 0 : travel, 0, size.width, size.height));
    isScrolling = false;
    applyGradientMaskForFadeLength(fade, false);
}

// Starts the loop from its beginning, replacing one that is running or waiting. Nothing happens
// for an empty or fitting text, and a label held still is only parked, which lets notifications
// and setters call this freely.
void VRLAutoScrollLabel::scrollLabelIfNeeded()
{
    if (copies.empty() || text().empty() || !textIsWider())
        return;
    if (heldStill) {
        stopLoop();
        return;
    }
    UIView& scroll = scrollView();
    cancelPerforms("scrollLabelIfNeeded");
    cancelPerforms("enableShadow");
    scroll.layer().removeAllAnimations();

    const CGFloat labelWidth = mainLabel().frame().size.width;
    const CGFloat travel = labelWidth + static_cast<CGFloat>(spacing);
    const CGSize size = scroll.bounds().size;
    const bool leftward = direction == 1;
    scroll.setBounds(CGRectMake(leftward ? 0 : travel, 0, size.width, size.height));

    // Waits as long as the animation does, so the fade on both edges sets in as the text starts to
    // move.
    performAfterDelay("enableShadow", pause, [this] { enableShadow(); });

    // The time comes from the label's width alone, while the distance includes the spacing: 300
    // points at a speed of 30 take 10 seconds, in which the text travels 320.
    const double duration = labelWidth / speed;
    // The completion may run after the label has been destroyed, so it holds only a weak
    // reference.
    std::weak_ptr<UIView> weakSelf = weak_from_this();
    UIView::animateWithDuration(
        duration, pause, options | UIViewAnimationOptionAllowUserInteraction,
        [&scroll, leftward, travel, size] {
            scroll.setBounds(CGRectMake(leftward ? travel : 0, 0, size.width, size.height));
        },
        [weakSelf](bool finished) {
            auto self = std::static_pointer_cast<VRLAutoScrollLabel>(weakSelf.lock());
            if (!self)
                return;
            self->isScrolling = false;
            self->applyGradientMaskForFadeLength(self->fade, false);
            // A loop that was cut short ends here; whoever stopped it decides whether another one
            // starts.
            if (!finished)
                return;
            // With view animations switched off the block has completed before animateWithDuration returned:
            // starting the next loop from here would recurse without end, so it waits for the clock.
            if (!UIView::areAnimationsEnabled()) {
                VRLAutoScrollLabel* label = self.get();
                label->performAfterDelay("scrollLabelIfNeeded", label->pause,
                                         [label] { label->scrollLabelIfNeeded(); });
                return;
            }
            // The new loop jumps back to its first origin unseen, since one copy then stands
            // exactly where the other stood.
            self->scrollLabelIfNeeded();
        });
}

void VRLAutoScrollLabel::enableShadow()
{
    // Remembered so that a change of frame or text during the movement rebuilds the mask with both
    // edges faded.
    isScrolling = true;
    applyGradientMaskForFadeLength(fade, true);
}

// Builds a new mask for the current width, or removes it when the text fits. Only the alpha of the
// colours counts: clear hides the text and black shows it. With enableFade both edges fade;
// otherwise the direction decides which edges stay sharp while the text rests.
void VRLAutoScrollLabel::applyGradientMaskForFadeLength(double fadeLength, bool enableFade)
{
    if (copies.empty() || !textIsWider()) {
        layer().setMask(nullptr);
        return;
    }
    auto gradient = CAGradientLayer::layer();
    const CGRect b = layer().bounds();
    gradient->setBounds(b);
    gradient->setPosition({CGRectGetMidX(bounds()), CGRectGetMidY(bounds())});
    gradient->setShouldRasterize(true);
    // Rasterizing defaults to one pixel per point, which would look coarse on a denser screen.
    gradient->setRasterizationScale(UIScreen::mainScreen().scale());
    gradient->setStartPoint({0, 0.5});
    gradient->setEndPoint({1, 0.5});
    gradient->setColors({UIColor::clearColor(), UIColor::blackColor(), UIColor::blackColor(), UIColor::clearColor()});

    // Gradient stops are fractions of the width: a fade of 10 on a view 200 wide gives 0.05, and
    // so stops at 0, 0.05, 0.95 and 1. An empty view gets 0 instead of a division by zero.
    const CGFloat f = b.size.width > 0 ? fadeLength / b.size.width : 0;
    if (enableFade)
        gradient->setLocations({0, f, 1 - f, 1});
    else if (direction == 0)
        gradient->setLocations({0, 0, 1, 1});
    else if (direction == 1)
        gradient->setLocations({0, 0, 1 - f, 1});
    else
        gradient->setLocations({0, f, 1 - f, 1});

    CATransaction::begin();
    // Changing a layer's mask would otherwise be animated implicitly.
    CATransaction::setDisableActions(true);
    layer().setMask(gradient);
    CATransaction::commit();
}

// Runs the call once, on the first clock frame at or after its due time. Calls of the same name do
// not replace each other; a caller that wants only one cancels the name first.
void VRLAutoScrollLabel::performAfterDelay(const std::string& name, double delay, std::function<void()> call)
{
    auto& clock = platform::ui::AnimationClock::shared();
    const double due = clock.now() + delay;
    // The closure needs its own handle to remove itself, but the handle exists only after
    // registration, so it is shared and filled in by the assignment below.
    auto handle = std::make_shared<int>(0);
    *handle = clock.addFrameCallback([this, name, due, handle, call = std::move(call)](double now) {
        if (now < due)
            return;
        // Removing the callback destroys this closure: keep what it still needs first.
        const int id = *handle;
        auto run = call;
        std::erase_if(pending, [id](const Pending& p) { return p.handle == id; });
        platform::ui::AnimationClock::shared().removeFrameCallback(id);
        // Runs last, when the entry is already gone, so the call may schedule or cancel delayed
        // calls, even under its own name.
        run();
    });
    pending.push_back({name, *handle});
}

// Takes out each waiting call of that name, from the clock and the list together, so the list
// holds only calls still to come.
void VRLAutoScrollLabel::cancelPerforms(const std::string& name)
{
    auto& clock = platform::ui::AnimationClock::shared();
    std::erase_if(pending, [&](const Pending& p) {
        if (p.name != name)
            return false;
        clock.removeFrameCallback(p.handle);
        return true;
    });
}

void VRLAutoScrollLabel::cancelAllPerforms()
{
    auto& clock = platform::ui::AnimationClock::shared();
    for (const auto& p : pending)
        clock.removeFrameCallback(p.handle);
    pending.clear();
}
