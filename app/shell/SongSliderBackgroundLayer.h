#pragma once
// The lane both player sliders draw under their bar: a dark, faintly shadowed rectangle with a dark outline,
// redrawn only when the lane moves.
#include "platform/ui/CALayer.h"

/// Two rectangles are the same when both are null or both are equal.
inline bool sameSliderRect(const CGRect& a, const CGRect& b)
{
    if (CGRectIsNull(a) || CGRectIsNull(b))
        return CGRectIsNull(a) == CGRectIsNull(b);
    return CGRectEqualToRect(a, b);
}

/// Draws a slider's lane: a dark, faintly shadowed rectangle with a dark outline.
void drawSongSliderLane(CGContext& context, const CGRect& lane);

class SongSliderBackgroundLayer : public CALayer
{
public:
    CGRect indicatorRect() const { return lane; }
    /// Stores the lane and redraws only when it changed.
    void setIndicatorRect(const CGRect& rect);
    void drawInContext(CGContext& context) override;

private:
    CGRect lane = CGRectNull;
};
