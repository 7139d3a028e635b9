// The output rate when songs of different DSD rates follow one another on a device that plays DSD over PCM (the
// rate set by hand, not following the songs): the device goes from one DoP rate straight to the other, never
// through a PCM rate. What the device manager starts is recorded by a listener of its own; what the card is
// given, by ALSA's file plugin, which records every configuration and keeps what was played under each.
#include "tests/app/host/HostTestSupport.h"

#include "tests/support/DopStream.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <algorithm>
#include <utility>

using namespace hosttest;

namespace
{

constexpr uint32_t kDsd64 = 2822400;
constexpr uint32_t kDsd128 = 5644800;
constexpr uint32_t kDsd256 = 11289600;

const std::string kSong64 = "Dsd/64.dsf";
const std::string kSong128 = "Dsd/128.dsf";
const std::string kSong256 = "Dsd/256.dsf";
const std::string kPcmSong = "Pcm/44k.wav";

/// Half a second of a tone, modulated at the rate; each rate gets its own tone so that the songs tell apart.
std::vector<uint8_t> toneOf(uint32_t rate)
{
    return testsupport::TestDeltaSigma::sine(1000.0 * rate / kDsd64, 0.4, rate, rate / 2);
}

void writeDsdSong(const std::filesystem::path& path, uint32_t rate)
{
    testsupport::DsfSpec spec;
    spec.sampleRate = rate;
    spec.sampleCount = rate / 2;
    const std::vector<uint8_t> tone = toneOf(rate);
    spec.dsd = {tone, tone};
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(testsupport::writeDsf(path, spec));
}

class VRLHostDsdRateChange : public HostSuite<VRLHostDsdRateChange>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeDsdSong(documents / kSong64, kDsd64);
        writeDsdSong(documents / kSong128, kDsd128);
        writeDsdSong(documents / kSong256, kDsd256);
        writeToneWav(documents / kPcmSong, 24, 44100.0, 0.3, 1000.0);
    }
};

/// Every start of the device, as the device manager tells its listeners: the rate and the bit depth.
class DeviceStarts : public VRLAudioDeviceManagerListener
{
public:
    DeviceStarts() { VRLAudioDeviceManager::getInstance()->addListener(this); }
    ~DeviceStarts() override { VRLAudioDeviceManager::getInstance()->removeListener(this); }
    DeviceStarts(const DeviceStarts&) = delete;
    DeviceStarts& operator=(const DeviceStarts&) = delete;
    void deviceAboutToStart(juce::AudioIODevice* device) override
    {
        starts.emplace_back(device->getCurrentSampleRate(), device->getCurrentBitDepth());
    }
    void deviceStopped() override {}

    std::vector<std::pair<double, int>> starts;
};

double deviceRate()
{
    juce::iOSAudioDSDIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
    return device != nullptr ? device->getCurrentSampleRate() : 0.0;
}

struct NextSongCase {
    const char* name;
    std::string from;
    std::string to;
    std::vector<unsigned> cardRates; ///< the rates the card takes (empty: all)
    std::vector<std::pair<double, int>> starts;
    VRLOutputMode mode;
};

class VRLHostDsdNextSong : public VRLHostDsdRateChange, public ::testing::WithParamInterface<NextSongCase>
{
};

TEST_P(VRLHostDsdNextSong, TheDeviceMovesOnlyWhereTheNextSongNeedsIt)
{
    const NextSongCase& c = GetParam();
    auto card = rig.route.testPcm("Test DAC");
    if (!c.cardRates.empty())
        card->rates = c.cardRates;
    VRLHost& h = rig.up();
    ASSERT_FALSE(h.isSynchronizeSampleRate());
    const auto list = songEntries({c.from, c.to});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.applyOutputSampleRate(h.currentSongSampleRate());
    ASSERT_EQ(deviceRate(), h.currentSongSampleRate());
    ASSERT_EQ(h.getOutputMode(), VRLOutputMode::Dsd);

    DeviceStarts record;
    ASSERT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(record.starts, c.starts);
    EXPECT_EQ(h.getOutputMode(), c.mode);
    // The transport is held back for a moment after a change of rate; then nothing moves the device again.
    ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
    pump();
    EXPECT_EQ(record.starts, c.starts);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, VRLHostDsdNextSong,
    ::testing::Values(
        NextSongCase{"Dsd64ToDsd128", kSong64, kSong128, {}, {{kDsd128, 1}}, VRLOutputMode::Dsd},
        NextSongCase{"Dsd128ToDsd64", kSong128, kSong64, {}, {{kDsd64, 1}}, VRLOutputMode::Dsd},
        NextSongCase{"PcmSongKeepsTheDsdRate", kSong128, kPcmSong, {}, {}, VRLOutputMode::Dsd},
        // A DSD rate the card cannot carry (DSD256 needs 705.6 kHz) is not offered: PCM output is what is left.
        NextSongCase{"Dsd256TheCardCannotCarryGoesToPcm",
                     kSong64,
                     kSong256,
                     {44100, 48000, 88200, 96000, 176400, 192000, 352800},
                     {{192000.0, 32}},
                     VRLOutputMode::Pcm}),
    testsupport::indexedByName);

/// True when every byte of [from, to) is an idle pattern: as many ones as zeros (the silence pattern 0x69 and
/// the patterns the modulator idles with).
bool isIdle(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < bytes.size(); ++i) {
        if (__builtin_popcount(bytes[i]) != 4)
            return false;
    }
    return true;
}

/// True when every byte of [from, to) is the DSD silence pattern.
bool isSilence(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    return from <= to && to <= bytes.size() &&
           std::all_of(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to),
                       [](uint8_t b) { return b == 0x96; });
}

// A DSD64 song played to its end, then a DSD128 song to the end of the list. The card is given the first song's
// DoP rate, then the second's, and nothing else: no PCM rate between, and nothing for the first song loaded
// again (paused) at the end of the list. Between the two songs it carries DSD silence under the DoP markers.
TEST_F(VRLHostDsdRateChange, DopGoesFromOneRateToTheOtherWithDsdSilenceBetween)
{
    rig.route.recordingCapture();
    VRLHost& h = rig.up();
    const auto list = songEntries({kSong64, kSong128});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.applyOutputSampleRate(kDsd64);
    const uint64_t listEnds = h.getListEndCount();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getListEndCount() != listEnds; }, 30.0));
    ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
    EXPECT_EQ(deviceRate(), kDsd64) << "the first song is loaded again, at its own rate";
    rig.down(); // the card's PCM closes: everything played is in the capture

    const std::vector<testsupport::PcmConfiguration> configurations = rig.route.configurations();
    ASSERT_EQ(configurations.size(), 2u);
    EXPECT_EQ(configurations[0].rate, kDsd64 / 16);
    EXPECT_EQ(configurations[1].rate, kDsd128 / 16);
    for (const testsupport::PcmConfiguration& c : configurations) {
        EXPECT_EQ(c.bits, 32u);
        EXPECT_EQ(c.channels, 2u);
    }
    const testsupport::DopStream out = testsupport::unpackDop(rig.route.captured());
    EXPECT_TRUE(out.markersAlternate) << "DoP words throughout, never a PCM word";
    const size_t change = static_cast<size_t>(configurations[1].offset / 8 * 2); // DSD bytes before the change

    const std::vector<uint8_t> first = toneOf(kDsd64);
    const std::vector<uint8_t> second = toneOf(kDsd128);
    const int64_t firstAt = testsupport::songStart(out.ch[0], first, first.size() / 2, 0);
    const int64_t secondAt = testsupport::songStart(out.ch[0], second, second.size() / 2, change);
    ASSERT_GE(firstAt, 0) << "the first song's bytes are carried unchanged";
    ASSERT_GE(secondAt, 0) << "the second song's bytes are carried unchanged";
    const size_t firstEnd = static_cast<size_t>(firstAt) + first.size();
    ASSERT_LE(firstEnd, change) << "the first song went out at its own rate";
    ASSERT_GE(static_cast<size_t>(secondAt), change) << "the second song went out at its own rate";
    // On both sides of the change (10 ms at each rate) the DoP words carry the DSD silence pattern; only idle
    // patterns lead into either song.
    const size_t before = kDsd64 / 8 / 100;
    const size_t after = kDsd128 / 8 / 100;
    ASSERT_GE(change - firstEnd, before);
    ASSERT_GE(static_cast<size_t>(secondAt) - change, after);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_TRUE(isIdle(out.ch[ch], 0, static_cast<size_t>(firstAt))) << "channel " << ch;
        EXPECT_TRUE(isSilence(out.ch[ch], change - before, change)) << "channel " << ch << ": before the change";
        EXPECT_TRUE(isSilence(out.ch[ch], change, change + after)) << "channel " << ch << ": after the change";
        EXPECT_TRUE(isIdle(out.ch[ch], change, static_cast<size_t>(secondAt))) << "channel " << ch;
    }
}

} // namespace
