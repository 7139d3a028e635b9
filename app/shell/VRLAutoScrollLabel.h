#pragma once
// A one-line text view that shows its text still when it fits and, when the text is wider than the view,
// scrolls it like a marquee: after a pause the text slides out at a constant speed while a second copy,
// following at a fixed spacing, slides in, so that each loop ends looking exactly as it started. The edges of a
// scrolling text fade out through a gradient mask. The loop is one linear animation of the content offset,
// restarted from its completion; the pause and the delayed calls run on the animation clock, so no timer runs.
//
// The two label copies sit in `scrollView`, a plain clipping view whose bounds origin is the content offset.
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class VRLAutoScrollLabel : public UIView
{
public:
    using NSInteger = std::int64_t;

    explicit VRLAutoScrollLabel(const CGRect& frame = CGRectZero);
    ~VRLAutoScrollLabel() override;
    static std::shared_ptr<VRLAutoScrollLabel> create(const CGRect& frame)
    {
        return std::make_shared<VRLAutoScrollLabel>(frame);
    }

    /// From the end of the pause until the scroll animation ends.
    bool scrolling() const { return isScrolling; }

    /// Points per second; below 1 point per second (a narrow owner's computed speed of 0, or a value that is
    /// not a number) the label scrolls at 1, so the scroll always has a finite duration.
    float scrollSpeed() const { return speed; }
    void setScrollSpeed(float scrollSpeed);
    /// 1: the text moves toward the left; any other value: toward the right.
    NSInteger scrollDirection() const { return direction; }
    void setScrollDirection(NSInteger scrollDirection);
    /// The gap in points between the end of the first copy and the start of the second.
    NSInteger labelSpacing() const { return spacing; }
    void setLabelSpacing(NSInteger labelSpacing) { spacing = labelSpacing; }
    /// Seconds of stillness before each scroll.
    double pauseInterval() const { return pause; }
    void setPauseInterval(double pauseInterval) { pause = pauseInterval; }
    /// The width in points of each faded edge.
    double fadeLength() const { return fade; }
    void setFadeLength(double fadeLength);
    /// Applied only while the text fits.
    NSInteger textAlignment() const { return alignment; }
    void setTextAlignment(NSInteger textAlignment) { alignment = textAlignment; }
    unsigned animationOptions() const { return options; }
    void setAnimationOptions(unsigned animationOptions) { options = animationOptions; }

    const std::vector<std::shared_ptr<UILabel>>& labels() const { return copies; }
    UILabel& mainLabel() const { return *copies.front(); }
    UIView& scrollView();
    CGPoint contentOffset() const { return scroller ? scroller->bounds().origin : CGPointZero; }
    CGSize contentSize() const { return content; }

    // Text and appearance: set on both copies, read from the main one.
    std::string text() const { return mainLabel().text(); }
    void setText(const std::string& text) { setText(text, true); }
    void setText(const std::string& text, bool refresh);
    NSAttributedString attributedText() const { return mainLabel().attributedText(); }
    void setAttributedText(const NSAttributedString& text) { setAttributedText(text, true); }
    void setAttributedText(const NSAttributedString& text, bool refresh);
    UIColor textColor() const { return mainLabel().textColor(); }
    void setTextColor(const UIColor& color);
    std::shared_ptr<UIFont> font() const { return mainLabel().font(); }
    void setFont(std::shared_ptr<UIFont> font);
    std::optional<UIColor> shadowColor() const { return mainLabel().shadowColor(); }
    void setShadowColor(std::optional<UIColor> color);
    CGSize shadowOffset() const { return mainLabel().shadowOffset(); }
    void setShadowOffset(CGSize offset);

    void setFrame(const CGRect& frame) override;

    /// Follows the application's return to the foreground and activation (restart the loop) and orientation
    /// changes (refresh and restart 0.1 s later). The owner calls it once after creating the view.
    void observeApplicationNotifications();

    /// Lays the copies out, stops the loop and starts it again when the text is too wide.
    void refreshLabels();
    /// Starts a pause and a scroll when the text is not empty and wider than the view (and the label is not held
    /// still).
    void scrollLabelIfNeeded();
    /// Held still, the label shows the start of its text and runs no loop, pause or animation: its owner holds it
    /// while nothing plays or while it is off screen, so a screen at rest draws nothing. Letting it go starts the
    /// loop again from its pause.
    void setHeldStill(bool held);
    bool isHeldStill() const { return heldStill; }
    /// The end of the pause: the label is scrolling and both edges fade.
    void enableShadow();
    void applyGradientMaskForFadeLength(double fadeLength, bool enableFade);

private:
    void commonSetup();
    void didChangeFrame();
    bool textIsWider() const;
    void onUIApplicationDidChangeStatusBarOrientationNotification();

    // Calls run once on the animation clock after a delay, cancellable by name (the delayed performs).
    void performAfterDelay(const std::string& name, double delay, std::function<void()> call);
    void cancelPerforms(const std::string& name);
    void cancelAllPerforms();
    struct Pending {
        std::string name;
        int handle;
    };
    std::vector<Pending> pending;

    /// Ends a loop that runs (or waits out its pause) and shows the starting offset.
    void stopLoop();

    bool isScrolling = false;
    bool heldStill = false;
    float speed = 30;
    NSInteger direction = 1;
    NSInteger spacing = 20;
    double pause = 1.5;
    double fade = 3;
    NSInteger alignment = NSTextAlignmentLeft;
    std::vector<std::shared_ptr<UILabel>> copies;
    std::shared_ptr<UIView> scroller;
    CGSize content{};
    unsigned options = UIViewAnimationOptionCurveLinear;
    std::vector<platform::ScopedObserver> observers;
};
