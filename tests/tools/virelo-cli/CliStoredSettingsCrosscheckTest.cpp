// The settings the window stored, around runs of the real command-line player: a run, with options or without,
// ended by Ctrl-C, by SIGTERM, by SIGHUP (its terminal closed) or by its list's end, leaves every stored choice as the
// window left it (the application volume, repeat, the play mode, the conversion, the fixed output rate, the buffer
// size) and stores where playback stands; the device named by an earlier --device stays remembered; a volume the user
// sets from the watch remote while the run plays is stored; a level the window stores after a run given --volume has
// read the settings stays. The window's settings are written by the settings code the window stores them with; songs
// are made by sox and played into ALSA's `file` plugin.
#include "tests/support/LibraryFixtures.h"
#include "tests/support/LockFiles.h"
#include "tests/support/ParamName.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include "app/host/VRLHostSavedState.h"
#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"
#include "app/services/VRLSettingRecord.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace clistoredsettings
{

using clitest::CliResult;
using clitest::CliWorld;
using platform::PropertyValue;

/// The keys of the settings record that tell where playback stands: every save stores them as they are.
const std::set<std::string> kPlaybackKeys = {"Current Song Info", "Current TimeBar Position", "Song Order",
                                             "Shuffled Song Order"};
/// The played-song list the host keeps for its reports (not a setting).
constexpr const char* kPlayedSongsKey = "Played Song Info";
/// The rate the window's settings fixed for the capture output.
constexpr unsigned kWindowRate = 88200;
/// The window's application volume.
constexpr double kWindowVolume = -20.0;

std::filesystem::path defaultsFile(const CliWorld& world)
{
    return world.file("config") / "virelo" / "defaults.json";
}

/// The whole stored user defaults (null when there are none or they do not parse).
PropertyValue storedDefaults(const CliWorld& world)
{
    return PropertyValue::fromJson(clitest::readText(defaultsFile(world))).value_or(PropertyValue());
}

/// The stored settings record (null when there is none).
PropertyValue storedRecord(const CliWorld& world)
{
    const PropertyValue defaults = storedDefaults(world);
    const PropertyValue* record = defaults.find(VRLSettingRecord::kSettingsKey);
    return record != nullptr ? *record : PropertyValue();
}

/// One stored setting as a number (nullopt when missing or not a number).
std::optional<double> storedNumber(const CliWorld& world, const std::string& key)
{
    const PropertyValue record = storedRecord(world);
    const PropertyValue* value = record.find(key);
    return value != nullptr ? value->toDouble() : std::nullopt;
}

/// The window's settings code on the world's file, as a running window holds it: the settings controller, its record
/// read when this is made, and the standard user defaults it writes through. The window has played nothing, so its
/// settings hold no playback to resume.
class RunningWindowSettings
{
public:
    explicit RunningWindowSettings(const CliWorld& world)
    {
        platform::UserDefaults::standard().reopenForTesting(defaultsFile(world));
        VRLSettingDataManager::resetSharedManagerForTesting();
        settings = VRLSettingController::createInstance();
    }
    ~RunningWindowSettings()
    {
        VRLSettingController::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
        platform::UserDefaults::resetStandardForTesting();
    }
    RunningWindowSettings(const RunningWindowSettings&) = delete;
    RunningWindowSettings& operator=(const RunningWindowSettings&) = delete;

    /// Stores the window's choices as the window does: the choices as the host saves them, with this application
    /// volume (in use unless `volumeEnabled` is false), and the device manager's choices. With `hasPlayback`, the
    /// window's host owns where playback stands (empty: it has played nothing), which its save then stores whole;
    /// without, it has no list of its own yet and leaves the stored one as it is.
    void store(double volume, bool hasPlayback = true, bool volumeEnabled = true)
    {
        VRLHostSavedState state;
        state.hasPlayback = hasPlayback;
        state.playerMode = VRLPlayerMode::Shuffle;
        state.repeat = true;
        state.synchronizeSampleRate = false; // a fixed rate, below
        state.highQualityConversion = false; // Light Load
        state.masterVolume = static_cast<float>(volume);
        state.masterVolumeEnabled = volumeEnabled; // Volume Control: Internal, else the system's
        VRLHostSavedState::save(*settings, state);
        settings->setSampleRates({{testsupport::kCapturePcm, kWindowRate}});
        settings->setBufferSize(2048);
        EXPECT_TRUE(VRLSettingDataManager::sharedManager()->saveData());
    }

private:
    VRLSettingController* settings = nullptr;
};

/// Stores the window's settings in the world as the window does, written through the user defaults to the world's
/// file (whose other keys stay).
void storeWindowSettings(const CliWorld& world)
{
    RunningWindowSettings(world).store(kWindowVolume);
}

/// Two songs of 1.5 s in one album, after a first run with --device has remembered the capture device and the
/// window has stored its settings; returns the user defaults as they are then.
PropertyValue prepareWorld(const CliWorld& world)
{
    std::filesystem::create_directories(world.documents() / "Album");
    for (const char* name : {"Album/a1.wav", "Album/a2.wav"})
        clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.documents() / name) +
                      " synth 1.5 sine 440 vol 0.3");
    const CliResult first = world.play({"Album/a1.wav"});
    EXPECT_EQ(first.status, 0) << first.err;
    storeWindowSettings(world);
    const PropertyValue before = storedDefaults(world);
    EXPECT_NE(before.find(VRLSettingRecord::kSettingsKey), nullptr) << clitest::readText(defaultsFile(world));
    return before;
}

bool printed(const CliWorld& world, const std::string& text)
{
    return clitest::readText(world.file("out.txt")).find(text) != std::string::npos;
}

/// Every stored setting as it was before, but where playback stands (and the played-song list); with
/// `volumeChanged`, the application volume's level too (its switch stays as stored).
void expectStoredSettingsKept(const PropertyValue& before, const PropertyValue& after, bool volumeChanged = false)
{
    const PropertyValue::Dictionary* was = before.dictionaryIf();
    const PropertyValue::Dictionary* now = after.dictionaryIf();
    ASSERT_NE(was, nullptr);
    ASSERT_NE(now, nullptr);
    for (const auto& [key, value] : *was) {
        if (key == kPlayedSongsKey || key == VRLSettingRecord::kSettingsKey)
            continue;
        const PropertyValue* kept = after.find(key);
        ASSERT_NE(kept, nullptr) << key;
        EXPECT_TRUE(*kept == value) << key << ": " << kept->toJson() << " instead of " << value.toJson();
    }
    const PropertyValue* wasRecord = before.find(VRLSettingRecord::kSettingsKey);
    const PropertyValue* nowRecord = after.find(VRLSettingRecord::kSettingsKey);
    ASSERT_NE(wasRecord, nullptr);
    ASSERT_NE(nowRecord, nullptr) << after.toJson();
    std::set<std::string> keys;
    for (const PropertyValue* record : {wasRecord, nowRecord})
        for (const auto& entry : *record->dictionaryIf())
            keys.insert(entry.first);
    for (const std::string& key : keys) {
        if (kPlaybackKeys.count(key) != 0 || (volumeChanged && key == "Master Volume"))
            continue;
        const PropertyValue* was = wasRecord->find(key);
        const PropertyValue* now = nowRecord->find(key);
        ASSERT_NE(was, nullptr) << key << " was added: " << now->toJson();
        ASSERT_NE(now, nullptr) << key << " is gone";
        EXPECT_TRUE(*now == *was) << key << ": " << now->toJson() << " instead of " << was->toJson();
    }
}

/// Where playback stands was stored by the run: its list, the library's two songs, with one of them current.
void expectPlaybackStored(const CliWorld& world)
{
    const PropertyValue record = storedRecord(world);
    const PropertyValue* order = record.find("Song Order");
    ASSERT_NE(order, nullptr);
    ASSERT_NE(order->arrayIf(), nullptr);
    EXPECT_EQ(order->arrayIf()->size(), 2u) << order->toJson();
    const PropertyValue* current = record.find("Current Song Info");
    ASSERT_NE(current, nullptr);
    ASSERT_NE(current->dataIf(), nullptr);
    EXPECT_NE(VRLSettingController::decodeSongRecord(*current->dataIf()).songID, 0u) << "a song is current";
}

enum class Ending { Interrupt, Terminate, HangUp, ListEnd };

struct RunCase {
    const char* name;
    std::vector<std::string> options;
    Ending ending;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliStoredSettingsCrosscheck : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(CliStoredSettingsCrosscheck, ARunLeavesTheWindowsSettingsAndStoresWherePlaybackStands)
{
    const RunCase& c = GetParam();
    CliWorld world;
    const PropertyValue before = prepareWorld(world);
    std::vector<std::string> args = {"play"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const pid_t run = world.start(args);
    int expected = 0;
    if (c.ending != Ending::ListEnd) {
        // Signalled once the song sounds on the device.
        ASSERT_TRUE(librarytest::waitFor([&] { return printed(world, "playing Album/") && !world.captured().empty(); },
                                         std::chrono::seconds(30)))
            << clitest::readText(world.file("err.txt"));
        const int signal = c.ending == Ending::Interrupt ? SIGINT : c.ending == Ending::HangUp ? SIGHUP : SIGTERM;
        kill(run, signal);
        expected = 128 + signal;
    }
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(60));
    ASSERT_EQ(result.status, expected) << result.out << result.err;
    EXPECT_NE(result.out.find("playing Album/"), std::string::npos) << result.out;
    EXPECT_FALSE(world.captured().empty()) << "played into the remembered device";

    expectStoredSettingsKept(before, storedDefaults(world));
    expectPlaybackStored(world);
}

// No options: the run as a user starts it after using the window. The options given: each applies to its run.
INSTANTIATE_TEST_SUITE_P(
    Runs, CliStoredSettingsCrosscheck,
    ::testing::Values(RunCase{"NoOptionsCtrlC", {}, Ending::Interrupt},
                      RunCase{"NoOptionsSigterm", {}, Ending::Terminate},
                      RunCase{"NoOptionsSighup", {}, Ending::HangUp},
                      RunCase{"NoOptionsListPlayedToItsEnd", {}, Ending::ListEnd},
                      RunCase{"EveryPcmOptionSigterm",
                              {"--volume", "-6", "--repeat", "--shuffle", "--light", "--rate", "48000"},
                              Ending::Terminate},
                      RunCase{"DsdOutputAndVolumePlayedToTheEnd", {"--dsd", "--volume", "-3"}, Ending::ListEnd}),
    testsupport::byName);

/// The level the user sets from the watch remote (its half).
constexpr double kLevelFromTheWatch = -15.0;

struct VolumeSwitchCase {
    const char* name;
    bool windowUsesItsOwnVolume; ///< the window stored the application volume as in use (else the system's)
    /// The level the window stored before the run began.
    double windowLevel = kWindowVolume;
    /// A level the window stores while the run plays, before the user sets the run's (nullopt: none).
    std::optional<double> levelStoredDuringTheRun = std::nullopt;
};

void PrintTo(const VolumeSwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliStoredSettingsWatchCrosscheck : public ::testing::TestWithParam<VolumeSwitchCase>
{
};

// The level of a run given --volume, set by the user from the watch remote while it plays: that is stored, a moment
// later as every change of the user's (a killed run keeps it) and when the run ends; the other settings stay as the
// window left them, the application volume's switch among them: --volume put the application volume in use for the
// run alone, so a window that used the system's volume still does at its next start. The level the user sets is
// stored also when it is the one the run read as it began, and the window has stored another since.
TEST_P(CliStoredSettingsWatchCrosscheck, AVolumeTheUserSetsDuringTheRunIsStoredWithoutTheRunsSwitch)
{
    const VolumeSwitchCase& c = GetParam();
    CliWorld world;
    prepareWorld(world);
    RunningWindowSettings(world).store(c.windowLevel, true, c.windowUsesItsOwnVolume);
    const PropertyValue before = storedDefaults(world);
    const pid_t run = world.start({"play", "--volume", "-6", "--repeat"});
    ASSERT_TRUE(librarytest::waitFor([&] { return printed(world, "playing Album/"); }, std::chrono::seconds(30)))
        << clitest::readText(world.file("err.txt"));
    if (c.levelStoredDuringTheRun) {
        RunningWindowSettings(world).store(*c.levelStoredDuringTheRun, false, c.windowUsesItsOwnVolume);
        ASSERT_EQ(storedNumber(world, "Master Volume"), *c.levelStoredDuringTheRun);
    }
    // The remote's level 0 to 1 is -30 to 0 dB of the application volume: a half is -15 dB.
    CliResult set;
    ASSERT_TRUE(librarytest::waitFor(
        [&] {
            return (set = clitest::watch(world, R"({"command":"setMasterVolume","masterVolume":0.5})")).status == 0;
        },
        std::chrono::seconds(20)))
        << set.err;
    EXPECT_TRUE(librarytest::waitFor([&] { return storedNumber(world, "Master Volume") == kLevelFromTheWatch; },
                                     std::chrono::seconds(20)))
        << "written while the run plays:\n"
        << clitest::readText(defaultsFile(world));
    kill(run, SIGTERM);
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(60));
    ASSERT_EQ(result.status, 128 + SIGTERM) << result.err;

    const PropertyValue after = storedDefaults(world);
    expectStoredSettingsKept(before, after, true);
    EXPECT_EQ(storedNumber(world, "Master Volume"), kLevelFromTheWatch) << after.toJson();
    const PropertyValue record = storedRecord(world);
    const PropertyValue* enabled = record.find("Master Volume Enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->toBool(), c.windowUsesItsOwnVolume) << "the run's --volume became the window's setting";
}

INSTANTIATE_TEST_SUITE_P(WindowVolume, CliStoredSettingsWatchCrosscheck,
                         ::testing::Values(VolumeSwitchCase{"ApplicationVolume", true},
                                           VolumeSwitchCase{"SystemVolume", false},
                                           VolumeSwitchCase{"TheLevelTheRunReadAfterTheWindowStoredAnother", true,
                                                            kLevelFromTheWatch, -12.0}),
                         testsupport::byName);

// The window runs beside a run and the user sets its volume there (its settings screen, or the watch remote talking
// to it): the run's saves, the one as it ends among them, store where playback stands and leave the window's volume
// as the window stored it. A later save of the window, which has no list of its own (its copy of where playback
// stands is older), leaves the run's in turn.
TEST(CliStoredSettingsWindowCrosscheck, TheWindowsVolumeStoredDuringARunAndTheRunsPlaybackBothStay)
{
    CliWorld world;
    const PropertyValue before = prepareWorld(world);
    RunningWindowSettings window(world);
    const pid_t run = world.start({"play"});
    ASSERT_TRUE(librarytest::waitFor([&] { return printed(world, "playing Album/") && !world.captured().empty(); },
                                     std::chrono::seconds(30)))
        << clitest::readText(world.file("err.txt"));
    window.store(-12.0, false);
    ASSERT_EQ(storedNumber(world, "Master Volume"), -12.0) << clitest::readText(defaultsFile(world));
    kill(run, SIGTERM);
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(60));
    ASSERT_EQ(result.status, 128 + SIGTERM) << result.err;

    EXPECT_EQ(storedNumber(world, "Master Volume"), -12.0) << "the window's volume, after the run's last save:\n"
                                                           << clitest::readText(defaultsFile(world));
    expectStoredSettingsKept(before, storedDefaults(world), true);
    expectPlaybackStored(world);

    window.store(-11.0, false);
    EXPECT_EQ(storedNumber(world, "Master Volume"), -11.0);
    expectStoredSettingsKept(before, storedDefaults(world), true);
    expectPlaybackStored(world);
}

/// The window's merge of its volume level into the settings file, made while the test holds the file's lock for it:
/// the file as it stands with the record's level changed, replacing it as the store does.
void mergeWindowLevelUnderTheLock(const CliWorld& world, double level)
{
    PropertyValue defaults = storedDefaults(world);
    PropertyValue::Dictionary* entries = defaults.dictionaryIf();
    ASSERT_NE(entries, nullptr) << clitest::readText(defaultsFile(world));
    PropertyValue& record = (*entries)[VRLSettingRecord::kSettingsKey];
    ASSERT_NE(record.dictionaryIf(), nullptr);
    (*record.dictionaryIf())["Master Volume"] = PropertyValue(level);
    const std::string text = defaults.toJson();
    std::filesystem::path written = defaultsFile(world);
    written += ".window";
    ASSERT_TRUE(testsupport::writeFile(written, text.data(), text.size()));
    std::filesystem::rename(written, defaultsFile(world));
}

// A run given --volume: its level is the run's own, no setting of the user's. The window stores another level after
// the run has read the settings and before any write of the run reaches the file (the window's merge holds the lock
// while the run's first write waits for it). The run's writes, the one as it ends among them, leave the window's
// level: what they put back is the level the run read, which is no change of the run's.
TEST(CliStoredSettingsWindowCrosscheck, ALevelTheWindowStoresBeforeARunWithVolumeFirstWritesStays)
{
    CliWorld world;
    const PropertyValue before = prepareWorld(world);
    std::filesystem::path lockFile = defaultsFile(world);
    lockFile += ".lock";
    std::optional<testsupport::HeldLockFile> windowMerges(std::in_place, lockFile);
    ASSERT_TRUE(windowMerges->isHeld());
    const pid_t run = world.start({"play", "--volume", "-6", "--repeat"});
    const bool waits = librarytest::waitFor([&] { return testsupport::programOpens(run, VIRELO_CLI_PATH, lockFile); },
                                            std::chrono::seconds(30));
    if (!waits)
        kill(run, SIGKILL);
    ASSERT_TRUE(waits) << "the run never wrote its settings\n" << world.waitAtMost(run, std::chrono::seconds(5)).err;
    mergeWindowLevelUnderTheLock(world, -12.0);
    windowMerges.reset();
    // The run's writes go on: its list is stored, beside the window's level.
    EXPECT_TRUE(librarytest::waitFor(
        [&] {
            const PropertyValue record = storedRecord(world);
            const PropertyValue* order = record.find("Song Order");
            return order != nullptr && order->arrayIf() != nullptr && order->arrayIf()->size() == 2;
        },
        std::chrono::seconds(20)))
        << clitest::readText(defaultsFile(world));
    EXPECT_EQ(storedNumber(world, "Master Volume"), -12.0) << "written while the run plays:\n"
                                                           << clitest::readText(defaultsFile(world));
    kill(run, SIGTERM);
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(60));
    ASSERT_EQ(result.status, 128 + SIGTERM) << result.err;

    EXPECT_EQ(storedNumber(world, "Master Volume"), -12.0) << "the window's level, after the run's last save:\n"
                                                           << clitest::readText(defaultsFile(world));
    expectStoredSettingsKept(before, storedDefaults(world), true);
    expectPlaybackStored(world);
}

// A save the disk refuses (no file may grow past 32 KiB here, and the stored defaults hold more): the file keeps
// what it held, and the run says so in one line naming the file and the reason, then plays on and ends as it would;
// its save as it ends fails too, and one more line names what was not saved.
TEST(CliSettingsSaveCrosscheck, ASaveThatFailsKeepsTheFileAndSaysSoAndWhatWasNotSaved)
{
    CliWorld world;
    std::filesystem::create_directories(world.documents() / "Album");
    clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.documents() / "Album" / "a1.wav") +
                  " synth 0.5 sine 440 vol 0.3");
    storeWindowSettings(world);
    {
        // More than the limit, in a key of this test's own that the store keeps as it is.
        platform::UserDefaults defaults(defaultsFile(world));
        defaults.setObject(PropertyValue(std::string(64 * 1024, 'x')), "Padding");
    }
    const std::string before = clitest::readText(defaultsFile(world));
    // A PCM that takes the audio and keeps none: only the settings are larger than the limit.
    std::string configuration = clitest::readText(world.file("asound.conf"));
    configuration += "pcm.virelo_nowhere { type null }\n";
    ASSERT_TRUE(testsupport::writeFile(world.file("asound.conf"), configuration.data(), configuration.size()));
    world.fileSizeLimit = 32 * 1024;

    const CliResult result = world.run({"play", "--device", "virelo_nowhere", "--speed", "20", "Album/a1.wav"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "playing Album/a1.wav (44.1 kHz)\n");
    EXPECT_EQ(clitest::readText(defaultsFile(world)), before) << "the file keeps what it held";
    // One line of it, whatever else the run says (without a session bus it may say that there is none), saying that
    // the changes are kept for a later save, and one of the save as the run ends, which names what was not saved.
    const std::string said =
        "virelo: cannot save the settings in " + defaultsFile(world).string() + ": " + std::strerror(EFBIG);
    const std::vector<std::string> lines = clitest::lines(result.err);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), said + "; the changes are kept for a later save"), 1)
        << result.err;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("settings") != std::string::npos; }),
              2)
        << result.err;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(said + "; not saved: ", 0) == 0; }),
              1)
        << result.err;
}

} // namespace clistoredsettings
