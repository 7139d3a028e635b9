#include "app/host/VRLHost.h"

#include "engine/player/players/CAudioFilePlayerBase.h"
#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"
#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"

#include "app/library/AlbumQuery.h"
#include "app/library/DocumentsRelativePath.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongQuery.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/services/VRLCloudReporter.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/services/VRLPlayedSongHistory.h"
#include "app/library/VRLArtworkRetriever.h"
#include "app/library/VRLSongInfo.h"

#include "engine/player/audiodevice/DeviceModel.h"
#include "platform/dispatch/Dispatch.h"
#include "engine/dsp/dynamics/CDynamicControl.h"
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/util/DsdHelpers.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "platform/audiofile/UrlAsset.h"
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaItemCollection.h"
#include "platform/mediaplayer/MPMediaPropertyPredicate.h"
#include "platform/mediaplayer/MPMediaQuery.h"
#include "platform/mediaplayer/MediaAssetURL.h"
#include "platform/session/AudioSession.h"
#include "engine/foundation/song/CGaplessSongRead.h"
#include "engine/foundation/song/TrackInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

namespace
{

// The holder: one host, counted by acquire and release.
std::recursive_mutex& holderMutex()
{
    static std::recursive_mutex m;
    return m;
}
VRLHost* holderInstance = nullptr;
int holderCount = 0;

constexpr double kProbeRates[] = {44100, 48000, 88200, 96000, 176400, 192000, 352800, 705600};
constexpr int kMutePollMs = 50;
constexpr int kMutePollLimitMs = 1000;
constexpr int kEqBands = 10;

std::wstring widen(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.c_str()).toWideCharPointer();
}

/// Opens a file with the reader factory; null when no reader takes it.
std::unique_ptr<CAudioFileReadBase> openReader(const std::string& path)
{
    if (path.empty())
        return nullptr;
    return std::unique_ptr<CAudioFileReadBase>(createAudioFileRead(widen(path)));
}

bool canOpen(const std::string& path)
{
    return openReader(path) != nullptr;
}

/// The media-library item of a song identifier (resolved by its persistent identifier), or null.
std::shared_ptr<const MPMediaItem> mediaItemOf(const VRLSongIdentifier& song)
{
    return VRLSongInfo(song).mediaItem();
}

/// True when the media item's asset has a first audio track with a stream description.
bool mediaAssetHasAudio(const std::string& assetURL)
{
    std::string path;
    if (!mediaplayer::resolveAssetURL(assetURL, path))
        return false;
    const auto tracks = audiofile::urlAssetTracks("file://" + path);
    if (tracks.empty() || tracks.front().mediaType != audiofile::kMediaTypeAudio)
        return false;
    return !tracks.front().formatDescriptions.empty();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Holder

VRLHost* VRLHost::acquireInstance()
{
    std::lock_guard<std::recursive_mutex> lock(holderMutex());
    if (holderCount == 0 && holderInstance == nullptr)
        holderInstance = new VRLHost();
    ++holderCount;
    return holderInstance;
}

void VRLHost::releaseInstance()
{
    std::lock_guard<std::recursive_mutex> lock(holderMutex());
    if (holderCount <= 0)
        return;
    if (--holderCount == 0 && holderInstance != nullptr) {
        delete holderInstance;
        holderInstance = nullptr;
    }
}

VRLHost* VRLHost::getInstance()
{
    return holderInstance;
}

// ---------------------------------------------------------------------------------------------------------------
// Lifetime

VRLHost::VRLHost() : deviceManager(VRLAudioDeviceManager::getInstance()), aliveToken(std::make_shared<VRLHost*>(this))
{
    pcmPlayer = std::make_unique<CAudioFilePlayerPcmOutputX>(2, this);
    pcmPlayer->addListener(this);
    dsdPlayer = std::make_unique<CAudioFilePlayerDsdOutputX>(2, this);
    dsdPlayer->addListener(this);
    outputMode.store(0, std::memory_order_release);
    applyContinuousPlay();
    songReader = std::make_unique<CGaplessSongRead>();
    songReader->setOutputChannelCount(2);

    VRLSettingController::setHostState(this);
    VRLSampleRateList::setHost(this);

    if (juce::AudioIODevice* device = deviceManager->getCurrentDevice(); device != nullptr &&
                                                                          deviceManager->isDeviceStarted())
        deviceAboutToStart(device);
    deviceManager->setProcessor(this);
    deviceManager->addListener(this);
    probeHardwareSampleRates();
    startTimer(kTimerPeriodMs);
    notificationReceiver = std::make_unique<VRLHostNotificationReceiver>(*this);
}

VRLHost::~VRLHost()
{
    notificationReceiver.reset();
    stopTimer();
    aliveToken.reset(); // queued blocks of this host do nothing from now on
    deviceManager->removeListener(this);
    deviceManager->setProcessor(nullptr);
    VRLSettingController::setHostState(nullptr);
    VRLSampleRateList::setHost(nullptr);
    // The players' threads end with their inputs, so no event reaches the host after this.
    if (pcmPlayer != nullptr)
        pcmPlayer->detachInput();
    if (dsdPlayer != nullptr)
        dsdPlayer->detachInput();
    pcmPlayer.reset();
    dsdPlayer.reset();
    songReader.reset();
    trackInfo.reset();
}

CAudioFilePlayerBase* VRLHost::playerFor(int32_t mode) const
{
    if (mode == 1 && dsdPlayer != nullptr)
        return dsdPlayer.get();
    return pcmPlayer.get();
}

CAudioFilePlayerBase* VRLHost::getCurrentPlayer() const
{
    return playerFor(outputMode.load(std::memory_order_acquire));
}

void VRLHost::applyContinuousPlay()
{
    const int32_t mode = playerMode.load(std::memory_order_relaxed);
    const bool on = repeat.load(std::memory_order_relaxed) || mode == 1 || mode == 2;
    if (pcmPlayer != nullptr)
        pcmPlayer->setContinuousPlay(on);
    if (dsdPlayer != nullptr)
        dsdPlayer->setContinuousPlay(on);
}

void VRLHost::onMain(std::function<void()> task)
{
    std::weak_ptr<VRLHost*> alive = aliveToken;
    dispatch::mainQueue().async([alive, task = std::move(task)] {
        if (alive.lock() != nullptr)
            task();
    });
}

void VRLHost::postOnMain(const char* notification, void (VRLHostWatchObserver::*watchCall)(), bool refreshNowPlaying)
{
    onMain([this, notification, watchCall, refreshNowPlaying] {
        platform::NotificationCenter::defaultCenter().post(notification);
        if (watchObserver != nullptr && watchCall != nullptr)
            (watchObserver->*watchCall)();
        if (refreshNowPlaying)
            updateNowPlayingInfo();
    });
}

void VRLHost::postBypassStatus()
{
    onMain([this] {
        auto& center = platform::NotificationCenter::defaultCenter();
        center.post(volumeBypassStatusChangedNotification);
        center.post(eqBypassStatusChangedNotification);
        if (watchObserver != nullptr) {
            watchObserver->volumeBypassStatusDidChange();
            watchObserver->eqBypassStatusDidChange();
        }
    });
}

void VRLHost::queueNowPlayingRefresh()
{
    onMain([this] { updateNowPlayingInfo(); });
}

// ---------------------------------------------------------------------------------------------------------------
// Song lists and modes

bool VRLHost::sameEntry(const VRLSongIdentifier& a, const VRLSongIdentifier& b)
{
    return a.isiPodLibrary == b.isiPodLibrary && a.songID == b.songID &&
           a.playlistInfo.songListType == b.playlistInfo.songListType &&
           a.playlistInfo.playlistPlayOrder == b.playlistInfo.playlistPlayOrder &&
           a.playlistInfo.playlistID == b.playlistInfo.playlistID;
}

int VRLHost::indexOf(const std::vector<VRLSongIdentifier>& list, const VRLSongIdentifier& song)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (sameEntry(list[i], song))
            return static_cast<int>(i);
    }
    return -1;
}

const std::vector<VRLSongIdentifier>& VRLHost::activeList() const
{
    const int32_t mode = playerMode.load(std::memory_order_relaxed);
    return (mode == 2 || mode == 3) ? shuffledSongList : songList;
}

void VRLHost::setSongList(const std::vector<VRLSongIdentifier>& list)
{
    if (&list != &songList)
        songList = list;
    buildShuffleOrder();
}

void VRLHost::buildShuffleOrder()
{
    shuffledSongList = songList;
    const size_t n = shuffledSongList.size();
    if (n < 2)
        return;
    size_t fixed = 0;
    if (currentSong.songID != 0) {
        for (size_t k = 0; k < n; ++k) {
            if (shuffledSongList[k].songID == currentSong.songID) {
                shuffledSongList[k] = shuffledSongList[0];
                shuffledSongList[0] = currentSong;
                fixed = 1;
                break;
            }
        }
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const size_t m = n - fixed;
    if (m > 1) {
        for (size_t i = m; i >= 2; --i) {
            const size_t j = fixed + static_cast<size_t>(std::rand()) % i;
            std::swap(shuffledSongList[fixed + i - 1], shuffledSongList[j]);
        }
    }
}

void VRLHost::setPlayerMode(int32_t mode)
{
    const int32_t old = playerMode.load(std::memory_order_relaxed);
    if (mode == old)
        return;
    if ((mode == 2 || mode == 3) && (old == 0 || old == 1))
        buildShuffleOrder();
    playerMode.store(mode, std::memory_order_relaxed);
    applyContinuousPlay();
}

void VRLHost::setRepeat(bool on)
{
    if (repeat.load(std::memory_order_relaxed) == on)
        return;
    repeat.store(on, std::memory_order_relaxed);
    applyContinuousPlay();
}

bool VRLHost::isPlayableEntry(const VRLSongIdentifier& entry)
{
    if (entry.isiPodLibrary)
        return true;
    HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
    SongPropertyPtr song = library.queryOneSong(SongQuery::initWithFilePath(entry.filePath));
    return song != nullptr && library.existSong(song->identifier());
}

bool VRLHost::getAdjacentSong(bool next, VRLSongIdentifier& out)
{
    if (auditionMode.load(std::memory_order_relaxed) != 0)
        return false;
    const std::vector<VRLSongIdentifier>& list = activeList();
    if (list.empty())
        return false;
    const int n = static_cast<int>(list.size());
    const int cur = indexOf(list, currentSong);
    if (!repeat.load(std::memory_order_relaxed) && next && cur == n - 1)
        return false;
    const int direction = (next || cur == -1) ? 1 : -1;
    for (int i = cur + direction; i >= 0 && i < n; i += direction) {
        if (isPlayableEntry(list[static_cast<size_t>(i)])) {
            out = list[static_cast<size_t>(i)];
            return true;
        }
    }
    return false;
}

int32_t VRLHost::getSongOffset(const VRLSongIdentifier& from, const VRLSongIdentifier& to)
{
    const std::vector<VRLSongIdentifier>& list = activeList();
    if (list.empty())
        return 0;
    const int a = indexOf(list, from);
    const int b = indexOf(list, to);
    if (a < 0 || b < 0)
        return 0;
    return b - a;
}

VRLSongIdentifier VRLHost::getCurrentSongIdentifier() const
{
    return trackInfo != nullptr ? currentSong : VRLSongIdentifier{};
}

bool VRLHost::hasCurrentSong()
{
    return trackInfo != nullptr;
}

double VRLHost::currentSongSampleRate()
{
    return trackInfo != nullptr ? static_cast<double>(trackInfo->sampleRate) : 0.0;
}

void VRLHost::revalidateCurrentSong()
{
    if (currentSong.isiPodLibrary)
        return;
    HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
    auto revalidate = [&library](VRLSongIdentifier& entry) {
        SongPropertyPtr song = library.queryOneSong(SongQuery::initWithFilePath(entry.filePath));
        entry.songID = song != nullptr ? song->identifier() : 0;
    };
    revalidate(currentSong);
    for (VRLSongIdentifier& entry : songList)
        revalidate(entry);
    for (VRLSongIdentifier& entry : shuffledSongList)
        revalidate(entry);
}

void VRLHost::restoreSongLists()
{
    VRLSettingController* settings = VRLSettingController::getInstance();
    if (settings == nullptr)
        return;
    HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
    auto convert = [&library](std::vector<VRLSongIdentifier> records) {
        for (VRLSongIdentifier& entry : records) {
            entry.isEmpty = false;
            entry.playlistInfo.isEmpty = false;
            entry.filePath.clear();
            if (!entry.isiPodLibrary) {
                SongPropertyPtr song = library.queryOneSong(SongQuery::initWithIdentifier(entry.songID));
                if (song != nullptr)
                    entry.filePath = song->filePath().value_or(std::string());
            }
        }
        return records;
    };
    songList = convert(settings->getSongOrder());
    shuffledSongList = convert(settings->getShuffledSongOrder());
}

// ---------------------------------------------------------------------------------------------------------------
// Loading a song

void VRLHost::songSources(const VRLSongIdentifier& song, std::string& mainPath, std::vector<std::string>& candidates,
                          std::string& libraryFilePath)
{
    mainPath.clear();
    candidates.clear();
    libraryFilePath.clear();
    const bool album = song.playlistInfo.songListType == VRLSongListTypeAlbum;
    if (!song.isiPodLibrary) {
        HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
        const std::string documents = VRLApplicationPaths::documentsDirectory();
        SongPropertyPtr record = library.queryOneSong(SongQuery::initWithFilePath(song.filePath));
        if (record != nullptr)
            libraryFilePath = record->filePath().value_or(std::string());
        // A path that would lead out of Documents gives no main path, and so no load.
        if (song.songID != 0 && record != nullptr)
            mainPath = DocumentsRelativePath::join(documents, libraryFilePath);
        if (album && record != nullptr) {
            AlbumPropertyPtr albumRecord =
                library.queryOneAlbum(AlbumQuery::initWithAlbumIdentifier(record->albumIdentifier()));
            if (albumRecord != nullptr) {
                for (const SongPropertyPtr& member : albumRecord->songs()) {
                    if (member == nullptr || !library.existSong(member->identifier()))
                        continue;
                    const std::string path =
                        DocumentsRelativePath::join(documents, member->filePath().value_or(std::string()));
                    if (!path.empty())
                        candidates.push_back(path);
                }
            }
        } else if (!mainPath.empty()) {
            candidates.push_back(mainPath);
        }
        return;
    }
    std::shared_ptr<const MPMediaItem> item = mediaItemOf(song);
    if (item == nullptr)
        return;
    mainPath = item->assetURL().value_or(std::string());
    libraryFilePath = mainPath;
    if (!album) {
        if (!mainPath.empty() && mediaAssetHasAudio(mainPath))
            candidates.push_back(mainPath);
        return;
    }
    MPMediaQuery query = MPMediaQuery::albumsQuery();
    query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(
        MPMediaPropertyValue(item->albumPersistentID()), MPMediaItemPropertyAlbumPersistentID));
    query.addFilterPredicate(
        MPMediaPropertyPredicate::predicateWithValue(MPMediaPropertyValue(false), MPMediaItemPropertyIsCloudItem));
    for (const auto& collection : query.collections()) {
        for (const auto& member : collection->items()) {
            if (auto url = member->assetURL())
                candidates.push_back(*url);
        }
    }
}

std::string VRLHost::entryPath(const VRLSongIdentifier& entry)
{
    if (entry.isiPodLibrary) {
        std::shared_ptr<const MPMediaItem> item = mediaItemOf(entry);
        return item != nullptr ? item->assetURL().value_or(std::string()) : std::string();
    }
    if (entry.songID == 0)
        return {};
    SongPropertyPtr record =
        HighResolutionSongLibrary::sharedInstance().queryOneSong(SongQuery::initWithIdentifier(entry.songID));
    if (record == nullptr)
        return {};
    return DocumentsRelativePath::join(VRLApplicationPaths::documentsDirectory(),
                                       record->filePath().value_or(std::string()));
}

int VRLHost::findListEntryOfFile(int track)
{
    if (track < 0 || static_cast<size_t>(track) >= songFiles.size())
        return -1;
    const std::string& wanted = songFiles[static_cast<size_t>(track)];
    for (size_t i = 0; i < songList.size(); ++i) {
        if (entryPath(songList[i]) == wanted && canOpen(wanted))
            return static_cast<int>(i);
    }
    return -1;
}

bool VRLHost::attachLoadedSong(CAudioFilePlayerBase* player)
{
    if (trackInfo == nullptr || !trackInfo->updateFromSongRead(*songReader))
        return false;
    songReader->setCurrentTrack(currentTrack);
    attachGeneration.fetch_add(1, std::memory_order_acq_rel);
    player->attachInput(songReader.get());
    return true;
}

bool VRLHost::playSong(const VRLSongIdentifier& song, bool rebuildShuffle)
{
    setPlayerStatus(2);
    currentSong = song;
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->setCurrentSongInfo(currentSong);

    std::string mainPath;
    std::vector<std::string> candidates;
    std::string libraryFilePath;
    songSources(song, mainPath, candidates, libraryFilePath);
    currentSong.filePath = song.isiPodLibrary ? mainPath : libraryFilePath;
    // Only play list order follows a song into the next files of its album without a gap; in the other modes
    // each song is its own file, so that it plays to its very end before the mode's next step.
    if (playerMode.load(std::memory_order_relaxed) != 1 && !mainPath.empty())
        candidates.assign(1, mainPath);

    currentTrack = 0;
    songFiles.clear();

    if (openReader(mainPath) == nullptr) {
        trackInfo.reset();
        return false;
    }

    std::vector<std::unique_ptr<CAudioFileReadBase>> readers;
    for (const std::string& path : candidates) {
        std::unique_ptr<CAudioFileReadBase> reader = openReader(path);
        if (reader == nullptr)
            continue;
        if (path == mainPath)
            currentTrack = static_cast<int32_t>(songFiles.size());
        songFiles.push_back(path);
        readers.push_back(std::move(reader));
    }
    if (readers.empty()) {
        trackInfo.reset();
        return false;
    }

    std::vector<CAudioPlayerInput*> inputs;
    for (auto& reader : readers)
        inputs.push_back(reader.get());
    std::unique_ptr<Melvane::TrackInfo> newInfo;
    if (CGaplessSongRead::canPlayGapless(inputs)) {
        CGaplessSongRead group;
        if (group.openSongs(inputs, false) && group.getMergedInfo() != nullptr)
            newInfo = std::make_unique<Melvane::TrackInfo>(*group.getMergedInfo());
    }
    if (newInfo == nullptr) {
        if (std::unique_ptr<CAudioFileReadBase> reader = openReader(mainPath))
            newInfo = std::make_unique<Melvane::TrackInfo>(*reader);
        songFiles.assign(1, mainPath);
        currentTrack = 0;
    }
    readers.clear();
    trackInfo = std::move(newInfo);

    stopPlayerAndWait(true);
    const bool result = attachLoadedSong(getCurrentPlayer());

    chooseRateForNewSong();
    const int32_t mode = playerMode.load(std::memory_order_relaxed);
    if ((mode == 2 || mode == 3) && rebuildShuffle)
        buildShuffleOrder();
    setPlayerStatus(1);
    if (result)
        trackDidChange();
    return result;
}

void VRLHost::trackDidChange()
{
    onMain([this] {
        platform::NotificationCenter::defaultCenter().post(curPlayTrackChangedNotification);
        if (watchObserver != nullptr)
            watchObserver->hostCurrentTrackDidChange();
        updateNowPlayingInfo();
        reportPlayedSong();
    });
}

void VRLHost::setPlayerStatus(int request)
{
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (request != 2 && songReader->getSectionCount() == 0) {
        stopPlayerAndWait(true);
        if (trackInfo == nullptr || !attachLoadedSong(player))
            request = 2;
    }
    if (trackInfo == nullptr)
        request = 2;

    const int32_t old = playerStatus.load(std::memory_order_acquire);
    if (request == 0) {
        lastDeviceError.clear();
        if (deviceManager->getCurrentDevice() == nullptr) {
            const float rate = trackInfo != nullptr ? trackInfo->sampleRate : 44100.0f;
            std::string error = deviceManager->resumeForCurrentRoute(synchronizeSampleRate, rate);
            if (deviceManager->getCurrentDevice() == nullptr) {
                // Nothing to play on: say why and stay stopped rather than claim to play.
                lastDeviceError = error.empty() ? std::string("No output device could be opened") : error;
                request = 2;
            } else if (synchronizeSampleRate) {
                setSynchronizeSampleRate(true);
            }
        }
    }
    // A device start above may have moved the song to the other player, or held the transport back.
    player = getCurrentPlayer();
    const bool pending = rateChangePending.load(std::memory_order_acquire);
    playerStatus.store(request, std::memory_order_release);
    if (request == 0) {
        deviceManager->startOutput();
        if (!pending)
            player->play();
    } else if (request == 1) {
        const int32_t oldScan = scanMode.exchange(0, std::memory_order_acq_rel);
        if (oldScan != 0)
            queueNowPlayingRefresh();
        if (!pending)
            player->stop();
    } else {
        auditionMode.store(0, std::memory_order_relaxed);
        if (!pending)
            player->stopAndRewind();
    }
    if (request != old)
        postOnMain(playerStatusChangedNotification, &VRLHostWatchObserver::hostPlayerStatusDidChange, true);
}

void VRLHost::stop()
{
    setPlayerStatus(2);
}

void VRLHost::stopPlayerAndWait(bool wait)
{
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (wait && !player->isOutputMuted()) {
        for (int waited = 0; waited < kMutePollLimitMs && deviceManager->getCurrentDevice() != nullptr &&
                             deviceManager->isDeviceStarted();
             waited += kMutePollMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kMutePollMs));
            if (player->isOutputMuted())
                break;
        }
    }
    player->detachInput();
    songReader->close();
}

void VRLHost::applyTransportState()
{
    rateChangePending.store(false, std::memory_order_release);
    CAudioFilePlayerBase* player = getCurrentPlayer();
    const int32_t audition = auditionMode.load(std::memory_order_relaxed);
    const int32_t status = playerStatus.load(std::memory_order_acquire);
    const int32_t scan = scanMode.load(std::memory_order_relaxed);
    if (audition == 2)
        player->auditionBackward();
    else if (audition == 1)
        player->auditionForward();
    else if (status == 2)
        player->stopAndRewind();
    else if (status == 1)
        player->stop();
    else if (scan == 2)
        player->rewind();
    else if (scan == 1)
        player->fastForward();
    else
        player->play();
}

bool VRLHost::selectNextSong(bool skipUnplayable)
{
    if (songFiles.size() < 2)
        return selectAdjacentSong(true, skipUnplayable);
    const bool result = nextTrackInSong();
    getCurrentPlayer()->locate(0.0);
    return result;
}

bool VRLHost::selectPreviousSong(bool skipUnplayable)
{
    if (songFiles.size() > 1)
        return previousTrackInSong();
    return selectAdjacentSong(false, skipUnplayable);
}

bool VRLHost::nextTrackInSong()
{
    const int32_t mode = playerMode.load(std::memory_order_relaxed);
    if (mode == 2 || mode == 3 || songFiles.size() <= static_cast<size_t>(currentTrack) + 1)
        return selectAdjacentSong(true, true);
    return becomeTrack(getCurrentPlayer()->nextInputTrack());
}

bool VRLHost::becomeTrack(int track)
{
    if (songList.empty() || songFiles.empty())
        return false;
    const int entry = findListEntryOfFile(track);
    if (entry < 0)
        return false;
    currentSong = songList[static_cast<size_t>(entry)];
    currentTrack = track;
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->setCurrentSongInfo(currentSong);
    trackDidChange();
    return true;
}

bool VRLHost::previousTrackInSong()
{
    const int32_t mode = playerMode.load(std::memory_order_relaxed);
    if (mode == 2 || mode == 3 || currentTrack == 0)
        return selectAdjacentSong(false, true);
    const int32_t savedStatus = playerStatus.load(std::memory_order_acquire);
    const int32_t savedScan = scanMode.load(std::memory_order_relaxed);
    setPlayerStatus(2);
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (!becomeTrack(player->setCurrentTrack(player->getCurrentTrack() - 1)))
        return false; // the player stays stopped
    getCurrentPlayer()->locate(0.0);
    setPlayerStatus(savedStatus);
    setScanMode(savedScan);
    return true;
}

bool VRLHost::selectAdjacentSong(bool next, bool skipUnplayable)
{
    const std::vector<VRLSongIdentifier> list = activeList(); // loads may rebuild the shuffled list
    if (list.empty())
        return false;
    const int n = static_cast<int>(list.size());
    const int cur = indexOf(list, currentSong);
    const bool rep = repeat.load(std::memory_order_relaxed);
    if (!rep && next && cur == n - 1)
        return false;
    const bool forward = next || cur == -1;
    const int direction = forward ? 1 : -1;
    const int end = forward ? n : -1;
    const int32_t savedStatus = playerStatus.load(std::memory_order_acquire);
    const int32_t savedScan = scanMode.load(std::memory_order_relaxed);

    const VRLSongIdentifier current = currentSong;
    bool success = playSong(current, false);
    bool tried = false;
    bool loaded = false;
    for (int i = cur + direction; i != end; i += direction) {
        tried = true;
        if (playSong(list[static_cast<size_t>(i)], false)) {
            loaded = true;
            break;
        }
        if (!skipUnplayable)
            break;
    }
    if (tried)
        success = loaded;
    const int32_t mode = playerMode.load(std::memory_order_relaxed);
    if (!loaded && rep && (mode == 1 || mode == 2) && cur != -1) {
        const int start = forward ? 0 : n - 1;
        success = false;
        for (int i = start;; i += direction) {
            if (playSong(list[static_cast<size_t>(i)], false)) {
                success = true;
                break;
            }
            if (!skipUnplayable || i == cur)
                break;
        }
    }
    if (success) {
        setPlayerStatus(savedStatus);
        setScanMode(savedScan);
    } else {
        setPlayerStatus(2);
    }
    getCurrentPlayer()->locate(0.0);
    updateNowPlayingInfo();
    // The outcome, not a constant: a failed search lets the caller fall back.
    return success;
}

void VRLHost::setScanMode(int32_t mode)
{
    const int32_t old = scanMode.exchange(mode, std::memory_order_acq_rel);
    const int32_t status = playerStatus.load(std::memory_order_acquire);
    if (status == 2) {
        if (mode != 0)
            setPlayerStatus(1);
    } else if (status == 0 && !rateChangePending.load(std::memory_order_acquire)) {
        CAudioFilePlayerBase* player = getCurrentPlayer();
        if (mode == 2)
            player->rewind();
        else if (mode == 1)
            player->fastForward();
        else
            player->play();
    }
    if (scanMode.load(std::memory_order_relaxed) != old)
        queueNowPlayingRefresh();
}

void VRLHost::setAuditionMode(int32_t mode)
{
    if (auditionMode.load(std::memory_order_relaxed) == mode)
        return;
    auditionMode.store(mode, std::memory_order_relaxed);
    const bool pending = rateChangePending.load(std::memory_order_acquire);
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (mode != 0) {
        const int32_t oldScan = scanMode.exchange(0, std::memory_order_acq_rel);
        if (playerStatus.load(std::memory_order_acquire) == 0 && !pending)
            player->play();
        if (oldScan != 0)
            queueNowPlayingRefresh();
    }
    if (!pending) {
        if (mode == 2)
            player->auditionBackward();
        else if (mode == 1)
            player->auditionForward();
    }
}

void VRLHost::setPlayPosition(double fraction)
{
    getCurrentPlayer()->setPositionPercent(fraction * 100.0);
    updateNowPlayingInfo();
}

void VRLHost::restartCurrentSong()
{
    getCurrentPlayer()->setPositionPercent(0.0);
    updateNowPlayingInfo();
}

bool VRLHost::isPlaying()
{
    return getCurrentPlayer()->isActive();
}

double VRLHost::getPlayPosition()
{
    return getCurrentPlayer()->getPosition();
}

// ---------------------------------------------------------------------------------------------------------------
// Device start, player choice and output rate

double VRLHost::deviceRate()
{
    juce::AudioIODevice* device = deviceManager->getCurrentDevice();
    return device != nullptr ? device->getCurrentSampleRate() : 0.0;
}

void VRLHost::probeHardwareSampleRates()
{
    hardwareSampleRates.clear();
    const bool wasRunning = deviceManager->isOutputRunning();
    if (!wasRunning)
        deviceManager->startOutput();
    session::AudioSession& audioSession = session::AudioSession::sharedInstance();
    for (double rate : kProbeRates) {
        audioSession.setPreferredSampleRate(rate);
        if (static_cast<int32_t>(audioSession.sampleRate()) == static_cast<int32_t>(rate))
            hardwareSampleRates.push_back(rate);
    }
    if (!wasRunning)
        deviceManager->stopOutput();
    deviceManager->resumeForCurrentRoute(synchronizeSampleRate,
                                         trackInfo != nullptr ? trackInfo->sampleRate : 44100.0f);
    if (synchronizeSampleRate)
        setSynchronizeSampleRate(true);
}

void VRLHost::deviceAboutToStart(juce::AudioIODevice* device)
{
    const double rate = device->getCurrentSampleRate();
    if (!(rate > 0.0))
        return;
    if (device->getAvailableSampleRates().size() < 2)
        synchronizeSampleRate = false;
    const int bits = device->getCurrentBitDepth();
    CAudioFilePlayerBase* oldPlayer = getCurrentPlayer();
    const double position = oldPlayer->getPosition();
    const int32_t savedStatus = playerStatus.load(std::memory_order_acquire);
    const int32_t savedScan = scanMode.load(std::memory_order_relaxed);
    const int32_t savedAudition = auditionMode.load(std::memory_order_relaxed);

    if (bits == 1 && dsdPlayer == nullptr) {
        dsdPlayer = std::make_unique<CAudioFilePlayerDsdOutputX>(2, this);
        dsdPlayer->addListener(this);
        applyContinuousPlay();
    }
    const int32_t newMode = bits == 1 ? 1 : 0;
    CAudioFilePlayerBase* newPlayer = playerFor(newMode);
    newPlayer->setOutputSampleRate(static_cast<float>(rate));

    if (newMode != outputMode.load(std::memory_order_acquire)) {
        const float volume = oldPlayer->getMasterVolume();
        const float gain = oldPlayer->getDynamicControl()->getGainDb();
        float bands[kEqBands];
        for (int b = 0; b < kEqBands; ++b)
            bands[b] = oldPlayer->getDynamicControl()->getEqBandGain(static_cast<unsigned>(b));
        // The device is not running yet, so nothing is rendered from the old player: no fade to wait for.
        stopPlayerAndWait(false);
        outputMode.store(newMode, std::memory_order_release);
        const float carried = (rate >= kLowestDsdRate || !masterVolumeEnabled) ? 0.0f : volume;
        if (newPlayer->getMasterVolume() != carried) {
            newPlayer->setMasterVolume(carried);
            postOnMain(masterVolumeChangedNotification, &VRLHostWatchObserver::hostMasterVolumeDidChange);
        }
        newPlayer->getDynamicControl()->setGainDb(gain);
        // The equaliser heard must stay the equaliser shown: the band gains move with the song.
        for (int b = 0; b < kEqBands; ++b)
            newPlayer->getDynamicControl()->setEqBandGain(static_cast<unsigned>(b), bands[b]);
        stopPlayerAndWait(false);
        if (trackInfo != nullptr)
            attachLoadedSong(newPlayer);
    }
    setPlayerStatus(savedStatus);
    setScanMode(savedScan);
    setAuditionMode(savedAudition);
    getCurrentPlayer()->locate(position);
    updateNowPlayingInfo();
}

void VRLHost::process(const float** inputs, int numInputs, float** outputs, int numOutputs, int numSamples)
{
    (void)inputs;
    (void)numInputs;
    if (numOutputs >= 2)
        getCurrentPlayer()->renderOutput(nullptr, outputs, numSamples);
}

void VRLHost::playerDidStop()
{
    // The device belongs to the main thread, which may be reopening it right now: a stop reported on a player's
    // thread is carried out there.
    if (!dispatch::isMainThread()) {
        onMain([this] {
            if (!getCurrentPlayer()->isActive()) // not when playing was asked for again meanwhile
                playerDidStop();
        });
        return;
    }
    if (juce::iOSAudioDSDIODevice* device = deviceManager->getCurrentDevice())
        device->stopOutputUnit();
}

void VRLHost::stopAudioOutput()
{
    if (deviceManager == nullptr)
        return;
    playerDidStop();
}

std::vector<double> VRLHost::getSelectableSampleRates()
{
    std::vector<double> result;
    auto probed = [this](double rate) {
        return std::find(hardwareSampleRates.begin(), hardwareSampleRates.end(), rate) != hardwareSampleRates.end();
    };
    for (double rate : deviceManager->getUsableSampleRates()) {
        if (rate < kLowestDsdRate ? probed(rate) : probed(rate / 16.0))
            result.push_back(rate);
    }
    return result;
}

double VRLHost::chooseOutputSampleRate(double rate)
{
    const std::vector<double> valid = VRLSampleRateList::validateSampleRateList(getSelectableSampleRates());
    auto has = [&valid](double r) { return std::find(valid.begin(), valid.end(), r) != valid.end(); };
    if (has(rate))
        return rate;
    if (valid.empty())
        return rate; // nothing is selectable: leave the choice to the device manager
    if (has(kFallbackRate))
        return kFallbackRate;
    // 192 kHz is not selectable here: the highest selectable PCM rate, else the first selectable rate.
    double best = 0.0;
    for (double r : valid) {
        if (r < kLowestDsdRate && r > best)
            best = r;
    }
    return best > 0.0 ? best : valid.front();
}

bool VRLHost::isOutputRateSuitable(double songRate)
{
    const double current = deviceRate();
    if (current == songRate)
        return true;
    const std::vector<double> valid = VRLSampleRateList::validateSampleRateList(getSelectableSampleRates());
    if (valid.empty())
        return true;
    if (std::find(valid.begin(), valid.end(), songRate) != valid.end())
        return false;
    return current == valid.back();
}

void VRLHost::applyOutputSampleRate(double rate)
{
    const double r = chooseOutputSampleRate(rate);
    if (r >= kLowestDsdRate && getMasterVolume() < 0.0f)
        setPlayerVolume(0.0f, true);
    deviceManager->setSampleRate(r, false);
    postBypassStatus();
}

void VRLHost::setSynchronizeSampleRate(bool on)
{
    synchronizeSampleRate = on;
    if (!on || trackInfo == nullptr)
        return;
    const double r = chooseOutputSampleRate(trackInfo->sampleRate);
    if (r >= kLowestDsdRate && getMasterVolume() < 0.0f)
        setPlayerVolume(0.0f, true);
    deviceManager->setSampleRate(r, true);
    postBypassStatus();
}

void VRLHost::setHighQualityConversion(bool on)
{
    if (on == highQualityConversion)
        return;
    highQualityConversion = on;
    pcmPlayer->setHighQuality(on);
    // The player rebuilt its converter and stopped; give it back the transport state the host shows.
    if (outputMode.load(std::memory_order_acquire) == 0 && !rateChangePending.load(std::memory_order_acquire))
        applyTransportState();
}

bool VRLHost::isDsdOutput()
{
    return deviceManager->getCurrentDevice() != nullptr && deviceRate() >= kLowestDsdRate;
}

bool VRLHost::isEQBypassed()
{
    const double rate = deviceRate();
    if (deviceManager->getCurrentDevice() != nullptr && rate >= kLowestDsdRate)
        return true;
    const int generation = deviceGeneration();
    return rate >= 176400.0 && generation >= 1 && generation <= 3;
}

void VRLHost::chooseRateForNewSong()
{
    const bool wasPending = rateChangePending.load(std::memory_order_acquire);
    if (trackInfo == nullptr) {
        if (wasPending)
            applyTransportState();
        return;
    }
    const double songRate = trackInfo->sampleRate;
    const bool deferred = synchronizeSampleRate && !isOutputRateSuitable(songRate);
    const double current = deviceRate();
    bool changed = false;
    if (!deferred && current > 0.0 && chooseOutputSampleRate(current) != current) {
        applyOutputSampleRate(chooseOutputSampleRate(current));
        changed = true;
    }
    const bool pending = deferred || changed;
    rateChangePending.store(pending, std::memory_order_release);
    rateChangeCountdown = pending ? kRateChangeTicks : 0;
    if (!pending && wasPending)
        applyTransportState();
}

// ---------------------------------------------------------------------------------------------------------------
// Timer and transport events

void VRLHost::timerCallback()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    onMain([&center] { center.post(curTimeChangedNotification); });
    if (transportStatusChanged.exchange(false, std::memory_order_acq_rel))
        postOnMain(playerStatusChangedNotification, &VRLHostWatchObserver::hostPlayerStatusDidChange);

    CAudioFilePlayerBase* player = getCurrentPlayer();
    const int32_t mode = playerMode.load(std::memory_order_relaxed);
    const bool rep = repeat.load(std::memory_order_relaxed);
    const bool endReached = player->isContinuousEndReached();
    if (endReached || nextSongPending.load(std::memory_order_acquire)) {
        if (mode == 1 || mode == 2) {
            // The whole input has played out: a move to a later file that was still on its way to this thread
            // is over as well, so the song's last file is where the list goes on from.
            while (endReached && songFiles.size() >= 2 && static_cast<size_t>(currentTrack) + 1 < songFiles.size()) {
                if (!becomeTrack(currentTrack + 1))
                    break;
            }
            bool r = false;
            if (songFiles.size() < 2) {
                r = selectAdjacentSong(true, true);
            } else {
                r = nextTrackInSong();
                getCurrentPlayer()->locate(0.0);
            }
            // At the end of the list (or when nothing after it loads) the first song is loaded and left paused,
            // so the status shown is what plays.
            const std::vector<VRLSongIdentifier>& list = activeList();
            if (!r && !list.empty()) {
                const VRLSongIdentifier first = list.front();
                playSong(first, false);
            }
        } else if (rep) {
            getCurrentPlayer()->locate(0.0);
            applyTransportState();
            updateNowPlayingInfo();
        } else {
            setPlayerStatus(2);
        }
        nextSongPending.store(false, std::memory_order_release);
    } else if (player->isContinuousRewindAtStart()) {
        bool r = false;
        if (mode == 1 || mode == 2 || mode == 3)
            r = songFiles.size() < 2 ? selectAdjacentSong(false, true) : previousTrackInSong();
        else if (mode == 0 && rep)
            r = true;
        if (r) {
            CAudioFilePlayerBase* current = getCurrentPlayer();
            current->locate(current->trackLength(current->getCurrentTrack()) - 2.0);
            applyTransportState();
            updateNowPlayingInfo();
        }
    }

    if (rateChangeCountdown > 0 && --rateChangeCountdown == 0) {
        if (trackInfo != nullptr && !isOutputRateSuitable(trackInfo->sampleRate)) {
            const double r = chooseOutputSampleRate(trackInfo->sampleRate);
            const std::string error = deviceManager->setSampleRate(r, true);
            if (!error.empty())
                setPlayerStatus(2);
            if (isDsdOutput() && getMasterVolume() < 0.0f)
                setPlayerVolume(0.0f, true);
            postBypassStatus();
        }
        if (rateChangePending.load(std::memory_order_acquire))
            applyTransportState();
    }

    if (trackInfo != nullptr) {
        VRLNowPlayingInfoManager* nowPlaying = VRLNowPlayingInfoManager::sharedManager();
        if (playerStatus.load(std::memory_order_acquire) == 0) {
            if (nowPlaying->rate() != 1.0) {
                nowPlaying->setRate(1.0);
                nowPlaying->updateNowPlayingInfo();
            }
        } else if (nowPlaying->rate() > 0.0) {
            nowPlaying->setRate(0.0);
            updateNowPlayingInfo();
        }
    }
}

void VRLHost::transportStopped(CAudioFileTransport* transport)
{
    (void)transport;
    // Player or render thread: only atomic words change here; the timer posts the notification.
    const int32_t status = playerStatus.load(std::memory_order_acquire);
    if (status == 1) {
        auditionMode.store(0, std::memory_order_relaxed);
    } else if (status == 0) {
        int32_t expected = 0;
        if (playerStatus.compare_exchange_strong(expected, 2, std::memory_order_acq_rel))
            transportStatusChanged.store(true, std::memory_order_release);
    }
}

void VRLHost::handOverToMain(std::atomic<bool>& pending, void (VRLHost::*handler)(uint64_t))
{
    if (pending.exchange(true, std::memory_order_acq_rel))
        return; // already on its way
    const uint64_t generation = attachGeneration.load(std::memory_order_acquire);
    onMain([this, handler, generation] { (this->*handler)(generation); });
}

void VRLHost::endOfInputReached(CAudioFileTransport* transport)
{
    (void)transport;
    // Player thread. The song reader belongs to the main thread: closing it is handed over there.
    handOverToMain(endEventPending, &VRLHost::handleEndOfInput);
}

void VRLHost::handleEndOfInput(uint64_t generation)
{
    endEventPending.store(false, std::memory_order_release);
    if (generation != attachGeneration.load(std::memory_order_acquire))
        return; // another song was attached meanwhile
    setPlayerStatus(2);
    getCurrentPlayer()->detachInput();
    songReader->close();
}

void VRLHost::nextTrackApproaching(CAudioFileTransport* transport)
{
    (void)transport;
    // Player thread, once per pass of its loop while the condition holds. Moving on touches the song list, the
    // current song and the song reader, which belong to the main thread: the work is handed over once.
    handOverToMain(trackEventPending, &VRLHost::handleNextTrackApproaching);
}

void VRLHost::handleNextTrackApproaching(uint64_t generation)
{
    trackEventPending.store(false, std::memory_order_release);
    if (generation != attachGeneration.load(std::memory_order_acquire))
        return;
    CAudioFilePlayerBase* player = getCurrentPlayer();
    const int32_t mode = playerMode.load(std::memory_order_relaxed);
    if (mode == 0 || mode == 3) {
        if (repeat.load(std::memory_order_relaxed)) {
            player->locate(0.0);
            applyTransportState();
            updateNowPlayingInfo();
        } else {
            const int32_t old = playerStatus.exchange(2, std::memory_order_acq_rel);
            auditionMode.store(0, std::memory_order_relaxed);
            if (!rateChangePending.load(std::memory_order_acquire))
                player->stopAndRewind();
            if (old != 2)
                postOnMain(playerStatusChangedNotification, &VRLHostWatchObserver::hostPlayerStatusDidChange, true);
        }
    } else if (mode == 1) {
        if (songFiles.size() > static_cast<size_t>(currentTrack) + 1)
            nextTrackInSong();
        else if (player->isActive() && !nextSongPending.load(std::memory_order_acquire))
            nextSongPending.store(true, std::memory_order_release);
    } else if (mode == 2) {
        if (!nextSongPending.load(std::memory_order_acquire)) {
            player->stop();
            nextSongPending.store(true, std::memory_order_release);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Volume, equaliser, saved state, now playing and played-song reports

float VRLHost::effectiveVolume(float dB)
{
    if ((deviceManager->getCurrentDevice() != nullptr && deviceRate() >= kLowestDsdRate) || !masterVolumeEnabled)
        return 0.0f;
    return dB;
}

bool VRLHost::setPlayerVolume(float dB, bool tellWatch)
{
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (player->getMasterVolume() == dB)
        return false;
    player->setMasterVolume(dB);
    postOnMain(masterVolumeChangedNotification, tellWatch ? &VRLHostWatchObserver::hostMasterVolumeDidChange : nullptr);
    return true;
}

float VRLHost::getMasterVolume() const
{
    return getCurrentPlayer()->getMasterVolume();
}

void VRLHost::setMasterVolume(float dB)
{
    setPlayerVolume(effectiveVolume(dB), true);
}

void VRLHost::setMasterVolumeFromRemote(float dB)
{
    setPlayerVolume(effectiveVolume(dB), false);
}

bool VRLHost::setMasterVolumeEnabled(bool on)
{
    if (on != masterVolumeEnabled) {
        masterVolumeEnabled = on;
        setPlayerVolume(0.0f, true);
        onMain([this] {
            platform::NotificationCenter::defaultCenter().post(masterVolumeChangedNotification);
            if (watchObserver != nullptr) {
                watchObserver->hostMasterVolumeDidChange();
                watchObserver->volumeBypassStatusDidChange();
            }
        });
    }
    return masterVolumeEnabled;
}

float VRLHost::getEQMasterGain() const
{
    return getCurrentPlayer()->getDynamicControl()->getGainDb();
}

void VRLHost::setEQMasterGain(float dB)
{
    getCurrentPlayer()->getDynamicControl()->setGainDb(dB);
}

void VRLHost::setEQBandGain(float dB, int band)
{
    if (band < 0 || band >= kEqBands)
        return;
    getCurrentPlayer()->getDynamicControl()->setEqBandGain(static_cast<unsigned>(band), dB);
}

float VRLHost::getEQBandGain(int band) const
{
    if (band < 0 || band >= kEqBands)
        return 0.0f;
    return getCurrentPlayer()->getDynamicControl()->getEqBandGain(static_cast<unsigned>(band));
}

void VRLHost::saveState()
{
    VRLSettingController* settings = VRLSettingController::getInstance();
    if (settings == nullptr)
        return;
    settings->setPlayerMode(static_cast<unsigned>(playerMode.load(std::memory_order_relaxed)));
    settings->setRepeat(repeat.load(std::memory_order_relaxed) ? 1u : 0u);
    settings->setSynchronizeSampleRate(synchronizeSampleRate);
    settings->setRealTimeConversion(highQualityConversion ? 1u : 0u);
    settings->setMasterVolume(getMasterVolume());
    settings->setMasterVolumeEnabled(masterVolumeEnabled);
    if (!settings->getResumePlayback()) {
        VRLSongIdentifier empty;
        settings->setCurrentTimeBarPosition(0.0f);
        settings->setSongOrder({empty});
        settings->setShuffledSongOrder({empty});
        settings->setCurrentSongInfo(empty);
        return;
    }
    settings->setCurrentTimeBarPosition(static_cast<float>(getCurrentPlayer()->getPositionPercent() * 0.01));
    settings->setCurrentSongInfo(currentSong);
    settings->setSongOrder(songList);
    settings->setShuffledSongOrder(shuffledSongList);
}

bool VRLHost::restoreState()
{
    VRLSettingController* settings = VRLSettingController::getInstance();
    if (settings == nullptr)
        return masterVolumeEnabled;
    setPlayerMode(static_cast<int32_t>(settings->getPlayerMode()));
    setRepeat(settings->getRepeat() == 1);
    setSynchronizeSampleRate(settings->getSynchronizeSampleRate());
    const bool high = settings->getRealTimeConversion() == 1;
    if (high != highQualityConversion) {
        highQualityConversion = high;
        pcmPlayer->setHighQuality(high);
    }
    // The switch first: switching resets the volume, which would otherwise lose the stored one.
    setMasterVolumeEnabled(settings->getMasterVolumeEnabled());
    setPlayerVolume(effectiveVolume(settings->getMasterVolume()), true);
    return masterVolumeEnabled;
}

void VRLHost::restorePlayPosition()
{
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        getCurrentPlayer()->setPositionPercent(static_cast<double>(settings->getCurrentTimeBarPosition()) * 100.0);
    updateNowPlayingInfo();
}

void VRLHost::updateNowPlayingInfo()
{
    const VRLSongInfo info(currentSong);
    VRLNowPlayingInfoManager* nowPlaying = VRLNowPlayingInfoManager::sharedManager();
    nowPlaying->setTitle(info.title());
    nowPlaying->setArtist(info.validatedArtist());
    nowPlaying->setAlbum(info.validatedAlbumTitle());
    nowPlaying->setCurrentTime(getCurrentPlayer()->getPosition());
    nowPlaying->setTotalTime(info.playbackDuration());
    nowPlaying->setRate(getCurrentPlayer()->isActive() ? 1.0 : 0.0);
    updateNowPlayingArtwork();
}

void VRLHost::updateNowPlayingArtwork()
{
    const std::string path = trackInfo != nullptr ? trackInfo->filePath.toStdString() : std::string();
    const VRLSongIdentifier song = currentSong;
    const bool loaded = trackInfo != nullptr;
    // Requests may finish out of order; only the newest one's artwork is shown.
    const uint64_t generation = ++artworkGeneration;
    std::shared_ptr<dispatch::Queue> queue = dispatch::createSerialQueue(
        std::string(kApplicationIdentifier) + ".artworkreader.nowplaying",
        &dispatch::globalQueue(dispatch::QueuePriority::Background));
    std::weak_ptr<VRLHost*> alive = aliveToken;
    queue->async([alive, path, song, loaded, generation] {
        juce::Image artwork = VRLArtworkRetriever::retrieveWithFilePath(path);
        if (!artwork.isValid() && loaded && song.songID != 0)
            artwork = VRLArtworkRetriever::retrieveWithSongInfo(song);
        if (!artwork.isValid())
            artwork = VRLArtworkRetriever::defaultArtwork();
        dispatch::mainQueue().async([alive, artwork, generation] {
            std::shared_ptr<VRLHost*> self = alive.lock();
            if (self == nullptr || (*self)->artworkGeneration != generation || !artwork.isValid())
                return;
            VRLNowPlayingInfoManager* nowPlaying = VRLNowPlayingInfoManager::sharedManager();
            nowPlaying->setArtwork(artwork);
            nowPlaying->updateNowPlayingInfo();
        });
    });
}

void VRLHost::reportPlayedSong()
{
    const VRLSongInfo info(currentSong);
    const std::string entry = VRLPlayedSongHistory::entryFor(info.title(), info.validatedAlbumTitle(),
                                                             info.validatedAlbumArtist(), currentSong.isiPodLibrary);
    const VRLPlayedSongHistory::Result result =
        VRLPlayedSongHistory::recordPlayedSong(platform::UserDefaults::standard(), entry);
    if (!result.isNew)
        return;
    VRLCloudReporter::sharedInstance()->reportSongInfo(
        info.title(), info.validatedAlbumTitle(), info.validatedAlbumArtist(), info.format(), info.filePath(),
        static_cast<unsigned>(info.sampleRate()), static_cast<unsigned>(deviceRate()), currentSong.isiPodLibrary);
}

void VRLHost::suspendDevice()
{
    deviceManager->suspendDevice();
}

void VRLHost::resumeDevice()
{
    deviceManager->resumeDevice();
}
