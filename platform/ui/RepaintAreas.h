#pragma once
// What of a window must be painted again, and the painting of it. Each change of a layer marks where the layer drew
// before the change (a move, a resize, a layer leaving the tree, an animation's last frame) and where it draws
// after it, in the window's whole points, as separate rectangles: a few small changes far apart (a time label, a
// scrolling title line) repaint those strips, not everything between them.
#include "platform/ui/CALayer.h"

#include <juce_graphics/juce_graphics.h>

class UIView;

namespace platform::ui
{

class RepaintAreas
{
public:
    /// Areas of the tree under `root` (the window's layer), within `bounds` (the window's, in points).
    RepaintAreas(const CALayer& windowLayer, juce::Rectangle<int> windowBounds)
        : root(windowLayer), bounds(windowBounds)
    {
    }

    void setBounds(juce::Rectangle<int> windowBounds);
    /// Marks where a layer change can show (CALayer's layer change callback is passed on here). A change of a layer
    /// outside the tree marks nothing (one taken out marked its place before it left).
    void layerChanged(const CALayer& layer, CALayerChange change);
    /// All of the window.
    void addAll();
    bool isEmpty() const { return marked.isEmpty(); }
    /// The marked areas, within the bounds; the list is empty afterwards.
    juce::RectangleList<int> take();

    /// Paints what g's clip holds of the view (its bounds in points, g's scale pixels per point) over black: each
    /// of `areas` on its own (rendered from the layers that reach into it only), and any other part of the clip
    /// (what JUCE itself asked for). At a fractional scale all of the view is rendered, since pieces would not meet
    /// without a seam. The parts are rendered in place in an image of all of the view kept for the next paint, so
    /// that a pixel comes out the same whichever part it falls in.
    void paint(juce::Graphics& g, UIView& view, double scale, const juce::RectangleList<int>& areas);

private:
    void add(const CGRect& area);

    // Beyond this many separate areas their bounding box is painted: every area renders the tree once.
    static constexpr int kMaxAreas = 12;
    // Points rendered around each painted area and left out of it (see paint).
    static constexpr int kRenderMargin = 2;

    const CALayer& root;
    juce::Rectangle<int> bounds;
    juce::RectangleList<int> marked;
    juce::Image canvas; // the view rendered part by part, at the last paint's scale
};

} // namespace platform::ui
