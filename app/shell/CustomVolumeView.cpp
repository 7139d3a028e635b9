/*
 * Keeps a slider and the system volume in step in both directions. A touch moves the level and
 * sends value changed, whose handler sets the volume on the control; a volume change reported by
 * the control goes through refreshSlider, which sets the level without an event and so does not
 * write the volume back.
 */
#include "app/shell/CustomVolumeView.h"

#include "platform/ui/CGContext.h"
#include "platform/ui/UITouch.h"

#include <algorithm>

// The slider.

MPVolumeSlider::MPVolumeSlider(const CGRect& frame) : UIControl(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setContentMode(UIViewContentModeRedraw);
    // The split between the tracks depends on the width, so a resize needs a fresh drawing rather
    // than a stretched one.
    layer().setNeedsDisplayOnBoundsChange(true);
}

void MPVolumeSlider::setValue(double value)
{
    const double v = std::clamp(value, 0.0, 1.0);
    if (v == level)
        return;
    level = v;
    setNeedsDisplay();
}

void MPVolumeSlider::setMinimumTrackImage(std::shared_ptr<UIImage> image, unsigned)
{
    minTrack = std::move(image);
    setNeedsDisplay();
}

void MPVolumeSlider::setMaximumTrackImage(std::shared_ptr<UIImage> image, unsigned)
{
    maxTrack = std::move(image);
    setNeedsDisplay();
}

void MPVolumeSlider::setThumbImage(std::shared_ptr<UIImage> image, unsigned)
{
    thumb = std::move(image);
    setNeedsDisplay();
}

void MPVolumeSlider::drawRect(const CGRect&)
{
    CGContext* c = UIGraphicsGetCurrentContext();
    if (c == nullptr)
        return;
    const CGRect b = bounds();
    // The x position where the two tracks meet: at level 0.25 in a slider 200 wide starting at 0,
    // split is 50, so the minimum track shows from 0 to 50 and the maximum track from 50 to 200.
    const CGFloat split = b.origin.x + b.size.width * level;
    // Both tracks span the whole width; each shows on its side of the level, so the lane runs on unbroken.
    if (maxTrack != nullptr) {
        c->saveGState();
        c->clipToRect(CGRectMake(split, b.origin.y, CGRectGetMaxX(b) - split, b.size.height));
        maxTrack->drawInRect(*c, b);
        c->restoreGState();
    }
    if (minTrack != nullptr && level > 0) {
        c->saveGState();
        c->clipToRect(CGRectMake(b.origin.x, b.origin.y, split - b.origin.x, b.size.height));
        minTrack->drawInRect(*c, b);
        c->restoreGState();
    }
    if (thumb != nullptr) {
        const CGSize s = thumb->size();
        // Centred on the split, so at level 0 or 1 half of the thumb lies beyond the slider's
        // bounds.
        thumb->drawInRect(*c, CGRectMake(split - s.width / 2, CGRectGetMidY(b) - s.height / 2, s.width, s.height));
    }
}

void MPVolumeSlider::follow(UITouch* touch, UIEvent* event)
{
    const CGRect b = bounds();
    // A slider not laid out yet has no width to divide by.
    if (b.size.width <= 0)
        return;
    // Clamping lets a finger dragged past either end hold the level at 0 or 1; further movement
    // out there leaves it unchanged and sends no more events.
    const double v = std::clamp((touch->locationInView(this).x - b.origin.x) / b.size.width, 0.0, 1.0);
    if (v == level)
        return;
    level = v;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}

bool MPVolumeSlider::beginTracking(UITouch* touch, UIEvent* event)
{
    follow(touch, event);
    // Returning true keeps the touch tracked, so continueTracking receives its later moves.
    return true;
}

bool MPVolumeSlider::continueTracking(UITouch* touch, UIEvent* event)
{
    follow(touch, event);
    return true;
}

// The view.

CustomVolumeView::CustomVolumeView(const CGRect& frame, std::unique_ptr<SystemVolumeControl> volumeControl)
    : UIView(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    slider = std::make_shared<MPVolumeSlider>(bounds());
    slider->addTarget(
        this,
        [this](UIControl*, UIEvent*) {
            if (control != nullptr)
                control->setVolume(static_cast<float>(slider->value()));
        },
        UIControlEventValueChanged);
    addSubview(slider);
    // Comes after the slider is made, because attaching ends in refreshSlider, which uses it.
    attachControl(volumeControl != nullptr ? std::move(volumeControl) : SystemVolumeControl::forCurrentRoute());
}

CustomVolumeView::~CustomVolumeView()
{
    *alive = false;
    if (control != nullptr && listenerToken >= 0)
        control->removeListener(listenerToken);
}

void CustomVolumeView::reloadForCurrentRoute()
{
    attachControl(SystemVolumeControl::forCurrentRoute());
}

void CustomVolumeView::attachControl(std::unique_ptr<SystemVolumeControl> newControl)
{
    // The token belongs to the old control, so the listener is removed before that control is
    // replaced and destroyed.
    if (control != nullptr && listenerToken >= 0)
        control->removeListener(listenerToken);
    control = std::move(newControl);
    // The listener holds the flag weakly: a call arriving after the view is gone finds it expired
    // or false and leaves this untouched.
    std::weak_ptr<bool> guard = alive;
    listenerToken = control->addListener([this, guard](float) {
        if (auto g = guard.lock(); g && *g)
            refreshSlider();
    });
    refreshSlider();
}

void CustomVolumeView::refreshSlider()
{
    const bool available = control != nullptr && control->hasSystemVolume();
    slider->setValue(available ? control->volume() : 0.0);
    slider->setEnabled(available);
    // Hiding through setShowsVolumeSlider affects visibility alone: the level goes on following
    // the volume, so the slider is current when shown again.
    slider->setHidden(!available || !showsSlider);
}

void CustomVolumeView::setShowsVolumeSlider(bool value)
{
    showsSlider = value;
    refreshSlider();
}

void CustomVolumeView::layoutSubviews()
{
    slider->setFrame(bounds());
    // Runs after the frame is set, so animations started by that change are removed too.
    recursiveRemoveAnimationsOnView(*this);
}

void CustomVolumeView::recursiveRemoveAnimationsOnView(UIView& view)
{
    view.layer().removeAllAnimations();
    for (const auto& child : view.subviews())
        recursiveRemoveAnimationsOnView(*child);
}
