// The user's volume and equaliser across a DSD song on a device that plays DSD over PCM. DSD output plays at
// 0 dB without the equaliser (a DSD source passes bit for bit); the PCM songs before and after it play at the
// user's volume and with the user's equaliser, and the host's reply, the watch's and the stored settings keep the
// user's values throughout. Everything heard is captured through ALSA's file plugin, which records every
// configuration the card is given and what was played under each; levels are measured on a 1 kHz tone.
#include "tests/app/host/HostTestSupport.h"

#include "app/host/VRLAppleWatchController.h"
#include "app/host/VRLHostEQControl.h"
#include "app/services/VRLEQManager.h"
#include "engine/dsp/dynamics/CDynamicControl.h"
#include "engine/player/players/CAudioFilePlayerBase.h"

#include "tests/support/DopStream.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestDeltaSigma.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace hosttest;

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace hostdsduserstate
{

constexpr uint32_t kDsd64 = 2822400;
constexpr double kTone = 1000.0;
/// The equaliser band of 1 kHz, and the gain the user stored for it.
constexpr int kBand1k = 5;
constexpr float kBandGainDb = 6.0f;

const std::string kPcm44 = "Pcm/44k.wav";
const std::string kPcm96 = "Pcm/96k.wav";
const std::string kDsdSong = "Dsd/64.dsf";

/// The DSD song's bytes: a 1 kHz tone at 50 % modulation, half a second.
std::vector<uint8_t> dsdTone()
{
    return testsupport::TestDeltaSigma::sine(kTone, 0.5, kDsd64, kDsd64 / 2);
}

class VRLHostDsdOutputUserState : public HostSuite<VRLHostDsdOutputUserState>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        // The PCM songs: a 1 kHz tone at half scale (-6.02 dBFS) on the left.
        writeToneWav(documents / kPcm44, 24, 44100.0, 0.5, kTone);
        writeToneWav(documents / kPcm96, 24, 96000.0, 0.5, kTone);
        testsupport::DsfSpec spec;
        spec.sampleRate = kDsd64;
        spec.sampleCount = kDsd64 / 2;
        const std::vector<uint8_t> tone = dsdTone();
        spec.dsd = {tone, tone};
        std::filesystem::create_directories((documents / kDsdSong).parent_path());
        ASSERT_TRUE(testsupport::writeDsf(documents / kDsdSong, spec));
    }
};

/// How the output goes to DSD and back.
enum class Way {
    SongInAList,    ///< "Sample Rate: Auto": a PCM song, a DSD song, a 96 kHz PCM song, one list
    RateInSettings, ///< the output rate picked in the settings: 44.1 kHz, DSD64, 44.1 kHz, a song played at each
};

/// What the user set before the DSD song.
enum class Setting {
    SliderVolume, ///< the application volume at -20 dB (the player screen's slider)
    WatchVolume,  ///< the application volume set from the watch at level 0.3 (-21 dB)
    Equaliser,    ///< the equaliser on, 1 kHz at +6 dB (the system volume in use)
};

struct UserStateCase {
    const char* name;
    Way way;
    Setting setting;
};

/// What a PCM song played at, measured on its tone: the gain from the file's level to the captured one, in dB.
struct ToneGain {
    bool found = false;
    double db = 0.0;
};

/// The tone's gain over the middle half of the non-zero stretch of the left channel of a PCM configuration's
/// frames (interleaved signed 32-bit stereo): away from the volume's glide at the start and from the song's end.
ToneGain measureTone(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    std::vector<double> left;
    for (size_t at = from; at + 8 <= to; at += 8)
        left.push_back(static_cast<double>(testsupport::wordAt(bytes, at)) / 2147483648.0);
    size_t first = 0, last = left.size();
    while (first < last && left[first] == 0.0)
        ++first;
    while (last > first && left[last - 1] == 0.0)
        --last;
    ToneGain result;
    if (last - first < 4410)
        return result; // no song played under this configuration
    const size_t quarter = (last - first) / 4;
    double sum = 0.0;
    for (size_t i = first + quarter; i < last - quarter; ++i)
        sum += left[i] * left[i];
    const double rms = std::sqrt(sum / static_cast<double>(last - first - 2 * quarter));
    result.found = true;
    result.db = 20.0 * std::log10(rms * std::sqrt(2.0) / 0.5);
    return result;
}

/// Plays the 44.1 kHz song as a list of its own to its end, ends the rig and measures the tone played under the
/// card's last configuration; not found when that configuration is not the song's rate or the song did not play.
ToneGain playPcmSongAndMeasure(HostRig& rig, VRLHost& h)
{
    const auto list = songEntries({kPcm44});
    h.setSongList(list);
    if (!h.playSong(list[0], false)) {
        ADD_FAILURE() << "the song does not load";
        return {};
    }
    const uint64_t listEnds = h.getListEndCount();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_TRUE(pumpUntil([&] { return h.getListEndCount() != listEnds; }, 30.0)) << "the list does not end";
    rig.down();

    const std::vector<testsupport::PcmConfiguration> configurations = rig.route.configurations();
    const std::vector<uint8_t> captured = rig.route.captured();
    if (configurations.empty() || configurations.back().rate != 44100u) {
        ADD_FAILURE() << "the card was not last given the song's 44.1 kHz";
        return {};
    }
    return measureTone(captured, static_cast<size_t>(configurations.back().offset), captured.size());
}

/// The shared equaliser model connected to the host, the user's curve stored and loaded; flat, off and
/// disconnected again when it goes.
class StoredEqualiser
{
public:
    StoredEqualiser()
    {
        // The whole setting, so that nothing an earlier test left in the model adds to the curve.
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        defaults.setObject(platform::PropertyValue(true), "EQ:Switch");
        defaults.setObject(platform::PropertyValue(0.0f), "EQ:MasterGain");
        for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
            defaults.setObject(platform::PropertyValue(band == kBand1k ? kBandGainDb : 0.0f),
                               "EQ:Gain" + std::to_string(band));
        model = VRLHostEQControl::connectSharedModel();
        model->loadCurrentSettings(); // the model may have been made by an earlier test
    }
    ~StoredEqualiser()
    {
        model->setEqSwitch(false);
        model->set(&model->presets()[2]); // "Flat"
        VRLHostEQControl::disconnectSharedModel();
    }
    StoredEqualiser(const StoredEqualiser&) = delete;
    StoredEqualiser& operator=(const StoredEqualiser&) = delete;

    VRLEQManager* model = nullptr;
};

/// Asks the watch bridge as the watch does; the reply's "masterVolume" level (nothing when it has none).
std::optional<float> watchRequest(VRLAppleWatchController& watch, const std::string& command,
                                  watchkit::Dictionary args = {})
{
    args["command"] = platform::PropertyValue(command);
    std::optional<float> level;
    watch.handleWatchKitExtensionRequest(args, [&level](std::optional<watchkit::Dictionary> reply) {
        if (!reply || !reply->contains("masterVolume"))
            return;
        const platform::PropertyValue& value = reply->at("masterVolume");
        if (value.realIf() != nullptr)
            level = static_cast<float>(*value.realIf());
    });
    return level;
}

/// The master volume the settings file holds now ("Virelo Settings", "Master Volume").
std::optional<double> storedMasterVolume(const std::filesystem::path& defaultsFile)
{
    std::ifstream in(defaultsFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto saved = platform::PropertyValue::fromJson(text);
    const platform::PropertyValue* settings = saved ? saved->find("Virelo Settings") : nullptr;
    const platform::PropertyValue* volume = settings != nullptr ? settings->find("Master Volume") : nullptr;
    if (volume == nullptr)
        return std::nullopt;
    if (volume->realIf() != nullptr)
        return *volume->realIf();
    if (volume->integerIf() != nullptr)
        return static_cast<double>(*volume->integerIf());
    return std::nullopt;
}

class VRLHostDsdOutputUserStateCases : public VRLHostDsdOutputUserState,
                                       public ::testing::WithParamInterface<UserStateCase>
{
protected:
    /// Plays the list from its first song until it has played out.
    void playList(VRLHost& h, const std::vector<std::string>& paths)
    {
        const auto list = songEntries(paths);
        h.setSongList(list);
        ASSERT_TRUE(h.playSong(list[0], false));
        const uint64_t listEnds = h.getListEndCount();
        h.setPlayerStatus(VRLPlayerStatus::Play);
        ASSERT_TRUE(pumpUntil([&] { return h.getListEndCount() != listEnds; }, 30.0));
        ASSERT_TRUE(pumpUntil([&] { return !h.isRateChangePending(); }));
    }
};

// PCM at the user's setting, a DSD song, PCM again at the user's setting: the captured levels, the DoP payload,
// the host's and the watch's replies and the stored volume.
TEST_P(VRLHostDsdOutputUserStateCases, ADsdSongLeavesTheUsersVolumeAndEqualiserAsTheyWere)
{
    const UserStateCase& c = GetParam();
    rig.route.recordingCapture();
    VRLHost& h = rig.up();
    VRLAppleWatchController watch;
    std::optional<StoredEqualiser> equaliser;
    float volumeDb = 0.0f;
    double expectedGainDb = 0.0;
    if (c.setting == Setting::Equaliser) {
        h.setMasterVolumeEnabled(false);
        equaliser.emplace();
        ASSERT_TRUE(equaliser->model->eqSwitch());
        ASSERT_EQ(h.getEQBandGain(kBand1k), kBandGainDb);
        expectedGainDb = kBandGainDb;
    } else {
        h.setMasterVolumeEnabled(true);
        if (c.setting == Setting::SliderVolume)
            h.setMasterVolume(-20.0f);
        else
            watchRequest(watch, "setMasterVolume", {{"masterVolume", platform::PropertyValue(0.3)}});
        volumeDb =
            c.setting == Setting::SliderVolume ? -20.0f : VRLAppleWatchController::convertWALevelToHostLevel(0.3f);
        ASSERT_EQ(h.getMasterVolume(), volumeDb);
        expectedGainDb = volumeDb;
    }
    const std::optional<float> levelBefore = watchRequest(watch, "retrieveVolume");
    ASSERT_TRUE(levelBefore.has_value());

    if (c.way == Way::SongInAList) {
        h.setSynchronizeSampleRate(true);
        playList(h, {kPcm44, kDsdSong, kPcm96});
    } else {
        h.setSynchronizeSampleRate(false);
        h.applyOutputSampleRate(44100.0);
        playList(h, {kPcm44});
        h.applyOutputSampleRate(kDsd64);
        ASSERT_TRUE(h.isDsdOutput());
        playList(h, {kDsdSong});
        h.applyOutputSampleRate(44100.0);
        ASSERT_FALSE(h.isDsdOutput());
        playList(h, {kPcm44});
    }
    pump();

    // The replies and the stored setting are the user's, before and after.
    EXPECT_EQ(h.getMasterVolume(), volumeDb) << "the host's volume";
    EXPECT_EQ(h.getCurrentPlayer()->getMasterVolume(), volumeDb) << "the PCM-output player plays at it";
    EXPECT_EQ(watchRequest(watch, "retrieveVolume"), levelBefore) << "the watch's level";
    rig.settings->save();
    const std::optional<double> stored = storedMasterVolume(sandbox->configHome() / "virelo" / "defaults.json");
    ASSERT_TRUE(stored.has_value());
    EXPECT_NEAR(*stored, volumeDb, 1e-4) << "the stored master volume";
    if (equaliser) {
        EXPECT_TRUE(equaliser->model->eqSwitch()) << "the equaliser shows on";
        EXPECT_EQ(h.getEQBandGain(kBand1k), kBandGainDb) << "and the PCM-output player has the user's curve";
    }
    equaliser.reset();
    rig.down(); // the card's PCM closes: everything played is in the capture

    // The card was given PCM, then DoP at DSD64, then PCM.
    const std::vector<testsupport::PcmConfiguration> configurations = rig.route.configurations();
    const std::vector<uint8_t> captured = rig.route.captured();
    std::vector<ToneGain> before, after;
    std::optional<testsupport::DopStream> dop;
    for (size_t i = 0; i < configurations.size(); ++i) {
        const size_t from = static_cast<size_t>(configurations[i].offset);
        const size_t to =
            i + 1 < configurations.size() ? static_cast<size_t>(configurations[i + 1].offset) : captured.size();
        if (configurations[i].rate == kDsd64 / 16) {
            if (!dop)
                dop = testsupport::unpackDop(std::vector<uint8_t>(captured.begin() + static_cast<long>(from),
                                                                  captured.begin() + static_cast<long>(to)));
            continue;
        }
        const ToneGain gain = measureTone(captured, from, to);
        if (gain.found)
            (dop ? after : before).push_back(gain);
    }
    ASSERT_TRUE(dop.has_value()) << "the DSD song went out as DSD over PCM";
    ASSERT_EQ(before.size(), 1u) << "one PCM song before the DSD song";
    ASSERT_EQ(after.size(), 1u) << "one PCM song after it";
    EXPECT_NEAR(before[0].db, expectedGainDb, 0.1) << "the PCM song before the DSD song";
    EXPECT_NEAR(after[0].db, before[0].db, 0.02) << "the PCM song after the DSD song plays as the one before";

    // DSD output ignored the user's volume and equaliser: the file's DSD bytes are carried unchanged between the
    // song's 50 ms mute ramps.
    EXPECT_TRUE(dop->markersAlternate);
    const std::vector<uint8_t> tone = dsdTone();
    const size_t rampBytes = kDsd64 / 8 * 6 / 100; // 60 ms
    for (int ch = 0; ch < 2; ++ch) {
        const int64_t at = testsupport::songStart(dop->ch[ch], tone, tone.size() / 2);
        ASSERT_GE(at, 0) << "channel " << ch << ": the DSD song's bytes are not carried unchanged";
        ASSERT_LE(static_cast<size_t>(at) + tone.size(), dop->ch[ch].size());
        const auto [from, to] = testsupport::exactStretch(dop->ch[ch], static_cast<size_t>(at), tone);
        EXPECT_LE(from, rampBytes) << "channel " << ch << " exact from byte " << from;
        EXPECT_GE(to, tone.size() - rampBytes) << "channel " << ch << " exact up to byte " << to;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, VRLHostDsdOutputUserStateCases,
    ::testing::Values(UserStateCase{"SongInAListSlider", Way::SongInAList, Setting::SliderVolume},
                      UserStateCase{"SongInAListWatch", Way::SongInAList, Setting::WatchVolume},
                      UserStateCase{"SongInAListEqualiser", Way::SongInAList, Setting::Equaliser},
                      UserStateCase{"RateInSettingsSlider", Way::RateInSettings, Setting::SliderVolume},
                      UserStateCase{"RateInSettingsWatch", Way::RateInSettings, Setting::WatchVolume},
                      UserStateCase{"RateInSettingsEqualiser", Way::RateInSettings, Setting::Equaliser}),
    testsupport::byName);

// A start on a DSD output (the rate stored for the port is DSD64): the stored volume is restored as the user's,
// the DSD-output player plays at 0 dB, saving keeps the stored volume, and PCM output plays at it again.
TEST_F(VRLHostDsdOutputUserState, AStartOnDsdOutputKeepsTheStoredVolume)
{
    {
        VRLHost& h = rig.up();
        h.setMasterVolumeEnabled(true);
        h.setMasterVolume(-20.0f);
        h.applyOutputSampleRate(kDsd64);
        ASSERT_TRUE(h.isDsdOutput());
        rig.settings->save();
        rig.down();
    }
    rig.route.recordingCapture();
    VRLHost& h = rig.up();
    ASSERT_TRUE(h.isDsdOutput()) << "the device opened at the port's stored DSD rate";
    ASSERT_EQ(h.getOutputMode(), VRLOutputMode::Dsd);
    EXPECT_EQ(h.getCurrentPlayer()->getMasterVolume(), 0.0f) << "no volume on DSD output";
    EXPECT_EQ(h.getMasterVolume(), -20.0f) << "the user's volume as stored";
    h.saveState();
    EXPECT_EQ(rig.settings->getMasterVolume(), -20.0f) << "saved as it was restored";

    h.applyOutputSampleRate(44100.0);
    ASSERT_EQ(h.getOutputMode(), VRLOutputMode::Pcm);
    EXPECT_EQ(h.getCurrentPlayer()->getMasterVolume(), -20.0f);
    const ToneGain gain = playPcmSongAndMeasure(rig, h);
    ASSERT_TRUE(gain.found);
    EXPECT_NEAR(gain.db, -20.0, 0.1);
}

// The DSD output's card goes away (a route change) and another card, which plays PCM, takes its place: the
// PCM-output player becomes current with the user's volume and the stored equaliser.
// The equaliser model loaded while the device starts on DSD output: the stored switch reads off while the output
// bypasses it, a save then keeps it on, and a PCM song afterwards plays with the stored curve.
TEST_F(VRLHostDsdOutputUserState, AStartOnDsdOutputKeepsTheStoredEqualiser)
{
    {
        VRLHost& h = rig.up();
        h.applyOutputSampleRate(kDsd64);
        ASSERT_TRUE(h.isDsdOutput());
        rig.settings->save();
        rig.down();
    }
    rig.route.recordingCapture();
    VRLHost& h = rig.up();
    ASSERT_TRUE(h.isDsdOutput()) << "the device opened at the port's stored DSD rate";
    StoredEqualiser equaliser;
    EXPECT_FALSE(equaliser.model->eqSwitch()) << "no equaliser on DSD output";
    EXPECT_EQ(h.getCurrentPlayer()->getDynamicControl()->getEqBandGain(kBand1k), 0.0f);
    equaliser.model->saveCurrentSettings();
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("EQ:Switch")) << "the user's switch stays stored";

    h.applyOutputSampleRate(44100.0);
    ASSERT_EQ(h.getOutputMode(), VRLOutputMode::Pcm);
    EXPECT_TRUE(equaliser.model->eqSwitch());
    const ToneGain gain = playPcmSongAndMeasure(rig, h);
    ASSERT_TRUE(gain.found);
    EXPECT_NEAR(gain.db, kBandGainDb, 0.1) << "the stored curve at 1 kHz";
}

TEST_F(VRLHostDsdOutputUserState, ARouteChangeFromDsdOutputToAPcmCardKeepsTheUsersSetting)
{
    VRLHost& h = rig.up();
    StoredEqualiser equaliser;
    h.setMasterVolumeEnabled(true);
    h.setMasterVolume(-20.0f);
    const auto list = songEntries({kDsdSong});
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.applyOutputSampleRate(kDsd64);
    ASSERT_EQ(h.getOutputMode(), VRLOutputMode::Dsd);
    ASSERT_EQ(h.getCurrentPlayer()->getMasterVolume(), 0.0f);
    ASSERT_EQ(h.getEQBandGain(kBand1k), 0.0f);

    auto card = rig.route.testPcm("Test DAC");
    card->rates = {44100, 48000, 96000};
    session::AudioSession::postRouteChange(session::AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
    ASSERT_TRUE(pumpUntil([&] { return h.getOutputMode() == VRLOutputMode::Pcm; }));
    EXPECT_FALSE(h.isDsdOutput());
    EXPECT_EQ(h.getCurrentPlayer()->getMasterVolume(), -20.0f) << "the PCM card plays at the user's volume";
    EXPECT_EQ(h.getMasterVolume(), -20.0f);
    EXPECT_TRUE(equaliser.model->eqSwitch());
    EXPECT_EQ(h.getEQBandGain(kBand1k), kBandGainDb) << "and with the stored equaliser";
}

} // namespace hostdsduserstate
