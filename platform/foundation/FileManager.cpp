/*
 * Carries out file operations through POSIX calls and std::filesystem. The FileManager methods
 * return false or nullopt on failure and, through failFile() and failErrno(), store the cause when
 * the caller passed somewhere to put it. Moving builds on copying and removing when the two paths
 * lie on different file systems. writeFileAtomically() stands apart: it replaces a file by way of
 * a temporary one and leaves the cause of a failure in errno.
 */
#include "platform/foundation/FileManager.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace fs = std::filesystem;

namespace
{

// write may take fewer bytes than asked: if 4 of 10 are written, the next turn starts at offset 4
// and asks for 6. A signal that interrupts the call before anything is written only causes another
// try.
bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The result is false in every case, so that callers can store the error and leave in one return
// statement.
bool failFile(std::error_code* error, std::error_code ec)
{
    if (error != nullptr)
        *error = ec;
    return false;
}

// Call it directly after the failing call, before anything else can change errno.
bool failErrno(std::error_code* error)
{
    return failFile(error, std::error_code(errno, std::generic_category()));
}

FileManager::FileType typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileManager::FileType::Regular;
    if (S_ISDIR(mode))
        return FileManager::FileType::Directory;
    // Reached only with a mode from lstat; stat reports the link's target instead.
    if (S_ISLNK(mode))
        return FileManager::FileType::SymbolicLink;
    return FileManager::FileType::Other;
}

// The source exists and the destination is named (and, when asked, free).
bool canPlace(const std::string& source, const std::string& destination, bool destinationMustBeFree,
              std::error_code* error)
{
    struct stat st = {};
    if (source.empty() || ::lstat(source.c_str(), &st) != 0)
        return failErrno(error);
    if (destination.empty())
        return failFile(error, std::make_error_code(std::errc::invalid_argument));
    // lstat also finds a dangling symbolic link, which occupies the name although its target is
    // missing.
    if (destinationMustBeFree && ::lstat(destination.c_str(), &st) == 0)
        return failFile(error, std::make_error_code(std::errc::file_exists));
    return true;
}

} // namespace

FileManager& FileManager::defaultManager()
{
    static FileManager manager;
    return manager;
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const
{
    struct stat st = {};
    // stat follows links, so a dangling link does not exist here, while attributesOfItemAtPath()
    // describes the link itself.
    const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
    if (isDirectory != nullptr)
        *isDirectory = exists && S_ISDIR(st.st_mode);
    return exists;
}

std::optional<FileManager::ItemAttributes> FileManager::attributesOfItemAtPath(const std::string& path,
                                                                               std::error_code* error) const
{
    struct stat st = {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
        failErrno(error);
        return std::nullopt;
    }
    ItemAttributes a;
    a.type = typeOf(st.st_mode);
    a.size = static_cast<uint64_t>(st.st_size);
    a.modificationDate =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    a.systemFileNumber = static_cast<uint64_t>(st.st_ino);
    a.systemNumber = static_cast<uint64_t>(st.st_dev);
    // Keeps the permission bits with setuid, setgid and sticky, and drops the type bits: 0100644
    // becomes 0644.
    a.posixPermissions = static_cast<uint32_t>(st.st_mode & 07777);
    return a;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                               std::error_code* error) const
{
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        failFile(error, ec);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        names.push_back(it->path().filename().string());
        if (ec)
            break;
    }
    // Tested after the loop too, so a listing cut short by an error is reported as a failure and
    // not returned as if complete.
    if (ec) {
        failFile(error, ec);
        return std::nullopt;
    }
    // The directory iterator gives no particular order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<std::string>> FileManager::subpathsOfDirectoryAtPath(const std::string& path,
                                                                               std::error_code* error) const
{
    std::error_code ec;
    const fs::path root(path);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        failFile(error, ec);
        return std::nullopt;
    }
    std::vector<std::string> paths;
    const auto end = fs::recursive_directory_iterator();
    while (it != end) {
        // Purely textual, without touching the file system: for the root /a, the item /a/b/c is
        // listed as "b/c".
        paths.push_back(it->path().lexically_relative(root).generic_string());
        it.increment(ec);
        if (ec) {
            // A folder vanished or became unreadable while listing: leave it out and go on with the rest.
            ec.clear();
            if (it != end && it.depth() > 0)
                it.pop(ec);
            if (ec)
                break;
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                        std::error_code* error) const
{
    if (path.empty())
        return failFile(error, std::make_error_code(std::errc::invalid_argument));
    std::error_code ec;
    if (withIntermediateDirectories) {
        // An existing folder is no error here, whereas the plain mkdir below fails with EEXIST.
        fs::create_directories(path, ec);
        if (ec)
            return failFile(error, ec);
        bool isDir = false;
        return fileExistsAtPath(path, &isDir) && isDir
                   ? true
                   : failFile(error, std::make_error_code(std::errc::not_a_directory));
    }
    if (::mkdir(path.c_str(), 0777) != 0)
        return failErrno(error);
    return true;
}

bool FileManager::removeItemAtPath(const std::string& path, std::error_code* error) const
{
    struct stat st = {};
    // The test is needed because remove_all does not treat a missing path as an error. lstat lets
    // a dangling link be removed.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return failErrno(error);
    std::error_code ec;
    fs::remove_all(path, ec); // does not follow symbolic links
    return ec ? failFile(error, ec) : true;
}

bool FileManager::moveItemAtPath(const std::string& source, const std::string& destination,
                                 std::error_code* error) const
{
    // The destination is not tested here, since the rename below refuses an existing one in the
    // same step.
    if (!canPlace(source, destination, false, error))
        return false;
    struct stat st = {};
    // Never replaces an existing item; file systems without the no-replace flag get a test, then a rename.
    int rc = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
    // EINVAL also comes from moving a folder into itself; the plain rename then fails with it
    // again.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        if (::lstat(destination.c_str(), &st) == 0)
            return failFile(error, std::make_error_code(std::errc::file_exists));
        rc = ::rename(source.c_str(), destination.c_str());
    }
    if (rc == 0)
        return true;
    // EXDEV means that the paths are on different file systems, where a rename is impossible and
    // the item must be copied and then removed.
    if (errno != EXDEV)
        return failErrno(error);
    if (!copyItemAtPath(source, destination, error))
        return false;
    // Runs only after a complete copy. If the removal fails, the move reports failure although the
    // copy is in place.
    return removeItemAtPath(source, error);
}

bool FileManager::copyItemAtPath(const std::string& source, const std::string& destination,
                                 std::error_code* error) const
{
    // The destination must be free, because the cleanup after a failed copy removes all that is
    // there.
    if (!canPlace(source, destination, true, error))
        return false;
    std::error_code ec;
    // Symbolic links are copied as links, so the copy does not pull in what they point to.
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(destination, ignored);
        return failFile(error, ec);
    }
    return true;
}

// Removing an item changes its folder, so the folder's permissions decide, not the item's own: a
// read-only file in a writable folder is deletable.
bool FileManager::isDeletableFileAtPath(const std::string& path) const
{
    struct stat st = {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return false;
    fs::path parent = fs::path(path).parent_path();
    // A bare name such as "a.txt" has no parent part and lies in the current folder.
    if (parent.empty())
        parent = ".";
    struct stat dir = {};
    if (::stat(parent.c_str(), &dir) != 0 || ::access(parent.c_str(), W_OK | X_OK) != 0)
        return false;
    // In a sticky folder (like /tmp) only the owner of the item or of the folder may remove it.
    if ((dir.st_mode & S_ISVTX) != 0) {
        const uid_t me = ::geteuid();
        return me == 0 || st.st_uid == me || dir.st_uid == me;
    }
    return true;
}

// Readers of the path see the old content or the new, never a part of it, because rename swaps the
// name in one step. The file ends up with the temporary one's mode, 0600 less the umask, whatever
// mode it had before.
bool writeFileAtomically(const fs::path& file, const std::string& bytes)
{
    static std::atomic<unsigned> counter{0};
    // The temporary file must share the target's folder, as a rename works only within one file
    // system.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // The process number keeps programs apart and the counter keeps calls within one apart:
    // "a.json" in process 1234 first becomes "a.json.tmp-1234-0".
    const fs::path temp =
        folder / (file.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even when writing failed; with `ok` in
    // front, the descriptor would leak.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        const int cause = errno; // what failed, for the caller to tell
        ::unlink(temp.c_str());
        errno = cause;
        return false;
    }
    // Make the rename itself durable.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // The folder's sync does not affect the result: by then the new content is already in place
    // under its name.
    return true;
}

} // namespace platform
