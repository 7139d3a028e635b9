// A change of an audio setting while music plays (the sample rate, the real-time conversion, the buffer size, a
// DSD rate) stops the device and opens it anew. Heard through ALSA's file plugin, which keeps what was played
// under each configuration apart: the old stream fades out to silence before the device goes, the new one starts
// from silence and fades in, and neither holds a blip of music between stretches of silence.
//
// The criterion, for PCM output: in the old stream the music ends in a fade (no step between neighbouring
// samples steeper than the tone's own slope plus the fade's, its last half millisecond of sound below a fifth of
// the tone's level) and nothing sounds after it; the new stream is silent (the time the reopened output needs to
// fill), then the music rises in the same way and plays on without a gap. For DSD output the same, measured on the
// DSD stream's level (the mean of its bits over a short window) and its idle patterns.
#include "tests/app/host/HostTestSupport.h"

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

/// The left channel of the captured 32-bit words in [from, to) bytes, in full scale.
std::vector<double> pcmLeft(const std::vector<uint8_t>& bytes, uint64_t from, uint64_t to)
{
    std::vector<double> left;
    for (uint64_t i = from; i + 8 <= to && i + 8 <= bytes.size(); i += 8)
        left.push_back(static_cast<double>(testsupport::wordAt(bytes, static_cast<size_t>(i))) / 2147483648.0);
    return left;
}

double steepestStep(const std::vector<double>& x, size_t from, size_t to)
{
    double worst = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
        worst = std::max(worst, std::fabs(x[i] - x[i - 1]));
    return worst;
}

double peak(const std::vector<double>& x, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

/// The ends of the music at a restart, PCM output: `before` is the stream the old configuration played, `after`
/// the new one's, at their rates.
void expectPcmFades(const std::vector<double>& before, double beforeRate, const std::vector<double>& after,
                    double afterRate)
{
    // Steepest step the faded tone may take: the tone's own plus the fade's share of the level per frame.
    auto allowedStep = [](double rate) {
        return kLevel * 2.0 * std::sin(M_PI * kTone / rate) + kLevel / (kFadeSeconds * rate) + 1e-4;
    };
    size_t end = before.size();
    while (end > 0 && std::fabs(before[end - 1]) < 1e-6)
        --end;
    ASSERT_GT(end, static_cast<size_t>(0.05 * beforeRate)) << "the old stream played music";
    // The old stream's music: from its last silence of more than 16 frames before the end.
    size_t start = end;
    for (size_t quiet = 0; start > 0 && quiet < 16; --start)
        quiet = std::fabs(before[start - 1]) < 1e-6 ? quiet + 1 : 0;
    const auto fadeLength = static_cast<size_t>(kFadeSeconds * beforeRate);
    const auto halfMs = static_cast<size_t>(0.0005 * beforeRate);
    const double lastPeak = peak(before, end - std::min(end, halfMs), end);
    const double outStep = steepestStep(before, end - std::min(end, 4 * fadeLength), end + 1);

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
        static_cast<double>(end - start) * 1000.0 / beforeRate, lastPeak, outStep, allowedStep(beforeRate),
        static_cast<double>(before.size() - end) * 1000.0 / beforeRate, static_cast<double>(first) * 1000.0 / afterRate,
        firstPeak, inStep, allowedStep(afterRate), longestZeros);
    EXPECT_GT(end - start, static_cast<size_t>(0.05 * beforeRate))
        << "a blip of music between stretches of silence ends the old stream";
    EXPECT_LT(lastPeak, 0.2 * kLevel) << "the old stream is cut mid-wave";
    EXPECT_LE(outStep, allowedStep(beforeRate)) << "the old stream steps before it ends";
    EXPECT_LT(firstPeak, 0.2 * kLevel) << "the new stream starts mid-wave";
    EXPECT_LE(inStep, allowedStep(afterRate)) << "the new stream steps as it starts";
    EXPECT_LT(longestZeros, 16u) << "a gap of zeros in the new stream's music";
}

/// Level of DSD bytes around byte i: the mean of 512 bits.
double dsdLevel(const std::vector<uint8_t>& bytes, size_t i)
{
    return testsupport::dsdMean(bytes, static_cast<uint64_t>(i) * 8, 512);
}

bool isIdle(uint8_t b)
{
    return __builtin_popcount(b) == 4;
}

/// The same for DSD over PCM: DSD bytes of the left channel, `bytesPerMs` of them per millisecond.
void expectDsdFades(const std::vector<uint8_t>& before, double beforeBytesPerMs, const std::vector<uint8_t>& after,
                    double afterBytesPerMs)
{
    size_t end = before.size();
    while (end > 0 && isIdle(before[end - 1]))
        --end;
    ASSERT_GT(end, static_cast<size_t>(50 * beforeBytesPerMs)) << "the old stream played music";
    double lastLevel = 0.0;
    for (size_t i = end - static_cast<size_t>(beforeBytesPerMs); i + 64 <= end; i += 8)
        lastLevel = std::max(lastLevel, std::fabs(dsdLevel(before, i)));
    size_t first = 0;
    while (first < after.size() && isIdle(after[first]))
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
                lastLevel, static_cast<double>(before.size() - end) / beforeBytesPerMs,
                static_cast<double>(first) / afterBytesPerMs, firstLevel, laterLevel);
    EXPECT_LT(lastLevel, 0.2 * kLevel / 2.0) << "the old stream is cut mid-wave";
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

} // namespace settingrestart
