// The PCM-output player on real files, read through the same readers and gapless song reader the host uses:
// WAV files cut from one signal play back as that signal to the last sample, a file whose data chunk is cut
// short plays what it holds, and a DSF tone comes out at the right frequency and level.
#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/song/CGaplessSongRead.h"
#include "tests/engine/dsp/realtime/SignalFit.h"
#include "tests/engine/foundation/song/SongTestFixtures.h"
#include "tests/engine/player/support/DsfToneFile.h"
#include "tests/engine/player/support/PlayerTestHarness.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace playertest;

namespace
{

using ReaderPtr = std::unique_ptr<CAudioFileReadBase>;

ReaderPtr openReader(const std::filesystem::path& path)
{
    return ReaderPtr(createAudioFileRead(songtest::wide(path)));
}

class PcmPlayerFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player = std::make_unique<CAudioFilePlayerPcmOutputX>(2, &listener);
        player->addListener(&listener);
        listener.onNextTrack = [this](CAudioFileTransport*) { player->nextInputTrack(); };
    }
    void TearDown() override { player.reset(); }

    void attachAndSettle(CAudioPlayerInput* in)
    {
        player->attachInput(in);
        PcmRenderer settle(*player, 2, 1024);
        for (int i = 0; i < 4; ++i) // the volume stage's 50 ms rise from silence
            settle.renderBlock();
    }

    // Expected float of a 16-bit sample.
    static float of16(int32_t v) { return static_cast<float>(v) / 32768.0f; }

    testsupport::TempDir dir;
    // Inputs outlive the player, which is destroyed first (the host detaches before closing its readers).
    std::vector<ReaderPtr> readers;
    std::unique_ptr<CGaplessSongRead> song;
    RecordingListener listener;
    std::unique_ptr<CAudioFilePlayerPcmOutputX> player;
};

TEST_F(PcmPlayerFiles, AGaplessPairOfWavFilesPlaysAsOneSignalToTheLastSample)
{
    constexpr int64_t kFirst = 23456, kSecond = 17891;
    const auto all = songtest::rampSamples(kFirst + kSecond, 2, 100);
    const std::vector<int32_t> first(all.begin(), all.begin() + 2 * kFirst);
    const std::vector<int32_t> second(all.begin() + 2 * kFirst, all.end());
    ASSERT_TRUE(songtest::writeWav16(dir.file("a.wav"), first, 2));
    ASSERT_TRUE(songtest::writeWav16(dir.file("b.wav"), second, 2));
    readers.push_back(openReader(dir.file("a.wav")));
    readers.push_back(openReader(dir.file("b.wav")));
    ASSERT_TRUE(readers[0] && readers[1]);
    song = std::make_unique<CGaplessSongRead>();
    song->setOutputChannelCount(2);
    ASSERT_TRUE(song->openSongs({readers[0].get(), readers[1].get()}, false));

    attachAndSettle(song.get());
    player->play();
    PcmRenderer r(*player, 2, 512);
    // The look-ahead moves the song to its second file on time: at twice real time the player thread has the
    // second file's 0.2 s to do so, room for a loaded machine's late wake-ups.
    r.setPace(44100.0, 2.0);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    ASSERT_EQ(r.keptFrames(), kFirst + kSecond);
    int64_t errors = 0;
    for (int64_t i = 0; i < kFirst + kSecond; ++i)
        errors += r.channel(0)[i] != of16(all[2 * i]) || r.channel(1)[i] != of16(all[2 * i + 1]);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(listener.nextTrack.load(), 1);
    EXPECT_EQ(player->getCurrentTrack(), 1);
}

TEST_F(PcmPlayerFiles, AWavFileCutShortPlaysWhatItHolds)
{
    const auto samples = songtest::rampSamples(30000, 2, 7);
    ASSERT_TRUE(songtest::writeWav16(dir.file("cut.wav"), samples, 2));
    constexpr int64_t kKept = 21111;
    std::filesystem::resize_file(dir.file("cut.wav"), songtest::kWavDataOffset + kKept * 4 + 2); // half a frame
    readers.push_back(openReader(dir.file("cut.wav")));
    ASSERT_TRUE(readers[0]);
    attachAndSettle(readers[0].get());
    player->play();
    PcmRenderer r(*player, 2, 512);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() + listener.endOfInput.load() > 0; }));
    ASSERT_EQ(r.keptFrames(), kKept);
    int64_t errors = 0;
    for (int64_t i = 0; i < kKept; ++i)
        errors += r.channel(0)[i] != of16(samples[2 * i]) || r.channel(1)[i] != of16(samples[2 * i + 1]);
    EXPECT_EQ(errors, 0);
}

TEST_F(PcmPlayerFiles, ADsfToneComesOutAtTheRightFrequencyAndLevel)
{
    // DSD is converted with 6.02 dB of gain (full scale is half modulation). The tone's level in the 1-bit stream
    // is measured from the bits themselves; the high-quality converter's gain is exact.
    constexpr uint64_t kBits = 1411200; // half a second
    const DsfTone tone = writeDsfTone(dir.file("tone.dsf"), kBits);
    ASSERT_TRUE(tone.written);
    const double sourceAmplitude =
        signalfit::fitSine(tone.leftBits, 282240, 1128960, DsfTone::kFrequency, DsfTone::kRate).amplitude;
    ASSERT_NEAR(sourceAmplitude, 0.25, 0.05);

    readers.push_back(openReader(dir.file("tone.dsf")));
    ASSERT_TRUE(readers[0]);
    player->setHighQuality(true);
    attachAndSettle(readers[0].get());
    EXPECT_EQ(player->getSourceSampleRate(), 2822400u);
    player->play();
    PcmRenderer r(*player, 2, 512);
    ASSERT_TRUE(r.renderUntil([&] { return listener.stopped.load() > 0; }));
    ASSERT_GE(r.keptFrames(), 22000);
    const auto fit = signalfit::fitSine(r.channel(0), 4410, 17640, 1000.0, 44100.0);
    EXPECT_NEAR(signalfit::toDb(fit.amplitude / (2.0 * sourceAmplitude)), 0.0, 0.05);
    EXPECT_LT(signalfit::toDb(fit.residualRms / (fit.amplitude / std::sqrt(2.0))), -60.0);
}

} // namespace
