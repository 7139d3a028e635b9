#pragma once
// The system volume behind MPVolumeView: the playback volume of the sound card that the current output device
// uses, as a level 0..1. Other programs (a desktop mixer, a hardware knob) change it too; listeners learn of
// those changes on the main queue. A device without a mixer control (the null sink, a `file` PCM, no card) has
// no system volume, and the volume view hides.
//
// The control is made for one output device; when the route changes, the screen makes a new one for the new
// device. Tests replace how controls are made (setFactory).
#include <functional>
#include <memory>
#include <string>

class SystemVolumeControl
{
public:
    /// Called on the main queue with the new level after the volume changed from outside this program, and
    /// when the system volume goes away (hasSystemVolume() is then false).
    using Listener = std::function<void(float level)>;
    /// Makes the control of an output device (see forOutputDevice).
    using Factory = std::function<std::unique_ptr<SystemVolumeControl>(const std::string& outputDevice)>;

    virtual ~SystemVolumeControl();
    SystemVolumeControl(const SystemVolumeControl&) = delete;
    SystemVolumeControl& operator=(const SystemVolumeControl&) = delete;

    /// The control of an output device: the ALSA PCM name the route plays into (the port's UID of the audio
    /// session's current route) or a card index as text. Never null.
    static std::unique_ptr<SystemVolumeControl> forOutputDevice(const std::string& outputDevice);
    /// The control of the device that the audio session's current route plays into (the UID of its first
    /// output; none without an output). Screens call it again after a route change.
    static std::unique_ptr<SystemVolumeControl> forCurrentRoute();
    /// Replaces how forOutputDevice makes controls (tests); null returns to the ALSA mixer.
    static void setFactory(Factory factory);

    /// Whether the device has a volume that this control can show and change.
    virtual bool hasSystemVolume() const = 0;
    /// The level 0..1 (0 without a system volume).
    virtual float volume() const = 0;
    /// Sets the level (clamped to 0..1); false without a system volume or when the mixer refuses it. Listeners
    /// are not called for the program's own changes.
    virtual bool setVolume(float level) = 0;

    /// Adds a listener; returns its token. Main thread.
    int addListener(Listener listener);
    /// Removes a listener; it is not called afterwards. Main thread.
    void removeListener(int token);

protected:
    SystemVolumeControl();
    /// Tells the listeners, on the main queue, of a level changed from outside. Any thread; nothing reaches
    /// the listeners once the control is destroyed.
    void volumeChangedOutside(float level);

private:
    struct Listeners;
    std::shared_ptr<Listeners> listeners;
};
