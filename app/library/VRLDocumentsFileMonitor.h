#pragma once
// Keeps the list of supported audio files under the Documents folder (paths relative to it), watches the folder
// tree and announces each new list with "VRLDocumentsChanged" (after a change or `fetch`) or
// "VRLDocumentsRefreshed" (`reload`), on the default notification centre, on the thread that scanned.
//
// A file joins the list only when it is complete: a regular file (or a symbolic link to one inside Documents)
// that is not empty and that its writer has closed, or whose size and modification time did not change between
// two looks (at the first scan: that was last modified longer than the settle delay ago). Changes are gathered:
// one scan runs on the main queue a settle delay (2 s) after the last change of a burst, and again a settle delay
// later while files are still changing.
#include "platform/dispatch/Dispatch.h"
#include "platform/dispatch/FolderWatch.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace dispatch
{
class CallGate;
}

class VRLDocumentsFileMonitor
{
public:
    static constexpr const char* documentsChangedNotification = "VRLDocumentsChanged";
    static constexpr const char* documentsRefreshedNotification = "VRLDocumentsRefreshed";

    VRLDocumentsFileMonitor();
    ~VRLDocumentsFileMonitor();
    VRLDocumentsFileMonitor(const VRLDocumentsFileMonitor&) = delete;
    VRLDocumentsFileMonitor& operator=(const VRLDocumentsFileMonitor&) = delete;

    /// The one monitor of the process, made on first use and never released.
    static VRLDocumentsFileMonitor& sharedInstance();

    /// The 14 supported extensions, lower case (AIFF-C files also under "aifc").
    static std::vector<std::string> audioFileExtensions();
    /// True when the path's last extension, lower-cased, is a supported one.
    static bool supportsFile(const std::string& path);
    /// True when the library can read the file: its extension is supported and a reader opens it, as the library
    /// opens a new file (a file that only bears an audio file's name is refused). Reads the file's header, so it is
    /// asked off the main thread except for a single file.
    static bool readsFile(const std::string& path);

    void setupInstance();
    /// Starts the folder watch and a first scan on the global queue; does nothing when already monitoring.
    void startMonitor();
    /// Stops the folder watch; does nothing when not monitoring.
    void stopMonitor();
    /// One scan of the folder; replaces the list.
    void loadAudioFiles();
    /// Scans, then posts "VRLDocumentsChanged" on this thread.
    void fetch();
    /// Scans, then posts "VRLDocumentsRefreshed" on this thread.
    void reload();
    /// A copy of the list.
    std::vector<std::string> retrieve() const;
    /// Marks every item under Documents as excluded from backup. There is no backup service here: nothing to do.
    void excludeFromBackup();

    bool isMonitoring() const;
    dispatch::Queue* dispatchQueue() const;
    const dispatch::FolderWatch* dispatchSource() const;

    /// Seconds between the last change of a burst and the scan (2 by default; tests use less). With 0 every
    /// regular, non-empty file counts as complete at once.
    void setSettleDelay(double seconds);
    double settleDelay() const;

private:
    struct Signature {
        uint64_t size = 0;
        int64_t modified = 0; // ns since the epoch
        uint64_t inode = 0;
        bool operator==(const Signature&) const = default;
    };

    void startWatchLocked();
    void rewatch();
    void handleEvents(const std::vector<dispatch::FolderWatch::Event>& events);
    void scheduleScan();
    void scanTimerFired();

    std::shared_ptr<std::recursive_mutex> m; // guards audioFiles and the watch fields
    bool monitoring = false;
    dispatch::Queue* queue = nullptr;
    std::shared_ptr<dispatch::Queue> eventQueue;
    std::unique_ptr<dispatch::FolderWatch> source;
    std::vector<std::string> audioFiles;

    std::shared_ptr<dispatch::CallGate> gate; // closed by the destructor: queued tasks then do nothing
    std::mutex scanMutex;                     // one scan at a time; guards lastLook and scannedBefore
    std::map<std::string, Signature> lastLook;
    bool scannedBefore = false;
    mutable std::mutex stateMutex; // guards the fields below
    std::set<std::string> closedAfterWrite;
    std::chrono::steady_clock::time_point lastChange;
    bool scanPending = false;
    double settle = 2.0;
};
