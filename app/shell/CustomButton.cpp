/*
 * Hit-tests touches against the bounds reduced by the insets; with a left inset of -30, x = -30
 * still counts, while the right and bottom edges themselves are outside.
 */
#include "app/shell/CustomButton.h"

bool CustomButton::pointInside(CGPoint point, UIEvent*) const
{
    const CGRect b = bounds();
    const CGRect area =
        CGRectMake(b.origin.x + insets.left, b.origin.y + insets.top, b.size.width - insets.left - insets.right,
                   b.size.height - insets.top - insets.bottom);
    return point.x >= CGRectGetMinX(area) && point.x < CGRectGetMaxX(area) && point.y >= CGRectGetMinY(area) &&
           point.y < CGRectGetMaxY(area);
}
