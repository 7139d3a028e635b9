// Bundle resources and localized strings.
#include "platform/foundation/Bundle.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using platform::Bundle;
namespace fs = std::filesystem;

namespace
{

// Checks how a Bundle looks up localized strings, resource paths and info values, mostly in a
// temporary folder that each test fills with small files. The language comes from the environment,
// so the string tests set the locale variables through ScopedEnv before they make the Bundle.
// ScopedEnv puts the earlier value back when its scope ends, which keeps one language case from
// reaching the next. The last test asks the main bundle for the project's own resources instead.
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

private:
    // Only the pointer is kept, so the name must outlive this object; the string literals passed
    // here do.
    const char* variable;
    // Empty when the variable was not set, which differs from being set to an empty string: the
    // destructor then unsets it.
    std::optional<std::string> saved;
};

void writeText(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(Bundle, LocalizedStringsUseTheLanguageThenEnglishThenValueOrKey)
{
    testsupport::TempDir dir;
    writeText(dir.file("strings/en.json"), R"({"Done": "Done", "Search": "Search"})");
    writeText(dir.file("strings/ja.json"), R"({"Done": "\u5b8c\u4e86"})");
    writeText(dir.file("strings/Extra.en.json"), R"({"Done": "Finished"})");
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are unset to let LANG decide in
    // the blocks below.
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    {
        ScopedEnv lang("LANG", "ja_JP.UTF-8");
        Bundle bundle(dir.path());
        EXPECT_EQ(bundle.preferredLocalization(), "ja");
        EXPECT_EQ(bundle.localizedString("Done"), "\xe5\xae\x8c\xe4\xba\x86");
        EXPECT_EQ(bundle.localizedString("Search"), "Search"); // from English
        EXPECT_EQ(bundle.localizedString("Missing"), "Missing");
        EXPECT_EQ(bundle.localizedString("Missing", "Fallback"), "Fallback");
        // The third argument picks another table. There is no Japanese file for Extra, so its
        // English one answers although the language is ja.
        EXPECT_EQ(bundle.localizedString("Done", "", "Extra"), "Finished");
        EXPECT_EQ(bundle.localizedString("Done", "", "Localizable"), "\xe5\xae\x8c\xe4\xba\x86");
        EXPECT_EQ(bundle.localizedString("Done", "", "../strings/en"), "Done"); // no escape: the key comes back
    }
    {
        ScopedEnv lang("LANG", "C");
        Bundle bundle(dir.path());
        EXPECT_EQ(bundle.preferredLocalization(), "en");
        EXPECT_EQ(bundle.localizedString("Done"), "Done");
    }
}

TEST(Bundle, ResourcesAndInfoValues)
{
    testsupport::TempDir dir;
    writeText(dir.file("images/PlayerBackground.png"), "png");
    writeText(dir.file("Info.json"), R"({"CFBundleShortVersionString": "1.2", "CFBundleVersion": "34"})");
    // This file really exists beside the bundle folder, so the empty results for the two paths
    // through the parent show a refusal and not a failed search. It lies outside dir and is
    // therefore removed by hand at the end.
    writeText(dir.path().parent_path() / "secret.png", "x");
    Bundle bundle(dir.path());
    EXPECT_EQ(bundle.pathForResource("PlayerBackground", "png", "images"), dir.file("images/PlayerBackground.png"));
    EXPECT_TRUE(bundle.pathForResource("Missing", "png", "images").empty());
    EXPECT_TRUE(bundle.pathForResource("../secret", "png").empty());
    EXPECT_TRUE(bundle.pathForResource("secret", "png", "..").empty());
    EXPECT_TRUE(bundle.pathForResource("/etc/passwd", "").empty());
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), platform::PropertyValue("1.2"));
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey("Missing"));
    fs::remove(dir.path().parent_path() / "secret.png");
}

TEST(Bundle, MainBundleFindsTheProjectResources)
{
    auto& bundle = Bundle::mainBundle();
    EXPECT_TRUE(fs::exists(bundle.resourcePath() / "strings/en.json")) << bundle.resourcePath();
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(bundle.localizedString("Update Hi-Res Library"), "Update Hi-Res Library");
    ASSERT_TRUE(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"));
}

} // namespace
