/*
 * Checks which usage reports reach the outbox database, and in what form. The fixture joins a
 * reporter to a settings store that holds the consent, a network monitor the test controls and a
 * writer on an SQLite file in a sandbox. A test reports something, waits until the writer has
 * saved it, then opens the file separately and reads the records back. The usage logger is given
 * the same settings and writer, so its events land in the same file. The receiver of internal
 * errors and the installed network monitor are shared by the whole process, so tests that set them
 * also clear them.
 */
#include "app/services/VRLCloudReporter.h"
#include "app/services/VRLUsageLogger.h"

#include "tests/app/services/ServiceTestDoubles.h"

#include "platform/foundation/AppFolders.h"
#include "platform/services/InternalErrorReport.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace
{

using servicetest::FixedReachability;

// Sets TZ for the length of a test.
class ScopedTimeZone
{
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the environment changes.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            saved = old;
        ::setenv("TZ", zone, 1);
    }
    ~ScopedTimeZone()
    {
        if (saved)
            ::setenv("TZ", saved->c_str(), 1);
        else
            ::unsetenv("TZ");
    }

private:
    // Empty when TZ was not set at all, which is not the same as set to an empty text: the first
    // is undone with unsetenv, the second by writing the empty text back.
    std::optional<std::string> saved;
};

// Keeps the order of the record's fields, so tests can check positions as well as names, and turns
// them into pairs that compare as a whole.
std::vector<std::pair<std::string, OutboxValue>> fieldsOf(const OutboxRecord& record)
{
    std::vector<std::pair<std::string, OutboxValue>> fields;
    for (const auto& field : record.fields)
        fields.emplace_back(field.key, field.value);
    return fields;
}

// A value of another type gives a marker text instead of the exception std::get would throw, so
// the test fails with a readable comparison and goes on.
std::string text(const OutboxValue& value)
{
    const auto* s = std::get_if<std::string>(&value);
    return s != nullptr ? *s : "<not a text>";
}

class ReporterTest : public ::testing::Test
{
protected:
    // Waits first, since a report may still be on its way to the file when the call returns. The
    // records then come through an outbox opened just for this, so they show what was written, not
    // what the writer holds in memory.
    std::vector<OutboxRecord> stored(const std::string& kind)
    {
        reporter.waitUntilSaved();
        ServiceOutbox outbox(outboxPath);
        return outbox.records(kind);
    }
    // The reporter exists before a test's body runs, so this works only because the consent is
    // looked up at each report and not once at construction.
    void allow() { defaults.setBool(true, VRLCloudReporter::enableAnalyticsKey); }

    // The order of these members matters: the paths come from the sandbox, and the reporter is
    // built from the three members before it. Destruction runs backwards, so the reporter goes
    // first and the sandbox last.
    testsupport::XdgSandbox sandbox;
    platform::UserDefaults defaults{sandbox.configHome() / "report-defaults.json"};
    std::filesystem::path outboxPath = sandbox.dataHome() / "outbox.sqlite";
    std::shared_ptr<VRLOutboxWriter> writer = std::make_shared<VRLOutboxWriter>(outboxPath);
    std::shared_ptr<FixedReachability> network = std::make_shared<FixedReachability>(NetworkStatus::ReachableViaWiFi);
    VRLCloudReporter reporter{defaults, writer, network};
};

} // namespace

struct GateCase {
    const char* label;
    std::optional<bool> consent; // nullopt: the key is absent
    NetworkStatus network;
    bool recorded;
};

// ReporterTest is already a ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class VRLCloudReporterGate : public ReporterTest, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(VRLCloudReporterGate, RecordsOnlyWithConsentAndNetwork)
{
    // With nullopt the key is left unwritten, so that case tests a missing key and not a stored
    // false.
    if (GetParam().consent)
        defaults.setBool(*GetParam().consent, VRLCloudReporter::enableAnalyticsKey);
    network->status = GetParam().network;
    // This follows the consent alone: in AllowedButUnreachable it is true although nothing gets
    // recorded.
    EXPECT_EQ(reporter.isEnabled(), GetParam().consent.value_or(false));
    reporter.reportAudioDevice("USB DAC");
    reporter.reportInternalError("cache.parse", 1390420465);
    reporter.reportSongInfo("t", "a", "aa", "FLAC", "x.flac", 96000, 96000, false);
    // Each kind is reported once, so one record or none is expected, and all three report methods
    // must obey the same gate.
    const size_t expected = GetParam().recorded ? 1 : 0;
    EXPECT_EQ(stored("AudioDevice").size(), expected);
    EXPECT_EQ(stored("Error").size(), expected);
    EXPECT_EQ(stored("SongInfo").size(), expected);
}

INSTANTIATE_TEST_SUITE_P(Consent, VRLCloudReporterGate,
                         ::testing::Values(GateCase{"AbsentMeansOff", std::nullopt, NetworkStatus::ReachableViaWiFi,
                                                    false},
                                           GateCase{"Refused", false, NetworkStatus::ReachableViaWiFi, false},
                                           GateCase{"AllowedButUnreachable", true, NetworkStatus::NotReachable, false},
                                           GateCase{"AllowedOverWiFi", true, NetworkStatus::ReachableViaWiFi, true},
                                           GateCase{"AllowedOverWWAN", true, NetworkStatus::ReachableViaWWAN, true}),
                         testsupport::byLabel);

TEST(VRLCloudReporterReachability, TheDefaultMonitorSaysUnreachable)
{
    Reachability::setReachabilityForInternetConnection(nullptr);
    EXPECT_EQ(Reachability::reachabilityForInternetConnection()->currentReachabilityStatus(),
              NetworkStatus::NotReachable);
    testsupport::XdgSandbox sandbox;
    platform::UserDefaults defaults(sandbox.configHome() / "d.json");
    defaults.setBool(true, VRLCloudReporter::enableAnalyticsKey);
    // No monitor is passed here, so the reporter falls back on the one for the whole process.
    VRLCloudReporter reporter(defaults, std::make_shared<VRLOutboxWriter>(sandbox.dataHome() / "o.sqlite"));
    EXPECT_FALSE(reporter.isReachable());
    // An installed monitor is followed.
    Reachability::setReachabilityForInternetConnection(
        std::make_shared<FixedReachability>(NetworkStatus::ReachableViaWiFi));
    // The same reporter answered false a moment ago, so it must look the monitor up at each
    // question and not keep the one it found when it was built.
    EXPECT_TRUE(reporter.isReachable());
    Reachability::setReachabilityForInternetConnection(nullptr);
}

TEST_F(ReporterTest, AudioDeviceRecordCarriesTheDesignedFields)
{
    allow();
    ScopedTimeZone zone("Europe/Berlin");
    reporter.reportAudioDevice("Topping D10s");
    const auto records = stored("AudioDevice");
    ASSERT_EQ(records.size(), 1u);
    const auto fields = fieldsOf(records[0]);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].first, "name");
    EXPECT_EQ(text(fields[0].second), "Topping D10s");
    EXPECT_EQ(fields[1].first, "version");
    EXPECT_EQ(text(fields[1].second), VRLCloudReporter::versionString());
    EXPECT_FALSE(VRLCloudReporter::versionString().empty());
    EXPECT_EQ(fields[2].first, "installationId");
    // The id is read through a second outbox on the same file, which shows that it is kept in the
    // file and does not change from one opening to the next.
    EXPECT_EQ(text(fields[2].second), ServiceOutbox(outboxPath).installationId());
    EXPECT_EQ(fields[3].first, "timeZone");
    EXPECT_EQ(text(fields[3].second), "Europe/Berlin");
}

TEST_F(ReporterTest, AnEmptyTimeZoneIsStoredAsNull)
{
    allow();
    reporter.setTimeZoneSource([] { return std::string(); });
    reporter.reportAudioDevice("DAC");
    const auto records = stored("AudioDevice");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields[3].key, "timeZone");
    // The monostate alternative stands for null, so an unknown zone can be told from a stored
    // empty text.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(records[0].fields[3].value));
}

TEST_F(ReporterTest, ErrorRecordCarriesTheDesignedFields)
{
    allow();
    // The code is negative so that a loss of its sign on the way through the database would show.
    reporter.reportInternalError("device.au_create_failed", -1597692948);
    const auto records = stored("Error");
    ASSERT_EQ(records.size(), 1u);
    const auto fields = fieldsOf(records[0]);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0], (std::pair<std::string, OutboxValue>{"name", std::string("device.au_create_failed")}));
    EXPECT_EQ(fields[1], (std::pair<std::string, OutboxValue>{"code", int64_t{-1597692948}}));
    EXPECT_EQ(fields[2].first, "version");
    EXPECT_EQ(fields[3].first, "installationId");
}

TEST_F(ReporterTest, SongInfoRecordsNameTheirLibrary)
{
    allow();
    ScopedTimeZone zone("Asia/Tokyo");
    const auto documents = platform::AppFolders::documents();
    // The two rates differ, so the checks of fields 5 and 6 below would notice if they were
    // swapped. The last argument picks the list name: false gives "HiRes", true gives "iPod".
    reporter.reportSongInfo("Title", "Album", "Artist", "DSF", (documents / "Albums" / "a.dsf").string(), 2822400,
                            176400, false);
    reporter.reportSongInfo("T2", "A2", "", "MP3", (sandbox.musicDir() / "x" / "b.mp3").string(), 44100, 44100, true);
    const auto records = stored("SongInfo");
    ASSERT_EQ(records.size(), 2u);
    const auto fields = fieldsOf(records[0]);
    const char* keys[] = {"songinfo_song_title",
                          "songinfo_album_title",
                          "songinfo_album_artist",
                          "songinfo_song_format",
                          "songinfo_song_filepath",
                          "songinfo_song_sampleRate",
                          "songinfo_output_sampleRate",
                          "songinfo_songlist",
                          "version",
                          "installationId",
                          "timeZone"};
    // Must stop the test on a mismatch, as the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(fields.size(), std::size(keys));
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i].first, keys[i]);
    EXPECT_EQ(text(fields[0].second), "Title");
    EXPECT_EQ(text(fields[4].second), "Albums/a.dsf");
    EXPECT_EQ(std::get<int64_t>(fields[5].second), 2822400);
    EXPECT_EQ(std::get<int64_t>(fields[6].second), 176400);
    EXPECT_EQ(text(fields[7].second), "HiRes");
    EXPECT_EQ(text(fields[10].second), "Asia/Tokyo");
    EXPECT_EQ(text(records[1].fields[4].value), "x/b.mp3");
    EXPECT_EQ(text(records[1].fields[7].value), "iPod");
}

struct PathCase {
    const char* label;
    // May hold $DOCS or $MUSIC, which the test replaces: the parameters are made before any
    // sandbox exists, so its folders are not known yet.
    std::string given;
    std::string stored;
};

class VRLCloudReporterPath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(VRLCloudReporterPath, PathsAreStoredRelativeToTheirLibrary)
{
    testsupport::XdgSandbox sandbox;
    std::string given = GetParam().given;
    for (const auto& [token, folder] : {std::pair<std::string, std::filesystem::path>{"$DOCS", sandbox.documents()},
                                        {"$MUSIC", sandbox.musicDir()}}) {
        if (const auto at = given.find(token); at != std::string::npos)
            given.replace(at, token.size(), folder.string());
    }
    EXPECT_EQ(VRLCloudReporter::pathForReport(given), GetParam().stored);
}

// DotDotOutOfDocuments begins with the documents folder as text, but its two ".." steps lead out
// of it. Comparing prefixes alone would keep "../../private/x.dsf"; the path has to be resolved
// first, and then only "x.dsf" remains. The item URL names no file and stays whole, query
// included.
INSTANTIATE_TEST_SUITE_P(
    Paths, VRLCloudReporterPath,
    ::testing::Values(PathCase{"InDocuments", "$DOCS/Artist/Album/01 Song.flac", "Artist/Album/01 Song.flac"},
                      PathCase{"InMusic", "$MUSIC/Jazz/take.mp3", "Jazz/take.mp3"},
                      PathCase{"FileUrlInMusic", "file://$MUSIC/Jazz/take.mp3", "Jazz/take.mp3"},
                      PathCase{"ElsewhereKeepsTheFileNameOnly", "/home/someone/secret/plan.wav", "plan.wav"},
                      PathCase{"DotDotOutOfDocuments", "$DOCS/../../private/x.dsf", "x.dsf"},
                      PathCase{"AlreadyRelative", "Album/song.wav", "Album/song.wav"},
                      PathCase{"ItemUrl", "media-library://item/item.mp3?id=42",
                               "media-library://item/item.mp3?id=42"}),
    testsupport::byLabel);

TEST_F(ReporterTest, DeploymentKeysAreNeverStored)
{
    allow();
    const std::string id(40, 'K');
    const std::string key = "abcdefghij0123456789abcdefghij0123456789";
    reporter.setApplicationId(id, key);
    reporter.reportAudioDevice("DAC");
    reporter.reportInternalError("test.test", 15105523);
    reporter.waitUntilSaved();
    std::ostringstream dump;
    ServiceOutbox(outboxPath).print(dump);
    // Shows first that the dump has the report in it; the two searches after it would also succeed
    // on an empty dump.
    EXPECT_NE(dump.str().find("DAC"), std::string::npos);
    EXPECT_EQ(dump.str().find(id), std::string::npos);
    EXPECT_EQ(dump.str().find(key), std::string::npos);
}

TEST_F(ReporterTest, TheOutboxPrintsWhatWasRecorded)
{
    std::ostringstream none;
    // Asking for an outbox that does not exist returns false, prints nothing and must not create
    // the file, which opening an SQLite database does by default.
    EXPECT_FALSE(VRLOutboxWriter::printOutbox(none, sandbox.dataHome() / "virelo" / "outbox.sqlite"));
    EXPECT_TRUE(none.str().empty());
    EXPECT_FALSE(std::filesystem::exists(sandbox.dataHome() / "virelo" / "outbox.sqlite"));
    allow();
    reporter.reportInternalError("cache.read", -1417043902);
    reporter.waitUntilSaved();
    std::ostringstream printed;
    EXPECT_TRUE(VRLOutboxWriter::printOutbox(printed, outboxPath));
    EXPECT_NE(printed.str().find(R"("kind":"Error")"), std::string::npos) << printed.str();
    EXPECT_NE(printed.str().find(R"("code":-1417043902)"), std::string::npos) << printed.str();
}

TEST_F(ReporterTest, TwoCacheParseFailuresInOneRunSendOneErrorRecord)
{
    allow();
    // What has been reported once is remembered for the whole process, so an earlier test could
    // have used up this error already.
    resetInternalErrorReportsForTesting();
    reporter.receiveInternalErrors();
    reportInternalErrorOnce(4);
    reportInternalErrorOnce(4);
    // The receiver outlives the test unless it is removed, while the reporter it was set up for
    // ends with the fixture.
    setInternalErrorReceiver(nullptr);
    resetInternalErrorReportsForTesting();
    const auto records = stored("Error");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(text(records[0].fields[0].value), "cache.parse");
    EXPECT_EQ(std::get<int64_t>(records[0].fields[1].value), 1390420465);
}

TEST_F(ReporterTest, AnInternalErrorDroppedByTheGateIsNotRetried)
{
    resetInternalErrorReportsForTesting();
    reporter.receiveInternalErrors();
    reportInternalErrorOnce(3); // no consent yet: dropped
    allow();
    // The first call used up the single report for this error even though the gate dropped it, so
    // consent given afterwards brings no record.
    reportInternalErrorOnce(3);
    setInternalErrorReceiver(nullptr);
    resetInternalErrorReportsForTesting();
    EXPECT_TRUE(stored("Error").empty());
}

TEST_F(ReporterTest, UsageEventsRepeatedBackToBackAreLoggedOnce)
{
    allow();
    VRLUsageLogger logger(defaults, writer);
    EXPECT_EQ(logger.lastEventType(), "");
    // Only the event directly before counts: the second PlayPause is dropped, but the last one is
    // kept because FF came between. Four calls leave three records.
    for (const char* name : {"Player PlayPause", "Player PlayPause", "Player FF", "Player PlayPause"})
        logger.reportEvent(name);
    logger.waitUntilSaved();
    const auto events = ServiceOutbox(outboxPath).records("Event");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(text(events[0].fields[0].value), "Player PlayPause");
    EXPECT_EQ(text(events[1].fields[0].value), "Player FF");
    EXPECT_EQ(text(events[2].fields[0].value), "Player PlayPause");
    EXPECT_EQ(logger.lastEventType(), "Player PlayPause");
}

TEST_F(ReporterTest, UsageEventsNeedConsent)
{
    VRLUsageLogger logger(defaults, writer);
    logger.reportEvent("Eq OnOff");
    defaults.setBool(false, VRLCloudReporter::enableAnalyticsKey);
    logger.reportEvent("Eq Presets");
    logger.waitUntilSaved();
    EXPECT_TRUE(ServiceOutbox(outboxPath).records("Event").empty());
    // The last event moves on even when nothing is stored. That is why the next "Eq Presets" is
    // dropped as a repeat despite the consent, and only "Eq Gain" makes a record.
    EXPECT_EQ(logger.lastEventType(), "Eq Presets");
    allow();
    logger.reportEvent("Eq Presets"); // still a repeat of the last one
    logger.reportEvent("Eq Gain");
    logger.waitUntilSaved();
    EXPECT_EQ(ServiceOutbox(outboxPath).records("Event").size(), 1u);
}

TEST(VRLUsageLogger, TheThirtySevenEventNames)
{
    const auto& names = VRLUsageLogger::eventNames();
    ASSERT_EQ(names.size(), 37u);
    EXPECT_STREQ(names[0], "SongList iPod");
    EXPECT_STREQ(names[14], "SongList NowPlaying");
    EXPECT_STREQ(names[17], "SettingBufferSize");
    EXPECT_STREQ(names[21], "Setting UpdateHiResLibrary");
    EXPECT_STREQ(names[24], "Player PlayPause");
    EXPECT_STREQ(names[32], "Player ShareFacebook");
    EXPECT_STREQ(names[36], "Eq GainKnob");
    // Strings are compared by their text here; a set of the bare pointers would miss two equal
    // names at different addresses.
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
}

using VRLCloudReporterThreads = ReporterTest;

TEST_F(VRLCloudReporterThreads, ReportsEventsAndErrorsFromSeveralThreads)
{
    allow();
    VRLUsageLogger logger(defaults, writer);
    resetInternalErrorReportsForTesting();
    reporter.receiveInternalErrors();
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t)
        workers.emplace_back([&, t] {
            // Holds the threads back until all six exist, so that their calls really overlap.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 30; ++i) {
                reporter.reportSongInfo("Song " + std::to_string(i), "Album", "Artist", "WAV", "a.wav", 44100, 44100,
                                        t % 2 == 0);
                logger.reportEvent(i % 2 == 0 ? "Player FF" : "Player REW");
                // Six threads report the same numbers, yet each error may be stored once. The
                // expected count also needs internalErrorCount to be at most 30, because i stops
                // at 29 and higher numbers would never be reported.
                reportInternalErrorOnce(i % internalErrorCount);
                // Changes the network in the middle of the run, from one reachable state to
                // another, so the gate stays open and no report may be lost.
                if (t == 0 && i == 15)
                    network->status = NetworkStatus::ReachableViaWWAN;
            }
        });
    go = true;
    for (auto& w : workers)
        w.join();
    // Comes after the joins, so no worker can still be reporting while the receiver is taken away.
    setInternalErrorReceiver(nullptr);
    resetInternalErrorReportsForTesting();
    logger.waitUntilSaved();
    // Six threads with 30 songs each make 180 records.
    EXPECT_EQ(stored("SongInfo").size(), 180u);
    EXPECT_EQ(stored("Error").size(), static_cast<size_t>(internalErrorCount));
    // Every logged event differs from the one logged before it.
    const auto events = ServiceOutbox(outboxPath).records("Event");
    // The number of events depends on how the threads interleave: two of them may log "Player FF"
    // in a row, and the second is then dropped. So only neighbours are compared, and the list must
    // not be empty, or the loop would check nothing.
    ASSERT_FALSE(events.empty());
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_NE(text(events[i].fields[0].value), text(events[i - 1].fields[0].value));
}
