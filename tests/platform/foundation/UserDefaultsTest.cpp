// User defaults on a temporary XDG tree: typed values, registered defaults, damaged files, atomic writes.
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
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
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(d.filePath().parent_path())) {
        ++files;
        EXPECT_EQ(e.path().filename(), "defaults.json");
    }
    EXPECT_EQ(files, 1u);
    struct stat st = {};
    ASSERT_EQ(stat(d.filePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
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
        EXPECT_EQ(e.path().filename(), "defaults.json"); // no temporary file left behind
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
        EXPECT_EQ(e.path().filename(), "defaults.json"); // no temporary file left behind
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

} // namespace
