#pragma once
// The playback host: the one object through which screens, the watch bridge, the audio-session receiver and the
// command-line player reach playback. It owns the two output players, the gapless song reader that feeds the
// current one, the play list and its shuffled copy, the current song, the play status and the play modes; it is
// the audio device manager's processor and listener, the transport and player listener of both players, and it
// runs a 50 ms timer on the main thread. It is a facade: the play list and its modes, the loading of songs, the
// output-rate decisions, the saved state and the now-playing information are each their own part
// (VRLHostPlayList, VRLHostSongLoader, VRLHostOutputRatePolicy, VRLHostSavedState, VRLHostNowPlaying); the host
// owns the players and the song reader, carries out what the parts decide and keeps the threads' hand-over.
//
// Threads. The host belongs to the main thread and takes no lock of its own. The players' threads and the render
// thread reach it only through the transport and player callbacks; those write atomic words (status, modes,
// pending flags) and hand everything else to the main queue, so song lists, the current song and track, the song
// reader and the stored settings are only ever touched on the main thread. process() runs on the render thread
// and does nothing but forward to the current player.
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "engine/player/transport/CAudioFileTransportListener.h"
#include "engine/player/transport/VRLPlayerListener.h"

#include "app/host/VRLHostNowPlaying.h"
#include "app/host/VRLHostOutputRatePolicy.h"
#include "app/host/VRLHostPlayList.h"
#include "app/host/VRLHostSavedState.h"
#include "app/host/VRLHostSongLoader.h"

#include "app/library/VRLSongIdentifier.h"
#include "app/services/VRLHostNotificationReceiver.h"
#include "app/services/VRLPlaybackStates.h"
#include "app/services/VRLRemoteControlEventHandler.h"
#include "app/services/VRLSampleRateList.h"
#include "app/services/VRLSettingController.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAudioFilePlayerBase;
class CAudioFilePlayerPcmOutputX;
class CGaplessSongRead;
class VRLSongInfo;
namespace Melvane
{
class TrackInfo;
}

/// Told on the main queue of the host's changes that a remote (the watch bridge) mirrors.
class VRLHostWatchObserver
{
public:
    virtual ~VRLHostWatchObserver() = default;
    virtual void hostPlayerStatusDidChange() {}
    virtual void hostCurrentTrackDidChange() {}
    virtual void hostMasterVolumeDidChange() {}
    virtual void volumeBypassStatusDidChange() {}
    virtual void eqBypassStatusDidChange() {}
};

class VRLHost : public VRLAudioDeviceManagerProcessor,
                public VRLAudioDeviceManagerListener,
                public CAudioFileTransportListener,
                public juce::Timer,
                public VRLPlayerListener,
                public VRLSettingHostState,
                public VRLSampleRateListHost,
                public VRLSessionControl,
                public VRLTransportControl
{
public:
    // Notifications (default centre, no object, always posted from the main queue). Only the status and track
    // notifications carry user information: what held when they were queued, since the host may have moved on by
    // the time they are delivered (a short file of a gapless album over, the list's end reached).
    static constexpr const char* playerStatusChangedNotification = "VRLHostPlayerStatusChanged";
    static constexpr const char* curPlayTrackChangedNotification = "VRLHostCurPlayTrackChanged";
    /// The user-information key of curPlayTrackChangedNotification: the file path of the song that became
    /// current (the current song may have moved on again when the notice is delivered); empty when nothing is
    /// current any more (the songs to go on with could not be loaded: the host stopped with nothing loaded).
    static constexpr const char* curPlayTrackPathKey = "filePath";
    /// The user-information key of curPlayTrackChangedNotification: the sample rate of the song that became
    /// current, in whole hertz.
    static constexpr const char* curPlayTrackSampleRateKey = "sampleRate";
    /// The user-information key of both: "1" when the host plays (the status changed to play; the song became
    /// current while playing, so it starts playing there), else "0". A song that became current while not
    /// playing starts playing with the next status change to play, unless another song becomes current first.
    static constexpr const char* playingKey = "playing";
    static constexpr const char* curTimeChangedNotification = "VRLHostCurTimeChanged";
    static constexpr const char* masterVolumeChangedNotification = "VRLHostMasterVolumeChanged";
    static constexpr const char* volumeBypassStatusChangedNotification = "VRLHostVolumeBypassStatusChanged";
    static constexpr const char* eqBypassStatusChangedNotification = "VRLHostEQBypassStatusChanged";
    /// The output device was opened, opened anew (another rate or bit depth, buffer size or output pair) or closed:
    /// what a screen shows of it may have changed. Posted while the host is at rest too, without waking its timer.
    static constexpr const char* outputFormatChangedNotification = "VRLHostOutputFormatChanged";
    /// A song's data ended before its stated end: its file is cut short, damaged past a point, or could not be
    /// read on. The song ends there as at its end and the list goes on as after any song; the notice lets a
    /// program that reports errors say that the song did not play whole. Posted on the main thread, before the
    /// host moves on. User information: the file (dataEndedPathKey), where its data ended and its stated length,
    /// in seconds of the file (dataEndedSecondsKey, dataEndedLengthKey).
    static constexpr const char* songDataEndedEarlyNotification = "VRLHostSongDataEndedEarly";
    static constexpr const char* dataEndedPathKey = "filePath";
    static constexpr const char* dataEndedSecondsKey = "seconds";
    static constexpr const char* dataEndedLengthKey = "length";
    /// User-defaults key of the played-song list.
    static constexpr const char* playedSongInfoKey = "Played Song Info";

    /// The application identifier; labels of the host's dispatch queues start with it.
    static constexpr const char* kApplicationIdentifier = "org.virelo.player";
    static constexpr int kTimerPeriodMs = 50;
    /// Timer ticks that a load waits before a deferred change of output rate.
    static constexpr int kRateChangeTicks = 5;
    /// The rate a rate list falls back to when the wanted one is not selectable (when it is selectable itself).
    static constexpr double kFallbackRate = VRLHostOutputRatePolicy::kFallbackRate;

    // Holder (main thread). acquire/release count; getInstance reads the pointer without counting.
    static VRLHost* acquireInstance();
    static void releaseInstance();
    static VRLHost* getInstance();

    VRLHost();
    ~VRLHost() override;
    VRLHost(const VRLHost&) = delete;
    VRLHost& operator=(const VRLHost&) = delete;

    // ---- Song lists and modes ----
    void setSongList(const std::vector<VRLSongIdentifier>& list);
    void buildShuffleOrder();
    void setPlayerMode(VRLPlayerMode mode);
    VRLPlayerMode getPlayerMode() const { return playList.mode(); }
    void setRepeat(bool on);
    bool isRepeat() const { return playList.isRepeat(); }
    /// The playable song before or after the current one, without loading it.
    bool getAdjacentSong(bool next, VRLSongIdentifier& out);
    int32_t getSongOffset(const VRLSongIdentifier& from, const VRLSongIdentifier& to);
    VRLSongIdentifier getCurrentSongIdentifier() const;
    bool hasCurrentSong() override;
    void revalidateCurrentSong() override;
    void restoreSongLists();
    const std::vector<VRLSongIdentifier>& getSongList() const { return playList.songs(); }
    const std::vector<VRLSongIdentifier>& getShuffledSongList() const { return playList.shuffledSongs(); }

    // ---- Loading and transport ----
    /// Loads the song; true when loaded. Always leaves the host paused on success and stopped on failure.
    bool playSong(const VRLSongIdentifier& song, bool rebuildShuffle);
    void setPlayerStatus(VRLPlayerStatus request) override;
    VRLPlayerStatus getPlayerStatus() const override { return playerStatus.load(std::memory_order_acquire); }
    virtual void stop();
    void stopPlayerAndWait(bool wait);
    void applyTransportState();
    bool selectNextSong(bool skipUnplayable) override;
    bool selectPreviousSong(bool skipUnplayable) override;
    /// The next file of the album, else the list's next song. `fromStart`: a move within the album starts the
    /// file from its beginning (a skip); without it the file follows on where the reads are (a gapless join).
    bool nextTrackInSong(bool fromStart = false);
    bool previousTrackInSong();
    bool selectAdjacentSong(bool next, bool skipUnplayable);
    void setScanMode(VRLScanMode mode);
    VRLScanMode getScanMode() const { return scanMode.load(std::memory_order_relaxed); }
    void setAuditionMode(VRLAuditionMode mode);
    VRLAuditionMode getAuditionMode() override { return auditionMode.load(std::memory_order_relaxed); }
    void setPlayPosition(double fraction) override;
    void restartCurrentSong() override;
    CAudioFilePlayerBase* getCurrentPlayer() const;
    bool isPlaying() override;
    double getPlayPosition() override;
    /// Files of the loaded song, in play order, and the index of the playing one.
    const std::vector<std::string>& getSongFiles() const { return songFiles; }
    int32_t getCurrentTrack() const { return currentTrack; }
    /// The sample rate of the loaded song in Hz (0 when none).
    double currentSongSampleRate() override;
    /// The information of the current song as the screens, the desktop and the watch show it: what its library
    /// lists, else, for a loaded song that its library no longer lists (its file was deleted while it plays), what
    /// the library listed when the song became current. Unresolved (empty texts) when nothing is loaded. Main
    /// thread.
    VRLSongInfo currentSongInfo();
    /// The length of the current song in seconds, as the screens and the desktop show it: its length in
    /// currentSongInfo, else the length of the file the current player plays; 0 when neither knows one. Main
    /// thread.
    double currentSongDuration();
    /// The error text of the last play request that found no device to open (empty when it found one).
    const std::string& getLastDeviceError() const { return lastDeviceError; }

    // ---- Device, player choice and output rate ----
    void probeHardwareSampleRates() override;
    const std::vector<double>& getHardwareSampleRates() const { return hardwareSampleRates; }
    void deviceAboutToStart(juce::AudioIODevice* device) override;
    void deviceStopped() override;
    void deviceWillReopen(juce::AudioIODevice* device) override;
    void process(const float** inputs, int numInputs, float** outputs, int numOutputs, int numSamples) override;
    void playerDidStop() override;
    void stopAudioOutput();
    /// While on (the application is in the background), the output lets its card go whenever nothing plays, however
    /// the player came to a rest (a pause or stop from any remote, the end of the list): the timer sees to it. A play
    /// takes the card again. Main thread.
    void setReleaseOutputWhenIdle(bool on)
    {
        releaseOutputWhenIdle = on;
        wakeTimer();
    }
    std::vector<double> getSelectableSampleRates();
    double chooseOutputSampleRate(double rate);
    bool isOutputRateSuitable(double songRate);
    void applyOutputSampleRate(double rate);
    void setSynchronizeSampleRate(bool on);
    bool isSynchronizeSampleRate() const { return synchronizeSampleRate; }
    bool isHighQualityConversion() const { return highQualityConversion; }
    void setHighQualityConversion(bool on);
    bool isDsdOutput();
    bool isEQBypassed();
    /// Which player is current: the PCM-output or the DSD-output player.
    VRLOutputMode getOutputMode() const { return outputMode.load(std::memory_order_acquire); }
    bool isRateChangePending() const { return rateChangePending.load(std::memory_order_acquire); }
    /// How many times the list has played out: its last song ended in list or shuffled order without repeat,
    /// and the first song was loaded and left paused. A pause asked for by the user does not count.
    uint64_t getListEndCount() const { return listEndCount.load(std::memory_order_acquire); }
    /// How many pauses of its poll interval a stop has spent waiting for the playing output to fade (a skip or a
    /// load waits so while the output unit renders), counted over the host's life.
    uint64_t getFadeWaitPollCount() const { return fadeWaitPollCount.load(std::memory_order_relaxed); }

    // ---- Timer and transport events ----
    void timerCallback() override;
    /// The 50 ms timer runs while anything plays, scans, auditions or waits for a tick (a song change, a change of
    /// output rate, a transport event), and stops once nothing has for kRestTicks ticks, so a paused or stopped
    /// host costs nothing. Every change starts it again: wakeTimer (any thread but the render thread).
    void wakeTimer();
    /// Nothing plays, moves or waits for the timer.
    bool isAtRest();
    static constexpr int kRestTicks = 2;
    void transportStopped(CAudioFileTransport* transport) override;
    void endOfInputReached(CAudioFileTransport* transport) override;
    void nextTrackApproaching(CAudioFileTransport* transport) override;

    // ---- Volume, equaliser, saved state, now playing, reports ----
    /// The user's volume (0 dB while the application volume is off), whatever the current player applies of it:
    /// DSD output plays at 0 dB without changing it.
    float getMasterVolume() const;
    void setMasterVolume(float dB) override;
    void setMasterVolumeFromRemote(float dB);
    bool isMasterVolumeEnabled() const override { return masterVolumeEnabled; }
    bool setMasterVolumeEnabled(bool on);
    float getEQMasterGain() const;
    void setEQMasterGain(float dB);
    void setEQBandGain(float dB, int band);
    float getEQBandGain(int band) const;
    void saveState() override;
    bool restoreState() override;
    void restorePlayPosition();
    void updateNowPlayingInfo();
    void updateNowPlayingArtwork();
    /// The desktop artwork requests made so far, and those still queued or being read (each reads the current
    /// song's file on a queue of its own).
    uint64_t nowPlayingArtworkRequests() const { return nowPlaying.artworkRequests(); }
    int nowPlayingArtworkReadsInFlight() const { return nowPlaying.artworkReadsInFlight(); }
    void reportPlayedSong();
    /// Tells the media library that the current song, when it is a media item, played to its end.
    void countMediaItemPlayedToEnd();

    // The audio-session receiver's way to the device: suspend closes it, resume reopens it.
    void suspendDevice() override;
    void resumeDevice() override;
    VRLHostNotificationReceiver* getNotificationReceiver() const { return notificationReceiver.get(); }

    /// The remote to tell of changes (null: none); main thread.
    void setWatchObserver(VRLHostWatchObserver* observer) { watchObserver = observer; }
    /// Run whenever the device starts, after the player that serves it became current: gives that player the
    /// user's equaliser again (the equaliser model's push). Empty: none. Main thread.
    void setEqualiserRefresh(std::function<void()> refresh) { equaliserRefresh = std::move(refresh); }

private:
    CAudioFilePlayerBase* playerFor(VRLOutputMode mode) const;
    bool isPlayableEntry(const VRLSongIdentifier& entry);
    /// The device has started and its output unit runs: the current player's render callback is called.
    bool isOutputRendering();
    /// The output unit holds sound the card has not played yet (a fade-out handed over a moment ago).
    bool isOutputPlayingOut();
    /// Main thread, the current player stopped: waits until its fade-out has been rendered and the card has played
    /// it (at most kMutePollLimitMs), so that the output can stop or close without cutting the music.
    void waitForOutputAtRest();
    /// Starts the output unit; a unit that was not running starts a new stream.
    void startOutputStream();
    /// Takes the card again when the output let it go (nothing to do otherwise) and starts the output unit; false
    /// when the output does not run then (no device, or another program holds the card).
    bool takeOutput();
    /// Stops the output unit once the current player's stop has faded out (at most `budgetMs` later).
    void stopOutputAfterFade(int budgetMs);
    void applyContinuousPlay();

    /// Index of the first list entry whose file is songFiles[track] and that opens; -1 when none.
    int findListEntryOfFile(int track);
    /// The first file of the loaded song after `track` in `direction` (+1 or -1) that belongs to a list entry and
    /// opens; -1 when none.
    int playableTrackAfter(int track, int direction);
    /// A list entry loaded ahead of playing it (its index in the list, and what the load found).
    struct LoadedEntry {
        int index = -1;
        VRLHostSongLoader::Loaded loaded;
    };
    /// The first entry from `first` by `direction` up to `end` (only the first of them without skipUnplayable)
    /// whose song a load finds, loaded without touching the player; index -1 when none. Its files are then not
    /// opened a second time to play it.
    static LoadedEntry firstLoadableEntry(const std::vector<VRLSongIdentifier>& list, int first, int end, int direction,
                                          bool skipUnplayable);
    /// playSong with what a load found already (null: the song is loaded here).
    bool playSong(const VRLSongIdentifier& song, bool rebuildShuffle, VRLHostSongLoader::Loaded* loadedAhead);
    /// Opens the loaded song in the song reader and attaches it to the given player; false when it cannot.
    bool attachLoadedSong(CAudioFilePlayerBase* player);
    void chooseRateForNewSong();
    /// Tells the song reader where the loaded song ends for the play mode (the playing file outside list order).
    void applyPlayThroughTrack();
    void trackDidChange();
    /// Makes file `track` of the loaded song the current one (its list entry the current song) and announces it.
    bool becomeTrack(int track);
    /// Keeps what the library lists of the song that just became current (currentSongInfo).
    void songBecameCurrent();
    /// A load found nothing to play: once the operation that tried it is over (a move through the list may fail on
    /// some songs before one loads), a host left with nothing loaded after a song was announced says so
    /// (nothingLeftToPlay).
    void songCouldNotBeLoaded();
    /// Nothing is loaded any more, after a song was announced as current: the host stays stopped, its player lets
    /// the files of the song that went go, and the screens, the desktop and the remotes are told that no song is
    /// current, as before any song was chosen (a change of song to none, the desktop's information cleared).
    void nothingLeftToPlay();
    /// The end of the list (its last song ended without repeat, or nothing after it loads): the first song of the
    /// list that still loads is loaded and left paused; with none left, nothing is loaded.
    void endOfList();
    /// Player thread: hands an event to the main thread once (while one is on its way, later ones are dropped).
    void handOverToMain(std::atomic<bool>& pending, void (VRLHost::*handler)(uint64_t));
    /// The current player is within an announcement's reach of the end of its track (so an announcement of the
    /// next track still holds).
    bool isTrackEndNear();
    /// The song reader's reads stopped before the start of `track` (it never read any of that file).
    bool readerStoppedBefore(int track);
    void handleNextTrackApproaching(uint64_t generation);
    void handleEndOfInput(uint64_t generation);
    /// Posts songDataEndedEarlyNotification for the file the song reader's reads stopped in.
    void announceDataEndedEarly();

    /// Makes dB the user's volume and gives the players what they apply of it; when the user's volume changed,
    /// queues the notification (and tells the watch bridge when asked to). Returns whether it changed.
    bool setUserVolume(float dB, bool tellWatch);
    /// Gives each player what it applies of the user's volume: the PCM-output player the volume itself, also
    /// while the other player is current (so it is already there when it becomes current again), the DSD-output
    /// player 0 dB.
    void applyUserVolume();
    /// What saveState stores: the choices, and where playback stands once the user changed it in this program.
    VRLHostSavedState currentSavedState() const;
    /// The user changed where playback stands (playbackTaken).
    void takePlayback();
    /// Sets the output rate for a rate (the rate chosen for it), without counting as a choice of the user.
    void setOutputRate(double rate);
    /// A choice of the user changed: the settings write it soon.
    void settingsDidChange();
    /// The user set the volume's level: the settings write it soon, whatever this program held before.
    void userDidSetVolume();
    double deviceRate();
    /// The selectable rates as the sample-rate list validates them.
    std::vector<double> validOutputRates();

    void postOnMain(const char* notification, void (VRLHostWatchObserver::*watchCall)() = nullptr,
                    bool refreshNowPlaying = false);
    /// Queues playerStatusChangedNotification, which tells the status it changed to.
    void postPlayerStatusChanged(VRLPlayerStatus status, bool refreshNowPlaying);
    void postBypassStatus();
    /// Queues outputFormatChangedNotification.
    void postOutputFormatChanged();
    /// The application volume as the desktop's 0..1 volume.
    double nowPlayingVolume() const;
    void queueNowPlayingRefresh();
    /// Runs a task on the main queue while this host still exists.
    void onMain(std::function<void()> task);

    VRLAudioDeviceManager* deviceManager;
    std::atomic<VRLOutputMode> outputMode{VRLOutputMode::Pcm};
    std::unique_ptr<CAudioFilePlayerPcmOutputX> pcmPlayer;
    std::unique_ptr<CAudioFilePlayerBase> dsdPlayer;
    std::unique_ptr<CGaplessSongRead> songReader;
    std::unique_ptr<Melvane::TrackInfo> trackInfo;
    std::atomic<VRLPlayerStatus> playerStatus{VRLPlayerStatus::Play};
    std::atomic<VRLScanMode> scanMode{VRLScanMode::None};
    std::atomic<VRLAuditionMode> auditionMode{VRLAuditionMode::None};
    bool synchronizeSampleRate = false;
    std::atomic<bool> rateChangePending{false};
    int32_t rateChangeCountdown = 0;
    bool highQualityConversion = false;
    VRLHostPlayList playList;
    /// The user changed where playback stands in this program during this run (played, chose a song or a list,
    /// skipped, sought, scanned or shuffled; what the launch restores does not count): from then on every save
    /// stores this program's record of it whole. Before it the stored record is left exactly as it is, whatever
    /// another program has written there meanwhile.
    bool playbackTaken = false;
    VRLSongIdentifier currentSong;
    /// The current song's information as its library listed it when the song became current (null when none).
    std::unique_ptr<VRLSongInfo> currentSongListed;
    std::vector<std::string> songFiles;
    int32_t currentTrack = 0;
    /// A song was announced as current (trackDidChange), and no notice that none is has followed it.
    bool songAnnounced = false;
    /// Notices of songs that became current, queued and not yet delivered.
    int songNoticesQueued = 0;
    std::vector<double> hardwareSampleRates;
    bool masterVolumeEnabled = false;
    /// The user's volume in dB: what the application volume is set to, 0 dB while it is off. Only the user's
    /// changes (and the switch) change it; what DSD output bypasses stays out of it.
    float masterVolume = 0.0f;
    std::function<void()> equaliserRefresh;
    std::atomic<bool> nextSongPending{false};
    std::atomic<uint64_t> listEndCount{0};
    std::atomic<uint64_t> fadeWaitPollCount{0};

    // Hand-over from the players' threads to the main thread.
    /// Counts attachments of the song reader; events name the attachment they belong to.
    std::atomic<uint64_t> attachGeneration{0};
    std::atomic<bool> trackEventPending{false};
    std::atomic<bool> endEventPending{false};
    std::atomic<bool> transportStatusChanged{false};
    /// The attachment whose song the player stopped at its end by itself (0: none pending); the timer counts it.
    std::atomic<uint64_t> playedOutGeneration{0};
    VRLHostNowPlaying nowPlaying;
    std::string lastDeviceError;
    bool releaseOutputWhenIdle = false;
    int restTicks = 0; ///< ticks in a row that found the host at rest
    VRLHostWatchObserver* watchObserver = nullptr;
    std::shared_ptr<VRLHost*> aliveToken;
    std::unique_ptr<VRLHostNotificationReceiver> notificationReceiver;
};
