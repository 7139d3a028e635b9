// The share-service picker: its size and frames, what a tap hands to the delegate, and the usage events it logs,
// also when the delegate is gone.
#include "app/shell/VRLSNSServiceTypeViewController.h"

#include "app/services/VRLUsageLogger.h"

#include "platform/ui/UIView.h"

#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Exercises the picker through a recording delegate and the shared usage logger: a push on a
// button should append one service type to the list here and leave a matching event as the
// logger's last one. The picker does not keep its delegate alive, so each test that checks a
// choice holds the Chosen object itself. The logger is shared by the whole process, so the tests
// that expect no choice first report a marker event to compare against.
struct Chosen : VRLSNSServiceTypeViewControllerDelegate {
    std::vector<std::string> types;
    void selectSNSServiceType(const std::string& type) override { types.push_back(type); }
};

class SharePicker : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so each one starts with its own sandbox.
    testsupport::XdgSandbox sandbox;
};

// The numbers add up across: 12 + 76 + 24 + 76 + 12 = 200. Down they are 12 + 76 for the button, 4
// of gap, 15 for the label and 9 below, which makes 116.
TEST_F(SharePicker, IsTwoHundredBy116WithButtonsAt12And112)
{
    VRLSNSServiceTypeViewController picker;
    EXPECT_EQ(picker.preferredContentSize(), (CGSize{200, 116}));
    // The view is loaded before the buttons and labels are read, while the preferred size is
    // available without it.
    picker.view();
    ASSERT_EQ(picker.buttons().size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(picker.buttons()[0]->frame(), CGRectMake(12, 12, 76, 76)));
    EXPECT_TRUE(CGRectEqualToRect(picker.buttons()[1]->frame(), CGRectMake(112, 12, 76, 76)));
    EXPECT_TRUE(CGRectEqualToRect(picker.labels()[0]->frame(), CGRectMake(12, 92, 76, 15)));
    EXPECT_TRUE(CGRectEqualToRect(picker.labels()[1]->frame(), CGRectMake(112, 92, 76, 15)));
    EXPECT_EQ(picker.labels()[0]->text(), "Twitter");
    EXPECT_EQ(picker.labels()[1]->text(), "Facebook");
    for (const auto& button : picker.buttons()) {
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FLOAT_EQ(static_cast<float>(button->alpha()), 1.0f);
    }
    EXPECT_EQ(picker.view()->backgroundColor(), UIColor::whiteColor());
}

TEST_F(SharePicker, ATapPassesTheServiceAndLogsItsEvent)
{
    auto chosen = std::make_shared<Chosen>();
    VRLSNSServiceTypeViewController picker;
    picker.setDelegate(chosen);
    picker.view();
    // The second button goes first, so a picker that always reported its first service would fail.
    picker.buttons()[1]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(chosen->types, (std::vector<std::string>{SLServiceTypeFacebook}));
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Player ShareFacebook");
    picker.buttons()[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(chosen->types.back(), SLServiceTypeTwitter);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Player ShareTwitter");
}

TEST_F(SharePicker, WithTheDelegateGoneATapStillLogsAndPassesNothing)
{
    auto chosen = std::make_shared<Chosen>();
    VRLSNSServiceTypeViewController picker;
    picker.setDelegate(chosen);
    picker.view();
    std::weak_ptr<Chosen> watch = chosen;
    chosen.reset();
    // Proves that the picker held no owning reference; otherwise the push below would still find a
    // delegate.
    ASSERT_TRUE(watch.expired());
    // Sets a known last event, so the ShareFacebook read afterwards can only come from this push.
    VRLUsageLogger::sharedInstance()->reportEvent("Player PlayPause");
    picker.buttonPushed(picker.buttons()[1].get());
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Player ShareFacebook");
}

TEST_F(SharePicker, OtherTagsAreIgnored)
{
    auto chosen = std::make_shared<Chosen>();
    VRLSNSServiceTypeViewController picker;
    picker.setDelegate(chosen);
    VRLUsageLogger::sharedInstance()->reportEvent("Player PlayPause");
    auto stray = UIButton::buttonWithType(UIButtonTypeCustom);
    // The picker offers two services, and a button tagged 2 stands for neither.
    stray->setTag(2);
    picker.buttonPushed(stray.get());
    picker.buttonPushed(nullptr);
    EXPECT_TRUE(chosen->types.empty());
    // The marker is still the last event, so neither the stray button nor the null sender logged
    // anything.
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Player PlayPause");
}

} // namespace
