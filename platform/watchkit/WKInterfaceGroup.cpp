/*
 * Paints a rounded background in layers, the colour first and the image over it, both clipped to
 * the same shape. Each setter stores its value and calls noteUpdate; the image setters that take a
 * name or bytes end in setBackgroundImage.
 */
#include "platform/watchkit/WKInterfaceGroup.h"

#include "platform/imageio/BoundedImageDecoder.h"
#include "platform/watchkit/WKInterfaceDevice.h"

namespace watchkit
{

void WKInterfaceGroup::setBackgroundColor(juce::Colour newColour)
{
    colour = newColour;
    noteUpdate();
}

void WKInterfaceGroup::setCornerRadius(float radius)
{
    cornerRadius = radius;
    noteUpdate();
}

void WKInterfaceGroup::setBackgroundImage(const WKImage& newImage)
{
    image = newImage;
    noteUpdate();
}

void WKInterfaceGroup::setBackgroundImageNamed(const std::string& name)
{
    // An unknown name clears the present background, unlike bytes that fail to decode.
    setBackgroundImage(WKImage::named(name));
}

bool WKInterfaceGroup::setBackgroundImageData(const std::vector<uint8_t>& data)
{
    juce::Image pixels = BoundedImageDecoder::decode(data.data(), data.size());
    if (!pixels.isValid())
        return false;
    setBackgroundImage(WKImage::fromImage(pixels, WKInterfaceDevice::currentDevice().screenScale()));
    return true;
}

void WKInterfaceGroup::paint(juce::Graphics& g)
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    juce::Path shape;
    shape.addRoundedRectangle(area, cornerRadius);
    g.saveState();
    // Filling lets the image overflow: 200 x 100 in a 100 x 100 group keeps its size and loses 50
    // on the left and right. The clip cuts that off along with the corners, and restoreState lifts
    // it again.
    g.reduceClipRegion(shape);
    if (!colour.isTransparent()) {
        g.setColour(colour);
        g.fillPath(shape);
    }
    if (image.isValid())
        image.draw(g, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
    g.restoreState();
}

} // namespace watchkit
