#pragma once
// An image of the watch's interface objects: either pixels (with the scale they were drawn at) or a vector
// drawing from the bundle. Named images come from the device's cache first, then from the bundle's
// images/<name>.svg (or .png, decoded through the bounded decoder).
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace watchkit
{

class WKImage
{
public:
    WKImage() = default;

    /// Pixels drawn at a scale (pixels per point).
    static WKImage fromImage(juce::Image image, float scale = 1.0f);
    /// A vector drawing; its size in points is the drawing's own bounds.
    static WKImage fromDrawable(std::shared_ptr<const juce::Drawable> drawable);
    /// The device's cached image of that name, else the bundle's image; invalid when neither exists.
    static WKImage named(const std::string& name);
    /// The bundle's image of that name only (SVG first, then PNG); invalid when there is none.
    static WKImage bundleImageNamed(const std::string& name);

    bool isValid() const { return image.isValid() || drawable != nullptr; }
    /// Size in points.
    juce::Rectangle<float> pointBounds() const;
    /// The name it was found by, or "" for an unnamed image.
    const std::string& name() const { return imageName; }
    /// The pixels (invalid for a vector drawing).
    const juce::Image& pixels() const { return image; }

    /// Draws the image into an area with a placement (fit, fill, centre...).
    void draw(juce::Graphics& g, juce::Rectangle<float> area, juce::RectanglePlacement placement) const;

    bool operator==(const WKImage& other) const
    {
        return imageName == other.imageName && image == other.image && drawable == other.drawable;
    }

private:
    juce::Image image;
    float scale = 1.0f;
    std::shared_ptr<const juce::Drawable> drawable;
    std::string imageName;
};

} // namespace watchkit
