// The played-song list in the user defaults: a new entry is recorded once, the list keeps its newest entries, and
// what is recorded reaches the defaults file (written in the background).
#include "app/services/VRLPlayedSongHistory.h"

#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

namespace
{

using platform::PropertyValue;
using platform::UserDefaults;

TEST(VRLPlayedSongHistory, ANewSongIsRecordedOnceAndReachesTheFile)
{
    testsupport::XdgSandbox sandbox;
    const std::filesystem::path file = sandbox.configHome() / "played.json";
    UserDefaults defaults(file);
    // The three texts and a last word chosen by the flag, HiRes for false and iPod for true, are
    // joined with slashes.
    const std::string first = VRLPlayedSongHistory::entryFor("Nocturne", "Nocturnes", "Chopin", false);
    const std::string second = VRLPlayedSongHistory::entryFor("Etude", "Etudes", "Chopin", true);
    EXPECT_EQ(first, "Nocturne/Nocturnes/Chopin/HiRes");
    EXPECT_EQ(second, "Etude/Etudes/Chopin/iPod");

    EXPECT_TRUE(VRLPlayedSongHistory::recordPlayedSong(defaults, first).isNew);
    EXPECT_TRUE(VRLPlayedSongHistory::recordPlayedSong(defaults, second).isNew);
    EXPECT_FALSE(VRLPlayedSongHistory::recordPlayedSong(defaults, first).isNew) << "played before";
    // The repeated song neither gets a second entry nor moves to the end, so the order stays
    // first, second.
    const PropertyValue::Array expected{PropertyValue(first), PropertyValue(second)};
    EXPECT_EQ(defaults.arrayForKey(VRLPlayedSongHistory::userDefaultsKey), expected) << "read back at once";

    // The file is complete after this wait. A second UserDefaults on the same path then shows the
    // values come from disk, not from the first object's memory.
    UserDefaults::waitForBackgroundWritesForTesting();
    EXPECT_EQ(UserDefaults(file).arrayForKey(VRLPlayedSongHistory::userDefaultsKey), expected);
}

TEST(VRLPlayedSongHistory, KeepsTheNewestEntriesAndCountsSignificantEventsBeyondTheThreshold)
{
    UserDefaults defaults{std::filesystem::path()}; // in memory only
    const size_t limit = VRLPlayedSongHistory::maxEntries;
    // The bound is included: threshold + 1 songs are recorded, from "song 0" on, and none of them
    // counts as significant yet.
    for (size_t i = 0; i <= VRLPlayedSongHistory::significantEventThreshold; ++i)
        EXPECT_FALSE(VRLPlayedSongHistory::recordPlayedSong(defaults, "song " + std::to_string(i)).isSignificantEvent)
            << i;
    const VRLPlayedSongHistory::Result beyond = VRLPlayedSongHistory::recordPlayedSong(defaults, "one more");
    EXPECT_TRUE(beyond.isNew);
    EXPECT_TRUE(beyond.isSignificantEvent);
    const PropertyValue::Array list =
        defaults.arrayForKey(VRLPlayedSongHistory::userDefaultsKey).value_or(PropertyValue::Array{});
    // Of threshold + 2 different songs only "song 0" is gone, so the limit works out as threshold
    // + 1 entries.
    ASSERT_EQ(list.size(), limit);
    EXPECT_EQ(list.front(), PropertyValue("song 1")) << "the oldest entry went";
    EXPECT_EQ(list.back(), PropertyValue("one more"));
}

} // namespace
