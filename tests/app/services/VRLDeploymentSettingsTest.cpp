// The deployment settings' addresses: a well-formed web address is taken, anything else reads as empty (and the
// rating prompt then never asks, the settings rows open nothing); the review page takes the store item identifier.
#include "app/services/VRLDeploymentSettings.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct ReviewCase {
    std::string label;
    std::string jsonValue; ///< the JSON text of the "reviewAddress" value
    std::string expected;
};

void PrintTo(const ReviewCase& c, std::ostream* os)
{
    *os << c.label;
}

class DeploymentReviewAddress : public ::testing::TestWithParam<ReviewCase>
{
};

TEST_P(DeploymentReviewAddress, ReadsOnlyWellFormedWebAddresses)
{
    testsupport::TempDir dir;
    const std::string json = "{\"reviewAddress\": " + GetParam().jsonValue + "}";
    ASSERT_TRUE(testsupport::writeFile(dir.file("deployment.json"), json.data(), json.size()));
    EXPECT_EQ(VRLDeploymentSettings::load(dir.file("deployment.json")).reviewAddress, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Addresses, DeploymentReviewAddress,
                         ::testing::Values(ReviewCase{"Https", "\"https://reviews.example/virelo?id=42\"",
                                                      "https://reviews.example/virelo?id=42"},
                                           ReviewCase{"Http", "\"http://reviews.example/\"", "http://reviews.example/"},
                                           ReviewCase{"FileScheme", "\"file:///etc/passwd\"", ""},
                                           ReviewCase{"ShellCharacters", "\"https://reviews.example/`id`\"", ""},
                                           ReviewCase{"Blank", "\"https://reviews.example/a b\"", ""},
                                           ReviewCase{"TooLong",
                                                      "\"https://reviews.example/" + std::string(2100, 'a') + "\"", ""},
                                           ReviewCase{"NotAString", "42", ""}),
                         testsupport::byLabel);

TEST(DeploymentReviewAddress, MissingFileOrKeyMeansNoAddress)
{
    testsupport::TempDir dir;
    EXPECT_EQ(VRLDeploymentSettings::load(dir.file("absent.json")).reviewAddress, "");
    const std::string json = R"({"backendClientKey": "x"})";
    ASSERT_TRUE(testsupport::writeFile(dir.file("deployment.json"), json.data(), json.size()));
    EXPECT_EQ(VRLDeploymentSettings::load(dir.file("deployment.json")).reviewAddress, "");
}

struct SettingsLinksCase {
    std::string label;
    std::string json;
    std::string help;
    std::string reviewPage; ///< reviewPageURL(): the template with the store item identifier in place
};

void PrintTo(const SettingsLinksCase& c, std::ostream* os)
{
    *os << c.label;
}

class DeploymentSettingsLinks : public ::testing::TestWithParam<SettingsLinksCase>
{
};

TEST_P(DeploymentSettingsLinks, HelpAndReviewPageAddressesAreWellFormedAndTakeTheStoreItem)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.file("deployment.json"), GetParam().json.data(), GetParam().json.size()));
    const VRLDeploymentSettings settings = VRLDeploymentSettings::load(dir.file("deployment.json"));
    EXPECT_EQ(settings.helpAddress, GetParam().help);
    EXPECT_EQ(settings.reviewPageURL(), GetParam().reviewPage);
}

INSTANTIATE_TEST_SUITE_P(
    Links, DeploymentSettingsLinks,
    ::testing::Values(
        SettingsLinksCase{"Both",
                          R"({"helpAddress": "https://help.example/faq", "reviewPageAddress":
                              "https://store.example/app/APP_ID?action=write-review&id=APP_ID",
                              "storeItemIdentifier": "987654321"})",
                          "https://help.example/faq",
                          "https://store.example/app/987654321?action=write-review&id=987654321"},
        SettingsLinksCase{"ReviewWithoutPlaceholderNeedsNoIdentifier",
                          R"({"reviewPageAddress": "https://store.example/review"})", "",
                          "https://store.example/review"},
        SettingsLinksCase{"PlaceholderWithoutIdentifierOpensNothing",
                          R"({"reviewPageAddress": "https://store.example/APP_ID"})", "", ""},
        SettingsLinksCase{"IdentifierOfDigitsOnly",
                          R"({"reviewPageAddress": "https://store.example/APP_ID", "storeItemIdentifier": "12&x=1"})",
                          "", ""},
        SettingsLinksCase{"NoWebAddresses",
                          R"({"helpAddress": "file:///etc/passwd", "reviewPageAddress": "javascript:APP_ID",
                              "storeItemIdentifier": "1"})",
                          "", ""},
        SettingsLinksCase{"Missing", R"({})", "", ""}),
    testsupport::byLabel);

} // namespace
