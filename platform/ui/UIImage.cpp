/*
 * Loads, draws and encodes images that are either bitmaps with a fixed pixel scale or vector
 * drawings rendered on demand. Sizes are in points throughout, and pixels are points times a
 * scale. Drawing goes through pixelsToDraw, which renders and tints as needed and remembers the
 * last result, and then through plain or nine-slice placement. The image context functions keep a
 * stack for each thread, so every begin needs an end on the same thread, and the image must be
 * fetched before that end.
 */
#include "platform/ui/UIImage.h"

#include "platform/foundation/Bundle.h"
#include "platform/imageio/BoundedImageDecoder.h"
#include "platform/ui/UIScreen.h"

#include <cmath>
#include <fstream>
#include <mutex>

namespace
{

// One open image context with the scale its snapshot is labelled with. The list of them is a
// stack: nested begins add to the back.
struct ImageContext {
    std::unique_ptr<CGContext> context;
    CGFloat scale;
};
thread_local std::vector<ImageContext> imageContexts;

} // namespace

// The last rendered pixels with the density and tint they were made for; one entry, guarded by the
// lock because images may be drawn from several threads.
struct UIImage::Drawn {
    std::mutex lock;
    double density = 0;
    std::optional<juce::Colour> tint;
    juce::Image pixels;
};

UIImage::UIImage() : drawn(std::make_shared<Drawn>()) {}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    return imageNamed(name, platform::Bundle::mainBundle());
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name, const platform::Bundle& bundle)
{
    if (name.empty())
        return nullptr;
    // A vector file wins over bitmaps of the same name; if it cannot be loaded, the search goes on
    // with the bitmaps.
    if (auto svg = bundle.pathForResource(name, "svg", "images"); !svg.empty()) {
        std::unique_ptr<juce::Drawable> d = juce::Drawable::createFromImageFile(juce::File(svg.string()));
        if (d != nullptr) {
            auto img = std::shared_ptr<UIImage>(new UIImage());
            // The drawing's own width and height are its size in points.
            auto bounds = d->getDrawableBounds();
            if (auto xml = juce::XmlDocument::parse(juce::File(svg.string()))) {
                // A missing attribute falls back to the far edge of the drawn content, measured
                // from the origin.
                const double w = xml->getDoubleAttribute("width", bounds.getRight());
                const double h = xml->getDoubleAttribute("height", bounds.getBottom());
                if (w > 0 && h > 0)
                    bounds = {0, 0, (float)w, (float)h};
            }
            img->pointSize = {bounds.getWidth(), bounds.getHeight()};
            img->pixelScale = UIScreen::mainScreen().scale();
            img->drawing = std::shared_ptr<const juce::Drawable>(std::move(d));
            return img;
        }
    }
    const CGFloat screenScale = UIScreen::mainScreen().scale();
    struct Candidate {
        std::string suffix;
        CGFloat scale;
    };
    // Tries the screen's own density first, then the others. At scale 2 the order is 2, 3, 1, so
    // shrinking a denser bitmap is preferred to enlarging a coarse one. A file that fails to
    // decode passes the turn to the next.
    std::vector<Candidate> candidates;
    if (screenScale >= 3)
        candidates = {{"@3x", 3}, {"@2x", 2}, {"", 1}};
    else if (screenScale >= 2)
        candidates = {{"@2x", 2}, {"@3x", 3}, {"", 1}};
    else
        candidates = {{"", 1}, {"@2x", 2}, {"@3x", 3}};
    for (const auto& c : candidates)
        if (auto png = bundle.pathForResource(name + c.suffix, "png", "images"); !png.empty())
            if (auto img = imageWithContentsOfFile(png)) {
                // The file was loaded at scale 1, so scale and size are set again here: 120 pixels
                // from an @2x file make 60 points.
                img->pixelScale = c.scale;
                img->pointSize = {img->bitmap.getWidth() / c.scale, img->bitmap.getHeight() / c.scale};
                return img;
            }
    return nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::vector<uint8_t>& data, CGFloat scale)
{
    auto decoded = BoundedImageDecoder::decode(data.data(), data.size());
    if (!decoded.isValid())
        return nullptr;
    return imageWithJuceImage(decoded, scale);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before the buffer is allocated, so an empty or oversized file costs no memory.
    if (ec || size == 0 || size > BoundedImageDecoder::maxBytes)
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((size_t)size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), (std::streamsize)size))
        return nullptr;
    return imageWithData(bytes, 1);
}

std::shared_ptr<UIImage> UIImage::imageWithJuceImage(const juce::Image& image, CGFloat scale)
{
    if (!image.isValid())
        return nullptr;
    auto img = std::shared_ptr<UIImage>(new UIImage());
    img->bitmap = image.convertedToFormat(juce::Image::ARGB);
    // Zero or a negative scale becomes 1, since the size is divided by it.
    img->pixelScale = scale > 0 ? scale : 1;
    img->pointSize = {image.getWidth() / img->pixelScale, image.getHeight() / img->pixelScale};
    return img;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets insets, UIImageResizingMode mode) const
{
    // Works on a copy, so the image it is called on keeps its own drawing behaviour.
    auto img = std::shared_ptr<UIImage>(new UIImage(*this));
    img->caps = insets;
    img->resizing = mode;
    img->resizable = true;
    return img;
}

std::shared_ptr<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const
{
    auto img = std::shared_ptr<UIImage>(new UIImage(*this));
    img->rendering = mode;
    return img;
}

juce::Image UIImage::bitmapForScale(CGFloat scale) const
{
    // Bitmaps come back at their own resolution whatever scale is asked for.
    if (drawing == nullptr)
        return bitmap;
    // Part pixels round up, but the tolerance keeps rounding noise from adding one: 20.0000000001
    // stays 20. The minimum of 1 keeps the image valid for an empty size.
    const int w = std::max(1, (int)std::ceil(pointSize.width * scale - 1e-9));
    const int h = std::max(1, (int)std::ceil(pointSize.height * scale - 1e-9));
    juce::Image out(juce::Image::ARGB, w, h, true);
    juce::Graphics g(out);
    drawing->draw(g, 1.0f, juce::AffineTransform::scale((float)scale));
    return out;
}

void UIImage::drawInRect(const CGRect& rect) const
{
    if (auto* c = UIGraphicsGetCurrentContext())
        drawInRect(*c, rect);
}

void UIImage::drawAtPoint(CGPoint point) const
{
    drawInRect(CGRectMake(point.x, point.y, pointSize.width, pointSize.height));
}

void UIImage::drawSlice(CGContext& context, const juce::Image& pixels, const CGRect& dst,
                        juce::Rectangle<int> src) const
{
    if (src.isEmpty() || CGRectIsEmpty(dst) || dst.size.width < 0 || dst.size.height < 0)
        return;
    context.drawJuceImage(dst, pixels.getClippedImage(src));
}

juce::Image UIImage::pixelsToDraw(double density, std::optional<UIColor> tint) const
{
    const bool templated = rendering == UIImageRenderingModeAlwaysTemplate;
    // An untinted bitmap needs no rendering, so it skips the lock and the remembered result.
    if (drawing == nullptr && !templated)
        return bitmap;
    // A template drawn without a tint comes out black.
    const std::optional<juce::Colour> colour =
        templated ? std::optional(tint.value_or(UIColor::blackColor()).toJuce()) : std::nullopt;
    // Bitmaps do not depend on the density.
    const double key = drawing != nullptr ? density : 0;
    {
        const std::lock_guard<std::mutex> held(drawn->lock);
        if (drawn->pixels.isValid() && drawn->density == key && drawn->tint == colour)
            return drawn->pixels;
    }
    // Rendering runs outside the lock so that it blocks nobody; two threads that both miss each
    // render, and the later result is the one kept.
    juce::Image pixels = drawing != nullptr ? bitmapForScale(density) : bitmap;
    if (!pixels.isValid())
        return pixels;
    if (colour) {
        juce::Image tinted(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        const juce::Image::BitmapData src(pixels, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst(tinted, juce::Image::BitmapData::writeOnly);
        // Only the source's alpha matters, its colours are dropped: a half-transparent pixel under
        // a half-transparent tint ends at a quarter.
        for (int y = 0; y < pixels.getHeight(); ++y)
            for (int x = 0; x < pixels.getWidth(); ++x)
                dst.setPixelColour(x, y, colour->withMultipliedAlpha(src.getPixelColour(x, y).getFloatAlpha()));
        pixels = tinted;
    }
    const std::lock_guard<std::mutex> held(drawn->lock);
    drawn->density = key;
    drawn->tint = colour;
    drawn->pixels = pixels;
    return pixels;
}

void UIImage::drawInRect(CGContext& context, const CGRect& rect, std::optional<UIColor> tint) const
{
    // Pixels at the density the context draws at (vector drawings stay sharp).
    const auto ctm = context.getCTM();
    // The length of the transformed x axis gives the scale even under rotation: a = 0, b = 2 is a
    // quarter turn at scale 2. The lower limit keeps later divisions away from zero.
    const double density = std::max(1e-3, std::hypot(ctm.a, ctm.b));
    const double pixelsPerPoint = drawing != nullptr ? density : pixelScale;
    const juce::Image pixels = pixelsToDraw(density, tint);
    if (!pixels.isValid())
        return;
    if (!resizable)
        return context.drawJuceImage(rect, pixels);
    // Nine slices: corners fixed, edges stretched along one axis, the middle along both.
    const double s = pixelsPerPoint;
    const int pw = pixels.getWidth(), ph = pixels.getHeight();
    // The left and top caps are limited first and the opposite ones get what remains, so slices
    // cannot overlap: in 20 pixels at scale 1, caps of 15 and 10 become 15 and 5.
    const int l = juce::jlimit(0, pw, (int)std::lround(caps.left * s));
    const int r = juce::jlimit(0, pw - l, (int)std::lround(caps.right * s));
    const int t = juce::jlimit(0, ph, (int)std::lround(caps.top * s));
    const int b = juce::jlimit(0, ph - t, (int)std::lround(caps.bottom * s));
    const double x0 = rect.origin.x, y0 = rect.origin.y;
    // Taken back from whole pixels, so the corners are drawn at exactly the size of their source
    // pixels.
    const double L = l / s, R = r / s, T = t / s, B = b / s;
    const double midW = rect.size.width - L - R, midH = rect.size.height - T - B;
    const double xs[3] = {x0, x0 + L, x0 + L + std::max(0.0, midW)};
    const double ws[3] = {L, std::max(0.0, midW), R};
    const double ys[3] = {y0, y0 + T, y0 + T + std::max(0.0, midH)};
    const double hs[3] = {T, std::max(0.0, midH), B};
    // The source columns and rows match the destination ones index by index; a middle of zero size
    // is skipped in drawSlice.
    const int sx[3] = {0, l, pw - r}, sw[3] = {l, pw - l - r, r};
    const int sy[3] = {0, t, ph - b}, sh[3] = {t, ph - t - b, b};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const juce::Rectangle<int> src(sx[col], sy[row], sw[col], sh[row]);
            const CGRect dst = CGRectMake(xs[col], ys[row], ws[col], hs[row]);
            // Corners are not tiled. The check for an empty source also keeps both tile steps
            // above zero, without which the loops would not end.
            if (resizing == UIImageResizingModeTile && (col == 1 || row == 1) && !src.isEmpty()) {
                // Tiles of the middle slice at its own size, the last one cut.
                const double tw = col == 1 ? sw[1] / s : ws[col], th = row == 1 ? sh[1] / s : hs[row];
                context.saveGState();
                context.clipToRect(dst);
                // A 100 point span with 30 point tiles starts tiles at 0, 30, 60 and 90, and the
                // clip cuts the last to 10. The tolerance avoids an extra sliver at the edge.
                for (double y = dst.origin.y; y < dst.origin.y + dst.size.height - 1e-9; y += th)
                    for (double x = dst.origin.x; x < dst.origin.x + dst.size.width - 1e-9; x += tw)
                        drawSlice(context, pixels, CGRectMake(x, y, tw, th), src);
                context.restoreGState();
            } else
                drawSlice(context, pixels, dst, src);
        }
}

std::vector<uint8_t> UIImage::pngData() const
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(juceImage(), out))
        return {};
    const auto* p = static_cast<const uint8_t*>(out.getData());
    return {p, p + out.getDataSize()};
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale)
{
    if (scale <= 0)
        scale = UIScreen::mainScreen().scale();
    const int w = std::max(1, (int)std::ceil(size.width * scale - 1e-9));
    const int h = std::max(1, (int)std::ceil(size.height * scale - 1e-9));
    juce::Image image(juce::Image::ARGB, w, h, true);
    if (opaque)
        image.clear(image.getBounds(), juce::Colours::black);
    // The context is held by pointer so that its address stays the same when the list grows; the
    // graphics stack is given that address.
    imageContexts.push_back({std::make_unique<CGContext>(image, scale), scale});
    UIGraphicsPushContext(imageContexts.back().context.get());
}

void UIGraphicsBeginImageContext(CGSize size)
{
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext()
{
    // Gives null when some other context has been pushed on top, since the drawing then goes
    // elsewhere.
    if (imageContexts.empty() || UIGraphicsGetCurrentContext() != imageContexts.back().context.get())
        return nullptr;
    const auto& c = imageContexts.back();
    // JUCE images share their pixels when copied, so a real copy is needed to keep later drawing
    // out of the snapshot.
    return UIImage::imageWithJuceImage(c.context->image().createCopy(), c.scale);
}

void UIGraphicsEndImageContext()
{
    if (imageContexts.empty())
        return;
    // Taken off the graphics stack before the entry is destroyed, so the current context does not
    // point at a deleted one.
    if (UIGraphicsGetCurrentContext() == imageContexts.back().context.get())
        UIGraphicsPopContext();
    imageContexts.pop_back();
}
