/*
 * Checks how the shared audio session chooses its output, settles rates and buffer lengths with
 * ALSA and refuses bad input. Tests steer it through ALSA configuration text and a device name, or
 * through a test PCM with chosen limits, and then read the result back from the session. The
 * session is a single object for the whole process, so a setting stays until something replaces
 * it. A PCM opened from the route belongs to the test, which closes it.
 */
#include "platform/session/AudioSession.h"

#include "tests/support/AlsaTestPcm.h"
#include "tests/support/AudioRoute.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace
{

using session::AudioSession;

class AudioSessionTest : public ::testing::Test
{
protected:
    testsupport::SessionRoute route;
};

// snd_card_next starts from -1 and leaves -1 when there is no card, while a negative return is an
// error. Both count as no card.
bool machineHasSoundCard()
{
    int card = -1;
    return snd_card_next(&card) >= 0 && card >= 0;
}

TEST_F(AudioSessionTest, WithoutSoundCardTheRouteIsTheNullSink)
{
    if (machineHasSoundCard())
        GTEST_SKIP() << "a sound card is present";
    AudioSession& s = AudioSession::sharedInstance();
    const auto route = s.currentRoute();
    ASSERT_EQ(route.outputs.size(), 1u);
    EXPECT_EQ(route.outputs[0].portName, "Null Output");
    EXPECT_EQ(route.outputs[0].portType, session::AVAudioSessionPortLineOut);
    // The null sink takes every rate and has no clock of its own.
    s.setPreferredSampleRate(352800.0);
    EXPECT_EQ(s.sampleRate(), 352800.0);
    session::OutputPcm opened;
    ASSERT_EQ(s.openRoutePcm(opened, true), 0);
    EXPECT_TRUE(opened.clockless);
    snd_pcm_close(opened.pcm);
}

TEST_F(AudioSessionTest, NamedPcmFromPrivateConfigurationIsTheRoute)
{
    AudioSession& s = AudioSession::sharedInstance();
    // Has to come before the next line, where a local named route hides the fixture's member.
    route.capture();
    const auto route = s.currentRoute();
    ASSERT_EQ(route.outputs.size(), 1u);
    EXPECT_EQ(route.outputs[0].portName, testsupport::kCapturePcm);
    EXPECT_EQ(route.outputs[0].UID, testsupport::kCapturePcm);
    EXPECT_EQ(route.outputs[0].portType, session::AVAudioSessionPortLineOut);
    session::OutputPcm opened;
    ASSERT_EQ(s.openRoutePcm(opened, true), 0);
    EXPECT_TRUE(opened.clockless) << "a file PCM over null is paced by us";
    snd_pcm_close(opened.pcm);
}

TEST_F(AudioSessionTest, FilePcmWithALongPathIsStillRecognisedAsPacedByUs)
{
    // The PCM's description carries the whole path on one line: well over the 256 bytes of one printed line.
    AudioSession& s = AudioSession::sharedInstance();
    // Two directory names of 200 characters make the path longer than 400, while each stays under
    // the usual limit of 255 for one name.
    const std::filesystem::path file =
        route.captureFile().parent_path() / (std::string(200, 'd') + "/" + std::string(200, 'e') + "/capture.raw");
    std::filesystem::create_directories(file.parent_path());
    // The configuration defines the PCM that the next line selects by name.
    ASSERT_TRUE(s.setAlsaConfiguration(testsupport::captureConfiguration(file)));
    s.setOutputDeviceName(testsupport::kCapturePcm);
    session::OutputPcm opened;
    ASSERT_EQ(s.openRoutePcm(opened, true), 0);
    EXPECT_TRUE(opened.clockless);
    snd_pcm_close(opened.pcm);
}

TEST_F(AudioSessionTest, BrokenConfigurationIsRefusedAndUnknownPcmCannotOpen)
{
    AudioSession& s = AudioSession::sharedInstance();
    // The brace is never closed, so the text does not parse.
    EXPECT_FALSE(s.setAlsaConfiguration("pcm.x { type "));
    ASSERT_TRUE(s.setAlsaConfiguration("pcm.other { type null }\n"));
    // The configuration is valid but lacks this name. Selecting it is not refused; the error
    // appears only when the route is opened, and the route goes on showing the chosen name.
    s.setOutputDeviceName("no_such_pcm");
    session::OutputPcm opened;
    EXPECT_LT(s.openRoutePcm(opened, true), 0);
    // After a failed open the handle is null, so there is nothing to close.
    EXPECT_EQ(opened.pcm, nullptr);
    EXPECT_EQ(s.currentRoute().outputs.at(0).portName, "no_such_pcm");
}

// One row of the rate table: the rate asked for and the one the PCM should settle on; name labels
// the test.
struct RateCase {
    const char* name;
    double preferred;
    double accepted;
};

class AudioSessionRateTest : public AudioSessionTest, public ::testing::WithParamInterface<RateCase>
{
};

TEST_P(AudioSessionRateTest, PreferredRateReadsBackWhatThePcmAccepts)
{
    auto state = route.testPcm("Limited");
    state->rates = {44100, 48000, 96000};
    AudioSession& s = AudioSession::sharedInstance();
    ASSERT_TRUE(s.setPreferredSampleRate(GetParam().preferred));
    // The two getters differ on purpose: one keeps the request as given, the other tells what the
    // PCM accepts.
    EXPECT_EQ(s.preferredSampleRate(), GetParam().preferred);
    EXPECT_EQ(s.sampleRate(), GetParam().accepted);
}

// The nearest of 44100, 48000 and 96000 wins: 88200 is 7800 away from 96000 but 40200 from 48000.
// Requests beyond either end get the end value.
INSTANTIATE_TEST_SUITE_P(
    Rates, AudioSessionRateTest,
    ::testing::Values(RateCase{"Exact44100", 44100.0, 44100.0}, RateCase{"Exact96000", 96000.0, 96000.0},
                      RateCase{"Nearest88200", 88200.0, 96000.0}, RateCase{"Above176400", 176400.0, 96000.0},
                      RateCase{"Below22050", 22050.0, 44100.0}, RateCase{"Between47000", 47000.0, 48000.0}),
    testsupport::byName);

TEST_F(AudioSessionTest, BufferDurationFollowsThePreferenceAtTheAcceptedRate)
{
    route.testPcm("Any");
    AudioSession& s = AudioSession::sharedInstance();
    s.setPreferredSampleRate(48000.0);
    s.setPreferredIOBufferDuration(0.01);
    // Duration times rate gives frames: 0.01 s at 48000 Hz is 480.
    EXPECT_NEAR(s.IOBufferDuration() * s.sampleRate(), 480.0, 1e-9);
    // Set while the rate is still 48000, where it would be about 1115 frames. At 176400 it becomes
    // 4096, so the preference is kept as time and not as frames.
    s.setPreferredIOBufferDuration(4096.0 / 176400.0);
    s.setPreferredSampleRate(176400.0);
    EXPECT_NEAR(s.IOBufferDuration() * s.sampleRate(), 4096.0, 1e-9);
    EXPECT_EQ(s.outputLatency(), 0.0) << "no output unit holds the route";
}

TEST_F(AudioSessionTest, RejectsInvalidValues)
{
    AudioSession& s = AudioSession::sharedInstance();
    EXPECT_FALSE(s.setPreferredSampleRate(-1.0));
    // Comparisons with NaN are false, so a test for negative values alone would let it through.
    EXPECT_FALSE(s.setPreferredSampleRate(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(s.setPreferredIOBufferDuration(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(s.setCategory("AVAudioSessionCategoryRecord"));
    EXPECT_TRUE(s.setCategory(session::AVAudioSessionCategoryMultiRoute));
    EXPECT_EQ(s.category(), session::AVAudioSessionCategoryMultiRoute);
    EXPECT_TRUE(s.setCategory(session::AVAudioSessionCategoryPlayback));
    EXPECT_FALSE(s.setMode("bogus"));
    EXPECT_TRUE(s.setMode(session::AVAudioSessionModeMeasurement));
    EXPECT_EQ(s.mode(), session::AVAudioSessionModeMeasurement);
    EXPECT_TRUE(s.setMode(session::AVAudioSessionModeDefault));
}

TEST_F(AudioSessionTest, RefreshRouteReportsAChangedOutput)
{
    AudioSession& s = AudioSession::sharedInstance();
    // Both PCMs are of type null, so only the name tells the two routes apart.
    ASSERT_TRUE(s.setAlsaConfiguration("pcm.first { type null }\npcm.second { type null }\n"));
    s.setOutputDeviceName("first");
    EXPECT_EQ(s.currentRoute().outputs.at(0).portName, "first");
    EXPECT_FALSE(s.refreshRoute()) << "nothing changed";
    s.setOutputDeviceName("second");
    // Choosing a device does not use up the change: refreshRoute still compares with the route
    // seen before and returns true.
    EXPECT_TRUE(s.refreshRoute());
    EXPECT_EQ(s.currentRoute().outputs.at(0).portName, "second");
}

TEST_F(AudioSessionTest, ProbeFindsTheWidestFormat)
{
    auto state = std::make_shared<testsupport::TestPcmState>();
    // Both formats are little endian; the second packs 24 bits into three bytes and is the wider.
    // Rates are left alone, so every candidate rate is expected back.
    state->formats = {SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S24_3LE};
    snd_pcm_t* pcm = nullptr;
    ASSERT_EQ(testsupport::openTestPcm(state, &pcm), 0);
    const AudioSession::Capabilities caps = AudioSession::probeCapabilities(pcm);
    // The capabilities were returned by value, so they can be read after the PCM is closed.
    snd_pcm_close(pcm);
    ASSERT_TRUE(caps.valid);
    EXPECT_EQ(caps.format, SND_PCM_FORMAT_S24_3LE);
    EXPECT_EQ(caps.rates, AudioSession::candidateRates());
}

} // namespace
