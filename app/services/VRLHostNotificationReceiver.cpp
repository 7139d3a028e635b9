/*
 * Turns events from the call centre and the notification centre into steps on the host, each
 * carried to the main queue by onMain. Calls and interruptions both end in suspend and
 * resumeWithStartPlayback, and the flags in the shared Core decide which of the two sources acts
 * when they overlap. Route changes are handled only while neither flag is set. The constructor
 * builds Core first and registers the handlers afterwards, because every queued step checks a weak
 * pointer to Core before it touches the receiver.
 */
#include "app/services/VRLHostNotificationReceiver.h"

#include "app/services/VRLCloudReporter.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/session/AudioSessionHooks.h"
#include "platform/session/CallCenter.h"
#include "platform/session/SoundCardMonitor.h"

#include <algorithm>
#include <cstdlib>

namespace
{

const char* const allSongsRefreshedNotification = "VRLHiResSongsAllSongsRefreshed";

// An integer from the user information; missing or non-numeric values read as 0.
int integerFrom(const platform::NotificationCenter::UserInfo& info, const char* key)
{
    // The whole text must be a number within -1000000 to 1000000: "2" gives 2, while "2x", an
    // empty text and "5000000" give 0. The range check also catches the limit values that strtol
    // returns on overflow, and it keeps the cast to int lossless.
    const auto it = info.find(key);
    if (it == info.end())
        return 0;
    char* end = nullptr;
    const long value = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end != '\0' || value < -1000000 || value > 1000000)
        return 0;
    return static_cast<int>(value);
}

} // namespace

// The receiver's state. Main-queue tasks hold it weakly, so that a task queued before the receiver went does
// nothing.
struct VRLHostNotificationReceiver::Core {
    Core(VRLSessionControl& h, platform::UserDefaults& d, VRLCloudReporter* r, RouteSource s)
        : host(h), defaults(d), reporter(r), route(std::move(s))
    {
    }

    VRLSessionControl& host;
    platform::UserDefaults& defaults;
    VRLCloudReporter* reporter;
    RouteSource route;
    double resumeDelay = 2.0;

    // Set between the beginning and the end of an audio interruption; while it is set, route
    // changes are ignored.
    bool interrupted = false;
    // Set from an incoming call until its disconnection. It takes precedence over interruptions,
    // which then only update their own flag.
    bool phoneCalling = false;
    // Whether the host was playing when the call came in; read when the call disconnects.
    bool continueToPlayAtResume = false;

    session::CallCenter callCenter;
    platform::ScopedObserver interruptionObserver;
    platform::ScopedObserver routeObserver;
    platform::ScopedObserver refreshObserver;
    platform::ScopedObserver foregroundObserver;
};

namespace
{

// Runs a receiver step on the main queue while the receiver still exists.
template <typename Step>
void onMain(const std::weak_ptr<VRLHostNotificationReceiver::Core>& weak, VRLHostNotificationReceiver* receiver,
            Step step)
{
    // The raw receiver pointer is used only after the weak pointer proves that Core, which the
    // receiver owns, still exists. The check and the step run in the same main-queue task, so the
    // receiver must be destroyed on the main thread for the check to hold until the step has
    // finished.
    dispatch::mainQueue().async([weak, receiver, step = std::move(step)]() mutable {
        if (weak.lock())
            step(*receiver);
    });
}

} // namespace

VRLHostNotificationReceiver::VRLHostNotificationReceiver(VRLSessionControl& host)
    : VRLHostNotificationReceiver(host, platform::UserDefaults::standard(), VRLCloudReporter::sharedInstance(),
                                  [] { return session::AudioSession::sharedInstance().currentRoute(); })
{
}

VRLHostNotificationReceiver::VRLHostNotificationReceiver(VRLSessionControl& host, platform::UserDefaults& defaults,
                                                         VRLCloudReporter* reporter, RouteSource route)
    : core(std::make_shared<Core>(host, defaults, reporter, std::move(route)))
{
    // Calls are delivered on a thread of their own: the work moves to the main queue.
    core->callCenter.setCallEventHandler([weak = std::weak_ptr<Core>(core), this](const session::CTCall& call) {
        if (call.callState == session::CTCallStateIncoming) {
            onMain(weak, this, [](VRLHostNotificationReceiver& r) {
                r.core->phoneCalling = true;
                // Must be read before suspend, which turns Play into Pause; read afterwards it
                // would be false for every call and playback would never continue.
                r.core->continueToPlayAtResume = r.core->host.getPlayerStatus() == VRLPlayerStatus::Play;
                r.suspend();
            });
        } else if (call.callState == session::CTCallStateDisconnected) {
            // Reopens the device in any case, but starts playback only if the host was playing
            // when the call arrived. A song that was already paused stays paused.
            onMain(weak, this, [](VRLHostNotificationReceiver& r) {
                r.core->phoneCalling = false;
                r.resumeWithStartPlayback(r.core->continueToPlayAtResume);
            });
        }
    });
    // Comes last because the observers capture a weak pointer to core, which has to exist by then.
    setupAudioNotification();
}

VRLHostNotificationReceiver::~VRLHostNotificationReceiver()
{
    // Stops new events first. Tasks already queued find their weak pointer expired once core is
    // released after this body.
    removeNotification();
    core->callCenter.setCallEventHandler(nullptr);
}

bool VRLHostNotificationReceiver::interrupted() const
{
    return core->interrupted;
}

void VRLHostNotificationReceiver::setInterrupted(bool value)
{
    core->interrupted = value;
}

bool VRLHostNotificationReceiver::phoneCalling() const
{
    return core->phoneCalling;
}

void VRLHostNotificationReceiver::setPhoneCalling(bool value)
{
    core->phoneCalling = value;
}

bool VRLHostNotificationReceiver::continueToPlayAtResume() const
{
    return core->continueToPlayAtResume;
}

void VRLHostNotificationReceiver::setContinueToPlayAtResume(bool value)
{
    core->continueToPlayAtResume = value;
}

void VRLHostNotificationReceiver::setResumeDelayForTesting(double seconds)
{
    core->resumeDelay = seconds;
}

void VRLHostNotificationReceiver::setupAudioNotification()
{
    // The category is set before the session is activated, and the session and the card monitor
    // are started before the observers are registered below.
    auto& audioSession = session::AudioSession::sharedInstance();
    audioSession.setCategory(session::AVAudioSessionCategoryMultiRoute);
    audioSession.setActive(true);
    // Cards coming and going become route changes; without a udev daemon the output's own loss detection remains.
    session::SoundCardMonitor::shared().start();

    auto& center = platform::NotificationCenter::defaultCenter();
    const std::weak_ptr<Core> weak = core;
    using UserInfo = platform::NotificationCenter::UserInfo;
    core->interruptionObserver = platform::ScopedObserver(
        center, center.addObserver(session::AVAudioSessionInterruptionNotification,
                                   [weak, this](const std::string&, const void*, const UserInfo& info) {
                                       // The user information is captured by value, because the
                                       // reference passed to the observer need not outlive the
                                       // callback, while the step runs later on the main queue.
                                       onMain(weak, this, [info](VRLHostNotificationReceiver& r) {
                                           r.audioSessionInterrupted(info);
                                       });
                                   }));
    core->routeObserver = platform::ScopedObserver(
        center, center.addObserver(session::AVAudioSessionRouteChangeNotification,
                                   [weak, this](const std::string&, const void*, const UserInfo& info) {
                                       onMain(weak, this, [info](VRLHostNotificationReceiver& r) {
                                           r.audioSessionRouteChanged(info);
                                       });
                                   }));
    core->refreshObserver = platform::ScopedObserver(
        center, center.addObserver(
                    allSongsRefreshedNotification, [weak, this](const std::string&, const void*, const UserInfo&) {
                        onMain(weak, this, [](VRLHostNotificationReceiver& r) { r.allSongsRefreshed(); });
                    }));
    core->foregroundObserver = platform::ScopedObserver(
        center, center.addObserver(
                    willEnterForegroundNotification, [weak, this](const std::string&, const void*, const UserInfo&) {
                        onMain(weak, this, [](VRLHostNotificationReceiver& r) { r.applicationEnteredForeground(); });
                    }));
}

void VRLHostNotificationReceiver::removeNotification()
{
    core->interruptionObserver.reset();
    core->routeObserver.reset();
    core->refreshObserver.reset();
    core->foregroundObserver.reset();
}

void VRLHostNotificationReceiver::audioSessionInterrupted(const platform::NotificationCenter::UserInfo& info)
{
    // A missing or malformed type reads as 0 and is then compared like any other number; a type
    // that matches neither constant changes nothing.
    const int type = integerFrom(info, session::AVAudioSessionInterruptionTypeKey);
    if (type == session::AVAudioSessionInterruptionTypeBegan) {
        core->interrupted = true;
        // During a call the device has already been suspended by the call handler. For the order
        // incoming call, interruption begins, interruption ends, call disconnected, there is one
        // suspend and one resume, both made by the call handler.
        if (!core->phoneCalling)
            suspend();
    } else if (type == session::AVAudioSessionInterruptionTypeEnded) {
        core->interrupted = false;
        // Passing false reopens the device but leaves the player paused, unlike the end of a call,
        // which may start it again.
        if (!core->phoneCalling)
            resumeWithStartPlayback(false);
    }
}

void VRLHostNotificationReceiver::audioSessionRouteChanged(const platform::NotificationCenter::UserInfo& info)
{
    // While the device is suspended a route change must not reopen it. Nothing is lost by
    // returning: the delayed part of resumeWithStartPlayback probes the current route and posts
    // the same notification.
    if (core->interrupted || core->phoneCalling)
        return;
    const int reason = integerFrom(info, session::AVAudioSessionRouteChangeReasonKey);
    // A new device is recorded and a lost one pauses the player. Other reasons skip both, but
    // still lead to the probe and the notification below.
    if (reason == session::AVAudioSessionRouteChangeReasonNewDeviceAvailable)
        reportAudioDevice();
    else if (reason == session::AVAudioSessionRouteChangeReasonOldDeviceUnavailable)
        core->host.setPlayerStatus(VRLPlayerStatus::Pause);
    core->host.probeHardwareSampleRates();
    platform::NotificationCenter::defaultCenter().post(outputDeviceChangedNotification);
}

void VRLHostNotificationReceiver::reportAudioDevice()
{
    // An empty route source gives an empty description, which the next check rejects. The local
    // copy also keeps the name referenced below valid to the end of the method.
    const session::AudioSessionRouteDescription route =
        core->route ? core->route() : session::AudioSessionRouteDescription{};
    // Only the first output is considered, and only if it is a USB one.
    if (route.outputs.empty() || route.outputs.front().portType != session::AVAudioSessionPortUSBAudio)
        return;
    const std::string& name = route.outputs.front().portName;
    platform::PropertyValue::Array list =
        core->defaults.arrayForKey(connectedAudioDevicesKey).value_or(platform::PropertyValue::Array{});
    // A known name is neither moved in the list nor reported again, so the list stays in the order
    // in which the names were first added.
    if (std::find(list.begin(), list.end(), platform::PropertyValue(name)) != list.end())
        return;
    list.emplace_back(name);
    // Drops the oldest names from the front: with 33 entries, the range from begin to end - 32
    // holds exactly one.
    if (list.size() > maxConnectedAudioDevices)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(maxConnectedAudioDevices));
    core->defaults.setObject(platform::PropertyValue(std::move(list)), connectedAudioDevicesKey);
    // Reached only for a name that was not in the list. A device whose name has been pushed out by
    // 32 newer ones is therefore reported again when it returns.
    if (core->reporter != nullptr)
        core->reporter->reportAudioDevice(name);
}

void VRLHostNotificationReceiver::suspend()
{
    // By the host's status, not by its transport's activity: a host that plays while its transport waits to start
    // (a change of output rate, a queued play of the DSD-output player) pauses too, rather than keep claiming to
    // play on a closed device.
    if (core->host.getPlayerStatus() == VRLPlayerStatus::Play)
        core->host.setPlayerStatus(VRLPlayerStatus::Pause);
    // The state is saved after the pause and before the device is closed, so the host saves itself
    // with the paused status.
    core->host.saveState();
    core->host.suspendDevice();
}

void VRLHostNotificationReceiver::resumeWithStartPlayback(bool startPlayback)
{
    core->host.resumeDevice();
    const std::weak_ptr<Core> weak = core;
    // Captures the weak state instead of the receiver, so nothing runs if the receiver goes during
    // the wait. The value of startPlayback is fixed here; later changes to continueToPlayAtResume
    // do not affect this resume.
    dispatch::mainQueue().after(core->resumeDelay, [weak, startPlayback] {
        const auto alive = weak.lock();
        if (!alive)
            return;
        // The device is probed before playback starts, and the notification follows both, so its
        // observers see the final status. Play is not set again if the host is already playing.
        alive->host.probeHardwareSampleRates();
        if (startPlayback && alive->host.getPlayerStatus() != VRLPlayerStatus::Play)
            alive->host.setPlayerStatus(VRLPlayerStatus::Play);
        platform::NotificationCenter::defaultCenter().post(outputDeviceChangedNotification);
    });
}

void VRLHostNotificationReceiver::applicationEnteredForeground()
{
    // Clears both flags even if no end event arrived, so that route changes are handled again. It
    // neither reopens the device nor starts playback.
    core->interrupted = false;
    core->phoneCalling = false;
}

void VRLHostNotificationReceiver::allSongsRefreshed()
{
    core->host.revalidateCurrentSong();
}

std::string VRLHostNotificationReceiver::rerieveRouteChangeReason(int reason)
{
    // The number 5 has no case and gives "unknown", as do negative numbers and those above 8.
    switch (reason) {
    case 0:
        return "AVAudioSessionRouteChangeReasonUnknown";
    case 1:
        return "AVAudioSessionRouteChangeReasonNewDeviceAvailable";
    case 2:
        return "AVAudioSessionRouteChangeReasonOldDeviceUnavailable";
    case 3:
        return "AVAudioSessionRouteChangeReasonCategoryChange";
    case 4:
        return "AVAudioSessionRouteChangeReasonOverride";
    case 6:
        return "AVAudioSessionRouteChangeReasonWakeFromSleep";
    case 7:
        return "AVAudioSessionRouteChangeReasonNoSuitableRouteForCategory";
    case 8:
        return "AVAudioSessionRouteChangeReasonRouteConfigurationChange";
    default:
        return "unknown";
    }
}
