// Remote-control events: delivered to the first responder only, passed along its responder chain until a
// responder handles them; the first responder changes only between responders that allow it.
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Values copied out of the event inside the handler, so the tests can check them after delivery
// without holding on to the event.
struct Received {
    std::string who;
    UIEventType type;
    UIEventSubtype subtype;
    double timestamp;
};

// A screen's view that may become first responder and handles remote-control events when told to.
class ScreenView : public UIView
{
public:
    // The log is kept by reference and shared by all responders of a test, so its size and order
    // show who handled what across the whole chain. It belongs to the fixture, which outlives the
    // views made in a test body.
    ScreenView(std::string n, std::vector<Received>& l, bool handles, bool mayBecomeFirst = true)
        : UIView(CGRectMake(0, 0, 100, 100)), name(std::move(n)), log(l), handlesEvents(handles),
          canBecome(mayBecomeFirst)
    {
    }
    bool canBecomeFirstResponder() const override { return canBecome; }
    bool canResignFirstResponder() const override { return mayResign; }
    void remoteControlReceivedWithEvent(UIEvent* event) override
    {
        // Passing on means calling the base method. A view that does so adds no entry, so the log
        // counts handlers, not responders visited.
        if (!handlesEvents)
            return UIView::remoteControlReceivedWithEvent(event);
        log.push_back({name, event->type(), event->subtype(), event->timestamp()});
    }

    std::string name;
    std::vector<Received>& log;
    bool handlesEvents;
    bool canBecome;
    // Not a constructor argument, because a test has to become first responder before it can
    // refuse to let go.
    bool mayResign = true;
};

// A controller-like responder owning a view: it follows the view in the chain.
class Owner : public UIResponder
{
public:
    Owner(std::vector<Received>& l) : log(l) {}
    void remoteControlReceivedWithEvent(UIEvent* event) override
    {
        // Handles every event and never calls the base, so the chain ends here.
        log.push_back({"owner", event->type(), event->subtype(), event->timestamp()});
    }
    std::vector<Received>& log;
};

class RemoteControlEvents : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The first responder is reached through a static call, not through a fixture member, so
        // one left over would carry into the next test. Some tests count on starting with none.
        if (auto* first = UIResponder::currentFirstResponder())
            first->resignFirstResponder();
    }
    std::vector<Received> log;
};

TEST_F(RemoteControlEvents, ReachTheFirstResponderOnly)
{
    auto root = UIView::create(CGRectMake(0, 0, 100, 100));
    // Both siblings would handle the event, and neither is the other's ancestor, so a second entry
    // could not come from the chain.
    auto below = std::make_shared<ScreenView>("below", log, true);
    auto top = std::make_shared<ScreenView>("top", log, true);
    root->addSubview(below);
    root->addSubview(top);
    ASSERT_TRUE(below->becomeFirstResponder());
    ASSERT_TRUE(top->becomeFirstResponder());
    EXPECT_FALSE(below->isFirstResponder()) << "a new first responder replaces the old one";
    EXPECT_TRUE(top->isFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), top.get());

    EXPECT_TRUE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlTogglePlayPause, 12.5));
    // Asserted, not expected, since reading the first entry of an empty log would be undefined.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].who, "top");
    EXPECT_EQ(log[0].type, UIEventTypeRemoteControl);
    // The bare numbers pin the enum values themselves: renumbering the enum would still pass a
    // check by name.
    EXPECT_EQ(log[0].type, 2);
    EXPECT_EQ(log[0].subtype, 103);
    EXPECT_EQ(log[0].timestamp, 12.5);
}

TEST_F(RemoteControlEvents, WalkUpTheChainToTheFirstResponderThatHandlesThem)
{
    // Declared before the screen that gets its raw address, so it is destroyed after it.
    Owner owner(log);
    auto screen = std::make_shared<ScreenView>("screen", log, false);
    screen->setOwningResponder(&owner);
    auto container = std::make_shared<ScreenView>("container", log, true);
    auto leaf = std::make_shared<ScreenView>("leaf", log, false);
    container->addSubview(leaf);
    ASSERT_TRUE(leaf->becomeFirstResponder());
    EXPECT_TRUE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlNextTrack, 1));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].who, "container") << "the leaf passes it to its superview";
    EXPECT_EQ(log[0].subtype, UIEventSubtypeRemoteControlNextTrack);

    // The screen is outside the container's tree, so the chain is now screen, then owner. The log
    // is not cleared, which puts this entry at index 1.
    ASSERT_TRUE(screen->becomeFirstResponder());
    EXPECT_TRUE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlPause, 2));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].who, "owner") << "a view that does not handle it passes it to its controller";
}

TEST_F(RemoteControlEvents, EverySubtypeFrom100To109IsDeliveredAndOthersAreRefused)
{
    auto screen = std::make_shared<ScreenView>("screen", log, true);
    ASSERT_TRUE(screen->becomeFirstResponder());
    for (int subtype = 100; subtype <= 109; ++subtype)
        EXPECT_TRUE(UIWindow::sendRemoteControlEvent((UIEventSubtype)subtype, 0)) << subtype;
    ASSERT_EQ(log.size(), 10u);
    // Also checks order and that nothing is delivered twice: entry 3, for instance, must hold 103.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(log[(size_t)i].subtype, 100 + i);
    // 99 and 110 lie just outside the range. The screen is still first responder and would log
    // anything that reached it.
    for (int subtype : {0, 99, 110, 127})
        EXPECT_FALSE(UIWindow::sendRemoteControlEvent((UIEventSubtype)subtype, 0)) << subtype;
    EXPECT_EQ(log.size(), 10u);
}

TEST_F(RemoteControlEvents, NothingIsDeliveredWithoutAFirstResponder)
{
    // Covers both ways of having none: a view that never became first responder, and one that
    // resigned.
    auto screen = std::make_shared<ScreenView>("screen", log, true);
    EXPECT_FALSE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlPlay, 0));
    ASSERT_TRUE(screen->becomeFirstResponder());
    ASSERT_TRUE(screen->resignFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    EXPECT_FALSE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlPlay, 0));
    EXPECT_TRUE(log.empty());
}

TEST_F(RemoteControlEvents, FirstResponderChangesOnlyBetweenRespondersThatAllowIt)
{
    auto plain = std::make_shared<ScreenView>("plain", log, true, false);
    EXPECT_FALSE(plain->becomeFirstResponder()) << "cannot become first responder";
    EXPECT_FALSE(UIView::create()->becomeFirstResponder()) << "a plain view cannot either";
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);

    auto holder = std::make_shared<ScreenView>("holder", log, true);
    auto other = std::make_shared<ScreenView>("other", log, true);
    ASSERT_TRUE(holder->becomeFirstResponder());
    holder->mayResign = false;
    // Taking over needs the holder's consent, and a refusal must leave the holder in place.
    EXPECT_FALSE(other->becomeFirstResponder()) << "the holder does not let go";
    EXPECT_FALSE(holder->resignFirstResponder());
    EXPECT_TRUE(holder->isFirstResponder());
    EXPECT_TRUE(other->resignFirstResponder()) << "resigning when not first responder is harmless";
    holder->mayResign = true;
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_TRUE(other->becomeFirstResponder()) << "again: still true";
}

TEST_F(RemoteControlEvents, DestroyedFirstResponderLeavesNone)
{
    {
        // The block drops the only owner of the view while it is first responder. The later send
        // must find no target, not a dangling pointer.
        auto screen = std::make_shared<ScreenView>("gone", log, true);
        ASSERT_TRUE(screen->becomeFirstResponder());
    }
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    EXPECT_FALSE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlStop, 0));
    EXPECT_TRUE(log.empty());
}

TEST(UIEvent, TouchEventsKeepTheirTypeAndNoSubtype)
{
    // An empty touch set is enough, as only the type, subtype and timestamp are read.
    UIEvent touches(UITouchSet{}, 3.0);
    EXPECT_EQ(touches.type(), UIEventTypeTouches);
    EXPECT_EQ(touches.subtype(), UIEventSubtypeNone);
    EXPECT_EQ(touches.timestamp(), 3.0);
}

} // namespace
