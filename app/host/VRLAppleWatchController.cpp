/*
 * Answers a watch remote's command dictionaries from the player host and the equaliser, and
 * notifies remotes of changes. Requests from the local caller and from the socket server meet in
 * one command table. Each remote has a record of what it was last told; the play-status and track
 * callbacks compare with it before posting. Volume changes are merely flagged and go out with a
 * timer that runs while some remote is active. The controller must be owned by a shared_ptr before
 * observeHostAndEqualiser or startServing is called, as both hand out weak pointers to it.
 */
#include "app/host/VRLAppleWatchController.h"

#include "app/library/DocumentsRelativePath.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongQuery.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLArtworkRetriever.h"
#include "app/library/VRLSongInfo.h"

#include "platform/foundation/Bundle.h"
#include "platform/watchlink/DarwinNotifyCenter.h"
#include "platform/watchlink/WatchKitServer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <system_error>

using platform::PropertyValue;

namespace
{

/// Used when the bundle names no identifier.
constexpr const char* fallbackApplicationIdentifier = "org.virelo.player";
/// "backward" restarts the song from this position on, in seconds.
constexpr double restartThresholdSeconds = 4.0;

// The pointer leads into the request itself, so it is good for as long as that dictionary is left
// unchanged.
const PropertyValue* argument(const VRLAppleWatchController::Dictionary& request, const char* key)
{
    auto found = request.find(key);
    return found == request.end() ? nullptr : &found->second;
}

/// A finite number (not a bool).
std::optional<float> readLevel(const VRLAppleWatchController::Dictionary& request, const char* key)
{
    const PropertyValue* v = argument(request, key);
    if (v == nullptr)
        return std::nullopt;
    double value = 0.0;
    if (const int64_t* i = v->integerIf())
        value = static_cast<double>(*i);
    else if (const double* r = v->realIf())
        value = *r;
    else
        return std::nullopt;
    // NaN has to stop here, since clamp does not turn it into a number. The bounds below are wider
    // than the 0 to 1 of a level: 1e300 becomes 2, which later counts as full volume, and -5
    // becomes -1, which later gives -200 dB.
    if (!std::isfinite(value))
        return std::nullopt;
    // Clamped before the conversion to float, which would overflow to infinity.
    return static_cast<float>(std::clamp(value, -1.0, 2.0));
}

/// An integer number (not a bool, not a real).
std::optional<int64_t> readInteger(const VRLAppleWatchController::Dictionary& request, const char* key)
{
    const PropertyValue* v = argument(request, key);
    if (v == nullptr || v->integerIf() == nullptr)
        return std::nullopt;
    return *v->integerIf();
}

/// A bool, or the integer 0 or 1.
std::optional<bool> readBool(const VRLAppleWatchController::Dictionary& request, const char* key)
{
    const PropertyValue* v = argument(request, key);
    if (v == nullptr)
        return std::nullopt;
    if (const bool* b = v->boolIf())
        return *b;
    // Other integers such as 2 give no value rather than true, so setEQSwitch then leaves the
    // switch as it is.
    if (const int64_t* i = v->integerIf(); i != nullptr && (*i == 0 || *i == 1))
        return *i == 1;
    return std::nullopt;
}

/// The fields that tell whether the artwork of two current songs may differ.
bool sameArtworkSong(const VRLSongIdentifier& a, const VRLSongIdentifier& b)
{
    // The file path is left out of the comparison; addCurrentSongArtwork adds it itself when it
    // checks its cache.
    return a.isiPodLibrary == b.isiPodLibrary && a.songID == b.songID &&
           a.playlistInfo.songListType == b.playlistInfo.songListType &&
           a.playlistInfo.playlistPlayOrder == b.playlistInfo.playlistPlayOrder &&
           a.playlistInfo.playlistID == b.playlistInfo.playlistID;
}

} // namespace

class VRLAppleWatchController::VolumeTimer : public juce::Timer
{
public:
    explicit VolumeTimer(VRLAppleWatchController& c) : owner(c) {}
    // Stopped in this destructor, while timerCallback can still be called on a whole object.
    ~VolumeTimer() override { stopTimer(); }
    void timerCallback() override { owner.timerFired(); }

private:
    // A plain reference: the controller owns the timer and drops it in its own destructor, so the
    // owner outlives it.
    VRLAppleWatchController& owner;
};

std::shared_ptr<VRLAppleWatchController> VRLAppleWatchController::sharedInstance()
{
    // Never destroyed: the controller lives until the process ends.
    static auto* instance = new std::shared_ptr<VRLAppleWatchController>(std::make_shared<VRLAppleWatchController>());
    return *instance;
}

// A null model is allowed; eq() then puts the shared one in its place at first use.
VRLAppleWatchController::VRLAppleWatchController(VRLEQManager* eqModel) : eqManager(eqModel) {}

VRLAppleWatchController::~VRLAppleWatchController()
{
    // The weak pointers held by the server's callbacks have expired by the time this runs, so a
    // request arriving now finds no controller and gets no answer.
    if (server != nullptr)
        server->stop();
    server.reset();
    timer.reset();
    // Checked so that a controller which did not register itself does not take away the observer
    // another one has set.
    if (observingHost)
        if (VRLHost* host = VRLHost::getInstance())
            host->setWatchObserver(nullptr);
}

VRLEQManager* VRLAppleWatchController::eq()
{
    if (eqManager == nullptr)
        eqManager = VRLEQManager::sharedInstance();
    return eqManager;
}

void VRLAppleWatchController::observeHostAndEqualiser()
{
    if (VRLHost* host = VRLHost::getInstance()) {
        host->setWatchObserver(this);
        observingHost = true;
    }
    // The equaliser gets a weak pointer, which expires by itself; the host gets a plain one, which
    // the destructor has to clear.
    eq()->setWatchListener(weak_from_this());
}

bool VRLAppleWatchController::startServing(std::string* error)
{
    if (server != nullptr && server->isServing())
        return true;
    if (server != nullptr)
        server->stop(); // a wait to take the socket over: looked at again below
    // The controller owns the server, so a shared pointer in its callbacks would form a cycle and
    // keep both alive.
    std::weak_ptr<VRLAppleWatchController> weak = weak_from_this();
    server = std::make_unique<watchkit::WatchKitServer>(
        [weak](RemoteId remote, const Dictionary& request) {
            // Captured by reference, which works because handleWatchKitExtensionRequest calls its
            // reply block before it returns.
            std::optional<Dictionary> answer;
            if (auto self = weak.lock())
                self->handleWatchKitExtensionRequest(remote, request,
                                                     [&answer](std::optional<Dictionary> r) { answer = std::move(r); });
            return answer;
        },
        [weak](RemoteId remote) {
            if (auto self = weak.lock())
                self->remoteDidDisconnect(remote);
        });
    // A false result has two meanings: the server is kept and goes on waiting for the socket, or
    // it could not run and is dropped. In the first case stopServing is still needed to end the
    // wait.
    if (server->start(error, watchkit::WatchKitServer::IfServed::TakeOver))
        return true;
    // Another player serves the socket: the server waits and takes it over when that player ends.
    if (!server->isRunning())
        server.reset();
    return false;
}

void VRLAppleWatchController::stopServing()
{
    if (server != nullptr)
        server->stop();
    server.reset();
    // The socket's remotes are gone with it.
    for (auto it = remotes.begin(); it != remotes.end();)
        it = it->first == localRemote ? std::next(it) : remotes.erase(it);
    // The local remote's record survives the loop above, so the timer goes on if that remote is
    // active and ends otherwise.
    updateTimer();
}

void VRLAppleWatchController::remoteDidDisconnect(RemoteId remote)
{
    // The local remote does not come through the socket, so no disconnect there may remove its
    // record.
    if (remote == localRemote)
        return;
    remotes.erase(remote);
    updateTimer();
}

std::vector<VRLAppleWatchController::RemoteId> VRLAppleWatchController::socketRemotes() const
{
    std::vector<RemoteId> ids;
    for (const auto& [id, remote] : remotes)
        if (id != localRemote)
            ids.push_back(id);
    return ids;
}

// Looks up with find, since indexing would create a record for an unknown ID. Such an ID gets one
// shared default record; the reference to a real one ends when that remote is erased.
const VRLAppleWatchController::Remote& VRLAppleWatchController::state(RemoteId remote) const
{
    static const Remote unknown;
    auto found = remotes.find(remote);
    return found != remotes.end() ? found->second : unknown;
}

void VRLAppleWatchController::handleWatchKitExtensionRequest(const Dictionary& request, const ReplyBlock& reply)
{
    handleWatchKitExtensionRequest(localRemote, request, reply);
}

// Matches the "command" string exactly against the table and calls the member function found
// there. The reply block is called once in any case; a missing, non-string or unknown command, and
// also "deactivate", passes it no dictionary. An unknown command creates no record for its remote.
void VRLAppleWatchController::handleWatchKitExtensionRequest(RemoteId remoteId, const Dictionary& request,
                                                             const ReplyBlock& reply)
{
    static const std::pair<const char*, Command> commands[] = {
        {"activate", &VRLAppleWatchController::activate},
        {"deactivate", &VRLAppleWatchController::deactivate},
        {"play", &VRLAppleWatchController::play},
        {"forward", &VRLAppleWatchController::forward},
        {"backward", &VRLAppleWatchController::backward},
        {"setMasterVolume", &VRLAppleWatchController::setMasterVolume},
        {"retrievePlayingState", &VRLAppleWatchController::retrievePlayingState},
        {"retrieveCurrentTrack", &VRLAppleWatchController::retrieveCurrentTrack},
        {"retrieveArtwork", &VRLAppleWatchController::retrieveArtwork},
        {"retrieveVolume", &VRLAppleWatchController::retrieveVolume},
        {"retrievePresetEQNameList", &VRLAppleWatchController::retrievePresetEQNameList},
        {"selectUserPresetEQ", &VRLAppleWatchController::selectUserPresetEQ},
        {"selectPresetEQ", &VRLAppleWatchController::selectPresetEQ},
        {"setEQSwitch", &VRLAppleWatchController::setEQSwitch},
    };
    std::optional<Dictionary> answer;
    const PropertyValue* name = argument(request, "command");
    if (name != nullptr && name->stringIf() != nullptr) {
        for (const auto& [commandName, command] : commands) {
            if (*name->stringIf() == commandName) {
                // A remote's state starts with its first request and ends when it goes.
                answer = (this->*command)(remotes[remoteId], request);
                break;
            }
        }
    }
    reply(std::move(answer));
}

// ---- State queries ----

bool VRLAppleWatchController::isPlayable() const
{
    // A song that is paused or stopped still counts as playable; what matters is that the host has
    // a current one.
    VRLHost* host = VRLHost::getInstance();
    return host != nullptr && host->hasCurrentSong();
}

bool VRLAppleWatchController::isPlayingNow() const
{
    // isPlayable comes first because it also proves that there is a host to ask.
    return isPlayable() && VRLHost::getInstance()->getPlayerStatus() == VRLPlayerStatus::Play;
}

bool VRLAppleWatchController::isVolumeEditable() const
{
    VRLHost* host = VRLHost::getInstance();
    return host != nullptr && host->isMasterVolumeEnabled() && !host->isDsdOutput();
}

float VRLAppleWatchController::readRawMasterVolume() const
{
    VRLHost* host = VRLHost::getInstance();
    return host != nullptr ? host->getMasterVolume() : 0.0f;
}

// ---- Reply parts ----

void VRLAppleWatchController::addPlayableAndVolumeEditable(Dictionary& reply) const
{
    reply["playable"] = PropertyValue(isPlayable());
    reply["volumeEnable"] = PropertyValue(isVolumeEditable());
}

void VRLAppleWatchController::addPlaying(Remote& remote, Dictionary& reply)
{
    // What the reply says is also recorded, so hostPlayerStatusDidChange notifies this remote when
    // the status differs from what it was told here.
    remote.playing = isPlayingNow();
    reply["playing"] = PropertyValue(remote.playing);
}

void VRLAppleWatchController::addCurrentSongTitle(Remote& remote, Dictionary& reply)
{
    // Without a song the reply gets neither key, and the record keeps the title and artist it had.
    if (!isPlayable())
        return;
    const VRLSongInfo info = VRLHost::getInstance()->currentSongInfo();
    remote.songTitle = info.title();
    remote.artistName = info.validatedArtist();
    reply["songTitle"] = PropertyValue(remote.songTitle);
    reply["artist"] = PropertyValue(remote.artistName);
}

void VRLAppleWatchController::addMasterVolume(Remote& remote, Dictionary& reply)
{
    // The record holds the host's value in dB, while the reply carries the 0 to 1 level. A change
    // flag already set is not cleared here, so its notification still goes out with the timer.
    remote.rawMasterVolume = readRawMasterVolume();
    // Without a host the level is 0, not the level of its 0 dB stand-in.
    const float level = VRLHost::getInstance() != nullptr ? convertHostLevelToWALevel(remote.rawMasterVolume) : 0.0f;
    reply["masterVolume"] = PropertyValue(level);
}

void VRLAppleWatchController::addCurrentSongArtwork(Remote& remote, Dictionary& reply)
{
    // Put in first so that the key is present on the early returns too; an empty value tells the
    // remote that there is no picture.
    reply["artwork"] = PropertyValue();
    if (!isPlayable())
        return;
    // Recorded before any drawing, so hostCurrentTrackDidChange compares later songs with this one
    // even if no picture can be made.
    remote.songInfo = VRLHost::getInstance()->getCurrentSongIdentifier();
    const VRLSongIdentifier& songInfo = remote.songInfo;

    std::string path;
    if (songInfo.isiPodLibrary) {
        path = songInfo.filePath;
    } else {
        // The file of the library's record, kept inside the Documents folder.
        const std::string documents = VRLApplicationPaths::documentsDirectory();
        std::string relative;
        // A song without a library ID is not looked up. The path then stays empty, and the picture
        // is sought through the song's identifier instead.
        if (songInfo.songID != 0) {
            SongPropertyPtr song = HighResolutionSongLibrary::sharedInstance().queryOneSong(
                SongQuery::initWithFilePath(songInfo.filePath));
            if (song != nullptr && song->filePath())
                relative = *song->filePath();
        }
        if (!relative.empty() && DocumentsRelativePath::existsAsFile(documents, relative))
            path = DocumentsRelativePath::join(documents, relative);
    }
    // Every remote asks for the artwork after each change of song: it is drawn once for a song and its file.
    std::error_code error;
    // Time and size are part of the cache check so that a file replaced under the same name is
    // drawn again. The error_code overloads report a missing file through error instead of
    // throwing, and the size is then taken as 0.
    const std::filesystem::file_time_type modified =
        path.empty() ? std::filesystem::file_time_type() : std::filesystem::last_write_time(path, error);
    const uintmax_t size = path.empty() || error ? 0 : std::filesystem::file_size(path, error);
    if (artworkCache.valid && sameArtworkSong(songInfo, artworkCache.song) &&
        songInfo.filePath == artworkCache.song.filePath && path == artworkCache.path &&
        modified == artworkCache.modified && size == artworkCache.size) {
        reply["artwork"] = artworkCache.value;
        return;
    }
    // Stored with an empty value before drawing starts. If no picture comes of it, that result is
    // cached as well, and the next request for the same song and file answers without trying
    // again.
    artworkCache = ArtworkCache{true, songInfo, path, modified, size, PropertyValue()};

    // The picture from the file itself comes first; the look-up by song identifier is used when
    // there is no path or the file yields no valid image.
    juce::Image artwork = path.empty() ? juce::Image() : VRLArtworkRetriever::retrieveWithFilePath(path);
    if (!artwork.isValid())
        artwork = VRLArtworkRetriever::retrieveWithSongInfo(songInfo);
    const juce::Image shrunk = shrinkArtwork(artwork, artworkWidth, artworkHeight);
    if (!shrunk.isValid())
        return;
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (!format.writeImageToStream(shrunk, png) || png.getDataSize() == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(png.getData());
    artworkCache.value = PropertyValue(PropertyValue::Data(bytes, bytes + png.getDataSize()));
    reply["artwork"] = artworkCache.value;
}

// ---- Commands ----

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::activate(Remote& remote, const Dictionary&)
{
    // Tested so that the timer is looked at when the state really changes. A repeated "activate"
    // just returns the full current state again.
    if (!remote.controllerEnabled) {
        remote.controllerEnabled = true;
        updateTimer();
    }
    Dictionary reply;
    addPlayableAndVolumeEditable(reply);
    addPlaying(remote, reply);
    addCurrentSongTitle(remote, reply);
    addMasterVolume(remote, reply);
    addCurrentSongArtwork(remote, reply);
    return reply;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::deactivate(Remote& remote,
                                                                                       const Dictionary&)
{
    // The record itself stays, with the values last told; it is removed when the remote
    // disconnects or serving stops.
    if (remote.controllerEnabled) {
        remote.controllerEnabled = false;
        updateTimer();
    }
    return std::nullopt;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::play(Remote& remote, const Dictionary&)
{
    // The host's status, which the reply and the remotes show, not the transport's activity: while a change of
    // output rate holds the transport back, or before the DSD-output player has carried out its queued play, the
    // host plays although its player is not yet active, and a pause then must pause.
    if (VRLHost* host = VRLHost::getInstance())
        host->setPlayerStatus(host->getPlayerStatus() == VRLPlayerStatus::Play ? VRLPlayerStatus::Pause
                                                                               : VRLPlayerStatus::Play);
    Dictionary reply;
    // Read back from the host after the change, so the reply shows the status the host really has,
    // not the one asked for.
    addPlaying(remote, reply);
    return reply;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::forward(Remote& remote, const Dictionary&)
{
    VRLHost* host = VRLHost::getInstance();
    // While an audition runs the song is not changed, yet the reply still gives the current title.
    if (host != nullptr && host->getAuditionMode() == VRLAuditionMode::None)
        host->selectNextSong(true);
    Dictionary reply;
    addCurrentSongTitle(remote, reply);
    return reply;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::backward(Remote& remote, const Dictionary&)
{
    VRLHost* host = VRLHost::getInstance();
    if (host != nullptr && host->getAuditionMode() == VRLAuditionMode::None) {
        // At 4.0 seconds or later the song restarts; at 3.9 the previous song is chosen, and if
        // there is none to choose the current one restarts after all.
        if (host->getPlayPosition() >= restartThresholdSeconds)
            host->restartCurrentSong();
        else if (!host->selectPreviousSong(true))
            host->restartCurrentSong();
    }
    Dictionary reply;
    addCurrentSongTitle(remote, reply);
    return reply;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::setMasterVolume(Remote& remote,
                                                                                            const Dictionary& request)
{
    const std::optional<float> level = readLevel(request, "masterVolume");
    VRLHost* host = VRLHost::getInstance();
    // A missing or unreadable level changes nothing, and the remote gets the same empty dictionary
    // as after a success.
    if (host == nullptr || !level)
        return Dictionary{};
    // Compared as read from the host before and after, so a request that leaves the volume where
    // it was flags nobody. A level of 0.5 asks the host for -15 dB.
    const float before = host->getMasterVolume();
    host->setMasterVolumeFromRemote(convertWALevelToHostLevel(*level));
    const float after = host->getMasterVolume();
    // The host does not call back for a change from a remote: the remote that made it knows it, the others are
    // told at their next tick.
    if (after != before) {
        for (auto& [id, other] : remotes) {
            // Records are told apart by address: remote is a reference to an element of this same
            // map.
            if (&other == &remote)
                continue;
            other.rawMasterVolumeChangedFlag = true;
            other.rawMasterVolume = after;
        }
    }
    return Dictionary{};
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::retrievePlayingState(Remote& remote,
                                                                                                 const Dictionary&)
{
    Dictionary reply;
    addPlayableAndVolumeEditable(reply);
    addPlaying(remote, reply);
    return reply;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::retrieveCurrentTrack(Remote& remote,
                                                                                                 const Dictionary&)
{
    Dictionary reply;
    addPlayableAndVolumeEditable(reply);
    addCurrentSongTitle(remote, reply);
    return reply;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::retrieveArtwork(Remote& remote,
                                                                                            const Dictionary&)
{
    Dictionary reply;
    addCurrentSongArtwork(remote, reply);
    return reply;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::retrieveVolume(Remote& remote,
                                                                                           const Dictionary&)
{
    Dictionary reply;
    addMasterVolume(remote, reply);
    return reply;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::retrievePresetEQNameList(Remote&,
                                                                                                     const Dictionary&)
{
    VRLEQManager* model = eq();
    PropertyValue::Array userNames;
    // The names keep the order of the model's list, because selectPreset takes an index into that
    // same list.
    for (const VRL10BandEQParameter& preset : model->userPresets())
        userNames.emplace_back(preset.name());
    PropertyValue::Array factoryNames;
    for (const VRL10BandEQParameter& preset : model->presets())
        factoryNames.emplace_back(preset.name());
    Dictionary reply;
    reply["userPresetEQNames"] = PropertyValue(std::move(userNames));
    reply["presetEQNames"] = PropertyValue(std::move(factoryNames));
    reply["EQSwitch"] = PropertyValue(model->eqSwitch());
    reply["EQSwitchEnabled"] = PropertyValue(model->eqSwitchEnabled());
    return reply;
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::selectPreset(const Dictionary& request,
                                                                                         bool user)
{
    // The index is range-checked as a 64-bit integer against the list, never narrowed first.
    const std::optional<int64_t> index = readInteger(request, "index");
    VRLEQManager* model = eq();
    // A list taken for this call: the pointer passed to set leads into it and is good until the
    // function returns.
    const std::vector<VRL10BandEQParameter> list = user ? model->userPresets() : model->presets();
    // With three presets the indexes 0 to 2 select one; -1, 3 or a missing index select nothing,
    // and the reply is the same empty dictionary.
    if (index && *index >= 0 && static_cast<uint64_t>(*index) < list.size())
        model->set(&list[static_cast<size_t>(*index)]);
    return Dictionary{};
}

std::optional<VRLAppleWatchController::Dictionary>
VRLAppleWatchController::selectUserPresetEQ(Remote&, const Dictionary& request)
{
    return selectPreset(request, true);
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::selectPresetEQ(Remote&,
                                                                                           const Dictionary& request)
{
    return selectPreset(request, false);
}

std::optional<VRLAppleWatchController::Dictionary> VRLAppleWatchController::setEQSwitch(Remote&,
                                                                                        const Dictionary& request)
{
    // A missing or unreadable value leaves the switch alone instead of counting as off.
    if (const std::optional<bool> value = readBool(request, "value"))
        eq()->setEqSwitch(*value);
    return Dictionary{};
}

// ---- Changes told by the host and the equaliser model ----

void VRLAppleWatchController::hostPlayerStatusDidChange()
{
    // Worked out once and compared with each record, so a remote that learned the status from its
    // own "play" reply is not notified of the same status again.
    const bool now = isPlayingNow();
    for (auto& [id, remote] : remotes) {
        if (now != remote.playing) {
            remote.playing = now;
            postNotification(id, remote, categoryPlayer, "playingStatusChanged");
        }
    }
}

void VRLAppleWatchController::hostCurrentTrackDidChange()
{
    VRLHost* host = VRLHost::getInstance();
    if (host == nullptr)
        return;
    const VRLSongIdentifier current = host->getCurrentSongIdentifier();
    const VRLSongInfo info = host->currentSongInfo();
    const std::string title = info.title();
    const std::string artist = info.validatedArtist();
    for (auto& [id, remote] : remotes) {
        // Texts and artwork are judged separately. Two songs with the same title and artist but
        // different IDs post just "artworkChanged"; a new title for the same song posts just
        // "currentTrackChanged".
        if (title != remote.songTitle || artist != remote.artistName) {
            remote.songTitle = title;
            remote.artistName = artist;
            postNotification(id, remote, categoryPlayer, "currentTrackChanged");
        }
        if (!sameArtworkSong(current, remote.songInfo)) {
            remote.songInfo = current;
            postNotification(id, remote, categoryPlayer, "artworkChanged");
        }
    }
}

void VRLAppleWatchController::hostMasterVolumeDidChange()
{
    const float volume = readRawMasterVolume();
    for (auto& [id, remote] : remotes) {
        // Flagged instead of posted: twenty changes between two timer ticks give an active remote
        // one notification, sent from timerFired.
        remote.rawMasterVolumeChangedFlag = true;
        remote.rawMasterVolume = volume;
    }
}

void VRLAppleWatchController::volumeBypassStatusDidChange()
{
    // Posted without comparing records, since they do not hold whether the volume can be edited.
    // The remote learns that from "volumeEnable" in the reply to retrievePlayingState.
    postNotification(categoryPlayer, "playingStatusChanged");
}

void VRLAppleWatchController::eqBypassStatusDidChange()
{
    // Both notifications lead to the same source: the reply to retrievePresetEQNameList carries
    // the switch, whether it is enabled and the two name lists.
    postNotification(categoryEQ, "eqSwitchChanged");
    postNotification(categoryEQ, "presetListChanged");
}

void VRLAppleWatchController::presetEQSetDidChange()
{
    postNotification(categoryEQ, "presetListChanged");
}

void VRLAppleWatchController::eqSwitchDidChange()
{
    postNotification(categoryEQ, "eqSwitchChanged");
}

void VRLAppleWatchController::postNotification(const std::string& category, const std::string& identifier)
{
    for (const auto& [id, remote] : remotes)
        postNotification(id, remote, category, identifier);
}

void VRLAppleWatchController::postNotification(RemoteId id, const Remote& remote, const std::string& category,
                                               const std::string& identifier)
{
    // The callers that compare records have updated them by now, so a status or track change
    // during inactivity is not posted later. The remote catches up through the reply to its next
    // "activate".
    if (!remote.controllerEnabled)
        return;
    // The notification is a bare name without the new value; the remote has to ask for that with
    // one of the retrieve commands.
    const std::string name = applicationIdentifier() + "." + category + "." + identifier;
    // The local remote listens on the Darwin notification centre, the others are reached by ID
    // through the server. Once serving has stopped there is no server, and nothing is sent.
    if (id == localRemote)
        watchkit::DarwinNotifyCenter::getDarwinNotifyCenter().postNotification(name);
    else if (server != nullptr)
        server->sendEvent(id, name);
}

void VRLAppleWatchController::timerFired()
{
    for (auto& [id, remote] : remotes) {
        // The flag is cleared after posting and stays set for an inactive remote, whose
        // notification then goes out at the first tick after it is activated.
        if (remote.controllerEnabled && remote.rawMasterVolumeChangedFlag) {
            postNotification(id, remote, categoryPlayer, "volumeChanged");
            remote.rawMasterVolumeChangedFlag = false;
        }
    }
}

void VRLAppleWatchController::updateTimer()
{
    // Has to be called after a change to controllerEnabled and after records are removed, since
    // the timer's life depends on both.
    const bool anyActive =
        std::any_of(remotes.begin(), remotes.end(), [](const auto& entry) { return entry.second.controllerEnabled; });
    // A running timer is left as it is, so a second remote becoming active does not put off the
    // next tick for the first.
    if (anyActive && timer == nullptr) {
        timer = std::make_unique<VolumeTimer>(*this);
        timer->startTimer(timerIntervalMs);
    } else if (!anyActive) {
        timer.reset();
    }
}

bool VRLAppleWatchController::isTimerRunning() const
{
    return timer != nullptr && timer->isTimerRunning();
}

// ---- Volume levels and artwork ----

float VRLAppleWatchController::convertHostLevelToWALevel(float dB)
{
    // Maps -30 to 0 dB onto 0 to 1: -15 dB gives 0.5, 6 dB is held at 1 and -200 dB at 0.
    const float level = (dB + 30.0f) * 0.033333335f;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends as 0.
    if (!(level >= 0.0f))
        return 0.0f;
    return level > 1.0f ? 1.0f : level;
}

float VRLAppleWatchController::convertWALevelToHostLevel(float level)
{
    // Zero, negative levels and NaN give -200 dB rather than the -30 dB the formula would
    // approach. The two conversions are therefore not exact opposites: -40 dB becomes level 0, and
    // level 0 becomes -200 dB.
    if (!(level > 0.0f))
        return -200.0f;
    // A level above 1 (or infinite) would give a positive or infinite gain: it counts as full volume.
    return std::fmaf(std::min(level, 1.0f), 30.0f, -30.0f);
}

juce::Image VRLAppleWatchController::shrinkArtwork(const juce::Image& image, float width, float height)
{
    // The negated comparisons also refuse a NaN width or height before it reaches the rounding
    // below.
    if (!image.isValid() || !(width > 0.0f) || !(height > 0.0f) || image.getWidth() <= 0 || image.getHeight() <= 0)
        return {};
    // Two pixels per unit of width and height: a size of 100 by 100 gives an image of 200 by 200
    // pixels.
    constexpr float scale = 2.0f;
    const int pixelWidth = juce::roundToInt(width * scale);
    const int pixelHeight = juce::roundToInt(height * scale);
    // Far beyond any size the remote asks for: refuse rather than allocate without bound.
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > 4096 || pixelHeight > 4096)
        return {};
    juce::Image out(juce::Image::ARGB, pixelWidth, pixelHeight, true, juce::SoftwareImageType());
    {
        // The inner block ends the Graphics object, and with it the drawing, before the image is
        // returned.
        juce::Graphics g(out);
        // From here on coordinates are in the caller's units, not in pixels; scaling the
        // rectangles below as well would double them twice.
        g.addTransform(juce::AffineTransform::scale(scale));
        g.fillAll(juce::Colours::black);
        // Leaves a margin of 4 units on each side: a size of 100 by 100 gives an inner square of
        // 92 and a circle 92 wide.
        const juce::Rectangle<float> inner(4.0f, 4.0f, width - 8.0f, height - 8.0f);
        const float diameter = std::min(inner.getWidth(), inner.getHeight());
        // At a width or height of 8 or less no circle is left, and the result is a plain black
        // image, which still counts as valid.
        if (diameter > 0.0f) {
            juce::Path circle;
            circle.addEllipse(juce::Rectangle<float>(diameter, diameter).withCentre(inner.getCentre()));
            g.reduceClipRegion(circle);
            // The larger ratio makes the picture cover the inner area and not merely fit into it.
            // An image of 400 by 200 in an inner square of 92 gets the larger of 0.23 and 0.46, is
            // drawn 184 by 92, and the circle cuts off its sides.
            const float fit = std::max(inner.getWidth() / static_cast<float>(image.getWidth()),
                                       inner.getHeight() / static_cast<float>(image.getHeight()));
            const juce::Rectangle<float> drawn(static_cast<float>(image.getWidth()) * fit,
                                               static_cast<float>(image.getHeight()) * fit);
            g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
            g.drawImage(image, drawn.withCentre(inner.getCentre()));
        }
        // Darkens the picture to about half its brightness. The clip to the circle is still in
        // force here, and the area outside is black already.
        g.fillAll(juce::Colours::black.withAlpha(0.5f));
    }
    return out;
}

std::string VRLAppleWatchController::applicationIdentifier()
{
    // Worked out at the first call and kept, so later notifications do not read the bundle again.
    // A missing, non-string or empty identifier leads to the fallback.
    static const std::string identifier = [] {
        const std::optional<PropertyValue> value =
            platform::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleIdentifier");
        if (value && value->stringIf() != nullptr && !value->stringIf()->empty())
            return *value->stringIf();
        return std::string(fallbackApplicationIdentifier);
    }();
    return identifier;
}
