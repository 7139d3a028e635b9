#pragma once
// A group: a rounded area with a background colour and an optional background image (drawn to fill the group,
// keeping its proportions), holding other interface objects at frames its controller gives them.
#include "platform/watchkit/WKImage.h"
#include "platform/watchkit/WKInterfaceObject.h"

#include <cstdint>
#include <vector>

namespace watchkit
{

class WKInterfaceGroup : public WKInterfaceObject
{
public:
    WKInterfaceGroup() = default;

    void setBackgroundColor(juce::Colour colour);
    void setCornerRadius(float radius);
    void setBackgroundImage(const WKImage& image);
    /// The named image (device cache, then bundle); no image when the name is unknown.
    void setBackgroundImageNamed(const std::string& name);
    /// Picture bytes (PNG, JPEG, GIF) decoded through the bounded decoder. False, leaving the background as it
    /// was, when the bytes do not decode.
    bool setBackgroundImageData(const std::vector<uint8_t>& data);

    const WKImage& backgroundImage() const { return image; }
    juce::Colour backgroundColor() const { return colour; }

    void paint(juce::Graphics& g) override;

private:
    juce::Colour colour = juce::Colours::transparentBlack;
    float cornerRadius = 0.0f;
    WKImage image;
};

} // namespace watchkit
