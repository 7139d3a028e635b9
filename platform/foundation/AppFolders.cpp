/*
 * Works out the user's folder paths from environment variables and makes the folders when asked.
 * xdgBase() picks a base, the public method appends the application's part, and created() passes
 * the result to ensurePrivateDirectory(). runtime() and music() have further fallbacks of their
 * own: a checked folder under /tmp, and the user-dirs.dirs file. No result is cached.
 */
#include "platform/foundation/AppFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace fs = std::filesystem;

namespace
{

const char* const appFolderName = "virelo";

// An XDG base directory: the variable when it holds an absolute path, else the fallback under home.
fs::path xdgBase(const char* variable, const char* fallbackUnderHome)
{
    if (const char* v = std::getenv(variable); v != nullptr && v[0] == '/')
        return fs::path(v);
    return AppFolders::home() / fallbackUnderHome;
}

// The path comes back whether or not the folder could be made, so a caller learns of a failure
// when it uses the folder.
fs::path created(fs::path path, bool create)
{
    if (create)
        AppFolders::ensurePrivateDirectory(path);
    return path;
}

// Reads XDG_MUSIC_DIR from user-dirs.dirs: a line XDG_MUSIC_DIR="$HOME/Music" (only "$HOME/" or an absolute path
// may start the value, as the format allows).
fs::path musicFromUserDirs()
{
    // A missing file needs no test of its own: getline fails at once and the result is empty.
    std::ifstream in(xdgBase("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_MUSIC_DIR=";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        // A malformed line is skipped, and a later one may still match.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        // "$HOME/Music" loses its first six characters and gives Music under home().
        if (value.compare(0, 6, "$HOME/") == 0)
            return AppFolders::home() / value.substr(6);
        if (value == "$HOME")
            return {}; // the home folder itself means "no Music folder"
        if (!value.empty() && value[0] == '/')
            return fs::path(value);
    }
    return {};
}

} // namespace

fs::path AppFolders::home()
{
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/')
        return fs::path(h);
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return fs::path(pw->pw_dir);
    return fs::path("/");
}

bool AppFolders::ensurePrivateDirectory(const fs::path& path)
{
    if (path.empty())
        return false;
    struct stat st = {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // The parent of "/" is "/" itself, so the comparison ends the recursion there. The parent's
    // result is not needed: if it could not be made, the mkdir below fails too.
    if (path.has_parent_path() && path.parent_path() != path)
        ensurePrivateDirectory(path.parent_path());
    if (mkdir(path.c_str(), 0700) == 0)
        return true;
    // EEXIST means that something appeared after the first stat, perhaps made by another process;
    // it counts only if it is a folder.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

fs::path AppFolders::documents(bool create)
{
    return created(xdgBase("XDG_DATA_HOME", ".local/share") / appFolderName / "Documents", create);
}

fs::path AppFolders::library(bool create)
{
    return created(xdgBase("XDG_DATA_HOME", ".local/share") / appFolderName / "Library", create);
}

fs::path AppFolders::applicationSupport(bool create)
{
    return created(xdgBase("XDG_DATA_HOME", ".local/share") / appFolderName / "Library" / "Application Support",
                   create);
}

fs::path AppFolders::caches(bool create)
{
    return created(xdgBase("XDG_CACHE_HOME", ".cache") / appFolderName, create);
}

fs::path AppFolders::config(bool create)
{
    return created(xdgBase("XDG_CONFIG_HOME", ".config") / appFolderName, create);
}

fs::path AppFolders::runtime(bool create)
{
    if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r != nullptr && r[0] == '/')
        return created(fs::path(r) / appFolderName, create);
    // No runtime folder from the session: a private one in /tmp, which someone else could have made first.
    const fs::path base = "/tmp/virelo-runtime-" + std::to_string(getuid());
    // The result is ignored because the lstat below judges whatever is there, new or old.
    if (create)
        mkdir(base.c_str(), 0700);
    struct stat st = {};
    // When nothing was to be created, a missing base is no failure: the caller gets the path that
    // would be used.
    if (lstat(base.c_str(), &st) != 0)
        return create ? fs::path() : base / appFolderName;
    // lstat does not follow links, so a symbolic link fails the folder test. The mask covers the
    // group and other bits: 0700 & 0077 is 0 and passes, while 0755 leaves 0055 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0077) != 0)
        return {};
    return created(base / appFolderName, create);
}

fs::path AppFolders::music()
{
    if (const char* m = std::getenv("XDG_MUSIC_DIR"); m != nullptr && m[0] == '/')
        return fs::path(m);
    if (auto fromFile = musicFromUserDirs(); !fromFile.empty())
        return fromFile;
    return home() / "Music";
}

} // namespace platform
