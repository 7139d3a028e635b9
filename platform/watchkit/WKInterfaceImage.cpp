/*
 * Shows one stored image, centred in the object's bounds; a new image replaces the old one and
 * calls noteUpdate.
 */
#include "platform/watchkit/WKInterfaceImage.h"

namespace watchkit
{

WKInterfaceImage::WKInterfaceImage()
{
    // Taps go through the image to whatever lies beneath it, such as the button that holds it.
    setInterceptsMouseClicks(false, false);
}

void WKInterfaceImage::setImage(const WKImage& image)
{
    current = image;
    noteUpdate();
}

void WKInterfaceImage::setImageNamed(const std::string& name)
{
    setImage(WKImage::named(name));
}

void WKInterfaceImage::paint(juce::Graphics& g)
{
    if (!current.isValid())
        return;
    const juce::Rectangle<float> own = current.pointBounds();
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    // Images keep their point size unless the object is smaller.
    const juce::Rectangle<float> target = own.getWidth() <= area.getWidth() && own.getHeight() <= area.getHeight()
                                              ? own.withCentre(area.getCentre())
                                              : area;
    // A 40 x 40 image in a 100 x 60 object is drawn unscaled at (30, 10). One of 200 x 100 in 100
    // x 100 gets the whole area as its target, and the placement shrinks it to 100 x 50.
    current.draw(g, target, juce::RectanglePlacement::centred);
}

} // namespace watchkit
