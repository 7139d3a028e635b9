#pragma once
// The watch itself as its interface sees it: screen size and scale, and the images cached on it by name.
// Main thread only.
#include "platform/watchkit/WKImage.h"

#include <map>
#include <string>
#include <vector>

namespace watchkit
{

class WKInterfaceDevice
{
public:
    static WKInterfaceDevice& currentDevice();

    /// The screen in points (the watch remote's window).
    juce::Rectangle<float> screenBounds() const { return {0.0f, 0.0f, 156.0f, 195.0f}; }
    /// Pixels per point of images drawn for the screen.
    float screenScale() const { return 2.0f; }

    /// Keeps an image under a name for later use by name; false for an invalid image or an empty name.
    bool addCachedImage(const WKImage& image, const std::string& name);
    void removeCachedImageWithName(const std::string& name);
    void removeAllCachedImages();
    /// The cached image, or null.
    const WKImage* cachedImage(const std::string& name) const;
    std::vector<std::string> cachedImageNames() const;

private:
    std::map<std::string, WKImage> cache;
};

} // namespace watchkit
