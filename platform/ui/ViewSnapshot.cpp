/*
 * Draws a view's layer tree into an ARGB image, either whole or one area of a canvas kept between
 * calls. Both paths lay the view out first, size the image from its bounds and shift the bounds'
 * origin to pixel 0,0, so their pixels line up. Images can then be saved or sampled.
 */
#include "platform/ui/ViewSnapshot.h"

#include "platform/ui/CGContext.h"
#include "platform/ui/UIView.h"

#include <cmath>

namespace platform::ui
{

namespace
{
juce::Rectangle<int> pixelSize(const CGRect& area, double scale)
{
    // The small subtraction keeps rounding noise from adding a pixel: 121.0000000001 gives 121,
    // not 122. An empty view still gets one pixel.
    return {std::max(1, (int)std::ceil(area.size.width * scale - 1e-9)),
            std::max(1, (int)std::ceil(area.size.height * scale - 1e-9))};
}
} // namespace

juce::Image ViewSnapshot::render(UIView& view, double scale)
{
    view.layoutIfNeeded();
    const CGRect area = view.bounds();
    const auto size = pixelSize(area, scale);
    juce::Image image(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    {
        CGContext context(image, scale);
        context.translateCTM(-area.origin.x, -area.origin.y);
        view.layer().renderInContext(context);
    }
    return image;
}

void ViewSnapshot::renderPart(UIView& view, double scale, const CGRect& area, juce::Image& canvas)
{
    view.layoutIfNeeded();
    const CGRect whole = view.bounds();
    const auto size = pixelSize(whole, scale);
    // A new canvas starts transparent and gets only this part drawn, so the caller must render the
    // remaining areas too.
    if (!canvas.isValid() || canvas.getBounds() != size || canvas.getFormat() != juce::Image::ARGB)
        canvas = juce::Image(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    const juce::Rectangle<double> inView(area.origin.x - whole.origin.x, area.origin.y - whole.origin.y,
                                         area.size.width, area.size.height);
    const auto part = (inView * scale).getSmallestIntegerContainer().getIntersection(size);
    if (part.isEmpty())
        return;
    // Drawing blends over what is there, so old pixels would show through translucent content.
    canvas.clear(part);
    CGContext context(canvas, scale);
    context.translateCTM(-whole.origin.x, -whole.origin.y);
    context.clipToRect(area);
    view.layer().renderInContext(context);
}

bool ViewSnapshot::writePNG(UIView& view, double scale, const std::filesystem::path& file)
{
    return writePNG(render(view, scale), file);
}

bool ViewSnapshot::writePNG(const juce::Image& image, const std::filesystem::path& file)
{
    juce::File out(file.string());
    // JUCE's file stream appends to an existing file.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, stream);
}

juce::Colour ViewSnapshot::pixelAt(const juce::Image& image, double scale, CGPoint point)
{
    // Floor, unlike a bare cast, sends -0.5 to -1, which the range check rejects.
    const int x = (int)std::floor(point.x * scale), y = (int)std::floor(point.y * scale);
    if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return juce::Colours::transparentBlack;
    return image.getPixelAt(x, y);
}

} // namespace platform::ui
