// The DSD-output player against synthetic DSD and PCM inputs, rendered block by block as the device does: the
// source's bytes pass through bit for bit, every start, stop and seek happens behind the 50 ms mute with a 70 ms
// settling pause after a seek, auditions, the end of the input (normal and early), a gain change switching to
// re-modulation, a PCM source modulated at the right level, a pool that never loses a request, and a player thread
// that looks again by itself while a play waits and rests once stopped.
#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"

#include "engine/player/strategies/CAudioFilePlayerDsdOutputDsdBuffering.h"
#include "engine/player/strategies/CAudioFilePlayerDsdOutputPcmBuffering.h"
#include "tests/engine/dsp/realtime/SignalFit.h"
#include "tests/engine/player/support/PlayerTestHarness.h"
#include "tests/engine/player/support/PlayerTestInput.h"

#include "engine/dsp/dynamics/CDynamicControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace playertest;

namespace
{

constexpr double kDsd64 = 2822400.0;
constexpr int64_t kBlock = 4096; // one-bit samples per block: 512 bytes

class DsdPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player = std::make_unique<CAudioFilePlayerDsdOutputX>(2, &listener);
        player->addListener(&listener);
        player->setOutputSampleRate(static_cast<float>(kDsd64));
    }
    void TearDown() override { player.reset(); }

    PlayerTestInput& attach(PlayerTestInput::Spec spec)
    {
        auto next = std::make_unique<PlayerTestInput>(std::move(spec));
        player->attachInput(next.get());
        input = std::move(next);
        return *input;
    }
    PlayerTestInput& attachDsd(double seconds)
    {
        return attach(
            PlayerTestInput::Spec().withRate(2822400).withBits(1).withTracks({static_cast<int64_t>(kDsd64 * seconds)}));
    }

    static std::vector<uint8_t> source(int64_t firstByte, int64_t count, unsigned ch)
    {
        std::vector<uint8_t> out(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i)
            out[static_cast<size_t>(i)] = PlayerTestInput::dsdPatternByte(firstByte + i, ch);
        return out;
    }
    // Offset of the output against the source, found where source byte `at` (and the 63 after it) appear.
    static int64_t alignment(DsdRenderer& r, int64_t at, size_t from = 0)
    {
        const int64_t found = findBytes(r.channel(0), source(at, 64, 0), from);
        return found < 0 ? INT64_MIN : found - at;
    }
    // Source bytes [first, last) that do not come out at their place (both channels).
    static int64_t byteErrors(DsdRenderer& r, int64_t offset, int64_t first, int64_t last)
    {
        int64_t errors = 0;
        for (int64_t b = first; b < last; ++b)
            for (unsigned ch = 0; ch < 2; ++ch) {
                const auto at = static_cast<size_t>(b + offset);
                errors += at >= r.channel(ch).size() || r.channel(ch)[at] != PlayerTestInput::dsdPatternByte(b, ch);
            }
        return errors;
    }
    static int64_t bytesPer(double seconds) { return static_cast<int64_t>(kDsd64 * seconds / 8); }

    RecordingListener listener;
    std::unique_ptr<CAudioFilePlayerDsdOutputX> player;
    std::unique_ptr<PlayerTestInput> input;
};

TEST_F(DsdPlayer, WithoutAThreadTheOutputIsTheSilencePattern)
{
    EXPECT_EQ(player->getState(), 0);
    EXPECT_FALSE(player->isActive());
    DsdRenderer r(*player, 2, kBlock);
    EXPECT_EQ(r.renderBlock(), 0);
    for (unsigned ch = 0; ch < 2; ++ch)
        for (uint8_t b : r.channel(ch))
            ASSERT_EQ(b, 0x96);
    EXPECT_EQ(player->getSettleLength(), 197568u);
}

TEST_F(DsdPlayer, ADsdSourceAtTheOutputRatePassesBitForBit)
{
    attachDsd(1.0);
    EXPECT_NE(dynamic_cast<const CAudioFilePlayerDsdOutputDsdBuffering*>(player->getStrategy()), nullptr);
    player->play();
    EXPECT_EQ(player->getState(), 0); // playing starts when the render thread carries out the request
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    EXPECT_EQ(r.channel(0).front(), 0x96); // silent until prefilled and unmuted
    const int64_t offset = alignment(r, bytesPer(0.3));
    ASSERT_NE(offset, INT64_MIN);
    EXPECT_GT(offset, 0);
    // After the unmute ramp and before the fade-out at the song's end, every byte is the source's own.
    EXPECT_EQ(byteErrors(r, offset, bytesPer(0.1), bytesPer(0.9)), 0);
    EXPECT_EQ(player->getState(), 0);
    EXPECT_DOUBLE_EQ(player->getPosition(), 0.0); // rewound at the end
    EXPECT_EQ(listener.didStop.load(), 0);
    for (auto id : listener.threads())
        EXPECT_NE(id, std::this_thread::get_id()); // events come from the player thread, not the render thread
}

TEST_F(DsdPlayer, StopRampsToSilenceThenTellsTheListener)
{
    attachDsd(2.0);
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.3));
    const double before = player->getPosition();
    const size_t stopAt = r.channel(0).size();
    player->stop();
    ASSERT_TRUE(r.renderUntil([&] { return listener.didStop.load() > 0; }));
    EXPECT_EQ(player->getState(), 0);
    EXPECT_NEAR(player->getPosition(), before, 0.1); // no relocation: only the ramp played on
    // The ramp lasts 50 ms; then the channels play the silence pattern.
    const size_t rampEnd = stopAt + static_cast<size_t>(bytesPer(0.06)) + 1024 + 2048;
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.05));
    ASSERT_LT(rampEnd, r.channel(0).size());
    for (size_t i = rampEnd; i < r.channel(0).size(); ++i)
        ASSERT_EQ(r.channel(0)[i], 0x96) << i;
    EXPECT_TRUE(player->isOutputMuted());
}

TEST_F(DsdPlayer, LocateWhilePlayingMutesSettlesAndResumesAtTheExactByte)
{
    attachDsd(2.0);
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.2));
    EXPECT_NEAR(player->locate(1.25), 1.25, 1e-9); // shown at once
    const size_t requestAt = r.channel(0).size();
    ASSERT_TRUE(r.renderUntil([&] { return player->isSettling(); }));
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1 && r.reportedSamples() > 0; }));
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.4));
    const int64_t offset = alignment(r, bytesPer(1.5), requestAt);
    ASSERT_NE(offset, INT64_MIN);
    EXPECT_EQ(byteErrors(r, offset, bytesPer(1.35), bytesPer(1.55)), 0);
    // Between the request and the new audio: the 50 ms ramp, then at least 70 ms of the silence pattern.
    size_t run = 0, longest = 0;
    for (size_t i = requestAt; i < static_cast<size_t>(offset + bytesPer(1.25)); ++i) {
        run = r.channel(0)[i] == 0x96 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, static_cast<size_t>(bytesPer(0.07)));
    EXPECT_EQ(listener.didStop.load(), 0);
}

TEST_F(DsdPlayer, TwoQueuedLocatesCarryOutOnlyTheSecond)
{
    auto& in = attachDsd(3.0);
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));
    const uint64_t seeks = in.getSeekCount();
    player->locate(1.0);
    player->locate(2.0);
    EXPECT_NEAR(player->getPosition(), 2.0, 1e-9);
    ASSERT_TRUE(r.renderUntil([&] { return player->isSettling(); }));
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));
    EXPECT_EQ(in.getSeekCount() - seeks, 1u);
    EXPECT_NEAR(player->getPosition(), 2.0, 0.05);
}

TEST_F(DsdPlayer, StopAndRewindIsASeekToTheStartWithoutTheStopNotice)
{
    attachDsd(2.0);
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.3));
    player->stopAndRewind();
    EXPECT_DOUBLE_EQ(player->getPosition(), 0.0);
    ASSERT_TRUE(r.renderUntil([&] { return player->getPendingRequestCount() == 0 && !player->isSettling(); }));
    EXPECT_EQ(player->getState(), 0);
    EXPECT_DOUBLE_EQ(player->getPosition(), 0.0);
    EXPECT_EQ(listener.didStop.load(), 0); // the stop was superseded by the seek
    EXPECT_TRUE(player->isStoppedAtStart());
}

TEST_F(DsdPlayer, AuditionForwardNearTheEndPlaysWhatIsLeftAndReturns)
{
    attachDsd(3.0);
    player->locate(2.0);
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getPendingRequestCount() == 0 && !player->isSettling(); }));
    player->auditionForward();
    EXPECT_EQ(player->getState(), 100);
    EXPECT_FALSE(player->isActive());
    const size_t from = r.channel(0).size();
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    ASSERT_TRUE(r.renderUntil([&] { return !player->isSettling(); }));
    EXPECT_EQ(player->getState(), 0);
    EXPECT_NEAR(player->getPosition(), 2.0, 1e-6);
    // About a second of audio (the rest of the song) came out between silences.
    size_t audible = 0;
    for (size_t i = from; i < r.channel(0).size(); ++i)
        audible += r.channel(0)[i] != 0x96;
    EXPECT_NEAR(static_cast<double>(audible), static_cast<double>(bytesPer(1.0)), static_cast<double>(bytesPer(0.1)));
}

TEST_F(DsdPlayer, AuditionForwardLastsTwoSecondsWithItsRamp)
{
    attachDsd(5.0);
    player->locate(1.0);
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getPendingRequestCount() == 0 && !player->isSettling(); }));
    player->auditionForward();
    const size_t from = r.channel(0).size();
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    EXPECT_TRUE(player->isStoppedAtStart() == false);
    size_t audible = 0;
    for (size_t i = from; i < r.channel(0).size(); ++i)
        audible += r.channel(0)[i] != 0x96;
    // 1.95 s, plus the 50 ms fade-out and the player thread's response (up to a pass of its loop).
    EXPECT_GT(static_cast<double>(audible), static_cast<double>(bytesPer(1.95)));
    EXPECT_LT(static_cast<double>(audible), static_cast<double>(bytesPer(2.1)));
    ASSERT_TRUE(r.renderUntil([&] { return !player->isSettling() && player->getPendingRequestCount() == 0; }));
    EXPECT_NEAR(player->getPosition(), 1.0, 1e-6);
}

TEST_F(DsdPlayer, AuditionBackwardPlaysUpToThePositionAndStopsThere)
{
    attachDsd(3.0);
    player->locate(1.2);
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getPendingRequestCount() == 0 && !player->isSettling(); }));
    player->auditionBackward();
    EXPECT_EQ(player->getState(), 101);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    EXPECT_EQ(player->getState(), 0);
    EXPECT_NEAR(player->getPosition(), 1.2, 1e-3);
}

TEST_F(DsdPlayer, AnInputThatEndsEarlyPlaysWhatItDeliveredThenReportsTheEnd)
{
    attach(PlayerTestInput::Spec()
               .withRate(2822400)
               .withBits(1)
               .withTracks({static_cast<int64_t>(kDsd64)})
               .withAvailableFrames(static_cast<int64_t>(kDsd64 * 0.4)));
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return listener.endOfInput.load() > 0; }));
    const int64_t offset = alignment(r, bytesPer(0.2));
    ASSERT_NE(offset, INT64_MIN);
    // Everything delivered is played, up to its very last byte: bit for bit until the output stage's delay line
    // (1026 bytes) switches to re-modulation as the data runs out, the tail re-modulated, not dropped.
    const int64_t end = bytesPer(0.4);
    EXPECT_EQ(byteErrors(r, offset, bytesPer(0.1), end - 1026 - 512), 0);
    int64_t silent = 0;
    for (int64_t b = end - 1026; b < end; ++b)
        silent += r.channel(0)[static_cast<size_t>(b + offset)] == 0x96;
    EXPECT_LT(silent, 64);
    EXPECT_FALSE(player->hasInput());
}

// A PCM source (through the modulator) whose data ends early, as a PCM file cut short does: what it delivered
// plays, then the end is reported and the input let go, at 44.1 kHz (the light strategy) and at 96 kHz alike.
TEST_F(DsdPlayer, APcmSourceThatEndsEarlyReportsTheEnd)
{
    for (const uint32_t rate : {44100u, 96000u}) {
        SCOPED_TRACE(rate);
        listener.endOfInput.store(0);
        attach(PlayerTestInput::Spec()
                   .withRate(rate)
                   .withTracks({static_cast<int64_t>(rate)})
                   .withAvailableFrames(static_cast<int64_t>(rate * 0.3))
                   .withSample([rate](int64_t n, unsigned ch) {
                       return static_cast<float>(0.5 * std::sin(2.0 * signalfit::kPi * 1000.0 * n / rate + ch));
                   }));
        player->play();
        DsdRenderer r(*player, 2, kBlock);
        ASSERT_TRUE(r.renderUntil([&] { return listener.endOfInput.load() > 0; })) << "the end is never reported";
        EXPECT_FALSE(player->hasInput());
        // The delivered 0.3 s played: the output moves (DSD silence is a fixed byte) for about that long.
        int64_t moving = 0;
        for (size_t i = 1; i < r.channel(0).size(); ++i)
            moving += r.channel(0)[i] != 0x96 || r.channel(0)[i - 1] != 0x96;
        EXPECT_GT(static_cast<double>(moving), static_cast<double>(bytesPer(0.28)));
    }
}

TEST_F(DsdPlayer, AGainChangeSwitchesToRemodulation)
{
    attachDsd(2.0);
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.3));
    const int64_t offset = alignment(r, bytesPer(0.2));
    ASSERT_NE(offset, INT64_MIN);
    player->getDynamicControl()->setGainDb(-1.0f);
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.3));
    const int64_t last = static_cast<int64_t>(r.channel(0).size()) - offset;
    EXPECT_GT(byteErrors(r, offset, last - bytesPer(0.1), last), bytesPer(0.1));
}

TEST_F(DsdPlayer, APcmSourceIsModulatedSixDecibelsDown)
{
    constexpr double kTone = 1000.0;
    attach(PlayerTestInput::Spec().withTracks({44100}).withSample([](int64_t n, unsigned ch) {
        return static_cast<float>(0.5 * std::sin(2.0 * signalfit::kPi * kTone * n / 44100.0 + ch));
    }));
    EXPECT_NE(dynamic_cast<const CAudioFilePlayerDsdOutputPcmBuffering*>(player->getStrategy()), nullptr);
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));
    const size_t start = r.channel(0).size();
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.5));
    std::vector<float> bits;
    for (size_t i = start + static_cast<size_t>(bytesPer(0.1)); i < start + static_cast<size_t>(bytesPer(0.4)); ++i)
        for (int k = 7; k >= 0; --k)
            bits.push_back((r.channel(0)[i] >> k) & 1 ? 1.0f : -1.0f);
    const auto fit = signalfit::fitSine(bits, 0, bits.size(), kTone, kDsd64);
    EXPECT_NEAR(signalfit::toDb(fit.amplitude / 0.25), 0.0, 0.2); // -6 dB of 0.5 (light: -6.0 dB)
}

TEST_F(DsdPlayer, AFullPoolLosesNoRequest)
{
    auto& in = attachDsd(10.0);
    const uint64_t seeks = in.getSeekCount();
    for (int i = 1; i <= 300; ++i)
        player->locate(i * 0.025);
    EXPECT_LE(player->getPendingRequestCount(), CPlayerStatusPool::kMaxPending);
    EXPECT_NEAR(player->getPosition(), 7.5, 1e-9);
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getPendingRequestCount() == 0 && !player->isSettling(); }));
    EXPECT_NEAR(player->getPosition(), 7.5, 1e-6);
    EXPECT_GE(in.getSeekCount() - seeks, 1u);
}

TEST_F(DsdPlayer, PlayWhilePlayingLeavesTheOutputAlone)
{
    attachDsd(2.0);
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.2));
    player->play(); // must not mute what plays
    r.renderSamples(static_cast<int64_t>(kDsd64 * 0.2));
    const int64_t offset = alignment(r, bytesPer(0.15));
    ASSERT_NE(offset, INT64_MIN);
    EXPECT_EQ(byteErrors(r, offset, bytesPer(0.1), bytesPer(0.35)), 0);
}

TEST_F(DsdPlayer, FastForwardAndBackToPlay)
{
    attachDsd(20.0);
    player->play();
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));
    player->fastForward();
    EXPECT_EQ(player->getState(), 4);
    EXPECT_TRUE(player->isOutputMuted());
    ASSERT_TRUE(r.renderUntil([&] { return player->getPosition() > 6.0; }));
    player->play();
    EXPECT_EQ(player->getState(), 1);
    const double at = player->getPosition();
    EXPECT_GT(at, 6.0);
    player->rewind();
    EXPECT_EQ(player->getState(), 5);
    EXPECT_NEAR(player->getPosition(), at - 3.0, 0.01);
}

TEST_F(DsdPlayer, NewOutputRateSetsTheSettlingLength)
{
    attachDsd(1.0);
    EXPECT_FLOAT_EQ(player->setOutputSampleRate(5644800.0f), 5644800.0f);
    EXPECT_EQ(player->getSettleLength(), 395136u);
    EXPECT_EQ(player->getState(), 0);
    EXPECT_TRUE(player->isThreadRunning());
    EXPECT_TRUE(player->isConversionSupported());
}

// A play waits in the pool until the render thread carries it out, and before that the render thread hands the
// player thread the seek that every attach queues; it cannot wake a resting thread. So while a play waits the player
// thread looks again by itself (a rest begun just before the hand-over would hold the music back by up to half a
// second), and once stopped again it rests.
TEST_F(DsdPlayer, WhileAPlayWaitsThePlayerThreadLooksAgainAndStoppedItRests)
{
    auto& in = attachDsd(2.0);
    ASSERT_TRUE(waitFor([&] { return player->getRestWaitCount() > 0; })) << "stopped with its input read, it rests";
    const uint64_t polls = player->getIdlePollCount();
    const uint64_t seeks = in.getSeekCount();
    player->play();
    EXPECT_TRUE(waitFor([&] { return player->getIdlePollCount() > polls; })) << "a play waits: it looks again";
    DsdRenderer r(*player, 2, kBlock);
    ASSERT_TRUE(r.renderUntil([&] { return in.getSeekCount() > seeks; })) << "the seek handed over is carried out";
    ASSERT_TRUE(r.renderUntil([&] { return player->getState() == 1; }));

    player->stop();
    ASSERT_TRUE(r.renderUntil([&] { return listener.didStop.load() > 0; }));
    const uint64_t rests = player->getRestWaitCount();
    ASSERT_TRUE(waitFor([&] { return player->getRestWaitCount() > rests; })) << "stopped, it rests again";
    const uint64_t stoppedPolls = player->getIdlePollCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // twenty looks, if it still looked every 10 ms
    EXPECT_EQ(player->getIdlePollCount(), stoppedPolls) << "at rest the player thread does not look again by itself";
}

} // namespace
