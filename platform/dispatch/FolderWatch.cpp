#include "platform/dispatch/FolderWatch.h"

#include "platform/dispatch/CallGate.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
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

// A folder on the way to the root: names made, removed or moved in or out, and the folder itself going.
constexpr uint32_t wayMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// The kernel's own limit on the links one path may go through.
constexpr int kMaxLinksOnTheWay = 40;

std::string join(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// Reads every event the (non-blocking) inotify descriptor holds, in reads of up to `Size` bytes, and hands each to
// `each`.
template <size_t Size, typename Each> void readInotify(int fd, Each&& each)
{
    alignas(inotify_event) char buffer[Size];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t offset = 0; offset < got;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            each(ev);
        }
    }
}

bool isInside(const std::string& path, const std::string& folder)
{
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// Folder paths here are absolute and hold no link, so ".." is their textual parent.
std::string parentFolder(const std::string& folder)
{
    const size_t slash = folder.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

std::string childPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Where a path leads now, walked one name at a time as the kernel walks it. `names` collects the folders the
// walk went through with the names in them that matter: every link (it may be removed or replaced) and the first
// name that is missing or no folder (it may be made). Returns the folder, without links, the path leads to, or
// an empty string when it leads nowhere (a missing name, a broken link, a loop of links).
std::string walkToFolder(const std::filesystem::path& path, std::map<std::string, std::set<std::string>>& names)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    std::deque<std::string> rest;
    for (const auto& part : (ec ? path : absolute).relative_path())
        rest.push_back(part.string());
    std::string folder = "/";
    int links = 0;
    while (!rest.empty()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            folder = parentFolder(folder);
            continue;
        }
        const std::string next = childPath(folder, name);
        struct stat st = {};
        if (::lstat(next.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) {
            names[folder].insert(name);
            return {};
        }
        if (S_ISDIR(st.st_mode)) {
            folder = next;
            continue;
        }
        names[folder].insert(name);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(next.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target || ++links > kMaxLinksOnTheWay)
            return {};
        // The target's names come next; a relative target goes on from the link's folder, an absolute one from /.
        const std::filesystem::path to(std::string(target, static_cast<size_t>(length)));
        std::vector<std::string> parts;
        for (const auto& part : to.relative_path())
            parts.push_back(part.string());
        rest.insert(rest.begin(), parts.begin(), parts.end());
        if (to.is_absolute())
            folder = "/";
    }
    return folder;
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
    wayWatches.clear();
    rootWatch = -1;
    // The root and the folders below it (and those on the way to it) are watched before the thread starts, so
    // that nothing made after start() is missed. The mount table is opened first: a mount from then on is seen.
    if (inotifyFd >= 0 && stopFd >= 0) {
        if (missingRoot == MissingRoot::Await) {
            wayFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            mountFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (wayFd >= 0)
                follow(nullptr);
        } else {
            watchRoot(root, nullptr);
        }
    }
    if (inotifyFd < 0 || stopFd < 0 || (rootWatch < 0 && wayWatches.empty())) {
        for (const int fd : {inotifyFd, stopFd, wayFd, mountFd})
            if (fd >= 0)
                ::close(fd);
        inotifyFd = stopFd = wayFd = mountFd = rootWatch = -1;
        folders.clear();
        wayWatches.clear();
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
    for (const int fd : {inotifyFd, stopFd, wayFd, mountFd})
        if (fd >= 0)
            ::close(fd);
    inotifyFd = stopFd = wayFd = mountFd = rootWatch = -1;
    folders.clear();
    wayWatches.clear();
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
        // The mount table reports each change as POLLPRI (with POLLERR); a descriptor of -1 is left out by poll.
        pollfd fds[4] = {{inotifyFd, POLLIN, 0}, {wayFd, POLLIN, 0}, {mountFd, POLLPRI, 0}, {stopFd, POLLIN, 0}};
        const int n = ::poll(fds, 4, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (fds[3].revents & POLLIN) != 0)
            break;
        std::vector<Event> events;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!running)
                break;
            // The tree first: a root that went is reported before the way to the new one is looked at.
            bool lookAgain = false;
            readEvents(events, lookAgain);
            if (wayFd >= 0 && readWayEvents())
                lookAgain = true;
            if ((fds[2].revents & (POLLPRI | POLLERR)) != 0)
                lookAgain = true;
            if (lookAgain)
                follow(&events);
        }
        if (events.empty())
            continue;
        queue.async([g = gate, h = handler, events = std::move(events)] { g->run([&] { h(events); }); });
    }
}

// Reads what inotify has for the tree, keeps the folder table up to date and turns the records into events;
// `lookAgain` is set when the way to the root must be looked at again (MissingRoot::Await). Called with the
// mutex held.
void FolderWatch::readEvents(std::vector<Event>& out, bool& lookAgain)
{
    struct PendingMove {
        uint32_t cookie;
        std::string path;
    };
    std::vector<PendingMove> movedFolders; // folders moved away, waiting for their second half
    readInotify<64 * 1024>(inotifyFd, [&](const inotify_event* ev) {
        if ((ev->mask & IN_Q_OVERFLOW) != 0) {
            out.push_back({Change::Overflow, "", true});
            if (rootWatch >= 0)
                addTree("", nullptr); // pick up folders whose creation was lost
            if (missingRoot == MissingRoot::Await)
                lookAgain = true; // the root may have gone, or been replaced, meanwhile
            return;
        }
        const bool awaited = missingRoot == MissingRoot::Await;
        if ((ev->mask & IN_IGNORED) != 0 && !(awaited && ev->wd == rootWatch)) {
            folders.erase(ev->wd);
            return;
        }
        const auto folder = folders.find(ev->wd);
        if (folder == folders.end())
            return;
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
                lookAgain = true;
            }
            return;
        }
        if ((ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0)
            return; // a sub-folder's own record; its parent reports the change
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
    });
    // Folders moved out of the tree: their watches would go on reporting from outside.
    for (const auto& moved : movedFolders) {
        out.push_back({Change::Deleted, moved.path, true});
        removeTree(moved.path);
    }
}

// Reads what inotify has for the folders on the way to the root; true when a name that matters there changed or
// such a folder went, so that the way must be looked at again. Called with the mutex held.
bool FolderWatch::readWayEvents()
{
    bool changed = false;
    readInotify<16 * 1024>(wayFd, [&](const inotify_event* ev) {
        if ((ev->mask & IN_Q_OVERFLOW) != 0) {
            changed = true;
            return;
        }
        const auto watched = wayWatches.find(ev->wd);
        if (watched == wayWatches.end())
            return; // a watch dropped since
        if ((ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0 ||
            (ev->len > 0 && watched->second.count(ev->name) != 0))
            changed = true;
        if ((ev->mask & IN_IGNORED) != 0)
            wayWatches.erase(watched); // the folder went, or its file system was unmounted
    });
    return changed;
}

// Watches `folder` as the root, and every folder under it; when `created` is given (the root appeared while the
// watch ran), reports the root and what it holds as created. Called with the mutex held.
bool FolderWatch::watchRoot(const std::filesystem::path& folder, std::vector<Event>* created)
{
    // Without MissingRoot::Await the root itself may be a link to a folder elsewhere (a Music folder on another
    // disk), followed once; with it the root is where the way to it leads. Links below it are not followed.
    const uint32_t mask = missingRoot == MissingRoot::Await ? folderMask : folderMask & ~IN_DONT_FOLLOW;
    const int wd = inotify_add_watch(inotifyFd, folder.c_str(), mask);
    if (wd < 0)
        return false;
    // Looked at after the watch is in place: a folder that replaces this one later is reported by the watch.
    struct stat st = {};
    if (::stat(folder.c_str(), &st) != 0)
        st = {};
    rootWatch = wd;
    watchedRoot = folder;
    rootDevice = st.st_dev;
    rootInode = st.st_ino;
    folders[wd] = "";
    if (created != nullptr)
        created->push_back({Change::RootCreated, "", true});
    addTree("", created);
    return true;
}

// Looks where the root's path leads now (MissingRoot::Await) and watches the folders on the way for the names
// that matter. When it leads to another folder than the one watched (the root was made, removed or moved, a link
// on the way changed, a file system was mounted or unmounted), the old one is reported gone and its watches
// dropped, and the new one is reported created, with what it holds, and watched. Called with the mutex held.
void FolderWatch::follow(std::vector<Event>* out)
{
    // The way may change between a look and the watches on it: look again once they are in place (a few times).
    WayNames way;
    std::string folder = walkToFolder(root, way);
    for (int attempt = 0; attempt < 8; ++attempt) {
        watchWay(way);
        WayNames again;
        const std::string found = walkToFolder(root, again);
        const bool same = found == folder && again == way;
        folder = found;
        way = std::move(again);
        if (same)
            break;
    }
    if (rootWatch >= 0) {
        struct stat st = {};
        if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && st.st_dev == rootDevice && st.st_ino == rootInode) {
            watchedRoot = folder; // the same folder, perhaps reached another way
            return;
        }
        if (out != nullptr)
            out->push_back({Change::RootGone, "", true});
        dropAllWatches();
    }
    if (folder.empty() || watchRoot(folder, out))
        return;
    // A folder that cannot be watched: wait for another one in its place.
    way[parentFolder(folder)].insert(std::filesystem::path(folder).filename().string());
    watchWay(std::move(way));
}

// Watches each folder of `way` for its names, and drops the watches of folders no longer on the way. A folder
// that cannot be watched is watched from the folder above it, for its name. Called with the mutex held.
void FolderWatch::watchWay(WayNames way)
{
    std::map<int, std::set<std::string>> placed;
    for (auto& [wayFolder, names] : way) {
        std::string folder = wayFolder;
        for (;;) {
            const int wd = inotify_add_watch(wayFd, folder.c_str(), wayMask);
            if (wd >= 0) {
                placed[wd].insert(names.begin(), names.end());
                break;
            }
            if (folder == "/")
                break;
            names = {std::filesystem::path(folder).filename().string()};
            folder = parentFolder(folder);
        }
    }
    for (const auto& [wd, names] : wayWatches)
        if (placed.count(wd) == 0)
            inotify_rm_watch(wayFd, wd);
    wayWatches = std::move(placed);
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
    const std::filesystem::path absolute = relative.empty() ? watchedRoot : watchedRoot / relative;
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
