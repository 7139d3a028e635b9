#include "app/services/VRLSharePost.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct PostCase {
    std::string label;
    std::string title;
    std::string artist;
    std::string expected;
};

class SharePostText : public ::testing::TestWithParam<PostCase>
{
};

TEST_P(SharePostText, FillsTitleAndArtistAsData)
{
    EXPECT_EQ(VRLSharePost::postText(GetParam().title, GetParam().artist), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SharePostText,
    ::testing::Values(PostCase{"WithArtist", "Blue Train", "John Coltrane",
                               "#NowPlaying Blue Train by John Coltrane on #Virelo"},
                      PostCase{"WithoutArtist", "Blue Train", "", "#NowPlaying Blue Train on #Virelo"},
                      PostCase{"ObjectPlaceholderInTitle", "100%@home", "A", "#NowPlaying 100%@home by A on #Virelo"},
                      PostCase{"WritePlaceholderInTitle", "%n%n%s%d", "", "#NowPlaying %n%n%s%d on #Virelo"},
                      PostCase{"PlaceholderInArtist", "T", "%@ and %@", "#NowPlaying T by %@ and %@ on #Virelo"},
                      PostCase{"EmptyTitle", "", "Band", "#NowPlaying  by Band on #Virelo"},
                      PostCase{"Japanese", "夜に駆ける", "YOASOBI", "#NowPlaying 夜に駆ける by YOASOBI on #Virelo"}),
    testsupport::byLabel);

TEST(SharePost, FillFormatNeverRescansArguments)
{
    EXPECT_EQ(VRLSharePost::fillFormat("%@-%@", {"%@", "x"}), "%@-x");
    EXPECT_EQ(VRLSharePost::fillFormat("%@%@%@", {"a"}), "a");
    EXPECT_EQ(VRLSharePost::fillFormat("100% sure %", {"unused"}), "100% sure %");
}

struct EncodeCase {
    std::string label;
    std::string text;
    std::string expected;
};

class SharePercentEncoding : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(SharePercentEncoding, EncodesAllButUnreservedCharacters)
{
    EXPECT_EQ(VRLSharePost::percentEncode(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, SharePercentEncoding,
                         ::testing::Values(EncodeCase{"Unreserved", "AZaz09-._~", "AZaz09-._~"},
                                           EncodeCase{"Reserved", ":/?#[]@!$&'()*+,;=",
                                                      "%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D"},
                                           EncodeCase{"SpaceAndPercent", "50 % off", "50%20%25%20off"},
                                           EncodeCase{"Controls", std::string("a\nb\tc\0d", 7), "a%0Ab%09c%00d"},
                                           EncodeCase{"LatinAccent", "Café", "Caf%C3%A9"},
                                           EncodeCase{"Japanese", "日本", "%E6%97%A5%E6%9C%AC"},
                                           EncodeCase{"OutsideTheBasicPlane", "\xF0\x9F\x8E\xB5", "%F0%9F%8E%B5"},
                                           EncodeCase{"Empty", "", ""}),
                         testsupport::byLabel);

TEST(SharePost, AddressesCarryTheEncodedPostText)
{
    const VRLDeploymentSettings defaults;
    const std::string text = VRLSharePost::postText("A&B=C?", "Zoë");
    EXPECT_EQ(VRLSharePost::shareAddress(VRLShareService::Twitter, text, defaults),
              "https://twitter.com/intent/tweet?text=%23NowPlaying%20A%26B%3DC%3F%20by%20Zo%C3%AB%20on%20%23Virelo");
    EXPECT_EQ(VRLSharePost::shareAddress(VRLShareService::Facebook, "x y", defaults),
              "https://www.facebook.com/sharer/sharer.php?quote=x%20y");
}

TEST(SharePost, DeploymentFileChoosesTheAddressesAndMalformedOnesFallBack)
{
    testsupport::TempDir dir;
    const std::string json = R"json({"twitterShareAddress": "https://social.example/share?t={text}&src=virelo",
                                 "facebookShareAddress": "javascript:alert({text})"})json";
    ASSERT_TRUE(testsupport::writeFile(dir.file("deployment.json"), json.data(), json.size()));
    const VRLDeploymentSettings settings = VRLDeploymentSettings::load(dir.file("deployment.json"));
    EXPECT_EQ(VRLSharePost::shareAddress(VRLShareService::Twitter, "a b", settings),
              "https://social.example/share?t=a%20b&src=virelo");
    EXPECT_EQ(settings.facebookShareAddress, VRLDeploymentSettings::defaultFacebookShareAddress);

    const VRLDeploymentSettings missing = VRLDeploymentSettings::load(dir.file("absent.json"));
    EXPECT_EQ(missing.twitterShareAddress, VRLDeploymentSettings::defaultTwitterShareAddress);
    EXPECT_EQ(missing.facebookShareAddress, VRLDeploymentSettings::defaultFacebookShareAddress);
}

struct TemplateCase {
    std::string label;
    std::string address;
    bool accepted;
};

class ShareAddressTemplate : public ::testing::TestWithParam<TemplateCase>
{
};

TEST_P(ShareAddressTemplate, AcceptsOnlyWebAddressesWithOnePlaceholder)
{
    EXPECT_EQ(VRLDeploymentSettings::isShareAddressTemplate(GetParam().address), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ShareAddressTemplate,
    ::testing::Values(TemplateCase{"Https", "https://example.org/share?text={text}", true},
                      TemplateCase{"Http", "http://example.org/s/{text}", true},
                      TemplateCase{"DefaultsAreValid", VRLDeploymentSettings::defaultTwitterShareAddress, true},
                      TemplateCase{"NoPlaceholder", "https://example.org/share", false},
                      TemplateCase{"TwoPlaceholders", "https://example.org/?a={text}&b={text}", false},
                      TemplateCase{"FileScheme", "file:///tmp/{text}", false},
                      TemplateCase{"Script", "javascript:{text}", false},
                      TemplateCase{"Blank", "https://example.org/ share?{text}", false},
                      TemplateCase{"NonAscii", "https://exämple.org/?{text}", false},
                      TemplateCase{"TooLong", "https://example.org/?{text}" + std::string(2048, 'a'), false}),
    testsupport::byLabel);

} // namespace
