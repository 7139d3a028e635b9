#pragma once
// A Documents library of short WAV files for the host's tests, the host built as the application builds it (the
// settings controller, the device manager on a capture route paced fast, the host), and helpers that list songs,
// count notifications and pump the main queue.
#include "app/host/VRLHost.h"

#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongQuery.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/engine/player/audiodevice/DeviceTestSupport.h"
#include "tests/support/WavWriter.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace hosttest
{

/// Frame `frame` of the left channel of writeToneWav's file: a sine of half the full scale of `bits`.
inline int32_t toneSample(int bits, double rate, double frequency, size_t frame)
{
    const double full = std::ldexp(1.0, bits - 1) - 1.0;
    return static_cast<int32_t>(
        std::lround(0.5 * std::sin(2.0 * M_PI * frequency * static_cast<double>(frame) / rate) * full));
}

/// A 2-channel WAV of a sine (left, toneSample) and its half (right), with the given items of an INFO list ("INAM"
/// title, "IART" artist, "IPRD" album) when there are any.
inline void writeToneWav(const std::filesystem::path& path, int bits, double rate, double seconds, double frequency,
                         const std::vector<std::pair<std::string, std::string>>& info = {})
{
    const size_t frames = static_cast<size_t>(rate * seconds);
    std::vector<int32_t> samples(frames * 2);
    const double full = std::ldexp(1.0, bits - 1) - 1.0;
    for (size_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
        samples[2 * i] = toneSample(bits, rate, frequency, i);
        samples[2 * i + 1] = static_cast<int32_t>(std::lround(0.5 * v * full));
    }
    testsupport::WavFmt fmt;
    fmt.channels = 2;
    fmt.sampleRate = static_cast<uint32_t>(rate);
    fmt.bitsPerSample = static_cast<uint16_t>(bits);
    const testsupport::Bytes data = testsupport::packPcmLE(samples, bits);
    const testsupport::Bytes bytes = info.empty() ? testsupport::makeWav(fmt, data)
                                                  : testsupport::RiffWriter()
                                                        .chunk("fmt ", testsupport::makeFmtChunkData(fmt))
                                                        .chunk("LIST", testsupport::makeInfoListData(info))
                                                        .chunk("data", data)
                                                        .bytes();
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(testsupport::writeFile(path, bytes.data(), bytes.size()));
}

/// Counts the posts of the given notifications on the default centre. Posts may come from several threads at
/// once (work on the global queues), so the log keeps its counts under a lock.
class NotificationLog
{
public:
    explicit NotificationLog(const std::vector<std::string>& names)
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        for (const std::string& name : names) {
            observers.emplace_back(center,
                                   center.addObserver(name, [this](const std::string& n, const void*, const auto&) {
                                       std::lock_guard<std::mutex> lock(mutex);
                                       ++counts[n];
                                       names_.push_back(n);
                                   }));
        }
    }
    ~NotificationLog() { observers.clear(); } // no post reaches the log while it goes
    int count(const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = counts.find(name);
        return found == counts.end() ? 0 : found->second;
    }
    /// The posts so far, in order.
    std::vector<std::string> order() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return names_;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        counts.clear();
        names_.clear();
    }

private:
    mutable std::mutex mutex;
    std::map<std::string, int> counts;
    std::vector<std::string> names_;
    std::vector<platform::ScopedObserver> observers;
};

/// The songs (file paths) that started playing, in order, as the host's notices tell it however late the main queue
/// delivers them: the song of a track notice queued while the host played, or the song of the last track notice
/// when a status notice tells the host began to play. Main thread (the host posts from the main queue).
class StartedSongs
{
public:
    using UserInfo = platform::NotificationCenter::UserInfo;

    StartedSongs()
    {
        auto& center = platform::NotificationCenter::defaultCenter();
        observers.emplace_back(center, center.addObserver(VRLHost::curPlayTrackChangedNotification,
                                                          [this](const std::string&, const void*,
                                                                 const UserInfo& info) { trackChanged(info); }));
        observers.emplace_back(center,
                               center.addObserver(VRLHost::playerStatusChangedNotification,
                                                  [this](const std::string&, const void*, const UserInfo& info) {
                                                      if (playing(info))
                                                          start();
                                                  }));
    }
    StartedSongs(const StartedSongs&) = delete;
    StartedSongs& operator=(const StartedSongs&) = delete;

    const std::vector<std::string>& paths() const { return started; }
    /// paths() with each run of the same song counted once (a move to another song may announce the current song
    /// again first).
    std::vector<std::string> songs() const
    {
        std::vector<std::string> runs = started;
        runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
        return runs;
    }

private:
    static bool playing(const UserInfo& info)
    {
        const auto found = info.find(VRLHost::playingKey);
        return found != info.end() && found->second == "1";
    }
    void trackChanged(const UserInfo& info)
    {
        const auto path = info.find(VRLHost::curPlayTrackPathKey);
        unstarted = path != info.end() ? path->second : std::string();
        if (playing(info))
            start();
    }
    void start()
    {
        if (!unstarted.empty())
            started.push_back(unstarted);
        unstarted.clear();
    }

    std::vector<std::string> started;
    std::string unstarted; ///< the current song while it has not started playing
    std::vector<platform::ScopedObserver> observers;
};

/// The host's notices that a song's data ended before its end, as they come: the file each names, where its data
/// ended and its stated length, in seconds.
class DataEndNotices
{
public:
    struct Notice {
        std::string path;
        double seconds = 0.0;
        double length = 0.0;
    };

    DataEndNotices()
        : observer(platform::NotificationCenter::defaultCenter(),
                   platform::NotificationCenter::defaultCenter().addObserver(
                       VRLHost::songDataEndedEarlyNotification,
                       [this](const std::string&, const void*, const platform::NotificationCenter::UserInfo& info) {
                           auto text = [&info](const char* key) {
                               const auto found = info.find(key);
                               return found != info.end() ? found->second : std::string();
                           };
                           notices.push_back({text(VRLHost::dataEndedPathKey),
                                              std::atof(text(VRLHost::dataEndedSecondsKey).c_str()),
                                              std::atof(text(VRLHost::dataEndedLengthKey).c_str())});
                       }))
    {
    }
    DataEndNotices(const DataEndNotices&) = delete;
    DataEndNotices& operator=(const DataEndNotices&) = delete;

    std::vector<Notice> notices;

private:
    platform::ScopedObserver observer;
};

/// Runs the main queue until done() holds or the time is up.
template <typename Done> bool pumpUntil(Done done, double seconds = 10.0)
{
    return dispatch::runMainQueueUntil(done, seconds);
}

/// Runs what is queued on the main queue now (and the timer for a moment).
inline void pump(double seconds = 0.06)
{
    dispatch::runMainQueueUntil([] { return false; }, seconds);
}

/// The library of the suite: shared by its tests, made once.
class Library
{
public:
    Library()
    {
        monitor = std::make_unique<VRLDocumentsFileMonitor>();
        library = std::make_unique<HighResolutionSongLibrary>(*monitor);
        HighResolutionSongLibrary::setSharedInstanceForTesting(library.get());
    }
    ~Library() { HighResolutionSongLibrary::setSharedInstanceForTesting(nullptr); }
    void scan()
    {
        monitor->setSettleDelay(0.0); // the files were just written, and are complete
        monitor->loadAudioFiles();
        library->parse();
    }
    HighResolutionSongLibrary& get() { return *library; }

private:
    std::unique_ptr<VRLDocumentsFileMonitor> monitor;
    std::unique_ptr<HighResolutionSongLibrary> library;
};

/// The identifier a screen passes for a song of the library.
inline VRLSongIdentifier songEntry(const std::string& path, uint8_t listType = VRLSongListTypeSongs)
{
    VRLSongIdentifier id;
    id.isEmpty = false;
    id.filePath = path;
    id.playlistInfo.isEmpty = false;
    id.playlistInfo.songListType = listType;
    SongPropertyPtr song = HighResolutionSongLibrary::sharedInstance().queryOneSong(SongQuery::initWithFilePath(path));
    if (song != nullptr)
        id.songID = song->identifier();
    return id;
}

inline std::vector<VRLSongIdentifier> songEntries(const std::vector<std::string>& paths,
                                                  uint8_t listType = VRLSongListTypeSongs)
{
    std::vector<VRLSongIdentifier> list;
    for (const std::string& path : paths)
        list.push_back(songEntry(path, listType));
    return list;
}

/// The song ids of a list, in its order.
inline std::vector<uint64_t> songIdsOf(const std::vector<VRLSongIdentifier>& songs)
{
    std::vector<uint64_t> ids;
    for (const VRLSongIdentifier& song : songs)
        ids.push_back(song.songID);
    return ids;
}

/// The host and what it needs, built per test on a capture route (or a test PCM) paced 32x.
class HostRig
{
public:
    HostRig() { VRLSettingDataManager::resetSharedManagerForTesting(); }
    ~HostRig() { down(); }

    VRLHost& up()
    {
        settings = VRLSettingController::createInstance();
        host = VRLHost::acquireInstance();
        settings->load();
        return *host;
    }
    void down()
    {
        if (host != nullptr) {
            VRLHost::releaseInstance();
            host = nullptr;
        }
        VRLAudioDeviceManager::deleteInstance();
        VRLSettingController::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
        pump(0.02); // queued blocks of the host run (and do nothing) now
    }

    devicetest::SessionRoute route{32.0};
    VRLSettingController* settings = nullptr;
    VRLHost* host = nullptr;
};

/// A suite over one Documents library that Derived::writeDocuments(folder) fills once.
template <class Derived> class LibrarySuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sandbox = new testsupport::XdgSandbox();
        Derived::writeDocuments(sandbox->documents());
        library = new Library();
        library->scan();
    }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
        delete sandbox;
        sandbox = nullptr;
    }

    static inline testsupport::XdgSandbox* sandbox = nullptr;
    static inline Library* library = nullptr;
};

/// A library suite in which each test gets fresh user defaults and a host rig on the capture route.
template <class Derived> class HostSuite : public LibrarySuite<Derived>
{
protected:
    using LibrarySuite<Derived>::sandbox;
    using LibrarySuite<Derived>::library;

    void SetUp() override
    {
        sandbox->clearUserDefaults();
        rig.route.capture();
    }

    HostRig rig;
};

} // namespace hosttest
