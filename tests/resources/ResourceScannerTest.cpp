// The scanner that finds image names and string keys in source code: every call form it must catch, and the
// ones it must leave alone.
#include "tests/resources/ResourceScanner.h"

#include <gtest/gtest.h>

using testresources::ResourceReference;
using testresources::scanSource;

namespace
{

// Keeps the scanner's order and any duplicates, so comparing whole vectors also catches a name
// reported twice or out of turn.
std::vector<std::string> namesOf(const std::vector<ResourceReference>& refs)
{
    std::vector<std::string> names;
    for (const auto& r : refs)
        names.push_back(r.name);
    return names;
}

TEST(ResourceScanner, FindsImageNamesInEveryCallForm)
{
    const std::string source = R"(
auto a = UIImage::imageNamed("PlayButtonOff");
auto b = platform::UIImage::imageNamed ( "TabButtonSongsOn" );
auto c = imageNamed(
    "NowPlaying");
auto d = bundle.pathForResource("vRLWK-NoArtwork", "svg", "images");
auto e = bundle.pathForResource("Icon", "png");
auto f = bundle.pathForResource("Info", "json");       // not an image
auto g = UIImage::imageNamed(name);                      // built at run time: names.txt lists those
auto h = myimageNamed("NotACall");                       // another function
)";
    const auto found = scanSource(source, "player.cpp");
    // The scanner runs one pattern over the whole text before the next, so imageNamed hits come
    // before pathForResource hits wherever they stand in the source.
    EXPECT_EQ(namesOf(found.images),
              (std::vector<std::string>{"PlayButtonOff", "TabButtonSongsOn", "NowPlaying", "vRLWK-NoArtwork", "Icon"}));
    // Stops the test here on a wrong count, because the indexing below would run past the end.
    ASSERT_EQ(found.images.size(), 5u);
    EXPECT_EQ(found.images[0].line, 2);
    EXPECT_EQ(found.images[2].line, 5); // the literal's own line
    EXPECT_EQ(found.images[0].file, "player.cpp");
    EXPECT_TRUE(found.strings.empty());
}

TEST(ResourceScanner, FindsStringKeysOfTheDefaultTableOnly)
{
    // Backslashes stay as written in a raw string, so the scanner itself has to resolve the
    // escaped quotes of t8. In t3 the braces count as one non-literal argument, which leaves
    // "Localizable" as the table.
    const std::string source = R"(
t1 = bundle.localizedString("Done");
t2 = Bundle::mainBundle().localizedString("Playback Setting", "");
t3 = bundle.localizedString("Search", {}, "Localizable");
t4 = bundle.localizedString("Create User Preset...", "fallback", "");
t5 = bundle.localizedString("Other table", "", "Extra");     // another table: not checked here
t6 = bundle.localizedString("Table by name", "", tableName); // unknown table: not checked
t7 = NSLocalizedString("EQ Presets");
t8 = localizedStringForKey("Say \"hi\"");
t9 = bundle.localizedString(key);                          // built at run time
t10 = bundle.localizedString(std::string("Kept") + x, ""); // not a plain literal call
)";
    const auto found = scanSource(source, "settings.cpp");
    EXPECT_EQ(namesOf(found.strings), (std::vector<std::string>{"Done", "Playback Setting", "Search",
                                                                "Create User Preset...", "EQ Presets", "Say \"hi\""}));
    EXPECT_TRUE(found.images.empty());
}

TEST(ResourceScanner, SkipsCommentsButNotLiteralsThatLookLikeThem)
{
    // Taking the apostrophe in 1'000 for an opening quote would pair it with the one before the
    // double quote. That double quote would then open a string hiding the slashes, and
    // AfterSeparator would be reported.
    const std::string source = "// UIImage::imageNamed(\"InLineComment\")\n"
                               "/* localizedString(\"InBlockComment\")\n   imageNamed(\"AlsoInBlock\") */\n"
                               "auto url = \"http://x\"; auto a = imageNamed(\"AfterSlashes\");\n"
                               "auto b = localizedString(\"Done\"); // localizedString(\"Trailing\")\n"
                               "auto r = R\"(// not a comment)\"; auto c = imageNamed(\"AfterRaw\");\n"
                               "int n = 1'000; char q = '\"'; // imageNamed(\"AfterSeparator\")\n";
    const auto found = scanSource(source, "comments.cpp");
    EXPECT_EQ(namesOf(found.images), (std::vector<std::string>{"AfterSlashes", "AfterRaw"}));
    EXPECT_EQ(namesOf(found.strings), (std::vector<std::string>{"Done"}));
    ASSERT_EQ(found.images.size(), 2u);
    EXPECT_EQ(found.images[0].line, 4); // lines counted through the blanked comments
    EXPECT_EQ(found.images[1].line, 6);
}

TEST(ResourceScanner, IgnoresUnterminatedLiterals)
{
    // The first literal is cut by a line break and the second by the end of the text; both
    // patterns match, but reading the literal yields nothing, so neither is recorded.
    const auto found = scanSource("x = imageNamed(\"Broken\n\");\ny = localizedString(\"", "bad.cpp");
    EXPECT_TRUE(found.images.empty());
    EXPECT_TRUE(found.strings.empty());
}

} // namespace
