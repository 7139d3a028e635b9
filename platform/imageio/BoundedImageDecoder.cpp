/*
 * Accepts PNG, JPEG and GIF data by its header alone and hands only accepted data to a decoder.
 * decode first asks isAcceptable, which gets the size through dimensions; PNG data then goes to
 * libpng and the rest to the format JUCE finds. Failures come back as false or as an invalid
 * image. The functions share no state, and scaled works on an image that is already decoded.
 */
#include "platform/imageio/BoundedImageDecoder.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

uint32_t bigEndian16(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

// Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more shifted by
// 24 would overflow.
uint32_t readBigEndian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The 24 bytes needed are 8 of signature, 4 of chunk length, 4 of chunk type and 4 each for width
// and height. The outputs are written only on success.
bool pngDimensions(const uint8_t* data, size_t size, int& width, int& height)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The first chunk is IHDR: length 13, then width and height.
    if (size < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = readBigEndian32(data + 16);
    const uint32_t h = readBigEndian32(data + 20);
    // Larger values would not fit an int. Zero passes here and is refused by isAcceptable.
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Walks the segments from the one after the start marker until a frame header turns up. A 16-byte
// segment at position 2 leads to position 2 + 2 + 16 = 20.
bool jpegDimensions(const uint8_t* data, size_t size, int& width, int& height)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return false;
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            // Moves one byte only, as the second 0xFF may itself begin the marker.
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, or scan data before any frame header
            return false;
        const uint32_t length = bigEndian16(data + pos + 2);
        if (length < 2)
            return false;
        // Start-of-frame markers: C0 to CF except DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // A frame header holds length (2 bytes), precision (1), height (2) and width (2): 7
            // bytes, or 9 with the marker. Height comes before width.
            if (length < 7 || pos + 9 > size)
                return false;
            height = static_cast<int>(bigEndian16(data + pos + 5));
            width = static_cast<int>(bigEndian16(data + pos + 7));
            return true;
        }
        // The length counts its own two bytes but not the marker's two. A jump past the end is
        // caught by the loop condition.
        pos += 2 + length;
    }
    return false;
}

bool gifDimensions(const uint8_t* data, size_t size, int& width, int& height)
{
    if (size < 10 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return false;
    // GIF stores the low byte first: 0x40 0x01 gives 64 + 256 = 320.
    width = data[6] | (data[7] << 8);
    height = data[8] | (data[9] << 8);
    return true;
}

/// Decodes a PNG through libpng's simplified reader, which reports damaged data (bad checksums, cut chunks) as a
/// failure. JUCE's own PNG loader, built on the system libpng, jumps through a stale buffer when libpng reports
/// an error, so damaged PNG data must never reach it.
juce::Image decodePng(const uint8_t* data, size_t size)
{
    png_image image;
    // libpng requires a zeroed structure with its version set before reading begins.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data, size) == 0)
        return {};
    image.format = PNG_FORMAT_BGRA; // the byte order of juce::PixelARGB on little-endian machines
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    // Checked on libpng's own values before the buffer is allocated, which bounds it to 8192 x
    // 8192 x 4 bytes, or 256 MiB.
    if (width <= 0 || height <= 0 || width > BoundedImageDecoder::maxDimension ||
        height > BoundedImageDecoder::maxDimension) {
        png_image_free(&image);
        return {};
    }
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the stride of width * 4 below relies on.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    juce::Image result(juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData bitmap(result, juce::Image::BitmapData::writeOnly);
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels.data() + stride * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x, src += 4) {
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(bitmap.getPixelPointer(x, y));
            // libpng delivers straight alpha while JUCE's ARGB images hold premultiplied colour,
            // so a red of 255 at alpha 128 is stored as about half.
            pixel->setARGB(src[3], src[2], src[1], src[0]);
            pixel->premultiply();
        }
    }
    return result;
}

} // namespace

bool BoundedImageDecoder::dimensions(const uint8_t* data, size_t size, int& width, int& height)
{
    if (data == nullptr)
        return false;
    return pngDimensions(data, size, width, height) || jpegDimensions(data, size, width, height) ||
           gifDimensions(data, size, width, height);
}

bool BoundedImageDecoder::isAcceptable(const uint8_t* data, size_t size)
{
    int width = 0;
    int height = 0;
    return size <= maxBytes && dimensions(data, size, width, height) && width > 0 && height > 0 &&
           width <= maxDimension && height <= maxDimension;
}

juce::Image BoundedImageDecoder::decode(const uint8_t* data, size_t size)
{
    if (!isAcceptable(data, size))
        return {};
    int width = 0;
    int height = 0;
    // Past the check above, data that fails this test has a JPEG or GIF header.
    if (pngDimensions(data, size, width, height))
        return decodePng(data, size);
    try {
        juce::MemoryInputStream stream(data, size, false);
        juce::ImageFileFormat* format = juce::ImageFileFormat::findImageFormatForStream(stream);
        if (format == nullptr)
            return {};
        // Finding the format reads from the stream, and decodeImage must start at the first byte.
        stream.setPosition(0);
        return format->decodeImage(stream);
    } catch (...) {
        return {};
    }
}

juce::Image BoundedImageDecoder::scaled(const juce::Image& image, double width, double height)
{
    // Written as a negated comparison so that NaN is caught too.
    if (!image.isValid() || !(width > 0.0) || !(height > 0.0))
        return image;
    // Rounds, then limits: 0.3 becomes 1 and 9000 becomes 8192.
    const int w = static_cast<int>(std::clamp(std::lround(width), 1L, static_cast<long>(maxDimension)));
    const int h = static_cast<int>(std::clamp(std::lround(height), 1L, static_cast<long>(maxDimension)));
    if (w == image.getWidth() && h == image.getHeight())
        return image;
    return image.rescaled(w, h, juce::Graphics::highResamplingQuality);
}
