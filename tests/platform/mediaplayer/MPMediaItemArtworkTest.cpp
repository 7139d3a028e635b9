// Artwork of a media item whose attached picture states more pixels than the decoder allows: the picture's bytes
// are still there, but it is never decoded.
#include "platform/mediaplayer/MPMediaItemArtwork.h"

#include "tests/support/Id3Writer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace testsupport;

namespace
{

// A complete PNG of the given size (a few hundred bytes: one colour compresses well).
Bytes pngPicture(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    const auto* data = static_cast<const uint8_t*>(out.getData());
    return Bytes(data, data + out.getDataSize());
}

TEST(MPMediaItemArtwork, APictureOverThePixelBoundIsNeverDecoded)
{
    TempDir dir;
    const auto plain = dir.file("plain.mp3");
    ASSERT_EQ(runCommand("ffmpeg -v error -nostdin -f lavfi -i sine=frequency=440:duration=0.2 -write_id3v2 0 -y '" +
                         plain.string() + "'"),
              0);
    std::ifstream in(plain, std::ios::binary);
    const Bytes audio((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(audio.empty());

    // JUCE alone decodes this picture; one side is over the 8192-pixel bound.
    const Bytes picture = pngPicture(8193, 2);
    ASSERT_TRUE(juce::ImageFileFormat::loadFrom(picture.data(), picture.size()).isValid());
    Bytes file = Id3v2Writer(3).apic("image/png", 3, U"", picture).build();
    file.insert(file.end(), audio.begin(), audio.end());
    const auto tagged = dir.file("tagged.mp3");
    ASSERT_TRUE(writeFile(tagged, file.data(), file.size()));

    const MPMediaItemArtwork artwork(tagged.string(), static_cast<int64_t>(picture.size()), 8193, 2);
    EXPECT_EQ(artwork.imageData(), picture);
    EXPECT_FALSE(artwork.imageWithSize(0, 0).isValid());
    EXPECT_FALSE(artwork.imageWithSize(100, 100).isValid());
}

} // namespace
