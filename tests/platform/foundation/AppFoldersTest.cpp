// The XDG mapping of the application's folders.
#include "platform/foundation/AppFolders.h"

#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using platform::AppFolders;
namespace fs = std::filesystem;

namespace
{

// Checks where AppFolders puts the application's folders under the XDG base directories, and that
// the folders it makes are open to their owner only. Each test builds an XdgSandbox before it asks
// for a path, and takes the expected paths from that object. Tests of the home fallback also point
// HOME at the sandbox root and put it back at the end, since the environment belongs to the whole
// process. The mode helper yields 0 when stat fails, so a missing folder cannot match 0700.
mode_t folderModeOf(const fs::path& p)
{
    struct stat st = {};
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(AppFolders, MapsTheAppFoldersOntoXdgAndCreatesThemPrivate)
{
    testsupport::XdgSandbox xdg;
    struct Row {
        fs::path got, expected;
    };
    // The getters run while this table is built, and called without an argument they create their
    // folder, so the loop finds the folders in place.
    const Row rows[] = {
        {AppFolders::documents(), xdg.dataHome() / "virelo/Documents"},
        {AppFolders::library(), xdg.dataHome() / "virelo/Library"},
        {AppFolders::applicationSupport(), xdg.dataHome() / "virelo/Library/Application Support"},
        {AppFolders::caches(), xdg.cacheHome() / "virelo"},
        {AppFolders::config(), xdg.configHome() / "virelo"},
        {AppFolders::runtime(), xdg.runtimeDir() / "virelo"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.got, row.expected);
        EXPECT_TRUE(fs::is_directory(row.got)) << row.got;
        EXPECT_EQ(folderModeOf(row.got), 0700u) << row.got;
    }
    // No row names this shared parent: it arises only on the way to Documents and Library, and has
    // to be private as well.
    EXPECT_EQ(folderModeOf(xdg.dataHome() / "virelo"), 0700u);
    EXPECT_EQ(AppFolders::music(), xdg.musicDir());
}

TEST(AppFolders, WithoutCreateTouchesNothing)
{
    testsupport::XdgSandbox xdg;
    const auto docs = AppFolders::documents(false);
    EXPECT_EQ(docs, xdg.dataHome() / "virelo/Documents");
    EXPECT_FALSE(fs::exists(xdg.dataHome() / "virelo"));
}

TEST(AppFolders, RelativeXdgValuesFallBackToHome)
{
    testsupport::XdgSandbox xdg;
    const char* oldHome = std::getenv("HOME");
    // A copy is needed because setenv may invalidate the pointer from getenv; afterwards oldHome
    // only tells whether HOME was set.
    const std::string saved = oldHome ? oldHome : "";
    setenv("HOME", xdg.root().c_str(), 1);
    // The XDG specification has relative paths ignored, so the result is the default .cache below
    // HOME.
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    EXPECT_EQ(AppFolders::caches(false), xdg.root() / ".cache/virelo");
    if (oldHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(AppFolders, MusicFolderComesFromUserDirsWhenTheVariableIsUnset)
{
    testsupport::XdgSandbox xdg;
    unsetenv("XDG_MUSIC_DIR");
    const char* oldHome = std::getenv("HOME");
    const std::string saved = oldHome ? oldHome : "";
    setenv("HOME", xdg.root().c_str(), 1);
    EXPECT_EQ(AppFolders::music(), xdg.root() / "Music"); // no user-dirs.dirs
    // The temporary stream closes at the end of the statement, so the text is on file before
    // music() reads it.
    std::ofstream(xdg.configHome() / "user-dirs.dirs") << "# comment\nXDG_MUSIC_DIR=\"$HOME/Audio Files\"\n";
    EXPECT_EQ(AppFolders::music(), xdg.root() / "Audio Files");
    std::ofstream(xdg.configHome() / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"/srv/music\"\n";
    EXPECT_EQ(AppFolders::music(), fs::path("/srv/music"));
    if (oldHome)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(AppFolders, EnsurePrivateDirectoryRefusesAFileInTheWay)
{
    testsupport::XdgSandbox xdg;
    std::ofstream(xdg.root() / "file") << "x";
    EXPECT_FALSE(AppFolders::ensurePrivateDirectory(xdg.root() / "file"));
    EXPECT_TRUE(AppFolders::ensurePrivateDirectory(xdg.root() / "a/b/c"));
    // Checks a middle level, since a, b and c were all missing before the call.
    EXPECT_EQ(folderModeOf(xdg.root() / "a/b"), 0700u);
}

} // namespace
