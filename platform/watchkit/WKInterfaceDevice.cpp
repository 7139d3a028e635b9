/*
 * Holds the images cached by name for the whole process, in memory and without a limit on their
 * number; WKImage::named looks here before it turns to the bundle.
 */
#include "platform/watchkit/WKInterfaceDevice.h"

namespace watchkit
{

WKInterfaceDevice& WKInterfaceDevice::currentDevice()
{
    static WKInterfaceDevice device;
    return device;
}

bool WKInterfaceDevice::addCachedImage(const WKImage& image, const std::string& name)
{
    if (!image.isValid() || name.empty())
        return false;
    // An image already under this name is replaced.
    cache[name] = image;
    return true;
}

void WKInterfaceDevice::removeCachedImageWithName(const std::string& name)
{
    cache.erase(name);
}

void WKInterfaceDevice::removeAllCachedImages()
{
    cache.clear();
}

const WKImage* WKInterfaceDevice::cachedImage(const std::string& name) const
{
    const auto found = cache.find(name);
    // The pointer leads into the map: it is good until that entry is removed, and shows the new
    // image if the entry is replaced.
    return found != cache.end() ? &found->second : nullptr;
}

std::vector<std::string> WKInterfaceDevice::cachedImageNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, image] : cache)
        names.push_back(name);
    return names;
}

} // namespace watchkit
