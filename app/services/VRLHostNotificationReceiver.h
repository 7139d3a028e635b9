#pragma once
// Connects playback to the world outside the application: audio interruptions, incoming and ended calls, route
// changes (a USB DAC plugged in or pulled out), the return to the foreground and the library's full re-scan.
// When something else takes the audio it pauses, saves the host's state and closes the device; two seconds after
// that ends it reopens the device. Events arrive on any thread; every handler runs on the main queue, where the
// host, the device manager and the settings belong.
#include "app/services/VRLPlaybackStates.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/session/AudioSession.h"

#include <functional>
#include <memory>
#include <string>

class VRLCloudReporter;

/// The host's and the audio device manager's operations that the receiver calls (the host implements them).
class VRLSessionControl
{
public:
    virtual ~VRLSessionControl() = default;
    /// VRLHost: the status it shows (play also while its transport waits to start, as for a change of output rate).
    virtual VRLPlayerStatus getPlayerStatus() const = 0;
    virtual void setPlayerStatus(VRLPlayerStatus status) = 0;
    virtual void saveState() = 0;
    /// VRLHost: reopens the device for the current route.
    virtual void probeHardwareSampleRates() = 0;
    virtual void revalidateCurrentSong() = 0;
    /// VRLAudioDeviceManager: closes the output device.
    virtual void suspendDevice() = 0;
    virtual void resumeDevice() = 0;
};

class VRLHostNotificationReceiver
{
public:
    static constexpr const char* outputDeviceChangedNotification = "VRLHostOutputDeviceChanged";
    static constexpr const char* willEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* connectedAudioDevicesKey = "Connected Audio Devices";
    /// "Connected Audio Devices" keeps the names of the last ones only.
    static constexpr size_t maxConnectedAudioDevices = 32;

    using RouteSource = std::function<session::AudioSessionRouteDescription()>;

    /// A receiver for the host (which creates it and outlives it), on the standard user defaults, the shared
    /// backend reporter and the audio session's route. It starts observing at once.
    explicit VRLHostNotificationReceiver(VRLSessionControl& host);
    /// The same on the given defaults, reporter and route (tests).
    VRLHostNotificationReceiver(VRLSessionControl& host, platform::UserDefaults& defaults, VRLCloudReporter* reporter,
                                RouteSource route);
    /// Stops observing; events still queued for the main queue are dropped.
    ~VRLHostNotificationReceiver();
    VRLHostNotificationReceiver(const VRLHostNotificationReceiver&) = delete;
    VRLHostNotificationReceiver& operator=(const VRLHostNotificationReceiver&) = delete;

    // The flags (main thread).
    bool interrupted() const;
    void setInterrupted(bool value);
    bool phoneCalling() const;
    void setPhoneCalling(bool value);
    bool continueToPlayAtResume() const;
    void setContinueToPlayAtResume(bool value);

    /// Session category and activation, the sound-card monitor, and the four observers.
    void setupAudioNotification();
    void removeNotification();

    // The handlers, on the main thread.
    void audioSessionInterrupted(const platform::NotificationCenter::UserInfo& info);
    void audioSessionRouteChanged(const platform::NotificationCenter::UserInfo& info);
    void reportAudioDevice();
    void suspend();
    void resumeWithStartPlayback(bool startPlayback);
    void applicationEnteredForeground();
    void allSongsRefreshed();

    /// The platform's name of a route-change reason ("unknown" for others).
    static std::string rerieveRouteChangeReason(int reason);

    /// The wait before the device is reopened after an interruption or a call (2.0 s; tests shorten it).
    void setResumeDelayForTesting(double seconds);

    /// The receiver's state (its own file only).
    struct Core;

private:
    std::shared_ptr<Core> core;
};
