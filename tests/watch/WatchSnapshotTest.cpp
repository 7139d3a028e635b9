// The remote's pages rendered headless at 2 pixels per point and probed at points computed from their layout:
// the controls shown and hidden, the play and pause art, the artwork background, the preset table, Japanese
// titles drawn in the screens' fonts, and the not-connected screen. The PNGs are written to the tests' temporary
// folder for a person to look at.
#include "tests/watch/WatchRemoteTestSupport.h"
#include "watch/EQInterfaceController.h"
#include "watch/InterfaceController.h"
#include "watch/WatchRemoteView.h"

#include "platform/ui/FontFace.h"
#include "platform/ui/UIFont.h"
#include "tests/support/ImageInk.h"

#include <gtest/gtest.h>

namespace
{

using namespace watchremotetest;

const juce::Colour kArt(116, 218, 255);
const juce::Colour kTint(86, 212, 253);

juce::Colour at(const juce::Image& image, float x, float y)
{
    return image.getPixelAt(static_cast<int>(x * 2.0f), static_cast<int>(y * 2.0f));
}

/// Pixels of a colour (within a distance) in an area given in points.
int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int within = 50)
{
    int count = 0;
    for (int y = area.getY() * 2; y < area.getBottom() * 2; ++y)
        for (int x = area.getX() * 2; x < area.getRight() * 2; ++x)
            count += distance(image.getPixelAt(x, y), colour) <= within ? 1 : 0;
    return count;
}

/// Artwork as the player makes it: 80 x 100 pixels, black, a circle of colour in the middle.
std::vector<uint8_t> artworkPng(juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, 80, 100, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        g.setColour(colour);
        g.fillEllipse(8.0f, 18.0f, 64.0f, 64.0f);
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    const auto* bytes = static_cast<const uint8_t*>(out.getData());
    return {bytes, bytes + out.getDataSize()};
}

class WatchSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player.awakeWithContext({});
        player.willActivate();
    }

    RecordingParent parent;
    InterfaceController player;
};

TEST_F(WatchSnapshotTest, PlayerPageHidesEveryControlWithoutASong)
{
    const juce::Image image = render(player.interfaceGroup());
    writeSnapshot(image, "player-awake");
    ASSERT_EQ(image.getWidth(), 312);
    ASSERT_EQ(image.getHeight(), 390);
    // Play art centre, rewind ring, first slider segment: none drawn.
    EXPECT_GT(distance(at(image, 78, 106), kArt), 60);
    EXPECT_GT(distance(at(image, 32, 93.25f), kArt), 60);
    EXPECT_EQ(countNear(image, {40, 150, 76, 12}, kTint), 0);
    EXPECT_EQ(countNear(image, {0, 0, 156, 195}, kArt, 20), 0) << "no button art anywhere";
}

TEST_F(WatchSnapshotTest, PlayerPageWhilePlayingShowsPauseArtTitleAndSlider)
{
    Dictionary reply = activateReply("Nocturne", "Chopin", true);
    reply["artwork"] = PropertyValue(base64Of(artworkPng(juce::Colours::orange)));
    parent.reply(reply);
    const juce::Image image = render(player.interfaceGroup());
    writeSnapshot(image, "player-playing");
    // Pause: the gap between the strokes is empty, the strokes at 14 -/+ 2.4 points are drawn.
    EXPECT_GT(distance(at(image, 78, 106), kArt), 60);
    EXPECT_LE(distance(at(image, 64 + 11.6f, 106), kArt), 12);
    EXPECT_LE(distance(at(image, 64 + 16.4f, 106), kArt), 12);
    // The rewind and fast-forward art (their rings at the top of each 28-point image).
    EXPECT_LE(distance(at(image, 18 + 14, 92 + 1.25f), kArt), 40);
    EXPECT_LE(distance(at(image, 110 + 14, 92 + 1.25f), kArt), 40);
    // The slider half filled: first segment in the tint, last one dimmed.
    EXPECT_LE(distance(at(image, 42, 156), kTint), 12);
    EXPECT_GT(distance(at(image, 114, 156), kTint), 60);
    // The title is written in the tint colour.
    EXPECT_GT(countNear(image, {6, 12, 144, 20}, kTint, 30), 40);
    // The artwork fills the page: its orange circle (scaled from 40 x 50 points to 156 x 195) behind the labels.
    const juce::Colour middle = at(image, 40, 65);
    EXPECT_GT(middle.getRed(), 200);
    EXPECT_LT(middle.getBlue(), 60);
    EXPECT_EQ(at(image, 2, 2), juce::Colours::black);
}

TEST_F(WatchSnapshotTest, PlayerPageWhilePausedShowsPlayArtOnTheNoArtworkImage)
{
    Dictionary reply = activateReply("Nocturne", "Chopin", false);
    reply["volumeEnable"] = PropertyValue(false);
    parent.reply(reply);
    const juce::Image image = render(player.interfaceGroup());
    writeSnapshot(image, "player-paused");
    EXPECT_LE(distance(at(image, 78, 106), kArt), 12) << "the play triangle's centre";
    EXPECT_EQ(countNear(image, {40, 150, 76, 12}, kTint), 0) << "slider hidden while the volume is not editable";
    // The no-artwork image: a dark disc in the middle of a black page.
    const juce::Colour disc = at(image, 40, 65);
    EXPECT_GT(disc.getBrightness(), 0.05f);
    EXPECT_LT(disc.getBrightness(), 0.35f);
    EXPECT_EQ(at(image, 2, 2), juce::Colours::black);
}

/// The page's title area (points) rendered with a title, in pixels at scale 2.
juce::Image titleArea(const std::string& title, const std::string& snapshotName)
{
    RecordingParent parent;
    InterfaceController page;
    page.awakeWithContext({});
    page.willActivate();
    parent.reply(activateReply(title, "ショパン", false));
    const juce::Image image = render(page.interfaceGroup());
    writeSnapshot(image, snapshotName);
    return image.getClippedImage({12, 24, 288, 40}); // the title label: (6, 12) 144 x 20 points
}

/// Pixels drawn in the title's tint.
int ink(const juce::Image& image)
{
    return countNear(image, {0, 0, image.getWidth() / 2, image.getHeight() / 2}, kTint, 40);
}

int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += distance(a.getPixelAt(x, y), b.getPixelAt(x, y)) > 40 ? 1 : 0;
    return count;
}

TEST(WatchSnapshot, JapaneseTitlesAreDrawnInTheScreensFontsNotAsBoxes)
{
    const std::string nocturne = "夜想曲第二番"; // six ideographs: Inter has none of them
    const juce::Image japanese = titleArea(nocturne, "player-title-japanese");
    const juce::Image reordered = titleArea("番二第曲想夜", "player-title-reordered");
    // Unassigned code points, which no face has: each is drawn as the missing-glyph box.
    const std::string unassigned = "\u0378\u0379\u0380\u0381\u0382\u0383";
    const auto title = UIFont::boldSystemFontOfSize(16.0f);
    ASSERT_NE(title, nullptr);
    for (const juce::juce_wchar c : {0x378, 0x379, 0x380, 0x381, 0x382, 0x383})
        ASSERT_FALSE(title->hasGlyph(c) || platform::ui::FontFace::fallbackFor(".SystemFont-Bold")->hasGlyph(c))
            << static_cast<int>(c);
    const juce::Image boxes = titleArea(unassigned, "player-title-boxes");
    ASSERT_GT(ink(japanese), 100) << "the title is drawn";
    // Boxes look alike whatever the character; glyphs do not.
    EXPECT_GT(differingPixels(japanese, reordered), 300) << "the same characters in another order look different";
    EXPECT_GT(differingPixels(japanese, boxes), 300) << "the characters are not drawn as missing-glyph boxes";

    // The ink is what the CJK face itself draws for the text at 16 points (scale 2), centred in the same area.
    const std::shared_ptr<platform::ui::FontFace> cjk = platform::ui::FontFace::fallbackFor(".SystemFont-Bold");
    ASSERT_NE(cjk, nullptr) << "the fallback face of the font map";
    EXPECT_NE(cjk->file().filename().string().find("CJK"), std::string::npos) << cjk->file();
    juce::Image reference(juce::Image::RGB, japanese.getWidth(), japanese.getHeight(), true);
    {
        juce::Graphics g(reference);
        g.fillAll(juce::Colours::black);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        g.setColour(kTint);
        g.setFont(cjk->juceFont(16.0));
        g.drawText(juce::String::fromUTF8(nocturne.c_str()), juce::Rectangle<float>(0, 0, 144, 20),
                   juce::Justification::centred, false);
    }
    writeSnapshot(reference, "player-title-reference");
    const double expected = ink(reference);
    ASSERT_GT(expected, 100);
    EXPECT_NEAR(ink(japanese) / expected, 1.0, 0.15);
    // And the same shapes: the title's ink lies on the face's own, but for where the two layouts put the baseline.
    const juce::Rectangle<int> whole = japanese.getBounds();
    EXPECT_LT(testsupport::inkMismatch(testsupport::inkOf(japanese, whole), testsupport::inkOf(reference, whole), 6),
              0.15);
    EXPECT_GT(testsupport::inkMismatch(testsupport::inkOf(boxes, whole), testsupport::inkOf(reference, whole), 6), 0.5)
        << "boxes are told apart from the glyphs";
}

TEST(WatchSnapshot, PresetTableShowsHeadersAndCells)
{
    RecordingParent parent;
    EQInterfaceController page;
    page.awakeWithContext({});
    page.willActivate();
    PropertyValue::Array factory;
    for (const char* name : {"Bass Booster", "Bass Reducer", "Flat", "Treble Booster"})
        factory.emplace_back(name);
    parent.reply({{"userPresetEQNames", PropertyValue(PropertyValue::Array{PropertyValue("Late Night")})},
                  {"presetEQNames", PropertyValue(factory)},
                  {"EQSwitch", PropertyValue(true)},
                  {"EQSwitchEnabled", PropertyValue(true)}});
    const juce::Image image = render(page.interfaceGroup());
    writeSnapshot(image, "equalizer-presets");
    // Rows: header 0, cell 1 ("On"), header 2, cell 3, header 4, cells 5... Frames from the table itself.
    const juce::Rectangle<int> header = page.eqTable->rowFrame(0) + page.eqTable->getPosition();
    const juce::Rectangle<int> cell = page.eqTable->rowFrame(1) + page.eqTable->getPosition();
    ASSERT_FALSE(header.isEmpty());
    ASSERT_EQ(cell.getY(), header.getBottom() + 3);
    // Cells are filled, headers are not; both carry text.
    EXPECT_LE(distance(at(image, cell.getX() + 3.0f, cell.getCentreY()), watchkit::WKTheme::fill), 6);
    EXPECT_EQ(at(image, header.getX() + 3.0f, header.getCentreY()), watchkit::WKTheme::background);
    EXPECT_GT(countNear(image, cell.reduced(8, 4), watchkit::WKTheme::primaryText, 60), 20) << "\"On\"";
    EXPECT_GT(countNear(image, header.reduced(4, 2), watchkit::WKTheme::secondaryText, 40), 20) << "\"EQ Switch\"";
    const juce::Rectangle<int> fifth = page.eqTable->rowFrame(5) + page.eqTable->getPosition();
    EXPECT_LE(distance(at(image, fifth.getX() + 3.0f, fifth.getCentreY()), watchkit::WKTheme::fill), 6);
}

TEST(WatchSnapshot, WithoutAPlayerTheRemoteSaysNotConnected)
{
    WatchRemoteView view(std::filesystem::path("/nonexistent-folder/watch.sock"));
    view.start();
    EXPECT_FALSE(view.isConnected());
    EXPECT_EQ(view.playerPage(), nullptr);
    const juce::Image image = render(view);
    writeSnapshot(image, "not-connected");
    EXPECT_GT(countNear(image, {0, 100, 156, 22}, watchkit::WKTheme::primaryText, 40), 50) << "\"Not connected\"";
    EXPECT_EQ(countNear(image, {0, 0, 156, 195}, kArt, 20), 0) << "no controls";
    view.stop();
}

} // namespace
