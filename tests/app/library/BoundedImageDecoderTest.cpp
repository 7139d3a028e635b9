#include "platform/imageio/BoundedImageDecoder.h"
#include "tests/support/LibraryFixtures.h"

#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

std::vector<uint8_t> jpegPicture(int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream(image, out);
    const auto* data = static_cast<const uint8_t*>(out.getData());
    return std::vector<uint8_t>(data, data + out.getDataSize());
}

// A PNG signature and IHDR stating a size, with nothing decodable after it.
std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(v >> shift));
    bytes.resize(64, 0);
    return bytes;
}

TEST(BoundedImageDecoder, ReadsTheSizeFromJpegPngAndGifHeaders)
{
    int w = 0;
    int h = 0;
    const auto png = librarytest::pngPicture(300, 200, 0xFF336699);
    ASSERT_TRUE(BoundedImageDecoder::dimensions(png.data(), png.size(), w, h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    const auto jpeg = jpegPicture(123, 45);
    ASSERT_TRUE(BoundedImageDecoder::dimensions(jpeg.data(), jpeg.size(), w, h));
    EXPECT_EQ(w, 123);
    EXPECT_EQ(h, 45);
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x10, 0x01, 0x20, 0x00, 0, 0, 0};
    ASSERT_TRUE(BoundedImageDecoder::dimensions(gif.data(), gif.size(), w, h));
    EXPECT_EQ(w, 272);
    EXPECT_EQ(h, 32);
}

TEST(BoundedImageDecoder, JpegMadeByFfmpegIsSizedAndDecoded)
{
    if (!testsupport::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::TempDir dir;
    const auto jpeg = testsupport::makeJpeg(dir.path());
    int w = 0;
    int h = 0;
    ASSERT_TRUE(BoundedImageDecoder::dimensions(jpeg.data(), jpeg.size(), w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    const juce::Image image = BoundedImageDecoder::decode(jpeg.data(), jpeg.size());
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 8);
}

TEST(BoundedImageDecoder, DecodesWhatIsBounded)
{
    const auto png = librarytest::pngPicture(40, 30, 0xFF00FF00);
    const juce::Image image = BoundedImageDecoder::decode(png.data(), png.size());
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 40);
    EXPECT_EQ(image.getHeight(), 30);
    EXPECT_EQ(image.getPixelAt(5, 5).getGreen(), 255);
    const juce::Image scaled = BoundedImageDecoder::scaled(image, 100, 100);
    EXPECT_EQ(scaled.getWidth(), 100);
    EXPECT_EQ(scaled.getHeight(), 100);
    EXPECT_EQ(BoundedImageDecoder::scaled(image, 0, 0).getWidth(), 40);
}

// Damaged PNG data (a flipped pixel byte breaks the IDAT checksum; a cut file loses its pixels) is refused
// without harm to the process, and the same picture undamaged still decodes.
TEST(BoundedImageDecoder, DamagedPngIsRefusedNotFatal)
{
    const std::vector<uint8_t> png = librarytest::pngPicture(40, 30, 0xFF3366CC);
    ASSERT_TRUE(BoundedImageDecoder::decode(png.data(), png.size()).isValid());
    std::vector<uint8_t> flipped = png;
    const auto idat = std::search(flipped.begin(), flipped.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
    ASSERT_NE(idat, flipped.end());
    idat[6] ^= 0x55;
    EXPECT_FALSE(BoundedImageDecoder::decode(flipped.data(), flipped.size()).isValid());
    for (const size_t keep : {png.size() / 2, png.size() - 13, size_t{40}}) {
        const std::vector<uint8_t> cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_FALSE(BoundedImageDecoder::decode(cut.data(), cut.size()).isValid()) << keep << " bytes";
    }
}

struct RefusedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // Zero-padded to this size when the test runs (parameters are copied at every test registration, so
    // large inputs are made only where they are used).
    size_t padTo = 0;
};

class RefusedPictures : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedPictures, AreNeverDecoded)
{
    std::vector<uint8_t> bytes = GetParam().bytes;
    if (GetParam().padTo > bytes.size())
        bytes.resize(GetParam().padTo, 0);
    EXPECT_FALSE(BoundedImageDecoder::isAcceptable(bytes.data(), bytes.size()));
    EXPECT_FALSE(BoundedImageDecoder::decode(bytes.data(), bytes.size()).isValid());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPictures,
    ::testing::Values(RefusedCase{"WiderThan8192", pngHeaderOnly(8193, 10)},
                      RefusedCase{"TallerThan8192", pngHeaderOnly(10, 9000)},
                      RefusedCase{"ZeroSize", pngHeaderOnly(0, 10)}, RefusedCase{"Huge", pngHeaderOnly(0x7FFFFFFF, 1)},
                      RefusedCase{"OverSixteenMegabytes", librarytest::pngPicture(4, 4, 0xFFFFFFFF),
                                  BoundedImageDecoder::maxBytes + 1},
                      RefusedCase{"TruncatedPng", std::vector<uint8_t>{0x89, 'P', 'N', 'G'}},
                      RefusedCase{"JpegWithoutFrame", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}},
                      RefusedCase{"JpegCutInSegment", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0x00, 1}},
                      RefusedCase{"Bitmap", std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                      RefusedCase{"Empty", std::vector<uint8_t>{}}),
    testsupport::byName);

} // namespace
