#pragma once
// A button whose touch area is its bounds changed by adjustable insets: negative insets widen it (the player's
// fast-forward and rewind take touches up to 30 points outside their frames).
#include "platform/ui/UIButton.h"

#include <memory>

class CustomButton : public UIButton
{
public:
    explicit CustomButton(const CGRect& frame = CGRectZero, UIButtonType type = UIButtonTypeCustom)
        : UIButton(frame, type)
    {
    }
    static std::shared_ptr<CustomButton> buttonWithType(UIButtonType type)
    {
        return std::make_shared<CustomButton>(CGRectZero, type);
    }

    UIEdgeInsets tappableInsets() const { return insets; }
    void setTappableInsets(const UIEdgeInsets& value) { insets = value; }

    /// Inside when the point lies in the bounds inset by tappableInsets.
    bool pointInside(CGPoint point, UIEvent* event) const override;

private:
    UIEdgeInsets insets = UIEdgeInsetsZero;
};
