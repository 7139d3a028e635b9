#pragma once
// Watches a folder and every folder below it (inotify), adding watches as folders appear and dropping them as
// they go. Events are delivered in batches to a handler on a queue. Symbolic links to folders are not entered.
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
        Overflow          // events were lost; the whole tree should be looked at again
    };

    struct Event {
        Change change;
        std::string path; // relative to the watched folder, '/'-separated; empty for the folder itself
        bool isDirectory;
    };

    using Handler = std::function<void(const std::vector<Event>& events)>;

    FolderWatch(std::filesystem::path root, Queue& queue, Handler handler);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    /// Watches the folder and every folder below it and starts the reading thread. False when the folder
    /// cannot be watched (or the watch already runs).
    bool start();

    /// Stops watching and joins the reading thread. After it returns no handler call is running (unless stop
    /// is called from the handler) and none starts.
    void stop();

    bool isRunning() const;

    /// How many folders are watched now.
    size_t watchedFolderCount() const;

    const std::filesystem::path& rootPath() const { return root; }

private:
    void run();
    void readEvents(std::vector<Event>& out);
    void addTree(const std::string& relative, std::vector<Event>* created);
    void removeTree(const std::string& relative);
    void renameTree(const std::string& from, const std::string& to);
    std::string pathForWatch(int wd) const;

    const std::filesystem::path root;
    Queue& queue;
    Handler handler;
    std::shared_ptr<CallGate> gate;
    mutable std::mutex mutex;
    std::map<int, std::string> folders; // watch descriptor -> folder relative to root
    int inotifyFd = -1;
    int stopFd = -1;
    int rootWatch = -1;
    std::thread thread;
    bool running = false;
    bool reportedLimit = false;
};

} // namespace dispatch
