#include "app/settings/VRLFlickControl.h"

VRLFlickControl::VRLFlickControl(const CGRect& frame) : UIControl(frame) {}

void VRLFlickControl::startFlickWindow(CGPoint point, double timestamp)
{
    downPosition = point;
    downTime = timestamp;
}

UITouch* VRLFlickControl::singleTouch(const UITouchSet& touches)
{
    return touches.empty() ? nullptr : touches.begin()->get();
}

double VRLFlickControl::eventTime(const UITouch* touch, const UIEvent* event)
{
    if (event != nullptr)
        return event->timestamp();
    return touch != nullptr ? touch->timestamp() : 0.0;
}
