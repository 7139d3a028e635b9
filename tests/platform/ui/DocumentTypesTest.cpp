// Document types as file name extensions: the import list of the library screens (audio types, the application's
// own, other applications' FLAC types and "public.data"), declared types, unknown ones, and the chooser's
// wildcard list with both spellings of each extension.
#include "platform/ui/DocumentTypes.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using platform::ui::DocumentTypes;
using Extensions = std::vector<std::string>;

// The import list as the library screen builds it, with the application's own types declared first.
std::vector<std::string> importTypes(bool withData)
{
    DocumentTypes::declareType("app.virelo.test.dsdiff", {"dff"});
    DocumentTypes::declareType("app.virelo.test.dsf", {".DSF"});
    DocumentTypes::declareType("app.virelo.test.wsd", {"wsd"});
    DocumentTypes::declareType("app.virelo.test.flac", {"flac", "fla"});
    DocumentTypes::declareType("org.example.test.flac", {"flac"});
    std::vector<std::string> types = {
        DocumentTypes::waveAudio, "public.aiff-audio",      "public.aifc-audio",     "public.mp3",
        "public.mpeg-4-audio",    "app.virelo.test.dsdiff", "app.virelo.test.dsf",   "app.virelo.test.wsd",
        "app.virelo.test.flac",   "public.flac-audio",      "org.example.test.flac", "org.example.unknown"};
    if (withData)
        types.push_back(DocumentTypes::data);
    return types;
}

TEST(DocumentTypes, TheImportListEndingWithDataAcceptsAnyFile)
{
    const auto extensions = DocumentTypes::extensionsForTypes(importTypes(true));
    EXPECT_FALSE(extensions.has_value());
    EXPECT_EQ(DocumentTypes::wildcardPattern(extensions), "*");
}

TEST(DocumentTypes, AudioTypesBecomeTheirExtensionsInOrderWithoutRepeats)
{
    const auto extensions = DocumentTypes::extensionsForTypes(importTypes(false));
    ASSERT_TRUE(extensions.has_value());
    EXPECT_EQ(*extensions, (Extensions{"wav", "wave", "aiff", "aif", "aifc", "mp3", "m4a", "mp4", "dff", "dsf", "wsd",
                                       "flac", "fla"}));
    const std::string pattern = DocumentTypes::wildcardPattern(extensions);
    EXPECT_EQ(pattern.substr(0, 23), "*.wav;*.WAV;*.wave;*.WA");
    EXPECT_NE(pattern.find("*.dsf;*.DSF"), std::string::npos); // TRACK.DSF is offered as track.dsf is
    EXPECT_EQ(pattern.find("txt"), std::string::npos);
}

struct AnyFileCase {
    std::string name;
    std::string type;
    bool any;
};

class DocumentTypesAnyFile : public ::testing::TestWithParam<AnyFileCase>
{
};

TEST_P(DocumentTypesAnyFile, OnlyTheGeneralTypesCoverEveryFile)
{
    EXPECT_EQ(DocumentTypes::coversAnyFile(GetParam().type), GetParam().any);
    EXPECT_EQ(!DocumentTypes::extensionsForTypes({"public.mp3", GetParam().type}).has_value(), GetParam().any);
}

INSTANTIATE_TEST_SUITE_P(
    DocumentTypes, DocumentTypesAnyFile,
    ::testing::Values(AnyFileCase{"Data", "public.data", true}, AnyFileCase{"Item", "public.item", true},
                      AnyFileCase{"Content", "public.content", true}, AnyFileCase{"Audio", "public.mp3", false},
                      AnyFileCase{"Unknown", "org.example.nothing", false}, AnyFileCase{"Empty", "", false}),
    testsupport::byName);

TEST(DocumentTypes, UnknownAndEmptyDeclarationsAddNothing)
{
    EXPECT_TRUE(DocumentTypes::extensionsForType("org.example.never-declared").empty());
    DocumentTypes::declareType("", {"zzz"});
    EXPECT_TRUE(DocumentTypes::extensionsForType("").empty());
    const auto none = DocumentTypes::extensionsForTypes({"org.example.never-declared"});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(DocumentTypes::wildcardPattern(none), "");
    // A declaration replaces an earlier one; dots and empty entries are dropped.
    DocumentTypes::declareType("org.example.test.replaced", {"a"});
    DocumentTypes::declareType("org.example.test.replaced", {".B", "", "c"});
    EXPECT_EQ(DocumentTypes::extensionsForType("org.example.test.replaced"), (Extensions{"b", "c"}));
}

} // namespace
