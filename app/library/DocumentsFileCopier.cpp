#include "app/library/DocumentsFileCopier.h"

#include "platform/foundation/FileDescriptor.h"

#include "engine/foundation/util/PathHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace
{

// Room kept in a file name for the " - <n>" that makes it free.
constexpr size_t kSuffixRoom = 8;
// Attempts at a free name before giving up (each clash means another copy took the name first).
constexpr int kNameAttempts = 1000;
// Folders nested deeper than this are left out of a folder copy.
constexpr int kMaxDepth = 64;

using Fd = platform::FileDescriptor;

std::string lastComponent(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character.
std::string cutAtCharacter(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Writes all of `in` (from its start) to `out`; false on any read or write error.
bool copyContents(int in, int out)
{
    bool useCopyRange = true;
    for (;;) {
        if (useCopyRange) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 20, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
                return false;
            useCopyRange = false; // file systems without it: plain reads and writes
        }
        char buffer[1 << 16];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += w;
        }
    }
}

// Opens a source for reading without blocking on a FIFO and without following a link when noFollow is set;
// the result is valid only for a regular file. `status` says why not otherwise.
Fd openRegularSource(int dirFd, const char* path, bool noFollow, DocumentsFileCopier::Result& status)
{
    Fd fd(::openat(dirFd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0)));
    if (!fd.valid()) {
        status = errno == ENOENT ? DocumentsFileCopier::Result::notFound : DocumentsFileCopier::Result::readFailed;
        return Fd();
    }
    struct stat st = {};
    if (::fstat(fd.get(), &st) != 0) {
        status = DocumentsFileCopier::Result::readFailed;
        return Fd();
    }
    if (!S_ISREG(st.st_mode)) {
        status = DocumentsFileCopier::Result::notRegularFile;
        return Fd();
    }
    // Back to blocking reads for the copy itself.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    status = DocumentsFileCopier::Result::copied;
    return fd;
}

// Tries `place(candidateName)` under free names made from `name` in `folder`, moving to the next name while the
// name turns out to be taken (EEXIST). Returns the name that worked, or empty.
template <typename Place>
std::string placeUnderFreeName(const std::string& folder, const std::string& name, Place place)
{
    std::string candidate = getGoodPath(joinPath(folder, name));
    for (int attempt = 0; attempt < kNameAttempts && !candidate.empty(); ++attempt) {
        const std::string candidateName = lastComponent(candidate);
        if (place(candidateName))
            return candidate;
        if (errno != EEXIST)
            return {};
        candidate = getGoodPath(candidate); // another copy took it first: the next free one
    }
    return {};
}

// Removes a tree this copier made (no link is followed).
void removeTree(int parentFd, const std::string& name)
{
    Fd dirFd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dirFd.valid()) {
        const int listFd = ::fcntl(dirFd.get(), F_DUPFD_CLOEXEC, 0);
        if (DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string child = entry->d_name;
                if (child == "." || child == "..")
                    continue;
                struct stat st = {};
                if (::fstatat(dirFd.get(), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                    removeTree(dirFd.get(), child);
                else
                    ::unlinkat(dirFd.get(), child.c_str(), 0);
            }
            ::closedir(dir);
        } else if (listFd >= 0) {
            ::close(listFd);
        }
    }
    ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

// Copies the regular file `source` (already open) to a new file `name` in dirFd; false on failure, with nothing
// left behind.
bool copyNewFile(int source, int dirFd, const std::string& name)
{
    Fd out(::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!out.valid())
        return false;
    if (!copyContents(source, out.get()) || ::fsync(out.get()) != 0) {
        ::unlinkat(dirFd, name.c_str(), 0);
        return false;
    }
    return true;
}

// A folder by its device and inode, so that it is recognised under any path.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

FolderId folderIdOf(int fd)
{
    struct stat st = {};
    return ::fstat(fd, &st) == 0 ? FolderId{st.st_dev, st.st_ino} : FolderId{};
}

// Folders a copy never walks into: the destination folder, the staging folder and the tree being built. A source
// that holds them (the destination's parent, the home folder) would otherwise copy the library into itself and
// walk into its own copy as it grows.
using FolderIds = std::vector<FolderId>;

// Copies the contents of folder srcFd (at sourcePath) into folder dstFd: regular files (those the filter takes) and
// subfolders holding any, except the `skipped` folders; counts the files copied.
bool copyTree(int srcFd, const std::string& sourcePath, int dstFd, int depth,
              const DocumentsFileCopier::FileFilter& filter, const FolderIds& skipped, size_t& files)
{
    if (depth > kMaxDepth)
        return true;
    const int listFd = ::fcntl(srcFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        struct stat st = {};
        if (::fstatat(srcFd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (std::find(skipped.begin(), skipped.end(), FolderId{st.st_dev, st.st_ino}) != skipped.end())
                continue;
            Fd sub(::openat(srcFd, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub.valid() || ::mkdirat(dstFd, child.c_str(), 0755) != 0) {
                ok = false;
                break;
            }
            Fd subOut(::openat(dstFd, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            size_t inside = 0;
            if (!subOut.valid() ||
                !copyTree(sub.get(), joinPath(sourcePath, child), subOut.get(), depth + 1, filter, skipped, inside)) {
                ok = false;
                break;
            }
            files += inside;
            if (inside == 0 && filter)
                ::unlinkat(dstFd, child.c_str(), AT_REMOVEDIR); // nothing the filter took: no empty folder
        } else if (S_ISREG(st.st_mode)) {
            if (filter && !filter(joinPath(sourcePath, child)))
                continue; // left where it is
            DocumentsFileCopier::Result status;
            Fd in = openRegularSource(srcFd, child.c_str(), true, status);
            if (status == DocumentsFileCopier::Result::notRegularFile)
                continue; // replaced by something else meanwhile
            if (!in.valid() || !copyNewFile(in.get(), dstFd, child)) {
                ok = false;
                break;
            }
            ++files;
        }
        // Links, FIFOs, sockets and devices are left out.
    }
    ::closedir(dir);
    return ok;
}

} // namespace

std::string DocumentsFileCopier::cleanFileName(const std::string& lastPathComponent)
{
    std::string name;
    name.reserve(lastPathComponent.size());
    for (const char c : lastPathComponent) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/')
            continue;
        name.push_back(c);
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    if (name.empty() || name == "." || name == "..")
        name = "Imported";

    const size_t limit = NAME_MAX - kSuffixRoom;
    if (name.size() <= limit)
        return name;
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    return cutAtCharacter(stem, limit - extension.size()) + extension;
}

DocumentsFileCopier::Outcome DocumentsFileCopier::copyFile(const std::string& source, const std::string& folder)
{
    Outcome outcome;
    Fd in = openRegularSource(AT_FDCWD, source.c_str(), false, outcome.result);
    if (!in.valid())
        return outcome;
    Fd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid()) {
        outcome.result = Result::writeFailed;
        return outcome;
    }
    const std::string name = cleanFileName(lastComponent(source));

    // The copy is written into an unnamed file of the folder, so the library never sees it half written, and
    // then linked in under a free name (a link never replaces an existing name).
    Fd temp(::openat(dirFd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    if (temp.valid()) {
        if (!copyContents(in.get(), temp.get()) || ::fsync(temp.get()) != 0) {
            outcome.result = Result::writeFailed;
            return outcome;
        }
        const std::string procPath = "/proc/self/fd/" + std::to_string(temp.get());
        outcome.destination = placeUnderFreeName(folder, name, [&](const std::string& candidate) {
            return ::linkat(AT_FDCWD, procPath.c_str(), dirFd.get(), candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
        });
        outcome.result = outcome.destination.empty() ? Result::writeFailed : Result::copied;
        return outcome;
    }

    // File systems without unnamed files: a hidden temporary name whose extension the library does not read.
    std::string pattern = joinPath(folder, ".virelo-import-XXXXXX");
    Fd named(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!named.valid()) {
        outcome.result = Result::writeFailed;
        return outcome;
    }
    const std::string tempLeaf = lastComponent(pattern);
    if (!copyContents(in.get(), named.get()) || ::fsync(named.get()) != 0) {
        ::unlinkat(dirFd.get(), tempLeaf.c_str(), 0);
        outcome.result = Result::writeFailed;
        return outcome;
    }
    ::fchmod(named.get(), 0644);
    outcome.destination = placeUnderFreeName(folder, name, [&](const std::string& candidate) {
        return ::linkat(dirFd.get(), tempLeaf.c_str(), dirFd.get(), candidate.c_str(), 0) == 0;
    });
    ::unlinkat(dirFd.get(), tempLeaf.c_str(), 0);
    outcome.result = outcome.destination.empty() ? Result::writeFailed : Result::copied;
    return outcome;
}

DocumentsFileCopier::Outcome DocumentsFileCopier::copyFolder(const std::string& source, const std::string& folder,
                                                             const std::string& stagingFolder, const FileFilter& filter)
{
    Outcome outcome;
    Fd src(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!src.valid()) {
        struct stat st = {};
        outcome.result = ::stat(source.c_str(), &st) != 0 ? Result::notFound
                         : !S_ISDIR(st.st_mode)           ? Result::notRegularFile
                                                          : Result::readFailed;
        return outcome;
    }
    Fd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid()) {
        outcome.result = Result::writeFailed;
        return outcome;
    }
    const std::string name = cleanFileName(lastComponent(source));
    FolderIds skipped{folderIdOf(dirFd.get())};

    // Built outside the watched folder, then moved in whole under a free name.
    Fd stageFd(stagingFolder.empty() ? -1 : ::open(stagingFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (stageFd.valid()) {
        skipped.push_back(folderIdOf(stageFd.get()));
        std::string pattern = joinPath(stagingFolder, "import-XXXXXX");
        if (::mkdtemp(pattern.data()) != nullptr) {
            const std::string stageLeaf = lastComponent(pattern);
            Fd tree(::openat(stageFd.get(), stageLeaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            size_t files = 0;
            if (tree.valid())
                skipped.push_back(folderIdOf(tree.get()));
            bool copied = tree.valid() && ::fchmod(tree.get(), 0755) == 0 &&
                          copyTree(src.get(), source, tree.get(), 0, filter, skipped, files);
            if (copied && files == 0 && filter) {
                removeTree(stageFd.get(), stageLeaf);
                outcome.result = Result::nothingToCopy;
                return outcome;
            }
            if (copied) {
                bool otherFileSystem = false;
                outcome.destination = placeUnderFreeName(folder, name, [&](const std::string& candidate) {
                    if (::renameat2(stageFd.get(), stageLeaf.c_str(), dirFd.get(), candidate.c_str(),
                                    RENAME_NOREPLACE) == 0)
                        return true;
                    otherFileSystem = errno == EXDEV || errno == EINVAL;
                    return false;
                });
                if (!outcome.destination.empty()) {
                    outcome.result = Result::copied;
                    return outcome;
                }
                if (!otherFileSystem) {
                    removeTree(stageFd.get(), stageLeaf);
                    outcome.result = Result::writeFailed;
                    return outcome;
                }
            }
            removeTree(stageFd.get(), stageLeaf);
            if (!copied) {
                outcome.result = Result::writeFailed;
                return outcome;
            }
        }
    }

    // No usable staging folder: the folder is made under its free name (mkdir never replaces) and filled in
    // place; the library lists each file once its writer has closed it.
    outcome.destination = placeUnderFreeName(folder, name, [&](const std::string& candidate) {
        return ::mkdirat(dirFd.get(), candidate.c_str(), 0755) == 0;
    });
    if (outcome.destination.empty()) {
        outcome.result = Result::writeFailed;
        return outcome;
    }
    const std::string leaf = lastComponent(outcome.destination);
    Fd tree(::openat(dirFd.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (tree.valid())
        skipped.push_back(folderIdOf(tree.get()));
    size_t files = 0;
    if (!tree.valid() || !copyTree(src.get(), source, tree.get(), 0, filter, skipped, files)) {
        removeTree(dirFd.get(), leaf);
        outcome.destination.clear();
        outcome.result = Result::writeFailed;
        return outcome;
    }
    if (files == 0 && filter) {
        removeTree(dirFd.get(), leaf);
        outcome.destination.clear();
        outcome.result = Result::nothingToCopy;
        return outcome;
    }
    outcome.result = Result::copied;
    return outcome;
}
