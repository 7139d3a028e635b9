// Both players through the real output device into ALSA's `file` plugin, paced: a DSF and a DSDIFF file played
// by the DSD-output player at DSD64 and DSD128 come out as DoP words carrying exactly the file's DSD bytes after
// the silence of the lead-in, under markers that alternate across every block; a DSF played by the PCM-output
// player comes out as PCM at the right level.
#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"
#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "tests/engine/dsp/realtime/SignalFit.h"
#include "tests/engine/foundation/song/SongTestFixtures.h"
#include "tests/engine/player/players/PlayerDeviceSupport.h"
#include "tests/engine/player/support/DsfToneFile.h"
#include "tests/engine/player/support/PlayerTestHarness.h"
#include "tests/engine/player/support/PlayerTestInput.h"
#include "tests/support/DsdiffWriter.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <memory>

using namespace playertest;

namespace
{

struct DeviceDopCase {
    const char* name;
    bool dsdiff;
    double rate;
};

class DsdPlayerDopThreads : public ::testing::TestWithParam<DeviceDopCase>
{
};

TEST_P(DsdPlayerDopThreads, DopWordsCarryTheFilesBytesExactly)
{
    const DeviceDopCase c = GetParam();
    devicetest::SessionRoute route;
    route.capture();
    testsupport::TempDir dir;
    const auto bytesPerChannel = static_cast<size_t>(c.rate * 0.6 / 8);
    std::vector<std::vector<uint8_t>> dsd(2, std::vector<uint8_t>(bytesPerChannel));
    for (unsigned ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < bytesPerChannel; ++i)
            dsd[ch][i] = PlayerTestInput::dsdPatternByte(static_cast<int64_t>(i), ch);
    const auto path = dir.file(c.dsdiff ? "song.dff" : "song.dsf");
    if (c.dsdiff) {
        testsupport::DsdiffSpec spec;
        spec.sampleRate = static_cast<uint32_t>(c.rate);
        spec.dsd = dsd;
        ASSERT_TRUE(testsupport::writeDsdiff(path, spec));
    } else {
        testsupport::DsfSpec spec;
        spec.sampleRate = static_cast<uint32_t>(c.rate);
        spec.sampleCount = bytesPerChannel * 8;
        spec.dsd = dsd;
        ASSERT_TRUE(testsupport::writeDsf(path, spec));
    }
    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(songtest::wide(path)));
    ASSERT_TRUE(reader);

    RecordingListener listener;
    {
        CAudioFilePlayerDsdOutputX player(2, &listener);
        player.addListener(&listener);
        ASSERT_TRUE(playThroughDevice(player, reader.get(), c.rate, [&] { return listener.stopped.load() > 0; }));
    }

    const DopStream out = unpackDop(route.captured());
    EXPECT_TRUE(out.markersAlternate);
    ASSERT_GT(out.ch[0].size(), bytesPerChannel);
    EXPECT_EQ(out.ch[0][0], 0x96); // the lead-in is the silence pattern
    EXPECT_EQ(out.ch[1][0], 0x96);
    const size_t probe = bytesPerChannel / 2;
    const int64_t found =
        findBytes(out.ch[0], std::vector<uint8_t>(dsd[0].begin() + probe, dsd[0].begin() + probe + 64));
    ASSERT_GE(found, static_cast<int64_t>(probe));
    const auto offset = static_cast<size_t>(found) - probe;
    // Bit for bit from the end of the unmute ramp to the fade-out at the song's end.
    size_t errors = 0;
    const size_t first = static_cast<size_t>(c.rate * 0.1 / 8),
                 last = bytesPerChannel - static_cast<size_t>(c.rate * 0.1 / 8);
    for (size_t i = first; i < last; ++i)
        for (int ch = 0; ch < 2; ++ch)
            errors += out.ch[ch][i + offset] != dsd[static_cast<size_t>(ch)][i];
    EXPECT_EQ(errors, 0u);
    // Before the song: nothing but the silence pattern and the unmute ramp (no stray data).
    for (size_t i = 0; i < offset; ++i)
        ASSERT_TRUE(out.ch[0][i] == 0x96 || i + static_cast<size_t>(c.rate * 0.06 / 8) > offset) << i;
}

INSTANTIATE_TEST_SUITE_P(Files, DsdPlayerDopThreads,
                         ::testing::Values(DeviceDopCase{"DsfDsd64", false, 2822400.0},
                                           DeviceDopCase{"DsfDsd128", false, 5644800.0},
                                           DeviceDopCase{"DsdiffDsd64", true, 2822400.0},
                                           DeviceDopCase{"DsdiffDsd128", true, 5644800.0}),
                         testsupport::byName);

TEST(PcmPlayerDeviceThreads, ADsfSongComesOutAsPcmAtTheRightLevel)
{
    devicetest::SessionRoute route;
    route.capture();
    testsupport::TempDir dir;
    constexpr uint64_t kBits = 1411200;
    const DsfTone tone = writeDsfTone(dir.file("tone.dsf"), kBits);
    ASSERT_TRUE(tone.written);
    const double sourceAmplitude =
        signalfit::fitSine(tone.leftBits, kBits / 5, kBits, DsfTone::kFrequency, DsfTone::kRate).amplitude;
    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(songtest::wide(dir.file("tone.dsf"))));
    ASSERT_TRUE(reader);

    RecordingListener listener;
    {
        CAudioFilePlayerPcmOutputX player(2, &listener);
        player.addListener(&listener);
        player.setHighQuality(true);
        ASSERT_TRUE(playThroughDevice(player, reader.get(), 44100.0, [&] { return listener.stopped.load() > 0; }));
    }
    const std::vector<uint8_t> bytes = route.captured();
    std::vector<float> left;
    for (size_t k = 0; k + 8 <= bytes.size(); k += 8)
        left.push_back(static_cast<float>(testsupport::wordAt(bytes, k) / 2147483648.0));
    // The song's half second, somewhere after the silence before it.
    size_t start = 0;
    while (start < left.size() && std::abs(left[start]) < 1e-4f)
        ++start;
    ASSERT_GT(left.size(), start + 17640);
    const auto fit = signalfit::fitSine(left, start + 4410, start + 17640, 1000.0, 44100.0);
    EXPECT_NEAR(signalfit::toDb(fit.amplitude / (2.0 * sourceAmplitude)), 0.0, 0.1);
}

} // namespace
