#include "platform/ui/RepaintAreas.h"

#include "platform/ui/UIView.h"
#include "platform/ui/ViewSnapshot.h"

#include <cmath>

namespace platform::ui
{

void RepaintAreas::setBounds(juce::Rectangle<int> windowBounds)
{
    bounds = windowBounds;
}

void RepaintAreas::layerChanged(const CALayer& layer, CALayerChange change)
{
    if (change == CALayerChange::displayPass || marked.containsRectangle(bounds))
        return;
    add(layer.drawnAreaInLayer(root));
}

void RepaintAreas::addAll()
{
    marked = bounds;
}

void RepaintAreas::add(const CGRect& area)
{
    if (CGRectIsNull(area) || CGRectIsEmpty(area))
        return;
    // Whole points around it, one more on each side: antialiased edges reach into the next pixel.
    const auto whole =
        juce::Rectangle<int>::leftTopRightBottom(static_cast<int>(std::floor(std::max(CGRectGetMinX(area), -1e6))) - 1,
                                                 static_cast<int>(std::floor(std::max(CGRectGetMinY(area), -1e6))) - 1,
                                                 static_cast<int>(std::ceil(std::min(CGRectGetMaxX(area), 1e6))) + 1,
                                                 static_cast<int>(std::ceil(std::min(CGRectGetMaxY(area), 1e6))) + 1);
    const auto inside = whole.getIntersection(bounds);
    if (inside.isEmpty())
        return;
    marked.add(inside);
    if (marked.getNumRectangles() > kMaxAreas) {
        marked.consolidate();
        if (marked.getNumRectangles() > kMaxAreas)
            marked = marked.getBounds();
    }
}

juce::RectangleList<int> RepaintAreas::take()
{
    juce::RectangleList<int> out;
    out.swapWith(marked);
    out.clipTo(bounds);
    return out;
}

void RepaintAreas::paint(juce::Graphics& g, UIView& view, double scale, const juce::RectangleList<int>& areas)
{
    const CGRect b = view.bounds();
    const juce::Rectangle<int> whole(0, 0, static_cast<int>(std::ceil(b.size.width)),
                                     static_cast<int>(std::ceil(b.size.height)));
    const auto clip = g.getClipBounds().getIntersection(whole);
    if (clip.isEmpty())
        return;
    juce::RectangleList<int> parts;
    if (std::abs(scale - std::round(scale)) > 1e-6) {
        parts.add(whole);
    } else {
        // The clip is a list of rectangles whose bounding box g tells: the asked-for areas that lie in it, and
        // the pieces of the box they leave that the clip reaches into.
        for (const auto& r : areas)
            if (g.clipRegionIntersects(r))
                parts.add(r.getIntersection(clip));
        juce::RectangleList<int> rest(clip);
        rest.subtract(areas);
        for (const auto& r : rest)
            if (g.clipRegionIntersects(r))
                parts.add(r);
    }
    for (const auto& r : parts) {
        const juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(r);
        g.fillAll(juce::Colours::black);
        // Rendered with a margin that is not painted: a translucent group is rendered offscreen within the part,
        // and at the edge of that image a shape cut by it is not covered quite fully, and what is resampled there
        // blends with nothing beyond it.
        const auto drawn = r.expanded(kRenderMargin).getIntersection(whole);
        ViewSnapshot::renderPart(view, scale,
                                 CGRectMake(drawn.getX(), drawn.getY(), drawn.getWidth(), drawn.getHeight()), canvas);
        g.drawImageTransformed(canvas, juce::AffineTransform::scale(static_cast<float>(1.0 / scale)));
    }
}

} // namespace platform::ui
