#pragma once
// Watches a folder and every folder below it (inotify), adding watches as folders appear and dropping them as
// they go. Events are delivered in batches to a handler on a queue. Symbolic links to folders below the watched
// folder are not entered (the watched folder itself may be one).
//
// A watch made with MissingRoot::Await also follows where the watched folder's path leads, walked one name at a
// time as the kernel walks it: while it leads nowhere (at the start, or after the folder went) the nearest
// existing folder on the way is watched for the next name to be made or moved in, so nothing runs until then;
// every link on the way (the folder itself, a folder above it, a link to a link) is watched in its own folder for
// being removed or replaced, and a missing link target is waited for like a missing folder; the mount table is
// watched too (inotify reports no mount), so a file system mounted or unmounted on or above the folder is seen.
// Whenever the path comes to lead to another folder than the watched one, the old one is reported gone and the
// new one created, with what it holds.
#include "platform/dispatch/Dispatch.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace dispatch
{

class CallGate;

class FolderWatch
{
public:
    enum class Change {
        Created,          // a file or folder appeared (also moved in from outside the tree)
        Deleted,          // a file or folder went (also moved out of the tree)
        Modified,         // a file's content changed
        ClosedAfterWrite, // a writer closed a file
        MovedFrom,        // first half of a rename inside the tree
        MovedTo,          // second half of a rename inside the tree
        Attributes,       // permissions, times or links changed
        RootGone,         // the watched folder itself was deleted, moved or unmounted, or its path leads elsewhere now
        RootCreated,      // the watched folder appeared (MissingRoot::Await); its contents follow as Created
        Overflow          // events were lost; the whole tree should be looked at again
    };

    struct Event {
        Change change;
        std::string path; // relative to the watched folder, '/'-separated; empty for the folder itself
        bool isDirectory;
    };

    using Handler = std::function<void(const std::vector<Event>& events)>;

    enum class MissingRoot {
        Fail, // start() fails when the folder is missing; after RootGone nothing more is reported
        Await // the folder may be missing, and may go and come back (see above)
    };

    FolderWatch(std::filesystem::path root, Queue& queue, Handler handler, MissingRoot missingRoot = MissingRoot::Fail);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    /// Watches the folder and every folder below it and starts the reading thread. False when the folder
    /// cannot be watched (or the watch already runs); with MissingRoot::Await a missing folder is waited for,
    /// and false means that no folder above it can be watched either.
    bool start();

    /// Stops watching and joins the reading thread. After it returns no handler call is running (unless stop
    /// is called from the handler) and none starts.
    void stop();

    bool isRunning() const;

    /// How many folders are watched now (not counting the folders on the way to the watched folder).
    size_t watchedFolderCount() const;

    const std::filesystem::path& rootPath() const { return root; }

private:
    /// Folders on the way to the root (without links) -> the names in them that the way goes through and that
    /// matter: every link, and the first missing name.
    using WayNames = std::map<std::string, std::set<std::string>>;

    void run();
    void readEvents(std::vector<Event>& out, bool& lookAgain);
    bool readWayEvents();
    bool watchRoot(const std::filesystem::path& folder, std::vector<Event>* created);
    void follow(std::vector<Event>* out);
    void watchWay(WayNames way);
    void dropAllWatches();
    void addTree(const std::string& relative, std::vector<Event>* created);
    void removeTree(const std::string& relative);
    void renameTree(const std::string& from, const std::string& to);
    std::string pathForWatch(int wd) const;

    const std::filesystem::path root;
    Queue& queue;
    Handler handler;
    const MissingRoot missingRoot;
    std::shared_ptr<CallGate> gate;
    mutable std::mutex mutex;
    std::map<int, std::string> folders; // watch descriptor -> folder relative to root
    int inotifyFd = -1;
    int stopFd = -1;
    int rootWatch = -1;
    std::filesystem::path watchedRoot; // the folder the tree's watches are on: root, or where its path leads
    std::uint64_t rootDevice = 0;      // its identity, to tell another folder at the same place
    std::uint64_t rootInode = 0;
    // MissingRoot::Await: the folders on the way to the root (their own inotify instance, so that their watches
    // never share a descriptor and mask with the tree's) and the mount table.
    int wayFd = -1;
    int mountFd = -1;
    std::map<int, std::set<std::string>> wayWatches; // watch descriptor -> the names that matter in that folder
    std::thread thread;
    bool running = false;
    bool reportedLimit = false;
};

} // namespace dispatch
