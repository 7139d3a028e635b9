#pragma once
// Watches a folder and every folder below it (inotify), adding watches as folders appear and dropping them as
// they go. Events are delivered in batches to a handler on a queue. Symbolic links to folders below the watched
// folder are not entered (the watched folder itself may be one).
//
// A watch made with MissingRoot::Await also follows the watched folder's own existence: while it is missing (at
// the start, or after it went) the nearest existing folder above it is watched for the next folder on the way to
// be made or moved in, so nothing runs until then; when the folder appears it is reported and watched.
#include "platform/dispatch/Dispatch.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
        RootGone,         // the watched folder itself was deleted or moved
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

    /// How many folders are watched now (not counting the folder above a missing watched folder).
    size_t watchedFolderCount() const;

    const std::filesystem::path& rootPath() const { return root; }

private:
    void run();
    void readEvents(std::vector<Event>& out);
    bool watchRoot(std::vector<Event>* created);
    void awaitRoot(std::vector<Event>* created);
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
    int ancestorWatch = -1;   // while the root is missing: the nearest existing folder above it
    std::string ancestorNext; // the name, in that folder, of the next folder on the way to the root
    std::thread thread;
    bool running = false;
    bool reportedLimit = false;
};

} // namespace dispatch
