// The rows of the audio settings screen with the real host on devices of each kind: the values offered, the
// value shown and whether the row can be touched, read from the host, the device manager and the settings each
// time; every row drawn whole when the screen comes back from a value list.
#include "tests/app/settings/SettingsTestSupport.h"

#include "app/services/VRLUsageLogger.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace settingstest;

namespace
{

using Texts = std::vector<std::string>;

const Texts kBufferSizes = {"256 Samples", "512 Samples", "1024 Samples", "2048 Samples", "4096 Samples"};
const Texts kNullSinkRates = {"44.1 kHz",  "48.0 kHz", "88.2 kHz", "96.0 kHz", "176.4 kHz",
                              "192.0 kHz", "2.8 MHz",  "5.6 MHz",  "11.2 MHz", "Auto"};
// 11.2 MHz is a rate of the device that the device generation does not allow: listed, but not to be chosen.
const Texts kNullSinkChoosable = {"44.1 kHz",  "48.0 kHz", "88.2 kHz", "96.0 kHz", "176.4 kHz",
                                  "192.0 kHz", "2.8 MHz",  "5.6 MHz",  "Auto"};

struct RowCase {
    const char* name;
    DeviceKind kind;
    NSInteger param;
    const char* label;
    Texts values;
    std::string shown;
    bool enabled;
    std::optional<Texts> enables = std::nullopt; // when not the values
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

class AudioSettingsRows : public SettingsSuite, public ::testing::WithParamInterface<RowCase>
{
};

TEST_P(AudioSettingsRows, OffersShowsAndEnablesWhatTheDeviceAndHostSay)
{
    const RowCase& c = GetParam();
    startHost(c.kind);
    showScreen();
    EXPECT_EQ(screen->retrieveParameterName(c.param), c.label);
    EXPECT_EQ(screen->collectValueStrings(c.param), c.values);
    EXPECT_EQ(screen->retrieveValueName(c.param), c.shown);
    EXPECT_EQ(screen->isParamEnabled(c.param), c.enabled);
    EXPECT_EQ(screen->collectEnableStrings(c.param), c.enables.value_or(c.values));

    // The cell shows the same, with a disclosure only when it can be touched.
    const NSIndexPath path =
        c.param < 6 ? NSIndexPath::indexPathForRow(c.param, 0) : NSIndexPath::indexPathForRow(c.param - 6, 1);
    EXPECT_EQ(screen->retrieveParameterIndex(path), c.param);
    auto cell = screen->tableView()->cellForRowAtIndexPath(path);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), c.label);
    EXPECT_EQ(cell->detailTextLabel()->text(), c.shown);
    EXPECT_EQ(cell->accessoryType(),
              c.enabled ? UITableViewCellAccessoryDisclosureIndicator : UITableViewCellAccessoryNone);
    EXPECT_EQ(cell->isUserInteractionEnabled(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, AudioSettingsRows,
    ::testing::Values(
        RowCase{
            "NullSinkOneChannelPair", DeviceKind::NullSink, 0, "Output Channels", {"Left/Right"}, "Left/Right", false},
        RowCase{"NullSinkRatesWithAuto", DeviceKind::NullSink, 1, "Sample Rate", kNullSinkRates, "44.1 kHz", true,
                kNullSinkChoosable},
        RowCase{"NullSinkBufferSizes", DeviceKind::NullSink, 2, "Buffer Size", kBufferSizes, "256 Samples", true},
        RowCase{"NullSinkConversion",
                DeviceKind::NullSink,
                3,
                "Real-Time Conversion",
                {"Light Load", "High Quality"},
                "Light Load",
                true},
        RowCase{"NullSinkVolume", DeviceKind::NullSink, 4, "Volume Control", {"System", "Internal"}, "System", true},
        RowCase{"NullSinkResume",
                DeviceKind::NullSink,
                5,
                "Resume Playback",
                {"Resume Playback Off", "Resume Playback On"},
                "Resume Playback On",
                true},
        RowCase{"DsdDacRatesWithDop",
                DeviceKind::DsdDac,
                1,
                "Sample Rate",
                {"44.1 kHz", "88.2 kHz", "176.4 kHz", "2.8 MHz", "Auto"},
                "44.1 kHz",
                true},
        RowCase{"DsdDacConversion",
                DeviceKind::DsdDac,
                3,
                "Real-Time Conversion",
                {"Light Load", "High Quality"},
                "Light Load",
                true},
        RowCase{
            "SingleRateNoAutoAndNoChoice", DeviceKind::SingleRate, 1, "Sample Rate", {"48.0 kHz"}, "48.0 kHz", false},
        RowCase{
            "SingleRateVolume", DeviceKind::SingleRate, 4, "Volume Control", {"System", "Internal"}, "System", true}),
    testsupport::byName);

// The "Other" rows by what the deployment settings give: each row can be touched (with a disclosure) only while
// there is an address it opens; the texts name what this system has, never the phone's.
struct OtherRowsCase {
    const char* name;
    std::optional<std::string> deployment; // the file's text; none: no file
    bool help;
    bool review;
};

class AudioSettingsOtherRows : public SettingsSuite, public ::testing::WithParamInterface<OtherRowsCase>
{
protected:
    void TearDown() override
    {
        std::filesystem::remove(deploymentFile());
        SettingsSuite::TearDown();
    }
    static std::filesystem::path deploymentFile() { return sandbox->configHome() / "virelo" / "deployment.json"; }
};

TEST_P(AudioSettingsOtherRows, EnabledOnlyWithAnAddress)
{
    const OtherRowsCase& c = GetParam();
    std::filesystem::remove(deploymentFile());
    if (c.deployment) {
        std::filesystem::create_directories(deploymentFile().parent_path());
        std::ofstream(deploymentFile()) << *c.deployment;
    }
    startHost(DeviceKind::NullSink);
    showScreen();
    // The addresses are read off the main thread once the screen appears.
    ASSERT_TRUE(pumpUntil([&] { return screen->hasReadDeploymentAddresses(); }));

    struct Row {
        NSInteger param;
        const char* label;
        const char* value;
        bool enabled;
    };
    for (const Row& row : {Row{6, "FAQ", "Virelo Help Center", c.help}, Row{7, "Write Review", "Website", c.review}}) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(screen->retrieveParameterName(row.param), row.label);
        EXPECT_EQ(screen->retrieveValueName(row.param), row.value);
        EXPECT_EQ(screen->isParamEnabled(row.param), row.enabled);
        auto cell = screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row.param - 6, 1));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->textLabel()->text(), row.label);
        EXPECT_EQ(cell->detailTextLabel()->text(), row.value);
        EXPECT_EQ(cell->accessoryType(),
                  row.enabled ? UITableViewCellAccessoryDisclosureIndicator : UITableViewCellAccessoryNone);
        EXPECT_EQ(cell->isUserInteractionEnabled(), row.enabled);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Deployments, AudioSettingsOtherRows,
    ::testing::Values(OtherRowsCase{"NoDeploymentFile", std::nullopt, false, false},
                      OtherRowsCase{"NoAddresses", R"({"analyticsApiKey": "ABCDEFGHIJ0123456789"})", false, false},
                      OtherRowsCase{"HelpOnly", R"({"helpAddress": "https://help.example.org/player"})", true, false},
                      OtherRowsCase{"ReviewPageWithItsItem",
                                    R"({"reviewPageAddress": "https://store.example.org/review?id=APP_ID",
                          "storeItemIdentifier": "123456789"})",
                                    false, true},
                      OtherRowsCase{"ReviewPageWithoutItem",
                                    R"({"reviewPageAddress": "https://store.example.org/review"})", false, true},
                      OtherRowsCase{"ReviewPageMissingItsItem",
                                    R"({"reviewPageAddress": "https://store.example.org/review?id=APP_ID"})", false,
                                    false},
                      OtherRowsCase{"RatingPromptAddressIsNoReviewPage",
                                    R"({"reviewAddress": "https://example.org/rate"})", false, false},
                      OtherRowsCase{"NotWebAddresses",
                                    R"({"helpAddress": "file:///etc/passwd", "reviewPageAddress": "javascript:x"})",
                                    false, false},
                      OtherRowsCase{"Both",
                                    R"({"helpAddress": "https://help.example.org/player",
                          "reviewPageAddress": "https://store.example.org/review"})",
                                    true, true}),
    testsupport::indexedByName);

class AudioSettingsRowStates : public SettingsSuite
{
};

TEST_F(AudioSettingsRowStates, SynchronizedRateShowsAutoWhateverTheDeviceRuns)
{
    startHost(DeviceKind::DsdDac);
    host->setSynchronizeSampleRate(false);
    host->applyOutputSampleRate(88200.0);
    host->setSynchronizeSampleRate(true);
    showScreen();
    EXPECT_EQ(VRLAudioDeviceManager::getInstance()->getCurrentDevice()->getCurrentSampleRate(), 88200.0);
    EXPECT_EQ(screen->retrieveValueName(1), "Auto");
}

TEST_F(AudioSettingsRowStates, WithOneRateTheSynchronizeFlagIsNotShown)
{
    startHost(DeviceKind::SingleRate);
    host->setSynchronizeSampleRate(true);
    showScreen();
    EXPECT_EQ(screen->retrieveValueName(1), "48.0 kHz") << "no Auto with fewer than two rates";
    EXPECT_FALSE(screen->isParamEnabled(1));
}

TEST_F(AudioSettingsRowStates, DsdOutputOffersOnlyItselfAndCannotBeTouched)
{
    startHost(DeviceKind::DsdDac);
    host->applyOutputSampleRate(2822400.0);
    showScreen();
    EXPECT_EQ(screen->collectValueStrings(3), Texts{"DSD Output"});
    EXPECT_EQ(screen->retrieveValueName(3), "DSD Output");
    EXPECT_FALSE(screen->isParamEnabled(3));
    EXPECT_EQ(screen->retrieveValueName(1), "2.8 MHz");
    EXPECT_EQ(screen->retrieveValueName(2), "65536 Samples") << "a 1-bit device runs one block size";
}

TEST_F(AudioSettingsRowStates, WithoutAnOpenDeviceTheRowsShowZeroAndThePcmChoices)
{
    startHost(DeviceKind::DsdDac);
    VRLAudioDeviceManager::getInstance()->closeDevice();
    ASSERT_EQ(VRLAudioDeviceManager::getInstance()->getCurrentDevice(), nullptr);
    showScreen();
    EXPECT_EQ(screen->retrieveValueName(1), VRLAudioSettingsViewController::sampleRateFormatString(0.0));
    EXPECT_EQ(screen->retrieveValueName(2), "0 Samples");
    EXPECT_EQ(screen->collectValueStrings(3), (Texts{"Light Load", "High Quality"}));
}

// A device running at a rate outside the offered list: the row shows the rate the device really runs at, and the
// value list marks none of its choices.
struct OutsideRateCase {
    const char* name;
    std::vector<unsigned> probed; ///< the device's rates when the host probed them
    std::vector<unsigned> now;    ///< its rates when it opens
    double rate;                  ///< the rate it opens at
    std::string shown;
};

void PrintTo(const OutsideRateCase& c, std::ostream* os)
{
    *os << c.name;
}

class AudioSettingsOutsideRate : public SettingsSuite, public ::testing::WithParamInterface<OutsideRateCase>
{
};

TEST_P(AudioSettingsOutsideRate, TheRowShowsTheRateTheDeviceRunsAt)
{
    const OutsideRateCase& c = GetParam();
    startHost(DeviceKind::DsdDac);
    host->setSynchronizeSampleRate(false);
    VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance();
    manager->closeDevice();
    pcm->rates = c.probed;
    session::AudioSession::sharedInstance().refreshRoute();
    host->probeHardwareSampleRates();
    pcm->rates = c.now;
    session::AudioSession::sharedInstance().refreshRoute();
    ASSERT_EQ(manager->openDevice(0, 512, false, c.rate), "");
    juce::iOSAudioDSDIODevice* device = manager->getCurrentDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->getCurrentSampleRate(), c.rate);
    showScreen();
    const Texts values = screen->collectValueStrings(1);
    ASSERT_EQ(std::count(values.begin(), values.end(), c.shown), 0) << "the rate is none of the offered ones";
    ASSERT_GE(values.size(), 2u);

    EXPECT_EQ(screen->retrieveValueName(1), c.shown);
    EXPECT_EQ(screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0))->detailTextLabel()->text(),
              c.shown);
    auto list = openList(1);
    ASSERT_NE(list, nullptr);
    for (const NSIndexPath& path : list->tableView()->indexPathsForVisibleRows()) {
        auto cell = list->tableView()->cellForRowAtIndexPath(path);
        EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryNone) << cell->textLabel()->text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    VRLAudioSettingsViewController, AudioSettingsOutsideRate,
    ::testing::Values(
        OutsideRateCase{"NoLongerOffered", {44100, 176400}, {44100, 88200, 176400}, 88200.0, "88.2 kHz"},
        OutsideRateCase{"OtherFamily", {44100, 88200}, {44100, 48000, 88200}, 48000.0, "48.0 kHz"},
        OutsideRateCase{"AboveEveryOfferedRate", {44100, 88200}, {44100, 88200, 176400}, 176400.0, "176.4 kHz"},
        OutsideRateCase{"DsdOverPcmNoLongerOffered", {44100, 88200}, {44100, 88200, 176400}, 2822400.0, "2.8 MHz"}),
    testsupport::byName);

TEST_F(AudioSettingsRowStates, SectionsRowsAndHeaders)
{
    startHost(DeviceKind::NullSink);
    showScreen();
    UITableView* table = screen->tableView();
    EXPECT_EQ(screen->title(), "Setting");
    EXPECT_EQ(screen->titleLabel()->text(), "Setting");
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 6);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2);
    EXPECT_EQ(screen->sectionTitles(), (Texts{"Playback Setting", "Other"}));
    EXPECT_EQ(screen->heightForHeaderInSection(table, 0), 22);
    EXPECT_EQ(screen->retrieveParameterIndex(NSIndexPath::indexPathForRow(1, 1)), 7);
    EXPECT_EQ(screen->retrieveParameterName(8), "");
    EXPECT_EQ(screen->retrieveValueName(8), "");
    EXPECT_FALSE(screen->isParamEnabled(8));
    EXPECT_TRUE(screen->collectValueStrings(8).empty());
    EXPECT_TRUE(navigation->isNavigationBarHidden()) << "the screen draws its own title";
    // The title row starts at the top edge (no status bar above it); the table ends 66 points above the bottom.
    EXPECT_EQ(screen->titleLabel()->frame(), CGRectMake(0, 18, 375, 28));
    EXPECT_EQ(static_cast<UIView*>(screen->tableView())->frame(), CGRectMake(0, 46, 375, 667 - 46 - 66));
    EXPECT_EQ(screen->closeButton()->frame(), CGRectMake(375 - 72, 18, 72, 28));
    EXPECT_EQ(screen->reloadButton()->frame(), CGRectMake(11, 667 - 47, 160, 36));
}

TEST_F(AudioSettingsRowStates, DisabledOtherRowsOpenNothingWhenSelected)
{
    std::filesystem::remove(sandbox->configHome() / "virelo" / "deployment.json");
    startHost(DeviceKind::NullSink);
    showScreen();
    ASSERT_TRUE(pumpUntil([&] { return screen->hasReadDeploymentAddresses(); }));
    ASSERT_FALSE(screen->isParamEnabled(6));
    VRLUsageLogger::sharedInstance()->reportEvent("Before");
    screen->selectTableByIndex(NSIndexPath::indexPathForRow(0, 1));
    screen->selectTableByIndex(NSIndexPath::indexPathForRow(1, 1));
    VRLUsageLogger::sharedInstance()->waitUntilSaved();
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "Before") << "no usage event, nothing opened";
}

// After a value list has been open and closed again, every row of the screen shows its name and value whole (the
// rows were handed out again, to other cells than before, when the screen came back).
struct ListCase {
    const char* name;
    NSInteger param;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

class AudioSettingsRowsAfterAList : public SettingsSuite, public ::testing::WithParamInterface<ListCase>
{
protected:
    /// The rows whose name or value is drawn cut ("name | value" as shown), none when all are whole.
    std::vector<std::string> cutRows()
    {
        window->layoutIfNeeded();
        std::vector<std::string> cut;
        UITableView* table = screen->tableView();
        for (NSInteger section = 0; section < table->numberOfSections(); ++section)
            for (NSInteger row = 0; row < table->numberOfRowsInSection(section); ++row) {
                auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
                if (cell == nullptr)
                    continue;
                const auto name = cell->textLabel()->fittedLines();
                const auto value = cell->detailTextLabel()->fittedLines();
                const std::string shownName = name.empty() ? "" : name.front().toStdString();
                const std::string shownValue = value.empty() ? "" : value.front().toStdString();
                if (shownName != cell->textLabel()->text() || shownValue != cell->detailTextLabel()->text())
                    cut.push_back(shownName + " | " + shownValue);
            }
        return cut;
    }
};

TEST_P(AudioSettingsRowsAfterAList, EveryRowIsShownWholeWhenTheScreenComesBack)
{
    startHost(DeviceKind::NullSink);
    host->setHighQualityConversion(true);
    showScreen();
    ASSERT_EQ(screen->retrieveValueName(3), "High Quality");
    EXPECT_EQ(cutRows(), std::vector<std::string>{}) << "before the list";
    auto list = openList(GetParam().param);
    ASSERT_NE(list, nullptr);
    navigation->popViewControllerAnimated(true);
    ASSERT_TRUE(settle(screen.get()));
    EXPECT_EQ(cutRows(), std::vector<std::string>{}) << "after the list";
}

INSTANTIATE_TEST_SUITE_P(Lists, AudioSettingsRowsAfterAList,
                         ::testing::Values(ListCase{"SampleRate", 1}, ListCase{"BufferSize", 2},
                                           ListCase{"RealTimeConversion", 3}),
                         testsupport::byName);

} // namespace
