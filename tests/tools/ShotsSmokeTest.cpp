// virelo-shots renders every registered screen, in both languages and both sizes, to PNG files at scale 2.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <string>

namespace
{

TEST(VireloShots, WritesEveryScreenAtBothSizesAndScaleTwo)
{
    testsupport::TempDir dir;
    const auto out = dir.path() / "shots";
    ASSERT_EQ(testsupport::runCommand(std::string("'") + VIRELO_SHOTS_PATH + "' '" + out.string() + "' > /dev/null"),
              0);
    for (const char* language : {"en", "ja"})
        for (const auto& [w, h] : {std::pair{320, 480}, std::pair{375, 667}}) {
            const auto file =
                out / ("sample-" + std::string(language) + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
            const auto image = juce::ImageFileFormat::loadFrom(juce::File(file.string()));
            ASSERT_TRUE(image.isValid()) << file;
            EXPECT_EQ(image.getWidth(), w * 2);
            EXPECT_EQ(image.getHeight(), h * 2);
            // The sample's dark background fills the bottom-left corner.
            const auto corner = image.getPixelAt(1, image.getHeight() - 2);
            EXPECT_EQ(corner.getAlpha(), 255);
            EXPECT_NEAR(corner.getRed(), 20, 2);
        }
    // Without an output folder it refuses.
    EXPECT_NE(testsupport::runCommand(std::string("'") + VIRELO_SHOTS_PATH + "' 2> /dev/null"), 0);
}

} // namespace
