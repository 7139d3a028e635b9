// The remote's notification centre: exact names, only this application's names, observers removed while a
// notification is being delivered.
#include "platform/watchkit/WKDarwinNotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using watchkit::WKDarwinNotificationCenter;

TEST(WKDarwinNotificationCenter, DeliversExactNamesOfThisApplicationOnly)
{
    // The centre comes by reference from a static function and can outlive this test, so whatever
    // is added here has to be removed before the locals captured by the callbacks go.
    WKDarwinNotificationCenter& center = WKDarwinNotificationCenter::darwinNotifyCenter();
    ASSERT_EQ(center.getApplicationIdentifier(), "org.virelo.player") << "read from the bundle's Info.json";
    // Only the address matters, as the observer's identity; the value is not read.
    int observer = 0;
    std::vector<std::string> got;
    center.addObserver(&observer, "org.virelo.player.Player.volumeChanged",
                       [&](const std::string& name) { got.push_back(name); });
    center.postNotification("org.virelo.player.Player.volumeChanged");
    // Near misses: one character too long, cut short at a dot, and empty. Prefix matching in
    // either direction would add a second entry.
    center.postNotification("org.virelo.player.Player.volumeChanged2");
    center.postNotification("org.virelo.player.Player");
    center.postNotification("");
    EXPECT_EQ(got, (std::vector<std::string>{"org.virelo.player.Player.volumeChanged"}));

    // An observer of another application's name never hears it.
    center.addObserver(&observer, "com.example.Player.volumeChanged",
                       [&](const std::string& name) { got.push_back(name); });
    center.postNotification("com.example.Player.volumeChanged");
    EXPECT_EQ(got.size(), 1u);
    // One call drops both names registered for this observer.
    center.removeEveryObserver(&observer);
    center.postNotification("org.virelo.player.Player.volumeChanged");
    EXPECT_EQ(got.size(), 1u);
}

TEST(WKDarwinNotificationCenter, AnObserverRemovedDuringDeliveryIsNotCalled)
{
    WKDarwinNotificationCenter& center = WKDarwinNotificationCenter::darwinNotifyCenter();
    int first = 0, second = 0;
    int calls = 0;
    const std::string name = "org.virelo.player.EQ.presetListChanged";
    // The count of 1 also relies on order: were the second observer called first, both would run
    // and calls would be 2.
    center.addObserver(&first, name, [&](const std::string&) {
        ++calls;
        center.removeEveryObserver(&second);
    });
    center.addObserver(&second, name, [&](const std::string&) { ++calls; });
    center.postNotification(name);
    EXPECT_EQ(calls, 1);
    // The registration itself is gone, rather than merely skipped for this delivery.
    EXPECT_TRUE(center.observedNames(&second).empty());
    center.removeEveryObserver(&first);
}

} // namespace
