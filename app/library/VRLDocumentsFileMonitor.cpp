#include "app/library/VRLDocumentsFileMonitor.h"

#include "app/library/VRLApplicationPaths.h"
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "platform/dispatch/CallGate.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{

int64_t nanosecondsOf(const timespec& t)
{
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t nowNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanosecondsOf(t);
}

// The real path of an existing item, or empty.
std::string realPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool isInsideFolder(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

} // namespace

VRLDocumentsFileMonitor::VRLDocumentsFileMonitor()
{
    setupInstance();
}

VRLDocumentsFileMonitor::~VRLDocumentsFileMonitor()
{
    stopMonitor();
    gate->close(); // waits for a scan or event handler that is running, and stops later ones
}

VRLDocumentsFileMonitor& VRLDocumentsFileMonitor::sharedInstance()
{
    static VRLDocumentsFileMonitor* instance = new VRLDocumentsFileMonitor(); // never released
    return *instance;
}

std::vector<std::string> VRLDocumentsFileMonitor::audioFileExtensions()
{
    return {"wav", "bwf", "aif", "aiff", "aifc", "dsf", "wsd", "dff", "flac", "fla", "mp3", "m4a", "mp4", "aac"};
}

bool VRLDocumentsFileMonitor::supportsFile(const std::string& path)
{
    // The extension of the last path component only: "x.flac/" and "dir.wav/name" have none of their own.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return false;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto supported = audioFileExtensions();
    return std::find(supported.begin(), supported.end(), extension) != supported.end();
}

bool VRLDocumentsFileMonitor::readsFile(const std::string& path)
{
    if (!supportsFile(path))
        return false;
    const std::unique_ptr<CAudioFileReadBase> reader(
        createAudioFileRead(juce::String::fromUTF8(path.c_str()).toWideCharPointer()));
    return reader != nullptr;
}

void VRLDocumentsFileMonitor::setupInstance()
{
    audioFiles.clear();
    m = std::make_shared<std::recursive_mutex>();
    monitoring = false;
    if (!gate)
        gate = std::make_shared<dispatch::CallGate>();
}

void VRLDocumentsFileMonitor::startMonitor()
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    if (monitoring)
        return;
    monitoring = true;
    queue = &dispatch::globalQueue();
    // Events are handled on the global queue, in the order they happened (a close after a write must stay last).
    if (!eventQueue)
        eventQueue = dispatch::createSerialQueue("VRLDocumentsFileMonitor.events", queue);
    startWatchLocked();
    queue->async([this, g = gate] { g->run([&] { fetch(); }); });
}

void VRLDocumentsFileMonitor::startWatchLocked()
{
    source = std::make_unique<dispatch::FolderWatch>(
        VRLApplicationPaths::documentsDirectory(), *eventQueue,
        [this, g = gate](const std::vector<dispatch::FolderWatch::Event>& events) {
            g->run([&] { handleEvents(events); });
        });
    // When the folder cannot be watched no change is seen; the first scan still runs.
    source->start();
}

// The Documents folder itself was deleted or moved away: watch the one that is there now (made afresh when
// missing) and look at it again.
void VRLDocumentsFileMonitor::rewatch()
{
    std::unique_ptr<dispatch::FolderWatch> old;
    {
        std::lock_guard<std::recursive_mutex> lock(*m);
        if (!monitoring)
            return;
        old = std::move(source);
        startWatchLocked();
    }
    old->stop();
    scheduleScan();
}

void VRLDocumentsFileMonitor::stopMonitor()
{
    dispatch::FolderWatch* watch = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(*m);
        if (!monitoring)
            return;
        monitoring = false;
        watch = source.get();
    }
    // The watch object stays until a new start replaces it.
    watch->stop();
}

void VRLDocumentsFileMonitor::handleEvents(const std::vector<dispatch::FolderWatch::Event>& events)
{
    bool rootGone = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        for (const auto& e : events) {
            rootGone = rootGone || e.change == dispatch::FolderWatch::Change::RootGone;
            if (e.change == dispatch::FolderWatch::Change::ClosedAfterWrite)
                closedAfterWrite.insert(e.path);
            else if (e.change == dispatch::FolderWatch::Change::Modified ||
                     e.change == dispatch::FolderWatch::Change::Deleted ||
                     e.change == dispatch::FolderWatch::Change::MovedFrom)
                closedAfterWrite.erase(e.path);
        }
    }
    if (rootGone) // not from inside the watch's own handler
        queue->async([this, g = gate] { g->run([&] { rewatch(); }); });
    scheduleScan();
}

// One scan a settle delay after the last change: the timer is set once per burst and, when it fires early
// because more changes came, set again for the rest of the delay.
void VRLDocumentsFileMonitor::scheduleScan()
{
    double delay = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        lastChange = std::chrono::steady_clock::now();
        if (scanPending)
            return;
        scanPending = true;
        delay = settle;
    }
    dispatch::mainQueue().after(delay, [this, g = gate] { g->run([&] { scanTimerFired(); }); });
}

void VRLDocumentsFileMonitor::scanTimerFired()
{
    double remaining = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        const std::chrono::duration<double> quiet = std::chrono::steady_clock::now() - lastChange;
        remaining = settle - quiet.count();
        if (remaining <= 0)
            scanPending = false;
    }
    if (remaining > 0) {
        dispatch::mainQueue().after(remaining, [this, g = gate] { g->run([&] { scanTimerFired(); }); });
        return;
    }
    fetch();
}

void VRLDocumentsFileMonitor::loadAudioFiles()
{
    std::lock_guard<std::mutex> scanLock(scanMutex);
    const std::string documents = VRLApplicationPaths::documentsDirectory();
    const std::string realDocuments = documents.empty() ? std::string() : realPath(documents);
    auto& fileManager = platform::FileManager::defaultManager();
    const auto subpaths = documents.empty() ? std::nullopt : fileManager.subpathsOfDirectoryAtPath(documents);

    std::set<std::string> closed;
    double settleSeconds = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        closed = closedAfterWrite;
        settleSeconds = settle;
    }
    const int64_t now = nowNanoseconds();
    const int64_t settleNs = static_cast<int64_t>(settleSeconds * 1e9);
    // Files already there at the first scan have had no chance of a second look or a close event: those not
    // written to for a settle delay count as complete.
    const bool firstScan = !scannedBefore;
    scannedBefore = true;

    std::vector<std::string> list;
    std::map<std::string, Signature> look;
    bool unsettled = false;
    for (const auto& relative : subpaths.value_or(std::vector<std::string>{})) {
        if (!supportsFile(relative))
            continue;
        const std::string absolute = documents + "/" + relative;
        struct stat st = {};
        if (::lstat(absolute.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            // A link counts only when it leads to a regular file inside Documents.
            if (::stat(absolute.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                !isInsideFolder(realPath(absolute), realDocuments))
                continue;
        } else if (!S_ISREG(st.st_mode)) {
            continue; // folders named like audio files, devices, sockets
        }
        if (st.st_size == 0)
            continue;
        const Signature signature{static_cast<uint64_t>(st.st_size), nanosecondsOf(st.st_mtim),
                                  static_cast<uint64_t>(st.st_ino)};
        look[relative] = signature;
        const auto before = lastLook.find(relative);
        const int64_t age = now - signature.modified;
        const bool settled = settleNs == 0 || closed.count(relative) > 0 ||
                             (before != lastLook.end() && before->second == signature) ||
                             (firstScan && age >= settleNs);
        if (settled)
            list.push_back(relative);
        else
            unsettled = true;
    }
    lastLook = std::move(look);
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        for (const auto& path : closed)
            closedAfterWrite.erase(path);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(*m);
        audioFiles = std::move(list);
    }
    if (unsettled)
        scheduleScan(); // look again once the files stop changing
    excludeFromBackup();
}

void VRLDocumentsFileMonitor::fetch()
{
    loadAudioFiles();
    platform::NotificationCenter::defaultCenter().post(documentsChangedNotification);
}

void VRLDocumentsFileMonitor::reload()
{
    loadAudioFiles();
    platform::NotificationCenter::defaultCenter().post(documentsRefreshedNotification);
}

std::vector<std::string> VRLDocumentsFileMonitor::retrieve() const
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return audioFiles;
}

void VRLDocumentsFileMonitor::excludeFromBackup()
{
    // No backup service exists on this platform, so there is nothing to exclude from.
}

bool VRLDocumentsFileMonitor::isMonitoring() const
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return monitoring;
}

dispatch::Queue* VRLDocumentsFileMonitor::dispatchQueue() const
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return queue;
}

const dispatch::FolderWatch* VRLDocumentsFileMonitor::dispatchSource() const
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return source.get();
}

void VRLDocumentsFileMonitor::setSettleDelay(double seconds)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    settle = std::max(0.0, seconds);
}

double VRLDocumentsFileMonitor::settleDelay() const
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return settle;
}
