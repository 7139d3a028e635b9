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
    /// Only the part `area` of the view's bounds (whole points), rendered the same way into `canvas`, an image of
    /// all of the view at `scale` (made anew when it has another size): its pixels in the part are replaced, the
    /// rest are left as they are. A window repaints what changed without drawing all of itself.
    /// The part is drawn where a render of all of the view draws it, so that its pixels are the whole's: JUCE
    /// places shapes with float arithmetic, and a part drawn into an image of its own (another origin) rounds
    /// differently where an edge meets a rounding boundary (a 45-degree stroke by a tenth of full scale).
    static void renderPart(UIView& view, double scale, const CGRect& area, juce::Image& canvas);
    /// Renders and writes a PNG; false when the file cannot be written.
    static bool writePNG(UIView& view, double scale, const std::filesystem::path& file);
    static bool writePNG(const juce::Image& image, const std::filesystem::path& file);
    /// The pixel under a point given in the view's bounds coordinates of an image rendered at `scale`
    /// (transparent black outside the image).
    static juce::Colour pixelAt(const juce::Image& image, double scale, CGPoint point);
};

} // namespace platform::ui
