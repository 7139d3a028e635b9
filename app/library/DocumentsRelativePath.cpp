#include "app/library/DocumentsRelativePath.h"

#include "platform/foundation/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace
{

using Fd = platform::FileDescriptor;

std::vector<std::string> components(std::string_view relative)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const size_t end = slash == std::string_view::npos ? relative.size() : slash;
        parts.emplace_back(relative.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// openat2 beneath a folder; -1 with errno ENOSYS when the kernel lacks it.
int openBeneath(int dirFd, const char* path, uint64_t flags, uint64_t resolve)
{
    static std::atomic<bool> unsupported{false};
    if (unsupported.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = flags;
    how.resolve = resolve;
    for (;;) {
        const long fd = ::syscall(SYS_openat2, dirFd, path, &how, sizeof(how));
        if (fd >= 0)
            return static_cast<int>(fd);
        if (errno == EINTR || errno == EAGAIN)
            continue;
        if (errno == ENOSYS)
            unsupported.store(true, std::memory_order_relaxed);
        return -1;
    }
}

std::string realPathOf(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The folder that holds the last component, reached without following any symbolic link; the last component
// itself in `name`.
Fd openParentNoSymlinks(const std::string& documents, std::string_view relative, std::string& name)
{
    if (documents.empty() || !DocumentsRelativePath::isAcceptable(relative))
        return Fd();
    std::vector<std::string> parts = components(relative);
    name = parts.back();
    parts.pop_back();
    Fd current(::open(documents.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& part : parts) {
        if (!current.valid())
            return Fd();
        // O_NOFOLLOW with O_PATH opens a link itself, which O_DIRECTORY then refuses.
        Fd next(::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        current = std::move(next);
    }
    return current;
}

// As openParentNoSymlinks, but only when the last component exists and is not a folder (a link counts as itself).
Fd openParentOfNonFolder(const std::string& documents, std::string_view relative, std::string& name)
{
    Fd parent = openParentNoSymlinks(documents, relative, name);
    if (!parent.valid())
        return Fd();
    struct stat info {
    };
    if (::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
        return Fd();
    return parent;
}

} // namespace

bool DocumentsRelativePath::isAcceptable(std::string_view relative)
{
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string_view::npos)
        return false;
    for (const std::string& part : components(relative))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

std::string DocumentsRelativePath::join(const std::string& documents, std::string_view relative)
{
    if (documents.empty() || !isAcceptable(relative))
        return {};
    std::string path = documents;
    if (path.back() != '/')
        path.push_back('/');
    path.append(relative);
    return path;
}

bool DocumentsRelativePath::existsAsFile(const std::string& documents, std::string_view relative)
{
    const std::string joined = join(documents, relative);
    if (joined.empty())
        return false;
    Fd folder(::open(documents.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return false;
    const std::string rel(relative);
    Fd item(openBeneath(folder.get(), rel.c_str(), O_PATH | O_CLOEXEC, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS));
    struct stat info {
    };
    if (item.valid())
        return ::fstat(item.get(), &info) == 0 && !S_ISDIR(info.st_mode);
    // EXDEV: the path leaves the folder, or passes an absolute symbolic link (refused by openat2 even when it
    // points back inside). ENOSYS: no openat2. Both are settled by where the path really leads.
    if (errno != ENOSYS && errno != EXDEV)
        return false;
    if (::stat(joined.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    const std::string root = realPathOf(documents);
    const std::string target = realPathOf(joined);
    return !root.empty() && target.size() > root.size() && target.compare(0, root.size(), root) == 0 &&
           target[root.size()] == '/';
}

std::vector<bool> DocumentsRelativePath::existAsFiles(const std::string& documents,
                                                      const std::vector<std::string_view>& relatives)
{
    std::vector<bool> result(relatives.size(), false);
    if (documents.empty())
        return result;
    const Fd root(::open(documents.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return result;
    // Each folder is resolved beneath Documents (links allowed while they stay inside) and listed once; a
    // song is then a look-up in its folder's listing. Links, and entries whose type the listing does not
    // give, are tested one by one.
    struct Listing {
        bool valid = false;
        std::unordered_map<std::string, unsigned char> types;
    };
    std::unordered_map<std::string, Listing> folders;
    for (size_t i = 0; i < relatives.size(); ++i) {
        const std::string_view relative = relatives[i];
        if (!isAcceptable(relative))
            continue;
        const size_t slash = relative.find_last_of('/');
        const std::string folder(slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash));
        auto it = folders.find(folder);
        if (it == folders.end()) {
            Listing listing;
            const int fd = folder.empty() ? ::openat(root.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                          : openBeneath(root.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC,
                                                        RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
            if (fd >= 0) {
                if (DIR* dir = ::fdopendir(fd)) {
                    listing.valid = true;
                    while (const dirent* entry = ::readdir(dir))
                        listing.types.emplace(entry->d_name, entry->d_type);
                    ::closedir(dir);
                } else {
                    ::close(fd);
                }
            }
            it = folders.emplace(folder, std::move(listing)).first;
        }
        const Listing& listing = it->second;
        if (!listing.valid) {
            // Not resolvable beneath Documents, or no openat2: the one-by-one test decides.
            result[i] = existsAsFile(documents, relative);
            continue;
        }
        const std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
        const auto entry = listing.types.find(name);
        if (entry == listing.types.end())
            continue;
        if (entry->second == DT_REG)
            result[i] = true;
        else if (entry->second != DT_DIR)
            result[i] = existsAsFile(documents, relative);
    }
    return result;
}

bool DocumentsRelativePath::isDeletableFile(const std::string& documents, std::string_view relative)
{
    std::string name;
    const Fd parent = openParentOfNonFolder(documents, relative, name);
    if (!parent.valid())
        return false;
    return ::faccessat(parent.get(), ".", W_OK | X_OK, 0) == 0;
}

bool DocumentsRelativePath::removeFile(const std::string& documents, std::string_view relative)
{
    std::string name;
    const Fd parent = openParentOfNonFolder(documents, relative, name);
    if (!parent.valid())
        return false;
    // Without AT_REMOVEDIR a folder swapped in meanwhile is refused by the kernel.
    return ::unlinkat(parent.get(), name.c_str(), 0) == 0;
}

std::optional<std::string> DocumentsRelativePath::relativeFromPath(const std::string& documents,
                                                                   const std::string& path)
{
    namespace fs = std::filesystem;
    if (documents.empty() || path.empty() || path.find('\0') != std::string::npos || path.front() != '/')
        return std::nullopt;
    const fs::path named(path);
    const std::string name = named.filename().string();
    if (name.empty() || name == "." || name == "..")
        return std::nullopt; // a folder ("x/", "x/.", "x/..") is no song
    std::error_code ec;
    const fs::path folder = fs::canonical(named.parent_path(), ec);
    if (ec)
        return std::nullopt;
    const fs::path root = fs::canonical(documents, ec);
    if (ec)
        return std::nullopt;
    // Both are free of links, "." and "..": the folder lies beneath the root exactly when the relative path
    // between them does not climb.
    const fs::path inside = folder.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..")
        return std::nullopt;
    const std::string relative = inside == "." ? name : (inside / name).generic_string();
    if (!isAcceptable(relative))
        return std::nullopt;
    return relative;
}
