/*
 * Checks that settings survive a save and a new launch, and what is read when stored values are
 * missing, of the wrong type or damaged. Controller and data manager work on one record in memory,
 * which reaches the user defaults under kSettingsKey when it is saved. The fixture's relaunch()
 * drops these objects and builds them again, so a value read after it must have been stored.
 * Tables then take the plain settings through both classes, try damaged files and try song records
 * of the wrong size.
 */
#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"
#include "app/services/VRLSettingRecord.h"

#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

namespace
{

using platform::PropertyValue;

// Starts each test as a first launch in its own sandboxed configuration directory. The sandbox is
// a member, so it exists before SetUp() creates the first controller and is removed after
// TearDown() has dropped the singletons.
class VRLSettingControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { relaunch(); }
    void TearDown() override
    {
        // The singletons would carry their state into the next test. The controller goes before
        // the data manager whose record it uses.
        VRLSettingController::deleteInstance();
        VRLAudioDeviceManager::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
    }

    /// What a new process sees: the user defaults read from the file, a new data manager and controller.
    VRLSettingController* relaunch()
    {
        // The old objects go first, so the new controller can't pick up an unsaved value from
        // memory. A controller pointer taken before this call must not be used afterwards; use the
        // returned one or the member.
        VRLSettingController::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
        platform::UserDefaults::resetStandardForTesting();
        return controller = VRLSettingController::createInstance();
    }
    std::filesystem::path defaultsFile() const { return sandbox.configHome() / "virelo" / "defaults.json"; }
    // A copy of what the user defaults hold, not of the manager's unsaved record. A missing entry
    // or one that is no dictionary gives an empty dictionary, so at() on it throws and fails the
    // test.
    PropertyValue::Dictionary stored() const
    {
        const auto value = platform::UserDefaults::standard().objectForKey(VRLSettingRecord::kSettingsKey);
        return value && value->dictionaryIf() ? *value->dictionaryIf() : PropertyValue::Dictionary();
    }
    // Replaces the whole settings dictionary without going through the data manager, whose loaded
    // record stays as it was. Tests call relaunch() next so that a new manager loads it.
    static void store(const PropertyValue::Dictionary& settings)
    {
        platform::UserDefaults::standard().setObject(settings, VRLSettingRecord::kSettingsKey);
    }

    testsupport::XdgSandbox sandbox;
    // Points to the singleton and doesn't own it; relaunch() renews it.
    VRLSettingController* controller = nullptr;
};

// Sets just the fields that a stored song record carries. The identifier's own isEmpty and
// filePath keep their initial values, so the result can be compared with a decoded record.
VRLSongIdentifier song(bool iPod, uint64_t id, bool listEmpty, uint8_t listType, uint64_t order, uint64_t playlist)
{
    VRLSongIdentifier s;
    s.isiPodLibrary = iPod;
    s.songID = id;
    s.playlistInfo.isEmpty = listEmpty;
    s.playlistInfo.songListType = listType;
    s.playlistInfo.playlistPlayOrder = order;
    s.playlistInfo.playlistID = playlist;
    return s;
}

TEST_F(VRLSettingControllerTest, FirstLaunchWritesTheSixteenDefaults)
{
    const PropertyValue::Dictionary settings = stored();
    ASSERT_EQ(settings.size(), 16u);
    EXPECT_EQ(settings.count("SongList Type,"), 1u);
    EXPECT_EQ(settings.count("SongList SortType,"), 1u);
    // The two lists and the current song get no default entry. Their getters, checked further
    // down, answer a missing entry with an empty identifier or an empty list.
    EXPECT_EQ(settings.count("Current Song Info"), 0u);
    EXPECT_EQ(settings.count("Song Order"), 0u);
    EXPECT_EQ(settings.count("Shuffled Song Order"), 0u);
    EXPECT_EQ(settings.at("Driver Type"), PropertyValue(""));
    EXPECT_EQ(settings.at("SampleRate"), PropertyValue(0));
    EXPECT_EQ(settings.at("Auto Adjust Playback Volume"), PropertyValue(0));
    EXPECT_EQ(settings, VRLSettingRecord::createDefaultSetting());

    EXPECT_TRUE(controller->getResumePlayback());
    EXPECT_EQ(controller->getPlayerMode(), 1u);
    EXPECT_EQ(controller->getSongListType(), 1);
    EXPECT_EQ(controller->getSongListSortType(), 2);
    EXPECT_FALSE(controller->getSynchronizeSampleRate());
    EXPECT_FALSE(controller->getMasterVolumeEnabled());
    EXPECT_EQ(controller->getMasterVolume(), 0.0f);
    EXPECT_TRUE(controller->getSampleRates().empty()) << "the default number 0 is no dictionary";
    const VRLSongIdentifier current = controller->getCurrentSongInfo();
    EXPECT_EQ(current.songID, 0u);
    EXPECT_TRUE(current.playlistInfo.isEmpty);
    EXPECT_TRUE(controller->getSongOrder().empty());

    // The comma is part of the key in the file as well.
    std::ifstream in(defaultsFile());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"SongList SortType,\""), std::string::npos);
}

TEST_F(VRLSettingControllerTest, EveryKeyRoundTripsThroughTheUserDefaults)
{
    // The large IDs have a different value in each byte, so a lost upper half or swapped bytes
    // would show. The playlist ID also has its top bit set, which would reveal a conversion
    // through a signed number.
    const std::vector<VRLSongIdentifier> order{song(false, 0x1122334455667788ull, true, 2, 0, 0),
                                               song(true, 42, false, 1, 7, 0xFEDCBA9876543210ull)};
    const std::vector<VRLSongIdentifier> shuffled{order[1], order[0], song(false, 9, false, 3, 0, 0)};
    // A rate of 0 is a value like the others here: the device must keep its entry and not be
    // dropped as unset.
    controller->setSampleRates({{"USB DAC", 2822400u}, {"Null Output", 0u}, {"Speaker", 96000u}});
    controller->setSynchronizeSampleRate(true);
    controller->setBufferSize(2048);
    controller->setChannels(1);
    controller->setRealTimeConversion(1);
    controller->setResumePlayback(false);
    controller->setPlayerMode(3);
    controller->setRepeat(1);
    // -12.5, like 0.375 below, has an exact binary form, so the value read back can be compared
    // with == after its trip through the file.
    controller->setMasterVolume(-12.5f);
    controller->setMasterVolumeEnabled(true);
    controller->setSongListType(0);
    controller->setSongListSortType(5);
    controller->setCurrentSongInfo(order[1]);
    controller->setCurrentTimeBarPosition(0.375f);
    controller->setSongOrder(order);
    controller->setShuffledSongOrder(shuffled);
    // These two are set on the data manager. They land in the same record as the controller's
    // values, so one saveData() stores everything.
    VRLSettingDataManager::sharedManager()->setDriverType("alsa");
    VRLSettingDataManager::sharedManager()->setDeviceName("hw:1");
    ASSERT_TRUE(VRLSettingDataManager::sharedManager()->saveData());

    VRLSettingController* next = relaunch();
    EXPECT_EQ(next->getSampleRates(),
              (std::map<std::string, unsigned>{{"USB DAC", 2822400u}, {"Null Output", 0u}, {"Speaker", 96000u}}));
    EXPECT_TRUE(next->getSynchronizeSampleRate());
    EXPECT_EQ(next->getBufferSize(), 2048u);
    EXPECT_EQ(next->getChannels(), 1u);
    EXPECT_EQ(next->getRealTimeConversion(), 1u);
    EXPECT_FALSE(next->getResumePlayback());
    EXPECT_EQ(next->getPlayerMode(), 3u);
    EXPECT_EQ(next->getRepeat(), 1u);
    EXPECT_EQ(next->getMasterVolume(), -12.5f);
    EXPECT_TRUE(next->getMasterVolumeEnabled());
    EXPECT_EQ(next->getSongListType(), 0);
    EXPECT_EQ(next->getSongListSortType(), 5);
    EXPECT_EQ(next->getCurrentSongInfo(), order[1]);
    EXPECT_EQ(next->getCurrentTimeBarPosition(), 0.375f);
    EXPECT_EQ(next->getSongOrder(), order);
    EXPECT_EQ(next->getShuffledSongOrder(), shuffled);
    EXPECT_EQ(VRLSettingDataManager::sharedManager()->driverType(), "alsa");
    EXPECT_EQ(VRLSettingDataManager::sharedManager()->deviceName(), "hw:1");
    const auto storedValues = stored(); // the record points into it
    const auto data = storedValues.at("Current Song Info").dataIf();
    ASSERT_NE(data, nullptr) << "records are stored as data";
    EXPECT_EQ(data->size(), 40u);
}

TEST_F(VRLSettingControllerTest, SettersStayInMemoryUntilSaved)
{
    controller->setPlayerMode(2);
    EXPECT_EQ(controller->getPlayerMode(), 2u);
    // The user defaults still hold the first-launch value 1 while the getter already gives 2. The
    // relaunch then loses the 2, as nothing saved it.
    EXPECT_EQ(stored().at("Player Mode"), PropertyValue(1));
    EXPECT_EQ(relaunch()->getPlayerMode(), 1u);
}

TEST_F(VRLSettingControllerTest, MissingEntriesReadByTheirOwnRule)
{
    // One entry is enough to count as stored settings. The others then read by a fallback of their
    // own, which can differ from the first-launch value: the sort type reads as 0 here, but as 2
    // after a first launch.
    store(PropertyValue::Dictionary{{"Player Mode", 2}});
    VRLSettingController* next = relaunch();
    EXPECT_EQ(stored().size(), 1u) << "a stored dictionary is not completed with defaults";
    EXPECT_TRUE(next->getResumePlayback());
    EXPECT_EQ(next->getSongListType(), 0) << "not the default 1";
    EXPECT_EQ(next->getSongListSortType(), 0);
    EXPECT_FALSE(next->getMasterVolumeEnabled());
    EXPECT_EQ(next->getPlayerMode(), 2u);
    EXPECT_EQ(next->getBufferSize(), 0u);
    EXPECT_TRUE(next->getSampleRates().empty());
    // A missing driver type is reported as nullopt, not replaced by a fallback value.
    EXPECT_EQ(VRLSettingDataManager::sharedManager()->driverType(), std::nullopt);
}

TEST_F(VRLSettingControllerTest, WrongTypesReadAsMissingAndTheRestIsKept)
{
    // Byte 0 is the library flag and byte 8 the lowest byte of the song ID, so this record reads
    // as song 5 of the iPod library.
    PropertyValue::Data record(40, 0);
    record[0] = 1;
    record[8] = 5;
    store(PropertyValue::Dictionary{
        {"SampleRate", PropertyValue::Dictionary{{"Bad", "fast"}, {"Negative", -5}, {"Good", 48000}}},
        {"BufferSize", PropertyValue::Dictionary{}},
        {"Channels", -1},
        {"Player Mode", "2"},
        {"Repeat", PropertyValue::Array{}},
        {"Resume Playback", PropertyValue::Data{1, 2}},
        {"Master Volume", "loud"},
        {"Master Volume Enabled", true},
        {"Current TimeBar Position", std::numeric_limits<double>::infinity()},
        {"Current Song Info", "not data"},
        {"Song Order", PropertyValue::Array{record, "text", PropertyValue::Data(24, 7)}},
        {"Shuffled Song Order", 17},
        {"SongList Type,", 0},
        {"SongList SortType,", 3.0},
        {"Driver Type", 12}});
    VRLSettingController* next = relaunch();
    // The entries are judged one by one: the text and the negative rate are dropped, and the good
    // one stays.
    EXPECT_EQ(next->getSampleRates(), (std::map<std::string, unsigned>{{"Good", 48000u}}));
    EXPECT_EQ(next->getBufferSize(), 0u);
    // The stored -1 reads as 0 and doesn't wrap round to a huge unsigned number.
    EXPECT_EQ(next->getChannels(), 0u);
    EXPECT_EQ(next->getPlayerMode(), 2u) << "a number in text converts, as a number object would";
    EXPECT_EQ(next->getRepeat(), 0u);
    EXPECT_TRUE(next->getResumePlayback());
    EXPECT_EQ(next->getMasterVolume(), 0.0f);
    EXPECT_TRUE(next->getMasterVolumeEnabled());
    // Infinity has the right type but is no usable position, so it reads as 0.
    EXPECT_EQ(next->getCurrentTimeBarPosition(), 0.0f);
    EXPECT_EQ(next->getCurrentSongInfo(), VRLSongIdentifier());
    const std::vector<VRLSongIdentifier> order = next->getSongOrder();
    // Elements that can't be read keep their place as empty identifiers, so the indexes still
    // match the stored list. Here these are the text and the record of 24 bytes, which is too
    // short.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_TRUE(order[0].isiPodLibrary);
    EXPECT_EQ(order[0].songID, 5u);
    EXPECT_EQ(order[1], VRLSongIdentifier());
    EXPECT_EQ(order[2], VRLSongIdentifier());
    EXPECT_TRUE(next->getShuffledSongOrder().empty());
    EXPECT_EQ(next->getSongListType(), 0);
    // The stored 3.0 is a floating-point number, yet it reads as the whole number 3.
    EXPECT_EQ(next->getSongListSortType(), 3);
    EXPECT_EQ(VRLSettingDataManager::sharedManager()->driverType(), std::nullopt);
}

// Each setting that the controller passes through as it is: what the controller sets is the stored entry of its
// key and what the data manager reads, and what the data manager sets is what the controller reads.
struct PassThroughCase {
    const char* key;
    // What the dictionary must hold under the key after a save.
    PropertyValue stored;
    std::function<void(VRLSettingController&)> setThroughController;
    std::function<void(VRLSettingDataManager&)> setThroughManager;
    // True for the value set and false for the first-launch one; the tests check both, before and
    // after setting.
    std::function<bool(const VRLSettingController&)> controllerReadsIt;
    std::function<bool(const VRLSettingDataManager&)> managerReadsIt;
};

// GoogleTest finds this function through the argument's namespace and uses it in its messages;
// without it, it would print the struct as raw bytes.
void PrintTo(const PassThroughCase& c, std::ostream* os)
{
    *os << c.key;
}

const std::vector<PassThroughCase>& passThroughCases()
{
    using C = VRLSettingController;
    using M = VRLSettingDataManager;
    // Each value has to differ from its first-launch default, or the check made before setting it
    // fails. The fractions -6.5 and 0.625 are exact both as float and as double, so == holds on
    // both sides of the conversion. A new plain setting needs a row here with its key spelled as
    // stored, including a comma at the end.
    static const std::vector<PassThroughCase> cases = {
        {"Synchronize SampleRate", true, [](C& c) { c.setSynchronizeSampleRate(true); },
         [](M& m) { m.setSynchronizeSampleRate(true); }, [](const C& c) { return c.getSynchronizeSampleRate(); },
         [](const M& m) { return m.synchronizeSampleRate(); }},
        {"BufferSize", 4096, [](C& c) { c.setBufferSize(4096); }, [](M& m) { m.setBufferSize(4096); },
         [](const C& c) { return c.getBufferSize() == 4096u; }, [](const M& m) { return m.bufferSize() == 4096u; }},
        {"Channels", 3, [](C& c) { c.setChannels(3); }, [](M& m) { m.setChannels(3); },
         [](const C& c) { return c.getChannels() == 3u; }, [](const M& m) { return m.channels() == 3u; }},
        {"Real-Time Conversion", 1, [](C& c) { c.setRealTimeConversion(1); }, [](M& m) { m.setRealTimeConversion(1); },
         [](const C& c) { return c.getRealTimeConversion() == 1u; },
         [](const M& m) { return m.realTimeConversion() == 1u; }},
        {"Resume Playback", false, [](C& c) { c.setResumePlayback(false); }, [](M& m) { m.setResumePlayback(false); },
         [](const C& c) { return !c.getResumePlayback(); }, [](const M& m) { return !m.resumePlayback(); }},
        {"Player Mode", 3, [](C& c) { c.setPlayerMode(3); }, [](M& m) { m.setPlayerMode(3); },
         [](const C& c) { return c.getPlayerMode() == 3u; }, [](const M& m) { return m.playerMode() == 3u; }},
        {"Repeat", 1, [](C& c) { c.setRepeat(1); }, [](M& m) { m.setRepeat(1); },
         [](const C& c) { return c.getRepeat() == 1u; }, [](const M& m) { return m.repeat() == 1u; }},
        {"Master Volume", -6.5, [](C& c) { c.setMasterVolume(-6.5f); }, [](M& m) { m.setMasterVolume(-6.5f); },
         [](const C& c) { return c.getMasterVolume() == -6.5f; }, [](const M& m) { return m.masterVolume() == -6.5f; }},
        {"Master Volume Enabled", true, [](C& c) { c.setMasterVolumeEnabled(true); },
         [](M& m) { m.setMasterVolumeEnabled(true); }, [](const C& c) { return c.getMasterVolumeEnabled(); },
         [](const M& m) { return m.masterVolumeEnabled(); }},
        {"SongList Type,", 4, [](C& c) { c.setSongListType(4); }, [](M& m) { m.setSongListType(4); },
         [](const C& c) { return c.getSongListType() == 4; }, [](const M& m) { return m.songListType() == 4; }},
        {"SongList SortType,", 7, [](C& c) { c.setSongListSortType(7); }, [](M& m) { m.setSongListSortType(7); },
         [](const C& c) { return c.getSongListSortType() == 7; }, [](const M& m) { return m.songListSortType() == 7; }},
        {"Current TimeBar Position", 0.625, [](C& c) { c.setCurrentTimeBarPosition(0.625f); },
         [](M& m) { m.setCurrentTimeBarPosition(0.625f); },
         [](const C& c) { return c.getCurrentTimeBarPosition() == 0.625f; },
         [](const M& m) { return m.currentTimeBarPosition() == 0.625f; }},
    };
    return cases;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class VRLSettingPassThroughTest : public VRLSettingControllerTest, public ::testing::WithParamInterface<PassThroughCase>
{
};

TEST_P(VRLSettingPassThroughTest, ControllerSetsTheManagersEntry)
{
    const PassThroughCase& c = GetParam();
    ASSERT_FALSE(c.controllerReadsIt(*controller)) << "the default must differ from the value set";
    c.setThroughController(*controller);
    // Read before the save, which shows that both classes see one record in memory.
    EXPECT_TRUE(c.managerReadsIt(*VRLSettingDataManager::sharedManager()));
    ASSERT_TRUE(VRLSettingDataManager::sharedManager()->saveData());
    EXPECT_EQ(stored().at(c.key), c.stored);
    // The pointer comes from relaunch() itself, since the controller used above no longer exists.
    EXPECT_TRUE(c.controllerReadsIt(*relaunch()));
}

// The other direction needs no save: the controller reads the manager's record at the time of the
// call and keeps no copy that could be out of date.
TEST_P(VRLSettingPassThroughTest, ControllerReadsTheManagersEntry)
{
    const PassThroughCase& c = GetParam();
    ASSERT_FALSE(c.managerReadsIt(*VRLSettingDataManager::sharedManager()));
    c.setThroughManager(*VRLSettingDataManager::sharedManager());
    EXPECT_TRUE(c.controllerReadsIt(*controller));
}

INSTANTIATE_TEST_SUITE_P(Keys, VRLSettingPassThroughTest, ::testing::ValuesIn(passThroughCases()),
                         [](const ::testing::TestParamInfo<PassThroughCase>& info) {
                             // GoogleTest allows no spaces, hyphens or commas in test names, and
                             // the keys contain them, so paramName makes the name from the index
                             // and the key.
                             return testsupport::paramName(info.index, {info.param.key});
                         });

struct DamageCase {
    const char* name;
    const char* text;
};

class VRLSettingControllerDamageTest : public VRLSettingControllerTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(VRLSettingControllerDamageTest, DamagedFileGivesTheDefaults)
{
    // A previous run stored something else; then the file was damaged.
    controller->setPlayerMode(3);
    // The saved mode 3 differs from the default 1, so the check at the end can tell a reset from
    // an old value that survived.
    controller->save();
    {
        // The inner scope closes the stream, which writes the text out before relaunch() reads the
        // file.
        std::ofstream out(defaultsFile(), std::ios::trunc);
        out << GetParam().text;
    }
    VRLSettingController* next = relaunch();
    // The full set of defaults is stored again, as on a first launch. A readable dictionary with
    // missing entries is treated differently and stays incomplete.
    EXPECT_EQ(stored(), VRLSettingRecord::createDefaultSetting());
    EXPECT_EQ(next->getPlayerMode(), 1u);
    EXPECT_TRUE(next->getResumePlayback());
}

// Three of the texts are not valid JSON; the truncated one breaks off in the middle of a key.
// SettingsNotADictionary does parse, but holds an array where the dictionary belongs, so the type
// of the entry has to be checked too.
INSTANTIATE_TEST_SUITE_P(Files, VRLSettingControllerDamageTest,
                         ::testing::Values(DamageCase{"Truncated", "{\"Virelo Settings\": {\"Player Mode\": 3, \"Re"},
                                           DamageCase{"Garbage", "\x01\x02not json at all"},
                                           DamageCase{"SettingsNotADictionary", "{\"Virelo Settings\": [1, 2, 3]}"},
                                           DamageCase{"Empty", ""}),
                         testsupport::byName);

TEST_F(VRLSettingControllerTest, SongRecordLayout)
{
    const VRLSettingController::SongRecord bytes =
        VRLSettingController::encodeSongRecord(song(true, 0x0102030405060708ull, false, 3, 0x1112, 0x2122));
    // The 40 bytes hold the library flag at 0, the song ID at 8 to 15, the playlist's empty flag
    // at 16, its type at 17, the play order at 24 to 31 and the playlist ID at 32 to 39. Numbers
    // are stored lowest byte first, so 0x1112 becomes 0x12, 0x11. The gaps at 1 to 7 and 18 to 23
    // are written as zero. Changing this layout would make records that are already stored read
    // wrongly.
    const VRLSettingController::SongRecord expected{
        1, 0, 0, 0, 0,    0,    0, 0, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 3, 0, 0,
        0, 0, 0, 0, 0x12, 0x11, 0, 0, 0,    0,    0,    0,    0x22, 0x21, 0,    0,    0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    const VRLSongIdentifier back =
        VRLSettingController::decodeSongRecord(PropertyValue::Data(bytes.begin(), bytes.end()));
    EXPECT_EQ(back, song(true, 0x0102030405060708ull, false, 3, 0x1112, 0x2122));
    EXPECT_TRUE(back.isEmpty) << "rebuilt by the host";
    EXPECT_TRUE(back.filePath.empty());
}

class VRLSettingControllerRecordSizeTest : public VRLSettingControllerTest, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(VRLSettingControllerRecordSizeTest, OnlyAWholeRecordIsTaken)
{
    // The non-zero filler makes a partly decoded record visible: its song ID would not be 0, and
    // the result would differ from an empty identifier.
    PropertyValue::Data data(GetParam(), 0xAB);
    if (data.size() > 16)
        data[16] = 0; // a playlist that would read as not empty
    // Goes in through the data manager because the controller's setter takes an identifier and
    // encodes it to the full size.
    VRLSettingDataManager::sharedManager()->setCurrentSongInfo(data);
    const VRLSongIdentifier current = controller->getCurrentSongInfo();
    EXPECT_EQ(current, VRLSongIdentifier());
    EXPECT_TRUE(current.playlistInfo.isEmpty);
    EXPECT_EQ(current.songID, 0u);
}

// 39 and 41 lie on either side of the right size of 40. 80 would be two whole records, and it is
// refused as well instead of being read from its start.
INSTANTIATE_TEST_SUITE_P(Sizes, VRLSettingControllerRecordSizeTest, ::testing::Values(0u, 8u, 24u, 39u, 41u, 80u),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return "Bytes" + std::to_string(info.param);
                         });

TEST_F(VRLSettingControllerTest, RemovedDictionaryMakesSettersDoNothing)
{
    platform::UserDefaults::standard().removeObjectForKey(VRLSettingRecord::kSettingsKey);
    VRLSettingDataManager* manager = VRLSettingDataManager::sharedManager();
    // The failed load leaves the manager without a dictionary, the state the rest of this test
    // works in.
    EXPECT_FALSE(manager->loadData());
    controller->setPlayerMode(3);
    // The setter had nothing to write to, so the 3 is gone. The getter gives the fallback for a
    // missing entry, 0, and not the first-launch value 1.
    EXPECT_EQ(controller->getPlayerMode(), 0u);
    EXPECT_TRUE(controller->getResumePlayback());
    // Saving refuses too, so the removed key isn't created again with an empty dictionary.
    EXPECT_FALSE(manager->saveData());
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey(VRLSettingRecord::kSettingsKey));
    EXPECT_EQ(manager->settingRecord().numOfSettings(), 0);
}

TEST_F(VRLSettingControllerTest, RecordByIndex)
{
    VRLSettingRecord& record = VRLSettingDataManager::sharedManager()->settingRecord();
    EXPECT_EQ(record.numOfSettings(), 16);
    EXPECT_EQ(VRLSettingRecord::keys()[17], std::string("SongList Type,"));
    // Index 13 has no default entry, so setting it adds one and the count goes from 16 to 17.
    record.setSettingInformationWithKeyIndex(13, PropertyValue::Data(40, 0));
    EXPECT_EQ(record.numOfSettings(), 17);
    // A default-constructed value removes the entry instead of storing an empty one, which brings
    // the count back to 16.
    record.setSettingInformationWithKeyIndex(13, PropertyValue());
    EXPECT_EQ(record.getSettingInformationWithKeyIndex(13), nullptr);
    // 19 and -1 lie outside the key list. Setting them changes nothing, and reading index 19 gives
    // a null pointer.
    record.setSettingInformationWithKeyIndex(19, 1);
    record.setSettingInformationWithKeyIndex(-1, 1);
    EXPECT_EQ(record.numOfSettings(), 16);
    EXPECT_EQ(record.getSettingInformationWithKeyIndex(19), nullptr);
    // Index 9 has the default 1. After the reset it is back from 0 to 1, so resetAllRecords()
    // restores the defaults and doesn't just empty the record.
    record.setSettingInformationWithKeyIndex(9, 0);
    record.resetAllRecords();
    EXPECT_EQ(*record.getSettingInformationWithKeyIndex(9), PropertyValue(1));
}

} // namespace
