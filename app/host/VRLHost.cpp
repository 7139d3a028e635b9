#include "app/host/VRLHost.h"

#include "app/host/VRLHostSavedState.h"
#include "app/host/VRLHostSongLoader.h"

#include "engine/player/players/CAudioFilePlayerBase.h"
#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"
#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"

#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongQuery.h"
#include "app/library/VRLSongInfo.h"
#include "app/services/VRLCloudReporter.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/services/VRLPlayedSongHistory.h"

#include "engine/dsp/dynamics/CDynamicControl.h"
#include "engine/foundation/song/CGaplessSongRead.h"
#include "engine/foundation/song/TrackInfo.h"
#include "engine/foundation/util/DsdHelpers.h"
#include "engine/player/audiodevice/DeviceModel.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/session/AudioSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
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
/// How often the end of a stop's fade is looked for before the output stops or the device is reopened.
constexpr int kFadePollMs = 5;
constexpr int kEqBands = 10;
/// How near the end of its track the player is when it announces the next one: its look-ahead is 4096 output
/// frames or 262144 DSD bits, half a second at the most (at 8 kHz). An announcement that finds the player farther
/// from the end is stale.
constexpr double kTrackEndEventSeconds = 1.0;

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

VRLHost::VRLHost()
    : deviceManager(VRLAudioDeviceManager::getInstance()),
      nowPlaying(std::string(kApplicationIdentifier) + ".artworkreader.nowplaying",
                 &VRLNowPlayingInfoManager::sharedManager),
      aliveToken(std::make_shared<VRLHost*>(this))
{
    pcmPlayer = std::make_unique<CAudioFilePlayerPcmOutputX>(2, this);
    pcmPlayer->addListener(this);
    dsdPlayer = std::make_unique<CAudioFilePlayerDsdOutputX>(2, this);
    dsdPlayer->addListener(this);
    outputMode.store(VRLOutputMode::Pcm, std::memory_order_release);
    applyContinuousPlay();
    songReader = std::make_unique<CGaplessSongRead>();
    songReader->setOutputChannelCount(2);

    VRLSettingController::setHostState(this);
    VRLSampleRateList::setHost(this);

    if (juce::AudioIODevice* device = deviceManager->getCurrentDevice();
        device != nullptr && deviceManager->isDeviceStarted())
        deviceAboutToStart(device);
    deviceManager->setProcessor(this);
    deviceManager->addListener(this);
    probeHardwareSampleRates();
    startTimer(kTimerPeriodMs);
    notificationReceiver = std::make_unique<VRLHostNotificationReceiver>(*this);
}

VRLHost::~VRLHost()
{
    // Quitting while music plays: it fades out as a pause does, and the card plays the fade, before the players
    // and the device go (which would cut it where it stands).
    if (dispatch::isMainThread() && isOutputRendering()) {
        CAudioFilePlayerBase* player = getCurrentPlayer();
        const bool active = player->isActive();
        if (active)
            player->stop();
        if (active || player->isOutputFading() || isOutputPlayingOut())
            waitForOutputAtRest();
    }
    notificationReceiver.reset();
    stopTimer();
    aliveToken.reset(); // queued blocks of this host do nothing from now on
    nowPlaying.cancelPending();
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

CAudioFilePlayerBase* VRLHost::playerFor(VRLOutputMode mode) const
{
    if (mode == VRLOutputMode::Dsd && dsdPlayer != nullptr)
        return dsdPlayer.get();
    return pcmPlayer.get();
}

CAudioFilePlayerBase* VRLHost::getCurrentPlayer() const
{
    return playerFor(outputMode.load(std::memory_order_acquire));
}

void VRLHost::applyContinuousPlay()
{
    const bool on = playList.playsContinuously();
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
        wakeTimer();
        platform::NotificationCenter::defaultCenter().post(notification);
        if (watchObserver != nullptr && watchCall != nullptr)
            (watchObserver->*watchCall)();
        if (refreshNowPlaying)
            updateNowPlayingInfo();
    });
}

void VRLHost::postPlayerStatusChanged(VRLPlayerStatus status, bool refreshNowPlaying)
{
    const char* playing = status == VRLPlayerStatus::Play ? "1" : "0";
    onMain([this, playing, refreshNowPlaying] {
        platform::NotificationCenter::defaultCenter().post(playerStatusChangedNotification, nullptr,
                                                           {{playingKey, playing}});
        if (watchObserver != nullptr)
            watchObserver->hostPlayerStatusDidChange();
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

void VRLHost::postOutputFormatChanged()
{
    // Not through postOnMain: a device opened anew while nothing plays (a paused song change to another rate)
    // leaves the host at rest.
    onMain([] { platform::NotificationCenter::defaultCenter().post(outputFormatChangedNotification); });
}

void VRLHost::queueNowPlayingRefresh()
{
    onMain([this] { updateNowPlayingInfo(); });
}

// ---------------------------------------------------------------------------------------------------------------
// Song lists and modes

void VRLHost::setSongList(const std::vector<VRLSongIdentifier>& list)
{
    playList.setSongs(list, currentSong);
    takePlayback();
    // A list chosen is a choice of the user: it is written soon, with its song (a killed program resumes it).
    settingsDidChange();
}

void VRLHost::buildShuffleOrder()
{
    playList.shuffle(currentSong);
}

void VRLHost::setPlayerMode(VRLPlayerMode mode)
{
    const VRLPlayerMode old = playList.mode();
    if (mode == old)
        return;
    if (isShuffleMode(mode) && !isShuffleMode(old))
        buildShuffleOrder();
    // Into or out of shuffle, the order of a loaded song's list changes: the user's change of where playback
    // stands. (The launch restores the stored mode before any song is loaded, which is no change of the user's.)
    if (isShuffleMode(mode) != isShuffleMode(old) && trackInfo != nullptr)
        takePlayback();
    playList.setMode(mode);
    applyContinuousPlay();
    settingsDidChange();
    // A gapless song already loaded follows the new mode where it plays, without a reload: into list order the
    // later files join on again, out of it the file being read becomes the end of the song.
    if (trackInfo != nullptr && songFiles.size() >= 2 && songReader->getSectionCount() > 0) {
        applyPlayThroughTrack();
        getCurrentPlayer()->inputLengthChanged();
    }
}

void VRLHost::setRepeat(bool on)
{
    if (playList.isRepeat() == on)
        return;
    playList.setRepeat(on);
    applyContinuousPlay();
    settingsDidChange();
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
    if (auditionMode.load(std::memory_order_relaxed) != VRLAuditionMode::None)
        return false;
    return playList.adjacentEntry(
        next, currentSong, [this](const VRLSongIdentifier& entry) { return isPlayableEntry(entry); }, out);
}

int32_t VRLHost::getSongOffset(const VRLSongIdentifier& from, const VRLSongIdentifier& to)
{
    return playList.offset(from, to, currentSong);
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

VRLSongInfo VRLHost::currentSongInfo()
{
    VRLSongInfo now(getCurrentSongIdentifier());
    const bool listed = currentSong.isiPodLibrary ? now.mediaItem() != nullptr : now.songPropertyHiRes() != nullptr;
    if (listed || trackInfo == nullptr || currentSongListed == nullptr)
        return now;
    // The song plays on from its open file: it is still the song that was loaded.
    return *currentSongListed;
}

void VRLHost::songBecameCurrent()
{
    currentSongListed = std::make_unique<VRLSongInfo>(currentSong);
}

double VRLHost::currentSongDuration()
{
    if (trackInfo == nullptr)
        return VRLSongInfo(currentSong).playbackDuration();
    const double listed = currentSongInfo().playbackDuration();
    if (listed > 0)
        return listed;
    // Not listed even when it was loaded: the length of the open file, which the player knows.
    CAudioFilePlayerBase* player = getCurrentPlayer();
    return player->trackLength(player->getCurrentTrack());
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
    playList.revalidate(revalidate);
}

void VRLHost::restoreSongLists()
{
    VRLSettingController* settings = VRLSettingController::getInstance();
    if (settings == nullptr)
        return;
    HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
    playList.restore(*settings, [&library](const VRLSongIdentifier& entry) {
        SongPropertyPtr song = library.queryOneSong(SongQuery::initWithIdentifier(entry.songID));
        return song != nullptr ? song->filePath().value_or(std::string()) : std::string();
    });
}

void VRLHost::takePlayback()
{
    playbackTaken = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Loading a song

int VRLHost::findListEntryOfFile(int track)
{
    // The files of an album stand one after another in the list: the entry as far from the current song's entry
    // as the file from the current file is the file's own, also where the list names the file again elsewhere.
    const int entry = playList.currentEntry(currentSong);
    const int preferred = entry >= 0 ? entry + (track - currentTrack) : -1;
    return VRLHostSongLoader::findListEntryOfFile(songFiles, track, playList.songs(), preferred);
}

bool VRLHost::attachLoadedSong(CAudioFilePlayerBase* player)
{
    if (trackInfo == nullptr || !trackInfo->updateFromSongRead(*songReader))
        return false;
    songReader->setCurrentTrack(currentTrack);
    applyPlayThroughTrack();
    attachGeneration.fetch_add(1, std::memory_order_acq_rel);
    player->attachInput(songReader.get());
    return true;
}

void VRLHost::applyPlayThroughTrack()
{
    // Only list order goes on into the next files of a gapless song. In the other modes the loaded file is the
    // whole song: the reader ends with it, so it plays to its very last frame before the mode's next step.
    const VRLPlayerMode mode = playList.mode();
    songReader->setPlayThroughTrack(mode == VRLPlayerMode::ListOrder ? -1 : currentTrack);
}

bool VRLHost::playSong(const VRLSongIdentifier& song, bool rebuildShuffle)
{
    return playSong(song, rebuildShuffle, nullptr);
}

bool VRLHost::playSong(const VRLSongIdentifier& song, bool rebuildShuffle, VRLHostSongLoader::Loaded* loadedAhead)
{
    setPlayerStatus(VRLPlayerStatus::Stop);
    // The settings take the current song only at a save, together with the lists and the position (saveState):
    // stored on its own, it would be written with the lists of another moment.
    currentSong = song;

    VRLHostSongLoader::Loaded loaded = loadedAhead != nullptr ? std::move(*loadedAhead) : VRLHostSongLoader::load(song);
    currentSong.filePath = std::move(loaded.filePath);
    songFiles = std::move(loaded.files);
    currentTrack = loaded.track;
    trackInfo = std::move(loaded.info);
    if (!loaded.opened) {
        songCouldNotBeLoaded();
        return false;
    }
    songBecameCurrent();

    stopPlayerAndWait(true);
    const bool result = attachLoadedSong(getCurrentPlayer());

    chooseRateForNewSong();
    const VRLPlayerMode mode = playList.mode();
    if (isShuffleMode(mode) && rebuildShuffle)
        buildShuffleOrder();
    setPlayerStatus(VRLPlayerStatus::Pause);
    if (result)
        trackDidChange();
    return result;
}

void VRLHost::endOfList()
{
    // Loads may rebuild the shuffled list: the entries are those of this moment. Entries whose files went since
    // are passed over, as between songs; when none loads, the first is tried again and the host is left with
    // nothing loaded.
    const std::vector<VRLSongIdentifier> list = playList.active();
    if (list.empty())
        return;
    LoadedEntry first = firstLoadableEntry(list, 0, static_cast<int>(list.size()), 1, true);
    const int index = std::max(first.index, 0);
    if (playSong(list[static_cast<size_t>(index)], false, first.index >= 0 ? &first.loaded : nullptr))
        playList.setCurrentIndex(index);
    listEndCount.fetch_add(1, std::memory_order_acq_rel);
}

void VRLHost::songCouldNotBeLoaded()
{
    // A notice of a song loaded after this failure is still queued: a later failure left nothing loaded, and its
    // own look, queued after that notice, tells so (the notice that none is current comes last).
    onMain([this] {
        if (trackInfo == nullptr && songAnnounced && songNoticesQueued == 0)
            nothingLeftToPlay();
    });
}

void VRLHost::nothingLeftToPlay()
{
    songAnnounced = false;
    setPlayerStatus(VRLPlayerStatus::Stop);
    // The player may still hold the last song's files (deleted ones stay open while they are held): it lets them
    // go once its stop has faded out.
    if (getCurrentPlayer()->hasInput())
        stopPlayerAndWait(true);
    currentSongListed.reset();
    platform::NotificationCenter::defaultCenter().post(
        curPlayTrackChangedNotification, nullptr,
        {{curPlayTrackPathKey, std::string()}, {curPlayTrackSampleRateKey, "0"}, {playingKey, "0"}});
    if (watchObserver != nullptr)
        watchObserver->hostCurrentTrackDidChange();
    updateNowPlayingInfo();
    wakeTimer();
}

void VRLHost::trackDidChange()
{
    // The song, its rate and whether it plays go with the notice: by the time the main queue delivers it, a short
    // file of a gapless album may already have given way to the next one, or the list may have ended.
    songAnnounced = true;
    ++songNoticesQueued;
    const double rate = currentSongSampleRate();
    platform::NotificationCenter::UserInfo info = {
        {curPlayTrackPathKey, currentSong.filePath},
        {curPlayTrackSampleRateKey, std::to_string(std::llround(rate))},
        {playingKey, playerStatus.load(std::memory_order_acquire) == VRLPlayerStatus::Play ? "1" : "0"}};
    onMain([this, info = std::move(info)] {
        --songNoticesQueued;
        wakeTimer();
        platform::NotificationCenter::defaultCenter().post(curPlayTrackChangedNotification, nullptr, info);
        if (watchObserver != nullptr)
            watchObserver->hostCurrentTrackDidChange();
        updateNowPlayingInfo();
        reportPlayedSong();
    });
}

void VRLHost::setPlayerStatus(VRLPlayerStatus request)
{
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (request != VRLPlayerStatus::Stop && songReader->getSectionCount() == 0) {
        stopPlayerAndWait(true);
        if (trackInfo == nullptr || !attachLoadedSong(player))
            request = VRLPlayerStatus::Stop;
    }
    if (trackInfo == nullptr)
        request = VRLPlayerStatus::Stop;

    const VRLPlayerStatus old = playerStatus.load(std::memory_order_acquire);
    // A play of a loaded song asked for while the host does not play (by the user, a remote or the command line)
    // makes where this program's playback stands the one to keep. The host's own requests only give back the status
    // it had (a device that starts, a song moved to while playing), which is no change of the user's.
    if (request == VRLPlayerStatus::Play && old != VRLPlayerStatus::Play)
        takePlayback();
    if (request == VRLPlayerStatus::Play) {
        lastDeviceError.clear();
        if (deviceManager->getCurrentDevice() == nullptr) {
            const float rate = trackInfo != nullptr ? trackInfo->sampleRate : 44100.0f;
            std::string error = deviceManager->resumeForCurrentRoute(synchronizeSampleRate, rate);
            if (deviceManager->getCurrentDevice() == nullptr) {
                // Nothing to play on: say why and stay stopped rather than claim to play.
                lastDeviceError = error.empty() ? std::string("No output device could be opened") : error;
                request = VRLPlayerStatus::Stop;
            } else if (synchronizeSampleRate) {
                setSynchronizeSampleRate(true);
            }
        }
        // When another program holds the card now, or the output does not start, there is nothing to play on.
        if (request == VRLPlayerStatus::Play && !takeOutput()) {
            lastDeviceError = "Couldn't open the device";
            request = VRLPlayerStatus::Stop;
        }
    }
    // A device start above may have moved the song to the other player, or held the transport back.
    player = getCurrentPlayer();
    const bool pending = rateChangePending.load(std::memory_order_acquire);
    playerStatus.store(request, std::memory_order_release);
    if (request == VRLPlayerStatus::Play) {
        if (!pending)
            player->play();
    } else if (request == VRLPlayerStatus::Pause) {
        const VRLScanMode oldScan = scanMode.exchange(VRLScanMode::None, std::memory_order_acq_rel);
        if (oldScan != VRLScanMode::None)
            queueNowPlayingRefresh();
        if (!pending)
            player->stop();
    } else {
        auditionMode.store(VRLAuditionMode::None, std::memory_order_relaxed);
        if (!pending)
            player->stopAndRewind();
    }
    if (request != old)
        postPlayerStatusChanged(request, true);
    wakeTimer();
}

void VRLHost::stop()
{
    setPlayerStatus(VRLPlayerStatus::Stop);
}

bool VRLHost::isOutputRendering()
{
    // The fade happens in the render callback: only while the output unit runs can the player fade to silence.
    // A stopped unit renders nothing (the output is silent already), and waiting for it would last the whole
    // second of the limit.
    return deviceManager->getCurrentDevice() != nullptr && deviceManager->isDeviceStarted() &&
           deviceManager->isOutputRunning();
}

bool VRLHost::isOutputPlayingOut()
{
    juce::iOSAudioDSDIODevice* device = deviceManager->getCurrentDevice();
    return device != nullptr && device->isOutputUnitPlayingOut();
}

void VRLHost::waitForOutputAtRest()
{
    // The player's fade is rendered within a block or two; the card plays it up to a buffer later. A player that
    // reports its rest only after a settling pause (the DSD-output player) is asked once it has come to rest.
    CAudioFilePlayerBase* player = getCurrentPlayer();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMutePollLimitMs);
    bool muted = false;
    while (isOutputRendering() && std::chrono::steady_clock::now() < limit) {
        muted = muted || player->isOutputMuted();
        if (muted && !isOutputPlayingOut())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kFadePollMs));
    }
}

bool VRLHost::takeOutput()
{
    // The output may have let its card go while nothing played (the background): playing takes it again.
    if (deviceManager->acquireOutput())
        startOutputStream();
    return deviceManager->isOutputRunning();
}

void VRLHost::startOutputStream()
{
    // A unit that does not run starts a new stream: nothing the player kept of the last one may open it.
    if (!deviceManager->isOutputRunning())
        getCurrentPlayer()->discardStaleOutput();
    deviceManager->startOutput();
}

void VRLHost::stopPlayerAndWait(bool wait)
{
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (wait && !player->isOutputMuted()) {
        for (int waited = 0; waited < kMutePollLimitMs && isOutputRendering(); waited += kMutePollMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kMutePollMs));
            fadeWaitPollCount.fetch_add(1, std::memory_order_relaxed);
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
    const VRLAuditionMode audition = auditionMode.load(std::memory_order_relaxed);
    const VRLPlayerStatus status = playerStatus.load(std::memory_order_acquire);
    const VRLScanMode scan = scanMode.load(std::memory_order_relaxed);
    // A play held back (a change of output rate) that starts now, without the device opened again, may find the
    // card let go meanwhile (the application went to the background while the player was not active): it takes
    // the card again as a play request does, or stops when another program holds it now.
    if (status == VRLPlayerStatus::Play && deviceManager->getCurrentDevice() != nullptr && !takeOutput()) {
        setPlayerStatus(VRLPlayerStatus::Stop);
        lastDeviceError = "Couldn't open the device";
        return;
    }
    if (audition == VRLAuditionMode::Backward)
        player->auditionBackward();
    else if (audition == VRLAuditionMode::Forward)
        player->auditionForward();
    else if (status == VRLPlayerStatus::Stop)
        player->stopAndRewind();
    else if (status == VRLPlayerStatus::Pause)
        player->stop();
    else if (scan == VRLScanMode::Rewind)
        player->rewind();
    else if (scan == VRLScanMode::FastForward)
        player->fastForward();
    else
        player->play();
    wakeTimer();
}

bool VRLHost::selectNextSong(bool skipUnplayable)
{
    takePlayback();
    if (songFiles.size() < 2)
        return selectAdjacentSong(true, skipUnplayable);
    return nextTrackInSong(true);
}

bool VRLHost::selectPreviousSong(bool skipUnplayable)
{
    takePlayback();
    if (songFiles.size() > 1)
        return previousTrackInSong();
    return selectAdjacentSong(false, skipUnplayable);
}

int VRLHost::playableTrackAfter(int track, int direction)
{
    for (int t = track + direction; t >= 0 && static_cast<size_t>(t) < songFiles.size(); t += direction) {
        if (findListEntryOfFile(t) >= 0)
            return t;
    }
    return -1;
}

bool VRLHost::nextTrackInSong(bool fromStart)
{
    const VRLPlayerMode mode = playList.mode();
    if (isShuffleMode(mode) || songFiles.size() <= static_cast<size_t>(currentTrack) + 1)
        return selectAdjacentSong(true, true);
    // Files of the album that vanished or can no longer be read since the load are passed over, as unplayable
    // songs are between songs; with none left after the current one the list goes on to its next song.
    const int next = playableTrackAfter(currentTrack, 1);
    if (next < 0)
        return selectAdjacentSong(true, true);
    CAudioFilePlayerBase* player = getCurrentPlayer();
    const int t = next == currentTrack + 1 ? player->nextInputTrack() : player->setCurrentTrack(next);
    const bool moved = becomeTrack(t);
    // Only a move within the album is relocated here: a move to another song (above) locates that song before
    // it plays, and relocating it once it plays would cut off what it played and start it again.
    if (fromStart)
        player->locate(0.0);
    return moved;
}

bool VRLHost::becomeTrack(int track)
{
    if (playList.songs().empty() || songFiles.empty())
        return false;
    const int entry = findListEntryOfFile(track);
    if (entry < 0)
        return false;
    currentSong = playList.songs()[static_cast<size_t>(entry)];
    songBecameCurrent();
    playList.setCurrentEntry(entry);
    currentTrack = track;
    // Outside list order the file moved to is now the whole song: the reads end with it.
    if (playList.mode() != VRLPlayerMode::ListOrder)
        applyPlayThroughTrack();
    trackDidChange();
    return true;
}

bool VRLHost::previousTrackInSong()
{
    const VRLPlayerMode mode = playList.mode();
    if (isShuffleMode(mode) || currentTrack == 0)
        return selectAdjacentSong(false, true);
    // The nearest earlier file that still plays; when every earlier file of the album is gone the list's
    // previous song is looked for instead, as between songs.
    const int previous = playableTrackAfter(currentTrack, -1);
    if (previous < 0)
        return selectAdjacentSong(false, true);
    const VRLPlayerStatus savedStatus = playerStatus.load(std::memory_order_acquire);
    const VRLScanMode savedScan = scanMode.load(std::memory_order_relaxed);
    setPlayerStatus(VRLPlayerStatus::Stop);
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (!becomeTrack(player->setCurrentTrack(previous)))
        return false; // the player stays stopped
    getCurrentPlayer()->locate(0.0);
    setPlayerStatus(savedStatus);
    setScanMode(savedScan);
    return true;
}

bool VRLHost::selectAdjacentSong(bool next, bool skipUnplayable)
{
    VRLHostPlayList::AdjacentSearch search = playList.adjacentSearch(next, currentSong);
    if (search.none)
        return false;
    const std::vector<VRLSongIdentifier> list = playList.active(); // loads may rebuild the shuffled list
    const int n = search.count;
    const int cur = search.current;
    const bool forward = search.forward;
    const int direction = search.direction;
    const bool forwardFromTheList = next && cur >= 0 && !search.wraps;
    // Forward from the list, the next song is found before the current one stops: loaded once, here, and played
    // from that load below (the entries before it did not load).
    LoadedEntry ahead;
    if (forwardFromTheList) {
        ahead = firstLoadableEntry(list, search.first, search.end, direction, skipUnplayable);
        if (ahead.index < 0) {
            // Nothing after the current song can be loaded (its files went): as at the list's last entry. Without
            // repeat nothing changes and the current song plays on; repeating one song, it starts again.
            if (!playList.isRepeat())
                return false;
            search.first = search.end;
        } else {
            search.first = ahead.index;
        }
    }
    const VRLPlayerStatus savedStatus = playerStatus.load(std::memory_order_acquire);
    const VRLScanMode savedScan = scanMode.load(std::memory_order_relaxed);
    const double savedPosition = getCurrentPlayer()->getPosition();

    const VRLSongIdentifier current = currentSong;
    bool success = playSong(current, false);
    bool tried = false;
    bool loaded = false;
    for (int i = search.first; i != search.end; i += direction) {
        tried = true;
        if (playSong(list[static_cast<size_t>(i)], false, i == ahead.index ? &ahead.loaded : nullptr)) {
            playList.setCurrentIndex(i);
            loaded = true;
            break;
        }
        if (!skipUnplayable)
            break;
    }
    if (tried)
        success = loaded;
    if (!success && tried && forwardFromTheList && playSong(current, false)) {
        // The later entries looked playable but none loaded: the current song plays on where it was, as when
        // nothing after it plays at all.
        getCurrentPlayer()->locate(savedPosition);
        setPlayerStatus(savedStatus);
        setScanMode(savedScan);
        updateNowPlayingInfo();
        return false;
    }
    const bool wraps = !loaded && search.wraps;
    if (wraps) {
        success = false;
        for (int i = search.wrapStart;; i += direction) {
            if (playSong(list[static_cast<size_t>(i)], false)) {
                playList.setCurrentIndex(i);
                success = true;
                break;
            }
            if (!skipUnplayable || i == cur)
                break;
        }
    }
    if (!success && !forward) {
        // Nothing earlier plays (every earlier entry vanished): the current song starts again with its status,
        // as at the first entry, rather than leaving the player stopped on a song that is gone.
        success = playSong(current, false);
        // The current song is gone as well: the nearest playable song after it plays instead, as after any
        // unplayable neighbour, so that a running list never stops because a file vanished. (A wrap has tried
        // every entry already.)
        for (int i = cur + 1; !success && !wraps && i < n; ++i) {
            success = playSong(list[static_cast<size_t>(i)], false);
            if (success)
                playList.setCurrentIndex(i);
            if (!skipUnplayable)
                break;
        }
    }
    // From the start before it plays: relocating a song that already plays would cut off what it played and
    // start it again.
    getCurrentPlayer()->locate(0.0);
    if (success) {
        setPlayerStatus(savedStatus);
        setScanMode(savedScan);
    } else {
        setPlayerStatus(VRLPlayerStatus::Stop);
    }
    updateNowPlayingInfo();
    // The outcome, not a constant: a failed search lets the caller fall back.
    return success;
}

VRLHost::LoadedEntry VRLHost::firstLoadableEntry(const std::vector<VRLSongIdentifier>& list, int first, int end,
                                                 int direction, bool skipUnplayable)
{
    LoadedEntry entry;
    for (int i = first; i != end; i += direction) {
        entry.loaded = VRLHostSongLoader::load(list[static_cast<size_t>(i)]);
        if (entry.loaded.opened) {
            entry.index = i;
            return entry;
        }
        if (!skipUnplayable)
            break;
    }
    return LoadedEntry{};
}

void VRLHost::setScanMode(VRLScanMode mode)
{
    if (mode != VRLScanMode::None)
        takePlayback();
    const VRLScanMode old = scanMode.exchange(mode, std::memory_order_acq_rel);
    const VRLPlayerStatus status = playerStatus.load(std::memory_order_acquire);
    if (status == VRLPlayerStatus::Stop) {
        if (mode != VRLScanMode::None)
            setPlayerStatus(VRLPlayerStatus::Pause);
    } else if (status == VRLPlayerStatus::Play && !rateChangePending.load(std::memory_order_acquire)) {
        CAudioFilePlayerBase* player = getCurrentPlayer();
        if (mode == VRLScanMode::Rewind)
            player->rewind();
        else if (mode == VRLScanMode::FastForward)
            player->fastForward();
        else
            player->play();
    }
    if (scanMode.load(std::memory_order_relaxed) != old)
        queueNowPlayingRefresh();
    wakeTimer();
}

void VRLHost::setAuditionMode(VRLAuditionMode mode)
{
    if (auditionMode.load(std::memory_order_relaxed) == mode)
        return;
    if (mode != VRLAuditionMode::None)
        takePlayback();
    auditionMode.store(mode, std::memory_order_relaxed);
    const bool pending = rateChangePending.load(std::memory_order_acquire);
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (mode != VRLAuditionMode::None) {
        const VRLScanMode oldScan = scanMode.exchange(VRLScanMode::None, std::memory_order_acq_rel);
        if (playerStatus.load(std::memory_order_acquire) == VRLPlayerStatus::Play && !pending)
            player->play();
        if (oldScan != VRLScanMode::None)
            queueNowPlayingRefresh();
    }
    if (!pending) {
        if (mode == VRLAuditionMode::Backward)
            player->auditionBackward();
        else if (mode == VRLAuditionMode::Forward)
            player->auditionForward();
    }
    wakeTimer();
}

void VRLHost::setPlayPosition(double fraction)
{
    takePlayback();
    getCurrentPlayer()->setPositionPercent(fraction * 100.0);
    updateNowPlayingInfo();
    wakeTimer(); // the time shown follows also while paused
}

void VRLHost::restartCurrentSong()
{
    takePlayback();
    getCurrentPlayer()->setPositionPercent(0.0);
    updateNowPlayingInfo();
    wakeTimer();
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

std::vector<double> VRLHost::validOutputRates()
{
    return VRLSampleRateList::validateSampleRateList(getSelectableSampleRates());
}

void VRLHost::probeHardwareSampleRates()
{
    hardwareSampleRates.clear();
    const bool wasRunning = deviceManager->isOutputRunning();
    if (!wasRunning)
        startOutputStream();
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
    postOutputFormatChanged();
    const double rate = device->getCurrentSampleRate();
    if (!(rate > 0.0))
        return;
    if (device->getAvailableSampleRates().size() < 2)
        synchronizeSampleRate = false;
    const int bits = device->getCurrentBitDepth();
    CAudioFilePlayerBase* oldPlayer = getCurrentPlayer();
    const double position = oldPlayer->getPosition();
    const VRLPlayerStatus savedStatus = playerStatus.load(std::memory_order_acquire);
    const VRLScanMode savedScan = scanMode.load(std::memory_order_relaxed);
    const VRLAuditionMode savedAudition = auditionMode.load(std::memory_order_relaxed);

    if (bits == 1 && dsdPlayer == nullptr) {
        dsdPlayer = std::make_unique<CAudioFilePlayerDsdOutputX>(2, this);
        dsdPlayer->addListener(this);
        applyContinuousPlay();
    }
    const VRLOutputMode newMode = bits == 1 ? VRLOutputMode::Dsd : VRLOutputMode::Pcm;
    CAudioFilePlayerBase* newPlayer = playerFor(newMode);
    newPlayer->setOutputSampleRate(static_cast<float>(rate));

    if (newMode != outputMode.load(std::memory_order_acquire)) {
        const float volumeBefore = oldPlayer->getMasterVolume();
        // The device is not running yet, so nothing is rendered from the old player: no fade to wait for.
        stopPlayerAndWait(false);
        outputMode.store(newMode, std::memory_order_release);
        // Nothing of what the old player applied is carried over: the new one plays with the user's volume and
        // equaliser as it may apply them. The PCM-output player holds the user's own; the DSD-output player, which
        // passes a DSD source's bits through, has neither (0 dB, flat). So the bypass of one output never becomes
        // the user's setting, and the user's volume is never raised by the change.
        applyUserVolume();
        if (newPlayer->getMasterVolume() != volumeBefore)
            postOnMain(masterVolumeChangedNotification, &VRLHostWatchObserver::hostMasterVolumeDidChange);
        stopPlayerAndWait(false);
        if (trackInfo != nullptr)
            attachLoadedSong(newPlayer);
    }
    // The equaliser's bypass follows the device's rate: the user's equaliser is given again to the current
    // player, as it may apply it there.
    if (equaliserRefresh)
        equaliserRefresh();
    // Back to the position before the transport state is given again: a player told to play first would start
    // from where its restart left it (the song's start after a new rate) and be moved away once it sounds.
    getCurrentPlayer()->locate(position);
    setPlayerStatus(savedStatus);
    setScanMode(savedScan);
    setAuditionMode(savedAudition);
    updateNowPlayingInfo();
}

void VRLHost::deviceStopped()
{
    postOutputFormatChanged();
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
            // Not when playing was asked for again meanwhile: the DSD-output player counts as inactive until it
            // carries out a queued play request, and stopping the unit then would leave it unable to ever do so
            // (and the next fade unable to finish).
            if (!getCurrentPlayer()->isActive() &&
                playerStatus.load(std::memory_order_acquire) != VRLPlayerStatus::Play)
                playerDidStop();
        });
        return;
    }
    stopOutputAfterFade(kMutePollLimitMs);
}

void VRLHost::stopOutputAfterFade(int budgetMs)
{
    // A stop fades the music out in the render callback: the unit stops once that fade has been rendered and the
    // card has played it (until then the unit holds it, up to a buffer ahead). Stopped at once, it would cut the
    // wave where it stands, and the fade left over would belong to no stream. Waiting here rather than in the
    // unit's stop keeps the main thread free meanwhile.
    if (budgetMs > 0 && (getCurrentPlayer()->isOutputFading() || isOutputPlayingOut()) && isOutputRendering()) {
        std::weak_ptr<VRLHost*> alive = aliveToken;
        dispatch::mainQueue().after(kFadePollMs / 1000.0, [this, alive, budgetMs] {
            // Not when playing was asked for again meanwhile: the stream goes on.
            if (alive.lock() != nullptr && !getCurrentPlayer()->isActive() &&
                playerStatus.load(std::memory_order_acquire) != VRLPlayerStatus::Play)
                stopOutputAfterFade(budgetMs - kFadePollMs);
        });
        return;
    }
    if (juce::iOSAudioDSDIODevice* device = deviceManager->getCurrentDevice())
        device->stopOutputUnit();
}

void VRLHost::deviceWillReopen(juce::AudioIODevice* device)
{
    (void)device;
    // A change of rate, buffer size or output pair while music plays: it fades out as a pause does before the
    // device goes, and fades in again once the device is back (deviceAboutToStart gives the player its state
    // again). An audition is left to end by itself; a reopen from another thread (the session's receiver) does
    // not touch the players.
    if (!dispatch::isMainThread() || !isOutputRendering() ||
        auditionMode.load(std::memory_order_relaxed) != VRLAuditionMode::None)
        return;
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (player->isActive())
        player->stop();
    waitForOutputAtRest();
}

void VRLHost::stopAudioOutput()
{
    if (deviceManager == nullptr)
        return;
    // Nothing plays (the application went to the background): the output stops and lets the card go, so other
    // programs can use it; the device keeps its configuration, and the next play takes the card again.
    deviceManager->releaseOutput();
}

std::vector<double> VRLHost::getSelectableSampleRates()
{
    return VRLHostOutputRatePolicy::selectableRates(deviceManager->getUsableSampleRates(), hardwareSampleRates);
}

double VRLHost::chooseOutputSampleRate(double rate)
{
    return VRLHostOutputRatePolicy::chooseOutputRate(validOutputRates(), rate);
}

bool VRLHost::isOutputRateSuitable(double songRate)
{
    const double current = deviceRate();
    if (current == songRate)
        return true;
    return VRLHostOutputRatePolicy::isRateSuitable(current, songRate, validOutputRates());
}

void VRLHost::applyOutputSampleRate(double rate)
{
    setOutputRate(rate);
    settingsDidChange(); // a rate picked by the user
}

void VRLHost::setOutputRate(double rate)
{
    const double r = chooseOutputSampleRate(rate);
    deviceManager->setSampleRate(r, false);
    postBypassStatus();
}

void VRLHost::setSynchronizeSampleRate(bool on)
{
    if (on != synchronizeSampleRate)
        settingsDidChange();
    synchronizeSampleRate = on;
    if (!on || trackInfo == nullptr)
        return;
    const double r = chooseOutputSampleRate(trackInfo->sampleRate);
    deviceManager->setSampleRate(r, true);
    postBypassStatus();
}

void VRLHost::setHighQualityConversion(bool on)
{
    if (on == highQualityConversion)
        return;
    highQualityConversion = on;
    pcmPlayer->setHighQuality(on);
    settingsDidChange();
    // The player rebuilt its converter and stopped; give it back the transport state the host shows.
    if (outputMode.load(std::memory_order_acquire) == VRLOutputMode::Pcm &&
        !rateChangePending.load(std::memory_order_acquire))
        applyTransportState();
}

bool VRLHost::isDsdOutput()
{
    return VRLHostOutputRatePolicy::isDsdOutput(deviceManager->getCurrentDevice() != nullptr, deviceRate());
}

bool VRLHost::isEQBypassed()
{
    const double rate = deviceRate();
    return VRLHostOutputRatePolicy::isEQBypassed(deviceManager->getCurrentDevice() != nullptr, rate,
                                                 deviceGeneration());
}

void VRLHost::chooseRateForNewSong()
{
    const bool wasPending = rateChangePending.load(std::memory_order_acquire);
    if (trackInfo == nullptr) {
        if (wasPending)
            applyTransportState();
        return;
    }
    const VRLHostOutputRatePolicy::NewSong decision = VRLHostOutputRatePolicy::forNewSong(
        synchronizeSampleRate, deviceRate(), trackInfo->sampleRate, validOutputRates());
    if (decision.changeTo)
        setOutputRate(*decision.changeTo);
    const bool pending = decision.deferred || decision.changeTo.has_value();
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
        postPlayerStatusChanged(playerStatus.load(std::memory_order_acquire), false);

    CAudioFilePlayerBase* player = getCurrentPlayer();
    const VRLPlayerMode mode = playList.mode();
    const bool rep = playList.isRepeat();
    const bool endReached = player->isContinuousEndReached();
    // The song played to its end: the player stopped there by itself, or, playing on through the list or
    // repeating, it has read all of it (fast-forwarding there does not count).
    const uint64_t playedOut = playedOutGeneration.exchange(0, std::memory_order_acq_rel);
    if ((playedOut != 0 && playedOut == attachGeneration.load(std::memory_order_acquire)) ||
        (endReached && player->getState() == CAudioFileTransport::kPlaying))
        countMediaItemPlayedToEnd();
    if (endReached || nextSongPending.load(std::memory_order_acquire)) {
        if (mode == VRLPlayerMode::ListOrder || mode == VRLPlayerMode::Shuffle) {
            // The whole input has played out: a move to a later file that was still on its way to this thread
            // is over as well, so the last file the reader played is where the list goes on from.
            // (Files deleted since the load are passed over, as the moves between files do.)
            const int playThrough = songReader->getPlayThroughTrack();
            const int lastTrack = playThrough >= 0 ? playThrough : static_cast<int>(songFiles.size()) - 1;
            while (endReached && songFiles.size() >= 2 && currentTrack < lastTrack) {
                const int later = playableTrackAfter(currentTrack, 1);
                if (later < 0 || later > lastTrack || !becomeTrack(later))
                    break;
            }
            bool r = false;
            if (songFiles.size() < 2 || playThrough >= 0) {
                r = selectAdjacentSong(true, true);
            } else {
                r = nextTrackInSong(true);
            }
            // At the end of the list (or when nothing after it loads) the first song is loaded and left paused,
            // so the status shown is what plays.
            if (!r)
                endOfList();
        } else if (rep) {
            getCurrentPlayer()->locate(0.0);
            applyTransportState();
            updateNowPlayingInfo();
        } else {
            setPlayerStatus(VRLPlayerStatus::Stop);
        }
        nextSongPending.store(false, std::memory_order_release);
    } else if (player->isContinuousRewindAtStart()) {
        bool r = false;
        if (mode != VRLPlayerMode::OneSong)
            r = songFiles.size() < 2 ? selectAdjacentSong(false, true) : previousTrackInSong();
        else if (mode == VRLPlayerMode::OneSong && rep)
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
                setPlayerStatus(VRLPlayerStatus::Stop);
            postBypassStatus();
        }
        if (rateChangePending.load(std::memory_order_acquire))
            applyTransportState();
    }

    if (trackInfo != nullptr &&
        nowPlaying.followStatus(playerStatus.load(std::memory_order_acquire) == VRLPlayerStatus::Play))
        updateNowPlayingInfo();

    // In the background the card is let go as soon as the player has come to rest, whichever way it got there,
    // and the card has played the fade of its stop (let go earlier, it would cut it). (A tick never falls inside a
    // user's request, so a skip that stops and plays on keeps the card.)
    bool outputSettling = false;
    if (releaseOutputWhenIdle && playerStatus.load(std::memory_order_acquire) != VRLPlayerStatus::Play &&
        !rateChangePending.load(std::memory_order_acquire) && !getCurrentPlayer()->isActive()) {
        outputSettling = isOutputPlayingOut();
        if (!outputSettling)
            stopAudioOutput();
    }

    // At rest the timer stops; the next change starts it again.
    restTicks = isAtRest() && !outputSettling ? restTicks + 1 : 0;
    if (restTicks >= kRestTicks)
        stopTimer();
}

void VRLHost::wakeTimer()
{
    if (!dispatch::isMainThread()) {
        onMain([this] { wakeTimer(); });
        return;
    }
    restTicks = 0;
    if (!isTimerRunning())
        startTimer(kTimerPeriodMs);
}

bool VRLHost::isAtRest()
{
    CAudioFilePlayerBase* player = getCurrentPlayer();
    // Nothing loaded, nothing can play (the status some code paths leave is then only a word).
    return (playerStatus.load(std::memory_order_acquire) != VRLPlayerStatus::Play || trackInfo == nullptr) &&
           scanMode.load(std::memory_order_relaxed) == VRLScanMode::None &&
           auditionMode.load(std::memory_order_relaxed) == VRLAuditionMode::None && !player->isActive() &&
           !player->isContinuousEndReached() && !nextSongPending.load(std::memory_order_acquire) &&
           !rateChangePending.load(std::memory_order_acquire) && rateChangeCountdown == 0 &&
           !transportStatusChanged.load(std::memory_order_acquire) &&
           playedOutGeneration.load(std::memory_order_acquire) == 0 &&
           !trackEventPending.load(std::memory_order_acquire) && !endEventPending.load(std::memory_order_acquire);
}

void VRLHost::transportStopped(CAudioFileTransport* transport)
{
    (void)transport;
    // Player or render thread: only atomic words change here; the timer posts the notification.
    const VRLPlayerStatus status = playerStatus.load(std::memory_order_acquire);
    if (status == VRLPlayerStatus::Pause) {
        auditionMode.store(VRLAuditionMode::None, std::memory_order_relaxed);
    } else if (status == VRLPlayerStatus::Play) {
        VRLPlayerStatus expected = VRLPlayerStatus::Play;
        if (playerStatus.compare_exchange_strong(expected, VRLPlayerStatus::Stop, std::memory_order_acq_rel)) {
            // Stopped by itself while playing (not fast-forwarding): the song reached its end.
            if (scanMode.load(std::memory_order_acquire) == VRLScanMode::None)
                playedOutGeneration.store(attachGeneration.load(std::memory_order_acquire), std::memory_order_release);
            transportStatusChanged.store(true, std::memory_order_release);
        }
    }
}

void VRLHost::handOverToMain(std::atomic<bool>& pending, void (VRLHost::*handler)(uint64_t))
{
    if (pending.exchange(true, std::memory_order_acq_rel))
        return; // already on its way
    const uint64_t generation = attachGeneration.load(std::memory_order_acquire);
    onMain([this, handler, generation] {
        (this->*handler)(generation);
        wakeTimer();
    });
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
    // The input ran out of data before its announced end (a file cut short while it plays, or a seek past the
    // cut). That is the end of the song like any other: where the mode goes on at a song's end, it goes on here.
    // Those who report errors are told first, while the reader still stands where its data ended.
    announceDataEndedEarly();
    const VRLPlayerStatus status = playerStatus.load(std::memory_order_acquire);
    const VRLPlayerMode mode = playList.mode();
    const bool rep = playList.isRepeat();
    const bool listGoesOn = mode == VRLPlayerMode::ListOrder || mode == VRLPlayerMode::Shuffle || rep;
    if (status == VRLPlayerStatus::Stop || !listGoesOn) {
        setPlayerStatus(VRLPlayerStatus::Stop);
        getCurrentPlayer()->detachInput();
        songReader->close();
        return;
    }
    // Asked before the reader is closed: the current file may have been moved to while the reader still read the
    // file before it, whose data then ended early (a file cut short as it played). The current file has not
    // played yet, and plays now rather than being passed over.
    const bool currentFileUnplayed = readerStoppedBefore(currentTrack);
    const int playThrough = songReader->getPlayThroughTrack();
    stopPlayerAndWait(false);
    if (mode == VRLPlayerMode::OneSong || mode == VRLPlayerMode::OneShuffledSong) {
        setPlayerStatus(status); // the song opens again and starts over
        updateNowPlayingInfo();
        return;
    }
    if (mode == VRLPlayerMode::ListOrder && playThrough < 0 && currentFileUnplayed &&
        findListEntryOfFile(currentTrack) >= 0) {
        setPlayerStatus(status); // the song opens again at its current file
        return;
    }
    const int next = mode == VRLPlayerMode::ListOrder && playThrough < 0 ? playableTrackAfter(currentTrack, 1) : -1;
    if (next >= 0 && becomeTrack(next)) {
        setPlayerStatus(status); // the song opens again at its next file
        return;
    }
    // The end of the list, as at the end of its last song: the first song is loaded and left paused.
    if (!selectAdjacentSong(true, true))
        endOfList();
}

void VRLHost::announceDataEndedEarly()
{
    // The file whose frames hold the reader's position: the current one, or one before it whose data ended after
    // the next file was already announced.
    const int64_t position = songReader->getPosition();
    const int tracks = songReader->getTrackCount();
    int track = 0;
    int64_t start = 0;
    while (track + 1 < tracks && position >= start + songReader->getTrackFrameCount(track)) {
        start += songReader->getTrackFrameCount(track);
        ++track;
    }
    const std::string path =
        static_cast<size_t>(track) < songFiles.size() ? songFiles[static_cast<size_t>(track)] : currentSong.filePath;
    const double rate = songReader->getSampleRate();
    const double seconds = rate > 0.0 ? static_cast<double>(std::max<int64_t>(position - start, 0)) / rate : 0.0;
    const double length = tracks > 0 ? songReader->getTrackLengthSeconds(track) : 0.0;
    platform::NotificationCenter::defaultCenter().post(songDataEndedEarlyNotification, nullptr,
                                                       {{dataEndedPathKey, path},
                                                        {dataEndedSecondsKey, std::to_string(seconds)},
                                                        {dataEndedLengthKey, std::to_string(length)}});
}

void VRLHost::nextTrackApproaching(CAudioFileTransport* transport)
{
    (void)transport;
    // Player thread, once per pass of its loop while the condition holds. Moving on touches the song list, the
    // current song and the song reader, which belong to the main thread: the work is handed over once.
    handOverToMain(trackEventPending, &VRLHost::handleNextTrackApproaching);
}

bool VRLHost::isTrackEndNear()
{
    CAudioFilePlayerBase* player = getCurrentPlayer();
    if (!player->hasInput())
        return false;
    const int track = player->getCurrentTrack();
    return player->trackLength(track) - player->getPosition() <= kTrackEndEventSeconds;
}

bool VRLHost::readerStoppedBefore(int track)
{
    if (track <= 0 || songReader->getSectionCount() == 0)
        return false;
    int64_t start = 0;
    for (int t = 0; t < track; ++t)
        start += songReader->getTrackFrameCount(t);
    return songReader->getPosition() < start;
}

void VRLHost::handleNextTrackApproaching(uint64_t generation)
{
    trackEventPending.store(false, std::memory_order_release);
    if (generation != attachGeneration.load(std::memory_order_acquire))
        return;
    // The player tells on every pass of its loop while the end of its track is near, and a pass may see that
    // just before a move made here (for the event before, or by next or previous) and tell just after it. Such
    // an event speaks of a file that is no longer current: acting on it would move once more, past a file that
    // never played. While the end is really near the player keeps telling, so nothing waits on a dropped event.
    if (!isTrackEndNear())
        return;
    CAudioFilePlayerBase* player = getCurrentPlayer();
    const VRLPlayerMode mode = playList.mode();
    if (songFiles.size() >= 2 && songReader->getPlayThroughTrack() >= 0) {
        // The reader ends with a file of the group: the files up to it follow one another without a gap, and its
        // end is handled as the end of a one-file song.
        if (currentTrack < songReader->getPlayThroughTrack())
            becomeTrack(player->nextInputTrack());
        return;
    }
    if (mode == VRLPlayerMode::OneSong || mode == VRLPlayerMode::OneShuffledSong) {
        if (playList.isRepeat()) {
            player->locate(0.0);
            applyTransportState();
            updateNowPlayingInfo();
        } else {
            const VRLPlayerStatus old = playerStatus.exchange(VRLPlayerStatus::Stop, std::memory_order_acq_rel);
            auditionMode.store(VRLAuditionMode::None, std::memory_order_relaxed);
            if (!rateChangePending.load(std::memory_order_acquire))
                player->stopAndRewind();
            if (old != VRLPlayerStatus::Stop)
                postPlayerStatusChanged(VRLPlayerStatus::Stop, true);
        }
    } else if (mode == VRLPlayerMode::ListOrder) {
        // Only a later file that still plays is moved to without a gap; when the rest of the album is gone the
        // list's next song follows, as after the song's last file.
        if (playableTrackAfter(currentTrack, 1) >= 0)
            nextTrackInSong();
        else if (player->isActive() && !nextSongPending.load(std::memory_order_acquire))
            nextSongPending.store(true, std::memory_order_release);
    } else if (mode == VRLPlayerMode::Shuffle) {
        if (!nextSongPending.load(std::memory_order_acquire)) {
            player->stop();
            nextSongPending.store(true, std::memory_order_release);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Volume, equaliser, saved state, now playing and played-song reports

void VRLHost::applyUserVolume()
{
    pcmPlayer->setMasterVolume(VRLHostOutputRatePolicy::playerVolume(masterVolume, false));
    if (dsdPlayer != nullptr)
        dsdPlayer->setMasterVolume(VRLHostOutputRatePolicy::playerVolume(masterVolume, true));
}

bool VRLHost::setUserVolume(float dB, bool tellWatch)
{
    if (masterVolume == dB)
        return false;
    masterVolume = dB;
    applyUserVolume();
    postOnMain(masterVolumeChangedNotification, tellWatch ? &VRLHostWatchObserver::hostMasterVolumeDidChange : nullptr);
    onMain([this] { nowPlaying.publishVolume(nowPlayingVolume()); });
    return true;
}

float VRLHost::getMasterVolume() const
{
    return masterVolume;
}

void VRLHost::setMasterVolume(float dB)
{
    setUserVolume(VRLHostOutputRatePolicy::userVolume(dB, masterVolumeEnabled), true);
    userDidSetVolume();
}

void VRLHost::setMasterVolumeFromRemote(float dB)
{
    setUserVolume(VRLHostOutputRatePolicy::userVolume(dB, masterVolumeEnabled), false);
    userDidSetVolume();
}

void VRLHost::userDidSetVolume()
{
    VRLSettingController* settings = VRLSettingController::getInstance();
    if (settings == nullptr)
        return;
    // The level the user set is stored also when this program held it already: another program may have stored
    // another level since this one read the settings. While the application volume is off, no level was set.
    if (masterVolumeEnabled)
        settings->userDidSet(VRLSettingDataManager::MasterVolume);
    else
        settings->settingsDidChange();
}

bool VRLHost::setMasterVolumeEnabled(bool on)
{
    if (on != masterVolumeEnabled) {
        masterVolumeEnabled = on;
        setUserVolume(0.0f, true);
        settingsDidChange();
        onMain([this] {
            platform::NotificationCenter::defaultCenter().post(masterVolumeChangedNotification);
            if (watchObserver != nullptr) {
                watchObserver->hostMasterVolumeDidChange();
                watchObserver->volumeBypassStatusDidChange();
            }
            nowPlaying.publishVolume(nowPlayingVolume());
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
    // DSD output has no equaliser: the DSD-output player stays neutral, so that a DSD source passes bit for bit.
    if (outputMode.load(std::memory_order_acquire) == VRLOutputMode::Dsd)
        return;
    getCurrentPlayer()->getDynamicControl()->setGainDb(dB);
}

void VRLHost::setEQBandGain(float dB, int band)
{
    if (band < 0 || band >= kEqBands || outputMode.load(std::memory_order_acquire) == VRLOutputMode::Dsd)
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
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        VRLHostSavedState::save(*settings, currentSavedState());
}

void VRLHost::settingsDidChange()
{
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->settingsDidChange();
}

VRLHostSavedState VRLHost::currentSavedState() const
{
    VRLHostSavedState state;
    state.playerMode = playList.mode();
    state.repeat = playList.isRepeat();
    state.synchronizeSampleRate = synchronizeSampleRate;
    state.highQualityConversion = highQualityConversion;
    state.masterVolume = masterVolume;
    state.masterVolumeEnabled = masterVolumeEnabled;
    // Until the user changes where playback stands in this program, the stored record is kept as it is: what the
    // launch restored may be older than what another program has stored since.
    state.hasPlayback = playbackTaken;
    state.position = static_cast<float>(getCurrentPlayer()->getPositionPercent() * 0.01);
    state.currentSong = currentSong;
    state.songOrder = playList.songs();
    state.shuffledSongOrder = playList.shuffledSongs();
    return state;
}

bool VRLHost::restoreState()
{
    VRLSettingController* settings = VRLSettingController::getInstance();
    if (settings == nullptr)
        return masterVolumeEnabled;
    const VRLHostSavedState state = VRLHostSavedState::read(*settings);
    setPlayerMode(state.playerMode);
    setRepeat(state.repeat);
    setSynchronizeSampleRate(state.synchronizeSampleRate);
    if (state.highQualityConversion != highQualityConversion) {
        highQualityConversion = state.highQualityConversion;
        pcmPlayer->setHighQuality(state.highQualityConversion);
    }
    // The switch first: switching resets the volume, which would otherwise lose the stored one.
    setMasterVolumeEnabled(state.masterVolumeEnabled);
    setUserVolume(VRLHostOutputRatePolicy::userVolume(state.masterVolume, masterVolumeEnabled), true);
    return masterVolumeEnabled;
}

void VRLHost::restorePlayPosition()
{
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        getCurrentPlayer()->setPositionPercent(static_cast<double>(settings->getCurrentTimeBarPosition()) * 100.0);
    updateNowPlayingInfo();
    wakeTimer();
}

void VRLHost::updateNowPlayingInfo()
{
    // With nothing loaded the desktop is told that nothing plays (no song, stopped), as before any song was chosen.
    if (trackInfo == nullptr) {
        nowPlaying.clear();
        return;
    }
    // The host's status, as the timer keeps it: while a change of output rate holds the transport back the
    // player is not active, yet the song plays on once the device is ready.
    const bool playing = playerStatus.load(std::memory_order_acquire) == VRLPlayerStatus::Play;
    nowPlaying.update(currentSongInfo(), getCurrentPlayer()->getPosition(), currentSongDuration(), playing,
                      nowPlayingVolume(), trackInfo->filePath.toStdString(), true);
}

double VRLHost::nowPlayingVolume() const
{
    // The desktop shows (and sets) the application volume while it is in use; otherwise the system volume
    // applies, and the player's own stays full.
    return VRLHostNowPlaying::volumeFor(masterVolumeEnabled, getMasterVolume());
}

void VRLHost::updateNowPlayingArtwork()
{
    nowPlaying.requestArtwork(trackInfo != nullptr ? trackInfo->filePath.toStdString() : std::string(), currentSong,
                              trackInfo != nullptr);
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

void VRLHost::countMediaItemPlayedToEnd()
{
    if (currentSong.isiPodLibrary && currentSong.songID != 0)
        MPMediaLibrary::mediaItemPlayedToEnd(currentSong.songID);
}

void VRLHost::suspendDevice()
{
    // An interruption or a call closes the device. Nothing has taken the card from us before we close it, so the
    // pause the receiver asked for first is heard to the end of its fade (a short, bounded wait) rather than cut.
    if (dispatch::isMainThread())
        waitForOutputAtRest();
    deviceManager->suspendDevice();
}

void VRLHost::resumeDevice()
{
    deviceManager->resumeDevice();
}
