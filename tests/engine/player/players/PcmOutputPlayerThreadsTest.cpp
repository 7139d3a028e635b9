// The PCM-output player under three threads, as the host, the player thread and the device drive it: the main
// thread loops over every transport operation while a render thread plays, and the quality and the rate change
// while a slow input is being read. Run under ThreadSanitizer in CI.
#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"

#include "engine/dsp/dynamics/CDynamicControl.h"
#include "tests/engine/player/support/PlayerTestHarness.h"
#include "tests/engine/player/support/PlayerTestInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

using namespace playertest;

namespace
{

using Clock = std::chrono::steady_clock;

TEST(PcmPlayerThreads, TransportOperationsWhileRendering)
{
    // The input outlives the player (the host detaches before it closes its song reader).
    PlayerTestInput input(
        PlayerTestInput::Spec().withTracks({44100 * 4, 44100 * 3, 44100 * 5}).withMarkers({0, 44100 * 2, 44100 * 6}));
    RecordingListener listener;
    CAudioFilePlayerPcmOutputX player(2, &listener);
    player.addListener(&listener);
    // As the host does for a gapless group: move on when the next track approaches.
    listener.onNextTrack = [&](CAudioFileTransport*) { player.nextInputTrack(); };
    player.attachInput(&input);
    RenderThread render(player, 2, 512, 44100.0, 8.0);
    render.start();

    EXPECT_GE(randomTransportOperations(player, std::chrono::milliseconds(1500), 100, 1234), 100);
    // On a slow machine (sanitizers) every operation can come before the ring has filled again; once they stop,
    // the render thread that ran beside them goes on to render audio.
    player.play();
    EXPECT_TRUE(waitFor([&] { return render.renderedFrames() > 0; }));

    // Whatever happened, the player still plays exactly from a chosen position.
    player.stop();
    render.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // an audition end the render posted is carried out
    player.setCurrentTrack(0);
    player.getDynamicControl()->setGainDb(0.0f);
    PcmRenderer r(player, 2, 512);
    for (int i = 0; i < 10; ++i)
        r.renderBlock(); // stopped: the chain glides back to unity gain on silence
    player.locate(1.0);
    player.play();
    r.renderFrames(8192);
    // When the stop above cut the music off, the music after it fades in over the first frames; otherwise it
    // starts as it is. Either way every frame is the chosen one.
    const auto ramp = static_cast<int64_t>(44100.0f * CAudioFilePlayerPcmOutputX::kJumpRampSeconds);
    int64_t errors = 0;
    int64_t fadedErrors = 0;
    for (int64_t i = 0; i < 8192; ++i) {
        const float source = PlayerTestInput::rampSample(44100 + i, 0);
        const float faded = i < ramp ? source * (static_cast<float>(i + 1) / static_cast<float>(ramp + 1)) : source;
        errors += r.channel(0)[i] != source;
        fadedErrors += r.channel(0)[i] != faded;
    }
    EXPECT_EQ(std::min(errors, fadedErrors), 0);
}

TEST(PcmPlayerThreads, QualityAndRateChangesWhileASlowFillRuns)
{
    PlayerTestInput input(PlayerTestInput::Spec().withTracks({44100 * 30}).withReadDelayUs(4000));
    RecordingListener listener;
    CAudioFilePlayerPcmOutputX player(2, &listener);
    player.addListener(&listener);
    player.attachInput(&input);
    player.play();
    RenderThread render(player, 2, 480, 48000.0, 8.0);
    render.start();
    const float rates[] = {48000.0f, 96000.0f, 44100.0f, 88200.0f};
    for (int i = 0; i < 8; ++i) {
        const auto before = Clock::now();
        if (i % 2 == 0)
            player.setHighQuality(i % 4 == 0);
        else
            EXPECT_EQ(player.setOutputSampleRate(rates[i / 2 % 4]), rates[i / 2 % 4]);
        // A stop waits for the fill in progress (one slow read), never for the thread to be cancelled.
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - before).count(), 1.0);
        EXPECT_TRUE(player.isThreadRunning());
        EXPECT_EQ(player.getState(), 0);
        player.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // After the last change it plays again once the slow input has prefilled the ring.
    EXPECT_TRUE(waitFor([&] { return render.renderedFrames() > 0; }));
    render.stop();
    EXPECT_EQ(player.getLateStopCount(), 0u);
}

} // namespace
