// The compose sheet: made only for the picker's two services, "Post" opens the deployment's share address with
// the (edited) text encoded, "Cancel" opens nothing, and either finishes once.
#include "app/shell/SLComposeViewController.h"
#include "app/shell/VRLSNSServiceTypeViewController.h"

#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class ComposeSheet : public ::testing::Test
{
protected:
    testsupport::XdgSandbox sandbox;
};

TEST_F(ComposeSheet, OnlyThePickersServicesHaveASheet)
{
    EXPECT_EQ(SLComposeViewController::composeViewControllerForServiceType("com.example.other"), nullptr);
    auto twitter = SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
    ASSERT_NE(twitter, nullptr);
    EXPECT_EQ(twitter->service(), VRLShareService::Twitter);
    auto facebook = SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeFacebook);
    ASSERT_NE(facebook, nullptr);
    EXPECT_EQ(facebook->service(), VRLShareService::Facebook);
}

TEST_F(ComposeSheet, PostOpensTheShareAddressWithTheEditedTextOnce)
{
    VRLDeploymentSettings settings;
    settings.twitterShareAddress = "https://share.example.org/post?t={text}&x=1";
    auto sheet = std::make_shared<SLComposeViewController>(VRLShareService::Twitter, settings);
    std::vector<std::string> opened;
    sheet->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    std::vector<SLComposeViewController::Result> results;
    sheet->setCompletionHandler([&](SLComposeViewController::Result r) { results.push_back(r); });
    sheet->setInitialText("#NowPlaying A %@ B on #Virelo");
    sheet->view();
    ASSERT_NE(sheet->textField(), nullptr);
    EXPECT_EQ(sheet->textField()->text(), "#NowPlaying A %@ B on #Virelo");
    sheet->textField()->setText("Listening & smiling");
    sheet->postButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    sheet->postButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://share.example.org/post?t=Listening%20%26%20smiling&x=1");
    EXPECT_EQ(results, (std::vector<SLComposeViewController::Result>{SLComposeViewController::Result::Done}));
}

TEST_F(ComposeSheet, CancelOpensNothingAndTheImageShowsBesideTheText)
{
    auto sheet = std::make_shared<SLComposeViewController>(VRLShareService::Facebook, VRLDeploymentSettings{});
    bool opened = false;
    sheet->setURLOpener([&](const std::string&) { return opened = true; });
    std::vector<SLComposeViewController::Result> results;
    sheet->setCompletionHandler([&](SLComposeViewController::Result r) { results.push_back(r); });
    sheet->view()->setFrame(CGRectMake(0, 0, 375, 667));
    auto picture = UIImage::imageNamed("FacebookLogo");
    ASSERT_NE(picture, nullptr);
    sheet->addImage(picture);
    sheet->view()->layoutIfNeeded();
    EXPECT_EQ(sheet->image(), picture);
    EXPECT_GT(sheet->textField()->frame().size.width, 0);
    EXPECT_LE(CGRectGetMaxX(sheet->textField()->frame()), CGRectGetWidth(sheet->sheetView()->bounds()) - 72);
    sheet->cancelButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(opened);
    EXPECT_EQ(results, (std::vector<SLComposeViewController::Result>{SLComposeViewController::Result::Cancelled}));
}

} // namespace
