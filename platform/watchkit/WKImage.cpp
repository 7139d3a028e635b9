/*
 * Turns a name into an image and draws it at a size measured in points. A lookup by name asks the
 * device's cache first, then the bundle cache, which loads from disk on the first request and
 * keeps what it got until the process ends. An image made here holds either a vector drawing or
 * pixels; measuring and drawing both test for the drawing first and fall back to the pixels.
 */
#include "platform/watchkit/WKImage.h"

#include "platform/foundation/Bundle.h"
#include "platform/imageio/BoundedImageDecoder.h"
#include "platform/watchkit/WKInterfaceDevice.h"

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace watchkit
{

namespace
{

/// Bundle images are read once; the watch's interface runs on the main thread only.
std::map<std::string, WKImage>& bundleCache()
{
    static std::map<std::string, WKImage> cache;
    return cache;
}

/// Bundle resources are our own, but their size is still bounded before they are read.
constexpr std::uintmax_t kMaxResourceBytes = 4 << 20;

std::vector<uint8_t> readResource(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A file of exactly 4 MiB (4194304 bytes) is still read. A missing or larger one gives no
    // bytes, the same as an empty file.
    if (ec || size > kMaxResourceBytes)
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WKImage loadBundleImage(const std::string& name)
{
    const platform::Bundle& bundle = platform::Bundle::mainBundle();
    if (const std::filesystem::path svg = bundle.pathForResource(name, "svg", "images"); !svg.empty()) {
        const std::vector<uint8_t> bytes = readResource(svg);
        const juce::String text =
            juce::String::fromUTF8(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        // An SVG that does not parse, or makes no drawable, falls through to the PNG of the same
        // name.
        if (std::unique_ptr<juce::XmlElement> xml = juce::parseXML(text)) {
            if (std::unique_ptr<juce::Drawable> drawable = juce::Drawable::createFromSVG(*xml))
                return WKImage::fromDrawable(std::shared_ptr<const juce::Drawable>(std::move(drawable)));
        }
    }
    if (const std::filesystem::path png = bundle.pathForResource(name, "png", "images"); !png.empty()) {
        const std::vector<uint8_t> bytes = readResource(png);
        juce::Image pixels = BoundedImageDecoder::decode(bytes.data(), bytes.size());
        // Bundle pixels count as one per point, so a PNG 40 pixels wide measures 40 points.
        if (pixels.isValid())
            return WKImage::fromImage(pixels, 1.0f);
    }
    return {};
}

} // namespace

WKImage WKImage::fromImage(juce::Image pixels, float pixelScale)
{
    WKImage result;
    result.image = std::move(pixels);
    // pointBounds divides by the scale, so zero, a negative number or NaN becomes 1.
    result.scale = pixelScale > 0.0f ? pixelScale : 1.0f;
    return result;
}

WKImage WKImage::fromDrawable(std::shared_ptr<const juce::Drawable> vector)
{
    WKImage result;
    result.drawable = std::move(vector);
    return result;
}

WKImage WKImage::named(const std::string& name)
{
    if (const WKImage* cached = WKInterfaceDevice::currentDevice().cachedImage(name)) {
        // Works on a copy: the cached image may carry another name or none, and the cache entry
        // keeps what it was given.
        WKImage result = *cached;
        result.imageName = name;
        return result;
    }
    return bundleImageNamed(name);
}

WKImage WKImage::bundleImageNamed(const std::string& name)
{
    auto& cache = bundleCache();
    auto found = cache.find(name);
    if (found == cache.end()) {
        WKImage loaded = loadBundleImage(name);
        // A failed load is cached too, without a name, so it equals a default WKImage. Later
        // requests for that name do not touch the disk, and a file added while the program runs is
        // not noticed.
        if (loaded.isValid())
            loaded.imageName = name;
        found = cache.emplace(name, std::move(loaded)).first;
    }
    return found->second;
}

juce::Rectangle<float> WKImage::pointBounds() const
{
    if (drawable != nullptr) {
        // An SVG's size is its width and height: the drawable's own content area.
        const juce::Rectangle<float> content =
            dynamic_cast<const juce::DrawableComposite*>(drawable.get()) != nullptr
                ? static_cast<const juce::DrawableComposite*>(drawable.get())->getContentArea()
                : drawable->getDrawableBounds();
        // A drawing without a usable content area is measured by what it draws instead.
        return content.isEmpty() ? drawable->getDrawableBounds() : content;
    }
    // 80 x 60 pixels at scale 2 measure 40 x 30 points.
    if (image.isValid())
        return {0.0f, 0.0f, static_cast<float>(image.getWidth()) / scale,
                static_cast<float>(image.getHeight()) / scale};
    return {};
}

void WKImage::draw(juce::Graphics& g, juce::Rectangle<float> area, juce::RectanglePlacement placement) const
{
    if (area.isEmpty())
        return;
    if (drawable != nullptr) {
        const juce::Rectangle<float> own = pointBounds();
        // A drawing without a size has no scale that would fit it to the area.
        if (own.isEmpty())
            return;
        drawable->draw(g, 1.0f, placement.getTransformToFit(own, area));
    } else if (image.isValid()) {
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(image, area, placement);
    }
}

} // namespace watchkit
