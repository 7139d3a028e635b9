// The review address of the deployment settings: a well-formed web address is taken, anything else reads as empty
// (and the rating prompt then never asks).
#include "app/services/VRLDeploymentSettings.h"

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
                         [](const ::testing::TestParamInfo<ReviewCase>& info) { return info.param.label; });

TEST(DeploymentReviewAddress, MissingFileOrKeyMeansNoAddress)
{
    testsupport::TempDir dir;
    EXPECT_EQ(VRLDeploymentSettings::load(dir.file("absent.json")).reviewAddress, "");
    const std::string json = R"({"backendClientKey": "x"})";
    ASSERT_TRUE(testsupport::writeFile(dir.file("deployment.json"), json.data(), json.size()));
    EXPECT_EQ(VRLDeploymentSettings::load(dir.file("deployment.json")).reviewAddress, "");
}

} // namespace
