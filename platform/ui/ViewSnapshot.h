#pragma once
// Renders a view with its subviews and layers into an image at a scale (no display needed) and writes PNG files.
#include "platform/ui/CGGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <filesystem>

class UIView;

namespace platform::ui
{

class ViewSnapshot
{
public:
    /// The view's bounds rendered at `scale` pixels per point (the view is laid out first); transparent where
    /// nothing is drawn.
    static juce::Image render(UIView& view, double scale);
    /// Only the part `area` of the view's bounds (whole points), rendered the same way: a window repaints what
    /// changed without drawing all of itself.
    static juce::Image render(UIView& view, double scale, const CGRect& area);
    /// Renders and writes a PNG; false when the file cannot be written.
    static bool writePNG(UIView& view, double scale, const std::filesystem::path& file);
    static bool writePNG(const juce::Image& image, const std::filesystem::path& file);
    /// The pixel under a point given in the view's bounds coordinates of an image rendered at `scale`
    /// (transparent black outside the image).
    static juce::Colour pixelAt(const juce::Image& image, double scale, CGPoint point);
};

} // namespace platform::ui
