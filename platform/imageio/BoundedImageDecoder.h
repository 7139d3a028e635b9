#pragma once
// Decodes pictures (JPEG, PNG, GIF bytes from files and tags) only when they are bounded: at most 16 MiB of
// data and at most 8192 x 8192 pixels, read from the picture's header before anything is decoded.
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>

class BoundedImageDecoder
{
public:
    static constexpr size_t maxBytes = size_t{16} << 20;
    static constexpr int maxDimension = 8192;

    /// The pixel size stated by a JPEG, PNG or GIF header; false for other data or a header that is cut short.
    static bool dimensions(const uint8_t* data, size_t size, int& width, int& height);
    /// True when the data is within maxBytes and its header states a size within maxDimension on both sides.
    static bool isAcceptable(const uint8_t* data, size_t size);
    /// The decoded picture; an invalid image when the data is not acceptable or cannot be decoded.
    static juce::Image decode(const uint8_t* data, size_t size);
    /// The picture redrawn at a size (whole pixels, at least 1); the image itself when the size is not above 0
    /// on both sides or equals its own.
    static juce::Image scaled(const juce::Image& image, double width, double height);
};
