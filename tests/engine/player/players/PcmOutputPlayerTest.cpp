// The PCM-output player against a synthetic input whose samples name their frame: exact play-through, tracks,
// seeks, scans, auditions, markers, the end of the input (normal, continuous, early) and the prefill rules.
#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"

#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"

#include "engine/foundation/util/SampleHelpers.h"
#include "tests/engine/player/support/PlayerTestHarness.h"
#include "tests/engine/player/support/PlayerTestInput.h"
#include "tests/support/ParamName.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

using namespace playertest;

namespace
{

constexpr int64_t kRampPeriod = 1 << 20;

/// The player with its render-side lock within the tests' reach, to hold the chain as a relocation does, and a
/// hook into the moment its thread finds an input that ended early played out, before it lets go of the input.
class PcmPlayerUnderTest : public CAudioFilePlayerPcmOutputX
{
public:
    using CAudioFilePlayerPcmOutputX::CAudioFilePlayerPcmOutputX;
    std::recursive_mutex& chainLock() { return renderLock; }

    /// Called once, on the player thread, the first time it finds nothing left to play out (set before attach).
    std::function<void()> atPlayedOut;

    bool hasOutputToPlayOut() override
    {
        const bool left = CAudioFilePlayerPcmOutputX::hasOutputToPlayOut();
        if (!left && atPlayedOut)
            std::exchange(atPlayedOut, nullptr)();
        return left;
    }
};

class PcmPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player = std::make_unique<PcmPlayerUnderTest>(2, &listener);
        player->addListener(&listener);
    }
    void TearDown() override { player.reset(); }

    PlayerTestInput& attach(PlayerTestInput::Spec spec)
    {
        auto next = std::make_unique<PlayerTestInput>(std::move(spec));
        player->attachInput(next.get()); // detaches the old input before it goes
        input = std::move(next);
        settleChain();
        return *input;
    }
    // A new player's volume stage rises from silence over its first 50 ms of rendering, as a device would run
    // it through silence before playing; after that the chain is exact at 0 dB.
    void settleChain()
    {
        PcmRenderer r(*player, 2, 1024);
        const int blocks = static_cast<int>(player->getOutputSampleRate() * 0.06 / 1024) + 1;
        for (int i = 0; i < blocks; ++i)
            r.renderBlock();
    }
    // Waits until the ring is prefilled (the render side then plays at once).
    void waitPrefilled()
    {
        ASSERT_TRUE(waitFor([&] { return !player->isPrefilling(); }));
    }

    /// Frames of the fade-in after a jump at 44100 Hz.
    static constexpr int64_t kJumpRamp = static_cast<int64_t>(44100.0f * CAudioFilePlayerPcmOutputX::kJumpRampSeconds);

    /// Frames of channel 0 that do not name source frame first + i (mod the ramp period), and channel 1 that is
    /// not channel 0 negated. From kept frame fadeInAt on (when not negative), the first kJumpRamp frames are the
    /// source frames faded in: multiplied by (k + 1) / (kJumpRamp + 1) for the k-th of them.
    static int64_t rampErrors(PcmRenderer& r, int64_t begin, int64_t count, int64_t firstFrame, int64_t fadeInAt = -1)
    {
        int64_t errors = 0;
        for (int64_t i = 0; i < count; ++i) {
            float expected = PlayerTestInput::rampSample((firstFrame + i) % kRampPeriod, 0);
            const int64_t k = begin + i - fadeInAt;
            if (fadeInAt >= 0 && k >= 0 && k < kJumpRamp)
                expected *= static_cast<float>(k + 1) / static_cast<float>(kJumpRamp + 1);
            const bool bad = r.channel(0)[begin + i] != expected || r.channel(1)[begin + i] != -expected;
            if (bad && errors < 5)
                ADD_FAILURE() << "frame " << i << ": " << r.channel(0)[begin + i] << " " << r.channel(1)[begin + i]
                              << " expected " << expected;
            errors += bad;
        }
        return errors;
    }

    /// The places where the output's frames do not follow one another, with the step (mod the ramp period).
    /// Every run between two jumps must last at least half a second of output (the scan step) and at most one
    /// fill more.
    static std::vector<std::pair<int64_t, int64_t>> scanJumps(PcmRenderer& r, int64_t begin = 0)
    {
        std::vector<std::pair<int64_t, int64_t>> jumps;
        int64_t frame = PlayerTestInput::rampFrame(r.channel(0)[begin]);
        int64_t runStart = 0;
        for (int64_t i = begin + 1; i < r.keptFrames(); ++i) {
            const int64_t f = PlayerTestInput::rampFrame(r.channel(0)[i]);
            const int64_t step = ((f - frame) % kRampPeriod + kRampPeriod) % kRampPeriod;
            if (step != 1) {
                EXPECT_GE(i - runStart, 22050);
                // A fill that ran between the relocation and the change of state is not counted.
                EXPECT_LE(i - runStart, 22050 + 2 * 4095);
                jumps.emplace_back(i, step);
                runStart = i;
            }
            frame = f;
        }
        return jumps;
    }

    RecordingListener listener;
    std::unique_ptr<PcmPlayerUnderTest> player;
    std::unique_ptr<PlayerTestInput> input;
};

TEST_F(PcmPlayer, ConstructedStoppedWithoutInputOrThread)
{
    EXPECT_EQ(player->getState(), 0);
    EXPECT_FALSE(player->hasInput());
    EXPECT_FALSE(player->isThreadRunning());
    EXPECT_TRUE(player->isPrefilling());
    EXPECT_EQ(player->getThreadPriority(), 3);
    EXPECT_DOUBLE_EQ(player->getPosition(), 0.0);
    player->play();
    EXPECT_EQ(player->getState(), 0); // nothing to play
    PcmRenderer r(*player, 2, 256);
    EXPECT_EQ(r.renderBlock(true), 0);
    EXPECT_EQ(r.channel(0)[0], 0.0f);
}

TEST_F(PcmPlayer, PlaysEveryFrameOfAGaplessGroupExactly)
{
    listener.onNextTrack = [&](CAudioFileTransport*) { player->nextInputTrack(); };
    auto& in = attach(PlayerTestInput::Spec().withTracks({30011, 20000, 25107}));
    EXPECT_EQ(in.getPrepareCount(), 1);
    EXPECT_TRUE(player->isThreadRunning());
    EXPECT_EQ(player->getState(), 0); // attaching does not start playing
    player->play();
    PcmRenderer r(*player, 2, 512);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    ASSERT_EQ(r.keptFrames(), 75118);
    EXPECT_EQ(rampErrors(r, 0, 75118, 0), 0);
    // The end of the input: rewound, the player listener told, then the transport listeners.
    EXPECT_EQ(listener.didStop.load(), 1);
    EXPECT_EQ(player->getState(), 0);
    EXPECT_TRUE(player->isThreadRunning()); // the thread stays and fills again from the start of the track
    const double lastTrackPercent = 25107.0 / 1048576.0 * 100.0;
    EXPECT_TRUE(waitFor([&] { return player->getBufferFillPercent() > lastTrackPercent - 0.01; }));
    EXPECT_DOUBLE_EQ(player->getPosition(), 0.0);
    for (auto id : listener.threads())
        EXPECT_NE(id, std::this_thread::get_id()); // raised on the player thread, not the render thread
}

TEST_F(PcmPlayer, NextTrackApproachingWithinTheLookAheadAndNeverForTheLastTrack)
{
    std::vector<double> remaining;
    listener.onNextTrack = [&](CAudioFileTransport*) {
        const int cur = player->getCurrentTrack();
        remaining.push_back(player->trackLength(cur) - player->getPosition());
        player->nextInputTrack();
    };
    attach(PlayerTestInput::Spec().withTracks({22050, 22050, 22050}));
    player->play();
    PcmRenderer r(*player, 2, 64);
    // Real time: the player thread looks every 10 ms, and the 93 ms of look-ahead leave room for a loaded machine's
    // late wake-ups of the player thread and of this one (a late renderer catches up in a burst).
    r.setPace(44100.0, 1.0);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    ASSERT_EQ(remaining.size(), 2u);
    for (double left : remaining) {
        EXPECT_LE(left, 4096.0 / 44100.0 + 1e-9);
        EXPECT_GT(left, 0.0); // told before the track ended (the thread looks every 10 ms)
    }
}

TEST_F(PcmPlayer, MonoInputPlaysOnTheFirstChannelOnly)
{
    attach(PlayerTestInput::Spec().withChannels(1).withTracks({20000}));
    player->play();
    PcmRenderer r(*player, 2, 500);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    ASSERT_EQ(r.keptFrames(), 20000);
    int64_t errors = 0;
    for (int64_t i = 0; i < 20000; ++i)
        errors += r.channel(0)[i] != PlayerTestInput::rampSample(i, 0) || r.channel(1)[i] != 0.0f;
    EXPECT_EQ(errors, 0);
}

TEST_F(PcmPlayer, LocateBeforeAndDuringPlayContinuesAtTheExactFrame)
{
    attach(PlayerTestInput::Spec().withTracks({441000}));
    EXPECT_NEAR(player->locate(0.5), 0.5, 1e-9);
    player->play();
    PcmRenderer r(*player, 2, 512);
    r.renderFrames(1024);
    EXPECT_EQ(rampErrors(r, 0, 1024, 22050, 0), 0) << "the music from inside the track fades in";
    EXPECT_NEAR(player->locate(7.25), 7.25, 1e-9);
    r.renderFrames(2048);
    ASSERT_GE(r.keptFrames(), 3072);
    EXPECT_EQ(rampErrors(r, 1024, 2048, 319725, 1024), 0) << "the music after the jump fades in";
}

TEST_F(PcmPlayer, StopKeepsThePositionAndPlayResumesWithoutLosingOrRepeatingAFrame)
{
    attach(PlayerTestInput::Spec().withTracks({441000}));
    player->play();
    PcmRenderer r(*player, 2, 441);
    r.renderFrames(441 * 37);
    const double at = player->getPosition();
    EXPECT_NEAR(at, 441.0 * 37 / 44100.0, 1e-9);
    player->stop();
    EXPECT_EQ(listener.didStop.load(), 1);
    EXPECT_NEAR(player->getPosition(), at, 1e-9);
    player->stop(); // already stopped: no second notification
    EXPECT_EQ(listener.didStop.load(), 1);
    player->play();
    r.renderFrames(4410);
    EXPECT_EQ(rampErrors(r, 0, r.keptFrames(), 0, 441 * 37), 0);
}

// A stop fades the music out in the blocks rendered after it: the player counts as muted only once that fade has
// been played (the output may stop then without cutting the wave). A fade-out that no block played, because the
// output stopped first, belongs to the stream that ended: a new stream drops it and starts with the music that
// follows, faded in.
TEST_F(PcmPlayer, AStopIsMutedOnceItsFadeOutPlayedAndANewStreamDropsAFadeOutNotPlayed)
{
    attach(PlayerTestInput::Spec().withTracks({441000}));
    EXPECT_TRUE(player->isOutputMuted()) << "nothing played yet";
    player->play();
    waitPrefilled();
    PcmRenderer r(*player, 2, 512);
    r.renderFrames(1024);
    EXPECT_FALSE(player->isOutputMuted()) << "music plays";
    EXPECT_FALSE(player->isOutputFading());
    player->stop();
    EXPECT_TRUE(player->isOutputFading()) << "its fade-out is still to be played";
    EXPECT_FALSE(player->isOutputMuted());
    r.renderBlock(true);
    EXPECT_FALSE(player->isOutputFading());
    EXPECT_TRUE(player->isOutputMuted());
    // The fade-out goes on from the frame after the last one played, down to silence.
    ASSERT_EQ(r.keptFrames(), 1536);
    EXPECT_EQ(r.channel(0)[1024],
              PlayerTestInput::rampSample(1024, 0) * static_cast<float>(kJumpRamp) / static_cast<float>(kJumpRamp + 1));
    EXPECT_EQ(r.channel(0)[1024 + kJumpRamp], 0.0f);

    player->play();
    waitPrefilled();
    r.clear();
    r.renderFrames(1024);
    player->stop(); // the output stops at once: nothing renders the fade-out
    EXPECT_TRUE(player->isOutputFading());
    player->discardStaleOutput();
    EXPECT_FALSE(player->isOutputFading());
    EXPECT_TRUE(player->isOutputMuted());
    player->locate(7.25);
    player->play();
    waitPrefilled();
    r.clear();
    for (int i = 0; i < 4; ++i)
        r.renderBlock(true);
    EXPECT_EQ(rampErrors(r, 0, 2048, 319725, 0), 0) << "the new stream is the music from 7.25 s, faded in";
}

// Paused with its ring full, the player thread rests until a transport operation instead of looking again every
// few milliseconds, so a paused player costs nothing; play sets it going again, and not a frame is lost or repeated.
TEST_F(PcmPlayer, APausedPlayerRestsUntilPlayWakesIt)
{
    attach(PlayerTestInput::Spec().withTracks({441000}));
    player->play();
    PcmRenderer r(*player, 2, 441);
    r.renderFrames(441 * 20);
    player->stop();
    ASSERT_TRUE(waitFor([&] { return player->getRestWaitCount() > 0; })) << "the paused player never rested";
    const uint64_t polls = player->getIdlePollCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // twenty looks, if it still looked every 10 ms
    EXPECT_EQ(player->getIdlePollCount(), polls) << "at rest the player thread does not look again by itself";

    player->play();
    EXPECT_TRUE(waitFor([&] { return player->getIdlePollCount() > polls; })) << "playing, it looks again";
    r.renderFrames(44100);
    EXPECT_EQ(rampErrors(r, 0, r.keptFrames(), 0, 441 * 20), 0) << "it goes on where it paused";
}

TEST_F(PcmPlayer, FastForwardSkipsThreeSecondsPerHalfSecondPlayed)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 60}));
    player->locate(10.0);
    player->play();
    PcmRenderer r(*player, 2, 441);
    r.renderFrames(4410);
    player->fastForward();
    EXPECT_EQ(player->getState(), 4);
    EXPECT_NEAR(player->getPosition(), 12.1, 1e-9); // 2 s ahead of where it was
    r.clear();
    r.renderFrames(44100 + 441); // a little over one second of scanned audio
    EXPECT_NEAR(player->getPosition(), 12.1 + 1.01 + 6.0, 0.011);
    // The first frames are the relocated ones, fading in; the input then jumps 3 s after each 0.5 s produced.
    EXPECT_EQ(rampErrors(r, 0, kJumpRamp, 12 * 44100 + 4410, 0), 0);
    const auto jumps = scanJumps(r, kJumpRamp);
    ASSERT_GE(jumps.size(), 1u);
    for (const auto& [at, step] : jumps)
        EXPECT_EQ(step, 3 * 44100 + 1) << "at output frame " << at;
    player->play(); // back to playing at the displayed position
    EXPECT_EQ(player->getState(), 1);
    EXPECT_NEAR(player->getPosition(), 12.1 + 1.01 + 6.0, 0.011);
}

TEST_F(PcmPlayer, FastForwardAtTheStartRelocatesToZero)
{
    attach(PlayerTestInput::Spec().withTracks({441000}));
    player->fastForward();
    EXPECT_DOUBLE_EQ(player->getPosition(), 0.0);
    EXPECT_EQ(player->getState(), 4);
    player->fastForward(); // already scanning forward: nothing changes
    EXPECT_EQ(player->getState(), 4);
}

TEST_F(PcmPlayer, RewindStepsBackThreeSecondsPerHalfSecondPlayed)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 60}));
    player->locate(30.0);
    player->rewind();
    EXPECT_EQ(player->getState(), 5);
    EXPECT_NEAR(player->getPosition(), 27.0, 1e-9);
    PcmRenderer r(*player, 2, 441);
    r.renderFrames(44100 + 441);
    EXPECT_NEAR(player->getPosition(), 27.0 + 1.01 - 6.0, 0.011);
    EXPECT_EQ(rampErrors(r, 0, kJumpRamp, 27 * 44100, 0), 0) << "the scan starts inside the track: faded in";
    const auto jumps = scanJumps(r, kJumpRamp);
    ASSERT_GE(jumps.size(), 1u);
    for (const auto& [at, step] : jumps)
        EXPECT_EQ(step, kRampPeriod - 3 * 44100 + 1) << "at output frame " << at;
}

TEST_F(PcmPlayer, ContinuousRewindAtStartIsReported)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 10}));
    player->setContinuousPlay(true);
    player->locate(1.0);
    player->rewind();
    EXPECT_TRUE(player->isContinuousRewindAtStart()); // 1 - 3 s is before the start
    player->setContinuousPlay(false);
    EXPECT_FALSE(player->isContinuousRewindAtStart());
}

TEST_F(PcmPlayer, AuditionForwardPlaysTwoSecondsAndReturns)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 20}));
    player->locate(5.0);
    waitPrefilled();
    player->auditionForward();
    EXPECT_EQ(player->getState(), 6);
    EXPECT_TRUE(player->isAuditioningForward());
    PcmRenderer r(*player, 2, 1000);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    ASSERT_EQ(r.keptFrames(), 88200);
    EXPECT_EQ(rampErrors(r, 0, 88200, 5 * 44100, 0), 0) << "faded in: it starts inside the track";
    EXPECT_EQ(player->getState(), 0);
    EXPECT_NEAR(player->getPosition(), 5.0, 1e-9);
    EXPECT_EQ(listener.didStop.load(), 0);
    EXPECT_NE(listener.threads().back(), std::this_thread::get_id()); // not on the render thread
}

TEST_F(PcmPlayer, AuditionForwardNearTheEndPlaysWhatIsLeft)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 10}));
    player->locate(9.5);
    waitPrefilled();
    player->auditionForward();
    PcmRenderer r(*player, 2, 1000);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    EXPECT_EQ(r.keptFrames(), 22050);
}

TEST_F(PcmPlayer, AuditionForwardAtTheVeryEndEndsAtOnce)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 10}));
    player->locate(10.0);
    player->auditionForward();
    PcmRenderer r(*player, 2, 1000);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    EXPECT_EQ(r.keptFrames(), 0);
    EXPECT_EQ(player->getState(), 0);
}

TEST_F(PcmPlayer, AuditionBackwardPlaysWhatLeadsToThePositionAndStopsThere)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 10}));
    player->locate(1.2);
    player->auditionBackward();
    EXPECT_EQ(player->getState(), 7);
    PcmRenderer r(*player, 2, 1000);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    ASSERT_EQ(r.keptFrames(), 52920);
    EXPECT_EQ(rampErrors(r, 0, 52920, 0), 0);
    EXPECT_NEAR(player->getPosition(), 1.2, 1e-9);
    EXPECT_EQ(listener.didStop.load(), 1);
    EXPECT_EQ(player->getState(), 0);
}

TEST_F(PcmPlayer, AuditionsAreIgnoredUnlessStopped)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 10}));
    player->play();
    player->auditionForward();
    EXPECT_EQ(player->getState(), 1);
    player->auditionBackward();
    EXPECT_EQ(player->getState(), 1);
}

TEST_F(PcmPlayer, PreviousNextAndLocateTrackFollowTheMarkers)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 20}).withMarkers({0, 2 * 44100, 5 * 44100, 9 * 44100}));
    ASSERT_EQ(player->getMarker()->getCount(), 4u);
    player->locate(5.8);
    player->play();
    EXPECT_TRUE(player->previousTrack()); // 0.8 s into track 3: start of track 2
    EXPECT_NEAR(player->getPosition(), 2.0, 1e-9);
    EXPECT_EQ(player->getCurrentMarkerIndex(), 1);
    player->locate(6.5);
    EXPECT_TRUE(player->previousTrack()); // 1.5 s in: start of track 3
    EXPECT_NEAR(player->getPosition(), 5.0, 1e-9);
    EXPECT_TRUE(player->nextTrack());
    EXPECT_NEAR(player->getPosition(), 9.0, 1e-9);
    EXPECT_FALSE(player->locateTrack(4)); // index equal to the count: refused, not moved
    EXPECT_NEAR(player->getPosition(), 9.0, 1e-9);
    player->stop();
    player->locate(5.0);
    EXPECT_TRUE(player->previousTrack()); // stopped exactly at a marker: one track back
    EXPECT_NEAR(player->getPosition(), 2.0, 1e-9);
}

TEST_F(PcmPlayer, PreviousTrackWithoutMarkersGoesToTheStart)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 20}));
    player->locate(7.0);
    player->play();
    EXPECT_TRUE(player->previousTrack());
    EXPECT_DOUBLE_EQ(player->getPosition(), 0.0);
}

TEST_F(PcmPlayer, StopAndRewindAtTheStartDoesNotRelocateButTellsTheListener)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 20}));
    waitPrefilled();
    const double fill = player->getBufferFillPercent();
    player->stopAndRewind();
    EXPECT_EQ(listener.didStop.load(), 1);
    EXPECT_GE(player->getBufferFillPercent(), fill); // not flushed
}

TEST_F(PcmPlayer, TrackStartsAreExactInFrames)
{
    // A first track of 10.7 s: the second starts at 10.7 s, not at a whole second.
    attach(PlayerTestInput::Spec().withTracks({471870, 441000}));
    EXPECT_DOUBLE_EQ(player->trackStart(1), 471870.0 / 44100.0);
    EXPECT_EQ(player->setCurrentTrack(1), 1);
    EXPECT_DOUBLE_EQ(player->getPosition(), 0.0);
    // A track change moves neither the input nor the ring; a relocation within the new track drops what was
    // read ahead from the first.
    EXPECT_DOUBLE_EQ(player->locate(0.0), 0.0);
    player->play();
    PcmRenderer r(*player, 2, 441);
    r.renderFrames(4410);
    EXPECT_NEAR(player->getPosition(), 0.1, 1e-9);
    EXPECT_EQ(rampErrors(r, 0, 4410, 471870), 0);
}

TEST_F(PcmPlayer, PositionPercentOfALongTrack)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 200}));
    EXPECT_NEAR(player->setPositionPercent(50.0), 50.0, 1e-6);
    EXPECT_NEAR(player->getPosition(), 100.0, 1e-6);
}

TEST_F(PcmPlayer, BufferingWhileTheRingIsBelowHalfDuringPlay)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 60}).withReadDelayUs(10000));
    player->play();
    ASSERT_TRUE(waitFor([&] { return !player->isPrefilling(); }, std::chrono::seconds(20)));
    EXPECT_LT(player->getBufferFillPercent(), 50.0);
    EXPECT_TRUE(player->isBuffering());
    player->stop();
    EXPECT_FALSE(player->isBuffering());
}

TEST_F(PcmPlayer, ContinuousPlayWaitsAtTheEnd)
{
    attach(PlayerTestInput::Spec().withTracks({10000}));
    player->setContinuousPlay(true);
    EXPECT_TRUE(player->isContinuousPlay());
    player->play();
    PcmRenderer r(*player, 2, 500);
    ASSERT_TRUE(r.renderUntil([&] { return player->isContinuousEndReached(); }));
    EXPECT_EQ(r.keptFrames(), 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(listener.stopped.load(), 0);
    EXPECT_EQ(player->getState(), 1);
    EXPECT_TRUE(player->isContinuousEndReached());
}

TEST_F(PcmPlayer, AnInputThatEndsEarlyPlaysWhatItDeliveredThenReportsTheEnd)
{
    attach(PlayerTestInput::Spec().withTracks({100000}).withAvailableFrames(70001));
    player->play();
    PcmRenderer r(*player, 2, 512);
    ASSERT_TRUE(r.renderUntil([&] { return listener.endOfInput.load() > 0; }));
    ASSERT_EQ(r.keptFrames(), 70001);
    EXPECT_EQ(rampErrors(r, 0, 70001, 0), 0);
    EXPECT_FALSE(player->hasInput());
    EXPECT_TRUE(waitFor([&] { return !player->isThreadRunning(); }));
    EXPECT_EQ(player->getState(), 0);
    EXPECT_EQ(listener.stopped.load(), 0);
}

// The data of the input ended early and all of it was played; the player thread is about to let go of the input
// when a relocation to the start comes from the control thread (a seek as the file was cut short). The relocation
// wins: what the input delivers plays again from its first frame, and the end is reported once, with the input
// where its data ended (the host names that place), not at the start where the relocation left it.
TEST_F(PcmPlayer, ARelocationJustBeforeAnEarlyEndIsReportedPlaysTheInputAgain)
{
    struct Handshake {
        std::atomic<bool> reached{false};
        std::atomic<bool> relocated{false};
    };
    const auto handshake = std::make_shared<Handshake>();
    player->atPlayedOut = [handshake] {
        handshake->reached.store(true);
        waitFor([&] { return handshake->relocated.load(); });
    };
    attach(PlayerTestInput::Spec().withTracks({100000}).withAvailableFrames(70001));
    player->play();
    PcmRenderer r(*player, 2, 512);
    const bool reached = r.renderUntil([&] { return handshake->reached.load(); });
    if (reached)
        player->locate(0.0);
    handshake->relocated.store(true);
    ASSERT_TRUE(reached) << "the player never found the input played out";
    EXPECT_EQ(r.keptFrames(), 70001);
    EXPECT_EQ(listener.endOfInput.load(), 0);

    r.clear();
    ASSERT_TRUE(r.renderUntil([&] { return listener.endOfInput.load() > 0; }));
    EXPECT_EQ(r.keptFrames(), 70001) << "the delivered frames play again after the relocation";
    EXPECT_EQ(rampErrors(r, 0, std::min<int64_t>(r.keptFrames(), 70001), 0), 0);
    EXPECT_EQ(input->getPosition(), 70001) << "the input stands where its data ended";
    EXPECT_FALSE(player->hasInput());
    EXPECT_TRUE(waitFor([&] { return !player->isThreadRunning(); }));
    EXPECT_EQ(listener.endOfInput.load(), 1);
    EXPECT_EQ(listener.stopped.load(), 0);
}

// ---- The end of a song with the equaliser on ----

/// A 64 Hz sine of 0.5 s (32 whole periods) on both channels, at 44100 Hz.
constexpr double kEndToneHz = 64.0;
constexpr int64_t kEndToneFrames = 22050;
float endToneSample(int64_t frame)
{
    return static_cast<float>(0.25 * std::sin(2.0 * M_PI * kEndToneHz * static_cast<double>(frame) / 44100.0));
}

/// The tone followed by silence through a chain with the equaliser at the given band gains, offline, as the player
/// runs it (its volume stage settled first).
std::vector<float> endToneThroughChain(const std::vector<float>& bands, int64_t silence)
{
    DynamicControlForPlayer chain(1);
    chain.setSampleRate(44100);
    for (unsigned b = 0; b < bands.size(); ++b)
        chain.setEqBandGain(b, bands[b]);
    std::vector<float> settle(8192, 0.0f);
    float* settlePlane[1] = {settle.data()};
    chain.process(settlePlane, static_cast<uint32_t>(settle.size()));
    std::vector<float> x(static_cast<size_t>(kEndToneFrames + silence), 0.0f);
    for (int64_t i = 0; i < kEndToneFrames; ++i)
        x[static_cast<size_t>(i)] = endToneSample(i);
    for (size_t at = 0; at < x.size(); at += 500) {
        float* plane[1] = {x.data() + at};
        chain.process(plane, static_cast<uint32_t>(std::min<size_t>(500, x.size() - at)));
    }
    return x;
}

const std::vector<float> kBassBooster = {5, 4, 3.5f, 2, 1, 0, 0, 0, 0, 0};

class PcmPlayerSongEnd : public PcmPlayer
{
protected:
    /// Plays the tone with the equaliser at `bands` in blocks of 500 frames (every frame kept, silent or not) to
    /// its end. Returns the renderer.
    std::unique_ptr<PcmRenderer> playToTheEnd(const std::vector<float>& bands)
    {
        for (unsigned b = 0; b < bands.size(); ++b)
            player->getDynamicControl()->setEqBandGain(b, bands[b]);
        attach(PlayerTestInput::Spec().withTracks({kEndToneFrames}).withSample([](int64_t frame, unsigned) {
            return endToneSample(frame);
        }));
        player->play();
        waitPrefilled();
        auto r = std::make_unique<PcmRenderer>(*player, 2, 500);
        while (r->keptFrames() < kEndToneFrames)
            r->renderBlock(true);
        return r;
    }
};

// The block the song ends in runs its rest (the ring's zero padding) through the chain as well: the equaliser's
// tail goes on from the last sample exactly as the chain gives it, where it used to stop for the rest of that
// block and resume with the next (a step of several times the tone's own). With the equaliser off the end is
// the song's last sample followed by zeros.
TEST_F(PcmPlayerSongEnd, TheEqualisersTailFollowsTheLastSampleWithoutAGap)
{
    for (const bool equalised : {true, false}) {
        SCOPED_TRACE(equalised ? "Bass Booster" : "equaliser off");
        const std::vector<float> bands = equalised ? kBassBooster : std::vector<float>(10, 0.0f);
        std::unique_ptr<PcmRenderer> r = playToTheEnd(bands);
        while (r->keptFrames() < kEndToneFrames + 22050)
            r->renderBlock(true);
        const std::vector<float> expected = endToneThroughChain(bands, 22050);
        const std::vector<float>& out = r->channel(0);
        int64_t mismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const bool bad = std::fabs(out[i] - expected[i]) > 1e-7f;
            if (bad && mismatches++ < 3)
                ADD_FAILURE() << "frame " << i << " (" << static_cast<int64_t>(i) - kEndToneFrames
                              << " after the end): " << out[i] << ", the chain gives " << expected[i];
        }
        EXPECT_EQ(mismatches, 0);
        const size_t end = static_cast<size_t>(kEndToneFrames);
        EXPECT_LE(testsupport::steepestStep(out, end - 1, out.size()),
                  testsupport::steepestStep(expected, 0, expected.size()));
        if (!equalised) {
            for (size_t i = end; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0.0f) << "frame " << i;
        }
        player->detachInput();
    }
}

// The chain held by another thread in the block after the song's end, as the host holds it when it loads the first
// song of the list again: that block glides from the tail's last sample to silence, and the silence stays. The
// equaliser's state of the moment the chain was held does not sound once it runs again (it came out as a burst of
// the held tail, followed by its decay).
TEST_F(PcmPlayerSongEnd, AChainHeldAfterTheEndLeavesNothingBehind)
{
    std::unique_ptr<PcmRenderer> r = playToTheEnd(kBassBooster);
    const int64_t held = r->keptFrames();
    std::atomic<int> stage{0};
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> hold(player->chainLock());
        stage.store(1);
        while (stage.load() != 2)
            std::this_thread::yield();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    r->renderBlock(true);
    stage.store(2);
    holder.join();
    while (r->keptFrames() < held + 22050)
        r->renderBlock(true);

    const std::vector<float> expected = endToneThroughChain(kBassBooster, 22050);
    const std::vector<float>& out = r->channel(0);
    for (size_t i = 0; i < static_cast<size_t>(held); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-7f) << "frame " << i;
    EXPECT_NE(out[static_cast<size_t>(held) - 1], 0.0f) << "the tail was sounding when the chain was held";
    EXPECT_LE(testsupport::steepestStep(out, static_cast<size_t>(held) - 1, out.size()),
              testsupport::steepestStep(expected, 0, expected.size()));
    // After the held block's glide: silence, and nothing but silence.
    const size_t glideEnd = static_cast<size_t>(held + kJumpRamp + 1);
    float after = 0.0f;
    size_t at = 0;
    for (size_t i = glideEnd; i < out.size(); ++i)
        if (std::fabs(out[i]) > after) {
            after = std::fabs(out[i]);
            at = i;
        }
    EXPECT_EQ(after, 0.0f) << "at frame " << at << ", " << static_cast<int64_t>(at) - held
                           << " after the chain was held";
    player->detachInput();
}

TEST_F(PcmPlayer, AnInputOnAnOpticalDiscPrefillsMore)
{
    attach(PlayerTestInput::Spec().withTracks({1200000}).withOptical(true));
    EXPECT_EQ(player->getPrefillFrames(), 786432u);
    ASSERT_TRUE(waitFor([&] { return !player->isPrefilling(); }));
    EXPECT_GE(player->getBufferFillPercent(), 786432.0 / 1048576.0 * 100.0 - 0.5);
}

TEST_F(PcmPlayer, AShortInputOnAnOpticalDiscEndsThePrefillAtItsEnd)
{
    attach(PlayerTestInput::Spec().withTracks({100000}).withOptical(true));
    ASSERT_TRUE(waitFor([&] { return !player->isPrefilling(); }));
    EXPECT_NEAR(player->getBufferFillPercent(), 100000.0 / 1048576.0 * 100.0, 0.01);
}

TEST_F(PcmPlayer, APreparingInputIsWaitedFor)
{
    auto& in = attach(PlayerTestInput::Spec().withTracks({20000}).withPreparingPolls(5));
    ASSERT_TRUE(waitFor([&] { return in.getReadCount() > 0; }));
    ASSERT_TRUE(waitFor([&] { return !player->isPrefilling(); }));
}

TEST_F(PcmPlayer, ADsdInputIsFadedAtBothEnds)
{
    // At the DSD rate nothing is converted, so the fades show as they are: a linear 512-frame ramp at each end.
    player->setOutputSampleRate(2822400.0f);
    const int64_t frames = 40000;
    attach(PlayerTestInput::Spec().withRate(2822400).withBits(1).withTracks({frames}).withDsdByte(
        [](int64_t, unsigned) { return uint8_t{0xFF}; }));
    player->play();
    PcmRenderer r(*player, 2, 4096);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    ASSERT_EQ(r.keptFrames(), frames);
    std::vector<float> expected(frames, 1.0f);
    float* planes[1] = {expected.data()};
    applyFadeIn(planes, planes, 512, 1, 512, 0, 0);
    applyFadeOut(planes, planes, frames, 1, 512, 512 - frames, 0);
    double worst = 0.0;
    for (int64_t i = 0; i < frames; ++i)
        worst = std::max(
            {worst, std::abs(double(r.channel(0)[i]) - expected[i]), std::abs(double(r.channel(1)[i]) - expected[i])});
    EXPECT_LT(worst, 1e-6);
    EXPECT_LT(r.channel(0)[0], 0.01f);
    EXPECT_EQ(r.channel(0)[20000], 1.0f);
    EXPECT_LT(r.channel(0)[frames - 1], 0.01f);
}

TEST_F(PcmPlayer, DetachStopsTheThreadAndDropsTheInput)
{
    attach(PlayerTestInput::Spec().withTracks({44100}));
    player->play();
    player->detachInput();
    EXPECT_FALSE(player->hasInput());
    EXPECT_FALSE(player->isThreadRunning());
    EXPECT_EQ(player->getState(), 0);
    EXPECT_EQ(player->getMarker()->getCount(), 0u);
    PcmRenderer r(*player, 2, 256);
    EXPECT_EQ(r.renderBlock(true), 0);
}

TEST_F(PcmPlayer, HighQualityKeepsThePositionAndStops)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 20}));
    player->play();
    PcmRenderer r(*player, 2, 441);
    r.renderFrames(44100);
    player->setHighQuality(true);
    EXPECT_TRUE(player->isHighQuality());
    EXPECT_EQ(player->getState(), 0);
    EXPECT_NEAR(player->getPosition(), 1.0, 1e-9);
    player->play();
    r.renderFrames(4410);
    // Resumed where it stopped, nothing skipped, fading in.
    EXPECT_EQ(rampErrors(r, 0, r.keptFrames(), 0, 44100), 0);
}

TEST_F(PcmPlayer, NewOutputRateStopsAndGoesBackToTheStart)
{
    attach(PlayerTestInput::Spec().withTracks({44100 * 20}));
    player->locate(3.0);
    player->play();
    EXPECT_FLOAT_EQ(player->setOutputSampleRate(48000.0f), 48000.0f);
    EXPECT_EQ(player->getState(), 0);
    EXPECT_DOUBLE_EQ(player->getPosition(), 0.0);
    EXPECT_NEAR(player->getConversionRatio(), 44100.0 / 48000.0, 1e-12);
    EXPECT_TRUE(player->isThreadRunning());
}

// ---- Through the rate converter ----

struct ConversionCase {
    const char* name;
    uint32_t sourceRate;
    float outputRate;
    bool highQuality;
};

const ConversionCase kConversionCases[] = {
    {"Native44k", 44100, 44100.0f, false},
    {"HighQuality44kTo88k", 44100, 88200.0f, true},
    {"HighQuality96kTo48k", 96000, 48000.0f, true},
    {"HighQuality96kTo44k", 96000, 44100.0f, true},
    {"Light44kTo48k", 44100, 48000.0f, false},
    {"Light96kTo48k", 96000, 48000.0f, false},
    // Sources outside the high-quality table: a rational front stage, and a DXD source decimated into the table.
    {"HighQuality37k8To48k", 37800, 48000.0f, true},
    {"HighQuality384kTo192k", 384000, 192000.0f, true},
};

class PcmPlayerConversion : public PcmPlayer, public ::testing::WithParamInterface<ConversionCase>
{
protected:
    void SetUp() override
    {
        PcmPlayer::SetUp();
        player->setOutputSampleRate(GetParam().outputRate);
        player->setHighQuality(GetParam().highQuality);
    }
};

/// The input run through a converter of the case's class and rates, followed by `silence` seconds of silence,
/// in blocks of 4096 frames.
std::vector<float> convertOffline(const ConversionCase& c, std::vector<float> input, double silence)
{
    std::unique_ptr<CRealTimeFsConverterPcmOutputBase> conv;
    if (c.highQuality)
        conv = std::make_unique<CRealTimeFsConverterPcmOutputHQ>(1);
    else
        conv = std::make_unique<CRealTimeFsConverterPcmOutput>(1);
    conv->setRates(c.sourceRate, static_cast<uint64_t>(c.outputRate));
    input.resize(input.size() + static_cast<size_t>(silence * c.sourceRate), 0.0f);
    std::vector<float> out(8192 + 64), result;
    float* outPlanes[1] = {out.data()};
    for (size_t pos = 0; pos < input.size(); pos += 4096) {
        const size_t n = std::min<size_t>(4096, input.size() - pos);
        float* inPlanes[1] = {input.data() + pos};
        const int64_t got = conv->process(inPlanes, outPlanes, static_cast<int32_t>(n));
        result.insert(result.end(), out.begin(), out.begin() + got);
    }
    return result;
}

/// Checks that the two channels played (the second the first negated) are `expected` up to the last frame played,
/// and that nothing but silence of `expected` was left unplayed.
void expectPlayedToTheEnd(PcmRenderer& r, const std::vector<float>& expected)
{
    const auto played = static_cast<size_t>(r.keptFrames());
    ASSERT_LE(played, expected.size());
    double worst = 0.0;
    size_t at = 0;
    for (size_t i = 0; i < played; ++i) {
        const double error = std::max(std::fabs(static_cast<double>(r.channel(0)[i]) - expected[i]),
                                      std::fabs(static_cast<double>(r.channel(1)[i]) + expected[i]));
        if (error > worst) {
            worst = error;
            at = i;
        }
    }
    EXPECT_LT(worst, 1e-5) << "the output is the input as the converter makes it (frame " << at << " of " << played
                           << ")";
    double left = 0.0;
    for (size_t i = played; i < expected.size(); ++i)
        left = std::max(left, std::fabs(static_cast<double>(expected[i])));
    EXPECT_LT(left, 1e-6) << "the end of the input stayed in the converter (" << played << " of " << expected.size()
                          << " frames played)";
}

// A loud tone that stops on its peak (with room below full scale for the converter's overshoot), played to its
// end: the output is what the same converter makes of the tone offline, up to the last of it (what the converter
// held when the input ended is played too: nothing of the offline result is left beyond what was played but
// silence).
TEST_P(PcmPlayerConversion, TheInputPlaysToItsLastFrameThroughTheConverter)
{
    const ConversionCase& c = GetParam();
    const int64_t frames = c.sourceRate / 2;
    const double rate = c.sourceRate;
    auto tone = [rate, frames](int64_t n) {
        return static_cast<float>(0.8 * std::cos(2.0 * M_PI * 1000.0 * static_cast<double>(n + 1 - frames) / rate));
    };
    attach(
        PlayerTestInput::Spec().withRate(c.sourceRate).withTracks({frames}).withSample([tone](int64_t n, unsigned ch) {
            return ch == 0 ? tone(n) : -tone(n);
        }));
    player->play();
    PcmRenderer r(*player, 2, 512);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));

    std::vector<float> input(static_cast<size_t>(frames));
    for (int64_t n = 0; n < frames; ++n)
        input[static_cast<size_t>(n)] = tone(n);
    expectPlayedToTheEnd(r, convertOffline(c, std::move(input), 0.05));
}

// A DSD input decimated to PCM, played to its end: what the converter makes of its one-bit samples (faded in and
// out over the first and last 512 of them, as the player does) offline, up to the last of it.
TEST_F(PcmPlayer, ADsdInputPlaysToItsLastFrameThroughTheDecimator)
{
    const ConversionCase c{"Dsd64To88k", 2822400, 88200.0f, true};
    player->setOutputSampleRate(c.outputRate);
    player->setHighQuality(c.highQuality);
    const auto frames = static_cast<int64_t>(0.1 * c.sourceRate);
    const std::vector<uint8_t> bits =
        testsupport::TestDeltaSigma::sine(1000.0, 0.45, c.sourceRate, static_cast<uint64_t>(frames));
    attach(PlayerTestInput::Spec()
               .withRate(c.sourceRate)
               .withBits(1)
               .withTracks({frames})
               // By value: the player thread may still read ahead after the body has seen the end.
               .withDsdByte([bits](int64_t byte, unsigned ch) {
                   return ch == 0 ? bits[static_cast<size_t>(byte)]
                                  : static_cast<uint8_t>(~bits[static_cast<size_t>(byte)]);
               }));
    player->play();
    PcmRenderer r(*player, 2, 512);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));

    std::vector<float> input(static_cast<size_t>(frames));
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = (bits[n / 8] >> (7 - n % 8)) & 1 ? 1.0f : -1.0f;
    float* planes[1] = {input.data()};
    applyFadeIn(planes, planes, 512, 1, 512, 0, 0);
    applyFadeOut(planes, planes, input.size(), 1, 512, 512 - frames, 0);
    expectPlayedToTheEnd(r, convertOffline(c, std::move(input), 0.01));
}

// A loud 200 Hz sine through a relocation, a stop and play again, and a change of input while playing: the output
// never moves from one sample to the next by more than the tone's own steepest step (plus a rounding margin):
// the music fades out before each jump and in after it instead of stepping to silence and back. Through a rate
// converter the fade-in covers the first music out of it, not the converter's start-up before the music.
TEST_P(PcmPlayerConversion, JumpsFadeOutAndInWithoutAStep)
{
    const ConversionCase& c = GetParam();
    constexpr double kAmplitude = 0.9;
    // Low enough that the tone's own steps are small beside a jump's: music coming back with a step stands out.
    constexpr double kFrequency = 200.0;
    const double rate = c.sourceRate;
    auto sine = [rate](int64_t frame, unsigned) {
        return static_cast<float>(kAmplitude * std::sin(2.0 * M_PI * kFrequency * static_cast<double>(frame) / rate));
    };
    const double toneStep = kAmplitude * 2.0 * M_PI * kFrequency / static_cast<double>(c.outputRate);
    const int64_t length = static_cast<int64_t>(c.sourceRate) * 30;
    attach(PlayerTestInput::Spec().withRate(c.sourceRate).withTracks({length}).withSample(sine));
    player->locate(1.0);
    player->play();
    waitPrefilled();
    PcmRenderer r(*player, 2, 256);
    auto renderSome = [&](int blocks) {
        for (int i = 0; i < blocks; ++i) {
            r.renderBlock(true);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    auto loudFrames = [&](int64_t from) {
        int64_t loud = 0;
        for (int64_t i = from; i < r.keptFrames(); ++i)
            loud += std::fabs(r.channel(0)[static_cast<size_t>(i)]) > 0.8f;
        return loud;
    };
    // Every block is kept, silent or not, so that the frames follow one another as the device plays them.
    auto renderUntilLoudFrom = [&](int64_t from) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (loudFrames(from) == 0 && std::chrono::steady_clock::now() < deadline)
            renderSome(1);
        return loudFrames(from) > 0;
    };
    renderSome(8);
    player->locate(10.00125); // on a crest, far from where it played
    ASSERT_TRUE(renderUntilLoudFrom(r.keptFrames()));
    renderSome(8);
    player->stop();
    renderSome(8);
    player->play();
    ASSERT_TRUE(renderUntilLoudFrom(r.keptFrames()));
    renderSome(8);
    const int64_t beforeSwap = r.keptFrames();
    PlayerTestInput other(PlayerTestInput::Spec().withRate(c.sourceRate).withTracks({length}).withSample(sine));
    player->stopAndRewind();
    player->detachInput();
    player->attachInput(&other);
    player->locate(2.0011); // near a crest
    player->play();
    ASSERT_TRUE(renderUntilLoudFrom(beforeSwap));
    renderSome(8);

    double worst = 0.0;
    int64_t at = 0;
    // From the first loud frame on: the tone's own start from silence is how the input begins, not a jump (a
    // converter shows the kink of a sine that starts mid-slope as it is, with its ripple).
    int64_t first = 0;
    while (first < r.keptFrames() && std::fabs(r.channel(0)[static_cast<size_t>(first)]) <= 0.8f)
        ++first;
    for (int64_t i = first + 1; i < r.keptFrames(); ++i) {
        for (unsigned ch = 0; ch < 2; ++ch) {
            const double step = std::fabs(static_cast<double>(r.channel(ch)[static_cast<size_t>(i)]) -
                                          r.channel(ch)[static_cast<size_t>(i - 1)]);
            if (step > worst) {
                worst = step;
                at = i;
            }
        }
    }
    EXPECT_LE(worst, toneStep * 1.05) << "at frame " << at << " of " << r.keptFrames();
    EXPECT_GT(loudFrames(0), 1000) << "the tone did play";
    player->detachInput();
}

// A relocation that holds the chain just when the render side wants a block: that block glides from where the
// output stood towards silence, the blocks after it go on from there (the music's own fade-out does not come back
// at its full level after the glide), and the music fades in at its new place.
TEST_P(PcmPlayerConversion, AJumpThatHoldsTheChainGlidesWithoutAStep)
{
    const ConversionCase& c = GetParam();
    constexpr double kAmplitude = 0.9;
    constexpr double kFrequency = 200.0;
    const double rate = c.sourceRate;
    attach(PlayerTestInput::Spec()
               .withRate(c.sourceRate)
               .withTracks({static_cast<int64_t>(c.sourceRate) * 30})
               .withSample([rate](int64_t frame, unsigned) {
                   return static_cast<float>(kAmplitude *
                                             std::sin(2.0 * M_PI * kFrequency * static_cast<double>(frame) / rate));
               }));
    player->locate(1.0); // a zero crossing: the tone's own start, unfaded, is no jump
    player->play();
    waitPrefilled();
    PcmRenderer r(*player, 2, 256);
    auto firstLoudFrom = [&](int64_t from) {
        for (int64_t i = from; i < r.keptFrames(); ++i)
            if (std::fabs(r.channel(0)[static_cast<size_t>(i)]) > 0.8f)
                return i;
        return int64_t{-1};
    };
    // Every block is kept, silent or not, so that the frames follow one another as the device plays them.
    auto renderUntilLoudFrom = [&](int64_t from) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (firstLoudFrom(from) < 0 && std::chrono::steady_clock::now() < deadline) {
            r.renderBlock(true);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return firstLoudFrom(from) >= 0;
    };
    ASSERT_TRUE(renderUntilLoudFrom(0));
    for (int i = 0; i < 8; ++i)
        r.renderBlock(true);

    // Another thread holds the chain as a relocation does; the render side meets it; the relocation goes on.
    std::atomic<int> stage{0};
    std::thread relocation([&] {
        std::lock_guard<std::recursive_mutex> hold(player->chainLock());
        stage.store(1);
        while (stage.load() != 2)
            std::this_thread::yield();
        player->locate(10.00125);
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    const int64_t held = r.keptFrames();
    r.renderBlock(true);
    stage.store(2);
    relocation.join();
    ASSERT_TRUE(renderUntilLoudFrom(held + 1)) << "the music came back";
    for (int i = 0; i < 8; ++i)
        r.renderBlock(true);

    const double toneStep = kAmplitude * 2.0 * M_PI * kFrequency / static_cast<double>(c.outputRate);
    double worst = 0.0;
    int64_t at = 0;
    for (int64_t i = firstLoudFrom(0) + 1; i < r.keptFrames(); ++i)
        for (unsigned ch = 0; ch < 2; ++ch) {
            const double step = std::fabs(static_cast<double>(r.channel(ch)[static_cast<size_t>(i)]) -
                                          r.channel(ch)[static_cast<size_t>(i - 1)]);
            if (step > worst) {
                worst = step;
                at = i;
            }
        }
    EXPECT_LE(worst, toneStep * 1.05) << "at frame " << at << "; the chain was held at frame " << held;
    player->detachInput();
}

// A new player that starts inside the song, as a resume at a stored position does: nothing played before, so
// nothing faded out. The device runs it through silence first (before play, and while the ring prefills), which
// moves the chain on, the new volume stage's own rise from silence included; the music still rises from silence
// from its first frame, wherever in the tone's period it starts and through every converter, and is at the tone's
// level soon after.
TEST_P(PcmPlayerConversion, AStartInsideTheSongRisesFromSilenceAtItsFirstFrame)
{
    const ConversionCase& c = GetParam();
    constexpr double kAmplitude = 0.9;
    constexpr double kFrequency = 200.0;
    const double rate = c.sourceRate;
    const double outRate = c.outputRate;
    const double toneStep = kAmplitude * 2.0 * M_PI * kFrequency / outRate;
    constexpr int kStarts = 4;
    for (int k = 0; k < kStarts; ++k) {
        SCOPED_TRACE("start " + std::to_string(k));
        player.reset();
        player = std::make_unique<PcmPlayerUnderTest>(2, &listener);
        player->addListener(&listener);
        player->setOutputSampleRate(c.outputRate);
        player->setHighQuality(c.highQuality);
        attach(PlayerTestInput::Spec()
                   .withRate(c.sourceRate)
                   // Half a second after the start points: the ring prefills to the end of the input.
                   .withTracks({static_cast<int64_t>(c.sourceRate) * 7 / 2})
                   .withSample([rate](int64_t frame, unsigned ch) {
                       const auto s = static_cast<float>(
                           kAmplitude * std::sin(2.0 * M_PI * kFrequency * static_cast<double>(frame) / rate));
                       return ch == 0 ? s : -s;
                   }));
        // Points spread over the tone's period, crests and slopes among them.
        player->locate(3.0 + (k + 0.25) / (kStarts * kFrequency));
        PcmRenderer r(*player, 2, 256);
        for (int i = 0; i < 16; ++i)
            r.renderBlock(true); // stopped: silence through the chain
        player->play();
        // Every block is kept, silent or not, as the device plays them; silent ones at the pace of a device.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int64_t first = -1;
        int64_t looked = 0;
        while (std::chrono::steady_clock::now() < deadline &&
               (first < 0 || r.keptFrames() < first + static_cast<int64_t>(0.05 * outRate))) {
            r.renderBlock(true);
            for (; first < 0 && looked < r.keptFrames(); ++looked)
                if (r.channel(0)[static_cast<size_t>(looked)] != 0.0f)
                    first = looked;
            if (first < 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_GE(first, 0) << "the music played";
        const auto end = static_cast<size_t>(first + static_cast<int64_t>(0.05 * outRate));
        ASSERT_GE(r.keptFrames(), static_cast<int64_t>(end));
        const std::vector<float> left(r.channel(0).begin(), r.channel(0).begin() + static_cast<long>(end));
        const std::vector<float> right(r.channel(1).begin(), r.channel(1).begin() + static_cast<long>(end));
        const double firstLevel = std::fabs(left[static_cast<size_t>(first)]);
        const double steepest =
            std::max(testsupport::steepestStep(left, 0, end), testsupport::steepestStep(right, 0, end));
        float later = 0.0f;
        for (size_t i = static_cast<size_t>(first) + static_cast<size_t>(0.02 * outRate); i < end; ++i)
            later = std::max(later, std::fabs(left[i]));
        EXPECT_LE(firstLevel, toneStep) << "the first music frame rises from silence";
        EXPECT_LE(steepest, toneStep * 1.05) << "the tone's own steepest step is " << toneStep;
        EXPECT_GT(later, 0.95 * kAmplitude) << "the tone is at its level from 20 ms after its first frame on";
    }
    player->detachInput();
}

INSTANTIATE_TEST_SUITE_P(Rates, PcmPlayerConversion, ::testing::ValuesIn(kConversionCases), testsupport::byName);

TEST(PcmPlayerDeathTest, AListenerCannotStopItsOwnPlayersThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto detachFromTheCallback = [] {
        PlayerTestInput input(PlayerTestInput::Spec().withTracks({2000}));
        RecordingListener listener;
        CAudioFilePlayerPcmOutputX player(2, &listener);
        player.addListener(&listener);
        std::atomic<bool> kept{false};
        listener.onStopped = [&](CAudioFileTransport*) {
            player.detachInput(); // on the player thread: refused, no deadlock
            kept = player.hasInput();
        };
        player.attachInput(&input);
        player.play();
        PcmRenderer r(player, 2, 500);
        EXPECT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
        EXPECT_TRUE(kept.load());
        player.detachInput(); // from this thread it works
        EXPECT_FALSE(player.hasInput());
    };
    // Debug builds assert; release builds refuse and go on.
    EXPECT_DEBUG_DEATH(detachFromTheCallback(), "cannot stop itself");
}

} // namespace
