/*
 * Exercises a store that keeps typed records in an SQLite file, grouped by kind, until they are
 * removed or pushed out by newer ones. A kind becomes a table and a field key a column, so names
 * are checked strictly while values are bound and may hold any text. Tests save records to a
 * database in a temporary directory and read them back through the outbox itself, its JSON output
 * or the sqlite3 shell. Refused names and a database that cannot be opened show up as false or
 * empty results, not as exceptions. The last test covers the time zone name, which is read from
 * the environment.
 */
#include "platform/services/ServiceOutbox.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace
{

// The pointer leads into the record, so the record must outlive it. Null means that no field has
// this key, which differs from a field that is present and holds std::monostate.
const OutboxValue* findField(const OutboxRecord& record, const std::string& key)
{
    for (const auto& field : record.fields)
        if (field.key == key)
            return &field.value;
    return nullptr;
}

} // namespace

TEST(ServiceOutbox, StoresRecordsWithTheirTypesAndOrder)
{
    testsupport::TempDir dir;
    ServiceOutbox outbox(dir.file("outbox.sqlite"));
    ASSERT_TRUE(outbox.isOpen());
    // A null value still creates its column: timeZone takes the third place although nothing is
    // stored in it.
    ASSERT_TRUE(outbox.save(
        "AudioDevice",
        {{"name", std::string("USB DAC")}, {"version", std::string("1.2")}, {"timeZone", std::monostate{}}}));
    ASSERT_TRUE(outbox.save("Error", {{"name", std::string("cache.parse")}, {"code", int64_t{-1597692948}}}));
    // A later record with a new key adds a column; the earlier record reads it as null.
    ASSERT_TRUE(outbox.save("AudioDevice", {{"name", std::string("Other")}, {"extra", int64_t{7}}}));

    EXPECT_EQ(outbox.kinds(), (std::vector<std::string>{"AudioDevice", "Error"}));
    const auto devices = outbox.records("AudioDevice");
    ASSERT_EQ(devices.size(), 2u);
    // Fields follow column order, not the keys given at save time: three from the first save, then
    // extra, added later, which makes four for the old record too.
    ASSERT_EQ(devices[0].fields.size(), 4u);
    EXPECT_EQ(devices[0].fields[0].key, "name");
    EXPECT_EQ(devices[0].fields[1].key, "version");
    EXPECT_EQ(devices[0].fields[2].key, "timeZone");
    EXPECT_EQ(std::get<std::string>(devices[0].fields[0].value), "USB DAC");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(devices[0].fields[2].value));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*findField(devices[0], "extra")));
    EXPECT_EQ(std::get<int64_t>(*findField(devices[1], "extra")), 7);
    EXPECT_LT(devices[0].sequence, devices[1].sequence);
    // The creation time is UTC to the second, with a closing Z.
    EXPECT_TRUE(std::regex_match(devices[0].createdAt, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));

    const auto errors = outbox.records("Error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::get<int64_t>(*findField(errors[0], "code")), -1597692948);
}

TEST(ServiceOutbox, TheDatabaseIsPrivateAndInWalMode)
{
    testsupport::TempDir dir;
    const auto path = dir.file("outbox.sqlite");
    {
        // The inner scope closes the database before the file is examined from outside.
        ServiceOutbox outbox(path);
        ASSERT_TRUE(outbox.save("Event", {{"name", std::string("Player FF")}}));
    }
    struct stat st {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. 0600 lets the owner read and write, and nobody else do
    // either.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (!testsupport::haveProgram("sqlite3"))
        GTEST_SKIP() << "sqlite3 is not installed";
    // The real SQLite shell reads what we stored.
    EXPECT_EQ(testsupport::commandOutput("sqlite3 '" + path.string() + "' 'PRAGMA journal_mode;'"), "wal");
    EXPECT_EQ(testsupport::commandOutput("sqlite3 '" + path.string() + "' 'SELECT name FROM \"Event\";'"), "Player FF");
}

TEST(ServiceOutbox, RefusesNamesThatAreNotPlainIdentifiers)
{
    testsupport::TempDir dir;
    ServiceOutbox outbox(dir.file("outbox.sqlite"));
    ASSERT_TRUE(outbox.save("Error", {{"name", std::string("x")}}));
    // A name becomes part of the SQL text as a quoted identifier, so a quote inside it would end
    // the identifier and let the rest run as SQL.
    EXPECT_FALSE(outbox.save("Error\"; DROP TABLE \"Error", {{"name", std::string("x")}}));
    EXPECT_FALSE(outbox.save("Error", {{"name\" TEXT); --", std::string("x")}}));
    // A leading underscore is refused, which keeps callers from writing their own row into
    // _Installation.
    EXPECT_FALSE(outbox.save("_Installation", {{"installationId", std::string("forged")}}));
    EXPECT_FALSE(outbox.save("", {}));
    // A repeated key would name the same column twice in one insert, so the whole record is
    // refused.
    EXPECT_FALSE(outbox.save("Error", {{"name", std::string("a")}, {"name", std::string("b")}}));
    EXPECT_FALSE(outbox.save(std::string(65, 'a'), {}));
    EXPECT_TRUE(ServiceOutbox::isValidName("songinfo_song_title"));
    EXPECT_FALSE(ServiceOutbox::isValidName("1abc"));
    EXPECT_FALSE(ServiceOutbox::isValidName("_seq"));
    // Texts are bound as values, never spliced into the statement.
    ASSERT_TRUE(outbox.save("Error", {{"name", std::string("'); DROP TABLE \"Error\"; --")}}));
    const auto errors = outbox.records("Error");
    // The first and the last save are the only ones that landed; the refused ones left no row
    // behind.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(std::get<std::string>(errors[1].fields[0].value), "'); DROP TABLE \"Error\"; --");
}

TEST(ServiceOutbox, InstallationIdIsMadeOnceAndKept)
{
    testsupport::TempDir dir;
    std::string first;
    {
        ServiceOutbox outbox(dir.file("outbox.sqlite"));
        first = outbox.installationId();
        EXPECT_EQ(outbox.installationId(), first);
        // The id is kept in the same database, yet its storage is not listed as a kind, so it does
        // not appear among the records.
        EXPECT_TRUE(outbox.kinds().empty());
    }
    // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    EXPECT_TRUE(
        std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << first;
    ServiceOutbox reopened(dir.file("outbox.sqlite"));
    EXPECT_EQ(reopened.installationId(), first);
    testsupport::TempDir other;
    // A second database gets its own id, so the id belongs to the file and not to the machine or
    // the process.
    ServiceOutbox another(other.file("outbox.sqlite"));
    EXPECT_NE(another.installationId(), first);
}

TEST(ServiceOutbox, KeepsOnlyTheNewestRecordsOfAKind)
{
    testsupport::TempDir dir;
    ServiceOutbox outbox(dir.file("outbox.sqlite"));
    // Five more than the limit: indices 0 to 4 are pushed out, so the oldest record left is 5 and
    // the newest is total - 1.
    const int64_t total = ServiceOutbox::maxRecordsPerKind + 5;
    for (int64_t i = 0; i < total; ++i)
        ASSERT_TRUE(outbox.save("Event", {{"index", i}}));
    const auto events = outbox.records("Event");
    ASSERT_EQ(static_cast<int64_t>(events.size()), ServiceOutbox::maxRecordsPerKind);
    EXPECT_EQ(std::get<int64_t>(events.front().fields[0].value), 5);
    EXPECT_EQ(std::get<int64_t>(events.back().fields[0].value), total - 1);
}

TEST(ServiceOutbox, AnUploaderRemovesWhatItSent)
{
    testsupport::TempDir dir;
    ServiceOutbox outbox(dir.file("outbox.sqlite"));
    for (int64_t i = 0; i < 4; ++i)
        ASSERT_TRUE(outbox.save("Event", {{"index", i}}));
    const auto before = outbox.records("Event");
    // The given sequence is removed as well: records 0 and 1 go, and 2 and 3 stay.
    ASSERT_TRUE(outbox.removeThrough("Event", before[1].sequence));
    const auto after = outbox.records("Event");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(std::get<int64_t>(after[0].fields[0].value), 2);
    // Sequence numbers are never reused, so a later record sorts after the removed ones.
    ASSERT_TRUE(outbox.removeThrough("Event", after[1].sequence));
    ASSERT_TRUE(outbox.save("Event", {{"index", int64_t{9}}}));
    EXPECT_GT(outbox.records("Event")[0].sequence, after[1].sequence);
}

TEST(ServiceOutbox, PrintsOneJsonObjectPerRecord)
{
    testsupport::TempDir dir;
    ServiceOutbox outbox(dir.file("outbox.sqlite"));
    // The title holds a quote, a backslash and a line break. Unless the break is escaped, one
    // record would spread over two lines and the line-by-line parse below would fail.
    ASSERT_TRUE(outbox.save("SongInfo", {{"songinfo_song_title", std::string("Quote \" and \\ and \n")},
                                         {"songinfo_song_sampleRate", int64_t{96000}},
                                         {"timeZone", std::monostate{}}}));
    ASSERT_TRUE(outbox.save("Error", {{"name", std::string("cache.parse")}}));
    std::ostringstream out;
    outbox.print(out);
    std::istringstream lines(out.str());
    std::vector<picojson::object> objects;
    for (std::string line; std::getline(lines, line);) {
        picojson::value value;
        const std::string error = picojson::parse(value, line);
        ASSERT_TRUE(error.empty()) << error << " in " << line;
        objects.push_back(value.get<picojson::object>());
    }
    ASSERT_EQ(objects.size(), 2u);
    // Error comes first although SongInfo was saved before it, so output is grouped by kind and
    // does not follow the order of saving.
    EXPECT_EQ(objects[0]["kind"].get<std::string>(), "Error");
    EXPECT_EQ(objects[1]["kind"].get<std::string>(), "SongInfo");
    auto fields = objects[1]["fields"].get<picojson::object>();
    EXPECT_EQ(fields["songinfo_song_title"].get<std::string>(), "Quote \" and \\ and \n");
    EXPECT_EQ(fields["songinfo_song_sampleRate"].get<int64_t>(), 96000);
    EXPECT_TRUE(fields["timeZone"].is<picojson::null>());
}

TEST(ServiceOutbox, ADamagedFileIsSetAsideAndReplaced)
{
    testsupport::TempDir dir;
    const auto path = dir.file("outbox.sqlite");
    // 4096 bytes without the SQLite file header, so the file cannot be read as a database.
    const std::string junk(4096, 'x');
    ASSERT_TRUE(testsupport::writeFile(path, junk.data(), junk.size()));
    ServiceOutbox outbox(path);
    ASSERT_TRUE(outbox.isOpen());
    EXPECT_TRUE(outbox.save("Event", {{"name", std::string("Eq Gain")}}));
    bool setAside = false;
    // The suffix after "damaged-" is left open. An equal size shows that the old content was kept
    // under the new name and not overwritten by the fresh database.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("outbox.sqlite.damaged-", 0) == 0)
            setAside = std::filesystem::file_size(entry.path()) == junk.size();
    EXPECT_TRUE(setAside);
}

TEST(ServiceOutbox, AnUnwritableLocationLeavesItClosed)
{
    // No directory can be created under /proc, not even by root, so opening fails whoever runs the
    // test.
    ServiceOutbox outbox("/proc/virelo-no-such-place/outbox.sqlite");
    EXPECT_FALSE(outbox.isOpen());
    EXPECT_FALSE(outbox.save("Event", {{"name", std::string("x")}}));
    EXPECT_TRUE(outbox.installationId().empty());
    EXPECT_TRUE(outbox.kinds().empty());
}

TEST(ServiceOutboxThreads, ConcurrentSavesAllLand)
{
    testsupport::TempDir dir;
    ServiceOutbox outbox(dir.file("outbox.sqlite"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&outbox, t] {
            // Even threads write Event and odd ones Error, so two threads share each table and may
            // race to create it. The results of save are not checked here; a lost record shows in
            // the total of 4 * 25 = 100.
            for (int64_t i = 0; i < 25; ++i)
                outbox.save(t % 2 == 0 ? "Event" : "Error", {{"thread", int64_t{t}}, {"index", i}});
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(outbox.records("Event").size() + outbox.records("Error").size(), 100u);
}

TEST(TimeZoneName, FollowsTz)
{
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TZ", ":/usr/share/zoneinfo/Europe/Paris", 1);
    // With the colon form TZ holds a file path, and the zone name is the part after the zoneinfo
    // directory.
    EXPECT_EQ(currentTimeZoneName(), "Europe/Paris");
    ::setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(currentTimeZoneName(), "Asia/Tokyo");
    // A variable that was unset is removed again, since an empty TZ would mean something else than
    // none.
    if (old != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
}
