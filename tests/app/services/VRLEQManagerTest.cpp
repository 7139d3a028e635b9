#include "app/services/VRLEQManager.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{

constexpr int bands = VRL10BandEQParameter::bandCount;

// A host whose current player holds an equaliser; a player change gives a new, flat player, as the real host's
// does.
class FakeHost : public VRLEQHostControl
{
public:
    struct Player {
        float master = 0.0f;
        std::array<float, bands> band{};
    };

    bool isEQBypassed() override { return bypassed; }
    float getEQMasterGain() override { return player.master; }
    void setEQMasterGain(float gainDb) override
    {
        player.master = gainDb;
        ++setCalls;
    }
    float getEQBandGain(int band) override { return player.band.at(static_cast<size_t>(band)); }
    void setEQBandGain(float gainDb, int band) override
    {
        player.band.at(static_cast<size_t>(band)) = gainDb;
        ++setCalls;
    }
    void changePlayer() { player = Player(); }

    bool bypassed = false;
    Player player;
    int setCalls = 0;
};

class RecordingWatch : public VRLEQWatchListener
{
public:
    void eqSwitchDidChange() override
    {
        onMain = onMain && dispatch::isMainThread();
        ++switchChanges;
    }
    void presetEQSetDidChange() override
    {
        onMain = onMain && dispatch::isMainThread();
        ++presetChanges;
    }
    int switchChanges = 0;
    int presetChanges = 0;
    bool onMain = true;
};

// Counts "VRLHostEQSettingsChanged" and remembers what the host held at each post.
class SettingsChangedCounter
{
public:
    explicit SettingsChangedCounter(FakeHost& host)
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        observer = platform::ScopedObserver(
            center, center.addObserver(VRLEQManager::eqSettingsChangedNotification,
                                       [this, &host](const std::string&, const void*, const auto&) {
                                           ++count;
                                           postThread = std::this_thread::get_id();
                                           hostAtPost = host.player;
                                       }));
    }
    int count = 0;
    std::thread::id postThread;
    FakeHost::Player hostAtPost;

private:
    platform::ScopedObserver observer;
};

class VRLEQManagerTest : public ::testing::Test
{
protected:
    std::unique_ptr<VRLEQManager> makeManager() { return std::make_unique<VRLEQManager>(host, defaults, presetsFile); }
    // Runs the main queue briefly so that tasks queued for the watch have run.
    static void drainMainQueue()
    {
        bool done = false;
        dispatch::mainQueue().async([&] { done = true; });
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return done; }, 5.0));
    }
    std::string presetsFileText() const
    {
        std::ifstream in(presetsFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testsupport::XdgSandbox sandbox;
    platform::UserDefaults defaults{sandbox.configHome() / "eq-defaults.json"};
    std::filesystem::path presetsFile = sandbox.dataHome() / "user_preset_eq.dat";
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
};

} // namespace

TEST_F(VRLEQManagerTest, FactoryPresetsInTheirOrder)
{
    const auto manager = makeManager();
    const auto& presets = manager->presets();
    ASSERT_EQ(presets.size(), 7u);
    const char* names[] = {"Bass Booster",   "Bass Reducer",  "Flat",         "Treble Booster",
                           "Treble Reducer", "Small Speaker", "Vocal Booster"};
    const std::array<float, bands> vocal = {-1.5f, -3, -3, 1.5f, 4, 4, 3, 1.5f, 0.5f, -1.5f};
    const std::array<float, bands> smallSpeaker = {5, 4, 3.5f, 2, 1, 0, -1, -2.5f, -3.5f, -4};
    for (size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].name(), names[i]);
        EXPECT_EQ(presets[i].masterGain(), 0.0f);
    }
    for (int band = 0; band < bands; ++band) {
        EXPECT_EQ(presets[6].retrieveEQGain(band), vocal[static_cast<size_t>(band)]);
        EXPECT_EQ(presets[5].retrieveEQGain(band), smallSpeaker[static_cast<size_t>(band)]);
        EXPECT_EQ(presets[0].retrieveEQGain(band), -presets[1].retrieveEQGain(band));
        EXPECT_EQ(presets[3].retrieveEQGain(band), -presets[4].retrieveEQGain(band));
        EXPECT_EQ(presets[2].retrieveEQGain(band), 0.0f);
    }
    EXPECT_EQ(presets[3].retrieveEQGain(9), 5.0f);
}

TEST_F(VRLEQManagerTest, StartsFlatAndOffNamedManual)
{
    const auto manager = makeManager();
    EXPECT_EQ(manager->currentSettingName(), "Manual");
    EXPECT_FALSE(manager->eqSwitch());
    EXPECT_EQ(manager->masterGain(), 0.0f);
    EXPECT_TRUE(manager->userPresets().empty());
    EXPECT_EQ(host->player.master, 0.0f);
}

TEST_F(VRLEQManagerTest, WithTheSwitchOffGainsAreStoredButTheHostStaysFlat)
{
    const auto manager = makeManager();
    manager->setCurrentSettingName("Bass Booster");
    manager->setEQGain(6.0f, 2);
    manager->setMasterGain(-3.0f);
    EXPECT_EQ(manager->retrieveEQGain(2), 6.0f);
    EXPECT_EQ(manager->currentSettingName(), "Manual");
    EXPECT_EQ(host->player.band[2], 0.0f);
    EXPECT_EQ(host->player.master, 0.0f);

    RecordingWatch watchCalls;
    auto watch = std::shared_ptr<RecordingWatch>(&watchCalls, [](RecordingWatch*) {});
    manager->setWatchListener(watch);
    SettingsChangedCounter posts(*host);
    manager->setEqSwitch(true);
    EXPECT_TRUE(manager->eqSwitch());
    EXPECT_EQ(host->player.band[2], 6.0f);
    EXPECT_EQ(host->player.master, -3.0f);
    // Posted synchronously, on this thread, after the gains reached the host; the watch hears of it later.
    EXPECT_EQ(posts.count, 1);
    EXPECT_EQ(posts.postThread, std::this_thread::get_id());
    EXPECT_EQ(posts.hostAtPost.band[2], 6.0f);
    EXPECT_EQ(watchCalls.switchChanges, 0);
    drainMainQueue();
    EXPECT_EQ(watchCalls.switchChanges, 1);
    EXPECT_TRUE(watchCalls.onMain);
    EXPECT_EQ(manager->currentSettingName(), "Manual");

    manager->setEqSwitch(true); // unchanged: nothing happens
    EXPECT_EQ(posts.count, 1);
    manager->setEqSwitch(false);
    EXPECT_EQ(host->player.band[2], 0.0f);
    EXPECT_EQ(posts.count, 2);
    EXPECT_EQ(manager->retrieveEQGain(2), 6.0f);
}

TEST_F(VRLEQManagerTest, WhileBypassedTheSwitchStaysOffAndNothingIsAnnounced)
{
    const auto manager = makeManager();
    RecordingWatch watchCalls;
    auto watch = std::shared_ptr<RecordingWatch>(&watchCalls, [](RecordingWatch*) {});
    manager->setWatchListener(watch);
    SettingsChangedCounter posts(*host);
    host->bypassed = true;
    EXPECT_FALSE(manager->eqSwitchEnabled());
    manager->setEqSwitch(true);
    EXPECT_FALSE(manager->eqSwitch());
    drainMainQueue();
    EXPECT_EQ(posts.count, 0);
    EXPECT_EQ(watchCalls.switchChanges, 0);

    // Switched on while usable, then bypassed: reported off, the stored choice kept.
    host->bypassed = false;
    manager->setEqSwitch(true);
    host->bypassed = true;
    EXPECT_FALSE(manager->eqSwitch());
    host->bypassed = false;
    EXPECT_TRUE(manager->eqSwitch());
}

TEST_F(VRLEQManagerTest, SettingAGainToItsValueKeepsThePresetName)
{
    const auto manager = makeManager();
    manager->setEqSwitch(true);
    manager->set(&manager->presets()[0]);
    ASSERT_EQ(manager->currentSettingName(), "Bass Booster");
    manager->setEQGain(manager->retrieveEQGain(0), 0);
    manager->setMasterGain(0.0f);
    EXPECT_EQ(manager->currentSettingName(), "Bass Booster");
    manager->set(&manager->presets()[0]); // re-applying its own values
    EXPECT_EQ(manager->currentSettingName(), "Bass Booster");
    manager->setEQGain(1.0f, 0);
    EXPECT_EQ(manager->currentSettingName(), "Manual");
}

TEST_F(VRLEQManagerTest, ApplyingAPresetPushesNamesPostsAndSaves)
{
    const auto manager = makeManager();
    manager->setEqSwitch(true);
    manager->set(&manager->presets()[0]);
    SettingsChangedCounter posts(*host);
    manager->set(&manager->presets()[2]);
    EXPECT_EQ(manager->currentSettingName(), "Flat");
    EXPECT_EQ(posts.count, 1);
    EXPECT_EQ(posts.hostAtPost.band[0], 0.0f);
    EXPECT_EQ(defaults.stringForKey("EQ:Name"), "Flat");
    EXPECT_TRUE(defaults.boolForKey("EQ:Switch"));

    manager->set(&manager->presets()[6]);
    for (int band = 0; band < bands; ++band)
        EXPECT_EQ(host->player.band[static_cast<size_t>(band)], manager->presets()[6].retrieveEQGain(band));
    EXPECT_FLOAT_EQ(defaults.floatForKey("EQ:Gain8"), 0.5f);
    manager->set(nullptr);
    EXPECT_EQ(posts.count, 2);
}

TEST_F(VRLEQManagerTest, BandsAboveNineAreRefused)
{
    const auto manager = makeManager();
    manager->setEqSwitch(true);
    const int callsBefore = host->setCalls;
    manager->setEQGain(9.0f, 10);
    manager->setEQGain(9.0f, 1000);
    manager->setEQGain(9.0f, -1);
    EXPECT_EQ(host->setCalls, callsBefore);
    EXPECT_EQ(manager->currentSettingName(), "Manual");
    EXPECT_EQ(manager->retrieveEQGain(10), 0.0f);
    for (int band = 0; band < bands; ++band)
        EXPECT_EQ(manager->retrieveEQGain(band), 0.0f);
}

TEST_F(VRLEQManagerTest, TheGainsReachANewPlayer)
{
    const auto manager = makeManager();
    manager->setEqSwitch(true);
    manager->set(&manager->presets()[5]);
    manager->setMasterGain(2.0f);
    host->changePlayer();
    ASSERT_EQ(host->player.band[0], 0.0f);
    manager->pushGainsToHost();
    EXPECT_EQ(host->player.master, 2.0f);
    for (int band = 0; band < bands; ++band)
        EXPECT_EQ(host->player.band[static_cast<size_t>(band)], manager->retrieveEQGain(band));

    // With the switch off a new player gets a flat equaliser.
    manager->setEqSwitch(false);
    host->player.band[3] = 7.0f; // whatever the new player started with
    host->changePlayer();
    host->player.band[3] = 7.0f;
    manager->pushGainsToHost();
    EXPECT_EQ(host->player.band[3], 0.0f);
}

TEST_F(VRLEQManagerTest, TheCurrentSettingSurvivesARestart)
{
    {
        const auto manager = makeManager();
        manager->setEqSwitch(true);
        manager->set(&manager->presets()[3]);
        manager->setEQGain(-7.5f, 4);
        manager->setCurrentSettingName("Mine");
        manager->saveCurrentSettings();
    }
    host->changePlayer();
    const auto manager = makeManager();
    EXPECT_EQ(manager->currentSettingName(), "Mine");
    EXPECT_TRUE(manager->eqSwitch());
    EXPECT_EQ(manager->retrieveEQGain(4), -7.5f);
    EXPECT_EQ(manager->retrieveEQGain(9), 5.0f);
    // Loading pushed the gains, the switch being on.
    EXPECT_EQ(host->player.band[4], -7.5f);
    EXPECT_EQ(host->player.band[9], 5.0f);
}

// A save made while the output bypasses the equaliser (DSD output), and a start while it does, keep the user's
// switch: it reads off and the host stays flat during the bypass, and the stored curve is heard when it ends.
TEST_F(VRLEQManagerTest, ASwitchSavedOrLoadedWhileBypassedKeepsTheUsersChoice)
{
    {
        const auto manager = makeManager();
        manager->setEqSwitch(true);
        manager->setEQGain(3.0f, 1);
        host->bypassed = true;
        manager->pushGainsToHost();
        EXPECT_EQ(host->player.band[1], 0.0f);
        manager->setEqSwitch(true); // asked again while bypassed: changes nothing
        manager->saveCurrentSettings();
    }
    EXPECT_TRUE(defaults.boolForKey("EQ:Switch"));
    host->changePlayer();
    const auto manager = makeManager();
    EXPECT_FALSE(manager->eqSwitch());
    EXPECT_EQ(manager->retrieveEQGain(1), 3.0f);
    EXPECT_EQ(host->player.band[1], 0.0f);

    host->bypassed = false;
    host->changePlayer();
    manager->pushGainsToHost();
    EXPECT_TRUE(manager->eqSwitch());
    EXPECT_EQ(host->player.band[1], 3.0f);

    // Switched off while bypassed: the user's choice, stored off.
    host->bypassed = true;
    manager->setEqSwitch(false);
    manager->saveCurrentSettings();
    EXPECT_FALSE(defaults.boolForKey("EQ:Switch"));
}

// The switch, a gain dragged through many values and the name reach the user defaults file a moment after the
// last change, in one save, without the equaliser screen closing; a killed program keeps them.
TEST_F(VRLEQManagerTest, SwitchGainAndNameChangesAreWrittenAMomentLater)
{
    const auto manager = makeManager();
    manager->setEqSwitch(true);
    for (int step = 1; step <= 20; ++step)
        manager->setEQGain(0.5f * static_cast<float>(step), 2);
    manager->setMasterGain(-3.0f);
    EXPECT_FALSE(defaults.objectForKey("EQ:Switch").has_value()) << "nothing is written at the change";
    EXPECT_TRUE(manager->isSavePending());
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return defaults.objectForKey("EQ:Switch").has_value(); }, 10.0));
    EXPECT_FALSE(manager->isSavePending());
    platform::UserDefaults::waitForBackgroundWritesForTesting();
    {
        platform::UserDefaults file(defaults.filePath()); // what the next launch reads
        EXPECT_TRUE(file.boolForKey("EQ:Switch"));
        EXPECT_EQ(file.floatForKey("EQ:Gain2"), 10.0f);
        EXPECT_EQ(file.floatForKey("EQ:MasterGain"), -3.0f);
        EXPECT_EQ(file.stringForKey("EQ:Name"), std::optional<std::string>("Manual"));
    }
    manager->setCurrentSettingName("Mine");
    EXPECT_TRUE(manager->isSavePending());
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return defaults.stringForKey("EQ:Name") == "Mine"; }, 10.0));
}

// Two programs with one settings file: the other program switched the equaliser on and chose a preset after this
// one had read the file. The user's word sent to this one (off; the preset this one holds already) is no change of
// its copy, yet it reaches the file, which held another value: the next start follows the user's last word.
TEST_F(VRLEQManagerTest, WhatTheUserSetsReachesTheFileThoughThisProgramsCopyHeldItAlready)
{
    const auto mine = makeManager(); // read the file while the switch was off and the curve flat
    mine->set(&mine->presets()[2]);
    platform::UserDefaults::waitForBackgroundWritesForTesting();
    {
        platform::UserDefaults otherStore(defaults.filePath());
        VRLEQManager other(std::make_shared<FakeHost>(), otherStore, presetsFile);
        other.setEqSwitch(true);
        other.set(&other.presets()[4]);
        other.saveCurrentSettings();
        platform::UserDefaults::waitForBackgroundWritesForTesting();
    }
    ASSERT_TRUE(platform::UserDefaults(defaults.filePath()).boolForKey("EQ:Switch"));

    mine->setEqSwitch(false);
    mine->set(&mine->presets()[2]);
    VRLDeferredSave::runPendingSaves();
    platform::UserDefaults::waitForBackgroundWritesForTesting();
    platform::UserDefaults file(defaults.filePath()); // what the next launch reads
    EXPECT_FALSE(file.boolForKey("EQ:Switch"));
    EXPECT_EQ(file.stringForKey("EQ:Name"), std::optional<std::string>(mine->presets()[2].name()));
    for (int band = 0; band < bands; ++band)
        EXPECT_EQ(file.floatForKey("EQ:Gain" + std::to_string(band)), mine->presets()[2].retrieveEQGain(band))
            << "band " << band;
}

// The save at the background and at termination writes a change that still waits.
TEST_F(VRLEQManagerTest, AWaitingChangeIsWrittenByTheSaveOfAllWaitingChanges)
{
    const auto manager = makeManager();
    manager->setEQGain(4.0f, 1);
    EXPECT_FALSE(defaults.objectForKey("EQ:Gain1").has_value());
    VRLDeferredSave::runPendingSaves();
    EXPECT_FALSE(manager->isSavePending());
    EXPECT_EQ(defaults.floatForKey("EQ:Gain1"), 4.0f);
}

// Loading the stored setting is no change of the user's: nothing waits to be written.
TEST_F(VRLEQManagerTest, LoadingTheStoredSettingLeavesNothingToWrite)
{
    defaults.setDouble(2.0, "EQ:Gain5");
    defaults.setBool(true, "EQ:Switch");
    const auto manager = makeManager();
    EXPECT_EQ(manager->retrieveEQGain(5), 2.0f);
    EXPECT_FALSE(manager->isSavePending());
}

TEST_F(VRLEQManagerTest, StoredGainsOutsideTheRangeAreClampedOnLoad)
{
    defaults.setDouble(1.0e9, "EQ:Gain3");
    defaults.setDouble(-50.0, "EQ:MasterGain");
    defaults.setBool(true, "EQ:Switch");
    const auto manager = makeManager();
    EXPECT_EQ(manager->retrieveEQGain(3), 12.0f);
    EXPECT_EQ(manager->masterGain(), -12.0f);
    EXPECT_EQ(host->player.band[3], 12.0f);
}

TEST_F(VRLEQManagerTest, UserPresetsAreAddedRemovedAndKept)
{
    RecordingWatch watchCalls;
    auto watch = std::shared_ptr<RecordingWatch>(&watchCalls, [](RecordingWatch*) {});
    {
        const auto manager = makeManager();
        manager->setWatchListener(watch);
        manager->setEQGain(4.0f, 0);
        manager->setCurrentSettingName("First");
        manager->addUserPresetFromCurrentSetting();
        manager->setMasterGain(-1.0f);
        manager->setCurrentSettingName("First"); // duplicate names are allowed
        manager->addUserPresetFromCurrentSetting();
        manager->setCurrentSettingName("");
        manager->addUserPresetFromCurrentSetting();
        ASSERT_EQ(manager->userPresets().size(), 3u);
        const std::string before = presetsFileText();
        EXPECT_FALSE(manager->removeUserPresetAtIndex(3));
        EXPECT_EQ(presetsFileText(), before);
        EXPECT_TRUE(manager->removeUserPresetAtIndex(0));
        drainMainQueue();
        EXPECT_EQ(watchCalls.presetChanges, 4);
        EXPECT_TRUE(watchCalls.onMain);
    }
    const auto manager = makeManager();
    const auto presets = manager->userPresets();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name(), "First");
    EXPECT_EQ(presets[0].masterGain(), -1.0f);
    EXPECT_EQ(presets[0].retrieveEQGain(0), 4.0f);
    EXPECT_EQ(presets[1].name(), "");
    // Applying a user preset works as a factory one does.
    manager->set(&presets[0]);
    EXPECT_EQ(manager->currentSettingName(), "First");
}

TEST_F(VRLEQManagerTest, TheUserPresetFileHoldsTheDesignedKeys)
{
    const auto manager = makeManager();
    manager->setEQGain(2.5f, 7);
    manager->setCurrentSettingName("Keys");
    manager->addUserPresetFromCurrentSetting();
    const auto parsed = platform::PropertyValue::fromJson(presetsFileText());
    ASSERT_TRUE(parsed && parsed->arrayIf() != nullptr);
    ASSERT_EQ(parsed->arrayIf()->size(), 1u);
    const auto& record = parsed->arrayIf()->front();
    EXPECT_EQ(*record.find("name")->stringIf(), "Keys");
    EXPECT_EQ(record.find("gain7")->toDouble(), 2.5);
    EXPECT_EQ(record.find("masterGain")->toDouble(), 0.0);
}

TEST_F(VRLEQManagerTest, AStoredBandOfFifteenDecibelsReadsBackAsTwelve)
{
    const std::string text = R"([{"name": "Loud", "masterGain": 0.5, "gain0": 15, "gain9": -40}])";
    std::ofstream(presetsFile) << text;
    const auto manager = makeManager();
    const auto presets = manager->userPresets();
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].retrieveEQGain(0), 12.0f);
    EXPECT_EQ(presets[0].retrieveEQGain(9), -12.0f);
    EXPECT_EQ(presets[0].masterGain(), 0.5f);
}

struct DamagedCase {
    const char* label;
    std::string content;
};

class VRLEQManagerDamagedFile : public VRLEQManagerTest, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(VRLEQManagerDamagedFile, IsSetAsideAndGivesNoUserPresets)
{
    std::ofstream(presetsFile, std::ios::binary) << GetParam().content;
    const auto manager = makeManager();
    EXPECT_TRUE(manager->userPresets().empty());
    EXPECT_FALSE(std::filesystem::exists(presetsFile));
    int asideCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(presetsFile.parent_path()))
        if (entry.path().filename().string().rfind("user_preset_eq.dat.damaged-", 0) == 0) {
            ++asideCount;
            EXPECT_EQ(std::filesystem::file_size(entry.path()), GetParam().content.size());
        }
    EXPECT_EQ(asideCount, 1);
    // A new preset starts a fresh file.
    manager->addUserPresetFromCurrentSetting();
    EXPECT_EQ(makeManager()->userPresets().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, VRLEQManagerDamagedFile,
                         ::testing::Values(DamagedCase{"Truncated", R"([{"name": "A", "gain0": 1)"},
                                           DamagedCase{"NotJson", std::string("\x00\x01binary", 8)},
                                           DamagedCase{"NotAnArray", R"({"name": "A"})"},
                                           DamagedCase{"OverOneMebibyte",
                                                       "[" + std::string(VRLEQManager::maxUserPresetsFileSize, ' ') +
                                                           "]"}),
                         testsupport::byLabel);

TEST_F(VRLEQManagerTest, NamesAndTheNumberOfPresetsAreBounded)
{
    const auto manager = makeManager();
    // A name cut at the limit never splits a character: 200 two-byte characters.
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += "\xC3\xA9";
    manager->setCurrentSettingName(longName);
    EXPECT_EQ(manager->currentSettingName().size(), 254u);
    EXPECT_EQ(manager->currentSettingName(), longName.substr(0, 254));
    manager->addUserPresetFromCurrentSetting();
    EXPECT_EQ(makeManager()->userPresets().at(0).name(), longName.substr(0, 254));

    // A file with more presets than the limit loads the first ones; adding more is refused.
    platform::PropertyValue::Array records;
    VRL10BandEQParameter preset;
    preset.setName(longName); // longer than the limit: cut when read
    for (size_t i = 0; i < VRLEQManager::maxUserPresets + 20; ++i)
        records.emplace_back(preset.encode());
    ASSERT_TRUE(platform::writeFileAtomically(presetsFile, platform::PropertyValue(records).toJson()));
    const auto full = makeManager();
    ASSERT_EQ(full->userPresets().size(), VRLEQManager::maxUserPresets);
    EXPECT_EQ(full->userPresets().back().name().size(), 254u);
    full->addUserPresetFromCurrentSetting();
    EXPECT_EQ(full->userPresets().size(), VRLEQManager::maxUserPresets);
    EXPECT_TRUE(full->removeUserPresetAtIndex(0));
    EXPECT_LE(std::filesystem::file_size(presetsFile), VRLEQManager::maxUserPresetsFileSize);
    EXPECT_EQ(makeManager()->userPresets().size(), VRLEQManager::maxUserPresets - 1);
}
