#pragma once
// Turns the touches on a row (or column) of equally spaced controls into per-control callbacks, so that one
// finger swiped across the row sets each control it passes. The owner view forwards its touches; the mediator
// keeps no value of its own and only decides which slots the finger entered, moved within or left.
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIResponder.h"

#include <cstdint>

class UIView;
class SwipeSliderMediator;

using NSInteger = std::int64_t;

/// What the mediator tells its owner, always with the mediator first. Points are slot-relative.
class SwipeSliderMediatorDelegate
{
public:
    virtual ~SwipeSliderMediatorDelegate() = default;
    /// A swipe started inside the slot area.
    virtual void swipeBegan(SwipeSliderMediator& mediator) = 0;
    /// The swipe's touches ended.
    virtual void swipeEnded(SwipeSliderMediator& mediator) = 0;
    /// The finger entered the active part of slot `index`.
    virtual void swipeDidEnter(SwipeSliderMediator& mediator, NSInteger index, CGPoint point) = 0;
    /// The finger moved within slot `index`.
    virtual void swipeDidMoved(SwipeSliderMediator& mediator, NSInteger index, CGPoint point) = 0;
    /// The finger left slot `index`.
    virtual void swipeDidExit(SwipeSliderMediator& mediator, NSInteger index, CGPoint point) = 0;
    /// The system cancelled the swipe's touches. The slot under the finger has already received its closing
    /// exit; by default a cancel then ends the swipe like an end does. Owners that must not keep what the swipe
    /// set override this.
    virtual void swipeCancelled(SwipeSliderMediator& mediator) { swipeEnded(mediator); }
};

class SwipeSliderMediator : public UIResponder
{
public:
    SwipeSliderMediator() = default;

    bool isHorizontal() const { return horizontal; }
    void setIsHorizontal(bool value) { horizontal = value; }
    bool isVertical() const { return vertical; }
    void setIsVertical(bool value) { vertical = value; }
    /// A swipe is in progress (a begin landed inside the slot area).
    bool startTrackingInContent() const { return tracking; }
    void setStartTrackingInContent(bool value) { tracking = value; }
    /// The view in whose coordinates touch locations are read (not owned).
    UIView* ownerView() const { return owner; }
    void setOwnerView(UIView* view) { owner = view; }
    /// Not owned.
    SwipeSliderMediatorDelegate* delegate() const { return listener; }
    void setDelegate(SwipeSliderMediatorDelegate* delegate) { listener = delegate; }
    /// Active length of each slot along the axis, in whole points.
    NSInteger range() const { return activeRange; }
    void setRange(NSInteger value) { activeRange = value; }
    CGFloat slotInterval() const { return interval; }
    void setSlotInterval(CGFloat value) { interval = value; }
    NSInteger numberOfSlot() const { return slotCount; }
    void setNumberOfSlot(NSInteger value) { slotCount = value; }
    CGSize slotSize() const { return size; }
    void setSlotSize(CGSize value) { size = value; }
    CGRect slotArea() const { return area; }
    void setSlotArea(const CGRect& value) { area = value; }

    /// A row of `numberOfSlot` slots, the first at `firstSlot`, one every `interval` points along x.
    void setupHorizontalSlots(const CGRect& firstSlot, CGFloat interval, NSInteger numberOfSlot);
    /// A column of slots along y.
    void setupVerticalSlots(const CGRect& firstSlot, CGFloat interval, NSInteger numberOfSlot);

    /// The slot index and the whole-point offset inside it of a point of the owner view: -1 before the area,
    /// N - 1 at or after its far end (both with the offset of a full interval).
    void slotIndexAndOffset(CGPoint point, NSInteger& index, NSInteger& offset) const;
    /// The point relative to its slot for an offset along the axis; the origin when no axis is set.
    CGPoint pointInTheIndex(CGPoint point, NSInteger offset) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    /// A cancelled sequence closes like an end (the slot under the finger gets its exit) and then tells the
    /// delegate `swipeCancelled`, so no slot stays entered into the next swipe.
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    void touchBegan(const UITouch& touch, UIEvent* event);
    void touchMoved(const UITouch& touch, UIEvent* event);
    void touchEnded(const UITouch& touch, UIEvent* event);

private:
    struct Step;
    Step stepFor(const UITouch& touch, bool stationary) const;
    void endStep(const Step& s);
    /// Enters and leaves the slots between the step's two points; `ending` closes the slot it arrives in.
    void crossSlots(const Step& s, bool ending);
    bool hasAxis() const { return horizontal || vertical; }
    void enter(NSInteger k, CGPoint pt);
    void moved(NSInteger k, CGPoint pt);
    void exit(NSInteger k, CGPoint pt);
    void finishTouches(const UITouchSet& touches, UIEvent* event, bool cancelled);

    bool horizontal = false;
    bool vertical = false;
    bool tracking = false;
    UIView* owner = nullptr;
    SwipeSliderMediatorDelegate* listener = nullptr;
    NSInteger activeRange = 0;
    CGFloat interval = 0;
    NSInteger slotCount = 0;
    CGSize size{};
    CGRect area{};
};
