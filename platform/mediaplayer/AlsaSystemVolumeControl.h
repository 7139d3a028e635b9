#pragma once
// The system volume on ALSA: the simple-mixer playback volume of the card behind an output device ("Master",
// else "PCM", else the first element with a playback volume). A thread of its own waits on the mixer's poll
// descriptors and tells the listeners when another program changed the level; it is woken and joined on
// destruction. A device without a card, or a card without such an element, has no system volume.
#include "platform/mediaplayer/MixerVolumeMapping.h"
#include "platform/mediaplayer/SystemVolumeControl.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class AlsaSystemVolumeControl : public SystemVolumeControl
{
public:
    /// Opens a control device for the mixer (tests hand in-process controls this way): 0 and the handle, or a
    /// negative ALSA error code. The mixer takes the handle over.
    using ControlOpener = std::function<int(snd_ctl_t** ctl)>;

    /// The volume of the card behind an output device name (an ALSA PCM name or a card index as text).
    explicit AlsaSystemVolumeControl(const std::string& outputDevice);
    /// The volume of a card by index.
    explicit AlsaSystemVolumeControl(int card);
    /// The volume of the control device that the opener gives.
    explicit AlsaSystemVolumeControl(const ControlOpener& opener);
    ~AlsaSystemVolumeControl() override;

    bool hasSystemVolume() const override;
    float volume() const override;
    bool setVolume(float level) override;

    /// The chosen element's name ("" without a system volume).
    std::string elementName() const;

    /// The control device ("hw:<card>") behind an output device name: from the name itself when it tells,
    /// else the card of the PCM as ALSA opens it; empty when there is no card.
    static std::optional<std::string> mixerDeviceForOutput(const std::string& outputDevice);

private:
    bool attach(const std::function<int(snd_mixer_t*)>& connect);
    bool chooseElement();
    void start();
    void run();
    float readLevelLocked() const;
    void release();

    mutable std::mutex mutex; // guards the mixer, the element, the range and lastLevel
    snd_mixer_t* mixer = nullptr;
    snd_mixer_elem_t* element = nullptr;
    std::string name;
    mediaplayer::MixerVolumeRange range;
    float lastLevel = 0.0f;
    std::atomic<bool> available{false};
    int wakeFd = -1;
    std::thread eventThread;
};
