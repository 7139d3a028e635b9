#pragma once
// The ink of light text drawn on a dark background: which pixels of an image region are bright, and how far two
// renderings' ink differs when one may lie a pixel or two off the other (renderers round text positions).
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace testsupport
{

struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink; ///< row by row, 1 where the pixel is inked

    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && ink[(size_t)(y * width + x)]; }
    int count() const;
};

/// The pixels of the region (clipped to the image) whose brightness, the mean of red, green and blue, is at least
/// `threshold` (0 to 255).
InkMask inkOf(const juce::Image& image, juce::Rectangle<int> region, int threshold = 96);

/// The pixels inked in one mask but not in the other, as a share of both masks' ink (0: the same ink; 1: no ink in
/// common), at the best shift of one mask over the other within `maxShift` pixels in each direction.
double inkMismatch(const InkMask& a, const InkMask& b, int maxShift = 2);

} // namespace testsupport
