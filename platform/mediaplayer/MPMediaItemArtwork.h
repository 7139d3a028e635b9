#pragma once
// The artwork of a media item: the picture attached to its file (JPEG or PNG bytes), its size in pixels,
// and the picture decoded at a requested size.
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <vector>

class MPMediaItemArtwork
{
public:
    /// The picture attached to `file`, which the index found with `byteCount` bytes of `width` x `height`
    /// pixels (0 x 0 when the index could not tell).
    MPMediaItemArtwork(std::string file, int64_t byteCount, int width, int height);

    /// The picture's own size in pixels (a rectangle at 0, 0).
    juce::Rectangle<int> bounds() const;
    /// Bytes of the picture as the index found it.
    int64_t byteCount() const;
    /// The picture's bytes, read from the file now; empty when the file no longer holds one.
    std::vector<uint8_t> imageData() const;
    /// The picture decoded and drawn at that size (its own size when width or height is not above 0); an
    /// invalid image when it cannot be read or decoded, or when its header states more than 16 MiB or 8192 x 8192
    /// pixels (such a picture is never decoded).
    juce::Image imageWithSize(int width, int height) const;

private:
    std::string file;
    int64_t bytes;
    int pixelWidth;
    int pixelHeight;
};
