#include "platform/ui/ViewSnapshot.h"

#include "platform/ui/CGContext.h"
#include "platform/ui/UIView.h"

#include <cmath>

namespace platform::ui
{

juce::Image ViewSnapshot::render(UIView& view, double scale)
{
    view.layoutIfNeeded();
    return render(view, scale, view.bounds());
}

juce::Image ViewSnapshot::render(UIView& view, double scale, const CGRect& area)
{
    view.layoutIfNeeded();
    const int w = std::max(1, (int)std::ceil(area.size.width * scale - 1e-9));
    const int h = std::max(1, (int)std::ceil(area.size.height * scale - 1e-9));
    juce::Image image(juce::Image::ARGB, w, h, true);
    {
        CGContext context(image, scale);
        context.translateCTM(-area.origin.x, -area.origin.y);
        view.layer().renderInContext(context);
    }
    return image;
}

bool ViewSnapshot::writePNG(UIView& view, double scale, const std::filesystem::path& file)
{
    return writePNG(render(view, scale), file);
}

bool ViewSnapshot::writePNG(const juce::Image& image, const std::filesystem::path& file)
{
    juce::File out(file.string());
    out.deleteFile();
    juce::FileOutputStream stream(out);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, stream);
}

juce::Colour ViewSnapshot::pixelAt(const juce::Image& image, double scale, CGPoint point)
{
    const int x = (int)std::floor(point.x * scale), y = (int)std::floor(point.y * scale);
    if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return juce::Colours::transparentBlack;
    return image.getPixelAt(x, y);
}

} // namespace platform::ui
