#include "tools/virelo-cli/CliSession.h"

#include "tools/virelo-cli/CliJson.h"
#include "tools/virelo-cli/CliSignals.h"
#include "tools/virelo-cli/CliStoredSettings.h"

#include "app/host/VRLAppleWatchController.h"
#include "app/host/VRLDataEndedNotice.h"
#include "app/host/VRLHost.h"
#include "app/host/VRLHostEQControl.h"
#include "app/library/DocumentsRelativePath.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongQuery.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/services/VRLOutboxWriter.h"
#include "app/services/VRLRemoteControlEventHandler.h"
#include "app/services/VRLSettingController.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/util/DsdHelpers.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "engine/player/players/CAudioFilePlayerBase.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mediaplayer/NowPlayingInfoCenter.h"
#include "platform/mediaplayer/RemoteCommandCenter.h"
#include "platform/session/AudioSession.h"

#include <alsa/asoundlib.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

/// The device a --device option named last, used when the next run names none.
constexpr const char* kSavedDeviceKey = "virelo-cli Output Device";
constexpr int kSecondLookDelayMs = 300;

/// Set on the bus thread by the desktop's Quit.
std::atomic<bool> quitRequested{false};

/// Runs JUCE's message loop, which sleeps until a message, a timer or the wake-up pipe is due, until done() holds.
/// done() is looked at after each of the host's notifications (its timer posts one every tick while anything
/// plays or moves, and every change of status or song posts one) and after each signal or cliWakeUp(); a paused
/// player sleeps.
class LoopStopper
{
public:
    explicit LoopStopper(std::function<bool()> isDone) : done(std::move(isDone))
    {
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
        for (const char* name : {VRLHost::curTimeChangedNotification, VRLHost::playerStatusChangedNotification,
                                 VRLHost::curPlayTrackChangedNotification})
            observers.emplace_back(
                center, center.addObserver(name, [this](const std::string&, const void*,
                                                        const platform::NotificationCenter::UserInfo&) { check(); }));
        wakeFd = cliWakeUpFd();
        if (wakeFd >= 0)
            juce::LinuxEventLoop::registerFdCallback(wakeFd, [this](int fd) {
                char bytes[64];
                while (::read(fd, bytes, sizeof bytes) > 0) {
                }
                check();
            });
    }
    ~LoopStopper()
    {
        if (wakeFd >= 0)
            juce::LinuxEventLoop::unregisterFdCallback(wakeFd);
    }
    void check()
    {
        if (!stopped && done()) {
            stopped = true;
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

private:
    std::function<bool()> done;
    std::vector<platform::ScopedObserver> observers;
    int wakeFd = -1;
    bool stopped = false;
};

void runMainLoopUntil(std::function<bool()> done)
{
    if (done())
        return;
    LoopStopper stopper(std::move(done));
    // Something may have changed between the first look and the observers.
    stopper.check();
    juce::MessageManager::getInstance()->runDispatchLoop();
}

bool anySoundCard()
{
    int card = -1;
    return snd_card_next(&card) == 0 && card >= 0;
}

std::unique_ptr<CAudioFileReadBase> openReader(const std::string& path)
{
    return std::unique_ptr<CAudioFileReadBase>(
        createAudioFileRead(juce::String::fromUTF8(path.c_str()).toWideCharPointer()));
}

/// The Documents-relative paths a song named on the command line may have, in the order they are tried: a path
/// as written relative to Documents, then the item it names when read as a path (absolute, or relative to the
/// current folder; "./" and "../" only ever mean the current folder), resolved and kept only when it lies inside
/// Documents.
std::vector<std::string> documentsRelativeCandidates(const std::string& documents, const std::string& argument)
{
    std::vector<std::string> result;
    auto add = [&result](std::optional<std::string> relative) {
        if (relative && std::find(result.begin(), result.end(), *relative) == result.end())
            result.push_back(std::move(*relative));
    };
    if (argument.empty())
        return result;
    const bool absolute = argument.front() == '/';
    const bool fromHere =
        argument == "." || argument == ".." || argument.rfind("./", 0) == 0 || argument.rfind("../", 0) == 0;
    if (!absolute && !fromHere) {
        if (DocumentsRelativePath::isAcceptable(argument))
            add(argument);
        add(DocumentsRelativePath::relativeFromPath(documents, documents + "/" + argument));
    }
    std::string named = argument;
    if (!absolute) {
        std::error_code ec;
        const std::filesystem::path here = std::filesystem::current_path(ec);
        if (ec)
            return result;
        named = (here / argument).string();
    }
    add(DocumentsRelativePath::relativeFromPath(documents, named));
    return result;
}

std::string formatRate(double rate)
{
    char text[32];
    if (rate >= 1000000.0)
        std::snprintf(text, sizeof text, "%.4g MHz", rate / 1000000.0);
    else
        std::snprintf(text, sizeof text, "%.4g kHz", rate / 1000.0);
    return text;
}

} // namespace

CliSession::CliSession(CliOptions opts) : options(std::move(opts)) {}

CliSession::~CliSession()
{
    storedSettings.reset(); // before the host and the settings controller go
    if (engineUp) {
        // The bus thread goes, with what it holds, while JUCE and the connection's libraries still run.
        VRLNowPlayingInfoManager::shutDown();
        VRLHostEQControl::disconnectSharedModel();
        VRLHost::releaseInstance();
        VRLAudioDeviceManager::deleteInstance();
        VRLSettingController::deleteInstance();
    }
    dispatch::shutdown();
}

void CliSession::setUpLibrary()
{
    HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
    library.setupLibrary();
    // A file counts once it is complete: unchanged between two looks, or older than the settle delay. Two looks a
    // moment apart take in files copied just before the run.
    library.monitor().loadAudioFiles();
    std::this_thread::sleep_for(std::chrono::milliseconds(kSecondLookDelayMs));
    library.monitor().fetch();
    library.parse();
}

int CliSession::runLibrary()
{
    setUpLibrary();
    HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
    const std::string documents = VRLApplicationPaths::documentsDirectory();
    for (const SongPropertyPtr& song : library.allSongs()) {
        if (song == nullptr || !library.existSong(song->identifier()))
            continue;
        const std::string path = song->filePath().value_or(std::string());
        uint32_t bits = static_cast<uint32_t>(song->bitDepth());
        uint32_t channels = 0;
        if (std::unique_ptr<CAudioFileReadBase> reader = openReader(documents + "/" + path)) {
            bits = reader->getBitsPerSample();
            channels = reader->getChannelCount();
        }
        CliJsonObject json;
        json.add("path", path);
        json.add("title", song->title());
        json.add("artist", song->artist());
        json.add("album", song->albumTitle());
        json.add("track", song->trackNumber());
        json.add("disc", song->discNumber());
        json.add("format", song->format());
        json.add("sampleRate", song->sampleRate());
        json.add("bitsPerSample", static_cast<uint64_t>(bits));
        json.add("channels", static_cast<uint64_t>(channels));
        json.add("seconds", song->playbackDuration());
        json.add("identifier", song->identifier());
        std::printf("%s\n", json.text().c_str());
    }
    std::fflush(stdout);
    return 0;
}

int CliSession::runOutbox()
{
    VRLOutboxWriter::printOutbox(std::cout); // nothing to print when there is no outbox yet
    std::cout.flush();
    return 0;
}

bool CliSession::buildSongList(std::vector<VRLSongIdentifier>& list)
{
    HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
    auto entryFor = [](const SongProperty& song, uint8_t listType) {
        VRLSongIdentifier id;
        id.isEmpty = false;
        id.isiPodLibrary = false;
        id.songID = song.identifier();
        id.filePath = song.filePath().value_or(std::string());
        id.playlistInfo.isEmpty = false;
        id.playlistInfo.songListType = listType;
        return id;
    };
    list.clear();
    if (options.paths.empty()) {
        // The whole library album by album, each in disc and track order, as the album screens list it: a song
        // plays on into the next files of its album.
        for (const AlbumPropertyPtr& album : library.allAlbums()) {
            for (const SongPropertyPtr& song : album->songs()) {
                if (song != nullptr && library.existSong(song->identifier()))
                    list.push_back(entryFor(*song, VRLSongListTypeAlbum));
            }
        }
        return true;
    }
    const std::string documents = VRLApplicationPaths::documentsDirectory();
    for (const std::string& path : options.paths) {
        SongPropertyPtr song;
        for (const std::string& relative : documentsRelativeCandidates(documents, path)) {
            SongPropertyPtr found = library.queryOneSong(SongQuery::initWithFilePath(relative));
            if (found != nullptr && library.existSong(found->identifier())) {
                song = std::move(found);
                break;
            }
        }
        if (song == nullptr) {
            std::fprintf(stderr, "virelo-cli: '%s' is not a song of the library in %s\n", path.c_str(),
                         documents.c_str());
            return false;
        }
        list.push_back(entryFor(*song, VRLSongListTypeSongs));
    }
    return true;
}

void CliSession::configureOutput()
{
    session::AudioSession& audioSession = session::AudioSession::sharedInstance();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // A device named with --device is remembered only once it has opened (rememberDevice): a mistyped name is not.
    if (options.device) {
        outputDevice = *options.device;
    } else if (auto saved = defaults.stringForKey(kSavedDeviceKey); saved && !saved->empty()) {
        outputDevice = *saved;
        deviceFromMemory = true;
    } else if (anySoundCard()) {
        outputDevice = "default";
    }
    // Empty: the session's own choice, which is the paced null sink when there is no card.
    audioSession.setOutputDeviceName(outputDevice);
    audioSession.setPacingSpeed(options.speed);
    // DSD goes out as DSD over PCM only when asked for (or when a DSD rate is asked for); otherwise the device
    // offers PCM rates alone and DSD songs are converted to PCM.
    audioSession.setDsdOverPcmAllowed(options.dsd || (options.rate && *options.rate >= kLowestDsdRate));
}

void CliSession::rememberDevice()
{
    if (options.device)
        platform::UserDefaults::standard().setObject(platform::PropertyValue(*options.device), kSavedDeviceKey);
}

void CliSession::reportNoDevice(const std::string& error) const
{
    if (deviceFromMemory) {
        // The device chosen in an earlier run is gone (a DAC unplugged): it stays remembered, should it come back,
        // and the way to another one is said.
        std::fprintf(stderr,
                     "virelo-cli: no output device: the remembered device '%s' does not open (%s); choose another with "
                     "--device NAME, or --device default for the system's default\n",
                     outputDevice.c_str(), error.c_str());
    } else if (!outputDevice.empty()) {
        std::fprintf(stderr, "virelo-cli: no output device: '%s' does not open (%s)\n", outputDevice.c_str(),
                     error.c_str());
    } else {
        std::fprintf(stderr, "virelo-cli: no output device: %s\n", error.c_str());
    }
}

void CliSession::applyOptions(VRLHost& host)
{
    host.setPlayerMode(options.shuffle ? VRLPlayerMode::Shuffle : VRLPlayerMode::ListOrder);
    host.setRepeat(options.repeat);
    host.setHighQualityConversion(!options.light);
    if (options.volumeDb) {
        host.setMasterVolumeEnabled(true);
        host.setMasterVolume(*options.volumeDb);
    } else {
        host.setMasterVolumeEnabled(false);
    }
    if (options.rate) {
        host.setSynchronizeSampleRate(false);
        host.applyOutputSampleRate(*options.rate);
    } else if (options.dsd) {
        host.setSynchronizeSampleRate(false);
    } else {
        host.setSynchronizeSampleRate(true);
    }
}

bool CliSession::resumeSavedSong(VRLHost& host)
{
    VRLSettingController* settings = VRLSettingController::getInstance();
    if (!options.paths.empty() || settings == nullptr || !settings->getResumePlayback())
        return false;
    // The lists and the song as the last run saved them, at the saved position, as the application resumes.
    VRLSongIdentifier saved = settings->getCurrentSongInfo();
    if (saved.songID == 0 || saved.isiPodLibrary)
        return false;
    HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
    SongPropertyPtr song = library.queryOneSong(SongQuery::initWithIdentifier(saved.songID));
    if (song == nullptr || !library.existSong(song->identifier()))
        return false;
    saved.isEmpty = false;
    saved.playlistInfo.isEmpty = false;
    saved.filePath = song->filePath().value_or(std::string());
    host.restoreSongLists();
    if (host.getSongList().empty() || !host.playSong(saved, false))
        return false;
    host.restorePlayPosition();
    return true;
}

bool CliSession::loadFirstSong(VRLHost& host)
{
    const std::vector<VRLSongIdentifier> list = options.shuffle ? host.getShuffledSongList() : host.getSongList();
    for (const VRLSongIdentifier& entry : list) {
        if (host.playSong(entry, false))
            return true;
    }
    return false;
}

void CliSession::followDsdRate(VRLHost& host)
{
    // With --dsd the device stays in DSD mode: a DSD song at its own rate, a PCM song through the modulator at
    // the DSD rate in use (DSD64 to begin with). This takes the device into DSD mode before the first song
    // plays; on later loads the host has already moved a DSD device to a DSD song's own rate, and nothing is
    // left to do here.
    if (!options.dsd || !host.hasCurrentSong())
        return;
    juce::AudioIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
    const double deviceRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    const double songRate = host.currentSongSampleRate();
    const double target =
        songRate >= kLowestDsdRate ? songRate : (deviceRate >= kLowestDsdRate ? deviceRate : kLowestDsdRate);
    if (deviceRate != target)
        host.applyOutputSampleRate(target);
}

void CliSession::songBecameCurrent(const std::string& path, double rate, bool playing)
{
    unstartedSong = path;
    unstartedSongRate = rate;
    if (playing)
        printStartedSong();
}

void CliSession::printStartedSong()
{
    if (unstartedSong.empty())
        return;
    std::printf("playing %s (%s)\n", unstartedSong.c_str(), formatRate(unstartedSongRate).c_str());
    std::fflush(stdout);
    unstartedSong.clear();
}

void CliSession::reportDataEndedEarly(const platform::NotificationCenter::UserInfo& info) const
{
    // Named as the song's line named it when it started: relative to Documents where it lies there.
    std::fprintf(stderr, "virelo-cli: %s\n", VRLDataEndedNotice::describe(info).c_str());
}

void CliSession::stopAndSave(VRLHost& host)
{
    if (host.getPlayerStatus() == VRLPlayerStatus::Play)
        host.setPlayerStatus(VRLPlayerStatus::Pause); // pause keeps the position that the state saves
    VRLSettingController::getInstance()->saveBeforeExit();
    host.stopPlayerAndWait(true); // the output fades to silence before the song is dropped
}

int CliSession::runPlay()
{
    installCliSignalHandlers();
    configureOutput();
    VRLSettingController* settings = VRLSettingController::createInstance();
    setUpLibrary();

    std::vector<VRLSongIdentifier> list;
    if (!buildSongList(list))
        return kExitBadArguments;
    if (list.empty()) {
        std::fprintf(stderr, "virelo-cli: the library is empty; put music files into %s\n",
                     VRLApplicationPaths::documentsDirectory().c_str());
        return kExitNoSong;
    }

    engineUp = true;
    VRLHost* host = VRLHost::acquireInstance();
    // The equaliser model drives this host: the stored equaliser is heard from the start.
    VRLHostEQControl::connectSharedModel();
    settings->load();
    // The options apply to this run alone: its saves keep the stored choices (CliStoredSettings).
    storedSettings = std::make_unique<CliStoredSettings>(*settings, *host);
    applyOptions(*host);
    storedSettings->runOptionsApplied();
    // The saved song and lists are resumed only when no paths were given; otherwise (or when the saved song is
    // gone) the list is the given paths or the whole library.
    const bool resumed = resumeSavedSong(*host);
    if (!resumed)
        host->setSongList(list);
    // Remotes (virelo-cli watch) reach the player through the watch bridge while it plays (served once the music
    // has started, below).
    std::shared_ptr<VRLAppleWatchController> watch = VRLAppleWatchController::sharedInstance();
    watch->observeHostAndEqualiser();

    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Each song that starts playing is printed once, in order. The notices tell what held when they were queued:
    // when the main queue delivers them, a short file of a gapless album may be over and the list ended (its first
    // song loaded again and left paused). A song that became current while the host played starts there; one
    // loaded while not playing (a load before play, a skip while paused, the list's end) starts with the next
    // change to play, unless another song becomes current first. Each notice is handled as it is delivered: the
    // loop ends once the list has ended, and work queued after that would never run.
    auto isPlaying = [](const platform::NotificationCenter::UserInfo& info) {
        const auto playing = info.find(VRLHost::playingKey);
        return playing != info.end() && playing->second == "1";
    };
    platform::ScopedObserver trackObserver(
        center, center.addObserver(VRLHost::curPlayTrackChangedNotification,
                                   [this, host, isPlaying](const std::string&, const void*,
                                                           const platform::NotificationCenter::UserInfo& info) {
                                       followDsdRate(*host);
                                       const auto path = info.find(VRLHost::curPlayTrackPathKey);
                                       const auto rate = info.find(VRLHost::curPlayTrackSampleRateKey);
                                       if (path != info.end() && rate != info.end())
                                           songBecameCurrent(path->second, std::atof(rate->second.c_str()),
                                                             isPlaying(info));
                                   }));
    platform::ScopedObserver statusObserver(
        center, center.addObserver(VRLHost::playerStatusChangedNotification,
                                   [this, isPlaying](const std::string&, const void*,
                                                     const platform::NotificationCenter::UserInfo& info) {
                                       if (isPlaying(info))
                                           printStartedSong();
                                   }));
    // A song whose data ends before its end (a file cut short or damaged, a read that fails) ends there and the list
    // goes on, as the host does after any song; each such song is said on the standard error as it ends, and the
    // run's status tells that not everything played whole.
    bool songCutShort = false;
    platform::ScopedObserver dataEndObserver(
        center, center.addObserver(VRLHost::songDataEndedEarlyNotification,
                                   [this, &songCutShort](const std::string&, const void*,
                                                         const platform::NotificationCenter::UserInfo& info) {
                                       reportDataEndedEarly(info);
                                       songCutShort = true;
                                   }));
    // Media keys and desktop media widgets drive the host as a full screen does; the desktop may also set the
    // application volume (when it is in use) and quit the player.
    if (platform::NowPlayingInfoCenter* center = platform::NowPlayingInfoCenter::defaultCenter()) {
        center->setQuitHandler([] {
            quitRequested.store(true);
            platform::FileLock::programEnding(); // a wait for another program's lock under way gives up
            cliWakeUp();
        });
        center->setVolumeWritable(true);
    }
    const auto remoteToken = platform::RemoteCommandCenter::shared().beginReceivingRemoteControlEvents(
        [host](const platform::RemoteControlEvent& event) {
            CAudioFilePlayerBase* player = host->getCurrentPlayer();
            VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(
                event, *host, player->trackLength(player->getCurrentTrack()));
        });

    int result = kExitPlayedToEnd;
    if (!resumed && !loadFirstSong(*host)) {
        std::fprintf(stderr, "virelo-cli: no song of the list could be loaded\n");
        result = kExitNoSong;
        if (VRLAudioDeviceManager::getInstance()->getCurrentDevice() != nullptr)
            rememberDevice(); // the device opened, though no song did
    } else {
        followDsdRate(*host);
        host->setPlayerStatus(VRLPlayerStatus::Play);
        if (host->getPlayerStatus() != VRLPlayerStatus::Play) {
            reportNoDevice(host->getLastDeviceError());
            result = kExitNoDevice;
        } else {
            rememberDevice();
            // The turn at the watch socket is taken once the music plays, after the notices of its start: another
            // process may keep the socket's lock file for a while, and that must never hold up the music nor its
            // line. Not once the run is ending (a signal, the desktop's Quit): then no socket is made at all.
            dispatch::mainQueue().async([watch] {
                if (platform::FileLock::isProgramEnding())
                    return;
                if (std::string watchError; !watch->startServing(&watchError))
                    std::fprintf(stderr, "virelo-cli: the watch bridge is not served: %s\n", watchError.c_str());
            });
            // A pause (from the desktop or the watch) keeps the player, ready to play on; it ends when the list has
            // played out, when playback stops, on a signal or on the desktop's Quit.
            const uint64_t listEnds = host->getListEndCount();
            runMainLoopUntil([host, listEnds] {
                return cliReceivedSignal() != 0 || quitRequested.load() ||
                       host->getPlayerStatus() == VRLPlayerStatus::Stop || host->getListEndCount() != listEnds;
            });
            // Stopped with nothing loaded before the list's end: the songs to go on with could not be loaded
            // (their files left since), which is no list played to its end. A list that did play to its end is
            // that, also when its first song, loaded again at the end, has gone meanwhile. (A signal is told in the
            // exit status once everything is torn down.)
            if (cliReceivedSignal() == 0 && host->getListEndCount() == listEnds &&
                host->getPlayerStatus() == VRLPlayerStatus::Stop && !host->hasCurrentSong()) {
                std::fprintf(stderr, "virelo-cli: playback stopped: no song to go on with could be loaded\n");
                result = kExitNoSong;
            } else if (songCutShort) {
                result = kExitSongCutShort;
            }
        }
    }
    // The run is ending: the socket's stop and the settings' writes wait for no lock another process holds, but for
    // the one wait of the save as the run ends.
    platform::FileLock::programEnding();
    platform::RemoteCommandCenter::shared().endReceivingRemoteControlEvents(remoteToken);
    watch->stopServing();
    host->setWatchObserver(nullptr);
    stopAndSave(*host);
    return result;
}
