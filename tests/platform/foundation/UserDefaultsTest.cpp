// User defaults on a temporary XDG tree: typed values, registered defaults, damaged files, atomic writes, and stores
// of several programs on one file merging what each changed.
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileLock.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/LibraryFixtures.h"
#include "tests/support/LockFiles.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::PropertyValue;
using platform::UserDefaults;
namespace fs = std::filesystem;

namespace
{

std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeDefaultsText(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

/// The files a store keeps in its folder: the settings and the lock file their writes take turns on.
bool isStoreFile(const fs::path& file)
{
    return file.filename() == "defaults.json" || file.filename() == "defaults.json.lock";
}

std::vector<fs::path> damagedCopies(const fs::path& folder)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("defaults.json.damaged-", 0) == 0)
            out.push_back(e.path());
    return out;
}

TEST(UserDefaults, EveryTypeSurvivesARestart)
{
    testsupport::XdgSandbox xdg;
    auto& d = UserDefaults::standard();
    d.setBool(true, "bool");
    d.setInteger(-9007199254740993LL, "integer");
    d.setDouble(44100.0, "real whole");
    d.setDouble(0.1, "real");
    d.setFloat(-6.5f, "float");
    d.setObject("text \xe2\x99\xaa", "string");
    d.setObject(PropertyValue::Data{0, 1, 0x80, 0xff}, "data");
    d.setObject(PropertyValue::Array{1, 2.0, "three"}, "array");
    d.setObject(PropertyValue::Dictionary{{"SongList Type,", 2}, {"Volume", 0.5}}, "Virelo Settings");

    const fs::path file = xdg.configHome() / "virelo" / "defaults.json";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(d.filePath(), file);

    UserDefaults::resetStandardForTesting(); // read again from the file
    auto& r = UserDefaults::standard();
    EXPECT_TRUE(r.boolForKey("bool"));
    EXPECT_EQ(r.integerForKey("integer"), -9007199254740993LL);
    ASSERT_TRUE(r.objectForKey("real whole"));
    EXPECT_EQ(r.objectForKey("real whole")->type(), PropertyValue::Type::Real);
    EXPECT_EQ(r.doubleForKey("real whole"), 44100.0);
    EXPECT_EQ(r.doubleForKey("real"), 0.1);
    EXPECT_EQ(r.floatForKey("float"), -6.5f);
    EXPECT_EQ(r.stringForKey("string"), "text \xe2\x99\xaa");
    EXPECT_EQ(r.dataForKey("data"), (PropertyValue::Data{0, 1, 0x80, 0xff}));
    EXPECT_EQ(r.arrayForKey("array"), (PropertyValue::Array{1, 2.0, "three"}));
    const auto settings = r.dictionaryForKey("Virelo Settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->at("SongList Type,"), PropertyValue(2));
    EXPECT_EQ(settings->at("Volume"), PropertyValue(0.5));
}

TEST(UserDefaults, MissingKeysGiveThePlatformDefaultsAndRegisteredValues)
{
    testsupport::XdgSandbox xdg;
    auto& d = UserDefaults::standard();
    EXPECT_FALSE(d.boolForKey("none"));
    EXPECT_EQ(d.integerForKey("none"), 0);
    EXPECT_EQ(d.doubleForKey("none"), 0.0);
    EXPECT_EQ(d.floatForKey("none"), 0.0f);
    EXPECT_FALSE(d.stringForKey("none"));
    EXPECT_FALSE(d.dataForKey("none"));
    EXPECT_FALSE(d.arrayForKey("none"));
    EXPECT_FALSE(d.dictionaryForKey("none"));
    EXPECT_FALSE(d.objectForKey("none"));

    d.registerDefaults({{"enable_analytics", true}, {"count", 3}});
    EXPECT_TRUE(d.boolForKey("enable_analytics"));
    d.setBool(false, "enable_analytics");
    EXPECT_FALSE(d.boolForKey("enable_analytics"));
    d.removeObjectForKey("enable_analytics");
    EXPECT_TRUE(d.boolForKey("enable_analytics"));
    // Registered values are not written to the file.
    EXPECT_EQ(readText(d.filePath()).find("count"), std::string::npos);
    // Type mismatches read as missing, numbers convert, strings are not arrays.
    d.setObject("12", "string number");
    EXPECT_EQ(d.integerForKey("string number"), 12);
    EXPECT_FALSE(d.arrayForKey("string number"));
    EXPECT_EQ(d.stringForKey("count"), "3");
    // A null value removes the key.
    d.setObject(PropertyValue(), "string number");
    EXPECT_FALSE(d.objectForKey("string number"));
    EXPECT_TRUE(d.synchronize());
}

struct DamagedCase {
    const char* name;
    const char* text;
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserDefaultsDamaged : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(UserDefaultsDamaged, FileIsKeptAsideAndDefaultsAreUsed)
{
    testsupport::XdgSandbox xdg;
    const fs::path folder = xdg.configHome() / "virelo";
    writeDefaultsText(folder / "defaults.json", GetParam().text);

    testing::internal::CaptureStderr();
    UserDefaults::resetStandardForTesting();
    const std::string err = testing::internal::GetCapturedStderr();

    auto& d = UserDefaults::standard();
    EXPECT_FALSE(d.objectForKey("a"));
    EXPECT_TRUE(d.dictionaryRepresentation().empty());
    const auto copies = damagedCopies(folder);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readText(copies[0]), GetParam().text);
    EXPECT_FALSE(fs::exists(folder / "defaults.json"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("defaults.json"), std::string::npos);

    // The store works again: a new file is written.
    d.setInteger(5, "a");
    UserDefaults::resetStandardForTesting();
    EXPECT_EQ(UserDefaults::standard().integerForKey("a"), 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserDefaultsDamaged,
                         ::testing::Values(DamagedCase{"Truncated", "{\n  \"a\": [1, 2,"},
                                           DamagedCase{"NotJson", "\x01\x02 binary garbage"},
                                           DamagedCase{"NotADictionary", "[1, 2, 3]"}, DamagedCase{"Empty", ""}),
                         testsupport::byName);

TEST(UserDefaults, WritesLeaveNoTemporaryFilesAndArePrivate)
{
    testsupport::XdgSandbox xdg;
    auto& d = UserDefaults::standard();
    for (int i = 0; i < 5; ++i)
        d.setInteger(i, "k");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(d.filePath().parent_path())) {
        files.push_back(e.path().filename());
        struct stat st = {};
        ASSERT_EQ(stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"defaults.json", "defaults.json.lock"}));
}

TEST(UserDefaults, StoringTheValueAKeyHoldsWritesNothing)
{
    testsupport::XdgSandbox xdg;
    auto& d = UserDefaults::standard();
    const auto inode = [&] {
        struct stat st = {};
        EXPECT_EQ(stat(d.filePath().c_str(), &st), 0);
        return st.st_ino;
    };
    d.setDouble(-3.5, "EQ:MasterGain");
    d.setObject(PropertyValue(std::string("Flat")), "EQ:Name");
    const auto written = inode();
    // Every write replaces the file (temporary file, rename), so an unchanged inode means no write.
    d.setDouble(-3.5, "EQ:MasterGain");
    d.setObject(PropertyValue(std::string("Flat")), "EQ:Name");
    d.removeObjectForKey("never stored");
    EXPECT_EQ(inode(), written);
    d.setDouble(-3.0, "EQ:MasterGain");
    EXPECT_NE(inode(), written);
    EXPECT_EQ(d.doubleForKey("EQ:MasterGain"), -3.0);
}

TEST(UserDefaults, SeveralValuesWrittenInTheBackgroundReadBackAtOnceAndReachTheFile)
{
    testsupport::XdgSandbox xdg;
    auto& d = UserDefaults::standard();
    const auto inode = [&] {
        struct stat st = {};
        EXPECT_EQ(stat(d.filePath().c_str(), &st), 0);
        return st.st_ino;
    };
    d.setObject(PropertyValue(std::string("gone soon")), "Old");
    d.setObjectsInBackground({{"EQ:MasterGain", PropertyValue(-3.5)},
                              {"EQ:Name", PropertyValue(std::string("Flat"))},
                              {"EQ:Switch", PropertyValue(true)},
                              {"Old", PropertyValue()}});
    // At once, before any write.
    EXPECT_EQ(d.doubleForKey("EQ:MasterGain"), -3.5);
    EXPECT_EQ(d.stringForKey("EQ:Name"), "Flat");
    EXPECT_FALSE(d.objectForKey("Old").has_value()) << "a null value removes its key";
    UserDefaults::waitForBackgroundWritesForTesting();
    const auto written = inode();
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(inode(), written) << "the background write put every value into the file: nothing is left to write";
    // The same values again: nothing changed, nothing is written.
    d.setObjectsInBackground({{"EQ:MasterGain", PropertyValue(-3.5)}, {"Old", PropertyValue()}});
    UserDefaults::waitForBackgroundWritesForTesting();
    EXPECT_EQ(inode(), written);
    // What the file holds after a restart.
    UserDefaults::resetStandardForTesting();
    auto& again = UserDefaults::standard();
    EXPECT_EQ(again.doubleForKey("EQ:MasterGain"), -3.5);
    EXPECT_EQ(again.stringForKey("EQ:Name"), "Flat");
    EXPECT_TRUE(again.boolForKey("EQ:Switch"));
    EXPECT_FALSE(again.objectForKey("Old").has_value());
}

TEST(UserDefaults, AnEarlierBackgroundWriteNeverReplacesALaterWrite)
{
    testsupport::XdgSandbox xdg;
    const fs::path file = xdg.configHome() / "order.json";
    for (int round = 0; round < 50; ++round) {
        {
            UserDefaults d(file);
            // Background writes and immediate ones in turn: whichever finishes last, the file ends with the last
            // values stored.
            for (int i = 0; i < 6; ++i) {
                d.setObjectsInBackground({{"a", PropertyValue(int64_t{round * 100 + i})}});
                d.setInteger(round * 100 + i, "b");
            }
            d.setObjectsInBackground({{"a", PropertyValue(int64_t{round * 100 + 50})}});
            d.setInteger(round * 100 + 60, "b");
            UserDefaults::waitForBackgroundWritesForTesting();
            const UserDefaults reread(file);
            ASSERT_EQ(reread.integerForKey("a"), round * 100 + 50) << round;
            ASSERT_EQ(reread.integerForKey("b"), round * 100 + 60) << round;
        }
    }
}

TEST(UserDefaults, TheStoresEndWritesWhatABackgroundWriteHasNotYetWritten)
{
    testsupport::XdgSandbox xdg;
    const fs::path file = xdg.configHome() / "end.json";
    {
        UserDefaults d(file);
        d.setObjectsInBackground({{"k", PropertyValue(int64_t{7})}});
    } // whether or not the background write has run yet
    EXPECT_EQ(UserDefaults(file).integerForKey("k"), 7);
    // A background write that cannot be made is made by synchronize once it can.
    UserDefaults d(file);
    fs::remove(file);
    fs::create_directories(file / "blocker");
    d.setObjectsInBackground({{"k", PropertyValue(int64_t{8})}});
    UserDefaults::waitForBackgroundWritesForTesting();
    EXPECT_FALSE(d.synchronize());
    fs::remove_all(file);
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(file).integerForKey("k"), 8);
}

TEST(UserDefaults, WriteFailureIsReportedBySynchronizeAndRetried)
{
    testsupport::XdgSandbox xdg;
    auto& d = UserDefaults::standard();
    d.setInteger(1, "k");
    // A folder where the file should be: the rename fails, also for root.
    fs::remove(d.filePath());
    fs::create_directories(d.filePath() / "blocker");
    d.setInteger(2, "k");
    EXPECT_FALSE(d.synchronize());
    EXPECT_EQ(d.integerForKey("k"), 2); // kept in memory
    fs::remove_all(d.filePath());
    EXPECT_TRUE(d.synchronize());
    UserDefaults::resetStandardForTesting();
    EXPECT_EQ(UserDefaults::standard().integerForKey("k"), 2);
    for (const auto& e : fs::directory_iterator(d.filePath().parent_path()))
        EXPECT_TRUE(isStoreFile(e.path())) << e.path(); // no temporary file left behind
}

/// While it lives, no file of this process grows past `bytes`: a write beyond fails (EFBIG) as on a full disk,
/// instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*savedHandler)(int) = SIG_DFL;
};

/// How a change reaches the file: at once, or by a background write.
struct FailedWriteCase {
    const char* name;
    std::function<void(UserDefaults&, const std::string& key, const std::string& value)> change;
};

void PrintTo(const FailedWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserDefaultsFailedWrite : public ::testing::TestWithParam<FailedWriteCase>
{
};

size_t linesOf(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Writes that the disk refuses (past the file size limit: a write fails as on a full disk): the file keeps what it
// held, and the failure is said in one line naming the file and the reason, however many writes fail after it
// (the next changes, the retry of synchronize); once a write goes through again, the next failure is said again.
TEST_P(UserDefaultsFailedWrite, KeepsTheFileAndSaysSoInOneLineNamingTheFileAndTheReason)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    UserDefaults d(file);
    d.setInteger(1, "k");
    const std::string before = readText(file);
    const std::string big(64 * 1024, 'x');

    testing::internal::CaptureStderr();
    {
        FileSizeLimit limit(16 * 1024);
        GetParam().change(d, "a", big);
        GetParam().change(d, "b", big);
        EXPECT_FALSE(d.synchronize());
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readText(file), before) << "the file keeps what it held";
    EXPECT_EQ(linesOf(err), 1u) << err;
    EXPECT_NE(err.find("virelo: "), std::string::npos) << err;
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
    EXPECT_EQ(d.stringForKey("b"), big) << "kept in memory";

    // Room again: everything is written, without a word; a later failure is said again.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(file).stringForKey("b"), big);
    {
        FileSizeLimit limit(16 * 1024);
        GetParam().change(d, "c", big);
        EXPECT_FALSE(d.synchronize());
    }
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesOf(err), 1u) << err;
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(isStoreFile(e.path())) << e.path(); // no temporary file left behind
}

INSTANTIATE_TEST_SUITE_P(
    Writes, UserDefaultsFailedWrite,
    ::testing::Values(FailedWriteCase{"AtOnce",
                                      [](UserDefaults& d, const std::string& key, const std::string& value) {
                                          d.setObject(PropertyValue(value), key);
                                      }},
                      FailedWriteCase{"InTheBackground",
                                      [](UserDefaults& d, const std::string& key, const std::string& value) {
                                          d.setObjectsInBackground({{key, PropertyValue(value)}});
                                          UserDefaults::waitForBackgroundWritesForTesting();
                                      }}),
    testsupport::byName);

TEST(UserDefaults, AfterTheSandboxGoesTheStoreIsMemoryOnly)
{
    fs::path sandboxConfig;
    {
        testsupport::XdgSandbox xdg;
        sandboxConfig = xdg.configHome();
        UserDefaults::standard().setInteger(1, "k");
    }
    auto& d = UserDefaults::standard();
    EXPECT_TRUE(d.filePath().empty());
    EXPECT_FALSE(d.objectForKey("k"));
    d.setInteger(2, "k");
    EXPECT_EQ(d.integerForKey("k"), 2);
    EXPECT_TRUE(d.synchronize());
    EXPECT_FALSE(fs::exists(sandboxConfig)); // nothing written after the sandbox went
}

TEST(UserDefaults, KillDuringAWriteLeavesTheOldOrTheNewFile)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    const std::string big(100000, 'x');
    for (int round = 0; round < 8; ++round) {
        fs::remove(file);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Child: rewrites the file with one of two large versions until it is killed (or ten seconds pass).
            UserDefaults d{file};
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (int64_t i = 0; std::chrono::steady_clock::now() < end; ++i)
                d.setObject(PropertyValue::Dictionary{{"generation", i % 2}, {"payload", big}}, "state");
            _exit(0);
        }
        // Let it get going, then kill it at a varying moment.
        for (int i = 0; i < 5000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::microseconds(300 + round * 2300));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        ASSERT_TRUE(fs::exists(file)) << "round " << round;
        UserDefaults d{file};
        const auto state = d.dictionaryForKey("state");
        ASSERT_TRUE(state) << "round " << round << ": damaged file after a kill";
        EXPECT_EQ(state->at("payload").stringIf()->size(), big.size());
        // Temporary files of the killed writer may remain; they never replace the file.
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path() != file)
                fs::remove(e.path());
    }
}

// Two programs on one settings file, as the window and the command-line player: each keeps a record of settings
// under one key (written whole, as the settings code writes it) and keys of its own.
constexpr const char* kRecordKey = "Virelo Settings";

PropertyValue::Dictionary storedIn(const fs::path& file)
{
    const auto parsed = PropertyValue::fromJson(readText(file));
    return parsed && parsed->dictionaryIf() != nullptr ? *parsed->dictionaryIf() : PropertyValue::Dictionary();
}

/// One entry of the stored record (null when there is none).
PropertyValue storedEntry(const fs::path& file, const std::string& entry)
{
    const PropertyValue::Dictionary stored = storedIn(file);
    const auto record = stored.find(kRecordKey);
    if (record == stored.end() || record->second.dictionaryIf() == nullptr)
        return PropertyValue();
    const auto found = record->second.dictionaryIf()->find(entry);
    return found != record->second.dictionaryIf()->end() ? found->second : PropertyValue();
}

/// The record as the program of `d` holds it, with one entry changed (a null value removes it).
PropertyValue recordWith(const UserDefaults& d, const std::string& entry, PropertyValue value)
{
    PropertyValue::Dictionary record = d.dictionaryForKey(kRecordKey).value_or(PropertyValue::Dictionary());
    if (value.isNull())
        record.erase(entry);
    else
        record[entry] = std::move(value);
    return record;
}

void writeStore(const fs::path& file, const PropertyValue::Dictionary& values)
{
    UserDefaults setup(file);
    for (const auto& [key, value] : values)
        setup.setObject(value, key);
}

/// How a program's changes reach the file: each at once, or together by a background write; with places written
/// whole from the program's values.
struct StoreCase {
    const char* name;
    std::function<void(UserDefaults&, const PropertyValue::Dictionary& changes,
                       const std::vector<UserDefaults::KeyPath>& whole)>
        storeWith;

    void store(UserDefaults& d, const PropertyValue::Dictionary& changes,
               const std::vector<UserDefaults::KeyPath>& whole = {}) const
    {
        storeWith(d, changes, whole);
    }
};

void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserDefaultsSharedFile : public ::testing::TestWithParam<StoreCase>
{
};

// Each program changes its own settings in turn, the record's entries among them: every write keeps what the other
// program stored before it.
TEST_P(UserDefaultsSharedFile, TwoProgramsChangingTheirOwnSettingsInTurnKeepEachOthers)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file,
               {{kRecordKey,
                 PropertyValue::Dictionary{{"Master Volume", -20.0}, {"Current TimeBar Position", 0.0}, {"Repeat", 0}}},
                {"EQ:Switch", false}});
    UserDefaults window(file);
    UserDefaults cli(file);
    for (int round = 1; round <= 3; ++round) {
        GetParam().store(window,
                         {{kRecordKey, recordWith(window, "Master Volume", -20.0 + round)}, {"EQ:Switch", round % 2}});
        GetParam().store(cli, {{kRecordKey, recordWith(cli, "Current TimeBar Position", round * 10.0)},
                               {"Remembered Device", "hw:" + std::to_string(round)}});
        const PropertyValue::Dictionary stored = storedIn(file);
        ASSERT_EQ(storedEntry(file, "Master Volume"), PropertyValue(-20.0 + round)) << readText(file);
        ASSERT_EQ(storedEntry(file, "Current TimeBar Position"), PropertyValue(round * 10.0)) << readText(file);
        ASSERT_EQ(storedEntry(file, "Repeat"), PropertyValue(0)) << readText(file);
        ASSERT_EQ(stored.at("EQ:Switch"), PropertyValue(round % 2)) << readText(file);
        ASSERT_EQ(stored.at("Remembered Device"), PropertyValue("hw:" + std::to_string(round))) << readText(file);
    }
}

// A program that stores a setting with the value it read has not changed it: the other program's change stays.
TEST_P(UserDefaultsSharedFile, ASettingStoredWithTheValueItWasReadWithLeavesTheOtherProgramsChange)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"k", 1}, {kRecordKey, PropertyValue::Dictionary{{"Master Volume", -20.0}, {"Repeat", 0}}}});
    UserDefaults window(file);
    UserDefaults cli(file);
    GetParam().store(window, {{"k", 2}, {kRecordKey, recordWith(window, "Master Volume", -10.0)}});
    // The values as read, with one change of its own.
    GetParam().store(cli, {{"k", 1}, {kRecordKey, recordWith(cli, "Repeat", 1)}, {"x", 5}});
    const PropertyValue::Dictionary stored = storedIn(file);
    EXPECT_EQ(stored.at("k"), PropertyValue(2)) << readText(file);
    EXPECT_EQ(storedEntry(file, "Master Volume"), PropertyValue(-10.0)) << readText(file);
    EXPECT_EQ(storedEntry(file, "Repeat"), PropertyValue(1)) << readText(file);
    EXPECT_EQ(stored.at("x"), PropertyValue(5)) << readText(file);
}

// A key or a record's entry removed by one program stays removed when the other writes its own changes.
TEST_P(UserDefaultsSharedFile, ARemovalIsMergedAsARemoval)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"Hardware Model", "x"},
                      {"Tutorial", false},
                      {kRecordKey, PropertyValue::Dictionary{{"Current Song Info", PropertyValue::Data{1, 2, 3}},
                                                             {"Current TimeBar Position", 0.0}}}});
    UserDefaults window(file);
    UserDefaults cli(file);
    GetParam().store(window,
                     {{"Hardware Model", PropertyValue()}, {kRecordKey, recordWith(window, "Current Song Info", {})}});
    GetParam().store(cli, {{"Tutorial", true}, {kRecordKey, recordWith(cli, "Current TimeBar Position", 7.0)}});
    const PropertyValue::Dictionary stored = storedIn(file);
    EXPECT_EQ(stored.count("Hardware Model"), 0u) << readText(file);
    EXPECT_EQ(stored.at("Tutorial"), PropertyValue(true)) << readText(file);
    EXPECT_TRUE(storedEntry(file, "Current Song Info").isNull()) << readText(file);
    EXPECT_EQ(storedEntry(file, "Current TimeBar Position"), PropertyValue(7.0)) << readText(file);
}

// A record several entries make up together (where playback stands), written whole by the program that saves it: its
// entries go into the file from that program's values, also those it did not change and those it holds none of,
// so that the file never holds one program's position under the other's song. Entries outside the record merge as
// ever.
TEST_P(UserDefaultsSharedFile, PlacesWrittenWholeTakeTheSavingProgramsValuesThoughUnchanged)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    const PropertyValue songA = PropertyValue::Data{1, 1}, songB = PropertyValue::Data{2, 2};
    writeStore(file, {{kRecordKey, PropertyValue::Dictionary{{"Current Song Info", songA},
                                                             {"Current TimeBar Position", 0.1},
                                                             {"Song Order", PropertyValue::Array{songA}},
                                                             {"Shuffled Song Order", PropertyValue::Array{songA}},
                                                             {"Repeat", 0}}}});
    const std::vector<UserDefaults::KeyPath> record = {{kRecordKey, "Current Song Info"},
                                                       {kRecordKey, "Current TimeBar Position"},
                                                       {kRecordKey, "Song Order"},
                                                       {kRecordKey, "Shuffled Song Order"}};
    UserDefaults window(file);
    UserDefaults cli(file);
    const auto expectRecord = [&](const PropertyValue& song, double position, bool shuffled, int repeat) {
        EXPECT_EQ(storedEntry(file, "Current Song Info"), song) << readText(file);
        EXPECT_EQ(storedEntry(file, "Current TimeBar Position"), PropertyValue(position)) << readText(file);
        EXPECT_EQ(storedEntry(file, "Song Order"), PropertyValue(PropertyValue::Array{song})) << readText(file);
        EXPECT_EQ(storedEntry(file, "Shuffled Song Order"),
                  shuffled ? PropertyValue(PropertyValue::Array{song}) : PropertyValue())
            << readText(file);
        EXPECT_EQ(storedEntry(file, "Repeat"), PropertyValue(repeat)) << readText(file);
    };

    // The command-line player plays song B (no shuffled order), and stores a setting of its own.
    PropertyValue::Dictionary cliRecord = *cli.dictionaryForKey(kRecordKey);
    cliRecord["Current Song Info"] = songB;
    cliRecord["Current TimeBar Position"] = 0.2;
    cliRecord["Song Order"] = PropertyValue::Array{songB};
    cliRecord.erase("Shuffled Song Order");
    cliRecord["Repeat"] = 1;
    GetParam().store(cli, {{kRecordKey, cliRecord}}, record);
    expectRecord(songB, 0.2, false, 1);
    // The window, still at song A, has only moved on: its whole record goes in, the other's Repeat stays.
    GetParam().store(window, {{kRecordKey, recordWith(window, "Current TimeBar Position", 0.5)}}, record);
    expectRecord(songA, 0.5, true, 1);
    // The command-line player saves again, then the window with nothing changed at all: the window's record again.
    cliRecord["Current TimeBar Position"] = 0.3;
    GetParam().store(cli, {{kRecordKey, cliRecord}}, record);
    expectRecord(songB, 0.3, false, 1);
    GetParam().store(window, {{kRecordKey, *window.dictionaryForKey(kRecordKey)}}, record);
    expectRecord(songA, 0.5, true, 1);
}

// An entry changed after the other program removed the dictionary that held it, or stored another value in its
// place, goes into a new dictionary alone: the program's old copy of the rest does not come back. A removal there
// has nothing to remove.
TEST_P(UserDefaultsSharedFile, AnEntryChangedWhereTheOtherProgramRemovedItsDictionaryGoesInAlone)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{kRecordKey, PropertyValue::Dictionary{
                                       {"Master Volume", -20.0},
                                       {"Repeat", 0},
                                       {"SampleRate", PropertyValue::Dictionary{{"hw:0", 44100}, {"hw:1", 48000}}}}}});
    UserDefaults window(file);
    UserDefaults cli(file);

    GetParam().store(cli, {{kRecordKey, PropertyValue()}});
    GetParam().store(window, {{kRecordKey, recordWith(window, "Master Volume", -10.0)}});
    EXPECT_EQ(storedIn(file),
              (PropertyValue::Dictionary{{kRecordKey, PropertyValue::Dictionary{{"Master Volume", -10.0}}}}))
        << readText(file);

    // Another value where the window holds a dictionary of rates: one rate changed goes into new rates, alone.
    GetParam().store(cli, {{kRecordKey, PropertyValue::Dictionary{{"SampleRate", "none"}}}});
    PropertyValue::Dictionary rates = *window.dictionaryForKey(kRecordKey)->at("SampleRate").dictionaryIf();
    rates["hw:1"] = 96000;
    GetParam().store(window, {{kRecordKey, recordWith(window, "SampleRate", rates)}});
    EXPECT_EQ(storedIn(file),
              (PropertyValue::Dictionary{
                  {kRecordKey, PropertyValue::Dictionary{{"SampleRate", PropertyValue::Dictionary{{"hw:1", 96000}}}}}}))
        << readText(file);

    // An entry removed from a dictionary the other program removed: nothing comes back.
    GetParam().store(cli, {{kRecordKey, PropertyValue()}});
    GetParam().store(window, {{kRecordKey, recordWith(window, "Repeat", PropertyValue())}});
    EXPECT_EQ(storedIn(file), PropertyValue::Dictionary()) << readText(file);
}

INSTANTIATE_TEST_SUITE_P(Writes, UserDefaultsSharedFile,
                         ::testing::Values(StoreCase{"AtOnce",
                                                     [](UserDefaults& d, const PropertyValue::Dictionary& changes,
                                                        const std::vector<UserDefaults::KeyPath>& whole) {
                                                         for (const auto& [key, value] : changes)
                                                             d.setObject(value, key, whole);
                                                     }},
                                           StoreCase{"InTheBackground",
                                                     [](UserDefaults& d, const PropertyValue::Dictionary& changes,
                                                        const std::vector<UserDefaults::KeyPath>& whole) {
                                                         d.setObjectsInBackground(changes, whole);
                                                         UserDefaults::waitForBackgroundWritesForTesting();
                                                     }}),
                         testsupport::byName);

// Two processes on one file, each changing its own key and its own entry of the record many times, at the same
// time: the file ends with the last value of each.
TEST(UserDefaults, TwoProcessesChangingTheirOwnSettingsAtTheSameTimeLoseNothing)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file,
               {{kRecordKey, PropertyValue::Dictionary{{"Master Volume", -20.0}, {"Current TimeBar Position", 0.0}}}});
    constexpr int kChanges = 40;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    const auto startProgram = [&](const std::string& ownKey, const std::string& entry) {
        const pid_t pid = fork();
        if (pid != 0)
            return pid;
        // Child: waits for the start (the pipe's end), then changes its settings, each change written at once.
        ::close(start[1]);
        char byte = 0;
        while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
        }
        UserDefaults d(file);
        for (int i = 1; i <= kChanges; ++i) {
            d.setInteger(i, ownKey);
            d.setObject(recordWith(d, entry, static_cast<double>(i)), kRecordKey);
        }
        _exit(d.synchronize() ? 0 : 1);
    };
    const pid_t window = startProgram("Window Changes", "Master Volume");
    const pid_t cli = startProgram("Cli Changes", "Current TimeBar Position");
    ::close(start[0]);
    ::close(start[1]); // both start
    ASSERT_GT(window, 0);
    ASSERT_GT(cli, 0);
    for (const pid_t pid : {window, cli}) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const PropertyValue::Dictionary stored = storedIn(file);
    EXPECT_EQ(stored.at("Window Changes"), PropertyValue(kChanges)) << readText(file);
    EXPECT_EQ(stored.at("Cli Changes"), PropertyValue(kChanges)) << readText(file);
    EXPECT_EQ(storedEntry(file, "Master Volume"), PropertyValue(static_cast<double>(kChanges))) << readText(file);
    EXPECT_EQ(storedEntry(file, "Current TimeBar Position"), PropertyValue(static_cast<double>(kChanges)))
        << readText(file);
}

/// True while a store of this process has the lock file open by a descriptor other than `except`: it waits for the
/// lock while another program holds it (a write opens the lock file just before it waits, and closes it once it has
/// written).
bool opensLockFile(const fs::path& lockFile, int except = -1)
{
    std::error_code error;
    const fs::path lock = fs::canonical(lockFile, error);
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name == std::to_string(except))
            continue;
        std::error_code readError;
        if (fs::read_symlink(it->path(), readError) == lock && !readError)
            return true;
    }
    return false;
}

// Another program merging its changes holds the lock file: a write waits for it, then merges into the file that
// program left, so neither loses the other's change.
TEST(UserDefaults, AWriteWaitsForAnotherProgramsMergeAndKeepsWhatItStored)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"a", 1}});
    UserDefaults d(file);

    const int held = ::open(dir.file("defaults.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    d.setObjectsInBackground({{"mine", PropertyValue(1)}});
    const bool waited = librarytest::waitFor([&] { return opensLockFile(dir.file("defaults.json.lock"), held); },
                                             std::chrono::seconds(20));
    // The other program's merge ends with its file in place.
    EXPECT_TRUE(platform::writeFileAtomically(
        file, PropertyValue(PropertyValue::Dictionary{{"a", 1}, {"theirs", 2}}).toJson(true) + "\n"));
    ::close(held);
    UserDefaults::waitForBackgroundWritesForTesting();
    EXPECT_TRUE(waited) << "the write did not wait for the lock";
    const PropertyValue::Dictionary stored = storedIn(file);
    EXPECT_EQ(stored, (PropertyValue::Dictionary{{"a", 1}, {"mine", 1}, {"theirs", 2}})) << readText(file);
}

using testsupport::StoppedLockHolder;

/// Runs `write` on a thread of its own, then `meanwhile` on this one, and waits for the write to return, up to
/// `seconds`; when it has not returned by then, `unblock` lets it go on (so that the thread can be joined) and the
/// answer is false.
bool returnsWithin(double seconds, const std::function<void()>& write, const std::function<void()>& unblock,
                   const std::function<void()>& meanwhile = {})
{
    std::atomic<bool> done{false};
    std::thread writer([&] {
        write();
        done = true;
    });
    if (meanwhile)
        meanwhile();
    const bool returned =
        librarytest::waitFor([&] { return done.load(); }, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    if (!returned)
        unblock();
    writer.join();
    return returned;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Another program stopped while it holds the lock: a write waits for it no longer than kLockWaitSeconds, then leaves
// the file as it is, keeps the change for the next write and says so in one line naming the file and its lock. The
// writes after it wait only a moment (kLockRetrySeconds) while the lock stays held, and say nothing more; once the
// other program lets the lock go, the next write puts in every change.
TEST(UserDefaults, AWriteThatFindsTheLockHeldTooLongKeepsItsChangeAndSaysSoInOneLine)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"a", 1}});
    UserDefaults d(file);
    StoppedLockHolder other(dir.file("defaults.json.lock"));
    ASSERT_TRUE(other.holds());

    double firstWait = 0, laterWait = 0;
    testing::internal::CaptureStderr();
    const bool returned = returnsWithin(
        UserDefaults::kLockWaitSeconds + 60.0,
        [&] {
            auto start = std::chrono::steady_clock::now();
            d.setInteger(2, "mine");
            firstWait = secondsSince(start);
            start = std::chrono::steady_clock::now();
            d.setObjectsInBackground({{"more", PropertyValue(3)}});
            UserDefaults::waitForBackgroundWritesForTesting();
            d.setInteger(4, "last");
            laterWait = secondsSince(start);
        },
        [&] { other.release(); });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(returned) << "the write waited for the lock for good";
    EXPECT_GE(firstWait, UserDefaults::kLockWaitSeconds);
    EXPECT_LT(laterWait, UserDefaults::kLockWaitSeconds) << "the later writes waited the whole time again";
    EXPECT_EQ(err, "virelo: cannot save the settings in " + file.string() + ": another program has held " +
                       dir.file("defaults.json.lock").string() + " for 5 s; the changes are kept for a later save\n");
    EXPECT_EQ(storedIn(file), (PropertyValue::Dictionary{{"a", 1}})) << "the file keeps what it held";
    EXPECT_EQ(d.integerForKey("more"), 3) << "kept in memory";

    other.release();
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(storedIn(file), (PropertyValue::Dictionary{{"a", 1}, {"mine", 2}, {"more", 3}, {"last", 4}}))
        << readText(file);
}

// A signal that ends the program comes while a write waits for the lock another program holds (its handler calls
// signalArrived): the write gives up at once, well before kLockWaitSeconds, keeping its change for the save as the
// program ends, and says nothing: that save tells what it could not save.
TEST(UserDefaults, ASignalEndsTheWaitOfAWriteForTheLockSilently)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"a", 1}});
    UserDefaults d(file);
    const fs::path lockFile = dir.file("defaults.json.lock");
    StoppedLockHolder other(lockFile);
    ASSERT_TRUE(other.holds());

    testing::internal::CaptureStderr();
    bool waited = false;
    double wait = 0;
    const bool returned = returnsWithin(
        60.0,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            d.setInteger(2, "mine");
            wait = secondsSince(start);
        },
        [&] { other.release(); },
        [&] {
            waited = librarytest::waitFor([&] { return opensLockFile(lockFile); }, std::chrono::seconds(20));
            platform::FileLock::signalArrived();
        });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(waited) << "the write did not wait for the lock";
    ASSERT_TRUE(returned) << "the write waited for the lock for good";
    EXPECT_LT(wait, UserDefaults::kLockWaitSeconds) << "the signal did not end the wait";
    EXPECT_EQ(err, "") << "a change the save as the program ends still makes was told as not saved";
    EXPECT_EQ(storedIn(file), (PropertyValue::Dictionary{{"a", 1}})) << "the file keeps what it held";

    other.release();
    d.beginExitSave();
    EXPECT_TRUE(d.synchronizeBeforeExit());
    EXPECT_EQ(storedIn(file), (PropertyValue::Dictionary{{"a", 1}, {"mine", 2}})) << readText(file);
}

// The program ends while a background write waits for the lock another program holds: that write gives up at once,
// and the save as the program ends makes the one wait of the end. The end costs one bound, not the write's rest and
// then the save's whole bound.
TEST(UserDefaults, TheEndCostsOneWaitForTheLockWhileABackgroundWriteWaits)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"a", 1}});
    UserDefaults d(file);
    const fs::path lockFile = dir.file("defaults.json.lock");
    StoppedLockHolder other(lockFile);
    ASSERT_TRUE(other.holds());

    testing::internal::CaptureStderr();
    d.setObjectsInBackground({{"mine", PropertyValue(2)}});
    const bool waiting = librarytest::waitFor([&] { return opensLockFile(lockFile); }, std::chrono::seconds(20));
    double saveTook = 0;
    bool saved = true;
    const bool returned = returnsWithin(
        UserDefaults::kLockWaitSeconds * 3 + 60.0,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            d.beginExitSave();
            saved = d.synchronizeBeforeExit();
            saveTook = secondsSince(start);
        },
        [&] { other.release(); });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(waiting) << "the background write did not wait for the lock";
    ASSERT_TRUE(returned) << "the save waited for the lock for good";
    EXPECT_FALSE(saved);
    EXPECT_GE(saveTook, UserDefaults::kLockWaitSeconds);
    EXPECT_LT(saveTook, UserDefaults::kLockWaitSeconds * 1.5) << "the end waited for the lock more than once";
    EXPECT_EQ(err, "virelo: cannot save the settings in " + file.string() + ": another program has held " +
                       lockFile.string() + " for 5 s; not saved: mine\n");
}

// The save as the program ends, after earlier writes gave up on a lock another program held: it waits the whole
// bound again (not the short retry of the writes during the run), so a holder stopped only for a moment (Ctrl-Z and
// fg, a debugger's step) costs no change, and the writes made for it meanwhile wait for nothing.
TEST(UserDefaults, TheSaveAsTheProgramEndsWaitsTheWholeBoundForTheLockAgain)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"a", 1}});
    UserDefaults d(file);
    StoppedLockHolder other(dir.file("defaults.json.lock"));
    ASSERT_TRUE(other.holds());

    testing::internal::CaptureStderr();
    d.setInteger(2, "mine"); // gives up after kLockWaitSeconds; the later writes would retry only briefly
    bool saved = false;
    double madeIn = 0;
    const bool returned = returnsWithin(
        UserDefaults::kLockWaitSeconds + 60.0,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            d.beginExitSave();
            d.setObjectsInBackground({{"more", PropertyValue(3)}});
            d.setInteger(4, "last");
            madeIn = secondsSince(start);
            saved = d.synchronizeBeforeExit();
        },
        [&] { other.release(); },
        [&] {
            // The holder goes on a second after the save began, long after a retry's wait would have ended.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            other.release();
        });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(returned) << "the save waited for the lock for good";
    EXPECT_LT(madeIn, UserDefaults::kLockRetrySeconds) << "a write made for the exit save waited for the lock";
    EXPECT_TRUE(saved) << err;
    EXPECT_EQ(storedIn(file), (PropertyValue::Dictionary{{"a", 1}, {"mine", 2}, {"more", 3}, {"last", 4}}))
        << readText(file);
    EXPECT_EQ(linesOf(err), 1u) << "only the write during the run said it could not save\n" << err;
}

// The lock stays held past the save as the program ends: after one wait of the whole bound the file keeps what it
// held, and one line names every change that is not saved, the entries of a dictionary under its key.
TEST(UserDefaults, AnExitSaveThatFindsTheLockHeldNamesEachChangeNotSaved)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"a", 1}, {"Settings", PropertyValue::Dictionary{{"Repeat", 0}, {"Mode", 1}}}});
    UserDefaults d(file);
    const fs::path lockFile = dir.file("defaults.json.lock");
    StoppedLockHolder other(lockFile);
    ASSERT_TRUE(other.holds());

    testing::internal::CaptureStderr();
    bool saved = true;
    double wait = 0;
    const bool returned = returnsWithin(
        UserDefaults::kLockWaitSeconds + 60.0,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            d.beginExitSave();
            d.setObject(PropertyValue::Dictionary{{"Repeat", 1}, {"Mode", 1}, {"Song Order", PropertyValue::Array{}}},
                        "Settings");
            d.setBool(true, "EQ:Switch");
            saved = d.synchronizeBeforeExit();
            wait = secondsSince(start);
        },
        [&] { other.release(); });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(returned) << "the save waited for the lock for good";
    EXPECT_FALSE(saved);
    EXPECT_GE(wait, UserDefaults::kLockWaitSeconds);
    EXPECT_LT(wait, 2 * UserDefaults::kLockWaitSeconds) << "the save waited more than once";
    EXPECT_EQ(err, "virelo: cannot save the settings in " + file.string() + ": another program has held " +
                       lockFile.string() + " for 5 s; not saved: EQ:Switch, Settings (Repeat, Song Order)\n");
    EXPECT_EQ(storedIn(file), (PropertyValue::Dictionary{
                                  {"a", 1}, {"Settings", PropertyValue::Dictionary{{"Repeat", 0}, {"Mode", 1}}}}));
}

// A process killed between making its temporary settings file and renaming it leaves the file behind: the next write
// of any program removes such files of processes that no longer run, and leaves those of running ones (this one's
// and another's), other files' and other names alone.
TEST(UserDefaults, AWriteRemovesTheTemporaryFilesOfWritersThatNoLongerRun)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"a", 1}});
    // A process that has ended (reaped), and one that runs until the test lets it go.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    const pid_t running = fork();
    if (running == 0) {
        ::close(hold[1]);
        char byte = 0;
        while (::read(hold[0], &byte, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    ::close(hold[0]);
    ASSERT_GT(running, 0);
    const auto leftover = [&](const std::string& name) {
        writeDefaultsText(dir.file(name), "{\"half\": ");
        return dir.file(name);
    };
    const std::vector<fs::path> gone = {leftover("defaults.json.tmp-" + std::to_string(ended) + "-0"),
                                        leftover("defaults.json.tmp-" + std::to_string(ended) + "-17")};
    const std::vector<fs::path> kept = {leftover("defaults.json.tmp-" + std::to_string(running) + "-3"),
                                        leftover("defaults.json.tmp-" + std::to_string(getpid()) + "-900"),
                                        leftover("other.json.tmp-" + std::to_string(ended) + "-0"),
                                        leftover("defaults.json.tmp-" + std::to_string(ended) + "-x"),
                                        leftover("defaults.json.tmp-" + std::to_string(ended))};

    UserDefaults d(file);
    d.setInteger(2, "b");
    ::close(hold[1]);
    waitpid(running, nullptr, 0);
    for (const fs::path& path : gone)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : kept)
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(storedIn(file), (PropertyValue::Dictionary{{"a", 1}, {"b", 2}})) << readText(file);
}

// A file damaged after the store read it (edited by hand) is kept aside when a write finds it, as when a store opens,
// with one line naming it; the write then puts in everything this program holds.
TEST(UserDefaults, ADamagedFileFoundByAWriteIsKeptAsideAndReplacedByAllTheProgramHolds)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("defaults.json");
    writeStore(file, {{"k", 1}, {kRecordKey, PropertyValue::Dictionary{{"Repeat", 1}}}});
    UserDefaults d(file);
    const std::string damaged = "{\n  \"k\": [1, 2,";
    writeDefaultsText(file, damaged);

    testing::internal::CaptureStderr();
    d.setInteger(2, "j");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesOf(err), 1u) << err;
    EXPECT_NE(err.find(file.string() + " is damaged"), std::string::npos) << err;
    const auto copies = damagedCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readText(copies[0]), damaged);
    EXPECT_EQ(storedIn(file),
              (PropertyValue::Dictionary{{"j", 2}, {"k", 1}, {kRecordKey, PropertyValue::Dictionary{{"Repeat", 1}}}}))
        << readText(file);
}

} // namespace
