// The DSD-output player under three threads: locates during a scan, forward auditions ending while a stop is
// requested, quality and rate changes while rendering, and every transport operation in a loop while a render
// thread plays. Run under ThreadSanitizer in CI.
#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"

#include "engine/dsp/dynamics/CDynamicControl.h"
#include "tests/engine/player/support/PlayerTestHarness.h"
#include "tests/engine/player/support/PlayerTestInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

using namespace playertest;

namespace
{

using Clock = std::chrono::steady_clock;
// One-bit samples per second in each channel: 64 × 44100 = 2822400, or 352800 bytes.
constexpr double kDsd64 = 2822400.0;

// Describes a one-track DSD input already at the rate the players here start with. The length is
// counted in one-bit samples, so 10 s is 28224000 of them.
PlayerTestInput::Spec dsdSpec(double seconds)
{
    return PlayerTestInput::Spec().withRate(2822400).withBits(1).withTracks({static_cast<int64_t>(kDsd64 * seconds)});
}

// Waits until the player has carried out what was asked (no request pending, not settling).
bool settled(CAudioFilePlayerDsdOutputX& player)
{
    // Both conditions are needed: a seek can have left the pool while its silent pause is still
    // running. Requests are carried out by the render thread, so call this only while one is
    // running; a timeout comes back as false.
    return waitFor([&] { return player.getPendingRequestCount() == 0 && !player.isSettling(); });
}

TEST(DsdPlayerThreads, LocateDuringAScan)
{
    // Declared before the player, so the input and the listener are destroyed after it; the render
    // thread, declared last, goes first.
    PlayerTestInput input(dsdSpec(60.0));
    RecordingListener listener;
    CAudioFilePlayerDsdOutputX player(2, &listener);
    player.addListener(&listener);
    player.setOutputSampleRate(static_cast<float>(kDsd64));
    player.attachInput(&input);
    RenderThread render(player, 2, 4096, kDsd64, 2.0);
    render.start();
    player.play();
    // The fixed seed repeats the same pauses and targets in every run; only the interleaving of
    // the threads differs.
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        if (i % 2 == 0)
            player.fastForward();
        else
            player.rewind();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 8));
        // Targets keep 5 s from the start and 10 s from the end of the 60 s input, so a scan has
        // room in either direction.
        const double target = std::uniform_real_distribution<double>(5.0, 50.0)(random);
        player.locate(target); // during a scan: at once
        EXPECT_NEAR(player.getPosition(), target, 0.25);
    }
    // Leaving a scan sets the state within the call, so it is checked without waiting, unlike a
    // play from rest.
    player.play();
    EXPECT_EQ(player.getState(), 1);
    render.stop();
    EXPECT_EQ(player.getLateStopCount(), 0u);
}

TEST(DsdPlayerThreads, ForwardAuditionEndingDuringAStop)
{
    PlayerTestInput input(dsdSpec(10.0));
    RecordingListener listener;
    CAudioFilePlayerDsdOutputX player(2, &listener);
    player.addListener(&listener);
    player.setOutputSampleRate(static_cast<float>(kDsd64));
    player.attachInput(&input);
    RenderThread render(player, 2, 4096, kDsd64, 4.0);
    render.start();
    std::mt19937 random(11);
    for (int i = 0; i < 12; ++i) {
        player.locate(9.8); // 0.2 s before the end: the audition ends almost at once
        ASSERT_TRUE(settled(player));
        player.auditionForward();
        // A pause of 5 to 24 ms moves the point at which the stop meets the audition from round to
        // round.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 20));
        player.stop();
        // State 0 alone proves little, as it also shows while a request is still queued.
        ASSERT_TRUE(waitFor([&] { return player.getState() == 0 && player.getPendingRequestCount() == 0; }));
        // An audition returns to where it began, and that seek may still be settling after the
        // state is 0.
        ASSERT_TRUE(settled(player));
    }
    // Each round ends with a notice (the audition's end, or the stop's); the player thread raises them.
    EXPECT_TRUE(waitFor([&] { return listener.stopped.load() + listener.didStop.load() >= 12; }));
    render.stop();
    EXPECT_EQ(player.getState(), 0);
}

TEST(DsdPlayerThreads, QualityAndRateChangesWhileRendering)
{
    for (bool pcm : {false, true}) {
        PlayerTestInput input(pcm ? PlayerTestInput::Spec().withTracks({44100 * 30}) : dsdSpec(30.0));
        RecordingListener listener;
        CAudioFilePlayerDsdOutputX player(2, &listener);
        player.addListener(&listener);
        player.setOutputSampleRate(static_cast<float>(kDsd64));
        player.attachInput(&input);
        // Queued before any rendering, so this play waits in the pool until the render thread
        // starts.
        player.play();
        RenderThread render(player, 2, 4096, kDsd64, 2.0);
        render.start();
        const float rates[] = {5644800.0f, 2822400.0f, 11289600.0f, 2822400.0f};
        for (int i = 0; i < 6; ++i) {
            // Even passes set the quality (on, off, on for i = 0, 2, 4); odd ones set the rate, i
            // = 1, 3, 5 taking rates[0], [1] and [2].
            if (i % 2 == 0)
                player.setHighQuality(i % 4 == 0);
            else
                EXPECT_EQ(player.setOutputSampleRate(rates[i / 2 % 4]), rates[i / 2 % 4]);
            EXPECT_TRUE(player.isThreadRunning());
            // Asked again after each change, so the final check holds whether or not the change
            // ended playback.
            player.play();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        EXPECT_TRUE(waitFor([&] { return player.getState() == 1; }));
        render.stop();
        EXPECT_EQ(player.getLateStopCount(), 0u);
    }
}

TEST(DsdPlayerThreads, TransportOperationsWhileRendering)
{
    PlayerTestInput input(
        dsdSpec(8.0).withTracks({static_cast<int64_t>(kDsd64 * 3), static_cast<int64_t>(kDsd64 * 5)}));
    RecordingListener listener;
    CAudioFilePlayerDsdOutputX player(2, &listener);
    player.addListener(&listener);
    // Set before the input is attached and rendering starts, so no other thread can be reading the
    // callback while it is assigned.
    listener.onNextTrack = [&](CAudioFileTransport*) { player.nextInputTrack(); };
    player.setOutputSampleRate(static_cast<float>(kDsd64));
    player.attachInput(&input);
    RenderThread render(player, 2, 4096, kDsd64, 2.0);
    render.start();
    EXPECT_GE(randomTransportOperations(player, std::chrono::milliseconds(1500), 100, 3), 100);
    // Whatever happened, a stop takes effect and the player comes to rest.
    player.stop();
    // The render thread must still be running here, because it carries out the stop; the result is
    // kept so that a failure can print the player's state.
    const bool rest = waitFor([&] { return player.getState() == 0 && player.getPendingRequestCount() == 0; });
    EXPECT_TRUE(rest);
    if (!rest)
        ADD_FAILURE() << "state " << player.getState() << " pending " << player.getPendingRequestCount() << " settling "
                      << player.isSettling() << " prefilling " << player.isPrefilling() << " fill "
                      << player.getBufferFillPercent() << " muted " << player.isOutputMuted() << " running "
                      << player.isThreadRunning() << " position " << player.getPosition() << " track "
                      << player.getCurrentTrack();
    render.stop();
    player.detachInput();
    EXPECT_FALSE(player.isThreadRunning());
}

} // namespace
