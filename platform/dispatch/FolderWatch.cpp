#include "platform/dispatch/FolderWatch.h"

#include "platform/dispatch/CallGate.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dispatch
{

namespace
{

constexpr uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                                IN_EXCL_UNLINK;

std::string join(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

bool isInside(const std::string& path, const std::string& folder)
{
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

} // namespace

FolderWatch::FolderWatch(std::filesystem::path rootFolder, Queue& deliveryQueue, Handler eventHandler,
                         MissingRoot whenMissing)
    : root(std::move(rootFolder)), queue(deliveryQueue), handler(std::move(eventHandler)), missingRoot(whenMissing)
{
}

FolderWatch::~FolderWatch()
{
    stop();
}

bool FolderWatch::start()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (running)
        return false;
    inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    folders.clear();
    rootWatch = ancestorWatch = -1;
    // The root and the folders below it are watched before the thread starts, so that nothing made after
    // start() is missed.
    if (inotifyFd >= 0 && stopFd >= 0 && !watchRoot(nullptr) && missingRoot == MissingRoot::Await)
        awaitRoot(nullptr);
    if (inotifyFd < 0 || stopFd < 0 || (rootWatch < 0 && ancestorWatch < 0)) {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (stopFd >= 0)
            ::close(stopFd);
        inotifyFd = stopFd = rootWatch = ancestorWatch = -1;
        folders.clear();
        return false;
    }
    gate = std::make_shared<CallGate>();
    running = true;
    thread = std::thread([this] { run(); });
    return true;
}

void FolderWatch::stop()
{
    std::thread toJoin;
    std::shared_ptr<CallGate> oldGate;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!running)
            return;
        running = false;
        const uint64_t one = 1;
        if (::write(stopFd, &one, sizeof one) < 0) {
            // Cannot fail for an eventfd below its maximum; the thread also sees `running` at its next wake.
        }
        toJoin.swap(thread);
        oldGate = gate;
    }
    if (toJoin.joinable())
        toJoin.join();
    oldGate->close();
    std::lock_guard<std::mutex> lock(mutex);
    ::close(inotifyFd);
    ::close(stopFd);
    inotifyFd = stopFd = rootWatch = ancestorWatch = -1;
    folders.clear();
}

bool FolderWatch::isRunning() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return running;
}

size_t FolderWatch::watchedFolderCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return folders.size();
}

void FolderWatch::run()
{
    pthread_setname_np(pthread_self(), "virelo-watch");
    for (;;) {
        pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (fds[1].revents & POLLIN) != 0)
            break;
        std::vector<Event> events;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!running)
                break;
            readEvents(events);
        }
        if (events.empty())
            continue;
        queue.async([g = gate, h = handler, events = std::move(events)] { g->run([&] { h(events); }); });
    }
}

// Reads what inotify has, keeps the folder table up to date and turns the records into events. Called with the
// mutex held.
void FolderWatch::readEvents(std::vector<Event>& out)
{
    alignas(inotify_event) char buffer[64 * 1024];
    struct PendingMove {
        uint32_t cookie;
        std::string path;
    };
    std::vector<PendingMove> movedFolders; // folders moved away, waiting for their second half
    for (;;) {
        const ssize_t got = ::read(inotifyFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if ((ev->mask & IN_Q_OVERFLOW) != 0) {
                out.push_back({Change::Overflow, "", true});
                if (rootWatch >= 0)
                    addTree("", nullptr); // pick up folders whose creation was lost
                else if (missingRoot == MissingRoot::Await)
                    awaitRoot(&out); // the root may have appeared meanwhile
                continue;
            }
            if (ancestorWatch >= 0 && ev->wd == ancestorWatch) {
                // Waiting for the root: look again when the next folder on the way appears, or when the folder
                // watched for it goes (then a folder further up is watched).
                const bool next =
                    (ev->mask & (IN_CREATE | IN_MOVED_TO)) != 0 && ev->len > 0 && ancestorNext == ev->name;
                const bool gone = (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
                if ((ev->mask & IN_IGNORED) != 0)
                    ancestorWatch = -1; // already dropped by the kernel
                if (next || gone)
                    awaitRoot(&out);
                continue;
            }
            const bool awaited = missingRoot == MissingRoot::Await;
            if ((ev->mask & IN_IGNORED) != 0 && !(awaited && ev->wd == rootWatch)) {
                folders.erase(ev->wd);
                continue;
            }
            const auto folder = folders.find(ev->wd);
            if (folder == folders.end())
                continue;
            // (A root whose watch ends otherwise, as when its file system is unmounted, counts as gone too.)
            if (ev->wd == rootWatch && (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) != 0) {
                out.push_back({Change::RootGone, "", true});
                if (awaited) {
                    // The old tree's watches would report from wherever it went: drop them and wait for a new
                    // root (which may be there already). Folders moved out of the old tree went with it.
                    for (const auto& moved : movedFolders)
                        out.push_back({Change::Deleted, moved.path, true});
                    movedFolders.clear();
                    dropAllWatches();
                    awaitRoot(&out);
                }
                continue;
            }
            if ((ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0)
                continue; // a sub-folder's own record; its parent reports the change
            const std::string path = join(folder->second, ev->len > 0 ? std::string(ev->name) : std::string());
            const bool isDir = (ev->mask & IN_ISDIR) != 0;
            if ((ev->mask & IN_CREATE) != 0) {
                out.push_back({Change::Created, path, isDir});
                if (isDir)
                    addTree(path, &out);
            }
            if ((ev->mask & IN_MOVED_FROM) != 0) {
                out.push_back({Change::MovedFrom, path, isDir});
                if (isDir)
                    movedFolders.push_back({ev->cookie, path});
            }
            if ((ev->mask & IN_MOVED_TO) != 0) {
                out.push_back({Change::MovedTo, path, isDir});
                if (isDir) {
                    bool renamed = false;
                    for (auto it = movedFolders.begin(); it != movedFolders.end(); ++it)
                        if (it->cookie == ev->cookie) {
                            renameTree(it->path, path);
                            movedFolders.erase(it);
                            renamed = true;
                            break;
                        }
                    if (!renamed)
                        addTree(path, &out); // moved in from outside the tree
                }
            }
            if ((ev->mask & IN_DELETE) != 0)
                out.push_back({Change::Deleted, path, isDir});
            if ((ev->mask & IN_MODIFY) != 0)
                out.push_back({Change::Modified, path, isDir});
            if ((ev->mask & IN_CLOSE_WRITE) != 0)
                out.push_back({Change::ClosedAfterWrite, path, isDir});
            if ((ev->mask & IN_ATTRIB) != 0)
                out.push_back({Change::Attributes, path, isDir});
        }
    }
    // Folders moved out of the tree: their watches would go on reporting from outside.
    for (const auto& moved : movedFolders) {
        out.push_back({Change::Deleted, moved.path, true});
        removeTree(moved.path);
    }
}

// Watches the root and every folder under it; when `created` is given (the root appeared while the watch ran),
// reports the root and what it holds as created. Called with the mutex held.
bool FolderWatch::watchRoot(std::vector<Event>* created)
{
    // The root itself may be a link to a folder elsewhere (a Music folder on another disk); links below it are
    // not followed.
    const int wd = inotify_add_watch(inotifyFd, root.c_str(), folderMask & ~IN_DONT_FOLLOW);
    if (wd < 0)
        return false;
    if (ancestorWatch >= 0 && ancestorWatch != wd)
        inotify_rm_watch(inotifyFd, ancestorWatch);
    ancestorWatch = -1;
    rootWatch = wd;
    folders[wd] = "";
    if (created != nullptr)
        created->push_back({Change::RootCreated, "", true});
    addTree("", created);
    return true;
}

// The root is missing: watches it if it has appeared meanwhile, else the nearest existing folder above it for
// the next folder on the way to appear. Called with the mutex held.
void FolderWatch::awaitRoot(std::vector<Event>* created)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path wanted = fs::absolute(root, ec).lexically_normal();
    if (ec)
        wanted = root;
    if (!wanted.has_filename())
        wanted = wanted.parent_path(); // a trailing '/'
    constexpr uint32_t ancestorMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    // A folder on the way may be made between a failed look and the watch above it: look again then (a few
    // times; a folder on the way that exists but cannot be watched stops the descent).
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (watchRoot(created))
            return;
        fs::path next = wanted;
        fs::path folder = wanted.parent_path();
        int wd = -1;
        for (;;) {
            wd = inotify_add_watch(inotifyFd, folder.c_str(), ancestorMask);
            if (wd >= 0 || folder == folder.parent_path() || folder.empty())
                break;
            next = folder;
            folder = folder.parent_path();
        }
        if (ancestorWatch >= 0 && ancestorWatch != wd)
            inotify_rm_watch(inotifyFd, ancestorWatch);
        ancestorWatch = wd;
        ancestorNext = next.filename().string();
        if (wd < 0)
            return;
        struct stat st = {};
        if (::stat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
    }
}

void FolderWatch::dropAllWatches()
{
    for (const auto& entry : folders)
        inotify_rm_watch(inotifyFd, entry.first);
    folders.clear();
    rootWatch = -1;
}

// Watches a folder below the root (or the root's sub-folders for "") and every folder under it. Items found in a
// folder that appeared are reported as created, since they may have been made before the watch was in place.
void FolderWatch::addTree(const std::string& relative, std::vector<Event>* created)
{
    const std::filesystem::path absolute = relative.empty() ? root : root / relative;
    if (!relative.empty()) {
        const int wd = inotify_add_watch(inotifyFd, absolute.c_str(), folderMask);
        if (wd < 0) {
            if ((errno == ENOSPC || errno == ENOMEM) && !reportedLimit) {
                reportedLimit = true;
                std::fprintf(stderr, "virelo: cannot watch more folders (inotify limit); some changes go unseen\n");
            }
            return;
        }
        folders[wd] = relative;
    }
    DIR* dir = ::opendir(absolute.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st = {};
            isDir = ::fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        entries.emplace_back(e->d_name, isDir);
    }
    ::closedir(dir);
    for (const auto& [name, isDir] : entries) {
        const std::string child = join(relative, name);
        if (created != nullptr)
            created->push_back({Change::Created, child, isDir});
        if (isDir)
            addTree(child, created);
    }
}

void FolderWatch::removeTree(const std::string& relative)
{
    for (auto it = folders.begin(); it != folders.end();) {
        if (it->first != rootWatch && isInside(it->second, relative)) {
            inotify_rm_watch(inotifyFd, it->first);
            it = folders.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatch::renameTree(const std::string& from, const std::string& to)
{
    for (auto& [wd, path] : folders)
        if (wd != rootWatch && isInside(path, from))
            path = to + path.substr(from.size());
}

} // namespace dispatch
