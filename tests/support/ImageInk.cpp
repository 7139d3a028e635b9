/*
 * Turns image regions into masks of bright pixels and compares two masks by trying each small
 * offset and keeping the one with the fewest differing pixels. Mask coordinates start at the
 * clipped region's corner, not the image's.
 */
#include "tests/support/ImageInk.h"

#include <algorithm>
#include <limits>

namespace testsupport
{

int InkMask::count() const
{
    return static_cast<int>(std::count(ink.begin(), ink.end(), uint8_t{1}));
}

InkMask inkOf(const juce::Image& image, juce::Rectangle<int> region, int threshold)
{
    const juce::Rectangle<int> r = region.getIntersection(image.getBounds());
    InkMask mask;
    mask.width = r.getWidth();
    mask.height = r.getHeight();
    mask.ink.assign(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height), 0);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const juce::Colour c = pixels.getPixelColour(r.getX() + x, r.getY() + y);
            const int brightness = (c.getRed() + c.getGreen() + c.getBlue()) / 3;
            mask.ink[static_cast<size_t>(y * mask.width + x)] = brightness >= threshold ? 1 : 0;
        }
    return mask;
}

double inkMismatch(const InkMask& a, const InkMask& b, int maxShift)
{
    const int total = a.count() + b.count();
    // Two empty masks count as equal, which also avoids dividing by zero.
    if (total == 0)
        return 0;
    const int width = std::max(a.width, b.width), height = std::max(a.height, b.height);
    int best = std::numeric_limits<int>::max();
    for (int dy = -maxShift; dy <= maxShift; ++dy)
        for (int dx = -maxShift; dx <= maxShift; ++dx) {
            int differing = 0;
            // The margin of maxShift keeps ink counted that a shift moves beyond the frame; at()
            // reads as no ink outside a mask. maxShift must not be negative, or no offset is
            // tried.
            for (int y = -maxShift; y < height + maxShift; ++y)
                for (int x = -maxShift; x < width + maxShift; ++x)
                    differing += a.at(x, y) != b.at(x + dx, y + dy);
            best = std::min(best, differing);
        }
    return static_cast<double>(best) / total;
}

} // namespace testsupport
