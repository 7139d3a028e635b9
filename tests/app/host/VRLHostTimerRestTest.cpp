// The host's 50 ms timer runs while something plays or moves and rests otherwise: paused, stopped or with nothing
// loaded it posts nothing and wakes nothing; playing it posts the time on every tick; a change made while it rests
// (a new position, a new song, play) wakes it for the new time, after which it rests again.
#include "tests/app/host/HostTestSupport.h"

#include "engine/player/players/CAudioFilePlayerBase.h"
#include "tests/support/ParamName.h"

using namespace hosttest;

namespace
{

const std::string kTimerRestSong = "Rest/long.wav";
const std::string kTimerRestSecondSong = "Rest/second.wav";

class VRLHostTimerRest : public HostSuite<VRLHostTimerRest>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        // Long enough to play on through every wait of a test (the capture route is paced 32x).
        writeToneWav(documents / kTimerRestSong, 16, 44100.0, 60.0, 1000.0);
        writeToneWav(documents / kTimerRestSecondSong, 16, 44100.0, 60.0, 1200.0);
    }

protected:
    /// The timer has come to rest (it stops a few ticks after the last change).
    static bool rests(VRLHost& h)
    {
        return pumpUntil([&] { return !h.isTimerRunning(); });
    }
    /// How many times the time was posted during a moment of running the main queue.
    static int timePostsWhile(double seconds)
    {
        NotificationLog log({VRLHost::curTimeChangedNotification});
        pump(seconds);
        return log.count(VRLHost::curTimeChangedNotification);
    }
};

TEST_F(VRLHostTimerRest, NothingLoadedTheTimerRestsAndPostsNothing)
{
    VRLHost& h = rig.up();
    ASSERT_TRUE(rests(h));
    EXPECT_EQ(timePostsWhile(0.3), 0);
    EXPECT_FALSE(h.isTimerRunning());
}

/// How the playing host comes to rest.
struct TimerRestCase {
    const char* name;
    VRLPlayerStatus status;
};

class VRLHostTimerRestAfter : public VRLHostTimerRest, public ::testing::WithParamInterface<TimerRestCase>
{
};

TEST_P(VRLHostTimerRestAfter, PlayingItTicksAtRestItStopsAndPlayStartsItAgain)
{
    VRLHost& h = rig.up();
    const auto list = songEntries({kTimerRestSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    ASSERT_TRUE(rests(h)) << "a song loaded paused is at rest";

    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_TRUE(h.isTimerRunning()) << "play starts the timer at once";
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    EXPECT_GT(timePostsWhile(0.3), 1) << "playing, the time is posted on every tick";
    EXPECT_TRUE(h.isTimerRunning());

    const double before = h.getPlayPosition();
    h.setPlayerStatus(GetParam().status);
    ASSERT_TRUE(rests(h));
    EXPECT_EQ(timePostsWhile(0.3), 0) << "at rest nothing is posted";
    EXPECT_FALSE(h.isTimerRunning());
    if (GetParam().status == VRLPlayerStatus::Pause) {
        EXPECT_GE(h.getPlayPosition(), before) << "paused where it played";
    }

    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_TRUE(h.isTimerRunning());
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    EXPECT_GT(timePostsWhile(0.2), 0);
    h.setPlayerStatus(VRLPlayerStatus::Pause);
}

INSTANTIATE_TEST_SUITE_P(Rest, VRLHostTimerRestAfter,
                         ::testing::Values(TimerRestCase{"Pause", VRLPlayerStatus::Pause},
                                           TimerRestCase{"Stop", VRLPlayerStatus::Stop}),
                         testsupport::byName);

// A change while the timer rests wakes it, so the screens get the new time; then it rests again.
TEST_F(VRLHostTimerRest, ANewPositionOrSongWhilePausedIsPostedThenTheTimerRestsAgain)
{
    VRLHost& h = rig.up();
    const auto list = songEntries({kTimerRestSong, kTimerRestSecondSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    ASSERT_TRUE(rests(h));

    NotificationLog log({VRLHost::curTimeChangedNotification, VRLHost::curPlayTrackChangedNotification});
    h.setPlayPosition(0.5);
    EXPECT_TRUE(h.isTimerRunning()) << "a new position wakes the timer";
    ASSERT_TRUE(rests(h));
    EXPECT_GE(log.count(VRLHost::curTimeChangedNotification), 1) << "the new time was posted";
    EXPECT_NEAR(h.getPlayPosition(), 30.0, 0.1);

    log.clear();
    ASSERT_TRUE(h.selectNextSong(true));
    EXPECT_TRUE(h.isTimerRunning()) << "a new song wakes the timer";
    ASSERT_TRUE(rests(h));
    EXPECT_GE(log.count(VRLHost::curPlayTrackChangedNotification), 1);
    EXPECT_GE(log.count(VRLHost::curTimeChangedNotification), 1);
}

// The player thread of a paused host rests too: it waits for a transport operation instead of looking again
// every few milliseconds.
TEST_F(VRLHostTimerRest, ThePausedHostsPlayerThreadRests)
{
    VRLHost& h = rig.up();
    const auto list = songEntries({kTimerRestSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.isPlaying(); }));
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    CAudioFilePlayerBase* player = h.getCurrentPlayer();
    const uint64_t rested = player->getRestWaitCount();
    ASSERT_TRUE(pumpUntil([&] { return player->getRestWaitCount() > rested; }));
    const uint64_t polls = player->getIdlePollCount();
    pump(0.2);
    EXPECT_EQ(player->getIdlePollCount(), polls);
}

} // namespace
