// What the card is given when playing starts again after a pause during which the song changed or moved: nothing
// of what was buffered for the old song or the old rate, only the new music from its own first sample, rising
// from silence over the designed ramp; and the pause itself faded out before the output stopped. Captured by
// ALSA's file plugin; the stream after the play request is told apart from what went before by the frames the
// output unit had written when it was asked to play (or by the configuration of a device opened anew). Likewise
// when a new host resumes a song at its stored position: the music rises from silence from its first sample.
#include "tests/app/host/HostTestSupport.h"
#include "tests/app/host/MusicEnds.h"

#include "tests/support/DopStream.h"
#include "tests/support/ParamName.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/TestDeltaSigma.h"

#include <algorithm>
#include <cstdio>

using namespace hosttest;

namespace pausedchange
{

constexpr double kLevel = 0.5; // the songs' peak
const std::string kSong96k = "Paused/a96k.wav";
const std::string kSong44k = "Paused/b44k.wav";
constexpr double kSong96kSeconds = 4.0;
constexpr double kSong44kSeconds = 1.0;
// The first song changes its tone half-way, so that a seek into its second half is heard as another tone.
constexpr double kFirstTone96k = 590.0;
constexpr double kSecondTone96k = 880.0;
constexpr double kTone44k = 480.0;

/// Sample i of a song: a sine at `first` Hz, at `second` Hz from `change` seconds on (phase restarting there).
double songSample(size_t i, double rate, double first, double second, double change)
{
    const double t = static_cast<double>(i) / rate;
    if (t < change)
        return kLevel * std::sin(2.0 * M_PI * first * t);
    return kLevel * std::sin(2.0 * M_PI * second * (t - change));
}

/// The song's left channel as the 24-bit file holds it, in full scale.
std::vector<double> songLeft(double rate, double seconds, double first, double second, double change)
{
    std::vector<double> x(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::lround(songSample(i, rate, first, second, change) * 8388607.0) / 8388608.0;
    return x;
}

std::vector<double> song96k()
{
    return songLeft(96000.0, kSong96kSeconds, kFirstTone96k, kSecondTone96k, kSong96kSeconds / 2.0);
}

std::vector<double> song44k()
{
    return songLeft(44100.0, kSong44kSeconds, kTone44k, kTone44k, kSong44kSeconds);
}

void writeSong(const std::filesystem::path& path, double rate, const std::vector<double>& left)
{
    std::vector<int32_t> samples(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<int32_t>(std::lround(left[i] * 8388608.0));
    ASSERT_TRUE(testsupport::writePcmWav(path, 2, static_cast<uint32_t>(rate), 24, samples));
}

enum class Change { Next, Seek };
enum class Output { SongRate, Pcm48k, Dsd64 };

struct PausedCase {
    const char* name;
    Change change;
    Output output;
    bool highQuality;
};

class VRLHostPausedSongChange : public RecordedHostSuite<VRLHostPausedSongChange>,
                                public ::testing::WithParamInterface<PausedCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeSong(documents / kSong96k, 96000.0, song96k());
        writeSong(documents / kSong44k, 44100.0, song44k());
    }

protected:
    juce::iOSAudioDSDIODevice* device() { return VRLAudioDeviceManager::getInstance()->getCurrentDevice(); }

    /// Plays until the position passes `seconds` (song time).
    void playUntil(VRLHost& h, double seconds)
    {
        h.setPlayerStatus(VRLPlayerStatus::Play);
        ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() > seconds; }));
    }

    /// Pauses and waits until the output unit has stopped.
    void pauseUntilStopped(VRLHost& h)
    {
        h.setPlayerStatus(VRLPlayerStatus::Pause);
        ASSERT_TRUE(pumpUntil([] { return !VRLAudioDeviceManager::getInstance()->isOutputRunning(); }));
        pump(0.05);
    }

    /// Byte offset in the capture of the next frame the current unit writes: the start of its configuration's
    /// data plus what it has written (read while it is stopped).
    uint64_t nextFrameOffset()
    {
        const std::vector<testsupport::PcmConfiguration> configurations = rig.route.configurations();
        juce::iOSAudioDSDIODevice* d = device();
        if (d == nullptr || d->getOutputUnit() == nullptr || !d->getOutputUnit()->isConfigured())
            return testsupport::readBytes(rig.route.captureFile()).size(); // the next start configures anew
        return configurations.empty() ? 0 : configurations.back().offset + devicetest::framesWritten(*d) * 8;
    }
};

/// Makes the list of the two songs (96 kHz, then 44.1 kHz) and loads the first, the output following the song's rate
/// or at `output`'s, until the device is ready.
void loadFirstSong(VRLHost& h, Output output, std::vector<VRLSongIdentifier>& list)
{
    h.setSynchronizeSampleRate(output == Output::SongRate);
    list = songEntries({kSong96k, kSong44k});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    if (output != Output::SongRate)
        h.applyOutputSampleRate(output == Output::Dsd64 ? 2822400.0 : 48000.0);
    ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
}

/// The stream before play (PCM, at `rate`): the pause faded it out before the output stopped.
void expectPauseFadedOut(const std::vector<double>& paused, double rate)
{
    size_t end = paused.size();
    while (end > 0 && std::fabs(paused[end - 1]) < 1e-6)
        --end;
    ASSERT_GT(end, static_cast<size_t>(0.1 * rate)) << "music played before the pause";
    const double last = peak(paused, end - static_cast<size_t>(0.0005 * rate), end);
    std::printf("[paused change] before play: the last 0.5 ms of sound peaks at %.4f, then %.1f ms of silence\n", last,
                static_cast<double>(paused.size() - end) * 1000.0 / rate);
    EXPECT_LT(last, 0.2 * kLevel) << "the pause cut the wave";
}

/// Checks that `played` (a stream from the moment playing was asked for, at `rate`) is silent, then starts with
/// the music rising from silence: within its first half millisecond it is still far below the song's level (a
/// ramp, not a jump into the middle of a wave). With `song`, from `exactFrom` seconds on (by default 6 ms: the
/// designed ramp lasts 5 ms) it is that song's own samples from frame `start`; without (a converted stream), from
/// 10 ms on (or `exactFrom`, if later) it is the tone `tone` at the song's level and nothing of `oldTone`, without
/// a gap.
void expectStartsWithTheSong(const std::vector<double>& played, double rate, const std::vector<double>* song,
                             size_t start, double tone, double oldTone, double exactFrom = 0.006)
{
    size_t first = 0;
    while (first < played.size() && std::fabs(played[first]) < 1e-6)
        ++first;
    ASSERT_LT(first + static_cast<size_t>(0.12 * rate), played.size()) << "the song played after play";
    const double onset = peak(played, first, first + static_cast<size_t>(0.0005 * rate));
    std::printf("[paused change] after play: first sound %.2f ms on, its first 0.5 ms peaks at %.4f (song %.2f)\n",
                static_cast<double>(first) * 1000.0 / rate, onset, kLevel);
    EXPECT_LT(onset, 0.2 * kLevel) << "the stream starts mid-wave";
    if (song != nullptr) {
        const auto from = static_cast<size_t>(exactFrom * rate);
        const auto to = from + static_cast<size_t>(0.024 * rate);
        double best = 1.0;
        for (int shift = -4; shift <= 4; ++shift) {
            double worst = 0.0;
            for (size_t k = from; k < to; ++k) {
                const int64_t at = static_cast<int64_t>(start + k) + shift;
                const double expected =
                    at >= 0 && static_cast<size_t>(at) < song->size() ? (*song)[static_cast<size_t>(at)] : 0.0;
                worst = std::max(worst, std::fabs(played[first + k] - expected));
            }
            best = std::min(best, worst);
        }
        std::printf("[paused change] from %.0f ms on it differs from the song by %.2g\n", exactFrom * 1000.0, best);
        EXPECT_LT(best, 1e-5) << "not the song's own samples from where it starts";
        return;
    }
    const auto from = first + static_cast<size_t>(std::max(0.01, exactFrom) * rate);
    const auto n = static_cast<size_t>(0.1 * rate);
    std::vector<float> window(played.begin() + static_cast<long>(from), played.begin() + static_cast<long>(from + n));
    const double level = testsupport::toneAmplitude(window.data(), n, tone, rate);
    const double old = testsupport::toneAmplitude(window.data(), n, oldTone, rate);
    size_t zeros = 0;
    size_t longest = 0;
    for (size_t i = first; i < from + n; ++i) {
        zeros = played[i] == 0.0 ? zeros + 1 : 0;
        longest = std::max(longest, zeros);
    }
    std::printf("[paused change] from %.0f ms on: the tone at %.4f, the old one at %.2g, longest run of zeros %zu\n",
                static_cast<double>(from - first) * 1000.0 / rate, level, old, longest);
    EXPECT_NEAR(level, kLevel, 0.05 * kLevel) << "the song's tone";
    EXPECT_LT(old, 1e-3 * kLevel) << "the old song's tone";
    EXPECT_LT(longest, 16u) << "a gap in the music";
}

/// The same for DSD over PCM, on the DSD stream's level (the mean of 512 bits; a tone of PCM level L is a level of
/// L / 2): the stream before play ends in idle patterns after a fade, the one after it starts idle and rises.
void expectDsdPauseAndStart(const std::vector<uint8_t>& paused, const std::vector<uint8_t>& played, double bytesPerMs)
{
    auto level = [](const std::vector<uint8_t>& x, size_t from, size_t to) {
        double p = 0.0;
        for (size_t i = from; i + 64 <= to && i + 64 <= x.size(); i += 8)
            p = std::max(p, std::fabs(dsdLevel(x, i)));
        return p;
    };
    const auto ms = static_cast<size_t>(bytesPerMs);
    const DsdMusicEnd end = measureDsdMusicEnd(paused, bytesPerMs);
    ASSERT_GT(end.end, 100 * ms) << "music played before the pause";
    size_t first = 0;
    while (first < played.size() && isDsdIdle(played[first]))
        ++first;
    ASSERT_LT(first + 100 * ms, played.size()) << "the song played after play";
    const double last = end.lastLevel;
    const double onset = level(played, first, first + ms);
    const double later = level(played, first + 80 * ms, first + 100 * ms);
    std::printf("[paused change] DSD: the last millisecond before the pause at level %.4f; after play idle for "
                "%.1f ms, the first millisecond at %.4f, 80 ms on at %.4f\n",
                last, static_cast<double>(first) / bytesPerMs, onset, later);
    EXPECT_LT(last, 0.2 * kLevel / 2.0) << "the pause cut the wave";
    EXPECT_LT(onset, 0.2 * kLevel / 2.0) << "the stream starts mid-wave";
    EXPECT_GT(later, 0.8 * kLevel / 2.0) << "the music came back";
}

// A song paused; while paused, the next song is chosen (a 96 kHz song followed by a 44.1 kHz one, the output
// following the songs' rates, converting both to 48 kHz, or modulating both to DSD64) or the song is moved into
// its second half (another tone); then play. What the card is given after play starts with the new music from
// its first sample (or from the position moved to), nothing of the old song's buffered samples (which, played at
// the new rate, sounded as a moment of its tone slowed down).
TEST_P(VRLHostPausedSongChange, PlayStartsWithTheNewMusicOnly)
{
    const PausedCase& c = GetParam();
    VRLHost& h = rig.up();
    h.setHighQualityConversion(c.highQuality);
    std::vector<VRLSongIdentifier> list;
    ASSERT_NO_FATAL_FAILURE(loadFirstSong(h, c.output, list));
    playUntil(h, 0.4);
    pauseUntilStopped(h);
    const uint64_t paused = nextFrameOffset();
    double position = 0.0;
    if (c.change == Change::Next) {
        ASSERT_TRUE(h.selectNextSong(true));
        ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
    } else {
        h.setPlayPosition(0.6); // 2.4 s: the second tone
        position = h.getPlayPosition();
    }
    const double rate = device()->getCurrentSampleRate();
    const uint64_t mark = nextFrameOffset();
    playUntil(h, position + 0.2);
    rig.down();

    const std::vector<uint8_t> bytes = rig.route.captured();
    uint64_t pausedStart = 0; // where the stream that was paused begins
    for (const testsupport::PcmConfiguration& configuration : rig.route.configurations())
        if (configuration.offset < paused)
            pausedStart = configuration.offset;
    if (c.output == Output::Dsd64) {
        const std::vector<uint8_t> before(bytes.begin() + static_cast<long>(pausedStart),
                                          bytes.begin() + static_cast<long>(paused));
        const std::vector<uint8_t> after(bytes.begin() + static_cast<long>(mark), bytes.end());
        expectDsdPauseAndStart(testsupport::unpackDop(before).ch[0], testsupport::unpackDop(after).ch[0],
                               rate / 8000.0);
        return;
    }
    const double pausedRate = c.output == Output::SongRate ? 96000.0 : rate;
    expectPauseFadedOut(pcmLeft(bytes, pausedStart, paused), pausedRate);
    const std::vector<double> played = pcmLeft(bytes, mark, bytes.size());
    const double tone = c.change == Change::Next ? kTone44k : kSecondTone96k;
    if (c.output == Output::SongRate) {
        const std::vector<double> song = c.change == Change::Next ? song44k() : song96k();
        const auto start = c.change == Change::Next ? size_t{0} : static_cast<size_t>(position * rate + 1e-6);
        expectStartsWithTheSong(played, rate, &song, start, tone, kFirstTone96k);
    } else {
        expectStartsWithTheSong(played, rate, nullptr, 0, tone, kFirstTone96k);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VRLHostPausedSongChange,
                         ::testing::Values(PausedCase{"NextAtTheSongsRates", Change::Next, Output::SongRate, false},
                                           PausedCase{"NextConvertedTo48k", Change::Next, Output::Pcm48k, false},
                                           PausedCase{"NextConvertedTo48kHighQuality", Change::Next, Output::Pcm48k,
                                                      true},
                                           PausedCase{"NextOnDsd64", Change::Next, Output::Dsd64, false},
                                           PausedCase{"SeekAtTheSongsRate", Change::Seek, Output::SongRate, false},
                                           PausedCase{"SeekOnDsd64HighQuality", Change::Seek, Output::Dsd64, true}),
                         testsupport::byName);

// A new host resumes the stored song at its stored position and plays, as a program started again does: nothing
// played before, so nothing faded out, and the output (opened anew at the song's rate, or converting, or in DSD
// mode) runs through silence while the ring fills. The stored position is on a crest of the song's tone. What the
// card is given starts with the music rising from silence from its first sample: no step steeper than the tone's
// own within its first 50 ms, and then the song's own samples from the stored position on.
struct ResumeCase {
    const char* name;
    Output output;
    bool highQuality;
    bool reopened; ///< the output ran at 44.1 kHz before the song came, and opens anew at the song's rate
};

class VRLHostResumeAtPosition : public RecordedHostSuite<VRLHostResumeAtPosition>,
                                public ::testing::WithParamInterface<ResumeCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        VRLHostPausedSongChange::writeDocuments(documents);
    }
};

TEST_P(VRLHostResumeAtPosition, TheMusicRisesFromSilenceAtItsFirstSample)
{
    const ResumeCase& c = GetParam();
    // 300.25 periods of the first tone into the song: a crest.
    const double seconds = 300.25 / kFirstTone96k;
    VRLHost& h = rig.up();
    rig.settings->setCurrentTimeBarPosition(static_cast<float>(seconds / kSong96kSeconds)); // as the last run left it
    h.setHighQualityConversion(c.highQuality);
    // The output runs through silence, as it does when it opened before the song was ready: longer than anything
    // in the chain that rises from silence by itself.
    auto runThroughSilence = [] {
        VRLAudioDeviceManager::getInstance()->startOutput();
        ASSERT_TRUE(pumpUntil([] { return VRLAudioDeviceManager::getInstance()->isOutputRunning(); }));
        pump(0.1);
    };
    if (c.reopened) {
        h.setSynchronizeSampleRate(false);
        h.applyOutputSampleRate(44100.0);
        ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
        ASSERT_NO_FATAL_FAILURE(runThroughSilence());
    }
    std::vector<VRLSongIdentifier> list;
    ASSERT_NO_FATAL_FAILURE(loadFirstSong(h, c.output, list));
    h.restorePlayPosition();
    const double position = h.getPlayPosition();
    ASSERT_NEAR(position, seconds, 1e-3) << "resumed at the stored position";
    ASSERT_NO_FATAL_FAILURE(runThroughSilence());
    const uint64_t mark = testsupport::readBytes(rig.route.captureFile()).size();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() > position + 0.2; }));
    rig.down();

    const std::vector<testsupport::PcmConfiguration> configurations = rig.route.configurations();
    ASSERT_FALSE(configurations.empty());
    const testsupport::PcmConfiguration& now = configurations.back();
    const std::vector<uint8_t> bytes = rig.route.captured();
    const uint64_t from = std::max<uint64_t>(mark, now.offset); // the stream that played
    ASSERT_LT(from, bytes.size());
    const std::vector<uint8_t> stream(bytes.begin() + static_cast<long>(from), bytes.end());
    std::printf("[resume] %zu configurations of the output, the last at %u Hz\n", configurations.size(), now.rate);
    if (c.reopened) {
        EXPECT_EQ(configurations.front().rate, 44100u) << "the output opened anew for the song";
    }
    if (c.output == Output::Dsd64) {
        ASSERT_EQ(now.rate, 2822400u / 16);
        const testsupport::DopStream dop = testsupport::unpackDop(stream);
        EXPECT_TRUE(dop.markersAlternate) << "DoP throughout";
        const double bytesPerMs = 2822400.0 / 8000.0;
        const std::vector<uint8_t>& left = dop.ch[0];
        size_t first = 0;
        while (first < left.size() && isDsdIdle(left[first]))
            ++first;
        ASSERT_LT(first + static_cast<size_t>(100 * bytesPerMs), left.size()) << "the song played";
        // The DSD player's start: the stream's level (a tone of PCM level L is a level of L / 2) rises from
        // silence over its 50 ms unmute ramp.
        double onset = 0.0;
        double later = 0.0;
        for (size_t i = first; i + 64 < first + static_cast<size_t>(bytesPerMs); i += 8)
            onset = std::max(onset, std::fabs(dsdLevel(left, i)));
        for (size_t i = first + static_cast<size_t>(80 * bytesPerMs); i < first + static_cast<size_t>(100 * bytesPerMs);
             i += 8)
            later = std::max(later, std::fabs(dsdLevel(left, i)));
        std::printf("[resume] DSD: idle for %.1f ms, the first millisecond at level %.4f, 80 ms on at %.4f\n",
                    static_cast<double>(first) / bytesPerMs, onset, later);
        EXPECT_LT(onset, 0.2 * kLevel / 2.0) << "the stream starts mid-wave";
        EXPECT_GT(later, 0.8 * kLevel / 2.0) << "the music came";
        return;
    }
    const double rate = now.rate;
    const std::vector<double> played = pcmLeft(stream, 0, stream.size());
    size_t first = 0;
    while (first < played.size() && std::fabs(played[first]) < 1e-6)
        ++first;
    const size_t onsetEnd = first + static_cast<size_t>(0.05 * rate);
    ASSERT_LT(onsetEnd, played.size()) << "the song played";
    const double toneStep = kLevel * 2.0 * std::sin(M_PI * kFirstTone96k / rate);
    const double steepest = steepestStep(played, 0, onsetEnd);
    std::printf("[resume] the first 50 ms of music step at most %.5f (the tone's own steepest step %.5f)\n", steepest,
                toneStep);
    EXPECT_LE(steepest, 1.05 * toneStep) << "the music starts with a step";
    if (c.output == Output::SongRate) {
        EXPECT_EQ(now.rate, 96000u);
        const std::vector<double> song = song96k();
        // A new host's volume stage rises from silence over its first 50 ms of output as well: when the output
        // starts with the music, the song's own samples come after both rises.
        expectStartsWithTheSong(played, rate, &song, static_cast<size_t>(position * rate + 1e-6), kFirstTone96k,
                                kSecondTone96k, 0.06);
    } else {
        EXPECT_EQ(now.rate, 48000u);
        expectStartsWithTheSong(played, rate, nullptr, 0, kFirstTone96k, kSecondTone96k, 0.06);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, VRLHostResumeAtPosition,
                         ::testing::Values(ResumeCase{"AtTheSongsRate", Output::SongRate, false, false},
                                           ResumeCase{"AtTheSongsRateAfterAReopen", Output::SongRate, false, true},
                                           ResumeCase{"ConvertedTo48kLight", Output::Pcm48k, false, false},
                                           ResumeCase{"ConvertedTo48kHighQuality", Output::Pcm48k, true, false},
                                           ResumeCase{"OnDsd64AfterAReopen", Output::Dsd64, false, true}),
                         testsupport::byName);

} // namespace pausedchange
