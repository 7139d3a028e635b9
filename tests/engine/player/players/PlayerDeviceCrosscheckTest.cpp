// A 44.1 kHz PCM song played by the DSD-output player through the real output device into ALSA's `file`
// plugin: the DSD carried by the DoP words, decoded by FFmpeg, holds the song's tone at its frequency and half
// its level (PCM full scale is half modulation), measured against a reference DSF that FFmpeg decodes alike.
#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "tests/engine/dsp/realtime/SignalFit.h"
#include "tests/engine/foundation/song/SongTestFixtures.h"
#include "tests/engine/player/players/PlayerDeviceSupport.h"
#include "tests/engine/player/support/PlayerTestHarness.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace playertest;

namespace
{

constexpr double kTone = 1000.0;

// Decodes a DSF file with FFmpeg to 44.1 kHz float samples of the left channel.
std::vector<float> decodeWithFfmpeg(const std::filesystem::path& dsf, const std::filesystem::path& raw)
{
    const std::string command =
        "ffmpeg -v error -y -i '" + dsf.string() + "' -ar 44100 -ac 2 -f f32le '" + raw.string() + "'";
    if (testsupport::runCommand(command) != 0)
        return {};
    const std::vector<uint8_t> bytes = testsupport::readBytes(raw);
    std::vector<float> left(bytes.size() / 8);
    for (size_t i = 0; i < left.size(); ++i)
        std::memcpy(&left[i], bytes.data() + 8 * i, 4);
    return left;
}

double toneLevel(const std::vector<float>& y, size_t first, size_t last, double* frequency)
{
    const size_t middle = (first + last) / 2;
    const auto a = signalfit::fitSine(y, first, middle, kTone, 44100.0);
    const auto b = signalfit::fitSine(y, middle, last, kTone, 44100.0);
    const double turn = std::remainder(b.phase - a.phase, 2.0 * signalfit::kPi);
    *frequency = kTone + turn * 44100.0 / (2.0 * signalfit::kPi * double(middle - first));
    return signalfit::fitSine(y, first, last, *frequency, 44100.0).amplitude;
}

TEST(DsdPlayerDeviceCrosscheck, APcmSongComesOutAsDopOfItsToneAtHalfModulation)
{
    if (!testsupport::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    devicetest::SessionRoute route;
    route.capture();
    testsupport::TempDir dir;
    constexpr double kAmplitude = 0.5;
    std::vector<int32_t> samples;
    for (int n = 0; n < 44100; ++n)
        for (int ch = 0; ch < 2; ++ch)
            samples.push_back(static_cast<int32_t>(
                std::lround(32767.0 * kAmplitude * std::sin(2.0 * signalfit::kPi * kTone * n / 44100.0))));
    ASSERT_TRUE(songtest::writeWav16(dir.file("tone.wav"), samples, 2));
    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(songtest::wide(dir.file("tone.wav"))));
    ASSERT_TRUE(reader);

    RecordingListener listener;
    {
        CAudioFilePlayerDsdOutputX player(2, &listener);
        player.addListener(&listener);
        ASSERT_TRUE(playThroughDevice(player, reader.get(), 2822400.0, [&] { return listener.stopped.load() > 0; }));
    }
    const DopStream out = unpackDop(route.captured());
    EXPECT_TRUE(out.markersAlternate);
    ASSERT_GT(out.ch[0].size(), size_t{352800});

    // What the DoP words carried, as a DSF file; and a reference modulated at half the song's level.
    testsupport::DsfSpec played;
    played.sampleCount = out.ch[0].size() * 8;
    played.dsd = {out.ch[0], out.ch[1]};
    ASSERT_TRUE(testsupport::writeDsf(dir.file("played.dsf"), played));
    testsupport::DsfSpec reference;
    reference.sampleCount = 2822400;
    const auto half = testsupport::TestDeltaSigma::sine(kTone, kAmplitude * 0.5, 2822400.0, reference.sampleCount);
    reference.dsd = {half, half};
    ASSERT_TRUE(testsupport::writeDsf(dir.file("reference.dsf"), reference));

    const std::vector<float> decoded = decodeWithFfmpeg(dir.file("played.dsf"), dir.file("played.raw"));
    const std::vector<float> expected = decodeWithFfmpeg(dir.file("reference.dsf"), dir.file("reference.raw"));
    ASSERT_FALSE(decoded.empty());
    ASSERT_GT(expected.size(), size_t{30000});
    // The song's second inside what was played: where the decoded level first rises.
    size_t start = 0;
    while (start < decoded.size() && std::abs(decoded[start]) < 0.01f)
        ++start;
    ASSERT_GT(decoded.size(), start + 30000);
    double playedHz = 0.0, referenceHz = 0.0;
    const double level = toneLevel(decoded, start + 4410, start + 30000, &playedHz);
    const double referenceLevel = toneLevel(expected, 4410, 30000, &referenceHz);
    EXPECT_NEAR(playedHz, kTone, 0.5);
    EXPECT_NEAR(signalfit::toDb(level / referenceLevel), 0.0, 0.3);
}

} // namespace
