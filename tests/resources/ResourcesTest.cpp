// The resources the screens load by name: every image name and string key that the code asks for, or that
// resources/images/names.txt and resources/strings/keys.txt list, exists; every SVG parses with JUCE at its
// declared size using only plain shapes and renders at scale 2; the string tables read through the bundle in
// English and Japanese; the application icon exists at every desktop size.
#include "platform/foundation/Bundle.h"
#include "tests/resources/ResourceScanner.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <picojson.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace
{

const fs::path sourceDir{VIRELO_SOURCE_DIR};
const fs::path resourcesDir = sourceDir / "resources";
const fs::path imagesDir = resourcesDir / "images";

std::vector<std::string> listFile(const fs::path& file)
{
    std::vector<std::string> entries;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            entries.push_back(line);
    }
    return entries;
}

// A string table: a JSON object of key -> text. Empty optional when the file is missing or not such an object.
std::optional<std::map<std::string, std::string>> readTable(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    picojson::value root;
    if (!picojson::parse(root, text.str()).empty() || !root.is<picojson::object>())
        return std::nullopt;
    std::map<std::string, std::string> table;
    for (const auto& [key, value] : root.get<picojson::object>()) {
        if (!value.is<std::string>())
            return std::nullopt;
        table[key] = value.get<std::string>();
    }
    return table;
}

std::string testName(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out.empty() ? std::string("empty") : out;
}

template <typename T> std::string paramName(const testing::TestParamInfo<T>& info)
{
    return testName(info.param);
}

std::string describe(const std::vector<testresources::ResourceReference>& refs)
{
    std::string out;
    for (const auto& r : refs)
        out += "  \"" + r.name + "\" at " + r.file + ":" + std::to_string(r.line) + "\n";
    return out;
}

bool imageExists(const std::string& name)
{
    return !name.empty() &&
           (fs::is_regular_file(imagesDir / (name + ".svg")) || fs::is_regular_file(imagesDir / (name + ".png")));
}

// ---- names and keys that the code asks for ----

std::vector<fs::path> scannedFolders()
{
    return {sourceDir / "app", sourceDir / "watch", sourceDir / "platform" / "ui"};
}

TEST(ResourcesUsedByCode, EveryImageNameExists)
{
    ASSERT_TRUE(fs::is_directory(sourceDir / "app")) << "source tree not found at " << sourceDir;
    std::vector<testresources::ResourceReference> missing;
    for (const auto& ref : testresources::scanTree(scannedFolders()).images)
        if (!imageExists(ref.name))
            missing.push_back(ref);
    EXPECT_TRUE(missing.empty()) << "images asked for by name but missing from resources/images:\n"
                                 << describe(missing);
}

TEST(ResourcesUsedByCode, EveryStringKeyHasAnEnglishText)
{
    ASSERT_TRUE(fs::is_directory(sourceDir / "app")) << "source tree not found at " << sourceDir;
    const auto english = readTable(resourcesDir / "strings" / "en.json");
    ASSERT_TRUE(english) << "resources/strings/en.json is missing or not an object of texts";
    std::vector<testresources::ResourceReference> missing;
    for (const auto& ref : testresources::scanTree(scannedFolders()).strings)
        if (!english->count(ref.name))
            missing.push_back(ref);
    EXPECT_TRUE(missing.empty()) << "string keys looked up but missing from resources/strings/en.json:\n"
                                 << describe(missing);
}

// ---- images the screens use ----

class ListedImage : public testing::TestWithParam<std::string>
{
};

TEST_P(ListedImage, Exists)
{
    EXPECT_TRUE(imageExists(GetParam())) << GetParam() << ".svg or .png missing from resources/images";
}

std::vector<std::string> listedImages()
{
    auto names = listFile(imagesDir / "names.txt");
    if (names.empty())
        names.push_back(""); // a missing list fails instead of running no test
    return names;
}

INSTANTIATE_TEST_SUITE_P(NamesList, ListedImage, testing::ValuesIn(listedImages()), paramName<std::string>);

TEST(ImageNamesList, HasNoDuplicates)
{
    const auto names = listFile(imagesDir / "names.txt");
    const std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
}

// ---- every SVG: plain shapes, declared size, renders ----

const std::set<juce::String> plainElements{"svg",     "defs", "g",        "path",    "rect",           "circle",
                                           "ellipse", "line", "polyline", "polygon", "linearGradient", "radialGradient",
                                           "stop"};
const std::set<juce::String> refusedAttributes{"style", "class", "filter", "mask", "clip-path", "href", "xlink:href"};

// What of an element tree JUCE's SVG reader would not draw as written: unknown elements, CSS and effects.
void collectUnsupported(const juce::XmlElement& element, juce::StringArray& problems)
{
    if (!plainElements.count(element.getTagName()))
        problems.add("element <" + element.getTagName() + ">");
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (refusedAttributes.count(element.getAttributeName(i)))
            problems.add("attribute " + element.getAttributeName(i) + " on <" + element.getTagName() + ">");
    for (const auto* child : element.getChildIterator())
        if (!child->isTextElement())
            collectUnsupported(*child, problems);
}

class SvgImage : public testing::TestWithParam<std::string>
{
};

TEST_P(SvgImage, ParsesAtItsDeclaredSizeWithPlainShapesAndRendersAtScale2)
{
    const juce::File file(juce::String((imagesDir / (GetParam() + ".svg")).string()));
    ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
    const auto xml = juce::XmlDocument::parse(file);
    ASSERT_NE(xml, nullptr) << "not well-formed XML";
    ASSERT_TRUE(xml->hasTagName("svg"));

    const double width = xml->getDoubleAttribute("width");
    const double height = xml->getDoubleAttribute("height");
    ASSERT_GT(width, 0.0);
    ASSERT_GT(height, 0.0);
    juce::StringArray box;
    box.addTokens(xml->getStringAttribute("viewBox"), " ,", "");
    box.removeEmptyStrings();
    ASSERT_EQ(box.size(), 4) << "viewBox must be given in points";
    EXPECT_EQ(box[0].getDoubleValue(), 0.0);
    EXPECT_EQ(box[1].getDoubleValue(), 0.0);
    EXPECT_NEAR(box[2].getDoubleValue(), width, 1e-9);
    EXPECT_NEAR(box[3].getDoubleValue(), height, 1e-9);

    juce::StringArray problems;
    collectUnsupported(*xml, problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.joinIntoString(", ");

    const auto drawable = juce::Drawable::createFromSVG(*xml);
    ASSERT_NE(drawable, nullptr);
    const auto bounds = drawable->getDrawableBounds();
    EXPECT_FALSE(bounds.isEmpty());
    // Strokes may reach half a point past a shape's edge; nothing may lie further outside the declared size.
    const juce::Rectangle<float> allowed(-0.5f, -0.5f, static_cast<float>(width) + 1.0f,
                                         static_cast<float>(height) + 1.0f);
    EXPECT_TRUE(allowed.contains(bounds)) << "drawing " << bounds.toString() << " exceeds " << width << " x " << height;

    // At scale 2 (the screens' usual scale) the image covers a visible part of its pixels.
    const int pw = static_cast<int>(std::ceil(width * 2.0));
    const int ph = static_cast<int>(std::ceil(height * 2.0));
    juce::Image image(juce::Image::ARGB, pw, ph, true);
    {
        juce::Graphics g(image);
        drawable->draw(g, 1.0f, juce::AffineTransform::scale(2.0f));
    }
    int painted = 0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            painted += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT(painted, 0) << "renders nothing";

    // VIRELO_RENDER_DIR keeps JUCE's renderings, for resources/images/contact_sheet.py --rendered.
    if (const char* keep = std::getenv("VIRELO_RENDER_DIR")) {
        juce::FileOutputStream out(juce::File(juce::String(keep)).getChildFile(GetParam() + ".png"));
        ASSERT_TRUE(out.openedOk() && out.setPosition(0) && out.truncate().wasOk());
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
}

std::vector<std::string> svgNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(imagesDir, error))
        if (entry.path().extension() == ".svg")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    if (names.empty())
        names.push_back("");
    return names;
}

INSTANTIATE_TEST_SUITE_P(Images, SvgImage, testing::ValuesIn(svgNames()), paramName<std::string>);

TEST(PngImages, EveryPngDecodes)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(imagesDir)) {
        if (entry.path().extension() != ".png")
            continue;
        ++count;
        const auto image = juce::ImageFileFormat::loadFrom(juce::File(juce::String(entry.path().string())));
        EXPECT_TRUE(image.isValid()) << entry.path();
        EXPECT_GT(image.getWidth(), 0) << entry.path();
    }
    EXPECT_GT(count, 0); // the default artwork images are PNG
}

// ---- localized strings ----

class ListedKey : public testing::TestWithParam<std::string>
{
};

TEST_P(ListedKey, HasAnEnglishAndAJapaneseText)
{
    const auto english = readTable(resourcesDir / "strings" / "en.json");
    const auto japanese = readTable(resourcesDir / "strings" / "ja.json");
    ASSERT_TRUE(english && japanese);
    ASSERT_TRUE(english->count(GetParam())) << GetParam();
    EXPECT_FALSE(english->at(GetParam()).empty());
    ASSERT_TRUE(japanese->count(GetParam())) << GetParam();
    EXPECT_FALSE(japanese->at(GetParam()).empty());
}

std::vector<std::string> listedKeys()
{
    auto keys = listFile(resourcesDir / "strings" / "keys.txt");
    if (keys.empty())
        keys.push_back("");
    return keys;
}

INSTANTIATE_TEST_SUITE_P(KeysList, ListedKey, testing::ValuesIn(listedKeys()), paramName<std::string>);

TEST(StringTables, JapaneseHoldsOnlyKeysOfTheEnglishTable)
{
    const auto english = readTable(resourcesDir / "strings" / "en.json");
    const auto japanese = readTable(resourcesDir / "strings" / "ja.json");
    ASSERT_TRUE(english && japanese);
    for (const auto& [key, text] : *japanese)
        EXPECT_TRUE(english->count(key)) << "\"" << key << "\" is only in ja.json";
    for (const auto& [key, text] : *english)
        EXPECT_FALSE(text.empty()) << "\"" << key << "\" has an empty English text";
}

class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : variable(name)
    {
        if (const char* old = std::getenv(name))
            saved = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { saved ? setenv(variable, saved->c_str(), 1) : unsetenv(variable); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* variable;
    std::optional<std::string> saved;
};

TEST(StringTables, BundleReadsEnglishAndJapanese)
{
    const auto english = readTable(resourcesDir / "strings" / "en.json");
    const auto japanese = readTable(resourcesDir / "strings" / "ja.json");
    ASSERT_TRUE(english && japanese);
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    {
        ScopedEnv lang("LANG", "ja_JP.UTF-8");
        platform::Bundle bundle(resourcesDir);
        EXPECT_EQ(bundle.preferredLocalization(), "ja");
        for (const auto& key : listFile(resourcesDir / "strings" / "keys.txt"))
            EXPECT_EQ(bundle.localizedString(key), japanese->at(key)) << key;
        EXPECT_EQ(bundle.localizedString("Genres"), "\xe3\x82\xb8\xe3\x83\xa3\xe3\x83\xb3\xe3\x83\xab");
    }
    {
        ScopedEnv lang("LANG", "C");
        platform::Bundle bundle(resourcesDir);
        EXPECT_EQ(bundle.preferredLocalization(), "en");
        for (const auto& key : listFile(resourcesDir / "strings" / "keys.txt"))
            EXPECT_EQ(bundle.localizedString(key), english->at(key)) << key;
        EXPECT_EQ(bundle.localizedString("Sample Rates"), "Sample Rates");
        EXPECT_EQ(bundle.localizedString("No such key here"), "No such key here"); // a missing key shows itself
    }
}

// ---- application icon ----

class DesktopIcon : public testing::TestWithParam<int>
{
};

TEST_P(DesktopIcon, PngHasItsSize)
{
    const int size = GetParam();
    const auto path = resourcesDir / "icons" / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) /
                      "apps" / "virelo.png";
    const auto image = juce::ImageFileFormat::loadFrom(juce::File(juce::String(path.string())));
    ASSERT_TRUE(image.isValid()) << path;
    EXPECT_EQ(image.getWidth(), size);
    EXPECT_EQ(image.getHeight(), size);
    EXPECT_GT(image.getPixelAt(size / 2, size / 2).getAlpha(), 200); // the tile is opaque in the middle
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);                 // and rounded at the corners
}

INSTANTIATE_TEST_SUITE_P(Hicolor, DesktopIcon, testing::Values(16, 22, 24, 32, 48, 64, 128, 256, 512),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "px"; });

TEST(DesktopIcon, SvgIsSquareAndParses)
{
    const auto xml =
        juce::XmlDocument::parse(juce::File(juce::String((resourcesDir / "icons" / "virelo.svg").string())));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getDoubleAttribute("width"), 512.0);
    EXPECT_EQ(xml->getDoubleAttribute("height"), 512.0);
    const auto drawable = juce::Drawable::createFromSVG(*xml);
    ASSERT_NE(drawable, nullptr);
    EXPECT_FALSE(drawable->getDrawableBounds().isEmpty());
}

} // namespace
