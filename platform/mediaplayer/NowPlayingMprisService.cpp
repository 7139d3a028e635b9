/*
 * Puts a player on the session bus as an MPRIS object and turns the desktop's calls into
 * remote-control events. start() claims a name, registers the object and only then starts the bus
 * thread, whose loop in run() alternates between queued tasks, bus requests and a poll. publish()
 * may come from another thread: it queues a task and wakes the loop through an eventfd, and
 * apply() then replaces the current info on the bus thread. The info, its time stamp, the track
 * number and the artwork state therefore need no lock, while taskMutex guards the queue, the stop
 * flag, the handlers, the event sink and the volume switch. The destructor stops and joins the
 * thread before it takes anything down.
 */
#include "platform/mediaplayer/NowPlayingMprisService.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/AppFolders.h"

#include <sdbus-c++/sdbus-c++.h>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <system_error>
#include <vector>

namespace platform
{

namespace
{

constexpr double microsecondsPerSecond = 1.0e6;

// Not-a-number, infinite, zero and negative times all become 0. The cap of 1.0e9 seconds gives at
// most 1.0e15 microseconds, so the cast cannot overflow; 2.5 seconds give 2500000.
int64_t toMicroseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0)
        return 0;
    return static_cast<int64_t>(std::min(seconds, 1.0e9) * microsecondsPerSecond);
}

// Decides whether apply() starts a new track number or updates the present one. Elapsed time,
// rate, volume and artwork are left out, so a pause or a volume change stays within the track. A
// duration that arrives later does count: the same title first without a duration and then with
// 180.0 is a new track.
bool sameTrack(const std::optional<NowPlayingInfo>& a, const std::optional<NowPlayingInfo>& b)
{
    // Two absent infos are the same state; an absent and a present one are not.
    if (!a || !b)
        return !a && !b;
    return a->title == b->title && a->artist == b->artist && a->albumTitle == b->albumTitle &&
           a->playbackDuration == b->playbackDuration;
}

/// The player's capabilities that hold only while there is a current track.
constexpr const char* trackCapabilities[] = {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek"};

// writeArtwork() spells the same name pattern in its own literals, so the two must change
// together, or leftover files are no longer recognised.
constexpr const char* artworkPrefix = "nowplaying-";
constexpr const char* artworkSuffix = ".png";

/// The process number of an artwork file's name ("nowplaying-PID-N.png"); 0 for any other name.
pid_t artworkOwner(const std::string& name)
{
    const std::string prefix = artworkPrefix;
    const std::string suffix = artworkSuffix;
    // The length test comes first: it makes sure that prefix and suffix do not overlap and that
    // something is left between them, so the subtraction below cannot wrap around.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // For "nowplaying-4321-7.png" the middle is "4321-7" and the dash is at 4, which gives process
    // 4321. An empty part on either side of the dash is refused, as in "nowplaying--7.png".
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size())
        return 0;
    const auto digitsOnly = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string pid = middle.substr(0, dash);
    // Nine digits at most, so the number fits a 32-bit pid_t and std::stol cannot throw. Since the
    // part after the first dash must be digits too, a name with a third number such as
    // "nowplaying-4321-7-1.png" is refused.
    if (!digitsOnly(pid) || !digitsOnly(middle.substr(dash + 1)) || pid.size() > 9)
        return 0;
    return static_cast<pid_t>(std::stol(pid));
}

// Signal 0 delivers nothing and only asks whether the process could be signalled. EPERM means that
// it exists but belongs to another user, so it counts as running. The caller must pass a positive
// number, because kill() takes 0 and negative values as process groups.
bool processRuns(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

// Deletes the artwork files whose names carry the number of a process that no longer runs, and
// returns how many went. Files of this process and of other running players stay. A file whose
// process number has since been taken by another process also stays until that one ends.
size_t NowPlayingMprisService::removeArtworkOfEndedProcesses(const std::filesystem::path& folder)
{
    if (folder.empty())
        return 0;
    size_t removed = 0;
    std::error_code ec;
    // The error code forms keep a missing or unreadable folder from throwing: the loop just ends,
    // with the count reached so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = artworkOwner(it->path().filename().string());
        std::error_code statusError;
        // The order matters: owner <= 0 filters out foreign names before processRuns() sees the
        // number. Directories are skipped because remove() would delete an empty one.
        // symlink_status() looks at the link itself, so a link to a directory is not taken for a
        // directory.
        if (owner <= 0 || it->symlink_status(statusError).type() == std::filesystem::file_type::directory ||
            processRuns(owner))
            continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError))
            ++removed;
    }
    return removed;
}

// Each step that fails returns null, and the half-built service cleans up after itself: without a
// thread its destructor skips the wake and the join.
std::unique_ptr<NowPlayingMprisService> NowPlayingMprisService::start(const std::string& busName)
{
    // A player that was killed left its artwork behind; nobody else would ever remove it.
    removeArtworkOfEndedProcesses(AppFolders::runtime(false));
    std::unique_ptr<sdbus::IConnection> connection;
    std::string owned = busName;
    try {
        connection = sdbus::createSessionBusConnection(busName);
    } catch (const sdbus::Error&) {
        // Another instance may own the name; MPRIS players then add an instance suffix.
        owned = busName + ".instance" + std::to_string(::getpid());
        try {
            connection = sdbus::createSessionBusConnection(owned);
        } catch (const sdbus::Error&) {
            return nullptr;
        }
    }
    std::unique_ptr<NowPlayingMprisService> service(new NowPlayingMprisService(std::move(connection), owned));
    try {
        service->registerObject();
    } catch (const sdbus::Error&) {
        return nullptr;
    }
    // Non-blocking, so that neither a caller of publish() nor the bus thread can get stuck on the
    // counter. It has to exist before the thread starts, since run() polls it.
    service->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (service->wakeFd < 0)
        return nullptr;
    // The process-wide objects the bus thread reaches exist before it starts, so that they are destroyed at exit
    // only after an owner that joins the thread from an exit handler registered now (the default centre) has
    // done so: sdbus-c++ builds every variant through a connection of its own held in a static object, and
    // remote-control events go through the remote-command centre to the main queue.
    (void)sdbus::Variant(int32_t{0});
    (void)RemoteCommandCenter::shared();
    (void)dispatch::mainQueue();
    // The last step, because from here on the bus thread uses the object, the connection and
    // wakeFd without further checks. The raw pointer stays valid as the destructor joins the
    // thread before any member goes.
    service->thread = std::thread([raw = service.get()] { raw->run(); });
    return service;
}

// Events go to the shared remote-command centre unless setEventSink() puts another receiver in its
// place.
NowPlayingMprisService::NowPlayingMprisService(std::unique_ptr<sdbus::IConnection> bus, std::string busName)
    : connection(std::move(bus)), name(std::move(busName)),
      eventSink([](const RemoteControlEvent& event) { RemoteCommandCenter::shared().post(event); })
{
}

// The bus thread may be asleep in poll() without a timeout, so setting the flag is not enough: the
// write wakes it. Tasks still queued at that point may be dropped, because run() checks the flag
// before it takes the next batch.
NowPlayingMprisService::~NowPlayingMprisService()
{
    if (thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(taskMutex);
            stopping = true;
        }
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
        thread.join();
    }
    // Only after the join, as callbacks could still be running before it. The match slots and the
    // object both belong to the connection, so they go first and the connection last.
    signalCalls.clear();
    object.reset();
    connection.reset();
    removeArtworkFile();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

// Takes effect with the next event: send() copies the sink for each one, so an event already on
// its way still reaches the old sink.
void NowPlayingMprisService::setEventSink(std::function<void(const RemoteControlEvent&)> sink)
{
    std::lock_guard<std::mutex> guard(taskMutex);
    eventSink = std::move(sink);
}

void NowPlayingMprisService::setQuitHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(taskMutex);
    quitHandler = std::move(handler);
}

void NowPlayingMprisService::setRaiseHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(taskMutex);
    raiseHandler = std::move(handler);
}

void NowPlayingMprisService::setVolumeWritable(bool writable)
{
    std::lock_guard<std::mutex> guard(taskMutex);
    volumeWritable = writable;
}

// The sink is copied under the lock and called outside it. Called inside, a sink that came back to
// publish() or to one of the setters would block on the same non-recursive mutex. With an empty
// sink the event is dropped.
void NowPlayingMprisService::send(RemoteControlEvent event)
{
    std::function<void(const RemoteControlEvent&)> sink;
    {
        std::lock_guard<std::mutex> guard(taskMutex);
        sink = eventSink;
    }
    if (sink)
        sink(event);
}

// Must run before the bus thread starts. The callbacks set here run on that thread, from
// processPendingRequest() or while apply() emits a signal, which is why they read the current info
// without a lock but take taskMutex for what other threads set.
void NowPlayingMprisService::registerObject()
{
    object = sdbus::createObject(*connection, objectPath);
    auto& o = *object;

    // The methods without arguments are registered from one table, which the signals addressed to this player use
    // too.
    const auto plainMethod = [this, &o](const char* interfaceName, const char* member, std::function<void()> action) {
        // The lambda copies the action before the next line moves it into the table. In the
        // opposite order the method would be registered with an empty function.
        o.registerMethod(member).onInterface(interfaceName).implementedAs([action] { action(); });
        plainMethods[{interfaceName, member}] = std::move(action);
    };
    plainMethod(rootInterface, "Raise", [this] {
        // The handler is copied out of the lock, as in send(), so that it may itself call the
        // setters. With no handler set the call does nothing.
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> guard(taskMutex);
            handler = raiseHandler;
        }
        if (handler)
            handler();
    });
    plainMethod(rootInterface, "Quit", [this] {
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> guard(taskMutex);
            handler = quitHandler;
        }
        if (handler)
            handler();
    });
    o.registerProperty("CanQuit").onInterface(rootInterface).withGetter([this] {
        std::lock_guard<std::mutex> guard(taskMutex);
        return static_cast<bool>(quitHandler);
    });
    o.registerProperty("CanRaise").onInterface(rootInterface).withGetter([this] {
        std::lock_guard<std::mutex> guard(taskMutex);
        return static_cast<bool>(raiseHandler);
    });
    o.registerProperty("HasTrackList").onInterface(rootInterface).withGetter([] { return false; });
    o.registerProperty("Identity").onInterface(rootInterface).withGetter([] { return std::string("Virelo"); });
    o.registerProperty("SupportedUriSchemes").onInterface(rootInterface).withGetter([] {
        return std::vector<std::string>{};
    });
    o.registerProperty("SupportedMimeTypes").onInterface(rootInterface).withGetter([] {
        return std::vector<std::string>{};
    });

    // Builds the event that the callbacks send; the position is in seconds, whereas the bus counts
    // in microseconds. It captures nothing, so the callbacks can hold it by value after this
    // method has returned.
    const auto event = [](RemoteControlSubtype subtype, double position = 0.0) {
        return RemoteControlEvent{RemoteControlEventType::RemoteControl, subtype, position};
    };
    // Play and Pause have no effect when the player already is in that state, as MPRIS asks.
    plainMethod(playerInterface, "Play", [this, event] {
        if (playbackStatus() != "Playing")
            send(event(RemoteControlSubtype::Play));
    });
    plainMethod(playerInterface, "Pause", [this, event] {
        if (playbackStatus() == "Playing")
            send(event(RemoteControlSubtype::Pause));
    });
    plainMethod(playerInterface, "PlayPause", [this, event] { send(event(RemoteControlSubtype::TogglePlayPause)); });
    plainMethod(playerInterface, "Stop", [this, event] { send(event(RemoteControlSubtype::Stop)); });
    plainMethod(playerInterface, "Next", [this, event] { send(event(RemoteControlSubtype::NextTrack)); });
    plainMethod(playerInterface, "Previous", [this, event] { send(event(RemoteControlSubtype::PreviousTrack)); });
    // The offset is relative, but the event carries an absolute position. In a song of 180 seconds
    // shown at 170, an offset of +20 seconds gives 190 and asks for the next track; at 5 seconds
    // an offset of -10 gives -5, which becomes 0.
    o.registerMethod("Seek")
        .onInterface(playerInterface)
        .withInputParamNames("Offset")
        .implementedAs([this, event](int64_t offset) {
            if (!current)
                return;
            const int64_t target = positionMicroseconds() + offset;
            if (target > lengthMicroseconds()) {
                send(event(RemoteControlSubtype::NextTrack)); // past the end: the next track
                return;
            }
            send(event(RemoteControlSubtype::ChangePlaybackPosition,
                       static_cast<double>(std::max<int64_t>(target, 0)) / microsecondsPerSecond));
        });
    // Here the position is absolute, and the exact end of the track is still accepted. 90500000
    // microseconds are sent on as 90.5 seconds. The track id check keeps a request meant for the
    // previous song from moving the new one.
    o.registerMethod("SetPosition")
        .onInterface(playerInterface)
        .withInputParamNames("TrackId", "Position")
        .implementedAs([this, event](const sdbus::ObjectPath& track, int64_t position) {
            // A stale track id or a position outside the track is ignored.
            if (!current || track != trackId() || position < 0 || position > lengthMicroseconds())
                return;
            send(event(RemoteControlSubtype::ChangePlaybackPosition,
                       static_cast<double>(position) / microsecondsPerSecond));
        });
    o.registerMethod("OpenUri")
        .onInterface(playerInterface)
        .withInputParamNames("Uri")
        .implementedAs([](const std::string&) {
            // sdbus-c++ sends the thrown error to the caller as a D-Bus error reply. This agrees
            // with the empty lists of URI schemes and MIME types above.
            throw sdbus::Error("org.freedesktop.DBus.Error.NotSupported", "Opening URIs is not supported");
        });
    o.registerSignal("Seeked").onInterface(playerInterface).withParameters<int64_t>("Position");

    o.registerProperty("PlaybackStatus").onInterface(playerInterface).withGetter([this] { return playbackStatus(); });
    o.registerProperty("Rate").onInterface(playerInterface).withGetter([this] {
        // The shown rate while playing; a paused song keeps 1.0 here and says "Paused" in its status.
        const double rate = current ? current->playbackRate.value_or(0.0) : 0.0;
        // A missing, zero, negative, infinite or not-a-number rate is shown as 1.0.
        return rate > 0.0 && std::isfinite(rate) ? rate : 1.0;
    });
    o.registerProperty("MinimumRate").onInterface(playerInterface).withGetter([] { return 1.0; });
    o.registerProperty("MaximumRate").onInterface(playerInterface).withGetter([] { return 1.0; });
    o.registerProperty("Volume")
        .onInterface(playerInterface)
        .withGetter([this] { return volume(); })
        .withSetter([this, event](const double& value) {
            // Setting the volume changes nothing here: it only sends an event. The getter gives
            // the new value once the receiver has published an info that contains it.
            bool writable = false;
            {
                std::lock_guard<std::mutex> guard(taskMutex);
                writable = volumeWritable;
            }
            if (!writable)
                throw sdbus::Error("org.freedesktop.DBus.Error.PropertyReadOnly", "The volume cannot be set");
            // Has to come before the clamp, since std::clamp returns a not-a-number value
            // unchanged.
            if (!std::isfinite(value))
                throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "The volume is not a number");
            RemoteControlEvent change = event(RemoteControlSubtype::ChangeVolume);
            change.volume = std::clamp(value, 0.0, 1.0); // MPRIS: below 0 means 0; above 1 is not offered
            send(change);
        });
    o.registerProperty("Position").onInterface(playerInterface).withGetter([this] { return positionMicroseconds(); });
    o.registerProperty("Metadata").onInterface(playerInterface).withGetter([this] {
        // No current track: an empty map, as MPRIS asks.
        std::map<std::string, sdbus::Variant> values;
        if (!current)
            return values;
        values["mpris:trackid"] = sdbus::Variant(sdbus::ObjectPath(trackId()));
        if (current->title)
            values["xesam:title"] = sdbus::Variant(*current->title);
        // MPRIS metadata defines the artist as a list of strings, so the single name is wrapped in
        // a list of one.
        if (current->artist)
            values["xesam:artist"] = sdbus::Variant(std::vector<std::string>{*current->artist});
        if (current->albumTitle)
            values["xesam:album"] = sdbus::Variant(*current->albumTitle);
        if (current->playbackDuration)
            values["mpris:length"] = sdbus::Variant(lengthMicroseconds());
        // Depends on the written file and not on the image: if the picture could not be saved, the
        // entry is left out instead of naming a file that is not there.
        if (!artworkPath.empty())
            values["mpris:artUrl"] = sdbus::Variant(juce::URL(juce::File(artworkPath)).toString(false).toStdString());
        return values;
    });
    // Without a current track there is nothing to play, pause, seek in or move from: the desktop's controls say so.
    // The player can always be controlled (its volume, Stop, Quit).
    for (const char* capability : trackCapabilities)
        o.registerProperty(capability).onInterface(playerInterface).withGetter([this] { return current.has_value(); });
    o.registerProperty("CanControl").onInterface(playerInterface).withGetter([] { return true; });
    // Exports what has been registered above, so new methods, signals and properties belong before
    // this call.
    o.finishRegistration();
    // A signal addressed to this player reaches its connection whatever the bus's match rules; a rule per method is
    // what hands it to the callback here. The rules name no destination (the bus takes only unique names there, and a
    // signal sent to the player's well-known name carries that name), so a signal of one of these names sent to every
    // program would come too: it is passed over.
    for (const auto& [method, action] : plainMethods)
        signalCalls.push_back(connection->addMatch("type='signal',path='" + std::string(objectPath) + "',interface='" +
                                                       method.first + "',member='" + method.second + "'",
                                                   [this](sdbus::Message& message) {
                                                       if (!message.getDestination().empty())
                                                           callFromSignal(message.getInterfaceName(),
                                                                          message.getMemberName());
                                                   }));
}

// Looks up the action that the method call of the same name would run, so a signal and a call
// behave alike. An unknown pair of interface and member is ignored.
void NowPlayingMprisService::callFromSignal(const std::string& interfaceName, const std::string& member)
{
    if (const auto it = plainMethods.find({interfaceName, member}); it != plainMethods.end())
        it->second();
}

// The state is derived from the rate alone: above 0 is "Playing", while 0 or an absent rate with a
// track present is "Paused".
std::string NowPlayingMprisService::playbackStatus() const
{
    if (!current)
        return "Stopped";
    return current->playbackRate.value_or(0.0) > 0.0 ? "Playing" : "Paused";
}

// Without a track, without a volume or with one that is not finite the answer is full volume;
// other values are limited to 0..1.
double NowPlayingMprisService::volume() const
{
    const double value = current ? current->volume.value_or(1.0) : 1.0;
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0;
}

// 0 stands both for no track and for a track of unknown duration, so callers that must tell them
// apart check playbackDuration themselves.
int64_t NowPlayingMprisService::lengthMicroseconds() const
{
    return current && current->playbackDuration ? toMicroseconds(*current->playbackDuration) : 0;
}

int64_t NowPlayingMprisService::positionMicroseconds() const
{
    if (!current)
        return 0;
    // The shown position advances from the published elapsed time at the published rate.
    double seconds = current->elapsedPlaybackTime.value_or(0.0);
    const double rate = current->playbackRate.value_or(0.0);
    // With an elapsed time of 30 seconds published 12 seconds ago at rate 1.0 the position is 42
    // seconds. The steady clock keeps a change of the system time from moving it. A paused song
    // stays at its published time.
    if (rate > 0.0 && std::isfinite(rate))
        seconds += rate * std::chrono::duration<double>(std::chrono::steady_clock::now() - publishedAt).count();
    int64_t position = toMicroseconds(seconds);
    // Stops the count at the end of the song: with a duration of 40 seconds the 42 from above
    // become 40. An unknown duration sets no limit, as lengthMicroseconds() would give 0 and pin
    // the position there.
    if (current->playbackDuration)
        position = std::min(position, lengthMicroseconds());
    return position;
}

// Made from a running number and not from the title, so it is a valid object path whatever the
// song is called. The number changes with each new track, which lets SetPosition recognise a stale
// id.
std::string NowPlayingMprisService::trackId() const
{
    if (!current)
        return noTrack;
    return "/org/virelo/track/" + std::to_string(trackNumber);
}

// Returns without waiting for the bus. Infos are applied one by one in the order in which they
// were queued, and once the service is stopping they are dropped.
void NowPlayingMprisService::publish(std::optional<NowPlayingInfo> info)
{
    {
        std::lock_guard<std::mutex> guard(taskMutex);
        if (stopping)
            return;
        tasks.emplace_back([this, info = std::move(info)]() mutable { apply(std::move(info)); });
    }
    // Written after the task is in the queue: a wake sent earlier could be used up before there
    // was anything to run. The result can be ignored, because the write is refused only when the
    // counter is full, and then the descriptor is readable anyway.
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
}

void NowPlayingMprisService::flush()
{
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    {
        std::lock_guard<std::mutex> guard(taskMutex);
        if (stopping)
            return;
        // The queue is first in, first out, so this marker runs only after each info queued before
        // it has been applied.
        tasks.emplace_back([&] {
            std::lock_guard<std::mutex> inner(doneMutex);
            done = true;
            doneSignal.notify_all();
        });
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    std::unique_lock<std::mutex> lock(doneMutex);
    doneSignal.wait_for(lock, std::chrono::seconds(5), [&] { return done; });
}

// Runs on the bus thread. The files and members are brought up to date before the signal goes out,
// because emitting it reads the new values through the getters registered in registerObject().
void NowPlayingMprisService::apply(std::optional<NowPlayingInfo> info)
{
    // Must be read before current and publishedAt are replaced: it is where the old info would
    // have the song by now.
    const int64_t expected = positionMicroseconds();
    const bool newTrack = !sameTrack(current, info);
    const bool hadTrack = current.has_value();
    // The same song shown again after a pause with no info counts as new and gets a fresh number.
    // Clearing the info leaves the number as it is.
    if (newTrack && info)
        ++trackNumber;
    current = std::move(info);
    publishedAt = std::chrono::steady_clock::now();
    if (!current || current->artwork.isNull()) {
        removeArtworkFile();
        artworkImage = juce::Image();
    } else if (current->artwork != artworkImage) {
        writeArtwork(current->artwork);
    }
    // Position is missing on purpose: MPRIS sends no change signal for it. Clients count on from
    // the rate and are told of jumps through Seeked.
    std::vector<std::string> changed = {"PlaybackStatus", "Rate", "Metadata", "Volume"};
    // These properties only say whether there is a track, so they change just when one appears or
    // goes away.
    if (current.has_value() != hadTrack)
        changed.insert(changed.end(), std::begin(trackCapabilities), std::end(trackCapabilities));
    object->emitPropertiesChangedSignal(playerInterface, changed);
    // A jump of the position that playing at the shown rate does not explain is announced.
    const int64_t now = positionMicroseconds();
    // If the old info puts the song at 42 seconds, a new one saying 42.3 is silent, and one saying
    // 90 or 10 sends Seeked. The tolerance of one second absorbs rounding and delay between
    // updates. A new track is announced by its metadata instead.
    if (current && !newTrack && std::llabs(now - expected) > 1'000'000)
        object->emitSignal("Seeked").onInterface(playerInterface).withArguments(now);
}

void NowPlayingMprisService::writeArtwork(const juce::Image& image)
{
    removeArtworkFile();
    // Remembered before the steps that can fail, so that a picture that cannot be saved is not
    // tried again with each update. In that case artworkPath stays empty and the metadata has no
    // picture.
    artworkImage = image;
    // The desktop reads the artwork from a file: a new name for each picture, so that it never shows a cached one.
    const std::filesystem::path folder = AppFolders::runtime();
    if (folder.empty())
        return;
    // Process 4321 writes its seventh picture to "nowplaying-4321-7.png". The process number keeps
    // players apart and tells removeArtworkOfEndedProcesses() whose file it is.
    const std::filesystem::path file =
        folder / ("nowplaying-" + std::to_string(::getpid()) + "-" + std::to_string(++artworkNumber) + ".png");
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (!format.writeImageToStream(image, png))
        return;
    juce::File target(file.string());
    if (target.replaceWithData(png.getData(), png.getDataSize()))
        artworkPath = file.string();
}

// The path is forgotten even when the deletion fails. Such a file carries this process's number,
// so a later start can remove it once the process has ended.
void NowPlayingMprisService::removeArtworkFile()
{
    if (artworkPath.empty())
        return;
    std::error_code ec;
    std::filesystem::remove(artworkPath, ec);
    artworkPath.clear();
}

// The batch is taken out under the lock and run without it, so publish() does not wait while a
// picture is encoded and written. Tasks added meanwhile run in the next turn of the loop; their
// write to wakeFd keeps poll() from sleeping through them.
void NowPlayingMprisService::runTasks()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> guard(taskMutex);
        batch.swap(tasks);
    }
    for (auto& task : batch)
        task();
}

// Tasks run before requests, so a desktop asking now already sees the newest info. The loop ends
// when the service stops, when poll() fails or when the bus connection reports an error.
void NowPlayingMprisService::run()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(taskMutex);
            if (stopping)
                break;
        }
        try {
            runTasks();
            // Goes on until nothing is pending. Only then is the poll data fetched, since
            // processing can change the events and the timeout to wait for.
            while (connection->processPendingRequest()) {
            }
            const auto pollData = connection->getEventLoopPollData();
            int timeoutMs = -1;
            // Microseconds are rounded up to milliseconds, so that poll() does not return just
            // before the time is due and spin: 1500 become 2. The limit of 60000 also keeps the
            // value within an int. Without a timeout the -1 waits until one of the descriptors is
            // ready.
            if (const auto relative = pollData.getRelativeTimeout())
                timeoutMs = static_cast<int>(std::min<int64_t>((relative->count() + 999) / 1000, 60'000));
            pollfd fds[2] = {{pollData.fd, pollData.events, 0}, {wakeFd, POLLIN, 0}};
            // An interrupted poll is no error: revents keep their initial 0, nothing is read and
            // the loop starts its next turn.
            if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
                break;
            if (fds[1].revents & POLLIN) {
                uint64_t count = 0;
                // Reading sets the counter back to 0, however many wakes have piled up. Without it
                // poll() would return at once each time.
                [[maybe_unused]] const auto got = ::read(wakeFd, &count, sizeof count);
            }
        } catch (const sdbus::Error&) {
            // The bus went away: nothing more can be shown.
            break;
        }
    }
}

} // namespace platform
