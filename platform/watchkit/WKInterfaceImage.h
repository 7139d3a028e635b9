#pragma once
// An image object: shows one image centred, scaled down to fit when it is larger than the object.
#include "platform/watchkit/WKImage.h"
#include "platform/watchkit/WKInterfaceObject.h"

#include <string>

namespace watchkit
{

class WKInterfaceImage : public WKInterfaceObject
{
public:
    WKInterfaceImage();

    void setImage(const WKImage& image);
    /// The named image (device cache, then bundle); no image when the name is unknown.
    void setImageNamed(const std::string& name);

    const WKImage& image() const { return current; }

    void paint(juce::Graphics& g) override;

private:
    WKImage current;
};

} // namespace watchkit
