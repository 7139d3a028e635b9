// The DSD player's control: noiseless mute, gain listeners, the forced short fade-out and activity.
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"
#include "engine/dsp/dynamics/CDsdPlayerDynamicControl.h"
#include "engine/dsp/dynamics/CFadeControl.h"
#include "engine/dsp/dynamics/CNoiselessMuteController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Stores each reported gain in call order, so a test can check both the values and how many
// notifications came. It has no lock of its own, so read gains when no other thread is changing
// the control.
struct RecordingListener : CDynamicControlListener {
    std::vector<float> gains;
    void onGainChanged(float db) override { gains.push_back(db); }
};

// Runs DC 1.0 through processWithMute; returns channel 0 and records the block activities.
std::vector<float> runDsdDc(CDsdPlayerDynamicControl& c, size_t total, uint32_t block,
                            std::vector<int>* activities = nullptr)
{
    std::vector<float> out;
    std::vector<float> l, r;
    while (out.size() < total) {
        // The last block is cut to what is left, so exactly total samples run: 4410 samples with a
        // block of 8192 make one call of 4410.
        const auto n = static_cast<uint32_t>(std::min<size_t>(block, total - out.size()));
        // Processing works in place, so both planes must be refilled with 1.0 before each call;
        // the output samples then are the applied gain itself.
        l.assign(n, 1.0f);
        r.assign(n, 1.0f);
        float* planes[2] = {l.data(), r.data()};
        // Starts at a value that none of the tests expect, so a call that fails to set the
        // activity shows up in the recorded list.
        int activity = -1;
        EXPECT_EQ(c.processWithMute(planes, activity, n), n);
        if (activities)
            activities->push_back(activity);
        out.insert(out.end(), l.begin(), l.end());
    }
    return out;
}

// A control that plays at unity: rate set, volume ramp settled, a long song.
void settle(CDsdPlayerDynamicControl& c, uint64_t rate)
{
    c.setSampleRate(rate);
    // A short fade-out is forced even when none is asked for, so the song's end must lie far
    // beyond what a test plays.
    c.setFadeSongLength(3600.0);
    c.setFade(0, 0, 0.0f, 0.0f);
    c.setMuteNow(false);
    // A tenth of a second is twice the 50 ms ramp: 282240 samples against 141120 at the DSD rate,
    // 4410 against 2205 at 44100.
    runDsdDc(c, rate / 10, 8192);
}
} // namespace

TEST(DynamicMute, NewControlIsSilentAndInactive)
{
    CDsdPlayerDynamicControl c(2);
    EXPECT_EQ(c.getMuteState(), CNoiselessMuteController::Muted);
    EXPECT_EQ(c.getActivity(), 0);
    std::vector<int> activities;
    const std::vector<float> g = runDsdDc(c, 4096, 1024, &activities);
    for (float v : g)
        ASSERT_EQ(v, 0.0f);
    for (int a : activities)
        EXPECT_EQ(a, 0);
    EXPECT_EQ(c.getMuteRampSeconds(), 0.05);
}

TEST(DynamicMute, UnmuteRampAtDsdRateHasNoClick)
{
    CDsdPlayerDynamicControl c(2);
    settle(c, 2822400);
    // Jumping to muted first puts the following ramp at gain zero, which is why g[0] must be
    // exactly 0.
    c.setMuteNow(true);
    c.setMuteRamped(false);
    EXPECT_EQ(c.getMuteState(), CNoiselessMuteController::Unmuting);
    std::vector<int> activities;
    const std::vector<float> g = runDsdDc(c, 150000, 4000, &activities);
    // One ramp step is about 7.1e-6, so the 1e-4 tolerance below allows for float drift while
    // still catching an audible jump.
    const double step = 1.0 / 141120;
    EXPECT_EQ(g[0], 0.0f);
    for (size_t n = 1; n < g.size(); ++n) {
        // The fade routine accumulates its gain in float: allow its drift at block boundaries.
        ASSERT_LE(g[n] - g[n - 1], step + 1e-4) << n;
        ASSERT_GE(g[n], g[n - 1] - 1e-4) << n;
    }
    EXPECT_NEAR(g[70560], 0.5, 1e-3);
    EXPECT_NEAR(g[141119], 1.0, 1e-3);
    EXPECT_EQ(c.getMuteState(), CNoiselessMuteController::Playing);
    // 141120 / 4000: the 36th block completes the ramp and reports 1; later blocks have nothing to do.
    EXPECT_EQ(activities[0], 1);
    EXPECT_EQ(activities[35], 1);
    // The 38th and last block holds the remaining 2000 samples and lies wholly after the ramp.
    EXPECT_EQ(activities.back(), 2);
}

TEST(DynamicMute, ReversingARampMirrorsThePosition)
{
    CNoiselessMuteController m(2);
    // No rate has been set yet, so the controller starts with 0.05 s at 2822400.
    EXPECT_EQ(m.getRampLength(), 141120u);
    m.setMuteNow(false);
    m.setMuteRamped(true);
    std::vector<float> l(40000, 1.0f), r(40000, 1.0f);
    float* planes[2] = {l.data(), r.data()};
    m.process(planes, 40000);
    EXPECT_EQ(m.getRampPosition(), 40000u);
    m.setMuteRamped(false);
    EXPECT_EQ(m.getState(), CNoiselessMuteController::Unmuting);
    // Reversing replaces the position by length minus position: 141120 - 40000 = 101120. The
    // unmute gain 101120 / 141120, about 0.717, equals the mute gain 1 - 40000 / 141120, so the
    // level does not jump.
    EXPECT_EQ(m.getRampPosition(), 101120u);
    // The gain continues from where it was.
    std::vector<float> l2(10, 1.0f), r2(10, 1.0f);
    float* next[2] = {l2.data(), r2.data()};
    m.process(next, 10);
    const double gain = 1.0 - 40000.0 / 141120;
    EXPECT_NEAR(l2[0], gain, 1e-5);
    // The tolerance is wider than for l2[0] because this sample comes at the end of 40000
    // accumulated float steps.
    EXPECT_NEAR(l[39999], gain, 5e-4);
    m.setMuteNow(false);
    EXPECT_EQ(m.getState(), CNoiselessMuteController::Playing);
    // An immediate change ends a running ramp and also clears its position.
    EXPECT_EQ(m.getRampPosition(), 0u);
    m.setSampleRate(44100);
    EXPECT_EQ(m.getRampLength(), 2205u);
}

TEST(DynamicMute, MuteAndUnmuteBetweenOddBlocksStayContinuous)
{
    CDsdPlayerDynamicControl c(2);
    settle(c, 44100);
    const double step = 1.0 / 2205;
    std::vector<float> all;
    // Each block covers 777 of the 2205 ramp samples, so ramps are reversed midway. Two mutes in a
    // row reach 1 - 1554 / 2205, about 0.295, and the two unmutes after them climb back to unity.
    const bool toggles[] = {true, false, true, true, false, false, true, false};
    for (bool mute : toggles) {
        c.setMuteRamped(mute);
        const std::vector<float> g = runDsdDc(c, 777, 777);
        // Joining the blocks lets the check below cover the seams between calls as well as the
        // samples inside them.
        all.insert(all.end(), g.begin(), g.end());
    }
    for (size_t n = 1; n < all.size(); ++n)
        ASSERT_LE(std::abs(all[n] - all[n - 1]), step * 1.01 + 1e-6) << n;
    // Mute completed: the next block is all zeros.
    c.setMuteRamped(true);
    runDsdDc(c, 3000, 1000);
    EXPECT_EQ(c.getMuteState(), CNoiselessMuteController::Muted);
    for (float v : runDsdDc(c, 100, 100))
        ASSERT_EQ(v, 0.0f);
}

TEST(DynamicDsdControl, ListenersReceiveTheTotalGain)
{
    CDsdPlayerDynamicControl c(2);
    RecordingListener a, b;
    c.addListener(&a);
    c.addListener(&b);
    // Moves the volume away from its start value, so the call under test is a real change; the
    // lists are then cleared to count from zero.
    c.setVolumeDb(-3.0f);
    a.gains.clear();
    b.gains.clear();
    EXPECT_EQ(c.setVolumeDb(1.0f), 1.0f);
    ASSERT_EQ(a.gains.size(), 1u);
    EXPECT_EQ(a.gains[0], 1.0f);
    EXPECT_EQ(b.gains, a.gains);
    c.setVolumeDb(1.0f);
    // Setting the same value again notifies nobody.
    EXPECT_EQ(a.gains.size(), 1u);
    c.setTrimDb(-2.0f);
    // Listeners get the sum of volume, trim and gain: 1 - 2 = -1 here, then 1 - 2 + 4 = 3 below.
    EXPECT_EQ(a.gains.back(), -1.0f);
    c.setGainDb(4.0f);
    EXPECT_EQ(a.gains.back(), 3.0f);
    EXPECT_EQ(c.getGainDb(), 4.0f);
    c.setGainDb(4.0f);
    EXPECT_EQ(a.gains.size(), 3u);
}

// The direct DSD converter filters only while the total gain is above 0 dB.
TEST(DynamicDsdControl, DirectConverterFollowsTheTotalGain)
{
    CDsdPlayerDynamicControl c(2);
    CFsConverterDsdDirect converter(2, false);
    c.addListener(&converter);
    EXPECT_EQ(converter.getDelay(), 0);
    c.setVolumeDb(1.0f);
    EXPECT_GT(converter.getDelay(), 0);
    c.setTrimDb(-1.0f);
    // The total is exactly 0 dB here, which must count as not above it.
    EXPECT_EQ(converter.getDelay(), 0);
    c.setGainDb(0.5f);
    EXPECT_GT(converter.getDelay(), 0);
    c.removeListener(&converter);
    c.setGainDb(-3.0f);
    // The total is now -3 dB, but the removed converter still holds the 0.5 dB it was last told
    // and goes on filtering.
    EXPECT_GT(converter.getDelay(), 0);
}

// A listener that takes its time (or waits for something) must not hold up the audio thread: listeners are called
// after the chain lock is released, so blocks go on while one is being told.
TEST(DynamicDsdControlThreads, SlowListenerDoesNotHoldUpTheBlocks)
{
    struct WaitingListener : CDynamicControlListener {
        std::atomic<bool> inside{false};
        std::atomic<bool> release{false};
        void onGainChanged(float) override
        {
            inside = true;
            // The deadline keeps a failure from hanging the test: if blocks had to wait for the
            // listener, they would be held for about 5 s and miss the 2 s limit below.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!release.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    CDsdPlayerDynamicControl c(2);
    settle(c, 44100);
    WaitingListener listener;
    c.addListener(&listener);
    std::thread control([&] { c.setVolumeDb(-6.0f); });
    // Timing must not start until the control thread is known to be inside the callback.
    while (!listener.inside.load())
        std::this_thread::yield();
    // The control thread is inside the listener call: blocks still run, and promptly.
    const auto start = std::chrono::steady_clock::now();
    runDsdDc(c, 4410, 441);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(listener.release.load());
    listener.release = true;
    control.join();
    EXPECT_LT(std::chrono::duration<double>(took).count(), 2.0);
    EXPECT_EQ(c.getVolumeDb(), -6.0f);
    c.removeListener(&listener);
}

TEST(DynamicDsdControl, RemoveListenerRemovesEveryEntry)
{
    CDsdPlayerDynamicControl c(2);
    RecordingListener a, b;
    c.addListener(&a);
    c.addListener(&b);
    c.addListener(&a);
    c.setGainDb(1.0f);
    // A listener added twice is called twice for one change.
    EXPECT_EQ(a.gains.size(), 2u);
    c.removeListener(&a);
    c.setGainDb(2.0f);
    // One removal dropped both entries, so the count stays at 2, while b has received both
    // changes.
    EXPECT_EQ(a.gains.size(), 2u);
    EXPECT_EQ(b.gains.size(), 2u);
}

TEST(DynamicDsdControl, ShortFadeOutForcedButNotReported)
{
    CDsdPlayerDynamicControl c(2);
    c.setSampleRate(2822400);
    c.setFadeSongLength(600.0);
    c.setFade(0, 0, 0.0f, 0.0f);
    int inType, outType;
    float in, out;
    c.getFade(inType, in, outType, out);
    // getFade returns what was asked for; the fade control underneath holds the forced type 1 fade
    // of 0.05 s, or 141120 samples.
    EXPECT_EQ(outType, 0);
    EXPECT_EQ(out, 0.0f);
    EXPECT_EQ(c.getFadeControl().getFadeOutType(), 1);
    EXPECT_EQ(c.getFadeControl().getFadeOutLength(), 141120);
    c.setFade(1, 2, 1.0f, 2.0f);
    c.getFade(inType, in, outType, out);
    EXPECT_EQ(outType, 2);
    EXPECT_FLOAT_EQ(out, 2.0f);
    EXPECT_EQ(c.getFadeControl().getFadeOutLength(), 2 * 2822400);
}

TEST(DynamicDsdControl, SongOfUnknownLengthIsNotSilenced)
{
    CDsdPlayerDynamicControl c(2);
    c.setSampleRate(2822400);
    c.setFade(0, 0, 0.0f, 0.0f);
    c.setFadeSongLength(0.0);
    c.setMuteNow(false);
    // 400000 samples run well past the 141120 of the opening volume rise, so the last one must be
    // at unity.
    const std::vector<float> g = runDsdDc(c, 400000, 65536);
    EXPECT_EQ(g.back(), 1.0f);
    EXPECT_NE(c.getActivity(), 0);
}

TEST(DynamicDsdControl, ActivityFollowsMuteAndTheChain)
{
    CDsdPlayerDynamicControl c(2);
    settle(c, 2822400);
    // Activity 2 means the stream may pass through unchanged, 1 that it must be processed, and 0
    // that the output is silent.
    EXPECT_EQ(c.getActivity(), 2);
    // A non-flat equaliser must not be dropped by passing the stream through.
    c.setEqBandGain(3, 6.0f);
    EXPECT_EQ(c.getActivity(), 1);
    c.setEqBandGain(3, 0.0f);
    EXPECT_EQ(c.getActivity(), 2);
    c.setMuteRamped(true);
    EXPECT_EQ(c.getActivity(), 1);
    c.setMuteNow(true);
    EXPECT_EQ(c.getActivity(), 0);
    // The block during which the activity changes reports 1.
    c.setMuteNow(false);
    c.setFadeSongLength(0.2);
    c.setFade(0, 1, 0.0f, 0.1f);
    // Settling has already advanced the song position, so it is put back to the start.
    c.setFadePosition(0.0);
    std::vector<int> activities;
    // Four blocks of 141120 samples end exactly at the song's 564480, so the fifth, of 10000, lies
    // wholly past the fade-out.
    runDsdDc(c, 2822400 / 5 + 10000, 2822400 / 20, &activities);
    EXPECT_EQ(activities.back(), 0);
}

TEST(DynamicMuteThreads, RampsStayClickFreeWhileTheInterfaceToggles)
{
    CDsdPlayerDynamicControl c(2);
    settle(c, 44100);
    std::atomic<bool> done{false};
    std::atomic<bool> started{false};
    std::vector<float> all;
    std::thread audio([&] {
        // Holds the audio back until the first toggle, so the blocks overlap the changes.
        while (!started.load())
            std::this_thread::yield();
        for (int block = 0; block < 2000; ++block) {
            const std::vector<float> g = runDsdDc(c, 301, 301);
            all.insert(all.end(), g.begin(), g.end());
        }
        done = true;
    });
    RecordingListener listener;
    for (int i = 0; !done.load(); ++i) {
        c.setMuteRamped(i % 2 == 0);
        c.setVolumeDb(i % 3 == 0 ? -6.0f : 0.0f);
        c.addListener(&listener);
        c.removeListener(&listener);
        started = true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The joined thread no longer writes to all, so it can be read without a lock.
    audio.join();
    // The mute ramp and the volume glide each move at most 1/2205 per sample.
    const double bound = 2.0 / 2205 + 1e-5;
    for (size_t n = 1; n < all.size(); ++n)
        ASSERT_LE(std::abs(all[n] - all[n - 1]), bound) << n;
    // Volume alone goes no lower than -6 dB, about 0.501, so a value under 0.5 proves that mute
    // ramps really ran.
    EXPECT_LT(*std::min_element(all.begin(), all.end()), 0.5f);
}
