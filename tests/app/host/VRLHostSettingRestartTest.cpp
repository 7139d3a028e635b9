// A change of an audio setting while music plays (the sample rate, the real-time conversion, the buffer size, a
// DSD rate) stops the device and opens it anew. Heard through ALSA's file plugin, which keeps what was played
// under each configuration apart: the old stream fades out to silence before the device goes, the new one starts
// from silence and fades in, and neither holds a blip of music between stretches of silence. The output that goes
// while music plays for good (the program quits, an interruption or a call closes the device) fades out the same
// way.
//
// The criterion, for PCM output: in the old stream the music ends in a fade (no step between neighbouring
// samples steeper than the tone's own slope plus the fade's, its last half millisecond of sound below a fifth of
// the tone's level) and nothing sounds after it; the new stream is silent (the time the reopened output needs to
// fill), then the music rises in the same way and plays on without a gap. For DSD output the same, measured on the
// DSD stream's level (the mean of its bits over a short window) and its idle patterns.
#include "tests/app/host/HostTestSupport.h"
#include "tests/app/host/MusicEnds.h"

#include "platform/session/AudioSessionHooks.h"
#include "platform/session/CallCenter.h"

#include "tests/support/DopStream.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <algorithm>
#include <cstdio>

using namespace hosttest;

namespace settingrestart
{

constexpr double kRate = 44100.0;
constexpr double kTone = 480.0;
constexpr double kLevel = 0.5;
const std::string kSong = "Restart/tone.wav";
/// The PCM player's fades around a jump last 5 ms.
constexpr double kFadeSeconds = 0.005;

enum class Setting { SampleRate, RealTimeConversion, BufferSize, DsdRate };

struct RestartCase {
    const char* name;
    Setting setting;
    int bufferSize; ///< frames per block before the change
};

class VRLHostSettingRestart : public HostSuite<VRLHostSettingRestart>, public ::testing::WithParamInterface<RestartCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / kSong, 24, kRate, 4.0, kTone);
    }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        rig.route.recordingCapture();
        session::AudioSession::sharedInstance().setPacingSpeed(4.0);
    }
};

/// The ends of the music at a restart, PCM output: `before` is the stream the old configuration played, `after`
/// the new one's, at their rates.
void expectPcmFades(const std::vector<double>& before, double beforeRate, const std::vector<double>& after,
                    double afterRate)
{
    auto allowedStep = [](double rate) { return allowedFadeStep(kLevel, kTone, kFadeSeconds, rate); };
    const PcmMusicEnd old = measurePcmMusicEnd(before, beforeRate, kFadeSeconds);
    ASSERT_GT(old.end, static_cast<size_t>(0.05 * beforeRate)) << "the old stream played music";

    size_t first = 0;
    while (first < after.size() && std::fabs(after[first]) < 1e-6)
        ++first;
    ASSERT_LT(first, after.size()) << "the new stream played";
    const double firstPeak = peak(after, first, first + static_cast<size_t>(0.0005 * afterRate));
    const double inStep = steepestStep(after, first, first + static_cast<size_t>(4 * kFadeSeconds * afterRate));
    // Runs of zeros between music (the silence after the test stops playing does not count).
    size_t last = after.size();
    while (last > first && after[last - 1] == 0.0)
        --last;
    size_t zeros = 0;
    size_t longestZeros = 0;
    for (size_t i = first; i < last; ++i) {
        zeros = after[i] == 0.0 ? zeros + 1 : 0;
        longestZeros = std::max(longestZeros, zeros);
    }
    ASSERT_GT(last, first + static_cast<size_t>(0.1 * afterRate)) << "the new stream played on for 0.1 s";
    std::printf(
        "[restart] old stream: %.1f ms of music before the restart, last 0.5 ms peak %.4f, steepest "
        "step %.4f (allowed %.4f), %.1f ms of silence after it; new stream: %.1f ms of silence, first "
        "0.5 ms peak %.4f, steepest step %.4f (allowed %.4f), longest run of zeros within its music %zu frames\n",
        static_cast<double>(old.end - old.start) * 1000.0 / beforeRate, old.lastPeak, old.outStep,
        allowedStep(beforeRate), static_cast<double>(before.size() - old.end) * 1000.0 / beforeRate,
        static_cast<double>(first) * 1000.0 / afterRate, firstPeak, inStep, allowedStep(afterRate), longestZeros);
    EXPECT_GT(old.end - old.start, static_cast<size_t>(0.05 * beforeRate))
        << "a blip of music between stretches of silence ends the old stream";
    EXPECT_LT(old.lastPeak, 0.2 * kLevel) << "the old stream is cut mid-wave";
    EXPECT_LE(old.outStep, allowedStep(beforeRate)) << "the old stream steps before it ends";
    EXPECT_LT(firstPeak, 0.2 * kLevel) << "the new stream starts mid-wave";
    EXPECT_LE(inStep, allowedStep(afterRate)) << "the new stream steps as it starts";
    EXPECT_LT(longestZeros, 16u) << "a gap of zeros in the new stream's music";
}

/// The same for DSD over PCM: DSD bytes of the left channel, `bytesPerMs` of them per millisecond.
void expectDsdFades(const std::vector<uint8_t>& before, double beforeBytesPerMs, const std::vector<uint8_t>& after,
                    double afterBytesPerMs)
{
    const DsdMusicEnd old = measureDsdMusicEnd(before, beforeBytesPerMs);
    ASSERT_GT(old.end, static_cast<size_t>(50 * beforeBytesPerMs)) << "the old stream played music";
    size_t first = 0;
    while (first < after.size() && isDsdIdle(after[first]))
        ++first;
    ASSERT_LT(first + static_cast<size_t>(100 * afterBytesPerMs), after.size()) << "the new stream played on";
    double firstLevel = 0.0;
    for (size_t i = first; i < first + static_cast<size_t>(afterBytesPerMs); i += 8)
        firstLevel = std::max(firstLevel, std::fabs(dsdLevel(after, i)));
    // Music at half modulation (PCM's full scale): a tone at kLevel is a level of kLevel / 2.
    double laterLevel = 0.0;
    for (size_t i = first + static_cast<size_t>(80 * afterBytesPerMs);
         i < first + static_cast<size_t>(100 * afterBytesPerMs); i += 8)
        laterLevel = std::max(laterLevel, std::fabs(dsdLevel(after, i)));
    std::printf("[restart] DSD: old stream's last millisecond of sound at level %.4f, %.1f ms idle after it; new "
                "stream idle for %.1f ms, its first millisecond at level %.4f, 80 ms on at %.4f\n",
                old.lastLevel, static_cast<double>(before.size() - old.end) / beforeBytesPerMs,
                static_cast<double>(first) / afterBytesPerMs, firstLevel, laterLevel);
    EXPECT_LT(old.lastLevel, 0.2 * kLevel / 2.0) << "the old stream is cut mid-wave";
    EXPECT_LT(firstLevel, 0.2 * kLevel / 2.0) << "the new stream starts mid-wave";
    EXPECT_GT(laterLevel, 0.8 * kLevel / 2.0) << "the music came back";
}

// The song plays for a moment, the setting changes as the audio settings screen changes it, and the song plays
// on for a moment. The card is given two streams, before and after the change; where they meet, the music fades.
TEST_P(VRLHostSettingRestart, TheOutputFadesOutBeforeAndInAfterTheRestart)
{
    const RestartCase& c = GetParam();
    VRLHost& h = rig.up();
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    manager->setBufferSize(c.bufferSize);
    h.setSynchronizeSampleRate(false);
    const auto list = songEntries({kSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    const bool dsd = c.setting == Setting::DsdRate;
    h.applyOutputSampleRate(dsd ? 2822400.0 : kRate);
    ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() > 0.5; }));

    switch (c.setting) {
    case Setting::SampleRate:
        h.applyOutputSampleRate(48000.0);
        break;
    case Setting::RealTimeConversion:
        h.setHighQualityConversion(!h.isHighQualityConversion());
        manager->restartDevice(false);
        break;
    case Setting::BufferSize:
        manager->setBufferSize(c.bufferSize == 256 ? 512 : 2048);
        break;
    case Setting::DsdRate:
        h.applyOutputSampleRate(5644800.0);
        break;
    }
    const double resumedAt = h.getPlayPosition();
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() > resumedAt + 0.4; }));
    rig.down();

    const std::vector<testsupport::PcmConfiguration> configurations = rig.route.configurations();
    ASSERT_GE(configurations.size(), 2u);
    const testsupport::PcmConfiguration& old = configurations[configurations.size() - 2];
    const testsupport::PcmConfiguration& now = configurations.back();
    const std::vector<uint8_t> bytes = rig.route.captured();
    const std::vector<uint8_t> oldBytes(bytes.begin() + static_cast<long>(old.offset),
                                        bytes.begin() + static_cast<long>(now.offset));
    const std::vector<uint8_t> newBytes(bytes.begin() + static_cast<long>(now.offset), bytes.end());
    if (dsd) {
        EXPECT_EQ(old.rate, 2822400u / 16);
        EXPECT_EQ(now.rate, 5644800u / 16);
        const testsupport::DopStream before = testsupport::unpackDop(oldBytes);
        const testsupport::DopStream after = testsupport::unpackDop(newBytes);
        EXPECT_TRUE(before.markersAlternate && after.markersAlternate) << "DoP throughout";
        expectDsdFades(before.ch[0], 2822400.0 / 8000.0, after.ch[0], 5644800.0 / 8000.0);
        return;
    }
    EXPECT_EQ(old.rate, static_cast<unsigned>(kRate));
    expectPcmFades(pcmLeft(oldBytes, 0, oldBytes.size()), old.rate, pcmLeft(newBytes, 0, newBytes.size()), now.rate);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, VRLHostSettingRestart,
    ::testing::Values(RestartCase{"SampleRateAtBuffer256", Setting::SampleRate, 256},
                      RestartCase{"SampleRateAtBuffer4096", Setting::SampleRate, 4096},
                      RestartCase{"RealTimeConversionAtBuffer256", Setting::RealTimeConversion, 256},
                      RestartCase{"RealTimeConversionAtBuffer4096", Setting::RealTimeConversion, 4096},
                      RestartCase{"BufferSizeFrom256", Setting::BufferSize, 256},
                      RestartCase{"BufferSizeFrom4096", Setting::BufferSize, 4096},
                      RestartCase{"DsdRate", Setting::DsdRate, 4096}),
    testsupport::byName);

enum class Close { Quit, Interruption, Call };

struct CloseCase {
    const char* name;
    Close close;
    bool dsd;
    int bufferSize;
};

class VRLHostOutputClose : public HostSuite<VRLHostOutputClose>, public ::testing::WithParamInterface<CloseCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        VRLHostSettingRestart::writeDocuments(documents);
    }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        rig.route.recordingCapture();
        session::AudioSession::sharedInstance().setPacingSpeed(4.0);
    }
};

// The song plays for a moment, then the output goes while it plays: the program quits (the window closed, a
// signal, the end of virelo-cli: the host is released with the music playing), or an interruption begins or a
// call comes in (the session's receiver pauses and closes the device). What the card was given ends in a fade.
TEST_P(VRLHostOutputClose, TheMusicFadesOutBeforeTheOutputGoes)
{
    const CloseCase& c = GetParam();
    VRLHost& h = rig.up();
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    manager->setBufferSize(c.bufferSize);
    h.setSynchronizeSampleRate(false);
    const auto list = songEntries({kSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.applyOutputSampleRate(c.dsd ? 2822400.0 : kRate);
    ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() > 0.5; }));

    switch (c.close) {
    case Close::Quit:
        break; // the host goes below, while it plays
    case Close::Interruption:
        session::postInterruption(session::AVAudioSessionInterruptionTypeBegan);
        break;
    case Close::Call:
        session::CallCenter::postCallEvent({session::CTCallStateIncoming, "1"});
        break;
    }
    if (c.close != Close::Quit) {
        ASSERT_TRUE(pumpUntil([&] { return manager->getCurrentDevice() == nullptr; })) << "the device closes";
        EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    }
    rig.down();

    const std::vector<testsupport::PcmConfiguration> configurations = rig.route.configurations();
    ASSERT_FALSE(configurations.empty());
    const std::vector<uint8_t> bytes = rig.route.captured();
    const std::vector<uint8_t> last(bytes.begin() + static_cast<long>(configurations.back().offset), bytes.end());
    if (c.dsd) {
        EXPECT_EQ(configurations.back().rate, 2822400u / 16);
        const testsupport::DopStream dop = testsupport::unpackDop(last);
        EXPECT_TRUE(dop.markersAlternate) << "DoP throughout";
        const double bytesPerMs = 2822400.0 / 8000.0;
        const DsdMusicEnd end = measureDsdMusicEnd(dop.ch[0], bytesPerMs);
        std::printf("[close] DSD: %.1f ms of music, its last millisecond at level %.4f, %.1f ms idle after it\n",
                    static_cast<double>(end.end) / bytesPerMs, end.lastLevel,
                    static_cast<double>(dop.ch[0].size() - end.end) / bytesPerMs);
        EXPECT_GT(end.end, static_cast<size_t>(50 * bytesPerMs)) << "the music played";
        EXPECT_LT(end.lastLevel, 0.2 * kLevel / 2.0) << "the music is cut mid-wave";
        return;
    }
    EXPECT_EQ(configurations.back().rate, static_cast<unsigned>(kRate));
    const std::vector<double> left = pcmLeft(last, 0, last.size());
    const PcmMusicEnd end = measurePcmMusicEnd(left, kRate, kFadeSeconds);
    const double allowed = allowedFadeStep(kLevel, kTone, kFadeSeconds, kRate);
    std::printf("[close] %.1f ms of music, its last 0.5 ms peak %.4f, steepest step %.4f (allowed %.4f), %.1f ms of "
                "silence after it\n",
                static_cast<double>(end.end - end.start) * 1000.0 / kRate, end.lastPeak, end.outStep, allowed,
                static_cast<double>(left.size() - end.end) * 1000.0 / kRate);
    EXPECT_GT(end.end - end.start, static_cast<size_t>(0.1 * kRate)) << "the music played on to the end";
    EXPECT_LT(end.lastPeak, 0.2 * kLevel) << "the music is cut mid-wave";
    EXPECT_LE(end.outStep, allowed) << "the music steps before it ends";
}

INSTANTIATE_TEST_SUITE_P(Ways, VRLHostOutputClose,
                         ::testing::Values(CloseCase{"QuitAtBuffer1024", Close::Quit, false, 1024},
                                           CloseCase{"QuitOnDsdOutput", Close::Quit, true, 4096},
                                           CloseCase{"InterruptionAtBuffer4096", Close::Interruption, false, 4096},
                                           CloseCase{"InterruptionOnDsdOutput", Close::Interruption, true, 4096},
                                           CloseCase{"CallAtBuffer256", Close::Call, false, 256}),
                         testsupport::byName);

// On a card with a clock of its own (a test PCM that plays at its rate, takes blocks up to a buffer ahead of what
// it plays, and keeps what it was given and how much of it it played), a pause and a restart of the output are
// heard to the end of their fades: every frame the card did not play when its stream stopped is silence. Also
// in the background, where the card is let go once the player rests.
enum class Change { Pause, BufferSize, DsdPause, BackgroundPause };

struct ClockedCase {
    const char* name;
    Change change;
    int bufferSize;
};

class VRLHostClockedCard : public HostSuite<VRLHostClockedCard>, public ::testing::WithParamInterface<ClockedCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        VRLHostSettingRestart::writeDocuments(documents);
    }
};

TEST_P(VRLHostClockedCard, NothingOfTheFadeIsDroppedWhenTheStreamStops)
{
    const ClockedCase& c = GetParam();
    const bool dsd = c.change == Change::DsdPause;
    auto card = rig.route.testPcm();
    card->clocked = true;
    card->capture = true;
    VRLHost& h = rig.up();
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    manager->setBufferSize(c.bufferSize);
    h.setSynchronizeSampleRate(false);
    const auto list = songEntries({kSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.applyOutputSampleRate(dsd ? 2822400.0 : kRate);
    ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() > 0.3; }));
    if (c.change == Change::BufferSize) {
        manager->setBufferSize(c.bufferSize * 2);
        const double resumedAt = h.getPlayPosition();
        ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() > resumedAt + 0.2; }));
    }
    if (c.change == Change::BackgroundPause)
        h.setReleaseOutputWhenIdle(true);
    h.setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(pumpUntil([&] { return !manager->isOutputRunning(); })) << "the output stops after the pause";
    rig.down();

    // A frame sounds when its left word is not silence: not zero, or in DSD over PCM not the silence pattern.
    auto sounds = [&](uint64_t frame) {
        const int32_t word = testsupport::wordAt(card->captured, static_cast<size_t>(frame * 8));
        return dsd ? (static_cast<uint32_t>(word) & 0x00FFFF00u) != 0x00969600u : word != 0;
    };
    ASSERT_EQ(card->captured.size(), card->frames.load() * 8);
    const size_t expectedRuns = c.change == Change::BufferSize ? 2 : 1;
    ASSERT_GE(card->runs.size(), expectedRuns);
    uint64_t soundPlayed = 0;
    for (const testsupport::TestPcmState::Run& run : card->runs) {
        for (uint64_t k = run.first; k < run.first + run.played; ++k)
            soundPlayed += sounds(k) ? 1 : 0;
        uint64_t dropped = 0;
        for (uint64_t k = run.first + run.played; k < run.first + run.written; ++k)
            dropped += sounds(k) ? 1 : 0;
        std::printf("[clocked] a stream of %llu frames: the card played %llu, dropped %llu of them sound\n",
                    static_cast<unsigned long long>(run.written), static_cast<unsigned long long>(run.played),
                    static_cast<unsigned long long>(dropped));
        EXPECT_EQ(dropped, 0u) << "sound the card was given but did not play before its stream stopped";
    }
    EXPECT_GT(soundPlayed, static_cast<uint64_t>(0.2 * (dsd ? 2822400.0 / 16 : kRate))) << "the music played";
}

INSTANTIATE_TEST_SUITE_P(Changes, VRLHostClockedCard,
                         ::testing::Values(ClockedCase{"PauseAtBuffer256", Change::Pause, 256},
                                           ClockedCase{"PauseAtBuffer4096", Change::Pause, 4096},
                                           ClockedCase{"BufferSizeChangeThenPause", Change::BufferSize, 1024},
                                           ClockedCase{"PauseOnDsdOutput", Change::DsdPause, 4096},
                                           ClockedCase{"PauseInTheBackground", Change::BackgroundPause, 4096}),
                         testsupport::byName);

} // namespace settingrestart
