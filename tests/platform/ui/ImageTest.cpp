// Images by name from a resource folder (SVG drawings at any scale, PNG at 1x/2x), images from bytes through
// the bounded decoder, resizable images with cap insets, and image contexts.
#include "platform/foundation/Bundle.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using platform::ui::ViewSnapshot;

bool writePng(const std::filesystem::path& file, const juce::Image& image)
{
    juce::File f(file.string());
    juce::FileOutputStream out(f);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

class ImageNamed : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir.path() / "images");
        // A 10 x 20 point drawing: red, with a blue bottom half.
        const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20" viewBox="0 0 10 20">)"
                                R"(<rect x="0" y="0" width="10" height="20" fill="#ff0000"/>)"
                                R"(<rect x="0" y="10" width="10" height="10" fill="#0000ff"/></svg>)";
        ASSERT_TRUE(testsupport::writeFile(dir.file("images/Drawing.svg"), svg.data(), svg.size()));
        juce::Image px(juce::Image::ARGB, 8, 6, true);
        px.clear(px.getBounds(), juce::Colours::green);
        ASSERT_TRUE(writePng(dir.file("images/Pixels@2x.png"), px));
        juce::Image one(juce::Image::ARGB, 3, 5, true);
        one.clear(one.getBounds(), juce::Colours::yellow);
        ASSERT_TRUE(writePng(dir.file("images/Plain.png"), one));
        UIScreen::mainScreen().setScale(2);
    }

    testsupport::TempDir dir;
    platform::Bundle bundle{dir.path()};
};

TEST_F(ImageNamed, SvgHasItsOwnPointSizeAndDrawsSharpAtAnyScale)
{
    auto image = UIImage::imageNamed("Drawing", bundle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (CGSize{10, 20}));
    for (double scale : {1.0, 2.0, 3.0}) {
        const auto px = image->bitmapForScale(scale);
        EXPECT_EQ(px.getWidth(), (int)(10 * scale));
        EXPECT_EQ(px.getHeight(), (int)(20 * scale));
        EXPECT_EQ(px.getPixelAt((int)(5 * scale), (int)(5 * scale)), juce::Colours::red);
        EXPECT_EQ(px.getPixelAt((int)(5 * scale), (int)(15 * scale)), juce::Colours::blue);
    }
}

TEST_F(ImageNamed, PngPointSizeIsPixelsOverScale)
{
    auto twice = UIImage::imageNamed("Pixels", bundle);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->scale(), 2);
    EXPECT_EQ(twice->size(), (CGSize{4, 3}));
    auto plain = UIImage::imageNamed("Plain", bundle);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->size(), (CGSize{3, 5}));
}

TEST_F(ImageNamed, MissingOrEscapingNamesGiveNoImage)
{
    EXPECT_EQ(UIImage::imageNamed("Nothing", bundle), nullptr);
    EXPECT_EQ(UIImage::imageNamed("", bundle), nullptr);
    EXPECT_EQ(UIImage::imageNamed("../images/Drawing", bundle), nullptr);
    EXPECT_EQ(UIImage::imageNamed("/etc/passwd", bundle), nullptr);
}

TEST(UIImage, DataGoesThroughTheBoundedDecoder)
{
    juce::Image px(juce::Image::RGB, 4, 2, true);
    px.clear(px.getBounds(), juce::Colours::white);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    ASSERT_TRUE(png.writeImageToStream(px, out));
    const auto* p = static_cast<const uint8_t*>(out.getData());
    std::vector<uint8_t> bytes(p, p + out.getDataSize());
    auto image = UIImage::imageWithData(bytes, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (CGSize{2, 1}));
    // A header claiming a picture larger than the decoder accepts is refused before decoding.
    std::vector<uint8_t> huge(bytes);
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00; // width 65536
    EXPECT_EQ(UIImage::imageWithData(huge), nullptr);
    EXPECT_EQ(UIImage::imageWithData({1, 2, 3}), nullptr);
}

class ResizableImage : public ::testing::TestWithParam<double>
{
};

TEST_P(ResizableImage, KeepsItsCapsAndStretchesTheMiddle)
{
    const double scale = GetParam();
    // A 30 x 30 point image at scale 2: red 10-point border, blue middle.
    UIGraphicsBeginImageContextWithOptions({30, 30}, false, 2);
    auto* c = UIGraphicsGetCurrentContext();
    c->setFillColor(UIColor::redColor());
    c->fillRect(CGRectMake(0, 0, 30, 30));
    c->setFillColor(UIColor::blueColor());
    c->fillRect(CGRectMake(10, 10, 10, 10));
    auto source = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->size(), (CGSize{30, 30}));
    EXPECT_EQ(source->juceImage().getWidth(), 60);
    auto stretched = source->resizableImageWithCapInsets(UIEdgeInsetsMake(10, 10, 10, 10), UIImageResizingModeStretch);
    auto view = UIImageView::createWithImage(stretched);
    view->setFrame(CGRectMake(0, 0, 100, 40));
    const auto image = ViewSnapshot::render(*view, scale);
    auto at = [&](double x, double y) { return ViewSnapshot::pixelAt(image, scale, {x, y}); };
    EXPECT_EQ(at(5, 5), juce::Colours::red);
    EXPECT_EQ(at(95, 35), juce::Colours::red);
    EXPECT_EQ(at(50, 20), juce::Colours::blue); // the middle stretched to 80 x 20
    EXPECT_EQ(at(12, 12), juce::Colours::blue);
    EXPECT_EQ(at(88, 28), juce::Colours::blue);
    EXPECT_EQ(at(50, 5), juce::Colours::red); // the top edge slice
}

INSTANTIATE_TEST_SUITE_P(Scales, ResizableImage, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::string("Scale") + std::to_string((int)info.param);
                         });

TEST(UIImageView, ContentModesPlaceTheImage)
{
    // A 20 x 10 red image in a 40 x 40 view.
    juce::Image px(juce::Image::ARGB, 20, 10, true);
    px.clear(px.getBounds(), juce::Colours::red);
    auto image = UIImage::imageWithJuceImage(px, 1);
    auto view = UIImageView::createWithImage(image);
    view->setFrame(CGRectMake(0, 0, 40, 40));
    auto at = [&](UIViewContentMode mode, double x, double y) {
        view->setContentMode(mode);
        return ViewSnapshot::pixelAt(ViewSnapshot::render(*view, 1), 1, {x, y});
    };
    // Aspect fit: 40 x 20 centred (y 10..30).
    EXPECT_EQ(at(UIViewContentModeScaleAspectFit, 20, 5).getAlpha(), 0);
    EXPECT_EQ(at(UIViewContentModeScaleAspectFit, 20, 20), juce::Colours::red);
    // Scale to fill covers everything.
    EXPECT_EQ(at(UIViewContentModeScaleToFill, 20, 5), juce::Colours::red);
    // Centre at its own size: x 10..30, y 15..25.
    EXPECT_EQ(at(UIViewContentModeCenter, 5, 20).getAlpha(), 0);
    EXPECT_EQ(at(UIViewContentModeCenter, 12, 20), juce::Colours::red);
    // Top left at its own size.
    EXPECT_EQ(at(UIViewContentModeTopLeft, 2, 2), juce::Colours::red);
    EXPECT_EQ(at(UIViewContentModeTopLeft, 2, 12).getAlpha(), 0);
    // Aspect fill: 80 x 40 centred, past the bounds unless the view clips; the clip keeps it inside.
    auto root = UIView::create(CGRectMake(0, 0, 80, 40));
    view->setFrame(CGRectMake(20, 0, 40, 40));
    view->setContentMode(UIViewContentModeScaleAspectFill);
    root->addSubview(view);
    EXPECT_EQ(ViewSnapshot::pixelAt(ViewSnapshot::render(*root, 1), 1, {5, 20}), juce::Colours::red);
    view->setClipsToBounds(true);
    EXPECT_EQ(ViewSnapshot::pixelAt(ViewSnapshot::render(*root, 1), 1, {5, 20}).getAlpha(), 0);
}

} // namespace

namespace
{

TEST(UIImageView, ContentsPastTheBoundsSurviveGroupOpacity)
{
    // A half-transparent image view with aspect fill draws past its bounds like an opaque one.
    juce::Image px(juce::Image::ARGB, 20, 10, true);
    px.clear(px.getBounds(), juce::Colours::red);
    auto root = UIView::create(CGRectMake(0, 0, 80, 40));
    auto view = UIImageView::createWithImage(UIImage::imageWithJuceImage(px, 1));
    view->setFrame(CGRectMake(20, 0, 40, 40));
    view->setContentMode(UIViewContentModeScaleAspectFill);
    view->setAlpha(0.5);
    root->addSubview(view);
    const auto pixel = ViewSnapshot::pixelAt(ViewSnapshot::render(*root, 1), 1, {5, 20});
    EXPECT_NEAR(pixel.getAlpha(), 128, 2);
}

} // namespace
