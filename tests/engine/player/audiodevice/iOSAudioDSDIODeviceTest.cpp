/*
 * Runs the audio device against a PCM route set up by SessionRoute and checks what comes out at
 * the far end. Some tests capture the bytes written and compare them with a pattern computed from
 * frame number and channel, so a lost, repeated or swapped frame shows up as a mismatch. Others
 * use a test PCM that can refuse opens, fail transfers or run a clock of its own. Opening
 * configures the unit, start() installs the client and startOutputUnit() runs the output, and
 * these can be combined in different orders. Captures are read only after the device has been
 * destroyed.
 */
#include "engine/player/audiodevice/iOSAudioDSDIODevice.h"
#include "engine/player/audiodevice/iOSAudioDSDIODeviceType.h"

#include "tests/engine/player/audiodevice/DeviceTestSupport.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

using devicetest::channels;
using devicetest::framesWritten;
using devicetest::PatternClient;
using devicetest::SessionRoute;
using devicetest::waitFor;

// Plays until the unit has written `frames` more frames, twice (stop and start in between), then closes the
// device so that the file plugin has written everything.
void playTwoRuns(juce::iOSAudioDSDIODevice& device, uint64_t frames)
{
    // The ASSERT macros return from the enclosing function on failure, so this helper has to
    // return void.
    for (int run = 0; run < 2; ++run) {
        // Read before each start, so that the second run has to write its own frames and is not
        // satisfied by what the first one left in the count.
        const uint64_t before = framesWritten(device);
        device.startOutputUnit();
        ASSERT_TRUE(device.isOutputUnitRunning());
        ASSERT_TRUE(waitFor([&] { return framesWritten(device) >= before + frames; }));
        device.stopOutputUnit();
        ASSERT_FALSE(device.isOutputUnitRunning());
    }
}

TEST(iOSAudioDSDIODeviceThreads, PcmPatternReachesAlsaBitForBit)
{
    SessionRoute route;
    route.capture();
    // Declared before the device, as in the other tests: locals are destroyed in reverse order, so
    // if an ASSERT returns early the device goes first and cannot call a client that is already
    // gone.
    PatternClient client;
    auto device = std::make_unique<juce::iOSAudioDSDIODevice>();
    // 941 is neither a power of two nor one of the listed buffer sizes, but lies between 256 and
    // 4096, so it has to come through unrounded.
    ASSERT_EQ(device->open({}, channels({0, 1}), 96000.0, 941), "");
    EXPECT_EQ(device->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ(device->getCurrentBitDepth(), 32);
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 941);
    ASSERT_NE(device->getOutputUnit(), nullptr);
    EXPECT_EQ(device->getOutputUnit()->maximumFramesPerSlice(), 941u);
    device->start(&client);
    playTwoRuns(*device, 941 * 20);
    EXPECT_EQ(client.lastNumSamples.load(), 941) << "a block of 941 frames";
    const uint64_t frames = framesWritten(*device);
    // Holds only if each frame the client rendered was also written, with no silent block added
    // before, between or after the two runs. The output is stopped by now, so both counts stand
    // still.
    EXPECT_EQ(frames, client.frame);
    device.reset();

    const std::vector<uint8_t> bytes = route.captured();
    // A frame is 8 bytes: two channels of one 32-bit word each.
    ASSERT_EQ(bytes.size(), frames * 8);
    for (uint64_t k = 0; k < frames; ++k) {
        // Multiplying by 256 moves the sample up one byte, so the low byte of the word is zero: a
        // sample of 3 has to arrive as 768. The frame number runs on through both runs, so a gap
        // at the restart would shift the values that follow.
        ASSERT_EQ(testsupport::wordAt(bytes, 8 * k), devicetest::pcmValue(k, 0) * 256) << "frame " << k;
        ASSERT_EQ(testsupport::wordAt(bytes, 8 * k + 4), devicetest::pcmValue(k, 1) * 256) << "frame " << k;
    }
}

// Each PCM frame carries 16 DSD bits per channel, so hardwareRate is dsdRate / 16: 2822400 / 16 =
// 176400.
struct DopCase {
    const char* name;
    double dsdRate;
    double hardwareRate;
};

class iOSAudioDSDIODeviceDopThreads : public ::testing::TestWithParam<DopCase>
{
};

TEST_P(iOSAudioDSDIODeviceDopThreads, WordsCarryTheDsdBytesUnderAlternatingMarkers)
{
    const DopCase& c = GetParam();
    SessionRoute route;
    route.capture();
    PatternClient client;
    auto device = std::make_unique<juce::iOSAudioDSDIODevice>();
    ASSERT_EQ(device->open({}, channels({0, 1}), c.dsdRate, 512), "");
    // The session holds the PCM rate while the device reports the DSD rate to its caller; the two
    // must not be mixed up when durations or block sizes are computed.
    EXPECT_EQ(session::AudioSession::sharedInstance().sampleRate(), c.hardwareRate);
    EXPECT_EQ(device->getCurrentSampleRate(), c.dsdRate) << "16 x the ALSA rate";
    EXPECT_EQ(device->getCurrentBitDepth(), 1);
    EXPECT_EQ(device->getAvailableBufferSizes(), std::vector<int>{65536});
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 4096 * 16) << "4096 frames whatever was asked";
    device->start(&client);
    // The count is in PCM frames, not DSD bits: four blocks of 4096 per run, so the capture spans
    // several block borders and one restart.
    playTwoRuns(*device, 4096 * 4);
    EXPECT_EQ(client.lastNumSamples.load(), 4096 * 16) << "numSamples counts DSD bits per channel";
    const uint64_t frames = framesWritten(*device);
    device.reset();

    const std::vector<uint8_t> bytes = route.captured();
    ASSERT_EQ(bytes.size(), frames * 8);
    ASSERT_GT(frames, 4096u * 8);
    uint8_t previousMarker = 0;
    for (uint64_t k = 0; k < frames; ++k) {
        for (int ch = 0; ch < 2; ++ch) {
            // Frame k starts at byte 8 * k and channel ch lies 4 bytes further per channel: frame
            // 2, channel 1 starts at byte 20.
            const uint8_t* word = bytes.data() + 8 * k + 4 * static_cast<uint64_t>(ch);
            // The word is little-endian with the marker in its top byte. With marker 0x05, earlier
            // DSD byte 0x12 and later byte 0x34 the word is 0x05123400, stored as 00 34 12 05. The
            // earlier byte sits higher because DoP sends the older bits first.
            ASSERT_EQ(word[0], 0) << "low byte, frame " << k;
            ASSERT_EQ(word[1], devicetest::dsdByte(k, ch, 1)) << "later DSD byte, frame " << k;
            ASSERT_EQ(word[2], devicetest::dsdByte(k, ch, 0)) << "earlier DSD byte, frame " << k;
        }
        const uint8_t marker = bytes[8 * k + 3];
        ASSERT_EQ(bytes[8 * k + 7], marker) << "both channels share the marker, frame " << k;
        ASSERT_TRUE(marker == 0x05 || marker == 0xFA) << "frame " << k;
        // Either marker may come first here, since earlier tests in the same process may have left
        // the alternation at any point. Only the step from frame to frame is fixed; the death test
        // below pins the first marker.
        if (k > 0) {
            ASSERT_NE(marker, previousMarker) << "markers alternate across blocks and runs, frame " << k;
        }
        previousMarker = marker;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, iOSAudioDSDIODeviceDopThreads,
                         ::testing::Values(DopCase{"Dsd64", 2822400.0, 176400.0},
                                           DopCase{"Dsd128", 5644800.0, 352800.0},
                                           DopCase{"Dsd256", 11289600.0, 705600.0}),
                         testsupport::byName);

// The unit runs on for a moment before a client starts and after it stops: in 1-bit mode those blocks are DSD
// silence under the running markers, never zero words (which would drop the converter out of DSD).
TEST(iOSAudioDSDIODeviceThreads, WithoutAClientDopCarriesSilenceUnderAlternatingMarkers)
{
    SessionRoute route;
    route.capture();
    PatternClient client;
    auto device = std::make_unique<juce::iOSAudioDSDIODevice>();
    ASSERT_EQ(device->open({}, channels({0, 1}), 2822400.0, 512), "");
    // Started with no client installed, so the unit has to fill its blocks by itself.
    device->startOutputUnit();
    ASSERT_TRUE(waitFor([&] { return framesWritten(*device) >= 4096 * 2; }));
    // Taken before the client is installed, so frames below this count cannot hold client data. It
    // is a lower bound: silent blocks may still follow it before the first client block.
    const uint64_t idleFrames = framesWritten(*device);
    device->start(&client);
    ASSERT_TRUE(waitFor([&] { return framesWritten(*device) >= idleFrames + 4096 * 2; }));
    // Removes the client only; the output unit keeps running and has to go back to the silence
    // pattern.
    device->stop();
    const uint64_t stoppedAt = framesWritten(*device);
    ASSERT_TRUE(waitFor([&] { return framesWritten(*device) >= stoppedAt + 4096 * 2; }));
    device->stopOutputUnit();
    const uint64_t frames = framesWritten(*device);
    device.reset();

    const std::vector<uint8_t> bytes = route.captured();
    ASSERT_EQ(bytes.size(), frames * 8);
    uint64_t silentFrames = 0;
    for (uint64_t k = 0; k < frames; ++k) {
        const uint8_t marker = bytes[8 * k + 3];
        ASSERT_TRUE(marker == 0x05 || marker == 0xFA) << "frame " << k;
        ASSERT_EQ(bytes[8 * k + 7], marker) << "frame " << k;
        if (k > 0) {
            ASSERT_NE(marker, bytes[8 * (k - 1) + 3]) << "frame " << k;
        }
        bool silent = true;
        for (int ch = 0; ch < 2; ++ch) {
            const uint8_t* word = bytes.data() + 8 * k + 4 * static_cast<uint64_t>(ch);
            // 0x96 is 10010110 in binary, four ones and four zeros, so the one-bit stream averages
            // to zero. The marker byte is left out because it changes from frame to frame and is
            // checked above.
            silent = silent && word[0] == 0 && word[1] == 0x96 && word[2] == 0x96;
        }
        silentFrames += silent ? 1 : 0;
        // Only the frames counted while idle must be silent one by one. The exact frame at which
        // the client takes over or leaves depends on thread timing, so the rest is judged by the
        // totals below.
        if (k < idleFrames) {
            ASSERT_TRUE(silent) << "before the client starts, frame " << k;
        }
    }
    EXPECT_GE(silentFrames, idleFrames + 4096 * 2) << "the blocks after the stop are silence too";
    EXPECT_LT(silentFrames, frames) << "the client's blocks went out between";
}

// In a fresh process the very first DoP frame carries 0x05 (run in a re-executed child process).
void playFirstDopFrameAndExit()
{
    SessionRoute route;
    route.capture();
    PatternClient client;
    {
        // The inner block ends the device's life before the capture is read, as device.reset()
        // does in the other tests.
        juce::iOSAudioDSDIODevice device;
        // The parent sees only the exit code of the child, so each outcome needs its own: 2 when
        // the device does not open, 1 for wrong bytes, 0 for the expected markers.
        if (!device.open({}, channels({0, 1}), 2822400.0, 512).empty())
            std::exit(2);
        device.start(&client);
        device.startOutputUnit();
        waitFor([&] { return framesWritten(device) >= 4096; });
        device.stopOutputUnit();
    }
    const std::vector<uint8_t> bytes = route.captured();
    std::exit(bytes.size() >= 8 && bytes[3] == 0x05 && bytes[11] == 0xFA ? 0 : 1);
}

// GoogleTest runs suites whose names end in DeathTest before the others, so keep the suffix when
// renaming.
TEST(iOSAudioDSDIODeviceDeathTest, FirstDopFrameOfAProcessCarries05)
{
    // The default "fast" style only forks, and the child would inherit whatever marker state
    // earlier tests left in this process. "threadsafe" starts the binary afresh for this test, so
    // the alternation begins at its initial state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playFirstDopFrameAndExit(), ::testing::ExitedWithCode(0), "");
}

// bufferSize is what the caller asks for and blockFrames what the session should be asked for. In
// PCM mode the request is limited to 256 to 4096; from 2822400 Hz on the mode is 1-bit and the
// block is 4096 whatever was asked.
struct OpenCase {
    const char* name;
    double rate;
    int bufferSize;
    int bitDepth;
    int blockFrames;
};

class iOSAudioDSDIODeviceOpenTest : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P(iOSAudioDSDIODeviceOpenTest, ModeAndBlockFollowRateAndBufferSize)
{
    const OpenCase& c = GetParam();
    SessionRoute route;
    route.testPcm();
    juce::iOSAudioDSDIODevice device;
    ASSERT_EQ(device.open({}, channels({0, 1}), c.rate, c.bufferSize), "");
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(device.getCurrentBitDepth(), c.bitDepth);
    const session::AudioSession& s = session::AudioSession::sharedInstance();
    // The session stores a duration, so the block size is recovered by multiplying with the rate:
    // 1024 frames at 192000 Hz are about 5.33 ms. The tolerance absorbs floating-point rounding.
    EXPECT_NEAR(s.preferredIOBufferDuration() * s.preferredSampleRate(), c.blockFrames, 1e-6);
    // The unit runs blocks of that duration at the rate the PCM accepted (here the same rate, except for
    // 2822399 Hz, which the test PCM takes as 768000 Hz).
    const double accepted = std::min(c.bitDepth == 1 ? c.rate / 16.0 : c.rate, 768000.0);
    EXPECT_EQ(s.sampleRate(), accepted);
    // When the PCM takes another rate, the duration stays and the frame count changes: 512 frames
    // at 2822399 Hz last as long as 139.3 frames at 768000 Hz, which rounds to 139.
    EXPECT_EQ(device.getOutputUnit()->maximumFramesPerSlice(),
              static_cast<uint32_t>(std::lround(s.preferredIOBufferDuration() * accepted)));
}

INSTANTIATE_TEST_SUITE_P(Cases, iOSAudioDSDIODeviceOpenTest,
                         ::testing::Values(OpenCase{"Buffer100Becomes256", 44100.0, 100, 32, 256},
                                           OpenCase{"Buffer10000Becomes4096", 48000.0, 10000, 32, 4096},
                                           OpenCase{"Buffer1024Kept", 192000.0, 1024, 32, 1024},
                                           OpenCase{"JustBelowDsdStaysPcm", 2822399.0, 512, 32, 512},
                                           OpenCase{"DsdAlways4096", 2822400.0, 256, 1, 4096},
                                           OpenCase{"Dsd128Always4096", 5644800.0, 10000, 1, 4096}),
                         testsupport::byName);

TEST(iOSAudioDSDIODeviceThreads, ChannelsAboveTheFirstTwoAreDroppedAndSilenceIsWritten)
{
    SessionRoute route;
    route.capture();
    PatternClient client;
    auto device = std::make_unique<juce::iOSAudioDSDIODevice>();
    // Outputs 2 and 3 lie outside the stereo pair, so no channel is left. The open still succeeds,
    // the client is handed zero outputs, and the unit has to write zeros by itself.
    ASSERT_EQ(device->open(channels({0, 5}), channels({2, 3}), 44100.0, 512), "");
    device->start(&client);
    device->startOutputUnit();
    ASSERT_TRUE(waitFor([&] { return framesWritten(*device) >= 4096; }));
    device->stopOutputUnit();
    EXPECT_EQ(client.lastNumOutputs.load(), 0);
    const uint64_t frames = framesWritten(*device);
    device.reset();
    const std::vector<uint8_t> bytes = route.captured();
    ASSERT_EQ(bytes.size(), frames * 8);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(iOSAudioDSDIODeviceThreads, MonoPlaneGoesToBothChannels)
{
    // One rate on each side of the DSD threshold, since PCM samples and DoP words are both
    // expected to be doubled.
    for (double rate : {48000.0, 2822400.0}) {
        SessionRoute route;
        route.capture();
        PatternClient client;
        auto device = std::make_unique<juce::iOSAudioDSDIODevice>();
        // Only the second channel is enabled, yet the client gets a single plane numbered 0. That
        // is why the samples are compared with pattern channel 0 below.
        ASSERT_EQ(device->open({}, channels({1}), rate, 512), "");
        device->start(&client);
        device->startOutputUnit();
        ASSERT_TRUE(waitFor([&] { return framesWritten(*device) >= 8192; }));
        device->stopOutputUnit();
        EXPECT_EQ(client.lastNumOutputs.load(), 1);
        device.reset();
        const std::vector<uint8_t> bytes = route.captured();
        ASSERT_GE(bytes.size(), 8192u * 8);
        for (size_t k = 0; k < bytes.size() / 8; ++k) {
            // Whole words are compared, so in 1-bit mode the marker must match too: the copy for
            // the second channel must not advance the alternation.
            ASSERT_EQ(testsupport::wordAt(bytes, 8 * k), testsupport::wordAt(bytes, 8 * k + 4)) << "frame " << k;
            if (rate < 2822400.0) {
                ASSERT_EQ(testsupport::wordAt(bytes, 8 * k), devicetest::pcmValue(k, 0) * 256);
            } else if (k > 0) {
                // 8 * k - 5 is 8 * (k - 1) + 3, the marker byte of the frame before.
                ASSERT_NE(bytes[8 * k + 3], bytes[8 * k - 5]) << "mono markers alternate, frame " << k;
            }
        }
    }
}

TEST(iOSAudioDSDIODeviceThreads, StartAndStopNotifyTheClientOnce)
{
    SessionRoute route;
    route.testPcm();
    PatternClient client;
    juce::iOSAudioDSDIODevice device;
    device.start(&client);
    EXPECT_EQ(client.aboutToStart.load(), 0) << "a closed device installs nothing";
    ASSERT_EQ(device.open({}, channels({0, 1}), 44100.0, 512), "");
    EXPECT_FALSE(device.isPlaying());
    device.start(&client);
    device.start(&client);
    EXPECT_EQ(client.aboutToStart.load(), 1);
    EXPECT_EQ(client.device, &device);
    // The output unit was never started here: isPlaying() tells whether a client is installed,
    // while isOutputUnitRunning() tells whether audio is going out.
    EXPECT_TRUE(device.isPlaying());
    device.stop();
    device.stop();
    EXPECT_EQ(client.stopped.load(), 1);
    EXPECT_FALSE(device.isPlaying());
}

TEST(iOSAudioDSDIODeviceThreads, ReopenLeavesTheNewUnitStopped)
{
    SessionRoute route;
    route.testPcm();
    PatternClient client;
    juce::iOSAudioDSDIODevice device;
    ASSERT_EQ(device.open({}, channels({0, 1}), 44100.0, 512), "");
    device.start(&client);
    device.startOutputUnit();
    ASSERT_TRUE(device.isOutputUnitRunning());
    // Opened again without close() while the output runs, so open() itself has to end the old
    // unit. The caller must start the output again afterwards.
    ASSERT_EQ(device.open({}, channels({0, 1}), 96000.0, 512), "");
    EXPECT_FALSE(device.isOutputUnitRunning()) << "the running flag must not survive the reopen";
    EXPECT_TRUE(device.isPlaying()) << "the client stays installed";
    EXPECT_EQ(device.getCurrentSampleRate(), 96000.0);
    device.startOutputUnit();
    EXPECT_TRUE(device.isOutputUnitRunning());
    device.close();
    EXPECT_FALSE(device.isOutputUnitRunning());
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.getOutputUnit(), nullptr);
}

// Released while nothing plays, the unit lets the PCM go (the capture is closed everywhere), the device staying
// open with its client; starting alone does not take the PCM back, acquiring does, for the same configuration,
// and the stream goes on where it stopped: the client's DSD bytes follow one another and the markers keep
// alternating across the release.
TEST(iOSAudioDSDIODeviceThreads, AReleasedUnitLetsThePcmGoAndTheSameStreamGoesOnWhenAcquired)
{
    SessionRoute route;
    route.recordingCapture();
    PatternClient client;
    auto device = std::make_unique<juce::iOSAudioDSDIODevice>();
    ASSERT_EQ(device->open({}, channels({0, 1}), 2822400.0, 512), "");
    device->start(&client);
    device->startOutputUnit();
    ASSERT_TRUE(waitFor([&] { return framesWritten(*device) >= 4096 * 2; }));
    device->stopOutputUnit();
    // (The recording PCM writes its file from a command of its own, started as the PCM is configured.)
    ASSERT_TRUE(waitFor([&] { return testsupport::isFileOpenAnywhere(route.captureFile()); }));

    device->releaseOutputUnit();
    EXPECT_EQ(device->getOutputUnit(), nullptr);
    EXPECT_FALSE(device->isOutputUnitRunning());
    EXPECT_TRUE(device->isOpen());
    EXPECT_TRUE(device->isPlaying()) << "the client stays installed";
    // Checked without waiting, unlike the opening above: the PCM has to be closed by the time
    // releaseOutputUnit() returns, so that another program can take it at once.
    EXPECT_FALSE(testsupport::isFileOpenAnywhere(route.captureFile())) << "the PCM is closed";
    device->startOutputUnit();
    EXPECT_FALSE(device->isOutputUnitRunning()) << "only acquiring takes the PCM again";

    ASSERT_TRUE(device->acquireOutputUnit());
    ASSERT_NE(device->getOutputUnit(), nullptr);
    EXPECT_EQ(device->getCurrentSampleRate(), 2822400.0);
    EXPECT_TRUE(device->acquireOutputUnit()) << "acquiring a unit that is there changes nothing";
    device->startOutputUnit();
    ASSERT_TRUE(waitFor([&] { return framesWritten(*device) >= 4096 * 2; }));
    device->stopOutputUnit();
    device.reset();

    const std::vector<testsupport::PcmConfiguration> configurations = route.configurations();
    ASSERT_EQ(configurations.size(), 2u) << "the PCM was configured again, as before";
    for (const testsupport::PcmConfiguration& c : configurations)
        EXPECT_EQ(c.rate, 176400u);
    const std::vector<uint8_t> bytes = route.captured();
    // The client was installed before the output first started and stayed through the release, so
    // each captured frame must be one it rendered, with no silence in between.
    ASSERT_EQ(bytes.size(), client.frame * 8);
    EXPECT_GT(configurations[1].offset, 0u);
    // One loop over both runs with a single frame count: a byte lost or rendered twice at the
    // release would put all later frames out of step.
    for (uint64_t k = 0; k < client.frame; ++k) {
        for (int ch = 0; ch < 2; ++ch) {
            const uint8_t* word = bytes.data() + 8 * k + 4 * static_cast<uint64_t>(ch);
            ASSERT_EQ(word[1], devicetest::dsdByte(k, ch, 1)) << "frame " << k;
            ASSERT_EQ(word[2], devicetest::dsdByte(k, ch, 0)) << "frame " << k;
        }
        if (k > 0) {
            ASSERT_NE(bytes[8 * k + 3], bytes[8 * (k - 1) + 3]) << "markers alternate, frame " << k;
        }
    }
}

TEST(iOSAudioDSDIODeviceThreads, AReleasedPcmThatAnotherProgramTookCannotBeAcquiredUntilItIsFree)
{
    SessionRoute route;
    route.testPcm();
    juce::iOSAudioDSDIODevice device;
    ASSERT_EQ(device.open({}, channels({0, 1}), 44100.0, 512), "");
    device.releaseOutputUnit();
    // Makes one open fail, as if the PCM were busy. The first acquire uses it up and the second
    // succeeds, which shows that a failed attempt leaves the device able to try again.
    route.failOpens->store(1);
    EXPECT_FALSE(device.acquireOutputUnit());
    EXPECT_EQ(device.getOutputUnit(), nullptr);
    EXPECT_TRUE(device.acquireOutputUnit()) << "free again";
    device.startOutputUnit();
    EXPECT_TRUE(device.isOutputUnitRunning());
    device.close();
    EXPECT_FALSE(device.acquireOutputUnit()) << "a closed device has no unit to acquire";
}

TEST(iOSAudioDSDIODeviceThreads, StopOutputUnitFromTheRenderCallback)
{
    SessionRoute route;
    route.testPcm();
    PatternClient client;
    // The client stops the output from inside its third callback, on the render thread. A thread
    // cannot join itself, so a stop made there cannot wait for that thread to end.
    client.stopOutputAtCall = 3;
    juce::iOSAudioDSDIODevice device;
    ASSERT_EQ(device.open({}, channels({0, 1}), 44100.0, 512), "");
    device.start(&client);
    device.startOutputUnit();
    ASSERT_TRUE(waitFor([&] { return !device.isOutputUnitRunning(); }));
    // Exactly three: once the callback has asked for the stop, no further block may be rendered.
    EXPECT_EQ(client.calls.load(), 3);
    device.startOutputUnit();
    // The client's count goes on from 3, and the stop is tied to that one call number, so the
    // restarted output runs past it.
    EXPECT_TRUE(waitFor([&] { return client.calls.load() > 10; }));
    device.stopOutputUnit();
}

struct PlayOutCase {
    const char* name;
    double rate;
    bool goesSilent; ///< the client's eighth block is silence (else it sounds on)
};

class iOSAudioDSDIODevicePlayOutThreads : public ::testing::TestWithParam<PlayOutCase>
{
};

// The device tells its unit which blocks are silence (zeros in PCM mode, the DSD silence pattern under the DoP
// markers in 1-bit mode), so that a stop lets the card play the sound before them: the output stopped as the
// client's first silent block is rendered, the card (a test PCM with a clock of its own, which takes up to four
// blocks ahead of what it plays) still plays every frame of the client's sound. Stopped while the client sounds,
// what the card holds is dropped at once.
TEST_P(iOSAudioDSDIODevicePlayOutThreads, SoundBeforeASilentBlockIsPlayedBeforeTheOutputStops)
{
    const PlayOutCase& c = GetParam();
    constexpr int kStopCall = 8;
    // A run in which the render thread fell behind the card (an underrun: a loaded machine kept it from running)
    // shows nothing of the stop, and is played again.
    for (int attempt = 1;; ++attempt) {
        SessionRoute route;
        auto card = route.testPcm();
        card->clocked = true;
        PatternClient client;
        // 0 means the client never goes silent. The stop comes in the same call as the first
        // silent block, so the sound before it is still partly queued in the card.
        client.silentFromCall = c.goesSilent ? kStopCall : 0;
        client.stopOutputAtCall = kStopCall;
        juce::iOSAudioDSDIODevice device;
        ASSERT_EQ(device.open({}, channels({0, 1}), c.rate, 2048), "");
        ASSERT_FALSE(device.getOutputUnit()->isPaced());
        // Read from the unit because it depends on the mode: 2048 as asked in PCM, but 4096 in
        // 1-bit mode.
        const uint64_t blockFrames = device.getOutputUnit()->maximumFramesPerSlice();
        device.start(&client);
        device.startOutputUnit();
        ASSERT_TRUE(waitFor([&] { return client.calls.load() >= kStopCall; }));
        device.stopOutputUnit(); // joins the unit's thread once it has let the card play what it had to
        EXPECT_FALSE(device.isOutputUnitPlayingOut());
        // Up to four attempts with an underrun are thrown away; the fifth falls through to the
        // assertion, so a machine that is always too slow fails instead of looping forever.
        if (card->clockUnderruns.load() != 0 && attempt < 5)
            continue;
        ASSERT_EQ(card->clockUnderruns.load(), 0) << "the render thread fell behind the card in every attempt";
        ASSERT_EQ(card->runs.size(), 1u);
        // Calls 1 to 7 carry sound: 7 * 2048 = 14336 frames in PCM mode, 7 * 4096 = 28672 in 1-bit
        // mode.
        const uint64_t soundEnd = (kStopCall - 1) * blockFrames;
        const testsupport::TestPcmState::Run& run = card->runs.front();
        ASSERT_GE(run.written, soundEnd);
        // After silence the card must have played at least up to soundEnd. If the client sounds
        // on, more than one whole block before that point must remain unplayed: at 2048 frames a
        // block, fewer than 12288 played. The margin keeps a card that merely stopped a little
        // early from passing as one that was cut off.
        if (c.goesSilent)
            EXPECT_GE(run.played, soundEnd) << "of " << run.written << " frames, the sound ends at " << soundEnd;
        else
            EXPECT_LT(run.played + blockFrames, soundEnd) << "the card was let play on";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Clients, iOSAudioDSDIODevicePlayOutThreads,
                         ::testing::Values(PlayOutCase{"PcmGoesSilent", 48000.0, true},
                                           PlayOutCase{"DsdGoesToItsSilencePattern", 2822400.0, true},
                                           PlayOutCase{"PcmSoundsOn", 48000.0, false}),
                         testsupport::byName);

TEST(iOSAudioDSDIODeviceThreads, VanishedPcmStopsTheOutput)
{
    SessionRoute route;
    auto state = route.testPcm();
    state->failFromTransfer = 5;
    state->failCount = -1;
    // ENODEV is the error ALSA reports for a device that has gone away, as opposed to an underrun,
    // which can be recovered from.
    state->failError = -ENODEV;
    PatternClient client;
    juce::iOSAudioDSDIODevice device;
    ASSERT_EQ(device.open({}, channels({0, 1}), 44100.0, 512), "");
    device.start(&client);
    device.startOutputUnit();
    ASSERT_TRUE(waitFor([&] { return !device.isOutputUnitRunning(); }));
    EXPECT_TRUE(device.getOutputUnit()->deviceLost());
    // The loss sticks to the unit: starting it again must not bring the output back.
    device.startOutputUnit();
    EXPECT_FALSE(device.isOutputUnitRunning());
}

TEST(iOSAudioDSDIODeviceTest, OpenFailsWhenTheRouteCannotBeOpened)
{
    SessionRoute route;
    // The configuration defines only a PCM called "other", so the name "absent" set below resolves
    // to nothing and the open fails without touching any hardware.
    ASSERT_TRUE(session::AudioSession::sharedInstance().setAlsaConfiguration("pcm.other { type null }\n"));
    session::AudioSession::sharedInstance().setOutputDeviceName("absent");
    juce::iOSAudioDSDIODevice device;
    EXPECT_EQ(device.open({}, channels({0, 1}), 44100.0, 512), "Couldn't open the device");
    // A failed open leaves isOpen() true, so callers have to go by the returned text or a null
    // getOutputUnit(). Starting the output is then a no-op.
    EXPECT_TRUE(device.isOpen()) << "still counts as open, with no unit";
    EXPECT_EQ(device.getOutputUnit(), nullptr);
    device.startOutputUnit();
    EXPECT_FALSE(device.isOutputUnitRunning());
}

TEST(iOSAudioDSDIODeviceTest, FixedListsAndType)
{
    juce::iOSAudioDSDIODevice device;
    EXPECT_EQ(device.getOutputChannelNames(), (std::vector<std::string>{"Left", "Right"}));
    EXPECT_TRUE(device.getInputChannelNames().empty());
    EXPECT_EQ(device.getAvailableSampleRates(),
              (std::vector<double>{44100, 48000, 88200, 96000, 176400, 192000, 2822400, 5644800, 11289600}));
    // The list for a device that is not open. Opened at a DSD rate it shrinks to the single size
    // 65536, as the DoP test checks.
    EXPECT_EQ(device.getAvailableBufferSizes(), (std::vector<int>{256, 512, 1024, 2048, 4096}));
    EXPECT_FALSE(device.hasControlPanel());
    std::unique_ptr<juce::AudioIODeviceType> type(juce::createAudioIODeviceType_iOSAudioDSD());
    EXPECT_EQ(type->getDefaultDeviceIndex(true), 0);
    EXPECT_EQ(type->getDefaultDeviceIndex(false), -1);
    std::unique_ptr<juce::AudioIODevice> created(type->createDevice());
    EXPECT_NE(dynamic_cast<juce::iOSAudioDSDIODevice*>(created.get()), nullptr);
}

} // namespace
