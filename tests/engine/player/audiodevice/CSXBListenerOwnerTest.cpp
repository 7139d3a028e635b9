/*
 * Checks the order and membership rules of a listener list that may change while it is being
 * called. The tests register listeners that append their name to one shared log, run a call
 * through callAll and compare the log with the expected order. The onCall hook changes the list
 * from inside the running call: a removed listener is skipped at once, an added one waits for the
 * next call.
 */
#include "engine/player/audiodevice/CSXBListenerOwner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

struct Listener {
    Listener(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onCall;
    void called()
    {
        // The name is logged before onCall runs, so the log keeps the calling order even when the
        // hook makes a nested call.
        log->push_back(name);
        if (onCall)
            onCall();
    }
};

using Owner = CSXBListenerOwner<Listener, juce::DummyCriticalSection>;

std::vector<std::string> callAll(Owner& owner, std::vector<std::string>& log)
{
    log.clear();
    owner.callListeners([](Listener* l) { l->called(); });
    return log;
}

TEST(CSXBListenerOwnerTest, RegistrationOrderWithoutDuplicates)
{
    std::vector<std::string> log;
    Listener a{"a", &log}, b{"b", &log}, c{"c", &log};
    Owner owner;
    owner.addListener(&b);
    owner.addListener(&a);
    owner.addListener(&b);
    owner.addListener(nullptr);
    owner.addListener(&c);
    EXPECT_EQ(owner.numListeners(), 3);
    EXPECT_EQ(callAll(owner, log), (std::vector<std::string>{"b", "a", "c"}));
    owner.removeListener(&a);
    EXPECT_FALSE(owner.hasListener(&a));
    EXPECT_EQ(callAll(owner, log), (std::vector<std::string>{"b", "c"}));
}

TEST(CSXBListenerOwnerTest, ChangesDuringACall)
{
    std::vector<std::string> log;
    Listener a{"a", &log}, b{"b", &log}, c{"c", &log}, d{"d", &log}, e{"e", &log};
    Owner owner;
    for (Listener* l : {&a, &b, &c, &d})
        owner.addListener(l);
    a.onCall = [&] { owner.removeListener(&a); }; // removes itself
    b.onCall = [&] { owner.removeListener(&c); }; // removes one not yet called
    d.onCall = [&] { owner.addListener(&e); };    // adds one
    EXPECT_EQ(callAll(owner, log), (std::vector<std::string>{"a", "b", "d"}));
    a.onCall = b.onCall = d.onCall = nullptr;
    EXPECT_EQ(callAll(owner, log), (std::vector<std::string>{"b", "d", "e"}));
    EXPECT_EQ(owner.numListeners(), 3);
}

TEST(CSXBListenerOwnerTest, RemovedAndAddedAgainWaitsForTheNextCall)
{
    std::vector<std::string> log;
    Listener a{"a", &log}, b{"b", &log};
    Owner owner;
    owner.addListener(&a);
    owner.addListener(&b);
    // b is a member again by the time its turn would come, so checking current membership alone
    // would call it; the log must hold only a.
    a.onCall = [&] {
        owner.removeListener(&b);
        owner.addListener(&b);
    };
    EXPECT_EQ(callAll(owner, log), (std::vector<std::string>{"a"}));
    a.onCall = nullptr;
    EXPECT_EQ(callAll(owner, log), (std::vector<std::string>{"a", "b"}));
}

TEST(CSXBListenerOwnerTest, NestedCallsSeeTheSameRules)
{
    std::vector<std::string> log;
    Listener a{"a", &log}, b{"b", &log};
    Owner owner;
    owner.addListener(&a);
    owner.addListener(&b);
    int depth = 0;
    a.onCall = [&] {
        // The nested call logs primed names without running hooks. It still reaches b, which is
        // then removed before the outer call gets to it, and that gives a, a', b'.
        if (depth++ == 0) {
            owner.callListeners([](Listener* l) { l->log->push_back(l->name + "'"); });
            owner.removeListener(&b);
        }
    };
    EXPECT_EQ(callAll(owner, log), (std::vector<std::string>{"a", "a'", "b'"}));
    EXPECT_EQ(owner.numListeners(), 1);
}

} // namespace
